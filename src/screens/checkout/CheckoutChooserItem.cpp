/*
 * Orders country choices with Switzerland first and the rest by name, and gives a choice's fields
 * out by key or as log text. The comparison without a language looks up the application's language
 * on each call and passes it to the other one, which does the work.
 */
#include "screens/checkout/CheckoutChooserItem.h"
#include "foundation/ZDRLocalization.h"
#include "platform/CountryNames.h"
#include "platform/ThreadChecker.h"
#include <algorithm>
#include <cctype>

namespace {

bool isSwitzerland(const platform::Value& item) {
    // Other kinds of item, such as objects, simply sort by name. The length test keeps "CHE" from
    // matching, and the casts are needed because toupper() is undefined for negative characters.
    if (!item.isString()) return false;
    const std::string& code = item.string();
    return code.size() == 2 && std::toupper(static_cast<unsigned char>(code[0])) == 'C' &&
           std::toupper(static_cast<unsigned char>(code[1])) == 'H';
}

}  // namespace

std::weak_ordering CheckoutChooserItem::countryItemCompare(const CheckoutChooserItem& other) const {
    SC_ASSERT_MAIN_THREAD();
    return countryItemCompare(other, ZDRLocalization::sharedLocalization().locale().languageCode());
}

std::weak_ordering CheckoutChooserItem::countryItemCompare(const CheckoutChooserItem& other, std::string_view languageCode) const {
    SC_ASSERT_MAIN_THREAD();
    bool mine = isSwitzerland(item_), theirs = isSwitzerland(other.item_);
    // Without this test each of two CH items would come before the other, which breaks a sort.
    if (mine && theirs) return std::weak_ordering::equivalent;
    if (mine) return std::weak_ordering::less;
    if (theirs) return std::weak_ordering::greater;
    // The code plays no part here: items with names that compare equal are equivalent even if
    // their codes differ.
    int order = platform::compareCountryNames(name_, other.name_, languageCode);
    return order < 0 ? std::weak_ordering::less : order > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

std::string CheckoutChooserItem::description() const {
    SC_ASSERT_MAIN_THREAD();
    std::string item = item_.isString() ? item_.string() : item_.debugDescription();
    return "<" + className() + "> name=" + name_ + " item=" + item + " canChoose=" + (canChoose_ ? "1" : "0");
}

platform::Value CheckoutChooserItem::valueForKey(std::string_view key) const {
    if (key == "name") return name_;
    if (key == "item") return item_;
    if (key == "canChoose") return canChoose_;
    return Object::valueForKey(key);
}
