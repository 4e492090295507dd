#include "model/UserLists.h"
#include <algorithm>
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"
#include "foundation/ZDRBase64Util.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceIds.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/UserDefaults.h"

// The record classes of the families follow the resource table (RecordTypes.h). These helpers read what a
// family's class offers (its id, an order's state, a card's kind, the remote user's defaults).
namespace {

// A local id that no held list has. The id counts the lists, so after a deletion the count of a new list may be
// that of a list still stored; a generator whose ids do not differ by chance (a customer's) would then hand out a
// stored list's id, and storing under it would overwrite that list. The next numbers are tried instead; none
// when the generator gives nothing new at all.
std::optional<ZDRData> freeLocalListId(const std::vector<std::shared_ptr<ShoppingList>>& held) {
    const uint32_t first = uint32_t(held.size()) + 1;
    for (uint32_t number = first; number < first + uint32_t(held.size()) + 8; ++number) {
        ZDRData id = ShoppingList::localIdFromCount(number);
        bool taken = std::any_of(held.begin(), held.end(), [&](const auto& list) {
            return list && list->id_() && *list->id_() == id;
        });
        if (!taken && id.size() > 0) return id;
    }
    return std::nullopt;
}

std::optional<ZDRData> present(const ZDRData& id) { return id.size() ? std::optional<ZDRData>(id) : std::nullopt; }
std::optional<ZDRData> present(const std::optional<ZDRData>& id) { return id && id->size() ? id : std::nullopt; }

// The id a record is stored under: lists, addresses and payment methods their id, orders their order id.
template <class T>
std::optional<ZDRData> recordId(const T& record) {
    if constexpr (requires { record.orderId(); }) return present(record.orderId());
    else if constexpr (requires { record.id_(); }) return present(record.id_());
    else return std::nullopt;
}

template <class T>
int32_t orderState(const T& order) {
    if constexpr (requires { order.state(); }) return int32_t(order.state());
    else return -1;
}
constexpr int32_t kPendingOrderState = 2;

template <class T>
bool isCreditCard(const T& method) {
    if constexpr (requires { method.isCreditCard(); }) return method.isCreditCard();
    else return false;
}

template <class T>
UserLists::RemoteUserDefaults remoteDefaults(const T& user) {
    UserLists::RemoteUserDefaults d;
    if constexpr (requires { user.defaultDeliveryAddressId(); }) d.deliveryAddressId = present(user.defaultDeliveryAddressId());
    if constexpr (requires { user.defaultInvoiceAddressId(); }) d.invoiceAddressId = present(user.defaultInvoiceAddressId());
    if constexpr (requires { user.defaultPaymentMethodId(); }) d.paymentMethodId = present(user.defaultPaymentMethodId());
    (void)user;
    return d;
}

// The local user remembers (and saves) the list last selected.
template <class U>
void rememberSelected(U& user, const ZDRData& id) {
    if constexpr (requires { user.setLastSelectedShoppingListId(std::optional<ZDRData>(id)); })
        user.setLastSelectedShoppingListId(std::optional<ZDRData>(id));
    else
        (void)user, (void)id;
}

template <class T>
std::vector<std::shared_ptr<T>> orEmpty(std::optional<std::vector<std::shared_ptr<T>>> loaded) {
    return loaded ? std::move(*loaded) : std::vector<std::shared_ptr<T>>{};
}

template <class T>
std::shared_ptr<T> firstWithId(const std::vector<std::shared_ptr<T>>& records, const std::optional<ZDRData>& id) {
    if (!id) return nullptr;
    for (const auto& record : records) {
        auto own = record ? recordId(*record) : std::nullopt;
        if (own && *own == *id) return record;
    }
    return nullptr;
}

// Queues a shopping list's write on the access's calls, with a copy of the list as it is now (the screen may go
// on changing the list before the write runs).
void storeListBehind(const std::shared_ptr<ResourceAccess>& ra, const ShoppingListPtr& list) {
    auto record = ResourceAccessCalls::copyOf(*ra, kResourceShoppingList, *list);
    if (!record) record = list;
    ra->calls().run([id = *list->id_(), record](ResourceAccess& store) {
        if (!store.storeShoppingListSynchronouslyWithId(id, *record)) SC_LOG_WNG("A shopping list could not be stored");
    });
}

// Queues a record's write (a copy as it is now) or, without a record, the deletion of the id, on the access's
// calls; what the store refuses is logged.
template <class T, class Store, class Delete>
void writeBehind(const std::shared_ptr<ResourceAccess>& ra, uint32_t resourceId, const ZDRData& id,
                 const std::shared_ptr<T>& record, Store store, Delete erase, const char* refused) {
    std::shared_ptr<T> copy;
    if (record) copy = ResourceAccessCalls::copyOf(*ra, resourceId, *record);
    if (record && !copy) copy = record;
    ra->calls().run([id, copy, store, erase, refused](ResourceAccess& stores) {
        bool done = copy ? store(stores, id, *copy) : erase(stores, id);
        if (!done) SC_LOG_WNG(refused);
    });
}

// A family read on the access's calls: its answer reaches `came` on a later turn of the main loop.
template <class T, class Read, class Came>
void readBehindWrites(const std::shared_ptr<ResourceAccess>& ra, UserListsFamilyRead& read,
                      const std::shared_ptr<UserLists*>& self, Read load, Came came) {
    const uint64_t asked = ++read.asked;
    read.loading = true;
    read.replaced = false;
    read.edits.clear();
    ra->calls().run([load](ResourceAccess& stores) -> std::optional<std::vector<std::shared_ptr<T>>> { return load(stores); },
                    std::weak_ptr<UserLists*>(self),
                    [asked, came](UserLists*& lists, std::optional<std::vector<std::shared_ptr<T>>> loaded) {
                        came(*lists, asked, std::move(loaded));
                    });
}

// Lays what changed since the read was asked over what it brought; false when the answer is not taken (a later
// read is on its way, or the family was replaced meanwhile).
template <class T>
bool takeRead(std::optional<std::vector<std::shared_ptr<T>>>& held, UserListsFamilyRead& read, uint64_t asked,
              std::optional<std::vector<std::shared_ptr<T>>> loaded, const char* unreadable) {
    if (asked != read.asked) return false;
    read.loading = false;
    auto edits = std::move(read.edits);
    read.edits.clear();
    if (read.replaced) {
        read.replaced = false;
        return false;
    }
    if (!loaded) SC_LOG_WNG(unreadable);
    auto list = orEmpty(std::move(loaded));
    std::erase(list, nullptr);
    const std::vector<std::shared_ptr<T>> current = held ? *held : std::vector<std::shared_ptr<T>>{};
    for (const auto& edit : edits) {
        const ZDRData& id = edit.first;  // named, not bound: a lambda may not capture a structured binding
        std::erase_if(list, [&](const std::shared_ptr<T>& record) { return recordId(*record) == id; });
        if (edit.second)
            if (auto record = firstWithId(current, std::optional<ZDRData>(id))) list.push_back(record);
    }
    held = std::move(list);
    return true;
}

// A change of one record in memory: replaced where its id is held, appended otherwise (none: removed).
template <class T>
void changeHeld(std::optional<std::vector<std::shared_ptr<T>>>& held, UserListsFamilyRead& read, const ZDRData& id,
                const std::shared_ptr<T>& record) {
    if (!held) held.emplace();
    auto at = std::find_if(held->begin(), held->end(), [&](const std::shared_ptr<T>& r) { return recordId(*r) == id; });
    if (record && at != held->end()) *at = record;
    else if (record) held->push_back(record);
    else if (at != held->end()) held->erase(at);
    if (read.loading) read.edits.emplace_back(id, bool(record));
}

// Newest first, orders without a date last (as the stores answer them).
void sortNewestFirst(std::vector<std::shared_ptr<Order>>& orders) {
    std::stable_sort(orders.begin(), orders.end(), [](const auto& a, const auto& b) {
        auto da = a->sortDate(), db = b->sortDate();
        if (!db) return bool(da);
        return da && da->seconds > db->seconds;
    });
}

// A family read now, on the calling thread, behind the writes queued before it: for the changes that must know
// the whole stored family (a new list's free id, an update that keeps what the device made) while its read has
// not arrived. A read on its way is not taken any more.
template <class T, class Load>
void readNow(const std::shared_ptr<ResourceAccess>& ra, std::optional<std::vector<std::shared_ptr<T>>>& held,
             UserListsFamilyRead& read, Load load) {
    ra->calls().drain();
    auto list = orEmpty(load(*ra));
    std::erase(list, nullptr);
    held = std::move(list);
    ++read.asked;
    read.loading = false;
    read.replaced = false;
    read.edits.clear();
}

void storeOrderBehind(const std::shared_ptr<ResourceAccess>& ra, const ZDRData& id, const std::shared_ptr<Order>& order) {
    writeBehind(ra, kResourceOrder, id, order,
                [](ResourceAccess& s, const ZDRData& key, const Order& o) { return s.storeOrderSynchronouslyWithId(key, o); },
                [](ResourceAccess& s, const ZDRData& key) { return s.deleteOrderSynchronouslyWithId(key); },
                "An order could not be written to its store");
}

void storeAddressBehind(const std::shared_ptr<ResourceAccess>& ra, const ZDRData& id, const std::shared_ptr<RAddress>& address) {
    writeBehind(ra, kResourceAddress, id, address,
                [](ResourceAccess& s, const ZDRData& key, const RAddress& a) { return s.storeAddressSynchronouslyWithId(key, a); },
                [](ResourceAccess& s, const ZDRData& key) { return s.deleteAddressSynchronouslyWithId(key); },
                "An address could not be written to its store");
}

void storePaymentMethodBehind(const std::shared_ptr<ResourceAccess>& ra, const ZDRData& id,
                              const std::shared_ptr<RPaymentMethod>& method) {
    writeBehind(ra, kResourcePaymentMethod, id, method,
                [](ResourceAccess& s, const ZDRData& key, const RPaymentMethod& m) { return s.storePaymentMethodSynchronouslyWithId(key, m); },
                [](ResourceAccess& s, const ZDRData& key) { return s.deletePaymentMethodSynchronouslyWithId(key); },
                "A payment method could not be written to its store");
}

constexpr const char* kEditedListsKey = "shoppingListsEditedOnDevice";

void sortByName(std::vector<ShoppingListPtr>& lists) {
    std::stable_sort(lists.begin(), lists.end(), [](const ShoppingListPtr& a, const ShoppingListPtr& b) {
        return a->caseInsensitiveNameCompare(*b) < 0;
    });
}

}  // namespace

UserLists::Environment UserLists::Environment::of(std::weak_ptr<ModelServices> services) {
    Environment env;
    env.ra = [services]() -> std::shared_ptr<ResourceAccess> {
        auto held = services.lock();
        return held ? held->ra() : nullptr;
    };
    env.rememberLastSelectedShoppingList = [services](const ZDRData& id) {
        auto held = services.lock();
        if (auto user = held ? held->lUser() : nullptr) rememberSelected(*user, id);
    };
    env.hasUserAccount = [services] {
        auto held = services.lock();
        auto config = held ? held->config() : nullptr;
        return config && config->getBoolean(1, "hasUserAccount");
    };
    env.remoteUserDefaults = [services] {
        auto held = services.lock();
        auto user = held ? held->rUser() : nullptr;
        return user ? remoteDefaults(*user) : RemoteUserDefaults{};
    };
    env.loadEditedListIds = [] {
        std::vector<ZDRData> ids;
        for (const auto& entry : platform::UserDefaults::standard()->arrayForKey(kEditedListsKey).value_or(platform::Value::Array{}))
            if (entry.isString())
                if (auto id = ZDRBase64Util::decodeBase64WithString(entry.string())) ids.push_back(*id);
        return ids;
    };
    env.saveEditedListIds = [](const std::vector<ZDRData>& ids) {
        platform::Value::Array entries;
        for (const auto& id : ids) entries.emplace_back(ZDRBase64Util::encodeBase64WithData(id));
        platform::UserDefaults::standard()->setObject(platform::Value(std::move(entries)), kEditedListsKey);
    };
    return env;
}

UserLists::UserLists(Environment environment) : env_(std::move(environment)) {}

// ---- Shopping lists

void UserLists::loadShoppingLists() {
    SC_ASSERT_MAIN_THREAD();
    auto ra = access();
    if (!ra) {
        shoppingLists_ = List<ShoppingList>{};
        shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
        return;
    }
    readBehindWrites<ShoppingList>(
        ra, shoppingListsRead_, self_, [](ResourceAccess& stores) { return stores.loadAllShoppingListsSynchronously(); },
        [](UserLists& lists, uint64_t asked, auto loaded) { lists.shoppingListsCame(asked, std::move(loaded)); });
}

void UserLists::shoppingListsCame(uint64_t asked, std::optional<List<ShoppingList>> loaded) {
    if (!takeRead(shoppingLists_, shoppingListsRead_, asked, std::move(loaded), "The stored shopping lists could not be read"))
        return;
    keepListsAwaitingIds();
    sortByName(*shoppingLists_);
    shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
}

UserLists::List<ShoppingList> UserLists::shoppingLists() {
    if (!shoppingLists_ && !shoppingListsRead_.loading) loadShoppingLists();
    return shoppingLists_.value_or(List<ShoppingList>{});
}

void UserLists::clearShoppingLists() { updateShoppingLists({}); }

// The shop's lists cannot be sent back (no service takes them), so the account's versions replace them. A
// shop list the user changed on the device would lose that change: its version is kept as a list of the
// device, under the original's name, and the user is told.
//
// | held list                          | after the update                                  |
// |------------------------------------|---------------------------------------------------|
// | made on the device                 | kept                                              |
// | the shop's, unchanged on the device| the account's version, or gone when not named     |
// | the shop's, changed on the device  | kept as a device list (new local id, not read-only), and the account's version beside it |
void UserLists::updateShoppingLists(List<ShoppingList> serverLists) {
    SC_ASSERT_MAIN_THREAD();
    auto ra = access();
    // The device's lists are kept: they must all be known, also those whose read has not arrived yet.
    if (ra && (!shoppingLists_ || shoppingListsRead_.loading)) {
        readNow(ra, shoppingLists_, shoppingListsRead_, [](ResourceAccess& stores) { return stores.loadAllShoppingListsSynchronously(); });
        settleAwaitingIds();
    }
    const auto held = shoppingLists_.value_or(List<ShoppingList>{});
    const auto& edited = editedListIds();
    std::vector<std::string> keptOnDevice;
    uint32_t count = uint32_t(held.size() + serverLists.size());
    for (const auto& list : held) {
        if (list->isLocal()) {
            serverLists.push_back(list);
        } else if (list->id_() && std::find(edited.begin(), edited.end(), *list->id_()) != edited.end()) {
            list->setId_(ShoppingList::localIdFromCount(++count));
            list->setReadOnly(false);
            serverLists.push_back(list);
            keptOnDevice.push_back(list->name());
        }
    }
    // The stores take the new set on the access's calls, in this order; the lists in memory are the set now.
    std::vector<ShoppingListPtr> kept;
    if (ra) ra->calls().run([](ResourceAccess& store) { store.deleteAllShoppingListsSynchronously(); });
    for (const auto& list : serverLists) {
        if (!list) continue;
        if (!list->id_() || list->id_()->size() == 0) {
            // A new list whose id is being chosen is written by its own call and kept below.
            if (!awaitingIdSlot(list)) SC_LOG_WNG("A shopping list without id is not stored");
            continue;
        }
        if (ra) storeListBehind(ra, list);
        // One list per id, as the store keeps it: the last one written.
        std::erase_if(kept, [&](const ShoppingListPtr& earlier) { return *earlier->id_() == *list->id_(); });
        kept.push_back(list);
    }
    if (!ra) kept.clear();  // nothing stored: the family reads empty, as without an access it always does
    setEditedListIds({});
    sortByName(kept);
    shoppingLists_ = std::move(kept);
    keepListsAwaitingIds();
    shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
    if (keptOnDevice.empty()) return;
    platform::log::write(platform::LogLevel::Info, std::to_string(keptOnDevice.size()) +
                                                       " shop list(s) changed on the device were kept as device lists");
    shoppingListsListeners_.notifyListeners([&](ShoppingListsListener& l) { l.shoppingListsKeptOnDevice(keptOnDevice); });
}

void UserLists::storeShoppingList(const std::shared_ptr<ShoppingList>& list) {
    SC_ASSERT_MAIN_THREAD();
    if (!list) return;
    auto ra = access();
    if (auto slot = awaitingIdSlot(list)) {
        // Stored again before its id came: written under the id the calls chose, behind the first write.
        if (shoppingLists_) sortByName(*shoppingLists_);
        if (ra) {
            auto record = ResourceAccessCalls::copyOf(*ra, kResourceShoppingList, *list);
            if (!record) record = list;
            ra->calls().run([slot, record](ResourceAccess& store) {
                if (*slot && !store.storeShoppingListSynchronouslyWithId(**slot, *record))
                    SC_LOG_WNG("A shopping list could not be stored");
            });
        }
        return;
    }
    if ((!list->id_() || list->id_()->size() == 0) && ra &&
        (!shoppingLists_ || shoppingListsRead_.loading || !awaitingIds_.empty())) {
        // A new list's id must be free among the stored lists, also those whose read has not arrived yet (and
        // those of other new lists whose ids are being chosen). The calls choose it behind the read, among the
        // lists stored then, and write the list under it; the list is held and shown meanwhile, and its id
        // comes on a later turn. Nothing waits, and a restart right after finds the list stored.
        if (!shoppingLists_ && !shoppingListsRead_.loading) loadShoppingLists();
        if (!shoppingLists_) shoppingLists_.emplace();
        shoppingLists_->push_back(list);
        sortByName(*shoppingLists_);
        auto slot = std::make_shared<std::optional<ZDRData>>();
        awaitingIds_.push_back({list, slot});
        auto copy = ResourceAccessCalls::copyOf(*ra, kResourceShoppingList, *list);
        ra->calls().run(
            [slot, copy, record = copy ? ShoppingListPtr(copy) : list](ResourceAccess& store) -> std::optional<ZDRData> {
                auto stored = orEmpty(store.loadAllShoppingListsSynchronously());
                std::erase(stored, nullptr);
                auto id = freeLocalListId(stored);
                if (!id) return std::nullopt;
                *slot = id;
                if (copy) copy->setId_(id);  // the list itself gets it on the main thread
                if (!store.storeShoppingListSynchronouslyWithId(*id, *record)) SC_LOG_WNG("A shopping list could not be stored");
                return id;
            },
            std::weak_ptr<UserLists*>(self_),
            [weakList = std::weak_ptr<ShoppingList>(list)](UserLists*& lists, std::optional<ZDRData> id) {
                if (auto list = weakList.lock()) lists->newListIdCame(list, std::move(id));
            });
        return;
    }
    if (!list->id_() || list->id_()->size() == 0) {
        if (!shoppingLists_) shoppingLists_.emplace();
        auto id = freeLocalListId(*shoppingLists_);
        if (!id) {
            platform::log::write(platform::LogLevel::Error,
                                 "shopping list not stored: the id generator gives only ids of stored lists");
            return;
        }
        list->setId_(std::move(id));
    }
    changeHeld(shoppingLists_, shoppingListsRead_, *list->id_(), list);
    sortByName(*shoppingLists_);
    // A shop's list stored from the device is the user's change: remembered, so that the next account
    // update keeps it.
    if (!list->isLocal()) {
        auto ids = editedListIds();
        if (std::find(ids.begin(), ids.end(), *list->id_()) == ids.end()) {
            ids.push_back(*list->id_());
            setEditedListIds(std::move(ids));
        }
    }
    if (env_.rememberLastSelectedShoppingList) env_.rememberLastSelectedShoppingList(*list->id_());
    if (ra) storeListBehind(ra, list);
}

void UserLists::newListIdCame(const std::shared_ptr<ShoppingList>& list, std::optional<ZDRData> id) {
    auto at = std::find_if(awaitingIds_.begin(), awaitingIds_.end(), [&](const AwaitingId& a) { return a.list == list; });
    if (at == awaitingIds_.end()) return;  // deleted meanwhile (its record too), or settled by an update
    awaitingIds_.erase(at);
    if (shoppingLists_) std::erase(*shoppingLists_, list);
    if (!id) {
        platform::log::write(platform::LogLevel::Error,
                             "shopping list not stored: the id generator gives only ids of stored lists");
        shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
        return;
    }
    list->setId_(id);
    // A read asked after the write brings the stored copy; the list itself, which the screen holds, wins.
    changeHeld(shoppingLists_, shoppingListsRead_, *id, list);
    sortByName(*shoppingLists_);
    if (env_.rememberLastSelectedShoppingList) env_.rememberLastSelectedShoppingList(*id);
}

std::shared_ptr<std::optional<ZDRData>> UserLists::awaitingIdSlot(const std::shared_ptr<ShoppingList>& list) const {
    for (const auto& awaiting : awaitingIds_)
        if (awaiting.list == list) return awaiting.slot;
    return nullptr;
}

void UserLists::settleAwaitingIds() {
    // Only after the calls were drained: what they wrote into the slots is seen here.
    auto awaiting = std::move(awaitingIds_);
    awaitingIds_.clear();
    for (const auto& entry : awaiting) {
        if (shoppingLists_) std::erase(*shoppingLists_, entry.list);
        if (!*entry.slot) {
            platform::log::write(platform::LogLevel::Error,
                                 "shopping list not stored: the id generator gives only ids of stored lists");
            continue;
        }
        entry.list->setId_(*entry.slot);
        changeHeld(shoppingLists_, shoppingListsRead_, **entry.slot, entry.list);
        if (env_.rememberLastSelectedShoppingList) env_.rememberLastSelectedShoppingList(**entry.slot);
    }
}

void UserLists::keepListsAwaitingIds() {
    if (awaitingIds_.empty()) return;
    if (!shoppingLists_) shoppingLists_.emplace();
    for (const auto& awaiting : awaitingIds_)
        if (std::find(shoppingLists_->begin(), shoppingLists_->end(), awaiting.list) == shoppingLists_->end())
            shoppingLists_->push_back(awaiting.list);
    sortByName(*shoppingLists_);
}

std::vector<ZDRData>& UserLists::editedListIds() {
    if (!editedListIds_) editedListIds_ = env_.loadEditedListIds ? env_.loadEditedListIds() : std::vector<ZDRData>{};
    return *editedListIds_;
}

void UserLists::setEditedListIds(std::vector<ZDRData> ids) {
    if (env_.saveEditedListIds && (!ids.empty() || !editedListIds().empty())) env_.saveEditedListIds(ids);
    editedListIds_ = std::move(ids);
}

void UserLists::deleteShoppingList(const std::shared_ptr<ShoppingList>& list) {
    SC_ASSERT_MAIN_THREAD();
    if (auto slot = awaitingIdSlot(list)) {
        // Deleted before its id came: the record the calls wrote goes, under the id they chose.
        std::erase_if(awaitingIds_, [&](const AwaitingId& a) { return a.list == list; });
        if (shoppingLists_) std::erase(*shoppingLists_, list);
        if (auto ra = access())
            ra->calls().run([slot](ResourceAccess& store) {
                if (*slot) store.deleteShoppingListSynchronouslyWithId(**slot);
            });
        shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
        return;
    }
    auto id = list ? recordId(*list) : std::nullopt;
    if (!id) return;
    changeHeld(shoppingLists_, shoppingListsRead_, *id, ShoppingListPtr());
    if (auto ra = access())
        ra->calls().run([id = *id](ResourceAccess& store) { store.deleteShoppingListSynchronouslyWithId(id); });
    shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
}

// ---- Orders

void UserLists::loadOrders() {
    SC_ASSERT_MAIN_THREAD();
    auto ra = access();
    if (!ra) {
        setOrders(List<Order>{});
        return;
    }
    readBehindWrites<Order>(ra, ordersRead_, self_, [](ResourceAccess& stores) { return stores.loadAllOrdersSynchronously(); },
                            [](UserLists& lists, uint64_t asked, auto loaded) { lists.ordersCame(asked, std::move(loaded)); });
}

void UserLists::ordersCame(uint64_t asked, std::optional<List<Order>> loaded) {
    auto held = orders_;
    if (!takeRead(held, ordersRead_, asked, std::move(loaded), "The stored orders could not be read")) return;
    sortNewestFirst(*held);
    setOrders(std::move(*held));
}

UserLists::List<Order> UserLists::orders() {
    if (!orders_ && !ordersRead_.loading) loadOrders();
    return orders_.value_or(List<Order>{});
}

void UserLists::clearOrders() { updateOrders({}); }

void UserLists::updateOrders(List<Order> orders) {
    SC_ASSERT_MAIN_THREAD();
    std::erase(orders, nullptr);
    // The server's set replaces the stored one: orders it no longer names must not come back on the next load.
    if (auto ra = access()) {
        ra->calls().run([](ResourceAccess& stores) { stores.deleteAllOrdersSynchronously(); });
        for (const auto& order : orders) {
            auto id = recordId(*order);
            if (id) storeOrderBehind(ra, *id, order);
            else SC_LOG_WNG("An order without id is not stored");
        }
    }
    if (ordersRead_.loading) ordersRead_.replaced = true;
    setOrders(std::move(orders));
}

void UserLists::storeOrder(const std::shared_ptr<Order>& order) {
    SC_ASSERT_MAIN_THREAD();
    auto id = order ? recordId(*order) : std::nullopt;
    if (!id) return;
    if (auto ra = access()) storeOrderBehind(ra, *id, order);
    auto held = orders_;
    changeHeld(held, ordersRead_, *id, order);
    sortNewestFirst(*held);
    setOrders(std::move(*held));
}

void UserLists::deleteOrder(const std::shared_ptr<Order>& order) {
    SC_ASSERT_MAIN_THREAD();
    auto id = order ? recordId(*order) : std::nullopt;
    if (!id) return;
    if (auto ra = access()) storeOrderBehind(ra, *id, nullptr);
    auto held = orders_;
    changeHeld(held, ordersRead_, *id, std::shared_ptr<Order>());
    setOrders(std::move(*held));
}

std::shared_ptr<Order> UserLists::findPendingOrder() {
    for (const auto& order : orders())
        if (orderState(*order) == kPendingOrderState) return order;
    return nullptr;
}

std::shared_ptr<Order> UserLists::pendingOrder() { return pendingOrder_; }

void UserLists::setOrders(List<Order> orders) {
    if (orders_ && *orders_ == orders) return;  // the same set of records
    orders_ = std::move(orders);
    setPendingOrder(findPendingOrder());
}

void UserLists::setPendingOrder(std::shared_ptr<Order> order) {
    if (order == pendingOrder_) return;
    pendingOrder_ = std::move(order);
    auto pending = pendingOrder_;
    pendingOrderListeners_.notifyListeners([&](PendingOrderListener& l) { l.updatedPendingOrder(pending); });
}

// ---- Addresses

void UserLists::loadAddresses() {
    SC_ASSERT_MAIN_THREAD();
    auto ra = access();
    if (!ra) {
        addresses_ = List<RAddress>{};
        addressesListeners_.notifyListeners([](AddressesListener& l) { l.addressesDidChange(); });
        return;
    }
    readBehindWrites<RAddress>(ra, addressesRead_, self_, [](ResourceAccess& stores) { return stores.loadAllAddressesSynchronously(); },
                               [](UserLists& lists, uint64_t asked, auto loaded) { lists.addressesCame(asked, std::move(loaded)); });
}

void UserLists::addressesCame(uint64_t asked, std::optional<List<RAddress>> loaded) {
    if (!takeRead(addresses_, addressesRead_, asked, std::move(loaded), "The stored addresses could not be read")) return;
    addressesListeners_.notifyListeners([](AddressesListener& l) { l.addressesDidChange(); });
}

UserLists::List<RAddress> UserLists::addresses() {
    if (!addresses_ && !addressesRead_.loading) loadAddresses();
    return addresses_.value_or(List<RAddress>{});
}

void UserLists::clearAddresses() { updateAddresses({}); }

void UserLists::updateAddresses(List<RAddress> addresses) {
    SC_ASSERT_MAIN_THREAD();
    std::erase(addresses, nullptr);
    List<RAddress> kept;
    auto ra = access();
    if (ra) ra->calls().run([](ResourceAccess& stores) { stores.deleteAllAddressesSynchronously(); });
    for (const auto& address : addresses) {
        auto id = recordId(*address);
        if (!id) continue;  // an address without id cannot be stored
        if (ra) storeAddressBehind(ra, *id, address);
        std::erase_if(kept, [&](const std::shared_ptr<RAddress>& earlier) { return recordId(*earlier) == id; });
        kept.push_back(address);
    }
    if (!ra) kept.clear();  // nothing stored: the family reads empty, as without an access it always does
    if (addressesRead_.loading) addressesRead_.replaced = true;
    addresses_ = std::move(kept);
    addressesListeners_.notifyListeners([](AddressesListener& l) { l.addressesDidChange(); });
}

void UserLists::storeAddress(const std::shared_ptr<RAddress>& address) {
    SC_ASSERT_MAIN_THREAD();
    auto id = address ? recordId(*address) : std::nullopt;
    if (!id) return;
    auto ra = access();
    if (!ra) return;  // nothing stored: the family reads empty
    storeAddressBehind(ra, *id, address);
    changeHeld(addresses_, addressesRead_, *id, address);
    addressesListeners_.notifyListeners([](AddressesListener& l) { l.addressesDidChange(); });
}

void UserLists::deleteAddress(const std::shared_ptr<RAddress>& address) {
    SC_ASSERT_MAIN_THREAD();
    auto id = address ? recordId(*address) : std::nullopt;
    if (!id) return;
    if (auto ra = access()) storeAddressBehind(ra, *id, nullptr);
    changeHeld(addresses_, addressesRead_, *id, std::shared_ptr<RAddress>());
    addressesListeners_.notifyListeners([](AddressesListener& l) { l.addressesDidChange(); });
}

// ---- Payment methods

void UserLists::loadPaymentMethods() {
    SC_ASSERT_MAIN_THREAD();
    auto ra = access();
    if (!ra) {
        paymentMethods_ = List<RPaymentMethod>{};
        paymentMethodsListeners_.notifyListeners([](PaymentMethodsListener& l) { l.paymentMethodsDidChange(); });
        return;
    }
    readBehindWrites<RPaymentMethod>(
        ra, paymentMethodsRead_, self_, [](ResourceAccess& stores) { return stores.loadAllPaymentMethodsSynchronously(); },
        [](UserLists& lists, uint64_t asked, auto loaded) { lists.paymentMethodsCame(asked, std::move(loaded)); });
}

void UserLists::paymentMethodsCame(uint64_t asked, std::optional<List<RPaymentMethod>> loaded) {
    if (!takeRead(paymentMethods_, paymentMethodsRead_, asked, std::move(loaded), "The stored payment methods could not be read"))
        return;
    paymentMethodsListeners_.notifyListeners([](PaymentMethodsListener& l) { l.paymentMethodsDidChange(); });
}

UserLists::List<RPaymentMethod> UserLists::paymentMethods() {
    if (!paymentMethods_ && !paymentMethodsRead_.loading) loadPaymentMethods();
    return paymentMethods_.value_or(List<RPaymentMethod>{});
}

void UserLists::clearPaymentMethods() { updatePaymentMethods({}); }

void UserLists::updatePaymentMethods(List<RPaymentMethod> methods) {
    SC_ASSERT_MAIN_THREAD();
    std::erase(methods, nullptr);
    auto ra = access();
    // Without user accounts the cards entered on the device exist nowhere else: they must all be known, also
    // those whose read has not arrived yet.
    if (!(env_.hasUserAccount && env_.hasUserAccount())) {
        if (ra && (!paymentMethods_ || paymentMethodsRead_.loading))
            readNow(ra, paymentMethods_, paymentMethodsRead_,
                    [](ResourceAccess& stores) { return stores.loadAllPaymentMethodsSynchronously(); });
        for (const auto& held : paymentMethods_.value_or(List<RPaymentMethod>{}))
            if (isCreditCard(*held)) methods.push_back(held);
    }
    List<RPaymentMethod> kept;
    if (ra) ra->calls().run([](ResourceAccess& stores) { stores.deleteAllPaymentMethodsSynchronously(); });
    for (const auto& method : methods) {
        auto id = recordId(*method);
        if (!id) continue;  // a method without id cannot be stored
        if (ra) storePaymentMethodBehind(ra, *id, method);
        std::erase_if(kept, [&](const std::shared_ptr<RPaymentMethod>& earlier) { return recordId(*earlier) == id; });
        kept.push_back(method);
    }
    if (!ra) kept.clear();  // nothing stored: the family reads empty, as without an access it always does
    if (paymentMethodsRead_.loading) paymentMethodsRead_.replaced = true;
    paymentMethods_ = std::move(kept);
    paymentMethodsListeners_.notifyListeners([](PaymentMethodsListener& l) { l.paymentMethodsDidChange(); });
}

void UserLists::storePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) {
    SC_ASSERT_MAIN_THREAD();
    auto id = method ? recordId(*method) : std::nullopt;
    if (!id) return;
    auto ra = access();
    if (!ra) return;  // nothing stored: the family reads empty
    storePaymentMethodBehind(ra, *id, method);
    changeHeld(paymentMethods_, paymentMethodsRead_, *id, method);
    paymentMethodsListeners_.notifyListeners([](PaymentMethodsListener& l) { l.paymentMethodsDidChange(); });
}

void UserLists::deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) {
    SC_ASSERT_MAIN_THREAD();
    auto id = method ? recordId(*method) : std::nullopt;
    if (!id) return;
    if (auto ra = access()) storePaymentMethodBehind(ra, *id, nullptr);
    changeHeld(paymentMethods_, paymentMethodsRead_, *id, std::shared_ptr<RPaymentMethod>());
    paymentMethodsListeners_.notifyListeners([](PaymentMethodsListener& l) { l.paymentMethodsDidChange(); });
}

// ---- Look-ups

std::shared_ptr<RAddress> UserLists::addressForId(const std::optional<ZDRData>& id) {
    return firstWithId(addresses(), present(id));
}

std::shared_ptr<RPaymentMethod> UserLists::paymentMethodForId(const std::optional<ZDRData>& id) {
    return firstWithId(paymentMethods(), present(id));
}

std::shared_ptr<RAddress> UserLists::defaultDeliveryAddress() {
    return env_.remoteUserDefaults ? addressForId(env_.remoteUserDefaults().deliveryAddressId) : nullptr;
}

std::shared_ptr<RAddress> UserLists::defaultInvoiceAddress() {
    return env_.remoteUserDefaults ? addressForId(env_.remoteUserDefaults().invoiceAddressId) : nullptr;
}

std::shared_ptr<RPaymentMethod> UserLists::defaultPaymentMethod() {
    return env_.remoteUserDefaults ? paymentMethodForId(env_.remoteUserDefaults().paymentMethodId) : nullptr;
}

bool UserLists::hasExtraDeliveryAddress() {
    if (addresses().empty()) return false;
    auto defaults = env_.remoteUserDefaults ? env_.remoteUserDefaults() : RemoteUserDefaults{};
    auto invoice = present(defaults.invoiceAddressId);
    return !(invoice && defaults.deliveryAddressId && *invoice == *defaults.deliveryAddressId);
}

// ---- Listeners

platform::Subscription UserLists::addLoginListener(const std::shared_ptr<LoginListener>& l) { return loginListeners_.addListener(l); }
platform::Subscription UserLists::addConsignmentsAndBuildingsListener(const std::shared_ptr<ConsignmentsAndBuildingsListener>& l) {
    return consignmentsAndBuildingsListeners_.addListener(l);
}
platform::Subscription UserLists::addShoppingListsListener(const std::shared_ptr<ShoppingListsListener>& l) {
    return shoppingListsListeners_.addListener(l);
}
platform::Subscription UserLists::addPendingOrderListener(const std::shared_ptr<PendingOrderListener>& l) {
    return pendingOrderListeners_.addListener(l);
}
platform::Subscription UserLists::addAddressesListener(const std::shared_ptr<AddressesListener>& l) { return addressesListeners_.addListener(l); }
platform::Subscription UserLists::addPaymentMethodsListener(const std::shared_ptr<PaymentMethodsListener>& l) {
    return paymentMethodsListeners_.addListener(l);
}

void UserLists::notifyDidLogin() { loginListeners_.notifyListeners([](LoginListener& l) { l.didLogin(); }); }
void UserLists::notifyDidLogout() { loginListeners_.notifyListeners([](LoginListener& l) { l.didLogout(); }); }
void UserLists::notifyConsignmentsAndBuildingsDidChange() {
    consignmentsAndBuildingsListeners_.notifyListeners(
        [](ConsignmentsAndBuildingsListener& l) { l.consignmentsAndBuildingsDidChange(); });
}
