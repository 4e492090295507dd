#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRListeners.h"
#include "model/ModelRecord.h"
#include "model/RPerson.h"
#include "model/RPostalAddress.h"
#include "model/RecordContext.h"
#include "platform/Mutex.h"

class RecordFields;
class ArticlePosition;
class AggregateArticlePosition;
class RPhysicalStore;
class ModelServices;
class ResourceAccess;

// One article the shop suggests to the user: its id and department, a name and an optional colour.
class RSuggestion : public ZDRSerializable {
public:
    explicit RSuggestion(ZDRReader& reader);
    RSuggestion(uint32_t articleId, std::string name, std::optional<uint32_t> color, uint32_t departmentId)
        : articleId_(articleId), name_(std::move(name)), color_(color), departmentId_(departmentId) {}

    uint32_t articleId() const { return articleId_; }
    const std::string& name() const { return name_; }
    // 0 without colour.
    uint32_t color() const { return color_.value_or(0); }
    bool hasColor() const { return color_.has_value(); }
    uint32_t departmentId() const { return departmentId_; }
    ZDRIdentPtr ident() const { return ZDRIdent32::make(articleId_); }
    // A new position of the article with the quantity (its key from the id generator).
    std::shared_ptr<ArticlePosition> positionWithNumber(uint32_t number) const;
    // An article-position aggregate on a new position of quantity 1.
    std::shared_ptr<AggregateArticlePosition> aggregatePosition() const;
    std::string description() const;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    uint32_t articleId_ = 0;
    std::string name_;
    std::optional<uint32_t> color_;
    uint32_t departmentId_ = 0;
};

// Told about the remote user's login state (logged in or not).
class UserLoginStateListener {
public:
    virtual ~UserLoginStateListener() = default;
    virtual void userLoginStateChanged(bool loggedIn) = 0;
};
class InvoiceAddressListener {
public:
    virtual ~InvoiceAddressListener() = default;
    virtual void defaultInvoiceAddressChanged() = 0;
};
class DefaultWarehouseListener {
public:
    virtual ~DefaultWarehouseListener() = default;
    virtual void defaultWarehouseIdChanged(const std::optional<ZDRData>& warehouseId) = 0;
};
// Key-value change notifications of the remote user's properties ("sessionId", "person", "name", ...).
class RUserObserver {
public:
    virtual ~RUserObserver() = default;
    virtual void willChangeValueForKey(const std::string& key) { (void)key; }
    virtual void didChangeValueForKey(const std::string& key) { (void)key; }
};

// The user as the shop's services know him (resource 20, "USER", key 0, stored locally and encrypted): the
// session, the person, the price permission, the default warehouse, payment method and addresses, favourite
// articles, suggestions, consignments and buildings. One instance lives for the whole run (the application
// delegate holds it; RemoteUserHolder loads it); logins and logouts are copied into it.
//
// Every storing setter has the whole record written through the resource access's store calls (a copy as it
// is then, in the order changed), so the stored user follows memory without the caller waiting; a user that
// cannot be written is answered false, a write the store refuses later is logged. The preferred warehouse index is
// computed on demand against the current shop's warehouse list and cached.
//
// Threads: changed on the main thread; read there and on the engine's threads (aggregates ask for the
// preferred warehouse where records arrive, the stores write the record on theirs). Every field is guarded
// by the user's lock and getters answer copies; the lock is never held while listeners run or the record is
// stored. Listeners are told synchronously on the caller's thread.
class RUser : public ModelRecord {
public:
    static constexpr const char* kCustomFieldsClass = "CustomRUserFields";
    // The stored format this class writes.
    static constexpr int64_t kFormatMajor = 2;
    static constexpr int64_t kFormatMinor = 170;
    // Posted (no sender, on the thread of the change) when the default warehouse changes: a login, a logout,
    // the account a checkout brings, a loaded user taken over. The prices of price records per warehouse follow
    // it, so those who total them (the basket) compute again; they hold no reference to this user.
    static constexpr const char* kDefaultWarehouseChangedNotification = "defaultWarehouseChanged";

    RUser();
    // The record of the stored format version (ModelServices::serializationVersion): 2.170 the layout of
    // writeToWriter; else, for a local user migrated from 2.79 or before, only the remembered login; else
    // nothing.
    explicit RUser(ZDRReader& reader);
    RUser(const RUser&) = delete;
    RUser& operator=(const RUser&) = delete;

    // ---- Stored fields; each setter stores the user.
    std::optional<ZDRData> sessionId() const;
    bool setSessionId(std::optional<ZDRData> sessionId);
    // The session id as Base64 text; none without session.
    std::optional<std::string> session() const;
    bool setSession(const std::optional<std::string>& base64);
    std::shared_ptr<RPerson> person() const;
    bool setPerson(std::shared_ptr<RPerson> person);
    std::optional<ZDRData> defaultWarehouseId() const;
    // Default-warehouse listeners hear of an id of other bytes (and of none).
    bool setDefaultWarehouseId(std::optional<ZDRData> warehouseId);
    std::optional<ZDRData> defaultPaymentMethodId() const;
    bool setDefaultPaymentMethodId(std::optional<ZDRData> id);
    std::optional<ZDRData> defaultDeliveryAddressId() const;
    bool setDefaultDeliveryAddressId(std::optional<ZDRData> id);
    std::optional<ZDRData> defaultInvoiceAddressId() const;
    // Invoice-address listeners hear of another id.
    bool setDefaultInvoiceAddressId(std::optional<ZDRData> id);
    bool mustAcceptTerms() const;
    bool setMustAcceptTerms(bool mustAccept);
    std::vector<uint32_t> favoriteArticleIds() const;
    bool setFavoriteArticleIds(std::vector<uint32_t> ids);
    std::vector<std::shared_ptr<const RSuggestion>> suggestions() const;
    bool setSuggestions(std::vector<std::shared_ptr<const RSuggestion>> suggestions);
    std::vector<std::shared_ptr<const RConsignment>> consignments() const;
    bool setConsignments(std::vector<std::shared_ptr<const RConsignment>> consignments);
    std::vector<std::shared_ptr<const RBuilding>> buildings() const;
    bool setBuildings(std::vector<std::shared_ptr<const RBuilding>> buildings);
    std::shared_ptr<const RecordFields> userFields() const;
    bool setUserFields(std::shared_ptr<const RecordFields> fields);
    std::optional<std::string> name() const;
    bool setName(std::optional<std::string> name);
    // 0 unset, 1 none, 2 gross, 3 net. Setting it also tells the local user's listeners (price visibility).
    int32_t pricePermissionLevel() const;
    bool setPricePermissionLevel(int32_t level);
    static bool hasCustomUserFieldsClass();

    // ---- Not stored.
    std::optional<std::string> migrationUsername() const;
    void setMigrationUsername(std::optional<std::string> name);
    std::optional<std::string> migrationPassword() const;
    void setMigrationPassword(std::optional<std::string> password);
    std::optional<ZDRData> tempWarehouseId() const;
    void setTempWarehouseId(std::optional<ZDRData> id);

    // The store services this user stores itself through and reads the shop, the configuration and the local
    // user of; the holder of the application's remote user hands them in (held weakly). A user without them is
    // kept in memory only: save() answers false, and it has no shop (no preferred warehouse) and no stores.
    void setStore(std::weak_ptr<ModelServices> store);
    std::shared_ptr<ModelServices> store() const;

    // Queues this user's write on the resource access's store calls; false when there is none (or no store
    // services) or the user cannot be copied (logged). A write the store refuses is logged and remembered
    // until a later write of this user is taken.
    virtual bool save();
    // Writes the user again when the store refused its last write (a full disk): a logout, a login or a
    // warehouse chosen would otherwise be lost with the process, and the next start would read the user as
    // before. Asked at the application's resign and end; asks the store once per call, never in a loop.
    bool saveAgainIfRefused();
    // Takes over the other user's stored fields with change notifications, without storing and without the
    // default-warehouse notification; migration credentials and the temporary warehouse stay.
    void updateWithRUser(const RUser& other);
    // What is stored is not known: held in place of a stored user whose read failed (not "not found"). Until it
    // is known, a save does not write this user over the stored record: on the store calls it reads the record
    // and writes it with the fields changed here since laid over it (the stored record reads nothing: this
    // user as it is), and the user then takes the record's other fields on the main loop; a record that still
    // cannot be read is left as it is, the save refused and logged (written again as a refused write is).
    // `written` gets the record so written, on the store calls' thread; the holder of the user hands it to
    // takeStored on the main loop.
    void markStoredUnknown(std::function<void(std::shared_ptr<const RUser> written)> written);
    bool storedUnknown() const;
    // The stored user read at last (an empty user for "not found"), or the record a save of this user wrote:
    // takes its fields but those changed here since the mark, and stores the result when the record lacks any
    // of those (a record that has them is not written again). A user whose store is known takes nothing and
    // answers false.
    bool takeStored(const RUser& stored);
    // Login with the warehouse chosen then: default warehouse set, index recomputed, stored, listeners told YES.
    bool didLoginWarehouseId(std::optional<ZDRData> warehouseId);
    // Logout: the login fields cleared (or, when the user's data sync both ways, the stored user deleted and
    // this one emptied), stored, listeners told NO.
    bool didLogout();
    void notifyUserLoginStateChanged(bool loggedIn);

    // The index of the preferred warehouse in the current shop's warehouse list: the default warehouse's,
    // else 0; -1 when the shop lists no warehouse. Cached for the shop record it was worked out from, until
    // invalidated (login, logout, a new default warehouse) or that record is replaced.
    int32_t preferredWarehouseIndex();
    void invalidatePreferredWarehouseIndex();
    // The id of the warehouse at the preferred index; none when there is none.
    std::optional<ZDRData> preferredWarehouseId();
    // What the catalogue records read of the user (RecordContext's warehouse choice): the default and the
    // preferred warehouse ids and the preferred index (UINT32_MAX, beyond any list, while there is none).
    RecordContext::WarehouseChoice warehouseChoice();
    // The shop mode of the default or the temporary warehouse (RShop::shopModeForWarehouseId).
    int32_t shopMode() const;
    int32_t tempShopMode() const;
    // The physical store of the default or the temporary warehouse; none while the shop has no stores.
    std::shared_ptr<const RPhysicalStore> defaultPhysicalStore() const;
    std::shared_ptr<const RPhysicalStore> tempPhysicalStore() const;

    [[nodiscard]] platform::Subscription addUserLoginStateListener(const std::shared_ptr<UserLoginStateListener>& l) { return loginListeners_.addListener(l); }
    [[nodiscard]] platform::Subscription addInvoiceAddressListener(const std::shared_ptr<InvoiceAddressListener>& l) { return invoiceListeners_.addListener(l); }
    [[nodiscard]] platform::Subscription addDefaultWarehouseListener(const std::shared_ptr<DefaultWarehouseListener>& l) { return warehouseListeners_.addListener(l); }
    [[nodiscard]] platform::Subscription addObserver(const std::shared_ptr<RUserObserver>& o) { return observers_.addListener(o); }

    // A diagnostic text. Secrets stay out: the session id and the migration password show only whether they
    // are set.
    std::string description() const;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    struct Fields {
        std::optional<ZDRData> sessionId;
        std::shared_ptr<RPerson> person;
        std::optional<ZDRData> defaultWarehouseId, defaultPaymentMethodId, defaultDeliveryAddressId,
            defaultInvoiceAddressId;
        bool mustAcceptTerms = false;
        std::vector<std::shared_ptr<const RConsignment>> consignments;
        std::vector<std::shared_ptr<const RBuilding>> buildings;
        std::shared_ptr<const RecordFields> userFields;
        std::vector<uint32_t> favoriteArticleIds;
        std::vector<std::shared_ptr<const RSuggestion>> suggestions;
        std::optional<std::string> name;
        int32_t pricePermissionLevel = 0;
    };
    void readCurrent(ZDRReader& reader) SC_REQUIRES(mutex_);
    Fields storedFields() const;
    // Sets one field under the lock; with change notifications around it when `notify` (or the value differs,
    // when `onlyWhenChanged`). Answers whether the value changed.
    template <class T>
    bool assign(T Fields::*field, T value, const char* key, bool alwaysNotify);
    void willChange(const std::string& key);
    void didChange(const std::string& key);
    void doSetDefaultInvoiceAddressId(std::optional<ZDRData> id);
    void notifyLocalUserListeners();

    mutable platform::RecursiveMutex mutex_;
    std::weak_ptr<ModelServices> store_ SC_GUARDED_BY(mutex_);
    Fields f_ SC_GUARDED_BY(mutex_);
    std::optional<std::string> migrationUsername_ SC_GUARDED_BY(mutex_);
    std::optional<std::string> migrationPassword_ SC_GUARDED_BY(mutex_);
    std::optional<ZDRData> tempWarehouseId_ SC_GUARDED_BY(mutex_);
    int32_t preferredWarehouseIndex_ SC_GUARDED_BY(mutex_) = -1;
    std::weak_ptr<const RShop> preferredWarehouseShop_ SC_GUARDED_BY(mutex_);  // what the index was worked out from

    // Set on the store's thread by each write of this user as it ends: whether the store refused it. Shared
    // with the queued writes, which may end after the user is gone.
    std::shared_ptr<std::atomic<bool>> lastWriteRefused_ = std::make_shared<std::atomic<bool>>(false);
    // The stored record is not known (markStoredUnknown); the keys of the fields changed since.
    bool storedUnknown_ SC_GUARDED_BY(mutex_) = false;
    std::set<std::string> changedWhileUnknown_ SC_GUARDED_BY(mutex_);
    std::function<void(std::shared_ptr<const RUser>)> writtenOverUnknown_ SC_GUARDED_BY(mutex_);
    // Queues the read of the stored record and the write of it with this user's changed fields laid over it.
    bool saveOverUnknown(ResourceAccess& ra);
    // The stored fields of `to`, with those of `from` named in `keys`.
    static void layOver(Fields& to, const Fields& from, const std::set<std::string>& keys);
    // Takes the stored fields but those in `keep`, with change notifications; answers whether the fields kept
    // differ from the stored ones (the record lacks them).
    bool takeFieldsExcept(const RUser& stored, const std::set<std::string>& keep);

    ZDRListeners<UserLoginStateListener> loginListeners_;
    ZDRListeners<InvoiceAddressListener> invoiceListeners_;
    ZDRListeners<DefaultWarehouseListener> warehouseListeners_;
    ZDRListeners<RUserObserver> observers_;
};
