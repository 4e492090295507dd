/*
 * Keeps the user's profile in memory and has it written through the environment's save function. A
 * setter that accepts a new value changes the field, tells the listeners its key and then saves; a
 * refused save leaves the value in memory and an error behind, by which saveAgainIfRefused knows
 * there is something to repeat. The environment is one for the whole process, kept under a mutex,
 * and also supplies the defaults, the stored format version and the answers about prices. It has
 * to be set before a profile is built, because the constructors read it.
 */
#include "model/User.h"
#include "platform/Mutex.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/RArticle.h"
#include "platform/Log.h"

namespace {
// Function-local statics, made at first use, so a profile built during static initialisation finds
// them ready.
platform::Mutex& environmentMutex() {
    static platform::Mutex m;
    return m;
}
std::shared_ptr<const UserEnvironment>& environmentSlot() {
    static std::shared_ptr<const UserEnvironment> e;
    return e;
}
constexpr uint32_t kMaxIdLength = 255;

// A flag, then the bytes if it is set; writeOptionalData is the counterpart. An absent id and an
// empty one thus stay different.
std::optional<ZDRData> readOptionalData(ZDRReader& reader) {
    if (!reader.readBOOL()) return std::nullopt;
    return reader.copyData();
}
void writeOptionalData(ZDRWriter& writer, const std::optional<ZDRData>& data) {
    if (writer.writeBOOL(data.has_value())) writer.writeData(*data);
}
bool sameBytes(const std::optional<ZDRData>& a, const std::optional<ZDRData>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || a->view() == b->view();
}
}  // namespace

void User::setEnvironment(std::shared_ptr<const UserEnvironment> environment) {
    platform::MutexLock lock(environmentMutex());
    environmentSlot() = std::move(environment);
}

std::shared_ptr<const UserEnvironment> User::environment() {
    platform::MutexLock lock(environmentMutex());
    // A shared_ptr copy leaves the lock, so a caller can go on using its environment, and call
    // into it unlocked, while setEnvironment puts in another.
    return environmentSlot();
}

User::User() {
    if (auto env = environment()) {
        language_ = env->fallbackLanguage;
        shopConfig_ = env->fallbackShopConfig;
    }
}

// The default constructor runs first, so whatever the record does not supply keeps the fallback
// language and configuration.
User::User(ZDRReader& reader) : User() {
    auto env = environment();
    // Without an environment, or without its version function, the pair is -1/-1, the same as for
    // a record of the old form, and readOld gets the reader.
    auto version = env && env->storedFormatVersion ? env->storedFormatVersion() : std::pair<int64_t, int64_t>{-1, -1};
    if (version.first == kFormatMajor && version.second == kFormatMinor) readCurrent(reader);
    else if (version.first == -1 && version.second == -1) readOld(reader);
    // Any other stored version is not read: the profile starts from the defaults and the next save replaces it.
}

// The field order is that of writeToWriter, and a change to one needs the same change in the
// other. An exception before the currency's code leaves the constructor, so no half-read profile
// comes about.
void User::readCurrent(ZDRReader& reader) {
    language_ = readText2(reader);
    shopConfig_ = readText2(reader);
    selectedShopId_ = reader.readUInt();
    // Stored as unsigned and cast back: -1 is written as 4294967295 and reads as -1 again.
    accountType_ = int32_t(reader.readUInt());
    invoiceAddressId_ = readOptionalData(reader);
    deliveryAddressId_ = readOptionalData(reader);
    deliveryMethodId_ = readOptionalData(reader);
    paymentMethodId_ = readOptionalData(reader);
    uint32_t n = reader.readUInt();
    // Keys are appended as read: a damaged count ends in the reader's exception, it sizes nothing.
    for (uint32_t i = 0; i < n; ++i) shopKeys_.emplace_back(reader);
    currencyIndex_ = reader.readUInt();
    // The currency's code follows the profile's last field of earlier versions, which end there (and which
    // read a profile of this version without looking past that field).
    try {
        currencyCode_ = readText1(reader);
    } catch (const ZDRReaderException&) {
        currencyCode_.clear();
    }
}

// Fills the migration values only; the profile's own fields keep their defaults. "1.6" says all in
// its text, while "2" is followed by a minor number that decides the layout: 120 has a flag before
// each of name and password, 6 has the password's flag ahead of the name, and 50 yields the
// version alone.
void User::readOld(ZDRReader& reader) {
    std::string version = readText2(reader);
    if (version == "1.6") {
        migrationMajor_ = 1;
        migrationMinor_ = 6;
        return;
    }
    if (version != "2") return;
    migrationMajor_ = 2;
    migrationMinor_ = reader.readUInt();
    if (migrationMinor_ >= 80 && migrationMinor_ <= 169) {
        if (reader.readBOOL()) migrationUsername_ = readText1(reader);
        if (reader.readBOOL()) migrationPassword_ = readText1(reader);
    } else if (migrationMinor_ == 6) {
        bool hasPassword = reader.readBOOL();
        migrationUsername_ = readText2(reader);
        if (hasPassword) {
            // Read only to move past it to the password.
            reader.readBOOL();
            migrationPassword_ = readText2(reader);
        }
    }
}

void User::writeToWriter(ZDRWriter& writer) const {
    writer.write2BString(std::string_view(language_));
    writer.write2BString(std::string_view(shopConfig_));
    writer.writeUInt(selectedShopId_);
    writer.writeUInt(uint32_t(accountType_));
    writeOptionalData(writer, invoiceAddressId_);
    writeOptionalData(writer, deliveryAddressId_);
    writeOptionalData(writer, deliveryMethodId_);
    writeOptionalData(writer, paymentMethodId_);
    writer.writeUInt(uint32_t(shopKeys_.size()));
    for (const auto& key : shopKeys_) key.writeToWriter(writer);
    writer.writeUInt(currencyIndex_);
    // An empty code is left out altogether, and the record ends after the index; readCurrent takes
    // that end as an empty code.
    if (!currencyCode_.empty()) writeText1(writer, currencyCode_);
}

bool User::save() {
    auto env = environment();
    bool ok = false;
    try {
        // No environment, no save function, false and a std::exception all count as a refusal.
        ok = env && env->save && env->save(*this);
    } catch (const std::exception& e) {
        SC_LOG_ERR(std::string("Saving the user profile failed: ") + e.what());
    }
    if (ok) {
        // Clearing the error makes saveAgainIfRefused answer true without another write.
        lastSaveError_.reset();
        return true;
    }
    saveWasRefused();
    return false;
}

void User::saveWasRefused() {
    lastSaveError_ = platform::makeError(kErrorDomain, 1, "The user profile could not be saved.");
    SC_LOG_ERR("The user profile could not be saved; the change is kept in memory only");
    // A copy for the listeners: one that saves again from its call may reset the member while the
    // others are still to be told.
    auto error = lastSaveError_;
    listeners_->notifyListeners([&error](UserListener& l) { l.userSaveFailed(error); });
}

bool User::saveAgainIfRefused() { return !lastSaveError_ || save(); }

// Copies the fields that writeToWriter stores, so a field added to the record belongs here too.
// Listeners, the last error, the migration values and the price hiding are not carried over.
std::shared_ptr<User> User::storedCopy() const {
    auto copy = std::make_shared<User>();
    copy->language_ = language_;
    copy->shopConfig_ = shopConfig_;
    copy->selectedShopId_ = selectedShopId_;
    copy->accountType_ = accountType_;
    copy->invoiceAddressId_ = invoiceAddressId_;
    copy->deliveryAddressId_ = deliveryAddressId_;
    copy->deliveryMethodId_ = deliveryMethodId_;
    copy->paymentMethodId_ = paymentMethodId_;
    copy->shopKeys_ = shopKeys_;
    copy->currencyIndex_ = currencyIndex_;
    copy->currencyCode_ = currencyCode_;
    return copy;
}

// The listeners run before the save and see the new value even if it is then refused;
// userSaveFailed follows in that case.
bool User::changed(const std::string& key) {
    listeners_->notifyListeners([&key](UserListener& l) { l.userDidChange(key); });
    return save();
}

bool User::setLanguage(const std::string& value) {
    // An unchanged value is not announced but still saved, which gives an earlier refused change
    // another try.
    if (value == language_) return save();
    language_ = value;
    return changed("language");
}

bool User::setShopConfig(const std::string& value) {
    if (value == shopConfig_) return save();
    shopConfig_ = value;
    return changed("shopConfig");
}

// The fields are all set before the first listener is called, so none sees the new shop with the
// old language, and one save covers them. Shop 3 with the same language and another configuration
// announces "selectedShopId" and "shopConfig"; a given shop id is announced even if it is the
// current one.
bool User::setShop(std::optional<uint32_t> shopId, const std::string& language, const std::string& shopConfig) {
    std::vector<const char*> keys;
    if (shopId) {
        selectedShopId_ = *shopId;
        keys.push_back("selectedShopId");
    }
    if (language != language_) {
        language_ = language;
        keys.push_back("language");
    }
    if (shopConfig != shopConfig_) {
        shopConfig_ = shopConfig;
        keys.push_back("shopConfig");
    }
    for (const char* key : keys) listeners_->notifyListeners([key](UserListener& l) { l.userDidChange(key); });
    return save();
}

bool User::setSelectedShopId(uint32_t value) {
    selectedShopId_ = value;
    return changed("selectedShopId");
}

bool User::setAccountType(int32_t value) {
    accountType_ = value;
    return changed("accountType");
}

bool User::setCurrencyIndex(uint32_t value) {
    auto env = environment();
    // Without a lookup the code is empty, and the index alone identifies the currency.
    return setCurrency(value, env && env->currencyCodeAt ? env->currencyCodeAt(value) : std::string());
}

bool User::setCurrency(uint32_t index, std::string code) {
    // A code the profile's one-byte length cannot hold is not a currency's code: the place alone is kept.
    if (code.size() > 255) code.clear();
    currencyIndex_ = index;
    currencyCode_ = std::move(code);
    return changed("currencyIndex");
}

bool User::setId(std::optional<ZDRData>& field, std::optional<ZDRData> value, const std::string& key) {
    // 255 bytes pass, 256 are refused: the field keeps its former value and the listeners hear
    // nothing.
    if (value && value->size() > kMaxIdLength) {
        // A 1-byte length cannot hold it; storing it cut would corrupt the profile.
        lastSaveError_ = platform::makeError(kErrorDomain, 2, "Identifier longer than 255 bytes: " + key);
        SC_LOG_ERR("Refused an identifier longer than 255 bytes for " + key);
        return false;
    }
    if (sameBytes(field, value)) return save();
    field = std::move(value);
    return changed(key);
}

bool User::setSelectedInvoiceAddressId(std::optional<ZDRData> v) {
    return setId(invoiceAddressId_, std::move(v), "selectedInvoiceAddressId");
}
bool User::setSelectedDeliveryAddressId(std::optional<ZDRData> v) {
    return setId(deliveryAddressId_, std::move(v), "selectedDeliveryAddressId");
}
bool User::setSelectedDeliveryMethodId(std::optional<ZDRData> v) {
    return setId(deliveryMethodId_, std::move(v), "selectedDeliveryMethodId");
}
bool User::setSelectedPaymentMethodId(std::optional<ZDRData> v) {
    return setId(paymentMethodId_, std::move(v), "selectedPaymentMethodId");
}

bool User::setShopKeys(std::vector<ShopKey> keys) {
    shopKeys_ = std::move(keys);
    return changed("shopKeys");
}

// The catalogue's switch comes first: while it is off, prices are not hidden here even with
// priceHidden_ set. With it on, the user's choice hides them, and so does a permission level of 0
// or one that cannot be asked; level 1 without the user's choice shows them.
bool User::isPriceHidden() const {
    auto env = environment();
    if (!env || !env->catalogBoolean || !env->catalogBoolean("userCanHidePrices")) return false;
    if (priceHidden_) return true;
    return !env->pricePermissionLevel || env->pricePermissionLevel() == 0;
}

bool User::isPriceVisible() const {
    auto env = environment();
    // A missing login function counts as logged out.
    if (env && env->catalogBoolean && env->catalogBoolean("hidePricesWhenLoggedOut") &&
        !(env->loggedIn && env->loggedIn()))
        return false;
    return !isPriceHidden();
}

void User::setPriceHidden(bool hidden) {
    // Not part of the stored record, hence no save.
    priceHidden_ = hidden;
    notifyUserListeners();
}

void User::notifyUserListeners() const {
    // Listeners hear what the screens show: the visible state, which also covers hiding while logged out.
    bool visible = isPriceVisible();
    listeners_->notifyListeners([visible](UserListener& l) { l.updatedPriceVisibility(visible); });
}

bool User::shopKeysAreEqualToShops(const std::vector<Shop>& shops) const {
    // Equal sizes first, as the loop indexes both by one counter. Order counts: the same shops in
    // another order are not equal.
    if (shopKeys_.size() != shops.size()) return false;
    for (size_t i = 0; i < shops.size(); ++i)
        if (!shopKeys_[i].isEqualToShop(shops[i])) return false;
    return true;
}

bool User::updateShopKeys(const std::vector<Shop>& shops) {
    std::vector<ShopKey> keys;
    for (const auto& shop : shops) keys.emplace_back(shop);
    bool ok = setShopKeys(std::move(keys));
    return save() && ok;
}

// Ids appear as hex, high half first, so a byte 0x3F reads "3f". The shop id is printed signed,
// which shows 4294967295 as -1. The user name and password read for migration are not in the text.
std::string User::description() const {
    auto hex = [](const std::optional<ZDRData>& d) {
        if (!d) return std::string("(null)");
        static const char* digits = "0123456789abcdef";
        std::string out = "<";
        for (uint8_t b : *d) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        return out + ">";
    };
    return "<User> language=" + language_ + " shopConfig=" + shopConfig_ + " selectedShopId=" +
           std::to_string(int32_t(selectedShopId_)) + " accountType=" + std::to_string(accountType_) +
           " selectedDeliveryAddressId=" + hex(deliveryAddressId_) + " selectedDeliveryMethodId=" + hex(deliveryMethodId_);
}
