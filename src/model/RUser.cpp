/*
 * Keeps a user's settings in memory, reads and writes them as one record, and tells listeners what
 * changed. A setter of a stored field typically goes through assign, which compares, stores and
 * notifies, and then calls save, which queues a write of a copy of the whole user. While it is
 * unknown what the stores hold, the keys of changed fields are collected as well, so that a save
 * lays just those fields over the stored record. mutex_ guards the fields and is released before
 * listeners run, so they can call back into the user.
 */
#include "model/RUser.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRStorage.h"
#include "model/AggregateArticlePosition.h"
#include "foundation/ZDRBase64Util.h"
#include "model/ModelServices.h"
#include "model/RPhysicalStore.h"
#include "model/RShop.h"
#include "model/RecordContext.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceIds.h"
#include "model/User.h"
#include "model/UserRecordCoding.h"
#include "platform/ClassRegistry.h"
#include "platform/Log.h"
#include "platform/Mutex.h"
#include "platform/NotificationCenter.h"


namespace {
// Two absent ids are equal, but an absent id and a present one of zero length are not.
bool sameIdBytes(const std::optional<ZDRData>& a, const std::optional<ZDRData>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || *a == *b;
}
std::optional<ZDRData> copiedId(const std::optional<ZDRData>& d) {
    if (!d) return std::nullopt;
    return ZDRData::copyOf(d->data(), d->size());
}
// Decides whether assign sees a change. Fields held by shared_ptr, and lists of them, compare by
// pointer: a second person object with the same contents counts as different, while favourite ids
// compare by number.
template <class T>
bool equalFieldValues(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, std::optional<ZDRData>>) return sameIdBytes(a, b);
    else return a == b;
}
}  // namespace

// ---- RSuggestion

RSuggestion::RSuggestion(ZDRReader& reader) {
    name_ = usercoding::readText(reader);
    departmentId_ = reader.readUInt();
    articleId_ = reader.readUInt();
    // A flag precedes the colour, and the four colour bytes follow only when it is set, so an
    // absent colour stays distinct from a colour of 0.
    if (reader.readBOOL()) color_ = reader.readUInt();
}

void RSuggestion::writeToWriter(ZDRWriter& writer) const {
    usercoding::writeText(writer, name_);
    writer.writeUInt(departmentId_);
    writer.writeUInt(articleId_);
    // writeBOOL hands back the flag it wrote, so the flag and the decision to write the value
    // cannot disagree.
    if (writer.writeBOOL(color_.has_value())) writer.writeUInt(*color_);
}

std::shared_ptr<ArticlePosition> RSuggestion::positionWithNumber(uint32_t number) const {
    return std::make_shared<ArticlePosition>(articleId_, number);
}

std::shared_ptr<AggregateArticlePosition> RSuggestion::aggregatePosition() const {
    return AggregateArticlePosition::make(positionWithNumber(1));
}

std::string RSuggestion::description() const {
    // The numbers are printed as signed: an id of 4294967295 shows as -1.
    return "<RSuggestion> name=" + name_ + " departmentId=" + std::to_string(int32_t(departmentId_)) +
           " articleId=" + std::to_string(int32_t(articleId_)) + " color=" + std::to_string(int32_t(color()));
}

// ---- RUser: reading and writing

RUser::RUser() = default;

// The layout is chosen by the versions in RecordContext, not by a byte of the record, so the
// context must be set before a user is decoded. The current version reads the full record; an
// older local one yields just the migration credentials.
RUser::RUser(ZDRReader& reader) {
    const auto format = RecordContext::userFormat();
    const auto& version = format.serializationVersion;
    if (version.first == kFormatMajor && version.second == kFormatMinor) {
        platform::MutexLock lock(mutex_);  // uncontended: what readCurrent fills is guarded once the user is shared
        readCurrent(reader);
        return;
    }
    const auto& local = format.localMigrationVersion;
    // Covers 2.0 to 2.79; a local version of 2.80 or 3.0 falls through and leaves the user empty.
    if (local && local->first == 2 && local->second <= 79) {
        if (reader.readBOOL()) {
            migrationUsername_ = reader.copy1BString();
            migrationPassword_ = reader.copy1BString();
        }
    }
    // Any other version: nothing is read, the user starts empty and the next save replaces the record.
}

// Reads the fields in exactly the order writeToWriter puts them. They carry no tags or lengths of
// their own as a group, so adding or moving one here needs the same step there and a new format
// version. The caller holds mutex_.
void RUser::readCurrent(ZDRReader& reader) {
    f_.person = readOptionalPerson(reader);
    f_.name = usercoding::readOptionalText(reader);
    if (reader.readBOOL()) f_.sessionId = reader.copy4BData();
    f_.pricePermissionLevel = reader.readByte();
    f_.defaultWarehouseId = usercoding::readOptionalData(reader);
    f_.defaultPaymentMethodId = usercoding::readOptionalData(reader);
    f_.defaultDeliveryAddressId = usercoding::readOptionalData(reader);
    f_.defaultInvoiceAddressId = usercoding::readOptionalData(reader);
    f_.mustAcceptTerms = reader.readBOOL();
    // Counts size nothing: entries are appended as read, and a count beyond the bytes ends in the reader's
    // exception.
    for (uint32_t i = 0, n = reader.readUInt(); i < n; ++i) f_.favoriteArticleIds.push_back(reader.readUInt());
    for (uint32_t i = 0, n = reader.readUInt(); i < n; ++i)
        f_.suggestions.push_back(std::make_shared<const RSuggestion>(reader));
    // Consignments and buildings have a one-byte count, unlike the u32 counts of the two lists
    // above; this is where the limit of 255 in writeToWriter comes from.
    for (uint32_t i = 0, n = reader.readByte(); i < n; ++i)
        f_.consignments.push_back(std::make_shared<const RConsignment>(reader));
    for (uint32_t i = 0, n = reader.readByte(); i < n; ++i)
        f_.buildings.push_back(std::make_shared<const RBuilding>(reader));
    f_.userFields = readCustomRecordFields(kCustomFieldsClass, reader);
}

// Writes from a snapshot, so mutex_ is not held while the nested records write themselves. The two
// list sizes are checked before the first byte goes out: 256 consignments would otherwise be
// written as a count of 0, followed by 256 bodies the reader would take for later fields.
void RUser::writeToWriter(ZDRWriter& writer) const {
    Fields f = storedFields();
    if (f.consignments.size() > 255 || f.buildings.size() > 255)
        throw ZDRWriterException("More than 255 consignments or buildings.");
    writeOptionalPerson(writer, f.person);
    usercoding::writeOptionalText(writer, f.name);
    if (writer.writeBOOL(f.sessionId.has_value())) writer.write4BData(*f.sessionId);
    writer.writeByte(uint8_t(f.pricePermissionLevel));
    usercoding::writeOptionalData(writer, f.defaultWarehouseId);
    usercoding::writeOptionalData(writer, f.defaultPaymentMethodId);
    usercoding::writeOptionalData(writer, f.defaultDeliveryAddressId);
    usercoding::writeOptionalData(writer, f.defaultInvoiceAddressId);
    writer.writeBOOL(f.mustAcceptTerms);
    writer.writeUInt(uint32_t(f.favoriteArticleIds.size()));
    for (uint32_t id : f.favoriteArticleIds) writer.writeUInt(id);
    writer.writeUInt(uint32_t(f.suggestions.size()));
    for (const auto& s : f.suggestions) s->writeToWriter(writer);
    writer.writeByte(uint8_t(f.consignments.size()));
    for (const auto& c : f.consignments) c->writeToWriter(writer);
    writer.writeByte(uint8_t(f.buildings.size()));
    for (const auto& b : f.buildings) b->writeToWriter(writer);
    // The custom fields have no presence flag, so a reader that knows the class expects their
    // bytes. A user without them therefore writes those of a newly created object where the class
    // is registered.
    if (f.userFields) f.userFields->writeToWriter(writer);
    else if (hasCustomUserFieldsClass())
        if (auto fresh = platform::ClassRegistry::shared().createAs<RecordFields>(kCustomFieldsClass))
            fresh->writeToWriter(writer);
}

// Copies the fields under the lock, giving callers one consistent state to serialise or merge
// without holding it. The lists are copied, but the objects they point to are shared.
RUser::Fields RUser::storedFields() const {
    platform::MutexLock lock(mutex_);
    return f_;
}

bool RUser::hasCustomUserFieldsClass() { return hasCustomRecordFieldsClass(kCustomFieldsClass); }

// ---- Storing and notifying

void RUser::setStore(std::weak_ptr<ModelServices> store) {
    platform::MutexLock lock(mutex_);
    store_ = std::move(store);
}

// The user holds its services weakly and so does not keep them alive. The result is null before
// setStore or once they are gone, and callers test for that.
std::shared_ptr<ModelServices> RUser::store() const {
    platform::MutexLock lock(mutex_);
    return store_.lock();
}

// Returns whether a write was queued, not whether it succeeded. The outcome arrives later in
// lastWriteRefused_, where saveAgainIfRefused picks it up.
bool RUser::save() {
    auto services = store();
    auto ra = services ? services->ra() : nullptr;
    if (!ra) {
        // No stores (yet): a user made before the resource access, or outside the application.
        platform::log::write(platform::LogLevel::Debug, "No resource access: the remote user is kept in memory only");
        return false;
    }
    // Written on the access's store calls, after every write asked for before, as the user is now: the caller
    // (the main thread, mostly) does not wait for the stores.
    if (storedUnknown()) return saveOverUnknown(*ra);
    // The copy fixes what this write contains; a setter that runs after this line is covered by
    // its own save.
    auto record = ResourceAccessCalls::copyOf(*ra, kResourceUser, *this);
    if (!record) {
        SC_LOG_ERR("The remote user could not be copied for its write; the change is kept in memory only");
        return false;
    }
    // The task captures the copy and the flag pointer but not this user, so it works without
    // touching the live object, which may have changed by then.
    ra->calls().run([record, refused = lastWriteRefused_](ResourceAccess& stores) {
        // Stays false when the store call throws, so an exception marks the write as refused just
        // like a false result.
        bool ok = false;
        try {
            ok = stores.storeUserSynchronously(*record);
        } catch (const std::exception& e) {
            SC_LOG_ERR(std::string("Storing the remote user failed: ") + e.what());
        }
        // The writes run in the order queued, each of the whole user: the last one decides.
        refused->store(!ok);
        if (!ok) SC_LOG_ERR("The remote user could not be stored; the change is kept in memory only");
    });
    return true;
}

// The save used while storedUnknown_ is set. Writing the whole user would put defaults over stored
// values this user never got to see, so the task loads the stored record first and replaces just
// the changed fields. If only the name was set, the stored favourites, consignments and addresses
// survive.
bool RUser::saveOverUnknown(ResourceAccess& ra) {
    // The keys before the copy: a field changed on another thread in between is then in the copy but not yet
    // laid over the record (its own save lays it), where the other order would lay its old value, a default
    // perhaps, over the stored one.
    std::set<std::string> changed;
    std::function<void(std::shared_ptr<const RUser>)> written;
    {
        platform::MutexLock lock(mutex_);
        changed = changedWhileUnknown_;
        written = writtenOverUnknown_;
    }
    auto record = ResourceAccessCalls::copyOf(ra, kResourceUser, *this);
    if (!record) {
        SC_LOG_ERR("The remote user could not be copied for its write; the change is kept in memory only");
        return false;
    }
    ra.calls().run([record, changed = std::move(changed), written = std::move(written),
                    refused = lastWriteRefused_](ResourceAccess& stores) {
        bool ok = false;
        try {
            platform::ErrorPtr error;
            auto stored = stores.loadUserSynchronously(&error);
            // Three cases follow from the load. An error other than "not found" leaves the stores
            // untouched, because there may be a record worth keeping; "not found", or no record
            // and no error, writes the copy as it is; a loaded record is merged first.
            if (!stored && error && !isStorageNotFound(error)) {
                SC_LOG_ERR("The stored user could not be read (" + error->description() +
                           "), so it is not written over; the change is kept in memory only");
            } else {
                // Nothing stored: this user as it is; else the stored record with this user's changes.
                if (stored) {
                    Fields merged = stored->storedFields();
                    // The stored fields are the base and this user's changed fields go on top; the
                    // other way round, defaults would win.
                    layOver(merged, record->storedFields(), changed);
                    // Held just for the assignment: the block ends before the store call below,
                    // and writing the record takes the same mutex through storedFields.
                    platform::MutexLock lock(record->mutex_);
                    record->f_ = std::move(merged);
                }
                ok = stores.storeUserSynchronously(*record);
                if (!ok) SC_LOG_ERR("The remote user could not be stored; the change is kept in memory only");
            }
        } catch (const std::exception& e) {
            SC_LOG_ERR(std::string("Storing the remote user failed: ") + e.what());
        }
        refused->store(!ok);
        // The callback runs within the queued task and only after a successful store, so the
        // record it receives, merged or not, is the one just written.
        if (ok && written) written(record);
    });
    return true;
}

// Copies the fields named in keys and leaves the rest of the target alone. The strings must match
// the keys that assign and doSetDefaultInvoiceAddressId record: a new field without a line here
// would have its change silently dropped from a merge.
void RUser::layOver(Fields& to, const Fields& from, const std::set<std::string>& keys) {
    auto take = [&](const char* key, auto Fields::*field) {
        if (keys.count(key)) to.*field = from.*field;
    };
    take("sessionId", &Fields::sessionId);
    take("person", &Fields::person);
    take("defaultWarehouseId", &Fields::defaultWarehouseId);
    take("defaultPaymentMethodId", &Fields::defaultPaymentMethodId);
    take("defaultDeliveryAddressId", &Fields::defaultDeliveryAddressId);
    take("defaultInvoiceAddressId", &Fields::defaultInvoiceAddressId);
    take("mustAcceptTerms", &Fields::mustAcceptTerms);
    take("consignments", &Fields::consignments);
    take("buildings", &Fields::buildings);
    take("userFields", &Fields::userFields);
    take("favoriteArticleIds", &Fields::favoriteArticleIds);
    take("suggestions", &Fields::suggestions);
    take("name", &Fields::name);
    take("pricePermissionLevel", &Fields::pricePermissionLevel);
}

// Starts collecting changed keys, from an empty set, and replaces the callback for successful
// writes. The state lasts until takeStored ends it; a successful saveOverUnknown does not clear it
// by itself.
void RUser::markStoredUnknown(std::function<void(std::shared_ptr<const RUser>)> written) {
    platform::MutexLock lock(mutex_);
    storedUnknown_ = true;
    changedWhileUnknown_.clear();
    writtenOverUnknown_ = std::move(written);
}

bool RUser::storedUnknown() const {
    platform::MutexLock lock(mutex_);
    return storedUnknown_;
}

// Ends the unknown state once the stored record is at hand: its fields are taken over, except
// those changed here in the meantime. Returns false and changes nothing when the state was not
// set, so a second call has no effect.
bool RUser::takeStored(const RUser& stored) {
    std::set<std::string> keep;
    {
        platform::MutexLock lock(mutex_);
        if (!storedUnknown_) return false;
        // Taken over below without counting as changes of this user.
        storedUnknown_ = false;
        keep = std::move(changedWhileUnknown_);
        // A moved-from set has no guaranteed contents, so it is emptied explicitly.
        changedWhileUnknown_.clear();
        writtenOverUnknown_ = nullptr;
    }
    // The kept fields are stored only when the record lacks them: the record a save of this user wrote has them
    // already, and writing the whole user again would put that older record over whatever was stored since
    // (another user object, the sync).
    if (takeFieldsExcept(stored, keep)) save();
    return true;
}

// Builds the stored record with this user's kept fields on top, takes that over, and tells whether
// it differs from what is stored. With keep holding "name", a stored "A" against a local "B" gives
// true and leads to a save; "B" on both sides gives false.
bool RUser::takeFieldsExcept(const RUser& stored, const std::set<std::string>& keep) {
    Fields mine = storedFields();
    Fields f = stored.storedFields();
    layOver(f, mine, keep);
    RUser merged;
    {
        platform::MutexLock lock(merged.mutex_);
        merged.f_ = std::move(f);
    }
    bool differs = false;
    // With nothing kept the merged user is the stored one, so both serialisations can be left out.
    if (!keep.empty()) {
        try {
            // Compares bytes rather than fields, because fields held by pointer would look
            // different even with equal contents.
            differs = ZDRStorage::serialize(merged) != ZDRStorage::serialize(stored);
        } catch (const std::exception&) {
            differs = true;  // the save names what cannot be written
        }
    }
    updateWithRUser(merged);
    return differs;
}

// True when the last finished write was not refused, or when a new one could be queued.
bool RUser::saveAgainIfRefused() { return !lastWriteRefused_->load() || save(); }

void RUser::willChange(const std::string& key) {
    observers_.notifyListeners([&key](RUserObserver& o) { o.willChangeValueForKey(key); });
}

// Called after the new value is in place and without mutex_ held. For the warehouse the order is
// index, observers, then the notification.
void RUser::didChange(const std::string& key) {
    // The index worked out for the old warehouse goes before anyone hears of the new one, also when the change
    // comes on a loading thread and the hearer computes on another.
    const bool warehouse = key == "defaultWarehouseId";
    if (warehouse) invalidatePreferredWarehouseIndex();
    observers_.notifyListeners([&key](RUserObserver& o) { o.didChangeValueForKey(key); });
    if (warehouse) platform::NotificationCenter::defaultCenter().post(kDefaultWarehouseChangedNotification);
}

void RUser::notifyLocalUserListeners() {
    auto services = store();
    if (auto local = services ? services->lUser() : nullptr) local->notifyUserListeners();
}

// Stores one field and notifies around it: observers hear willChange while the old value is still
// readable and didChange once the new one is. The lock is taken twice, for comparing and for
// storing, and is free during both calls. With alwaysNotify an equal value is announced and stored
// too, yet the result still says whether it differed.
template <class T>
bool RUser::assign(T Fields::*field, T value, const char* key, bool alwaysNotify) {
    bool differs;
    {
        platform::MutexLock lock(mutex_);
        differs = !equalFieldValues(f_.*field, value);
    }
    if (!differs && !alwaysNotify) return false;
    willChange(key);
    {
        platform::MutexLock lock(mutex_);
        f_.*field = std::move(value);
        // An equal value passed with alwaysNotify is recorded as well: setting mustAcceptTerms to
        // false on a fresh user must still replace a stored true.
        if (storedUnknown_) changedWhileUnknown_.insert(key);
    }
    didChange(key);
    return differs;
}

std::optional<ZDRData> RUser::sessionId() const {
    platform::MutexLock lock(mutex_);
    return f_.sessionId;
}
// The answer of assign is dropped: a write is queued even when the id did not change, and the
// result is that of save. The other setters that end in save work the same way.
bool RUser::setSessionId(std::optional<ZDRData> id) {
    assign(&Fields::sessionId, std::move(id), "sessionId", false);
    return save();
}
// The session id in Base64, or none without an id.
std::optional<std::string> RUser::session() const {
    auto id = sessionId();
    if (!id) return std::nullopt;
    return ZDRBase64Util::encodeBase64WithBytes(id->data(), id->size());
}
bool RUser::setSession(const std::optional<std::string>& base64) {
    if (!base64) return setSessionId(std::nullopt);
    return setSessionId(ZDRBase64Util::decodeBase64WithString(*base64));
}

std::shared_ptr<RPerson> RUser::person() const {
    platform::MutexLock lock(mutex_);
    return f_.person;
}
bool RUser::setPerson(std::shared_ptr<RPerson> person) {
    assign(&Fields::person, std::move(person), "person", false);
    return save();
}

std::optional<ZDRData> RUser::defaultWarehouseId() const {
    platform::MutexLock lock(mutex_);
    return f_.defaultWarehouseId;
}
bool RUser::setDefaultWarehouseId(std::optional<ZDRData> id) {
    // Taken before id is moved into assign, because the listeners below need the value afterwards.
    auto copy = copiedId(id);
    bool changed = assign(&Fields::defaultWarehouseId, std::move(id), "defaultWarehouseId", false);
    // The cached index was worked out for the old warehouse.
    if (changed) invalidatePreferredWarehouseIndex();
    // Clearing the warehouse is announced even when none was set; setting the same id again is
    // not.
    if (changed || !copy) warehouseListeners_.notifyListeners([&copy](DefaultWarehouseListener& l) { l.defaultWarehouseIdChanged(copy); });
    return save();
}

std::optional<ZDRData> RUser::defaultPaymentMethodId() const {
    platform::MutexLock lock(mutex_);
    return f_.defaultPaymentMethodId;
}
bool RUser::setDefaultPaymentMethodId(std::optional<ZDRData> id) {
    assign(&Fields::defaultPaymentMethodId, std::move(id), "defaultPaymentMethodId", false);
    return save();
}

std::optional<ZDRData> RUser::defaultDeliveryAddressId() const {
    platform::MutexLock lock(mutex_);
    return f_.defaultDeliveryAddressId;
}
bool RUser::setDefaultDeliveryAddressId(std::optional<ZDRData> id) {
    assign(&Fields::defaultDeliveryAddressId, std::move(id), "defaultDeliveryAddressId", false);
    return save();
}

std::optional<ZDRData> RUser::defaultInvoiceAddressId() const {
    platform::MutexLock lock(mutex_);
    return f_.defaultInvoiceAddressId;
}
// Bypasses assign, so the key observers hear nothing and the invoice listeners are told instead,
// after the lock is released. It has to record the changed key itself. It does not save, which
// lets updateWithRUser and didLogout use it amid other changes and leave a single save to the end.
void RUser::doSetDefaultInvoiceAddressId(std::optional<ZDRData> id) {
    {
        platform::MutexLock lock(mutex_);
        if (sameIdBytes(f_.defaultInvoiceAddressId, id)) return;
        f_.defaultInvoiceAddressId = std::move(id);
        if (storedUnknown_) changedWhileUnknown_.insert("defaultInvoiceAddressId");
    }
    invoiceListeners_.notifyListeners([](InvoiceAddressListener& l) { l.defaultInvoiceAddressChanged(); });
}
bool RUser::setDefaultInvoiceAddressId(std::optional<ZDRData> id) {
    doSetDefaultInvoiceAddressId(std::move(id));
    return save();
}

bool RUser::mustAcceptTerms() const {
    platform::MutexLock lock(mutex_);
    return f_.mustAcceptTerms;
}
bool RUser::setMustAcceptTerms(bool mustAccept) {
    assign(&Fields::mustAcceptTerms, mustAccept, "mustAcceptTerms", true);
    return save();
}

std::vector<uint32_t> RUser::favoriteArticleIds() const {
    platform::MutexLock lock(mutex_);
    return f_.favoriteArticleIds;
}
bool RUser::setFavoriteArticleIds(std::vector<uint32_t> ids) {
    assign(&Fields::favoriteArticleIds, std::move(ids), "favoriteArticleIds", false);
    return save();
}

std::vector<std::shared_ptr<const RSuggestion>> RUser::suggestions() const {
    platform::MutexLock lock(mutex_);
    return f_.suggestions;
}
bool RUser::setSuggestions(std::vector<std::shared_ptr<const RSuggestion>> suggestions) {
    assign(&Fields::suggestions, std::move(suggestions), "suggestions", false);
    return save();
}

std::vector<std::shared_ptr<const RConsignment>> RUser::consignments() const {
    platform::MutexLock lock(mutex_);
    return f_.consignments;
}
bool RUser::setConsignments(std::vector<std::shared_ptr<const RConsignment>> consignments) {
    assign(&Fields::consignments, std::move(consignments), "consignments", false);
    return save();
}

std::vector<std::shared_ptr<const RBuilding>> RUser::buildings() const {
    platform::MutexLock lock(mutex_);
    return f_.buildings;
}
bool RUser::setBuildings(std::vector<std::shared_ptr<const RBuilding>> buildings) {
    assign(&Fields::buildings, std::move(buildings), "buildings", false);
    return save();
}

std::shared_ptr<const RecordFields> RUser::userFields() const {
    platform::MutexLock lock(mutex_);
    return f_.userFields;
}
bool RUser::setUserFields(std::shared_ptr<const RecordFields> fields) {
    assign(&Fields::userFields, std::move(fields), "userFields", false);
    return save();
}

std::optional<std::string> RUser::name() const {
    platform::MutexLock lock(mutex_);
    return f_.name;
}
bool RUser::setName(std::optional<std::string> name) {
    assign(&Fields::name, std::move(name), "name", false);
    return save();
}

int32_t RUser::pricePermissionLevel() const {
    platform::MutexLock lock(mutex_);
    return f_.pricePermissionLevel;
}
// The local user's listeners are told on each call, even for an equal level, whereas
// updateWithRUser tells them only when the level differs.
bool RUser::setPricePermissionLevel(int32_t level) {
    assign(&Fields::pricePermissionLevel, level, "pricePermissionLevel", true);
    notifyLocalUserListeners();
    return save();
}

// The migration credentials are kept outside Fields: writeToWriter, updateWithRUser and didLogout
// leave them alone, and their setters neither notify nor save. A record written in the current
// layout no longer contains them.
std::optional<std::string> RUser::migrationUsername() const {
    platform::MutexLock lock(mutex_);
    return migrationUsername_;
}
void RUser::setMigrationUsername(std::optional<std::string> name) {
    platform::MutexLock lock(mutex_);
    migrationUsername_ = std::move(name);
}
std::optional<std::string> RUser::migrationPassword() const {
    platform::MutexLock lock(mutex_);
    return migrationPassword_;
}
void RUser::setMigrationPassword(std::optional<std::string> password) {
    platform::MutexLock lock(mutex_);
    migrationPassword_ = std::move(password);
}
// Also outside Fields, so it lasts only as long as this object. It selects the store for
// tempShopMode and tempPhysicalStore without touching the default warehouse.
std::optional<ZDRData> RUser::tempWarehouseId() const {
    platform::MutexLock lock(mutex_);
    return tempWarehouseId_;
}
void RUser::setTempWarehouseId(std::optional<ZDRData> id) {
    platform::MutexLock lock(mutex_);
    tempWarehouseId_ = std::move(id);
}

// ---- Whole-user operations

void RUser::updateWithRUser(const RUser& other) {
    if (&other == this) return;
    // A snapshot, so the other user's lock is not held while this user's listeners run.
    Fields f = other.storedFields();
    int32_t oldLevel = pricePermissionLevel();
    assign(&Fields::sessionId, std::move(f.sessionId), "sessionId", false);
    assign(&Fields::person, std::move(f.person), "person", false);
    assign(&Fields::defaultWarehouseId, std::move(f.defaultWarehouseId), "defaultWarehouseId", false);
    assign(&Fields::defaultPaymentMethodId, std::move(f.defaultPaymentMethodId), "defaultPaymentMethodId", false);
    assign(&Fields::defaultDeliveryAddressId, std::move(f.defaultDeliveryAddressId), "defaultDeliveryAddressId", false);
    doSetDefaultInvoiceAddressId(std::move(f.defaultInvoiceAddressId));
    assign(&Fields::mustAcceptTerms, f.mustAcceptTerms, "mustAcceptTerms", true);
    assign(&Fields::consignments, std::move(f.consignments), "consignments", false);
    assign(&Fields::buildings, std::move(f.buildings), "buildings", false);
    assign(&Fields::userFields, std::move(f.userFields), "userFields", false);
    assign(&Fields::favoriteArticleIds, std::move(f.favoriteArticleIds), "favoriteArticleIds", false);
    assign(&Fields::suggestions, std::move(f.suggestions), "suggestions", false);
    assign(&Fields::name, std::move(f.name), "name", false);
    assign(&Fields::pricePermissionLevel, f.pricePermissionLevel, "pricePermissionLevel", true);
    // The level is a plain number and still valid in f after assign. Going from 2 to 2 reaches the
    // key observers above but not these listeners.
    if (oldLevel != f.pricePermissionLevel) notifyLocalUserListeners();
    invalidatePreferredWarehouseIndex();
}

// The warehouse is set and the write queued before the login listeners run, so they already find
// the new warehouse; the write itself may still be pending.
bool RUser::didLoginWarehouseId(std::optional<ZDRData> warehouseId) {
    assign(&Fields::defaultWarehouseId, std::move(warehouseId), "defaultWarehouseId", false);
    invalidatePreferredWarehouseIndex();
    bool saved = save();
    notifyUserLoginStateChanged(true);
    return saved;
}

// With two-way synchronisation the stored user is deleted and every stored field goes back to its
// default. Otherwise just the session, the payment method, both addresses and the warehouse are
// cleared, while name, person, favourites and the other lists stay. Either way the resulting user
// is saved before the listeners hear of the logout.
bool RUser::didLogout() {
    auto services = store();
    if (services && services->isBidiSynchronized()) {
        // Deleted before the emptied user's write below, in that order.
        if (auto ra = services->ra()) ra->calls().run([](ResourceAccess& stores) { stores.deleteUserSynchronously(); });
        RUser empty;
        updateWithRUser(empty);
    } else {
        assign(&Fields::sessionId, std::optional<ZDRData>(), "sessionId", false);
        assign(&Fields::defaultPaymentMethodId, std::optional<ZDRData>(), "defaultPaymentMethodId", false);
        assign(&Fields::defaultDeliveryAddressId, std::optional<ZDRData>(), "defaultDeliveryAddressId", false);
        doSetDefaultInvoiceAddressId(std::nullopt);
        assign(&Fields::defaultWarehouseId, std::optional<ZDRData>(), "defaultWarehouseId", false);
        invalidatePreferredWarehouseIndex();
    }
    bool saved = save();
    notifyUserLoginStateChanged(false);
    return saved;
}

void RUser::notifyUserLoginStateChanged(bool loggedIn) {
    loginListeners_.notifyListeners([loggedIn](UserLoginStateListener& l) { l.userLoginStateChanged(loggedIn); });
}

// ---- Warehouses

int32_t RUser::preferredWarehouseIndex() {
    // The shop is asked before the lock is taken: the application may need its own lock for that.
    auto services = store();
    auto shop = services ? services->rshop() : nullptr;
    platform::MutexLock lock(mutex_);
    // A shop record read after a sync replaces the held one a turn after the sync ends: an index worked out
    // meanwhile from the old record would point at another warehouse of the new list, or beyond it.
    if (preferredWarehouseIndex_ >= 0 && preferredWarehouseShop_.lock() == shop) return preferredWarehouseIndex_;
    // Remembered weakly beside the index, so the cache does not keep a replaced shop record alive.
    preferredWarehouseShop_ = shop;
    // -1 stands for no shop or no warehouses. The test above accepts only indexes from 0 up, so
    // this result is worked out again on each call and a shop that arrives later is noticed.
    if (!shop || shop->warehouses().empty()) return preferredWarehouseIndex_ = -1;
    const auto& warehouses = shop->warehouses();
    // One warehouse, or no default, gives the first entry without a search.
    if (warehouses.size() == 1 || !f_.defaultWarehouseId) return preferredWarehouseIndex_ = 0;
    // With warehouses A, B, C and a default of B the result is 1; a default missing from the list
    // falls back to 0 below.
    for (size_t i = 0; i < warehouses.size(); ++i)
        if (warehouses[i].idBytes() == *f_.defaultWarehouseId) return preferredWarehouseIndex_ = int32_t(i);
    return preferredWarehouseIndex_ = 0;
}

// Uses the same -1 as "no warehouse", which makes the next preferredWarehouseIndex call search
// again.
void RUser::invalidatePreferredWarehouseIndex() {
    platform::MutexLock lock(mutex_);
    preferredWarehouseIndex_ = -1;
}

std::optional<ZDRData> RUser::preferredWarehouseId() {
    int32_t index = preferredWarehouseIndex();
    if (index < 0) return std::nullopt;
    auto services = store();
    auto shop = services ? services->rshop() : nullptr;
    // The shop is fetched a second time and may have been replaced since the index was worked out,
    // so the index is checked against this list before use.
    if (!shop || size_t(index) >= shop->warehouses().size()) return std::nullopt;
    return shop->warehouses()[size_t(index)].idBytes();
}

// Flattens the optionals for the record context: an absent id becomes empty data, and an index of
// -1 becomes UINT32_MAX, as the target field is unsigned.
RecordContext::WarehouseChoice RUser::warehouseChoice() {
    RecordContext::WarehouseChoice choice;
    choice.defaultWarehouseId = defaultWarehouseId().value_or(ZDRData());
    choice.preferredWarehouseId = preferredWarehouseId().value_or(ZDRData());
    int32_t index = preferredWarehouseIndex();
    choice.preferredWarehouseIndex = index < 0 ? UINT32_MAX : uint32_t(index);
    return choice;
}

// These four look up the store anew on each call, so a changed warehouse id takes effect at once
// and there is nothing to invalidate.
int32_t RUser::shopMode() const { return RPhysicalStore::shopModeForWarehouseId(store(), defaultWarehouseId()); }
int32_t RUser::tempShopMode() const { return RPhysicalStore::shopModeForWarehouseId(store(), tempWarehouseId()); }
std::shared_ptr<const RPhysicalStore> RUser::defaultPhysicalStore() const {
    return RPhysicalStore::physicalStoreForWarehouseId(store(), defaultWarehouseId());
}
std::shared_ptr<const RPhysicalStore> RUser::tempPhysicalStore() const {
    return RPhysicalStore::physicalStoreForWarehouseId(store(), tempWarehouseId());
}

// Session and migration password appear only as "(set)" or "(null)", which keeps their values out
// of logs. The four lists are given as counts.
std::string RUser::description() const {
    Fields f = storedFields();
    std::string out = "<RUser> name=" + usercoding::orNull(f.name) + " session=" + (f.sessionId ? "(set)" : "(null)") +
                      " person=" + (f.person ? f.person->description() : "(null)") +
                      " defaultWarehouseId=" + usercoding::base64OrNull(f.defaultWarehouseId) +
                      " defaultPaymentMethodId=" + usercoding::base64OrNull(f.defaultPaymentMethodId) +
                      " defaultDeliveryAddressId=" + usercoding::base64OrNull(f.defaultDeliveryAddressId) +
                      " defaultInvoiceAddressId=" + usercoding::base64OrNull(f.defaultInvoiceAddressId) +
                      " mustAcceptTerms=" + std::to_string(int(f.mustAcceptTerms)) +
                      " pricePermissionLevel=" + std::to_string(f.pricePermissionLevel) +
                      " favoriteArticleIds=" + std::to_string(f.favoriteArticleIds.size()) +
                      " suggestions=" + std::to_string(f.suggestions.size()) +
                      " consignments=" + std::to_string(f.consignments.size()) +
                      " buildings=" + std::to_string(f.buildings.size());
    // Taken only now, because storedFields above locks the same mutex; the values below are not
    // part of its snapshot.
    platform::MutexLock lock(mutex_);
    out += " migrationUsername=" + usercoding::orNull(migrationUsername_) +
           " migrationPassword=" + (migrationPassword_ ? "(set)" : "(null)") +
           " preferredWarehouseIndex=" + std::to_string(preferredWarehouseIndex_) +
           " tempWarehouseId=" + usercoding::base64OrNull(tempWarehouseId_);
    return out;
}
