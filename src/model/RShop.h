#pragma once
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "foundation/ZDRIdent.h"
#include "model/ModelRecord.h"
#include "model/RecordContext.h"
#include "platform/Date.h"

// A currency of the shop: prices in the main currency are divided by the exchange rate.
class RCurrency {
public:
    explicit RCurrency(ZDRReader& reader);
    RCurrency(std::string iso, std::optional<std::string> name, float exchangeRate)
        : iso_(std::move(iso)), name_(std::move(name)), exchangeRate_(exchangeRate) {}
    const std::string& iso() const { return iso_; }
    const std::optional<std::string>& name() const { return name_; }
    float exchangeRate() const { return exchangeRate_; }
    // Whether prices are shown converted into this currency: a rate of nearly nothing, none or not a number
    // leaves them in the main currency.
    bool convertsPrices() const { return double(exchangeRate_) > 1e-9; }
    // The text shown for the currency: its name when it has one, else the ISO code.
    std::string string() const { return name_ ? *name_ : iso_; }
    void writeToWriter(ZDRWriter& writer) const;

private:
    std::string iso_;
    std::optional<std::string> name_;
    float exchangeRate_ = 1.0f;
};

// A warehouse of the shop: its id bytes and name.
class RWarehouse {
public:
    explicit RWarehouse(ZDRReader& reader);
    RWarehouse(ZDRData id, std::optional<std::string> name) : id_(std::move(id)), name_(std::move(name)) {}
    const ZDRData& idBytes() const { return id_; }
    const std::optional<std::string>& name() const { return name_; }
    // "<RWarehouse> id_=<Base64> name=<name>", for logging.
    std::string description() const;
    void writeToWriter(ZDRWriter& writer) const;

private:
    ZDRData id_;
    std::optional<std::string> name_;
};

class RDeliveryState {
public:
    explicit RDeliveryState(ZDRReader& reader);
    RDeliveryState(std::optional<platform::Date> date, std::optional<std::string> name, uint32_t identifier,
                   uint8_t number)
        : identifier_(identifier), date_(date), name_(std::move(name)), number_(number) {}
    uint32_t identifier() const { return identifier_; }
    const std::optional<platform::Date>& date() const { return date_; }
    const std::optional<std::string>& name() const { return name_; }
    uint8_t number() const { return number_; }
    std::string description() const;
    void writeToWriter(ZDRWriter& writer) const;

private:
    uint32_t identifier_ = 0;
    std::optional<platform::Date> date_;
    std::optional<std::string> name_;
    uint8_t number_ = 0;
};

// The shop record (resource 0): currencies, delivery states, root departments and warehouses. With a sync
// protocol version of 10 or below it holds one currency code and name instead of the currency list.
class RShop : public ModelRecord {
public:
    explicit RShop(ZDRReader& reader);
    RShop(std::vector<RCurrency> currencies, std::vector<RDeliveryState> states, std::vector<uint32_t> departments,
          std::vector<RWarehouse> warehouses);

    // The currency to show: with the current format the one at the given index (the local user's currency
    // index), its name or else its ISO code. A currency whose rate converts no price, and an index past the
    // list's end, show the main currency's text, which the unconverted prices are in; empty when the list is
    // empty (the amounts then stand alone, never after a word in no user's language).
    std::string currency(uint32_t currencyIndex) const;
    // The ISO code of that same currency (the stored code in the older format), empty when the list is empty.
    std::string currencyCode(uint32_t currencyIndex) const;
    const RCurrency* mainCurrency() const;
    size_t mainCurrencyIndex() const { return mainCurrencyIndex_; }
    const std::optional<std::string>& storedCurrency() const { return currencyCode_; }
    const std::optional<std::string>& currencyName() const { return currencyName_; }
    const std::optional<std::vector<RCurrency>>& currencies() const { return currencies_; }
    const std::vector<RDeliveryState>& deliveryStates() const { return deliveryStates_; }
    const std::vector<uint32_t>& departments() const { return departments_; }
    std::optional<uint32_t> rootDepartment() const;
    ZDRIdentPtr rootDepartmentIdent() const;
    const std::vector<RWarehouse>& warehouses() const { return warehouses_; }
    std::string description() const;

    void writeToWriter(ZDRWriter& writer) const override;

private:
    // The currency the prices show in at that index: the chosen one where it converts prices, else the main one.
    const RCurrency* shownCurrency(uint32_t currencyIndex) const;
    void findMainCurrency();

    bool listForm_ = true;
    std::optional<std::vector<RCurrency>> currencies_;
    size_t mainCurrencyIndex_ = 0;
    std::optional<std::string> currencyCode_;
    std::optional<std::string> currencyName_;
    std::vector<RDeliveryState> deliveryStates_;
    std::vector<uint32_t> departments_;
    std::vector<RWarehouse> warehouses_;
};

// Where the user's currency goes when the shop record under the index changes (another shop, or a sync that
// reorders or drops currencies): the index is only a position in the list, so the chosen currency is followed
// by its ISO code. `index` is the same currency's position in the new list, else the new list's main currency;
// `changed` says the user now sees another currency than the one chosen. None when there is nothing to follow:
// a record without a currency list on either side, an empty new list, or an index the old record did not hold.
struct CurrencyFollow {
    uint32_t index = 0;
    bool changed = false;
};
std::optional<CurrencyFollow> followCurrency(const RShop& before, const RShop& after, uint32_t index);
// The same for a currency known by its code alone (the profile keeps it with the place): none for an empty code,
// a record without a currency list or an empty list.
std::optional<CurrencyFollow> followCurrencyCode(const RShop& after, const std::string& iso);

// The packaging of an article (resource 13): its name and icon.
class RPackaging : public ModelRecord {
public:
    explicit RPackaging(ZDRReader& reader);
    RPackaging(std::string name, std::optional<uint32_t> iconId) : name_(std::move(name)), iconId_(iconId) {}
    const std::string& name() const { return name_; }
    std::optional<uint32_t> iconId() const { return iconId_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string name_;
    std::optional<uint32_t> iconId_;
};
