#pragma once
#include <memory>
#include <string>
#include <vector>

class ShoppingList;

// What the screens that save positions into a shopping list share: a typed name as it is stored, and the
// user's writable list that already has it. Main thread (the lists are).
namespace listnaming {

// The text without white space and line breaks at both ends.
std::string trimmedName(const std::string& text);
// The index of the first list of exactly that name (case and all), -1 when none.
long indexForName(const std::vector<std::shared_ptr<ShoppingList>>& lists, const std::string& name);

}  // namespace listnaming
