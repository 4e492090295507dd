#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "foundation/ZDRListeners.h"
#include "model/ModelRecord.h"
#include "model/Shop.h"
#include "platform/Error.h"

class User;

// Told when the visibility of prices changes, when a stored field changed (its key-value name) and when a
// change could not be saved (the change stays in memory; the stored profile is the one before it).
class UserListener {
public:
    virtual ~UserListener() = default;
    virtual void updatedPriceVisibility(bool visible) = 0;
    virtual void userDidChange(const std::string& key) { (void)key; }
    virtual void userSaveFailed(const platform::ErrorPtr& error) { (void)error; }
};

// What the profile reads of the application: where it is saved (the resource access's saveUser), the
// catalogue-scope booleans of the shop configuration, whether somebody is logged in, the remote user's price
// permission level (0 also while none is loaded), the stored format version (-1 for an absent key) and the
// project's fallback language and shop configuration.
struct UserEnvironment {
    std::function<bool(const User&)> save;
    std::function<bool(const std::string& name)> catalogBoolean;
    std::function<bool()> loggedIn;
    std::function<int()> pricePermissionLevel;
    std::function<std::pair<int64_t, int64_t>()> storedFormatVersion;
    // The ISO code of the currency at this place of the held shop record's list; empty when none is held or the
    // list has no such place.
    std::function<std::string(uint32_t index)> currencyCodeAt;
    std::string fallbackLanguage;
    std::string fallbackShopConfig;
};

// The local user profile, kept in the engine's file "user" in the 2.170 format; profiles of versions before
// the format version was kept are read for their remembered login. Every change of a stored field is saved
// at once; a failed save is reported (the setter answers false, listeners hear userSaveFailed). The
// application's save only queues the write (a copy of the stored fields, written in the order saved) and
// answers whether it was queued: a write the store then refuses is reported on a later turn through
// saveWasRefused(). Used on the main thread.
class User : public ModelRecord {
public:
    static constexpr uint32_t kFormatMajor = 2;
    static constexpr uint32_t kFormatMinor = 170;
    static constexpr uint32_t kNoShop = 0xFFFFFFFF;
    // The error domain of a refused or failed change: 1 save failed, 2 identifier too long.
    static constexpr const char* kErrorDomain = "User";

    User();
    explicit User(ZDRReader& reader);

    static void setEnvironment(std::shared_ptr<const UserEnvironment> environment);
    static std::shared_ptr<const UserEnvironment> environment();

    // Stored fields.
    const std::string& language() const { return language_; }
    const std::string& shopConfig() const { return shopConfig_; }
    uint32_t selectedShopId() const { return selectedShopId_; }
    int32_t accountType() const { return accountType_; }
    const std::optional<ZDRData>& selectedInvoiceAddressId() const { return invoiceAddressId_; }
    const std::optional<ZDRData>& selectedDeliveryAddressId() const { return deliveryAddressId_; }
    const std::optional<ZDRData>& selectedDeliveryMethodId() const { return deliveryMethodId_; }
    const std::optional<ZDRData>& selectedPaymentMethodId() const { return paymentMethodId_; }
    const std::vector<ShopKey>& shopKeys() const { return shopKeys_; }
    uint32_t currencyIndex() const { return currencyIndex_; }
    // The ISO code of the chosen currency, saved together with its place: the place names a currency only in
    // the list it was chosen from, and the next start may find another list stored (a sync or a shop switch
    // that ended before the application read the new list). Empty when unknown (a profile of an earlier
    // version, or chosen while no list was held).
    const std::string& currencyCode() const { return currencyCode_; }

    // Setters save; false when the save failed (reported) or the value was refused (an id longer than 255
    // bytes cannot be stored and is not taken).
    bool setLanguage(const std::string& value);
    bool setShopConfig(const std::string& value);
    // A shop taken into the profile (the shop when given, its language and configuration) in one save: a
    // process ended between separate saves would leave one shop's language over another shop's catalogue.
    bool setShop(std::optional<uint32_t> shopId, const std::string& language, const std::string& shopConfig);
    bool setSelectedShopId(uint32_t value);
    bool setAccountType(int32_t value);
    bool didLoginAccountType(int32_t value) { return setAccountType(value); }
    bool didLogout() { return setAccountType(0); }
    bool setSelectedInvoiceAddressId(std::optional<ZDRData> value);
    bool setSelectedDeliveryAddressId(std::optional<ZDRData> value);
    bool setSelectedDeliveryMethodId(std::optional<ZDRData> value);
    bool setSelectedPaymentMethodId(std::optional<ZDRData> value);
    bool setShopKeys(std::vector<ShopKey> keys);
    // The code saved with the place is the held shop record's currency there (currencyCodeAt).
    bool setCurrencyIndex(uint32_t value);
    // Place and code together, for a caller that knows which list the place is in.
    bool setCurrency(uint32_t index, std::string code);
    bool save();
    const platform::ErrorPtr& lastSaveError() const { return lastSaveError_; }
    // A save the store refused after it was queued: reported as a failed save (lastSaveError, userSaveFailed).
    void saveWasRefused();
    // Saves again when the last save failed or was refused (the application's end and resign: room may have come
    // back since). True when nothing was unsaved or the save was queued.
    bool saveAgainIfRefused();
    // A new profile with this one's stored fields, to be written while this one goes on changing.
    std::shared_ptr<User> storedCopy() const;

    // Prices.
    void setPriceHidden(bool hidden);
    bool priceHiddenFlag() const { return priceHidden_; }
    bool isPriceHidden() const;
    bool isPriceVisible() const;
    void notifyUserListeners() const;
    [[nodiscard]] platform::Subscription addUserListener(const std::shared_ptr<UserListener>& listener) { return listeners_->addListener(listener); }

    // Shop keys.
    bool shopKeysAreEqualToShops(const std::vector<Shop>& shops) const;
    bool updateShopKeys(const std::vector<Shop>& shops);

    // Not stored.
    uint32_t migrationVersionMajor() const { return migrationMajor_; }
    uint32_t migrationVersionMinor() const { return migrationMinor_; }
    const std::optional<std::string>& migrationUsername() const { return migrationUsername_; }
    const std::optional<std::string>& migrationPassword() const { return migrationPassword_; }
    void setMigrationUsername(std::optional<std::string> v) { migrationUsername_ = std::move(v); }
    void setMigrationPassword(std::optional<std::string> v) { migrationPassword_ = std::move(v); }
    const std::optional<ZDRData>& lastSelectedShoppingListId() const { return lastShoppingListId_; }
    void setLastSelectedShoppingListId(std::optional<ZDRData> v) { lastShoppingListId_ = std::move(v); }

    std::string description() const;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    void readCurrent(ZDRReader& reader);
    void readOld(ZDRReader& reader);
    bool changed(const std::string& key);
    bool setId(std::optional<ZDRData>& field, std::optional<ZDRData> value, const std::string& key);

    uint32_t migrationMajor_ = 0xFFFFFFFF;
    uint32_t migrationMinor_ = 0xFFFFFFFF;
    bool priceHidden_ = false;
    std::optional<std::string> migrationUsername_, migrationPassword_;
    std::string language_, shopConfig_;
    uint32_t selectedShopId_ = kNoShop;
    int32_t accountType_ = 0;
    std::optional<ZDRData> invoiceAddressId_, deliveryAddressId_, deliveryMethodId_, paymentMethodId_;
    std::vector<ShopKey> shopKeys_;
    uint32_t currencyIndex_ = 0;
    std::string currencyCode_;
    std::optional<ZDRData> lastShoppingListId_;
    platform::ErrorPtr lastSaveError_;
    std::unique_ptr<ZDRListeners<UserListener>> listeners_ = std::make_unique<ZDRListeners<UserListener>>();
};
