#include "screens/account/ListNaming.h"
#include "model/ShoppingList.h"
#include "platform/ui/UITextField.h"
#include "toolkit/ScreenLook.h"

using namespace platform;

namespace listnaming {

std::string trimmedName(const std::string& text) {
    const char* blanks = " \t\n\r\v\f";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool isTooLongForAList(const std::string& name) { return name.size() > ShoppingList::kMaxStoredNameBytes; }

long indexForName(const std::vector<std::shared_ptr<ShoppingList>>& lists, const std::string& name) {
    for (size_t i = 0; i < lists.size(); ++i)
        if (lists[i] && lists[i]->storedName() && *lists[i]->storedName() == name) return long(i);
    return -1;
}

std::shared_ptr<UITextField> makeNameField(const std::shared_ptr<UITextFieldDelegate>& delegate) {
    auto field = std::make_shared<UITextField>();
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    field->setDelegate(delegate);
    field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    field->setAutocapitalizationType(UITextAutocapitalizationType::Sentences);
    field->setAutocorrectionType(UITextAutocorrectionType::No);
    field->setReturnKeyType(UIReturnKeyType::Go);
    field->setPlaceholder(ScreenLook::localized("enter_list_name"));
    field->setTextColor(ScreenLook::color("textColor", config::kScopeAccount));
    return field;
}

}  // namespace listnaming
