// The synchronous operations of the resource access: catalogue loads, documents, strings and data, the user
// records and the local lists.
#include <algorithm>
#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "foundation/ZDRWriter.h"
#include "model/PaymentMethodSeal.h"
#include "model/ResourceAccessImpl.h"
#include "model/ResourceIds.h"
#include "model/StringRecord.h"
#include "platform/Log.h"

namespace {

// Both loadUser and saveUser address the profile by this name, and setNamedObjectAside is given it
// too. With another value, profiles already stored under this name would no longer be found.
constexpr const char* kUserFileName = "user";

// Domain and code are both compared, because a code has a meaning only within its error domain. A
// null error counts as no decryption failure, so a load that set no error can be tested directly.
bool isDecryptionFailure(const platform::ErrorPtr& error) {
    return error && error->domain() == kZDRStorageErrorDomain && error->code() == kZDRStorageErrorDecryptionFailed;
}

// Turns the raw bytes of an id into the key type used for shopping lists, orders, addresses and
// payment methods. LocalRecordSet::loadAllIds goes the other way and expects this same key type.
ZDRIdentPtr dataKey(const ZDRData& id) { return ZDRIdentByteArray::make(id.data(), id.size()); }

// Gives null both for a null object and for an object of another class, so callers need one test
// for a record that is absent and one that is not of the expected type.
template <class T>
std::shared_ptr<T> as(const ZDRObjectPtr& object) {
    return std::dynamic_pointer_cast<T>(object);
}

// Puts the key a record was found under into the record itself, since the storage hands out key
// and object as a pair. A null record is accepted, so a caller can pass the result of a load
// before checking it.
void giveKeyBack(ModelRecord* record, const ZDRIdentPtr& key) {
    if (record) record->setStoredKey(key);
}

// No engine (shut down, or unbound during a reset) or no key: nothing was stored.
bool noEngine(platform::ErrorPtr* error) {
    if (error) *error = storageFailure("No storage to write to.");
    return false;
}

// A record that its writer refuses (a key or id longer than its length byte can hold) is not stored.
bool refusedRecord(const ZDRWriterException& e, platform::ErrorPtr* error) {
    SC_LOG_WNG("A record was not stored: " + e.reason());
    if (error) *error = storageFailure("The record cannot be written: " + e.reason());
    return false;
}

// The records of a load of all instances that are of class T, each with its key given back.
template <class T>
std::optional<std::vector<std::shared_ptr<T>>> keyedRecordList(const std::optional<ZDRObjectsByKey>& all) {
    // No result and an empty result stay apart: nullopt means that the load gave nothing to go
    // through, an empty list that it worked and held no record of class T.
    if (!all) return std::nullopt;
    std::vector<std::shared_ptr<T>> list;
    list.reserve(all->size());
    for (const auto& [key, object] : *all) {
        auto record = as<T>(object);
        // Entries of another class are left out without a report. With three entries, one of them
        // not a T, the list has two records, though room for three was reserved.
        if (!record) continue;
        giveKeyBack(record.get(), key);
        list.push_back(std::move(record));
    }
    return list;
}

// Null stands for no storage, no stored record, a failed load and an object of another class
// alike. A caller that has to tell these apart must ask the storage itself and pass an error, as
// loadUserSynchronously does.
template <class T>
std::shared_ptr<T> loadRecordFrom(const std::shared_ptr<ZDRStorage>& s, uint32_t resourceId, uint32_t domainId,
                                  const ZDRIdentPtr& key) {
    if (!s) return nullptr;
    return as<T>(s->loadInstanceSynchronously(resourceId, domainId, key));
}

// Without an engine, or without a key, nothing is stored.
bool storeRecordInto(const std::shared_ptr<ZDRStorage>& s, uint32_t resourceId, uint32_t domainId,
                     const ZDRIdentPtr& key, const ZDRSerializable& object, const std::optional<std::string>& cryptKey,
                     platform::ErrorPtr* error) {
    // Storage and key are tested together, so a null key ends here with the same error as a
    // missing engine and never reaches the storage.
    if (!s || !key) return noEngine(error);
    try {
        // The writer's exception is turned into a false result and an error here, so callers of
        // storeOne handle a refused record like any other failed store. Exceptions of other types
        // pass through.
        return s->storeInstanceSynchronously(resourceId, domainId, key, object, cryptKey, error);
    } catch (const ZDRWriterException& e) {
        return refusedRecord(e, error);
    }
}

// Unlike storeRecordInto, this leaves the error untouched when the storage or the key is missing.
// A caller that owes its own caller an error for a missing engine has to set it beforehand, as
// deleteBasketPositionSynchronouslyWithId does with noEngine.
bool deleteRecordFrom(const std::shared_ptr<ZDRStorage>& s, uint32_t resourceId, uint32_t domainId,
                      const ZDRIdentPtr& key, platform::ErrorPtr* error) {
    if (!s || !key) return false;
    return s->deleteInstanceSynchronously(resourceId, domainId, key, error);
}

}  // namespace

// ---- Helpers

template <class T>
std::shared_ptr<T> ResourceAccessImpl::loadOne(uint32_t resourceId, const ZDRIdentPtr& key, uint32_t domainId) {
    // The shared pointer returned by storage() lives until the load returns, so the storage object
    // stays alive even if shutDown() drops the member references meanwhile. As the template is
    // defined in this source file, other sources that include the header cannot instantiate it
    // themselves.
    return loadRecordFrom<T>(storage(), resourceId, domainId, key);
}

// Loads many records with one bulk call and files them by their 32-bit id. An id without a usable
// record is simply absent from the map: asked for 5, 9 and 5 again, with only 5 stored, the result
// has the single entry 5. No ids, no engine and a failed load all give an empty map, so the caller
// cannot tell these cases apart.
template <class T>
std::map<uint32_t, std::shared_ptr<T>> ResourceAccessImpl::loadInstances(uint32_t resourceId,
                                                                        const std::vector<uint32_t>& ids) {
    std::map<uint32_t, std::shared_ptr<T>> out;
    // Tested before the storage is fetched, so an empty request does not touch the engine at all.
    if (ids.empty()) return out;
    auto s = storage();
    if (!s) return out;
    std::vector<ZDRIdentPtr> keys;
    keys.reserve(ids.size());
    for (uint32_t id : ids) keys.push_back(ZDRIdent32::make(id));
    auto loaded = s->loadBulkInstancesSynchronously(resourceId, domainIdForResourceId(resourceId), keys);
    if (!loaded) return out;
    for (const auto& [key, object] : *loaded) {
        auto* k = dynamic_cast<const ZDRIdent32*>(key.get());
        // Both the key and the object have to be of the expected kind; otherwise the entry is
        // skipped. Without the test of k, a key of another type would be dereferenced as a null
        // pointer.
        if (auto record = as<T>(object); k && record) out[k->id32()] = record;
    }
    return out;
}

// The work is done in a free function because LocalRecordSet, which is not a member of this class,
// builds its lists the same way.
template <class T>
std::optional<std::vector<std::shared_ptr<T>>> ResourceAccessImpl::listWithKeys(const std::optional<ZDRObjectsByKey>& all) {
    return keyedRecordList<T>(all);
}

// The storage comes from the caller while the domain comes from this resource access. A null
// storage gives nullopt; there is no fallback to the access's own storage here, in contrast to
// storeOne and deleteOne.
template <class T>
std::optional<std::vector<std::shared_ptr<T>>> ResourceAccessImpl::loadAllWithKeys(uint32_t resourceId,
                                                                                   const std::shared_ptr<ZDRStorage>& s) {
    if (!s) return std::nullopt;
    return listWithKeys<T>(s->loadAllInstancesSynchronously(resourceId, domainIdForResourceId(resourceId)));
}

// A null storage argument means the access's own current storage. A caller that got its storage
// from a manager must therefore rule out null first, or the record would be written to this
// access's storage instead of being refused.
bool ResourceAccessImpl::storeOne(uint32_t resourceId, const ZDRIdentPtr& key, const ZDRSerializable& object,
                                  const std::shared_ptr<ZDRStorage>& given, const std::optional<std::string>& cryptKey,
                                  platform::ErrorPtr* error) {
    return storeRecordInto(given ? given : storage(), resourceId, domainIdForResourceId(resourceId), key, object,
                           cryptKey, error);
}

// Follows the same rule as storeOne: a null storage argument selects the access's own storage, so
// callers working with a manager check theirs before the call.
bool ResourceAccessImpl::deleteOne(uint32_t resourceId, const ZDRIdentPtr& key, const std::shared_ptr<ZDRStorage>& given,
                                   platform::ErrorPtr* error) {
    return deleteRecordFrom(given ? given : storage(), resourceId, domainIdForResourceId(resourceId), key, error);
}

// Empties one resource in the domain that currently belongs to it; other domains are not touched.
// Without an engine the right-hand side is not evaluated and the result is false.
bool ResourceAccessImpl::deleteAll(uint32_t resourceId) {
    auto s = storage();
    return s && s->deleteAllInstancesSynchronously(resourceId, domainIdForResourceId(resourceId));
}

// ---- Catalogue

std::shared_ptr<RArticle> ResourceAccessImpl::loadArticleSynchronous(uint32_t id) {
    // The single catalogue loads block the calling thread and report no error. The numeric id
    // becomes a 32-bit key, and the domain is looked up anew for each call.
    return loadOne<RArticle>(kResourceArticle, ZDRIdent32::make(id));
}
std::shared_ptr<RPrice> ResourceAccessImpl::loadPriceSynchronous(uint32_t id) {
    return loadOne<RPrice>(kResourcePrice, ZDRIdent32::make(id));
}
std::shared_ptr<RStock> ResourceAccessImpl::loadStockSynchronous(uint32_t id) {
    return loadOne<RStock>(kResourceStock, ZDRIdent32::make(id));
}
std::shared_ptr<RDepartment> ResourceAccessImpl::loadDepartmentSynchronous(uint32_t id) {
    return loadOne<RDepartment>(kResourceDepartment, ZDRIdent32::make(id));
}
// The four bulk loads share the rules of loadInstances: the result is ordered by id, not by the
// order of the request, and can be smaller than the list of ids.
std::map<uint32_t, std::shared_ptr<RArticle>> ResourceAccessImpl::loadArticlesSynchronous(const std::vector<uint32_t>& ids) {
    return loadInstances<RArticle>(kResourceArticle, ids);
}
std::map<uint32_t, std::shared_ptr<RPrice>> ResourceAccessImpl::loadPricesSynchronous(const std::vector<uint32_t>& ids) {
    return loadInstances<RPrice>(kResourcePrice, ids);
}
std::map<uint32_t, std::shared_ptr<RStock>> ResourceAccessImpl::loadStocksSynchronous(const std::vector<uint32_t>& ids) {
    return loadInstances<RStock>(kResourceStock, ids);
}
std::map<uint32_t, std::shared_ptr<RDepartment>> ResourceAccessImpl::loadDepartmentsSynchronous(
    const std::vector<uint32_t>& ids) {
    return loadInstances<RDepartment>(kResourceDepartment, ids);
}

// This load and the two after it hand out the engine's own key and object pairs. Nothing is
// filtered by class and no key is written into the records, so the caller does both if it needs
// them.
std::optional<ZDRObjectsByKey> ResourceAccessImpl::loadAllSuppliersSynchronous() {
    auto s = storage();
    return s ? s->loadAllInstancesSynchronously(kResourceSupplier, domainIdForResourceId(kResourceSupplier)) : std::nullopt;
}
std::optional<ZDRObjectsByKey> ResourceAccessImpl::loadAllInformationsSynchronous() {
    auto s = storage();
    return s ? s->loadAllInstancesSynchronously(kResourceInformation, domainIdForResourceId(kResourceInformation))
             : std::nullopt;
}
std::optional<ZDRObjectsByKey> ResourceAccessImpl::loadAllPhysicalStoresSynchronously() {
    auto s = storage();
    return s ? s->loadAllInstancesSynchronously(kResourcePhysicalStore, domainIdForResourceId(kResourcePhysicalStore))
             : std::nullopt;
}

// The shop record is stored under the id of its own domain: if the resource maps to domain 12, the
// record is key 12 in domain 12. The domain is read once and used for both, so key and domain
// cannot disagree if the shop in use changes during the call.
std::shared_ptr<RShop> ResourceAccessImpl::loadShop() {
    uint32_t shopDomain = domainIdForResourceId(kResourceShop);
    return loadOne<RShop>(kResourceShop, ZDRIdent32::make(shopDomain), shopDomain);
}

// There is one such record, under key 0. It is read from the configuration domain fixed at
// construction and not through domainIdForResourceId.
std::shared_ptr<RShopConfigurations> ResourceAccessImpl::loadShopConfigurationsSynchronously() {
    return loadOne<RShopConfigurations>(kResourceShopConfigurations, ZDRIdent32::make(0), configurationDomainId_);
}

std::shared_ptr<RTiledImage> ResourceAccessImpl::loadTiledImageSync(const ZDRIdentPtr& key) {
    // The key comes from the caller here, whereas the loads by number build theirs, so null is
    // turned away before it reaches the storage.
    if (!key) return nullptr;
    return loadOne<RTiledImage>(kResourceTiledImage, key);
}

// ---- Documents and document infos

bool ResourceAccessImpl::deleteDocumentSynchronously(uint32_t id) {
    // A document never downloaded has nothing to delete: only a refusal of the stores is a failure.
    platform::ErrorPtr error;
    // The error is collected locally because the false result alone does not say whether the
    // document was absent or the storage refused.
    if (deleteOne(kResourceDocument, ZDRIdent32::make(id), nullptr, &error)) return true;
    return isStorageNotFound(error);
}

bool ResourceAccessImpl::deleteAllDocumentsSynchronously() { return deleteAll(kResourceDocument); }

ZDRResourceState ResourceAccessImpl::loadDocumentStateSynchronously(uint32_t id) {
    auto s = storage();
    // The return type has no way to say that there was no answer, so a fixed state is given when
    // there is no engine.
    if (!s) return ZDRResourceState{1, 0};
    return s->loadInstanceStateSynchronously(kResourceDocument, domainIdForResourceId(kResourceDocument),
                                             ZDRIdent32::make(id));
}

// The key is made once and used for the load and for the record, so the caller can later store or
// delete the info under the key it came from.
std::shared_ptr<RDocumentInfo> ResourceAccessImpl::loadDocumentInfoSynchronously(uint32_t id) {
    auto key = ZDRIdent32::make(id);
    auto record = loadOne<RDocumentInfo>(kResourceDocumentInfo, key);
    giveKeyBack(record.get(), key);
    return record;
}

std::optional<std::vector<std::shared_ptr<RDocumentInfo>>> ResourceAccessImpl::loadAllDocumentInfosSynchronously() {
    return loadAllWithKeys<RDocumentInfo>(kResourceDocumentInfo, storage());
}

// The identifier argument alone decides where the record goes; a key that the info may carry from
// an earlier load is not consulted.
bool ResourceAccessImpl::storeDocumentInfoSynchronously(const RDocumentInfo& info, uint32_t identifier) {
    return storeOne(kResourceDocumentInfo, ZDRIdent32::make(identifier), info);
}

bool ResourceAccessImpl::deleteDocumentInfoSynchronously(uint32_t id) {
    return deleteOne(kResourceDocumentInfo, ZDRIdent32::make(id));
}

bool ResourceAccessImpl::deleteAllDocumentInfosSynchronously() { return deleteAll(kResourceDocumentInfo); }

// ---- Strings and data

std::optional<std::string> ResourceAccessImpl::loadString(const std::string& key, platform::ErrorPtr* error) {
    auto s = storage();
    // Without an engine the caller's error is left as it was. A caller that reads the error after
    // nullopt should therefore clear it before the call.
    if (!s) return std::nullopt;
    auto object = s->loadInstanceSynchronously(kResourceString, domainIdForResourceId(kResourceString),
                                               ZDRIdent::make(key), error);
    auto text = as<StringRecord>(object);
    return text ? std::optional<std::string>(text->text()) : std::nullopt;
}

bool ResourceAccessImpl::saveString(const std::string& key, const std::string& value, platform::ErrorPtr* error) {
    // The StringRecord is a temporary that lives until the end of this statement. That is long
    // enough because the store is synchronous.
    return storeOne(kResourceString, ZDRIdent::make(key), StringRecord(value), nullptr, std::nullopt, error);
}

bool ResourceAccessImpl::deleteString(const std::string& key, platform::ErrorPtr* error) {
    return deleteOne(kResourceString, ZDRIdent::make(key), nullptr, error);
}

std::optional<ZDRData> ResourceAccessImpl::loadData(const std::string& key, platform::ErrorPtr* error) {
    auto s = storage();
    if (!s) return std::nullopt;
    auto object = s->loadInstanceSynchronously(kResourceData, domainIdForResourceId(kResourceData), ZDRIdent::make(key),
                                               error);
    auto data = as<ZDRDataObject>(object);
    if (!data) return std::nullopt;
    // The result is made from the span of the bytes with copyOf instead of handing out the ZDRData
    // of the loaded object.
    return ZDRData::copyOf(data->data().span());
}

bool ResourceAccessImpl::saveData(const std::string& key, const ZDRData& value, platform::ErrorPtr* error) {
    // The value is wrapped in a ZDRDataObject because the storage takes serializable objects;
    // loadData casts back to the same class, so the two have to change together.
    return storeOne(kResourceData, ZDRIdent::make(key), ZDRDataObject(ZDRData::copyOf(value.span())), nullptr,
                    std::nullopt, error);
}

bool ResourceAccessImpl::deleteData(const std::string& key, platform::ErrorPtr* error) {
    return deleteOne(kResourceData, ZDRIdent::make(key), nullptr, error);
}

// ---- User

std::shared_ptr<User> ResourceAccessImpl::loadUser() {
    auto s = storage();
    if (!s) return nullptr;
    platform::ErrorPtr error;
    // The profile is a named object with a key of its own and does not belong to a resource or
    // domain. The error is needed below to tell a missing profile from an unreadable one.
    auto user = as<User>(s->loadSerializable(kUserFileName, userFileKey_, &error));
    // A missing profile is normal, for instance before the first saveUser, and must not be treated
    // as damage. Setting aside needs an actual error as well: an object that loads without one but
    // is not a User stays where it is.
    bool missing = isStorageNotFound(error);
    // A profile that cannot be read would fail on every start: it is set aside, and the new profile that takes
    // its place is stored there. The application finds the shop in use again from the stored catalogue.
    if (!user && error && !missing)
        ZDRDomainRepair::setNamedObjectAside(*s, kUserFileName,
                                             "the local profile cannot be read: " + error->description(),
                                             "the profile's choices (language, account type, checkout choices); "
                                             "the shop in use is taken from the stored catalogue");
    return user;
}

bool ResourceAccessImpl::saveUser(const User& user) {
    auto s = storage();
    if (!s) return false;
    // Name and key have to match those in loadUser, or the saved profile could not be read back.
    // No error is collected, so false is all the caller learns.
    return s->storeSerializable(kUserFileName, user, userFileKey_, nullptr, "User");
}

// Reads the single user record, kept under key 0, in up to two attempts: first with the storage's
// current key, then with the migration string if there is one. On return the error describes the
// last attempt made and is cleared if an object was loaded. Without an engine the error is not
// touched.
std::shared_ptr<RUser> ResourceAccessImpl::loadUserSynchronously(platform::ErrorPtr* error) {
    auto s = storage();
    if (!s) return nullptr;
    auto key = ZDRIdent32::make(0);
    uint32_t domain = domainIdForResourceId(kResourceUser);
    // Collected locally because the choice of a second attempt depends on it even when the caller
    // passed no error pointer.
    platform::ErrorPtr failure;
    auto object = s->loadInstanceSynchronously(kResourceUser, domain, key, &failure);
    // Only a decryption failure leads to the second attempt. A missing record or another storage
    // error would not be cured by a different key and is reported as it is.
    if (!object && isDecryptionFailure(failure) && migrationAccessStringForRUser_) {
        // Written by an earlier version under its own key; the next store rewrites it under the current one.
        failure = nullptr;
        object = s->loadInstanceSynchronously(kResourceUser, domain, key, migrationAccessStringForRUser_, &failure);
    }
    // Reached with a decryption failure either from the first attempt, when there is no migration
    // string, or from the second one. If the second attempt succeeded, object is set and nothing
    // is logged.
    if (!object && isDecryptionFailure(failure)) {
        // Neither key fits (the installation id was lost, or a backup of another installation was restored).
        // The record stays: the user logs in again, which stores a new record; should the old id come back,
        // the old record reads again.
        SC_LOG_WNG("The user record cannot be decrypted with this installation's key; it is kept");
    }
    if (error) *error = object ? nullptr : failure;
    return as<RUser>(object);
}

bool ResourceAccessImpl::storeUserSynchronously(const RUser& user) {
    // Key 0 is the one loadUserSynchronously reads, so each store replaces the previous user
    // record. No migration string is passed, which is how a record read with the older key moves
    // to the current one.
    return storeOne(kResourceUser, ZDRIdent32::make(0), user);
}

// Clears the whole resource in its domain and not just key 0. The result is dropped, so the caller
// does not learn of a failure.
void ResourceAccessImpl::deleteUserSynchronously() { deleteAll(kResourceUser); }

// ---- Basket positions and favourites (through the storage of the manager the holder keeps)

std::optional<std::vector<std::shared_ptr<Position>>> ResourceAccessImpl::loadAllBasketPositionsSynchronouslyWithResourceManager(
    const ManagerPtr& manager) {
    // Null from storageOf becomes nullopt, so a missing engine is not mistaken for an empty
    // basket.
    return loadAllWithKeys<Position>(kResourceBasketPosition, storageOf(manager));
}

bool ResourceAccessImpl::storeBasketPositionSynchronouslyWithId(const ZDRIdentPtr& key, const Position& position,
                                                                const ManagerPtr& manager, platform::ErrorPtr* error) {
    auto s = storageOf(manager);
    // This test has to come before storeOne, which would take a null storage as a request to use
    // the access's own.
    if (!s) return noEngine(error);
    return storeOne(kResourceBasketPosition, key, position, s, std::nullopt, error);
}

// Writes the positions with one bulk call instead of one store for each. Pairs with a null key or
// a null position are left out silently: of three pairs with one null position, two are passed on,
// and a true result says nothing about the third.
bool ResourceAccessImpl::storeBasketPositionsSynchronously(
    const std::vector<std::pair<ZDRIdentPtr, std::shared_ptr<Position>>>& positions, const ManagerPtr& manager,
    platform::ErrorPtr* error) {
    auto s = storageOf(manager);
    if (!s) return noEngine(error);
    ZDRObjectsByKey objects;
    for (const auto& [key, position] : positions)
        if (key && position) objects.set(key, position);
    try {
        return s->storeBulkInstancesSynchronously(kResourceBasketPosition, domainIdForResourceId(kResourceBasketPosition),
                                                  objects, std::nullopt, error);
    } catch (const ZDRWriterException& e) {
        // A single record that the writer refuses makes the whole call return false, and the error
        // does not say which position it was.
        return refusedRecord(e, error);
    }
}

bool ResourceAccessImpl::deleteBasketPositionSynchronouslyWithId(const ZDRIdentPtr& key, const ManagerPtr& manager,
                                                                 platform::ErrorPtr* error) {
    auto s = storageOf(manager);
    // Sets the error that deleteRecordFrom would leave untouched, and keeps deleteOne from falling
    // back to the access's own storage.
    if (!s) return noEngine(error);
    return deleteOne(kResourceBasketPosition, key, s, error);
}

bool ResourceAccessImpl::deleteAllBasketPositionsSynchronouslyWithResourceManager(const ManagerPtr& manager,
                                                                                  platform::ErrorPtr* error) {
    auto s = storageOf(manager);
    if (!s) return noEngine(error);
    // The storage is called directly because the deleteAll helper works on the access's own
    // storage and passes no error on.
    return s->deleteAllInstancesSynchronously(kResourceBasketPosition, domainIdForResourceId(kResourceBasketPosition),
                                              error);
}

std::optional<std::vector<std::shared_ptr<RFavoriteArticle>>>
ResourceAccessImpl::loadAllFavoriteArticlesSynchronouslyWithResourceManager(const ManagerPtr& manager) {
    return loadAllWithKeys<RFavoriteArticle>(kResourceFavoriteArticle, storageOf(manager));
}

bool ResourceAccessImpl::storeFavoriteArticleSynchronouslyWithId(const ZDRIdentPtr& key, const RFavoriteArticle& favorite,
                                                                 const ManagerPtr& manager) {
    auto s = storageOf(manager);
    // The test of s does more than avoid a null pointer: it stops storeOne from writing the
    // favourite to the access's own storage when the manager has none.
    return s && storeOne(kResourceFavoriteArticle, key, favorite, s);
}

bool ResourceAccessImpl::deleteFavoriteArticleSynchronouslyWithId(const ZDRIdentPtr& key, const ManagerPtr& manager) {
    auto s = storageOf(manager);
    // As with the store, a null storage has to end here and must not reach deleteOne, which would
    // then delete from the access's own storage.
    return s && deleteOne(kResourceFavoriteArticle, key, s);
}

// ---- Shopping lists, orders, addresses: records the user keeps under ids of their own

namespace {

// One kind of the records the user keeps under ids of their own (shopping lists, orders, addresses): loaded
// all at once with their keys, loaded, stored and deleted one by one by id, deleted all together. Without an
// engine a load finds nothing, a store or delete does nothing and says false. Made for the call at hand
// from the resource access and the storage it has then.
template <class Record, uint32_t kResourceId>
class LocalRecordSet {
public:
    // Keeps a reference to the access but shares ownership of the storage. The object must not
    // outlive the access; the methods below create it as a temporary within one statement.
    LocalRecordSet(const ResourceAccess& access, std::shared_ptr<ZDRStorage> storage)
        : access_(access), storage_(std::move(storage)) {}

    std::optional<std::vector<std::shared_ptr<Record>>> loadAll() const {
        if (!storage_) return std::nullopt;
        return keyedRecordList<Record>(storage_->loadAllInstancesSynchronously(kResourceId, domainId()));
    }
    // The keys of every stored record, also of those that cannot be read.
    std::optional<std::vector<ZDRData>> loadAllIds() const {
        if (!storage_) return std::nullopt;
        auto keys = storage_->loadAllInstanceKeysSynchronously(kResourceId, domainId());
        if (!keys) return std::nullopt;
        std::vector<ZDRData> ids;
        ids.reserve(keys->size());
        // Undoes dataKey: the bytes of each byte-array key become an id that load, store and
        // remove accept. Keys of another type are skipped, so the list can be shorter than the
        // number of keys.
        for (const auto& key : *keys)
            if (auto bytes = std::dynamic_pointer_cast<const ZDRIdentByteArray>(key)) ids.push_back(bytes->data());
        return ids;
    }
    std::shared_ptr<Record> load(const ZDRData& id) const {
        auto key = dataKey(id);
        // The record may be null here, which giveKeyBack accepts, so a failed load needs no branch
        // of its own.
        auto record = loadRecordFrom<Record>(storage_, kResourceId, domainId(), key);
        giveKeyBack(record.get(), key);
        return record;
    }
    bool store(const ZDRData& id, const Record& record) const {
        // No error is passed on, so the caller sees only false. A record refused by the writer
        // still leaves its reason in the log through refusedRecord.
        return storeRecordInto(storage_, kResourceId, domainId(), dataKey(id), record, std::nullopt, nullptr);
    }
    bool remove(const ZDRData& id) const {
        return deleteRecordFrom(storage_, kResourceId, domainId(), dataKey(id), nullptr);
    }
    void removeAll() const {
        if (storage_) storage_->deleteAllInstancesSynchronously(kResourceId, domainId());
    }

private:
    // Asked for at every operation and not kept, so the set follows the mapping that the access
    // has at that moment.
    uint32_t domainId() const { return access_.domainIdForResourceId(kResourceId); }

    const ResourceAccess& access_;
    const std::shared_ptr<ZDRStorage> storage_;
};

using LocalShoppingLists = LocalRecordSet<ShoppingList, kResourceShoppingList>;
using LocalOrders = LocalRecordSet<Order, kResourceOrder>;
using LocalAddresses = LocalRecordSet<RAddress, kResourceAddress>;

}  // namespace

std::optional<std::vector<std::shared_ptr<ShoppingList>>> ResourceAccessImpl::loadAllShoppingListsSynchronously() {
    // Each of these methods fetches the storage once and gives it to the temporary set, so the
    // whole operation runs on one storage even if shutDown() starts meanwhile.
    return LocalShoppingLists(*this, storage()).loadAll();
}
std::shared_ptr<ShoppingList> ResourceAccessImpl::loadShoppingListSynchronouslyWithId(const ZDRData& id) {
    return LocalShoppingLists(*this, storage()).load(id);
}
bool ResourceAccessImpl::storeShoppingListSynchronouslyWithId(const ZDRData& id, const ShoppingList& list) {
    return LocalShoppingLists(*this, storage()).store(id, list);
}
bool ResourceAccessImpl::deleteShoppingListSynchronouslyWithId(const ZDRData& id) {
    return LocalShoppingLists(*this, storage()).remove(id);
}
void ResourceAccessImpl::deleteAllShoppingListsSynchronously() { LocalShoppingLists(*this, storage()).removeAll(); }
// Can return more ids than loadAllShoppingListsSynchronously returns lists, because it looks at
// the keys alone. Comparing the two sizes is therefore no test for lost lists.
std::optional<std::vector<ZDRData>> ResourceAccessImpl::loadAllShoppingListIdsSynchronously() {
    return LocalShoppingLists(*this, storage()).loadAllIds();
}

std::optional<std::vector<std::shared_ptr<Order>>> ResourceAccessImpl::loadAllOrdersSynchronously() {
    auto list = LocalOrders(*this, storage()).loadAll();
    // Leaves before the sort, which would otherwise dereference an empty optional.
    if (!list) return list;
    // Newest first; orders without a date last.
    std::stable_sort(list->begin(), list->end(), [](const auto& a, const auto& b) {
        // Orders dated 300, undated and 500 come out as 500, 300, undated. Two undated orders
        // compare false in both directions, which std::stable_sort requires of equal elements;
        // they keep the order in which the storage gave them, as do orders with the same second.
        auto da = a->sortDate(), db = b->sortDate();
        if (!db) return bool(da);
        return da && da->seconds > db->seconds;
    });
    return list;
}
std::shared_ptr<Order> ResourceAccessImpl::loadOrderSynchronouslyWithId(const ZDRData& id) {
    return LocalOrders(*this, storage()).load(id);
}
bool ResourceAccessImpl::storeOrderSynchronouslyWithId(const ZDRData& id, const Order& order) {
    return LocalOrders(*this, storage()).store(id, order);
}
bool ResourceAccessImpl::deleteOrderSynchronouslyWithId(const ZDRData& id) {
    return LocalOrders(*this, storage()).remove(id);
}
void ResourceAccessImpl::deleteAllOrdersSynchronously() { LocalOrders(*this, storage()).removeAll(); }

// Addresses stay in the order the storage gives them; unlike orders, they are not sorted.
std::optional<std::vector<std::shared_ptr<RAddress>>> ResourceAccessImpl::loadAllAddressesSynchronously() {
    return LocalAddresses(*this, storage()).loadAll();
}
std::shared_ptr<RAddress> ResourceAccessImpl::loadAddressSynchronouslyWithId(const ZDRData& id) {
    return LocalAddresses(*this, storage()).load(id);
}
bool ResourceAccessImpl::storeAddressSynchronouslyWithId(const ZDRData& id, const RAddress& address) {
    return LocalAddresses(*this, storage()).store(id, address);
}
bool ResourceAccessImpl::deleteAddressSynchronouslyWithId(const ZDRData& id) {
    return LocalAddresses(*this, storage()).remove(id);
}
void ResourceAccessImpl::deleteAllAddressesSynchronously() { LocalAddresses(*this, storage()).removeAll(); }

// ---- Payment methods: stored sealed with a key derived from the user record's access string
// (PaymentMethodSeal). Records of earlier versions (sealed in the older form, or in the clear) are still read;
// the next store seals them in the current form.

namespace {
// Carries the same code that the storage uses for its own decryption failures, so callers can
// treat a payment method that does not open like any other record under a foreign key.
platform::ErrorPtr decryptionFailed() {
    return makeStorageError(kZDRStorageErrorDecryptionFailed, "Decryption failed.");
}
}  // namespace

// Serializes first and then seals the bytes. Without a key the result is nullopt, which the caller
// has to treat as a refusal to store.
std::optional<ZDRData> ResourceAccessImpl::sealPaymentMethod(const ZDRSerializable& method) const {
    if (!paymentMethodKey_) return std::nullopt;
    return PaymentMethodSeal::seal(ZDRStorage::serialize(method), *paymentMethodKey_);
}

ZDRObjectPtr ResourceAccessImpl::openPaymentMethod(const ZDRData& stored, platform::ErrorPtr* error) const {
    // The resource tells ZDRStorage::decode what kind of object the bytes hold, so without a
    // manager or a registered resource nothing can be decoded. This exit returns null without
    // setting an error.
    auto resource = rm_ ? rm_->resourceForId(kResourcePaymentMethod) : nullptr;
    if (!resource) return nullptr;
    // Another key (a lost installation id, a backup of another installation) fails here, never as garbage.
    auto plain = PaymentMethodSeal::open(stored, paymentMethodKey_);
    if (!plain) {
        if (error) *error = decryptionFailed();
        return nullptr;
    }
    // Bytes that open correctly can still fail to decode. The exception is caught here so that one
    // broken record does not end the loop in loadAllPaymentMethodsSynchronously.
    try {
        return ZDRStorage::decode(*resource, *plain);
    } catch (const std::exception& e) {
        if (error) *error = storageFailure(std::string("Broken payment method: ") + e.what());
        return nullptr;
    }
}

std::optional<std::vector<std::shared_ptr<RPaymentMethod>>> ResourceAccessImpl::loadAllPaymentMethodsSynchronously(
    platform::ErrorPtr* error) {
    // Cleared first because the loop below stores a failure only while the error is still null; a
    // leftover from an earlier call would hide it.
    if (error) *error = nullptr;
    auto s = storage();
    if (!s) return std::nullopt;
    // Fetches the stored bytes and not objects, because the records are sealed and have to go
    // through openPaymentMethod before they can be decoded.
    auto all = s->loadAllDataSynchronously(kResourcePaymentMethod, domainIdForResourceId(kResourcePaymentMethod),
                                           std::nullopt, error);
    if (!all) return std::nullopt;
    std::vector<std::shared_ptr<RPaymentMethod>> list;
    size_t unreadable = 0;
    for (const auto& [key, stored] : *all) {
        platform::ErrorPtr failure;
        auto record = as<RPaymentMethod>(openPaymentMethod(stored, &failure));
        if (!record) {
            // Kept in the store; reported, not deleted.
            ++unreadable;
            // Keeps the first failure. A list and an error can thus come back together: with three
            // records of which the second and third fail to open, the list has one entry and the
            // error is that of the second.
            if (error && !*error) *error = failure;
            continue;
        }
        giveKeyBack(record.get(), key);
        list.push_back(std::move(record));
    }
    // One line with the count, written after the loop, instead of a line for each record.
    if (unreadable) SC_LOG_WNG(std::to_string(unreadable) + " payment methods cannot be read with this installation's key; they are kept");
    return list;
}

std::shared_ptr<RPaymentMethod> ResourceAccessImpl::loadPaymentMethodSynchronouslyWithId(const ZDRData& id,
                                                                                         platform::ErrorPtr* error) {
    if (error) *error = nullptr;
    auto s = storage();
    if (!s) return nullptr;
    auto key = dataKey(id);
    auto stored = s->loadDataSynchronously(kResourcePaymentMethod, domainIdForResourceId(kResourcePaymentMethod), key,
                                           std::nullopt, error);
    // Nothing was loaded, so any error is the storage's own. The warning below is kept for records
    // that exist but cannot be read.
    if (!stored) return nullptr;
    platform::ErrorPtr failure;
    auto record = as<RPaymentMethod>(openPaymentMethod(*stored, &failure));
    // Also taken when the bytes decode to an object of another class; in that case failure may be
    // null.
    if (!record) {
        SC_LOG_WNG("A payment method cannot be read with this installation's key; it is kept");
        if (error) *error = failure;
        return nullptr;
    }
    giveKeyBack(record.get(), key);
    return record;
}

bool ResourceAccessImpl::storePaymentMethodSynchronouslyWithId(const ZDRData& id, const RPaymentMethod& method) {
    // Sealing comes before any access to the storage, so a missing key ends the call with the
    // previously stored record unchanged.
    auto sealed = sealPaymentMethod(method);
    if (!sealed) return false;  // never stored in the clear
    // The sealed bytes are stored as a plain data object, which is why the loads above fetch data
    // and open it themselves. Storing the method directly would bypass the seal.
    return storeOne(kResourcePaymentMethod, dataKey(id), ZDRDataObject(std::move(*sealed)));
}

// Needs no payment key, since the record is not opened; a method that can no longer be read can
// still be deleted by its id.
bool ResourceAccessImpl::deletePaymentMethodSynchronouslyWithId(const ZDRData& id) {
    return deleteOne(kResourcePaymentMethod, dataKey(id));
}

// Also removes the records that the loads report as unreadable and keep. The result is dropped, so
// a failure is not visible to the caller.
void ResourceAccessImpl::deleteAllPaymentMethodsSynchronously() { deleteAll(kResourcePaymentMethod); }
