#pragma once
#include <memory>
#include <string>
#include <vector>

class ShoppingList;
namespace platform {
class UITextField;
class UITextFieldDelegate;
}  // namespace platform

// What the screens that save positions into a shopping list share: a typed name as it is stored, the user's
// writable list that already has it, and the field the name is typed into. Main thread (the lists and the views
// are).
namespace listnaming {

// The text without white space and line breaks at both ends: Unicode's spaces (no-break and wide ones too),
// tab and every line break.
std::string trimmedName(const std::string& text);
// Longer than a stored list's name can be: the screens refuse it ("list_name_too_long") rather than let the
// store cut what the user typed.
bool isTooLongForAList(const std::string& name);
// The index of the first list of exactly that name (case and all), -1 when none.
long indexForName(const std::vector<std::shared_ptr<ShoppingList>>& lists, const std::string& name);
// The name field of a naming row: as wide as its row, "enter_list_name" as its placeholder, sentences
// capitalised, no autocorrection, the return key says Go; the delegate hears its editing and return key.
std::shared_ptr<platform::UITextField> makeNameField(const std::shared_ptr<platform::UITextFieldDelegate>& delegate);

}  // namespace listnaming
