#pragma once
#include <compare>
#include <memory>
#include <string>
#include <string_view>
#include "platform/Object.h"

// One choice of a chooser row or a choosing screen: the text shown (`name`), the value written to the form's
// target when the choice is taken (`item`: a country code, a delivery method object, ...) and whether it can be
// taken. Read by key ("name", "item", "canChoose"). A plain value object, main thread only.
class CheckoutChooserItem : public platform::Object {
public:
    CheckoutChooserItem() = default;
    CheckoutChooserItem(std::string name, platform::Value item, bool canChoose = true)
        : name_(std::move(name)), item_(std::move(item)), canChoose_(canChoose) {}

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const platform::Value& item() const { return item_; }
    void setItem(platform::Value item) { item_ = std::move(item); }
    bool canChoose() const { return canChoose_; }
    void setCanChoose(bool canChoose) { canChoose_ = canChoose; }

    // The order of country choices: the item whose code is "CH" (any case) first, the others by name as the
    // language's readers sort (platform::compareCountryNames: "Österreich" among the O in German). Two items
    // that both carry CH are equivalent, so the order is a strict weak ordering that a sort may rely on.
    std::weak_ordering countryItemCompare(const CheckoutChooserItem& other, std::string_view languageCode) const;
    // In the language of the application's string tables.
    std::weak_ordering countryItemCompare(const CheckoutChooserItem& other) const;
    // For std::sort and friends, in the language of the application's string tables.
    static bool countryItemLess(const std::shared_ptr<CheckoutChooserItem>& a,
                                const std::shared_ptr<CheckoutChooserItem>& b) {
        return a->countryItemCompare(*b) < 0;
    }
    // The same order in a given language, the language looked up once for a whole sort.
    static auto countryItemOrder(std::string languageCode) {
        return [languageCode = std::move(languageCode)](const std::shared_ptr<CheckoutChooserItem>& a,
                                                        const std::shared_ptr<CheckoutChooserItem>& b) {
            return a->countryItemCompare(*b, languageCode) < 0;
        };
    }

    // "<CheckoutChooserItem> name=<name> item=<item> canChoose=<0|1>", for logs.
    std::string description() const;

    platform::Value valueForKey(std::string_view key) const override;
    std::string className() const override { return "CheckoutChooserItem"; }

private:
    std::string name_;
    platform::Value item_;
    bool canChoose_ = true;
};
