/*
 * Strips and checks typed list names and looks them up among existing lists, and builds the text
 * field they are typed into. The text is taken as UTF-8 and walked code point by code point with
 * ICU, so a cut never falls inside a character. Length and lookup work on the bytes as given, so
 * callers trim first. Nothing here keeps state.
 */
#include "screens/account/ListNaming.h"
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include "model/ShoppingList.h"
#include "platform/ui/UITextField.h"
#include "toolkit/ScreenLook.h"

using namespace platform;

namespace listnaming {

namespace {
// White space and line breaks as a typed text may hold them: every space and separator of Unicode (the
// no-break and the wide spaces among them), tab, the line breaks and NEL. A name of nothing else is no name.
bool isListNameBlank(UChar32 c) {
    // 0x09 to 0x0D are tab and the line breaks, 0x85 is NEL; Unicode files them under control
    // characters, so the type test below would miss them.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const int8_t type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}
}  // namespace

std::string trimmedName(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    int32_t first = 0;
    while (first < length) {
        int32_t next = first;
        UChar32 c;
        // U8_NEXT moves next past one character and gives a negative c for malformed bytes; those
        // are no blank, so trimming stops there and keeps them.
        U8_NEXT(bytes, next, length, c);
        if (!isListNameBlank(c)) break;
        first = next;
    }
    // Stops at first, so a text of blanks only ends with last == first and gives an empty string.
    int32_t last = length;
    while (last > first) {
        int32_t before = last;
        UChar32 c;
        U8_PREV(bytes, 0, before, c);
        if (!isListNameBlank(c)) break;
        last = before;
    }
    return text.substr(size_t(first), size_t(last - first));
}

// Counts bytes, not characters: an "ä" takes two.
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
