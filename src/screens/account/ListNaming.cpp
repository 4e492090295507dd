#include "screens/account/ListNaming.h"
#include "model/ShoppingList.h"

namespace listnaming {

std::string trimmedName(const std::string& text) {
    const char* blanks = " \t\n\r\v\f";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

long indexForName(const std::vector<std::shared_ptr<ShoppingList>>& lists, const std::string& name) {
    for (size_t i = 0; i < lists.size(); ++i)
        if (lists[i] && lists[i]->storedName() && *lists[i]->storedName() == name) return long(i);
    return -1;
}

}  // namespace listnaming
