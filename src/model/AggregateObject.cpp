/*
 * Connects lazily read records to the store services and gives aggregates their common behaviour.
 * A read of an empty slot takes a key from its owner, whose startLoad() offers the aggregate as
 * receiver to the installed loads; these narrow it to the receiver type of the resource and pass
 * the request to the resource access. The record reaches the slot through setObject(), so a first
 * read usually answers null. The installed loads and the section strategy are shared by all
 * aggregates, each behind its own mutex. Loads have to be installed before a read can send
 * anything; until then slots stay ready to ask again.
 */
#include "model/AggregateObject.h"
#include <atomic>
#include <cstdio>
#include <mutex>
#include "model/AggregateUtil.h"
#include "model/ModelServices.h"
#include "model/RPrice.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceIds.h"
#include "platform/ClassRegistry.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"

// --- loads

namespace {

// The resource access of the store services handed in, one request per load.
class ResourceAccessLoads : public AggregateLoads {
public:
    explicit ResourceAccessLoads(std::weak_ptr<ModelServices> store) : store_(std::move(store)) {}

    // The locked pointer holds the services for the length of the call. The lambdas capture by
    // reference because send() runs them before it returns. A null key, services that are gone or
    // a resource id outside the switch give false with nothing sent.
    bool load(uint32_t resourceId, const ZDRIdentPtr& key, const std::shared_ptr<Receiver>& receiver) override {
        auto services = store_.lock();
        auto ra = services ? services->ra() : nullptr;
        if (!ra || !key) return false;
        switch (resourceId) {
        case kResourceArticle: return send(receiver, [&](auto r) { ra->loadArticle(key, r); }, (ArticleReceiver*)nullptr);
        case kResourcePrice: return send(receiver, [&](auto r) { ra->loadPrice(key, r); }, (PriceReceiver*)nullptr);
        case kResourceStock: return send(receiver, [&](auto r) { ra->loadStock(key, r); }, (StockReceiver*)nullptr);
        case kResourceDepartment:
            return send(receiver, [&](auto r) { ra->loadDepartment(key, r); }, (DepartmentReceiver*)nullptr);
        case kResourceArticleDetail:
            return send(receiver, [&](auto r) { ra->loadArticleDetail(key, r); }, (ArticleDetailReceiver*)nullptr);
        case kResourceImage: return send(receiver, [&](auto r) { ra->loadImage(key, r); }, (ImageReceiver*)nullptr);
        case kResourceDepartmentDetail:
            return send(receiver, [&](auto r) { ra->loadDepartmentDetail(key, r); }, (DepartmentDetailReceiver*)nullptr);
        case kResourcePackaging:
            return send(receiver, [&](auto r) { ra->loadPackaging(key, r); }, (PackagingReceiver*)nullptr);
        case kResourceArticleLongtail:
            return send(receiver, [&](auto r) { ra->loadArticleLongtail(key, r); }, (ArticleLongtailReceiver*)nullptr);
        case kResourceIcon: return send(receiver, [&](auto r) { ra->loadIcon(key, r); }, (IconReceiver*)nullptr);
        case kResourceDocumentInfo: {
            // `id &&` tests whether a number was found, not its value: a key numbered 0 is still
            // sent, a key of another class ends in false.
            auto id = id32Of(*key);
            return id && send(receiver, [&](auto r) { ra->loadDocumentInfo(*id, r); }, (DocumentInfoReceiver*)nullptr);
        }
        case kResourceDocument: {
            auto id = id32Of(*key);
            return id && send(receiver, [&](auto r) { ra->loadDocument(*id, r); }, (DocumentReceiver*)nullptr);
        }
        default: return false;
        }
    }

    // The ids are handed on as they come, with no check for an empty list or for duplicates.
    bool loadBulk(uint32_t resourceId, const std::vector<uint32_t>& ids,
                  const std::shared_ptr<Receiver>& receiver) override {
        auto services = store_.lock();
        auto ra = services ? services->ra() : nullptr;
        if (!ra) return false;
        if (resourceId == kResourceArticle)
            return send(receiver, [&](auto r) { ra->loadBulkArticles(ids, r); }, (BulkArticleReceiver*)nullptr);
        if (resourceId == kResourceStock)
            return send(receiver, [&](auto r) { ra->loadBulkStocks(ids, r); }, (BulkStockReceiver*)nullptr);
        if (resourceId == kResourcePrice)
            return send(receiver, [&](auto r) { ra->loadBulkPrices(ids, r); }, (BulkPriceReceiver*)nullptr);
        return false;
    }
    bool departmentLater(uint32_t id, DepartmentAnswer then) override {
        auto services = store_.lock();
        auto ra = services ? services->ra() : nullptr;
        if (!ra) return false;
        // The read runs on the store calls, in order with the writes asked before it; the answer goes back to
        // the main loop (the one who asked holds itself weakly in `then`).
        ra->calls().run([id, then = std::move(then)](ResourceAccess& stores) mutable {
            std::shared_ptr<const RDepartment> department = stores.loadDepartmentSynchronous(id);
            // `then` is moved on into the posted task, which is why both lambdas are mutable. It
            // is called without a test, so the caller must pass a callable function and expect a
            // null department.
            platform::MainLoop::post([then = std::move(then), department]() mutable { then(std::move(department)); });
        });
        // True says only that the read was queued, not that the department exists.
        return true;
    }

private:
    std::weak_ptr<ModelServices> store_;

    // Looks for a number in the two key classes that carry one; the optional keeps "no number"
    // apart from the number 0.
    static std::optional<uint32_t> id32Of(const ZDRIdent& key) {
        if (auto* plain = dynamic_cast<const ZDRIdent32*>(&key)) return plain->id32();
        if (auto* args = dynamic_cast<const ZDRIdent32WithArgs*>(&key)) return args->id32();
        return std::nullopt;
    }

    // The last argument is a null pointer that is never read: its type alone tells the template
    // which receiver R to cast to. Each resource must name the receiver its load call takes.
    template <class Send, class R>
    static bool send(const std::shared_ptr<Receiver>& receiver, Send&& call, R*) {
        // A null receiver fails this cast just as one of the wrong kind does, so both are logged
        // and refused.
        auto typed = std::dynamic_pointer_cast<R>(receiver);
        if (!typed) {
            SC_LOG_ERR("An aggregate asked for a record it cannot receive.");
            return false;
        }
        call(typed);
        return true;
    }
};

// What is in force while nothing is installed: no load is sent, and the first refusal is logged, so that an
// aggregate made without the application's loads (a test that installed none) shows why it stays empty.
class NoLoadsInstalled : public AggregateLoads {
public:
    bool load(uint32_t, const ZDRIdentPtr&, const std::shared_ptr<Receiver>&) override { return refuse(); }
    bool loadBulk(uint32_t, const std::vector<uint32_t>&, const std::shared_ptr<Receiver>&) override { return refuse(); }

private:
    bool refuse() {
        // exchange() returns the former value, so just one caller sees false and logs, even when
        // several threads are refused at once.
        if (!told_.exchange(true)) SC_LOG_ERR("An aggregate asked for a load, but no loads are installed: nothing is loaded.");
        return false;
    }
    std::atomic<bool> told_{false};
};

// Guards the pointer, not the loads themselves: shared() hands out a copy, so requests run outside
// this lock and loads that were replaced live on until their last caller is done.
platform::Mutex aggregateLoadsMutex;
std::shared_ptr<AggregateLoads> installedLoads SC_GUARDED_BY(aggregateLoadsMutex);

// The strategy when the application registers none: the element's class name, always found.
class FallbackSectionName : public SectionNameProtocol {
public:
    std::optional<std::string> sectionName(const AsynchronousDatasourceElement& element) const override {
        return element.className();
    }
    bool sectionNameFound() const override { return true; }
};

std::shared_ptr<SectionNameProtocol> makeSectionStrategy(const platform::ClassRegistry& registry) {
    // The order is the precedence: SectionNameDefault is tried only when the first name yields
    // nothing. The result is never null, and sectionName() relies on that.
    for (const char* name : {"SectionNameProtocolImpl", "SectionNameDefault"}) {
        if (auto strategy = registry.createAs<SectionNameProtocol>(name)) return strategy;
    }
    return std::make_shared<FallbackSectionName>();
}

// A strategy answers from the element alone (its calls are const), so every aggregate shares one: a list
// of thousands makes it once instead of looking it up in the class registry for each element. It is made
// anew when the registry has changed since (a strategy registered or removed later counts for aggregates
// made after that, as before).
struct SharedSectionStrategy {
    platform::Mutex mutex;
    std::shared_ptr<SectionNameProtocol> strategy SC_GUARDED_BY(mutex);
    uint64_t madeAt SC_GUARDED_BY(mutex) = 0;
};
std::shared_ptr<SectionNameProtocol> sharedSectionStrategy() {
    static SharedSectionStrategy shared;
    const auto& registry = platform::ClassRegistry::shared();
    // Read before the strategy is made. If the registry goes from 5 to 6 meanwhile, madeAt is
    // stored as 5 and the next call makes the strategy anew; read afterwards, 6 could be noted for
    // a strategy made from the older registry.
    const uint64_t generation = registry.generation();
    platform::MutexLock lock(shared.mutex);
    if (!shared.strategy || shared.madeAt != generation) {
        // Aggregates made earlier keep the strategy they hold through their own shared pointer.
        shared.strategy = makeSectionStrategy(registry);
        shared.madeAt = generation;
    }
    return shared.strategy;
}

}  // namespace

std::shared_ptr<AggregateLoads> AggregateLoads::overStore(std::weak_ptr<ModelServices> store) {
    return std::make_shared<ResourceAccessLoads>(std::move(store));
}

std::shared_ptr<AggregateLoads> AggregateLoads::shared() {
    platform::MutexLock lock(aggregateLoadsMutex);
    // The refusing loads are stored, not made for each call, because the flag that limits the log
    // to one message lives in the object.
    if (!installedLoads) installedLoads = std::make_shared<NoLoadsInstalled>();
    return installedLoads;
}

void AggregateLoads::setShared(std::shared_ptr<AggregateLoads> loads) {
    platform::MutexLock lock(aggregateLoadsMutex);
    installedLoads = std::move(loads);
}

// --- slot

std::shared_ptr<const ModelRecord> AggregateSlot::object() {
    platform::MutexLock lock(mutex_);
    // Each condition holds back a load: one is running or done, loading is blocked, a record is
    // held, or the slot was made with its record and has no owner. A blocked slot stays
    // kNotLoaded, so the first read after unblocking starts the load.
    if (status_ == kNotLoaded && !loadBlocking_ && !object_ && owner_) {
        // The key is taken once and kept. A later change in what slotKey() answers has no effect
        // on this slot unless setIdent() replaces the key.
        if (!ident_) ident_ = owner_->slotKey(resourceId_);
        ZDRIdentPtr key = ident_;
        // Must be set before startLoad(): loads that answer at once call setObject() inside it,
        // and setting kLoading afterwards would overwrite their kLoaded.
        status_ = kLoading;
        // The load only queues a request; the answer comes through the owner on another turn.
        if (!owner_->startLoad(resourceId_, key)) status_ = kNotLoaded;  // nobody to ask yet: ask again later
    }
    // Null while the request is under way, but already the record when the loads answered within
    // startLoad().
    return object_;
}

std::shared_ptr<const ModelRecord> AggregateSlot::peek() const {
    platform::MutexLock lock(mutex_);
    return object_;
}

void AggregateSlot::setObject(std::shared_ptr<const ModelRecord> object) {
    platform::MutexLock lock(mutex_);
    // Compares addresses, not contents, and leaves the status alone on a match: null given to an
    // empty slot that is loading leaves it kLoading. Null given over a held record ends as kLoaded
    // and stops further loads, so reset() is the way to empty a slot.
    if (object == object_) return;
    object_ = std::move(object);
    status_ = kLoaded;
}

// Does not cancel a running load. Its answer can still be stored afterwards, and a read before
// that starts a second request. The blocking flag is kept too.
void AggregateSlot::reset() {
    platform::MutexLock lock(mutex_);
    object_.reset();
    status_ = kNotLoaded;
}

// Touches only the status. Setting kNotLoaded while a record is held starts no load, because
// object() also requires the slot to be empty.
void AggregateSlot::setStatus(Status status) {
    platform::MutexLock lock(mutex_);
    status_ = status;
}

AggregateSlot::Status AggregateSlot::status() const {
    platform::MutexLock lock(mutex_);
    return status_;
}

ZDRIdentPtr AggregateSlot::ident() const {
    platform::MutexLock lock(mutex_);
    return ident_;
}

// A record already held stays; the new key counts from the next load, after reset(). Null makes
// that load take the owner's key again.
void AggregateSlot::setIdent(ZDRIdentPtr ident) {
    platform::MutexLock lock(mutex_);
    ident_ = std::move(ident);
}

bool AggregateSlot::loadBlocking() const {
    platform::MutexLock lock(mutex_);
    return loadBlocking_;
}

void AggregateSlot::setLoadBlocking(bool blocking) {
    platform::MutexLock lock(mutex_);
    loadBlocking_ = blocking;
}

// --- aggregate

AggregateObject::AggregateObject(ZDRIdentPtr ident)
    : ident_(std::move(ident)), sectionStrategy_(sharedSectionStrategy()) {
    // Later code such as description() and valueForKey() uses ident_ without a test and depends on
    // this check.
    if (!ident_) throw platform::Exception(platform::kInvalidArgumentException, "An aggregate needs a key.");
}

AggregateObject::~AggregateObject() = default;

// The map holds slots weakly, so the caller must keep the returned pointer: once the last one
// goes, the record goes with it and the next call makes an empty slot. The owner is stored as a
// plain pointer and is ignored when a live slot is found.
std::shared_ptr<AggregateSlot> AggregateObject::instanceVariableWithResourceId(uint32_t resourceId,
                                                                               AggregateObject* owner) {
    platform::MutexLock lock(slotsMutex_);
    auto found = slots_.find(resourceId);
    if (found != slots_.end()) {
        // An entry whose slot has gone falls through and is overwritten below.
        if (auto slot = found->second.lock()) return slot;
    }
    if (!owner) return nullptr;
    auto slot = std::make_shared<AggregateSlot>(resourceId, owner);
    slots_[resourceId] = slot;
    return slot;
}

std::shared_ptr<AggregateSlot> AggregateObject::instanceVariableWithResourceId(uint32_t resourceId) const {
    platform::MutexLock lock(slotsMutex_);
    auto found = slots_.find(resourceId);
    return found == slots_.end() ? nullptr : found->second.lock();
}

ZDRIdentPtr AggregateObject::slotKey(uint32_t) const { return ident_; }

// Uses the key from slotKey(), not one set on the slot with setIdent(). As the slot's status does
// not change, the receiver has to see to storing the answer.
bool AggregateObject::loadAgain(uint32_t resourceId, const std::shared_ptr<Receiver>& receiver) const {
    auto key = slotKey(resourceId);
    auto loads = AggregateLoads::shared();
    return key && loads && receiver && loads->load(resourceId, key, receiver);
}

bool AggregateObject::startLoad(uint32_t resourceId, const ZDRIdentPtr& key) {
    // lock() gives null during construction and destruction, when no shared pointer owns the
    // aggregate. The load is then refused and the slot can ask again later, so first loads belong
    // in reset(), after make_shared.
    auto receiver = std::dynamic_pointer_cast<Receiver>(weak_from_this().lock());
    if (!receiver) return false;
    return AggregateLoads::shared()->load(resourceId, key, receiver);
}

std::optional<std::string> AggregateObject::sectionName() const {
    // A name set by hand wins over the strategy; setting none returns to it.
    if (sectionName_) return *sectionName_;
    return sectionStrategy_->sectionName(*this);
}

void AggregateObject::setSectionName(std::optional<std::string> name) { sectionName_ = std::move(name); }

bool AggregateObject::sectionNameFound() const { return sectionName_ ? true : sectionStrategy_->sectionNameFound(); }

std::string AggregateObject::viewClassName() const {
    throw platform::Exception(platform::kInvalidArgumentException,
                              className() + " does not answer viewClassName (unrecognized selector).");
}

bool AggregateObject::invisibleQtyStep() { return AggregateUtil::invisibleQtyStep(); }

std::string AggregateObject::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + address + "> ident=" + ident_->description();
}

std::shared_ptr<const RPrice> AggregateObject::priceAtKeyPath(std::string_view keyPath) {
    std::string_view head = keyPath.substr(0, keyPath.find('.'));
    // "price.totalPrice" splits into "price" and "totalPrice". For "price" alone head is as long
    // as the path, so rest is empty and the whole record is answered; "price." gives the same.
    std::string_view rest = head.size() < keyPath.size() ? keyPath.substr(head.size() + 1) : std::string_view();
    if (head != "price") return nullptr;
    auto price = priceRecord();
    if (!price || rest.empty()) return price;
    // Both keys read the same entry. The returned pointer shares ownership of the whole price
    // record, so it stays valid after the slot lets the record go.
    if (rest == "totalPrice" || rest == "rebatePrice") {
        const RPrice* total = price->totalPrice();
        // The entry lives as long as the record it belongs to.
        return total ? std::shared_ptr<const RPrice>(price, total) : nullptr;
    }
    if (rest == "singlePrice") return price->singlePrice();
    // Any other key of the price record that reads as a price ("salesPrice").
    try {
        // A value that is no object, such as a number, gives null, as does an object that is not
        // an RPrice.
        auto value = price->valueForKeyPath(rest);
        if (value.isObject()) return std::dynamic_pointer_cast<const RPrice>(value.object());
    } catch (const std::exception& e) {
        // Only an unknown key counts as "no price"; other errors go on to the caller with their
        // original type.
        if (!platform::Object::isUnknownKey(e)) throw;
    }
    return nullptr;
}

size_t AggregateObject::listenerEntryCount() const {
    return articleListeners_.entryCount() + articleDetailListeners_.entryCount() + priceListeners_.entryCount() +
           stockListeners_.entryCount() + iconListeners_.entryCount() + imageListeners_.entryCount() +
           packagingListeners_.entryCount();
}

platform::Value AggregateObject::recordValue(const std::shared_ptr<const ModelRecord>& record) {
    if (!record) return {};
    // The object part may sit at another address than the record, so the value below points at
    // that part while sharing ownership of the record.
    auto* object = dynamic_cast<const platform::Object*>(record.get());
    if (!object) return true;
    // Records are shared constant objects; a value only reads them (key-value reading is const), and it
    // keeps the record's own address, so the same record reads as the same object.
    return platform::Value(std::shared_ptr<platform::Object>(std::const_pointer_cast<ModelRecord>(record),
                                                             const_cast<platform::Object*>(object)));
}

// Uses the lookup without an owner and peek(), so it neither makes a slot nor starts a load.
std::shared_ptr<const ModelRecord> AggregateObject::heldRecord(uint32_t resourceId) const {
    auto slot = instanceVariableWithResourceId(resourceId);
    return slot ? slot->peek() : nullptr;
}

std::shared_ptr<const ModelRecord> AggregateObject::readIcon() const { return heldRecord(kResourceIcon); }
std::shared_ptr<const ModelRecord> AggregateObject::readImage() const { return heldRecord(kResourceImage); }

bool AggregateObject::readingMayLoad() { return platform::RunLoop::isMainThread(); }

platform::Value AggregateObject::valueForKey(std::string_view key) const {
    if (key == "ident") return ident_->description();
    if (key == "sectionName") {
        auto name = sectionName();
        return name ? platform::Value(*name) : platform::Value();
    }
    if (key == "status") return status();
    if (key == "isObjectNull") return isObjectNull();
    if (key == "isLocked" || key == "isLockedObj") return isLocked();
    // The lists ask whether a record has arrived by reading it: the record once held, none while it is not
    // (without starting a load). An aggregate that holds no such record reads as not loaded.
    // The icon and image live in the aggregate's main-thread state: elsewhere they read as none.
    if (key == "icon") return readingMayLoad() ? recordValue(readIcon()) : platform::Value();
    if (key == "image") return readingMayLoad() ? recordValue(readImage()) : platform::Value();
    // Icon and image are left out because they go through their own virtual readers and need the
    // main thread; these six rely on the locks of the slot map and the slot.
    static const std::pair<std::string_view, uint32_t> recordKeys[] = {
        {"article", kResourceArticle}, {"articleDetail", kResourceArticleDetail}, {"price", kResourcePrice},
        {"stock", kResourceStock},     {"packaging", kResourcePackaging},         {"department", kResourceDepartment}};
    for (const auto& [name, resourceId] : recordKeys)
        if (key == name) return recordValue(heldRecord(resourceId));
    return platform::Object::valueForKey(key);
}
