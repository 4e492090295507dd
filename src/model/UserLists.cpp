#include "model/UserLists.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include "config/ViewHost.h"
#include "config/ZDRShopConfig.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "model/ModelServices.h"
#include "foundation/ZDRBase64Util.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceIds.h"
#include "model/User.h"
#include "model/ZDRIdGenerator.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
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

// A local id for an order the shop named none for, that no held order has (tried as the list ids above).
std::optional<ZDRData> freeLocalOrderId(const std::vector<std::shared_ptr<Order>>& held) {
    const uint32_t first = uint32_t(held.size()) + 1;
    for (uint32_t number = first; number < first + uint32_t(held.size()) + 8; ++number) {
        ZDRData id = ZDRIdGenerator::instance()->localIdFromUInteger(number);
        bool taken = std::any_of(held.begin(), held.end(), [&](const auto& order) {
            return order && order->orderId() && *order->orderId() == id;
        });
        if (!taken && id.size() > 0) return id;
    }
    return std::nullopt;
}

// An order's date as the record keeps it (whole milliseconds), so that an order read back compares equal.
int64_t userListsOrderMillis(const Order& order) { return int64_t(std::llround(order.timestamp() * 1000.0)); }

// An order under a local id that none of an update's orders (name and date) stands for.
bool isKeptLocalOrder(const Order& order, const std::vector<std::pair<std::optional<std::string>, int64_t>>& update) {
    if (!order.orderId() || !ZDRIdGenerator::isLocalId(*order.orderId())) return false;
    const std::pair<std::optional<std::string>, int64_t> own(order.name(), userListsOrderMillis(order));
    return std::find(update.begin(), update.end(), own) == update.end();
}

// Whether an order kept under its bare id by an earlier version is the earlier record of `keyed`, an order of the
// same number kept under its shop's key: its note names that shop, or, without a note, it is of the same date. A
// bare order without a note may be another shop's order of that number (shops number alike): the date, which
// stays while the order's state and name change, tells the same order from another one.
bool isBareRecordOf(const Order& bare, const Order& keyed, const std::map<std::string, uint32_t>& notes,
                    const std::string& note) {
    if (bare.shopId() || !keyed.shopId() || !bare.orderId() || bare.orderId() != keyed.orderId()) return false;
    const auto noted = notes.find(note);
    if (noted != notes.end()) return noted->second == *keyed.shopId();
    return userListsOrderMillis(bare) == userListsOrderMillis(keyed);
}

std::optional<ZDRData> present(const ZDRData& id) { return id.size() ? std::optional<ZDRData>(id) : std::nullopt; }
std::optional<ZDRData> present(const std::optional<ZDRData>& id) { return id && id->size() ? id : std::nullopt; }

// The id a record is stored under: lists, addresses and payment methods their id, orders their shop's key of
// their order id (the bare order id for an order that names no shop).
template <class T>
std::optional<ZDRData> recordId(const T& record) {
    if constexpr (requires { record.orderId(); }) return present(record.orderId()) ? record.storedKey() : std::nullopt;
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

// The shop the local user has selected; none (User::kNoShop) while it has none.
constexpr uint32_t kNoSelectedShop = 0xFFFFFFFF;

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

// What each family is stored as and how its records are written, deleted and named.
size_t familyIndex(const ShoppingList*) { return 0; }
size_t familyIndex(const Order*) { return 1; }
size_t familyIndex(const RAddress*) { return 2; }
size_t familyIndex(const RPaymentMethod*) { return 3; }
uint32_t resourceOf(const ShoppingList*) { return kResourceShoppingList; }
uint32_t resourceOf(const Order*) { return kResourceOrder; }
uint32_t resourceOf(const RAddress*) { return kResourceAddress; }
uint32_t resourceOf(const RPaymentMethod*) { return kResourcePaymentMethod; }
bool storeRecord(ResourceAccess& s, const ZDRData& id, const ShoppingList& r) { return s.storeShoppingListSynchronouslyWithId(id, r); }
bool storeRecord(ResourceAccess& s, const ZDRData& id, const Order& r) { return s.storeOrderSynchronouslyWithId(id, r); }
bool storeRecord(ResourceAccess& s, const ZDRData& id, const RAddress& r) { return s.storeAddressSynchronouslyWithId(id, r); }
bool storeRecord(ResourceAccess& s, const ZDRData& id, const RPaymentMethod& r) { return s.storePaymentMethodSynchronouslyWithId(id, r); }
bool deleteRecord(ResourceAccess& s, const ZDRData& id, const ShoppingList*) { return s.deleteShoppingListSynchronouslyWithId(id); }
bool deleteRecord(ResourceAccess& s, const ZDRData& id, const Order*) { return s.deleteOrderSynchronouslyWithId(id); }
bool deleteRecord(ResourceAccess& s, const ZDRData& id, const RAddress*) { return s.deleteAddressSynchronouslyWithId(id); }
bool deleteRecord(ResourceAccess& s, const ZDRData& id, const RPaymentMethod*) { return s.deletePaymentMethodSynchronouslyWithId(id); }
std::string named(const ShoppingList& list) { return "the shopping list \u201c" + list.name() + "\u201d"; }
std::string named(const Order&) { return "an order"; }
std::string named(const RAddress&) { return "an address"; }
std::string named(const RPaymentMethod&) { return "a payment method"; }

std::string unsavedPhrase(const UserListsUnsaved& unsaved) {
    return unsaved.deletion ? "the removal of " + unsaved.what : unsaved.what;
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
// A record whose last write or deletion the store refused wins too: memory holds what the user left, the read
// what the store kept.
template <class T, class Marks>
bool takeRead(std::optional<std::vector<std::shared_ptr<T>>>& held, UserListsFamilyRead& read, uint64_t asked,
              std::optional<std::vector<std::shared_ptr<T>>> loaded, const Marks& marks, const char* unreadable,
              bool storeLost = false) {
    if (asked != read.asked) return false;
    read.loading = false;
    auto edits = std::move(read.edits);
    read.edits.clear();
    if (read.replaced) {
        read.replaced = false;
        return false;
    }
    if (!loaded) {
        SC_LOG_WNG(unreadable);
        // A read that failed tells nothing of what is stored: what memory held (the last read and the changes
        // since, the edits made during this read among them) stays. An empty family in its place would hide the
        // user's records, and the next update, which writes the whole family anew, would delete those it keeps
        // (the lists made on the device, the cards entered on it).
        if (held) return true;
    } else {
        read.known = true;
    }
    auto list = orEmpty(std::move(loaded));
    std::erase(list, nullptr);
    const std::vector<std::shared_ptr<T>> current = held ? *held : std::vector<std::shared_ptr<T>>{};
    for (const auto& edit : edits) {
        const ZDRData& id = edit.first;  // named, not bound: a lambda may not capture a structured binding
        std::erase_if(list, [&](const std::shared_ptr<T>& record) { return recordId(*record) == id; });
        if (edit.second)
            if (auto record = firstWithId(current, std::optional<ZDRData>(id))) list.push_back(record);
    }
    for (const auto& unsaved : marks.marked()) {
        std::erase_if(list, [&](const std::shared_ptr<T>& record) { return recordId(*record) == unsaved.key; });
        if (!unsaved.deletion)
            if (auto record = firstWithId(current, std::optional<ZDRData>(unsaved.key))) list.push_back(record);
    }
    // The store lost records while this read was out: those memory holds that the read does not bring stand for
    // them (a record removed meanwhile is no longer held).
    if (storeLost)
        for (const auto& record : current)
            if (auto id = recordId(*record); id && !firstWithId(list, id)) list.push_back(record);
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

// An order's name as the shop numbers it: the text before its trailing digits, and those digits without
// leading zeros (empty when the name ends in none).
struct OrderNumbering {
    std::string_view stem, number;
};
OrderNumbering orderNumbering(const Order& order) {
    const std::string_view name = order.name() ? std::string_view(*order.name()) : std::string_view();
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    size_t significant = digits;
    while (significant + 1 < name.size() && name[significant] == '0') ++significant;
    return {name.substr(0, digits), name.substr(significant)};
}

// Newest first, orders without a date last (as the stores answer them). A shop that dates its orders by the day
// gives the day's orders one date, and the stores hand them back by id, which put a day's first order on top.
// The record keeps no time of such an order; the shop's number is what tells the later one: of two orders of one
// date whose names share their text before the number, the higher number comes first. Names of other texts go
// by that text, so the order is the same at every load.
void sortNewestFirst(std::vector<std::shared_ptr<Order>>& orders) {
    std::stable_sort(orders.begin(), orders.end(), [](const auto& a, const auto& b) {
        auto da = a->sortDate(), db = b->sortDate();
        if (!db) return bool(da);
        if (!da) return false;
        if (da->seconds != db->seconds) return da->seconds > db->seconds;
        const OrderNumbering na = orderNumbering(*a), nb = orderNumbering(*b);
        if (na.stem != nb.stem) return na.stem < nb.stem;
        if (na.number.size() != nb.number.size()) return na.number.size() > nb.number.size();
        return na.number > nb.number;
    });
}

constexpr const char* kEditedListsKey = "shoppingListsEditedOnDevice";
constexpr const char* kOrderShopsKey = "orderShops";

std::string orderShopKey(const ZDRData& id) { return std::string(id.view()); }

// Whether an account update of `shop` leaves the order alone as another shop's. An order kept under its shop's
// key says whose it is (before the shop is known every such order is another's); one kept under its bare id is
// another's when its note (among `notedElsewhere`) says so.
bool isAnotherShopsOrder(const Order& order, uint32_t shop, const std::set<std::string>& notedElsewhere) {
    if (order.shopId()) return shop == kNoSelectedShop || *order.shopId() != shop;
    auto id = recordId(order);
    return id && notedElsewhere.count(orderShopKey(*id));
}

// Whether an account update leaves alone an order an earlier version kept under its bare id without a note
// (`noted` holds every note's id). Whose it is cannot be told, and it is the user's only record of it: it stays
// unless the update brings that order itself (its number and date), whose record under the shop's key replaces it.
// Before the shop is known an update's own orders are kept under their bare ids: the update's set replaces them.
bool isUnclaimedBareOrder(const Order& order, uint32_t shop, const std::set<std::string>& noted,
                          const std::vector<std::pair<ZDRData, int64_t>>& updateIds) {
    if (shop == kNoSelectedShop || order.shopId() || !order.orderId() || noted.count(orderShopKey(*order.orderId())))
        return false;
    const std::pair<ZDRData, int64_t> own(*order.orderId(), userListsOrderMillis(order));
    return std::find(updateIds.begin(), updateIds.end(), own) == updateIds.end();
}

void sortByName(std::vector<ShoppingListPtr>& lists) {
    std::stable_sort(lists.begin(), lists.end(), [](const ShoppingListPtr& a, const ShoppingListPtr& b) {
        return a->caseInsensitiveNameCompare(*b) < 0;
    });
}

// Deletes the stored records of a family that an update writes anew: all of them (`all`), or only those that read,
// so that one this version cannot read (perhaps made on this device, existing nowhere else) stays stored. Stored
// records that cannot be read at all are left, and the update's are written beside them.
template <class Load, class DeleteAll, class DeleteOne>
void deleteStoredThatRead(bool all, const std::string& family, Load load, DeleteAll deleteAll, DeleteOne deleteOne) {
    if (all) {
        deleteAll();
        return;
    }
    auto stored = load();
    if (!stored) {
        SC_LOG_WNG("The stored " + family + " could not be read: the account's " + family + " are written beside them");
        return;
    }
    for (const auto& record : *stored) deleteOne(record);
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
    env.isBidiSynchronized = [services] {
        auto held = services.lock();
        return held && held->isBidiSynchronized();
    };
    // The bars ask for the pending order as the application starts: the view host answers without waiting for
    // the profile's read (no shop until it has arrived), where asking the profile would make the main thread wait.
    env.shopId = [] {
        auto view = config::ViewHost::current();
        return view ? view->shopId() : kNoSelectedShop;
    };
    // The profile keeps the keys of the shops offered, replaced with every shop list taken. It is asked only
    // once the view host names a shop: the profile that answered is held then, and lUser() answers at once.
    env.offeredShops = [services]() -> std::optional<std::vector<uint32_t>> {
        auto view = config::ViewHost::current();
        if (!view || view->shopId() == kNoSelectedShop) return std::nullopt;
        auto held = services.lock();
        auto user = held ? held->lUser() : nullptr;
        // No shop offered is no list known: the notes stay as they are.
        if (!user || user->shopKeys().empty()) return std::nullopt;
        std::vector<uint32_t> ids;
        for (const auto& key : user->shopKeys()) ids.push_back(key.shopId);
        return ids;
    };
    env.loadOrderShops = [] {
        std::map<std::string, uint32_t> shops;
        for (const auto& [key, shop] : platform::UserDefaults::standard()->dictionaryForKey(kOrderShopsKey).value_or(platform::Value::Dictionary{}))
            if (auto id = ZDRBase64Util::decodeBase64WithString(key); id && shop.isNumber())
                shops[orderShopKey(*id)] = uint32_t(shop.toInt());
        return shops;
    };
    env.saveOrderShops = [](const std::map<std::string, uint32_t>& shops) {
        platform::Value::Dictionary entries;
        for (const auto& [id, shop] : shops)
            entries.emplace(ZDRBase64Util::encodeBase64WithData(ZDRData::copyOf(std::string_view(id))), platform::Value(int64_t(shop)));
        platform::UserDefaults::standard()->setObject(platform::Value(std::move(entries)), kOrderShopsKey);
    };
    env.saveEditedListIds = [](const std::vector<ZDRData>& ids) {
        platform::Value::Array entries;
        for (const auto& id : ids) entries.emplace_back(ZDRBase64Util::encodeBase64WithData(id));
        platform::UserDefaults::standard()->setObject(platform::Value(std::move(entries)), kEditedListsKey);
    };
    return env;
}

UserLists::UserLists(Environment environment) : env_(std::move(environment)) {
    // Losses noted before are of stores not read yet: their loads bring what the stores kept.
    std::vector<ZDRDomainRepair::DeviceDataLoss> before;
    watchingLosses_ = ZDRDomainRepair::watchLosses(
        [weak = std::weak_ptr<UserLists*>(self_)](const ZDRDomainRepair::DeviceDataLoss& loss) {
            // Kept aside, the records come back at a later start; brought back, they were read at the store's
            // opening, before a load.
            if (loss.records != ZDRDomainRepair::DeviceDataLoss::Records::Lost) return;
            Family family;
            switch (loss.resourceId) {
                case kResourceShoppingList: family = kListsFamily; break;
                case kResourceOrder: family = kOrdersFamily; break;
                case kResourcePaymentMethod: family = kPaymentMethodsFamily; break;
                default: return;  // the addresses are the account's: the shop sends them again
            }
            platform::MainLoop::post(weak, [family](UserLists*& lists) { lists->storeLost(family); });
        },
        before);
}

UserLists::~UserLists() { ZDRDomainRepair::unwatchLosses(watchingLosses_); }

// ---- A store that lost records while they are held

void UserLists::storeLost(Family family) {
    SC_ASSERT_MAIN_THREAD();
    // Where the shop's sync holds these records both ways, the sync and a logout write their stores too: memory may
    // still hold a record one of them deleted (or a logged-out account's), which a write-back would bring back or
    // hand to the next user. The sync brings back what the shop holds; nothing is written from memory.
    if (env_.isBidiSynchronized && env_.isBidiSynchronized()) {
        SC_LOG_WNG("A store of the user's records lost some: the shop's sync brings them back");
        lostWhileLoading_[family] = false;
        return;
    }
    const UserListsFamilyRead& read = family == kListsFamily    ? shoppingListsRead_
                                      : family == kOrdersFamily ? ordersRead_
                                                                : paymentMethodsRead_;
    // While a read is out the records in memory are the changes made since (written already): its answer lays
    // the held set over what it brings, then all is written.
    if (read.loading) {
        lostWhileLoading_[family] = true;
        return;
    }
    auto ra = access();
    if (!ra) return;
    switch (family) {
        case kListsFamily:
            writeHeldAgain(shoppingLists_);
            // A new list written by the call that chose its id lost that record too: written again under that id.
            for (const auto& awaiting : awaitingIds_)
                if (!awaiting.unread) writeListAwaitingId(ra, awaiting.slot, awaiting.list);
            break;
        case kOrdersFamily: writeHeldAgain(orders_); break;
        case kPaymentMethodsFamily: writeHeldAgain(paymentMethods_); break;
        default: break;
    }
}

template <class T>
void UserLists::writeHeldAgain(const std::optional<List<T>>& held) {
    if (!held || held->empty()) return;
    SC_LOG_WNG("A store of the user's records lost some: the " + std::to_string(held->size()) +
               " records held of it are written again");
    for (const auto& record : *held)
        if (auto id = record ? recordId(*record) : std::nullopt) writeRecord(*id, record, named(*record));
}

void UserLists::writeBackAfterRead(Family family, const UserListsFamilyRead& read) {
    if (!read.loading && std::exchange(lostWhileLoading_[family], false)) storeLost(family);
}

// ---- Writes, and the ones the store refused

template <class T>
void UserLists::writeRecord(const ZDRData& id, const std::shared_ptr<T>& record, std::string what, bool retry) {
    auto ra = access();
    if (!ra) return;  // nothing is stored without an access (the families read empty then)
    const auto family = Family(familyIndex(static_cast<const T*>(nullptr)));
    UserListsUnsaved sent{id, !record, std::move(what)};
    const uint64_t call = marks_[family].send(id);
    // Written as it is now, while the record in memory may change before the write runs.
    std::shared_ptr<T> copy;
    if (record) copy = ResourceAccessCalls::copyOf(*ra, resourceOf(static_cast<const T*>(nullptr)), *record);
    if (record && !copy) copy = record;
    ra->calls().run(
        [id, copy](ResourceAccess& stores) {
            return copy ? storeRecord(stores, id, *copy) : deleteRecord(stores, id, static_cast<const T*>(nullptr));
        },
        std::weak_ptr<UserLists*>(self_),
        [family, call, sent = std::move(sent), retry](UserLists*& lists, bool done) {
            lists->writeAnswered(family, call, sent, done, retry);
        });
}

void UserLists::writeAnswered(Family family, uint64_t call, const UserListsUnsaved& sent, bool done, bool retry) {
    SC_ASSERT_MAIN_THREAD();
    if (!done) SC_LOG_WNG("The store refused " + unsavedPhrase(sent) + "; it is kept and written again later");
    marks_[family].answered(call, sent.key, done ? std::nullopt : std::optional<UserListsUnsaved>(sent));
    if (done && !retry) writeUnsavedAgain();
    unsavedChanged();
}

void UserLists::chosenIdWriteAnswered(const std::optional<ZDRData>& id, UserListsUnsaved sent, bool done) {
    SC_ASSERT_MAIN_THREAD();
    if (!id) return;
    sent.key = *id;
    if (!done) SC_LOG_WNG("The store refused " + unsavedPhrase(sent) + "; it is kept and written again later");
    auto& marks = marks_[kListsFamily];
    if (!marks.isOut(*id)) {  // a later call of the id decides otherwise
        if (done) marks.forget(*id);
        else marks.mark(std::move(sent));
    }
    if (done) writeUnsavedAgain();
    unsavedChanged();
}

// Only the latest state of each marked record is written: memory's record under the id, or the deletion when
// the mark was one. A marked write whose record memory no longer holds was followed by a change that decides.
template <class T>
void UserLists::writeMarkedAgain(const std::optional<List<T>>& held) {
    auto& marks = marks_[familyIndex(static_cast<const T*>(nullptr))];
    const auto marked = marks.marked();
    for (const auto& unsaved : marked) {
        if (marks.isOut(unsaved.key)) continue;  // its answer decides
        if (unsaved.deletion) {
            writeRecord(unsaved.key, std::shared_ptr<T>(), unsaved.what, true);
        } else if (auto record = held ? firstWithId(*held, std::optional<ZDRData>(unsaved.key)) : nullptr) {
            writeRecord(unsaved.key, record, named(*record), true);
        } else {
            marks.forget(unsaved.key);
        }
    }
    unsavedChanged();
}

void UserLists::writeUnsavedAgain() {
    SC_ASSERT_MAIN_THREAD();
    writeMarkedAgain(shoppingLists_);
    if (auto ra = access()) chooseUnreadListIdsAgain(ra);
    writeMarkedAgain(orders_);
    writeMarkedAgain(addresses_);
    writeMarkedAgain(paymentMethods_);
}

bool UserLists::hasUnsavedChanges() const {
    return std::any_of(marks_.begin(), marks_.end(), [](const Marks& marks) { return !marks.empty(); }) ||
           std::any_of(awaitingIds_.begin(), awaitingIds_.end(), [](const AwaitingId& a) { return a.unread; });
}

bool UserLists::hasUnsavedShoppingLists() const {
    return !marks_[kListsFamily].empty() ||
           std::any_of(awaitingIds_.begin(), awaitingIds_.end(), [](const AwaitingId& a) { return a.unread; });
}

bool UserLists::hasUnsavedAccountRecords() const {
    return !marks_[kOrdersFamily].empty() || !marks_[kAddressesFamily].empty() || !marks_[kPaymentMethodsFamily].empty();
}

// "Not stored yet: the shopping list “Weekend”, the removal of an address. They are kept and written again
// later." Told when what stays unsaved changed, not on every answer.
void UserLists::unsavedChanged() {
    platform::ErrorPtr now;
    if (hasUnsavedChanges()) {
        std::string what;
        for (const auto& marks : marks_)
            for (const auto& unsaved : marks.marked()) what += (what.empty() ? "" : ", ") + unsavedPhrase(unsaved);
        for (const auto& awaiting : awaitingIds_)
            if (awaiting.unread) what += (what.empty() ? "" : ", ") + named(*awaiting.list);
        now = platform::makeError("ZDRStorageError", 100120,
                                  "Not stored yet: " + what + ". They are kept and written again later.");
    }
    if (!unsavedErrorChanged(lastStoreError_, std::move(now))) return;
    storeListeners_.notifyListeners([&](UserListsStoreListener& l) { l.userListsStoreChanged(lastStoreError_); });
}

platform::Subscription UserLists::addStoreListener(const std::shared_ptr<UserListsStoreListener>& listener) {
    SC_ASSERT_MAIN_THREAD();
    return storeListeners_.addListener(listener);
}

// ---- Shopping lists

void UserLists::loadShoppingLists() {
    SC_ASSERT_MAIN_THREAD();
    auto ra = access();
    if (!ra) {
        shoppingLists_ = List<ShoppingList>{};
        shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
        return;
    }
    writeMarkedAgain(shoppingLists_);  // the load is an occasion, and the read comes behind these writes
    readBehindWrites<ShoppingList>(
        ra, shoppingListsRead_, self_, [](ResourceAccess& stores) { return stores.loadAllShoppingListsSynchronously(); },
        [](UserLists& lists, uint64_t asked, auto loaded) { lists.shoppingListsCame(asked, std::move(loaded)); });
    chooseUnreadListIdsAgain(ra);
}

void UserLists::shoppingListsCame(uint64_t asked, std::optional<List<ShoppingList>> loaded) {
    const bool taken = takeRead(shoppingLists_, shoppingListsRead_, asked, std::move(loaded), marks_[kListsFamily],
                                "The stored shopping lists could not be read", lostWhileLoading_[kListsFamily]);
    if (!taken) {
        writeBackAfterRead(kListsFamily, shoppingListsRead_);
        return;
    }
    keepListsAwaitingIds();
    sortByName(*shoppingLists_);
    if (pendingServerLists_ && !shoppingListsRead_.known) {
        // Applied now, the account's set would replace stored lists this read could not bring.
        SC_LOG_WNG("The account's shopping lists wait until the stored lists can be read");
    } else if (pendingServerLists_) {
        // The account update that waited for the device's lists (it tells the listeners) writes the whole family.
        lostWhileLoading_[kListsFamily] = false;
        auto serverLists = std::move(*pendingServerLists_);
        pendingServerLists_.reset();
        applyServerLists(std::move(serverLists));
        return;
    }
    writeBackAfterRead(kListsFamily, shoppingListsRead_);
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
    // The device's lists are kept: they must all be known, also those whose read has not arrived yet. The
    // update waits for the read (the last one asked wins) instead of reading here.
    if (access() && (!shoppingListsRead_.known || shoppingListsRead_.loading)) {
        pendingServerLists_ = std::move(serverLists);
        if (!shoppingListsRead_.loading) loadShoppingLists();
        return;
    }
    pendingServerLists_.reset();
    applyServerLists(std::move(serverLists));
}

void UserLists::applyServerLists(List<ShoppingList> serverLists) {
    auto ra = access();
    const auto held = shoppingLists_.value_or(List<ShoppingList>{});
    const auto& edited = editedListIds();
    std::vector<std::string> keptOnDevice;
    // Taken before a shop list changed on the device takes a local id below.
    std::vector<ZDRData> heldShopIds;
    for (const auto& list : held)
        if (list->id_() && !list->isLocal()) heldShopIds.push_back(*list->id_());
    for (const auto& list : held) {
        if (list->isLocal()) {
            serverLists.push_back(list);
        } else if (list->id_() && std::find(edited.begin(), edited.end(), *list->id_()) != edited.end()) {
            // Its new id must be free among every list kept (a generator counting the lists may give the count
            // of a device list still held, whose record this one would then replace).
            std::vector<ShoppingListPtr> taken(held);
            taken.insert(taken.end(), serverLists.begin(), serverLists.end());
            auto id = freeLocalListId(taken);
            if (!id) {
                platform::log::write(platform::LogLevel::Error, "shop list changed on the device not kept: the id "
                                                                "generator gives only ids of held lists");
                continue;
            }
            list->setId_(std::move(id));
            list->setReadOnly(false);
            serverLists.push_back(list);
            keptOnDevice.push_back(list->name());
        }
    }
    // The stores take the new set on the access's calls, in this order; the lists in memory are the set now.
    // It is the whole family: what was marked is covered by it.
    std::vector<ShoppingListPtr> kept;
    marks_[kListsFamily].clear();
    // The shop's lists go; the device's stay, also one whose record could not be read (the read left it out, and
    // the version that wrote it still reads it): every list of the device memory holds is written below.
    if (ra)
        ra->calls().run([heldShopIds](ResourceAccess& store) {
            auto stored = store.loadAllShoppingListIdsSynchronously();
            if (!stored) SC_LOG_WNG("The stored shopping lists' ids could not be read: the shop lists held are replaced");
            for (const auto& id : stored ? *stored : heldShopIds)
                if (!ZDRIdGenerator::isLocalId(id)) store.deleteShoppingListSynchronouslyWithId(id);
        });
    for (const auto& list : serverLists) {
        if (!list) continue;
        if (!list->id_() || list->id_()->size() == 0) {
            // A new list whose id is being chosen is kept below.
            if (!awaitingIdSlot(list)) SC_LOG_WNG("A shopping list without id is not stored");
            continue;
        }
        writeRecord(*list->id_(), list, named(*list));
        // One list per id, as the store keeps it: the last one written.
        std::erase_if(kept, [&](const ShoppingListPtr& earlier) { return *earlier->id_() == *list->id_(); });
        kept.push_back(list);
    }
    // The new lists whose ids are being chosen were written by their first calls, before the deletion of all:
    // written again behind it, under the ids chosen.
    if (ra)
        for (auto& awaiting : awaitingIds_) {
            if (awaiting.unread) chooseNewListId(ra, awaiting);  // the stores hold a known set now
            else writeListAwaitingId(ra, awaiting.slot, awaiting.list);
        }
    if (!ra) kept.clear();  // nothing stored: the family reads empty, as without an access it always does
    shoppingListsRead_.known = true;  // the stores hold the set written now
    setEditedListIds({});
    unsavedChanged();
    sortByName(kept);
    shoppingLists_ = std::move(kept);
    keepListsAwaitingIds();
    shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
    if (keptOnDevice.empty()) return;
    platform::log::write(platform::LogLevel::Info, std::to_string(keptOnDevice.size()) +
                                                       " shop list(s) changed on the device were kept as device lists");
    shoppingListsListeners_.notifyListeners([&](ShoppingListsListener& l) { l.shoppingListsKeptOnDevice(keptOnDevice); });
}

// A list whose id its first call is choosing, written again under that id behind what was queued before.
void UserLists::writeListAwaitingId(const std::shared_ptr<ResourceAccess>& ra, const std::shared_ptr<std::optional<ZDRData>>& slot,
                                    const std::shared_ptr<ShoppingList>& list) {
    auto record = ResourceAccessCalls::copyOf(*ra, kResourceShoppingList, *list);
    if (!record) record = list;
    ra->calls().run(
        [slot, record](ResourceAccess& store) -> std::pair<std::optional<ZDRData>, bool> {
            if (!*slot) return {std::nullopt, false};
            return {*slot, store.storeShoppingListSynchronouslyWithId(**slot, *record)};
        },
        std::weak_ptr<UserLists*>(self_),
        [what = named(*list)](UserLists*& lists, std::pair<std::optional<ZDRData>, bool> answer) {
            lists->chosenIdWriteAnswered(answer.first, UserListsUnsaved{ZDRData(), false, what}, answer.second);
        });
}

void UserLists::storeShoppingList(const std::shared_ptr<ShoppingList>& list) {
    SC_ASSERT_MAIN_THREAD();
    if (!list) return;
    auto ra = access();
    if (auto slot = awaitingIdSlot(list)) {
        // Stored again before its id came: written under the id the calls chose, behind the first write.
        if (shoppingLists_) sortByName(*shoppingLists_);
        if (ra) writeListAwaitingId(ra, slot, list);
        return;
    }
    if ((!list->id_() || list->id_()->size() == 0) && ra &&
        (!shoppingListsRead_.known || shoppingListsRead_.loading || !awaitingIds_.empty())) {
        // A new list's id must be free among the stored lists, also those whose read has not arrived yet (and
        // those of other new lists whose ids are being chosen). The calls choose it behind the read, among the
        // lists stored then, and write the list under it; the list is held and shown meanwhile, and its id
        // comes on a later turn. Nothing waits, and a restart right after finds the list stored.
        if (!shoppingLists_ && !shoppingListsRead_.loading) loadShoppingLists();
        if (!shoppingLists_) shoppingLists_.emplace();
        shoppingLists_->push_back(list);
        sortByName(*shoppingLists_);
        awaitingIds_.push_back({list, std::make_shared<std::optional<ZDRData>>()});
        chooseNewListId(ra, awaitingIds_.back());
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
    writeRecord(*list->id_(), list, named(*list));
}

void UserLists::chooseNewListId(const std::shared_ptr<ResourceAccess>& ra, AwaitingId& awaiting) {
    awaiting.unread = false;
    const auto& list = awaiting.list;
    auto copy = ResourceAccessCalls::copyOf(*ra, kResourceShoppingList, *list);
    ra->calls().run(
        [slot = awaiting.slot, copy, record = copy ? ShoppingListPtr(copy) : list](ResourceAccess& store) -> NewListIdAnswer {
            auto stored = store.loadAllShoppingListsSynchronously();
            // Unread, the stored ids are unknown: an id chosen blind may be a stored list's, whose record the
            // write would then replace. The list waits for a read instead.
            if (!stored) return {std::nullopt, false, true};
            std::erase(*stored, nullptr);
            auto id = freeLocalListId(*stored);
            if (!id) return {};
            *slot = id;
            if (copy) copy->setId_(id);  // the list itself gets it on the main thread
            return {id, store.storeShoppingListSynchronouslyWithId(*id, *record), false};
        },
        std::weak_ptr<UserLists*>(self_),
        [weakList = std::weak_ptr<ShoppingList>(list)](UserLists*& lists, NewListIdAnswer answer) {
            if (auto list = weakList.lock()) lists->newListIdCame(list, std::move(answer));
        });
}

void UserLists::chooseUnreadListIdsAgain(const std::shared_ptr<ResourceAccess>& ra) {
    for (auto& awaiting : awaitingIds_)
        if (awaiting.unread) chooseNewListId(ra, awaiting);
}

void UserLists::newListIdCame(const std::shared_ptr<ShoppingList>& list, NewListIdAnswer answer) {
    auto at = std::find_if(awaitingIds_.begin(), awaitingIds_.end(), [&](const AwaitingId& a) { return a.list == list; });
    if (at == awaitingIds_.end()) return;  // deleted meanwhile (its record too), or settled by an update
    if (answer.unread) {
        // Held and shown as it is; its id is chosen again behind the next load (or update) of the lists, and on
        // the application's resign or end. Until then it is named among what is not stored.
        at->unread = true;
        SC_LOG_WNG("The stored shopping lists could not be read: a new list waits for its id until they can be");
        unsavedChanged();
        return;
    }
    auto id = std::move(answer.id);
    const bool stored = answer.stored;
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
    chosenIdWriteAnswered(id, UserListsUnsaved{*id, false, named(*list)}, stored);
}

std::shared_ptr<std::optional<ZDRData>> UserLists::awaitingIdSlot(const std::shared_ptr<ShoppingList>& list) const {
    for (const auto& awaiting : awaitingIds_)
        if (awaiting.list == list) return awaiting.slot;
    return nullptr;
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
            ra->calls().run(
                [slot](ResourceAccess& store) -> std::pair<std::optional<ZDRData>, bool> {
                    if (!*slot) return {std::nullopt, false};
                    return {*slot, store.deleteShoppingListSynchronouslyWithId(**slot)};
                },
                std::weak_ptr<UserLists*>(self_),
                [what = named(*list)](UserLists*& lists, std::pair<std::optional<ZDRData>, bool> answer) {
                    lists->chosenIdWriteAnswered(answer.first, UserListsUnsaved{ZDRData(), true, what}, answer.second);
                });
        unsavedChanged();  // one that waited for a read is no longer unsaved
        shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
        return;
    }
    auto id = list ? recordId(*list) : std::nullopt;
    if (!id) return;
    changeHeld(shoppingLists_, shoppingListsRead_, *id, ShoppingListPtr());
    writeRecord(*id, ShoppingListPtr(), named(*list));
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
    writeMarkedAgain(orders_);
    readBehindWrites<Order>(ra, ordersRead_, self_, [](ResourceAccess& stores) { return stores.loadAllOrdersSynchronously(); },
                            [](UserLists& lists, uint64_t asked, auto loaded) { lists.ordersCame(asked, std::move(loaded)); });
}

void UserLists::ordersCame(uint64_t asked, std::optional<List<Order>> loaded) {
    auto held = orders_;
    if (!takeRead(held, ordersRead_, asked, std::move(loaded), marks_[kOrdersFamily], "The stored orders could not be read",
                  lostWhileLoading_[kOrdersFamily])) {
        writeBackAfterRead(kOrdersFamily, ordersRead_);
        return;
    }
    moveBareOrders(*held);
    sortNewestFirst(*held);
    setOrders(std::move(*held));
    writeBackAfterRead(kOrdersFamily, ordersRead_);  // under their shops' keys, the bare ones moved
}

// Earlier versions kept every order under its bare id, and two shops numbering their orders alike overwrote each
// other's. Such an order goes to the key of the shop its note names (one without a note stays: whose it is cannot
// be told, and it is listed in every shop). It is written under the shop's key first; the bare record is deleted
// only once that record is there (retireBareOrder), so an end of the application between the two leaves both.
// Such a pair (or a bare record without a note beside an order of the same id and date that names its shop, which
// storeOrder replaced) is one order: the bare record goes. A bare record without a note beside another date is
// another order (another shop's of the same number) and stays.
void UserLists::moveBareOrders(List<Order>& held) {
    std::vector<std::pair<ZDRData, ZDRData>> retired;  // bare id, the key that replaces it
    for (auto it = held.begin(); it != held.end();) {
        const auto order = *it;
        if (order->shopId() || !order->orderId()) {
            ++it;
            continue;
        }
        const ZDRData bare = *order->orderId();
        auto& shops = orderShops();
        const auto note = shops.find(orderShopKey(bare));
        const auto twin = std::find_if(held.begin(), held.end(), [&](const std::shared_ptr<Order>& other) {
            return isBareRecordOf(*order, *other, shops, orderShopKey(bare));
        });
        if (twin != held.end()) {
            retired.emplace_back(bare, *(*twin)->storedKey());
            it = held.erase(it);
            continue;
        }
        ++it;
        if (note == shops.end()) continue;
        order->setShopId(note->second);
        const ZDRData keyed = *order->storedKey();
        writeRecord(keyed, order, named(*order));
        retired.emplace_back(bare, keyed);
    }
    for (const auto& [bare, keyed] : retired) retireBareOrder(bare, keyed);
}

void UserLists::retireBareOrder(const ZDRData& bare, const ZDRData& keyed) {
    auto ra = access();
    if (!ra) return;
    ra->calls().run(
        [bare, keyed](ResourceAccess& stores) {
            // Without the shop's record the bare one is the only record of the order.
            return stores.loadOrderSynchronouslyWithId(keyed) && stores.deleteOrderSynchronouslyWithId(bare);
        },
        std::weak_ptr<UserLists*>(self_),
        [note = orderShopKey(bare)](UserLists*& lists, bool gone) {
            if (gone) lists->dropOrderShops({note});
        });
}

UserLists::List<Order> UserLists::orders() {
    if (!orders_ && !ordersRead_.loading) loadOrders();
    List<Order> shown = orders_.value_or(List<Order>{});
    std::erase_if(shown, [hidden = isOfAnotherShop()](const std::shared_ptr<Order>& order) { return hidden(*order); });
    return shown;
}

uint32_t UserLists::selectedShop() const { return env_.shopId ? env_.shopId() : kNoSelectedShop; }

std::map<std::string, uint32_t>& UserLists::orderShops() {
    if (!orderShops_) orderShops_ = env_.loadOrderShops ? env_.loadOrderShops() : std::map<std::string, uint32_t>{};
    return *orderShops_;
}

// placedHere: the order came in while the selected shop is the one that took it (placed, or the shop's account
// update); otherwise the note goes with the order.
bool UserLists::noteOrderShop(const ZDRData& id, bool placedHere) {
    auto& shops = orderShops();
    const uint32_t shop = selectedShop();
    // Placed here while the shop is not known yet: a note the order has keeps its shop.
    if (placedHere && shop == kNoSelectedShop) return false;
    if (!placedHere) return shops.erase(orderShopKey(id)) > 0;
    auto [at, added] = shops.try_emplace(orderShopKey(id), shop);
    const bool changed = added || at->second != shop;
    at->second = shop;
    return changed;
}

// Each save is a whole write of the user defaults on the main thread: a change of many notes saves once.
void UserLists::saveOrderShops() {
    if (env_.saveOrderShops) env_.saveOrderShops(orderShops());
}

void UserLists::dropOrderShops(const std::vector<std::string>& ids) {
    std::set<std::string> held;
    for (const auto& order : orders_.value_or(List<Order>{}))
        if (auto id = recordId(*order)) held.insert(orderShopKey(*id));
    bool changed = false;
    for (const auto& id : ids)
        if (!held.count(id)) changed |= orderShops().erase(id) > 0;
    if (changed) saveOrderShops();
}

void UserLists::forgetOrderShops() {
    SC_ASSERT_MAIN_THREAD();
    if (orderShops().empty()) return;
    orderShops().clear();
    saveOrderShops();
}

UserLists::ShopChoice UserLists::shopChoice() const {
    ShopChoice choice{selectedShop(), std::nullopt};
    if (choice.selected != kNoSelectedShop && env_.offeredShops) choice.offered = env_.offeredShops();
    return choice;
}

std::function<bool(const Order&)> UserLists::isOfAnotherShop() {
    auto choice = shopChoice();
    if (choice.selected == kNoSelectedShop) return [](const Order&) { return false; };
    return [this, choice = std::move(choice)](const Order& order) {
        if (!order.orderId()) return false;
        // An order kept under its shop's key names its shop; one kept under its bare id has at most a note.
        std::optional<uint32_t> taker = order.shopId();
        if (!taker) {
            auto& shops = orderShops();
            if (auto at = shops.find(orderShopKey(*order.orderId())); at != shops.end()) taker = at->second;
        }
        if (!taker || *taker == choice.selected) return false;
        const auto& offered = choice.offered;
        return !offered || std::find(offered->begin(), offered->end(), *taker) != offered->end();
    };
}

// A logout: every order of the account leaves the device, those kept under local ids too.
void UserLists::clearOrders() { replaceOrders({}, false); }

void UserLists::updateOrders(List<Order> orders) { replaceOrders(std::move(orders), true); }

// The server's set replaces the stored one: orders it no longer names must not come back on the next load. It
// is the whole family: what was marked is covered by it. An order the device keeps under a local id (the shop
// named none when it was placed) is the user's only record of it: an update keeps it until the update itself
// holds an order of the same name and date (the shop's record of it, under the shop's id). So is an order an
// earlier version kept under its bare id without a note, which may be any shop's: it goes only when the update
// brings it (isUnclaimedBareOrder). Whether such orders
// are stored is decided on the calls, from what is stored then, so that one whose read has not arrived yet is
// kept as well; memory then learns of it from a read asked behind the update.
void UserLists::replaceOrders(List<Order> orders, bool keepLocalOrders) {
    SC_ASSERT_MAIN_THREAD();
    std::erase(orders, nullptr);
    marks_[kOrdersFamily].clear();
    std::vector<std::pair<std::optional<std::string>, int64_t>> updateKeys;
    for (const auto& order : orders) updateKeys.emplace_back(order->name(), userListsOrderMillis(*order));
    // An update is the selected shop's set: the orders other shops took stay (a logout's clearing takes them
    // all). Their ids are read here, where the notes are. Before the shop is known every noted order stays: whose
    // they are cannot be told.
    std::set<std::string> otherShops, noted;
    std::vector<std::pair<ZDRData, int64_t>> updateIds;
    for (const auto& order : orders)
        if (order->orderId()) updateIds.emplace_back(*order->orderId(), userListsOrderMillis(*order));
    const uint32_t shop = selectedShop();
    if (keepLocalOrders) {
        for (const auto& [id, taker] : orderShops()) {
            noted.insert(id);
            if (taker != shop) otherShops.insert(id);
        }
        bool notesChanged = false;
        for (const auto& order : orders) {
            // Kept under the shop's key: another shop numbering its orders alike keeps its own.
            if (shop != kNoSelectedShop) order->setShopId(shop);
            if (auto id = recordId(*order)) {
                otherShops.erase(orderShopKey(*id));
                notesChanged |= noteOrderShop(*id, true);
            }
        }
        if (notesChanged) saveOrderShops();
        for (const auto& held : orders_.value_or(List<Order>{}))
            if (isKeptLocalOrder(*held, updateKeys) || isAnotherShopsOrder(*held, shop, otherShops) ||
                isUnclaimedBareOrder(*held, shop, noted, updateIds))
                orders.push_back(held);
    } else {
        forgetOrderShops();
    }
    auto ra = access();
    if (ra) {
        // The call answers the ids it deleted, whose notes go (the orders the update dropped, the local copies
        // the shop's own replaced; a logout's clearing has forgotten all notes already).
        ra->calls().run(
            [keepLocalOrders, updateKeys, otherShops, noted, updateIds, shop](ResourceAccess& stores) {
                std::vector<std::string> deleted;
                if (!keepLocalOrders) {
                    stores.deleteAllOrdersSynchronously();
                    return deleted;
                }
                auto stored = stores.loadAllOrdersSynchronously();
                if (!stored) {
                    // Which orders exist only here cannot be told: none is deleted (the update's are written over
                    // theirs), rather than losing an order of which the device holds the only record.
                    SC_LOG_WNG("The stored orders could not be read: the account's orders are written beside them");
                    return deleted;
                }
                for (const auto& order : *stored) {
                    auto id = order ? recordId(*order) : std::nullopt;
                    if (id && !isKeptLocalOrder(*order, updateKeys) && !isAnotherShopsOrder(*order, shop, otherShops) &&
                        !isUnclaimedBareOrder(*order, shop, noted, updateIds) && stores.deleteOrderSynchronouslyWithId(*id))
                        deleted.push_back(orderShopKey(*id));
                }
                return deleted;
            },
            std::weak_ptr<UserLists*>(self_),
            [](UserLists*& lists, std::vector<std::string> deleted) { lists->dropOrderShops(deleted); });
        for (const auto& order : orders) {
            auto id = recordId(*order);
            if (id) writeRecord(*id, order, named(*order));
            else SC_LOG_WNG("An order without id is not stored");
        }
    }
    if (ordersRead_.loading) ordersRead_.replaced = true;
    // Newest first, as every other way the orders come in holds them (the server's order is not that).
    sortNewestFirst(orders);
    setOrders(std::move(orders));
    unsavedChanged();
    // Orders kept under local ids that memory has not read yet come with a read behind the update's writes.
    if (ra && keepLocalOrders && !ordersRead_.known) loadOrders();
}

void UserLists::storeOrder(const std::shared_ptr<Order>& order) {
    SC_ASSERT_MAIN_THREAD();
    if (!order) return;
    auto id = recordId(*order);
    if (!id) {
        // A placed order the shop named no id for: its basket is emptied, so the order is the only record of
        // what was ordered. It is kept under a local id instead of being dropped.
        id = freeLocalOrderId(orders_.value_or(List<Order>{}));
        if (!id) {
            platform::log::write(platform::LogLevel::Error,
                                 "order not stored: it has no id and the id generator gives only ids of held orders");
            return;
        }
        SC_LOG_WNG("An order without id is stored under a local id");
        order->setOrderId(id);
    }
    // Kept under the key of the shop that took it. Stored again before the shop is known (the profile not read
    // yet), it keeps the shop of the order of its id held.
    const uint32_t shop = selectedShop();
    auto held = orders_;
    if (!order->shopId()) {
        if (shop != kNoSelectedShop) {
            order->setShopId(shop);
        } else if (held) {
            for (const auto& other : *held)
                if (other->shopId() && other->orderId() == order->orderId()) order->setShopId(other->shopId());
        }
    }
    id = recordId(*order);
    // The order kept under its bare id by earlier versions (noted for this shop, or for none and of this date) is
    // this one's earlier record: it goes once this record is stored.
    std::vector<ZDRData> bareTwins;
    if (order->shopId() && held) {
        for (const auto& other : *held)
            if (other->orderId() && isBareRecordOf(*other, *order, orderShops(), orderShopKey(*other->orderId())))
                bareTwins.push_back(*other->orderId());
    }
    if (noteOrderShop(*id, true)) saveOrderShops();
    writeRecord(*id, order, named(*order));
    for (const auto& bare : bareTwins) {
        changeHeld(held, ordersRead_, bare, std::shared_ptr<Order>());
        retireBareOrder(bare, *id);
    }
    changeHeld(held, ordersRead_, *id, order);
    sortNewestFirst(*held);
    setOrders(std::move(*held));
}

void UserLists::deleteOrder(const std::shared_ptr<Order>& order) {
    SC_ASSERT_MAIN_THREAD();
    auto id = order ? recordId(*order) : std::nullopt;
    if (!id) return;
    if (noteOrderShop(*id, false)) saveOrderShops();
    writeRecord(*id, std::shared_ptr<Order>(), named(*order));
    auto held = orders_;
    changeHeld(held, ordersRead_, *id, std::shared_ptr<Order>());
    setOrders(std::move(*held));
}

std::shared_ptr<Order> UserLists::findPendingOrder() {
    for (const auto& order : orders())
        if (orderState(*order) == kPendingOrderState) return order;
    return nullptr;
}

// After a change of shops the pending order is the new shop's (listeners are told of changes within a shop; the
// screens read it again as the interface is rebuilt for the new shop). A shop the server drops gives its pending
// order to every shop.
std::shared_ptr<Order> UserLists::pendingOrder() {
    if (auto choice = shopChoice(); pendingOrderShops_ != choice) {
        pendingOrderShops_ = std::move(choice);
        pendingOrder_ = findPendingOrder();
    }
    return pendingOrder_;
}

void UserLists::setOrders(List<Order> orders) {
    if (orders_ && *orders_ == orders) return;  // the same set of records
    orders_ = std::move(orders);
    pendingOrderShops_ = shopChoice();
    setPendingOrder(findPendingOrder());
    // The stored orders arrive on a later turn: a screen opened before then learns of them here.
    ordersListeners_.notifyListeners([](OrdersListener& l) { l.ordersDidChange(); });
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
    writeMarkedAgain(addresses_);
    readBehindWrites<RAddress>(ra, addressesRead_, self_, [](ResourceAccess& stores) { return stores.loadAllAddressesSynchronously(); },
                               [](UserLists& lists, uint64_t asked, auto loaded) { lists.addressesCame(asked, std::move(loaded)); });
}

void UserLists::addressesCame(uint64_t asked, std::optional<List<RAddress>> loaded) {
    if (!takeRead(addresses_, addressesRead_, asked, std::move(loaded), marks_[kAddressesFamily],
                  "The stored addresses could not be read"))
        return;
    addressesListeners_.notifyListeners([](AddressesListener& l) { l.addressesDidChange(); });
}

UserLists::List<RAddress> UserLists::addresses() {
    if (!addresses_ && !addressesRead_.loading) loadAddresses();
    return addresses_.value_or(List<RAddress>{});
}

// A logout removes the user's addresses whether or not they could be read: the next user must not find them.
void UserLists::clearAddresses() { replaceAddresses({}, false); }

// The account's set (merged with the device's own addresses by whoever hands it) replaces the stored one. While
// the stored addresses are not known (their read failed, or none arrived yet), the set cannot have been merged
// with them: deleting the family would lose the addresses made on this device that nobody read. Nothing is
// deleted then; the set is written over theirs, what memory held besides stays, and a read behind the writes
// brings the rest.
void UserLists::updateAddresses(List<RAddress> addresses) { replaceAddresses(std::move(addresses), true); }

void UserLists::replaceAddresses(List<RAddress> addresses, bool keepUnknown) {
    SC_ASSERT_MAIN_THREAD();
    std::erase(addresses, nullptr);
    List<RAddress> kept;
    auto ra = access();
    const bool storedUnknown = keepUnknown && ra && !addressesRead_.known;
    if (storedUnknown) {
        SC_LOG_WNG("The stored addresses are not known: the account's addresses are written beside them");
    } else {
        marks_[kAddressesFamily].clear();  // the whole family is written: it covers what was marked
        // An update replaces the addresses that read (the set was merged with those); one this version cannot
        // read, perhaps made on this device, stays stored. A logout takes them all.
        if (ra)
            ra->calls().run([keepUnknown](ResourceAccess& stores) {
                deleteStoredThatRead(
                    !keepUnknown, "addresses", [&] { return stores.loadAllAddressesSynchronously(); },
                    [&] { stores.deleteAllAddressesSynchronously(); },
                    [&](const auto& address) {
                        if (auto id = address ? recordId(*address) : std::nullopt) stores.deleteAddressSynchronouslyWithId(*id);
                    });
            });
    }
    for (const auto& address : addresses) {
        auto id = recordId(*address);
        if (!id) continue;  // an address without id cannot be stored
        writeRecord(*id, address, named(*address));
        std::erase_if(kept, [&](const std::shared_ptr<RAddress>& earlier) { return recordId(*earlier) == id; });
        kept.push_back(address);
    }
    if (!ra) kept.clear();  // nothing stored: the family reads empty, as without an access it always does
    if (storedUnknown) {
        // Held besides the set (made or changed here since the start, stored or marked to be written again).
        for (const auto& held : addresses_.value_or(List<RAddress>{})) {
            auto id = held ? recordId(*held) : std::nullopt;
            if (id && std::none_of(kept.begin(), kept.end(), [&](const std::shared_ptr<RAddress>& a) { return recordId(*a) == id; }))
                kept.push_back(held);
        }
    }
    if (addressesRead_.loading) addressesRead_.replaced = true;
    addresses_ = std::move(kept);
    addressesListeners_.notifyListeners([](AddressesListener& l) { l.addressesDidChange(); });
    unsavedChanged();
    if (storedUnknown) loadAddresses();
}

void UserLists::storeAddress(const std::shared_ptr<RAddress>& address) {
    SC_ASSERT_MAIN_THREAD();
    auto id = address ? recordId(*address) : std::nullopt;
    if (!id) return;
    auto ra = access();
    if (!ra) return;  // nothing stored: the family reads empty
    writeRecord(*id, address, named(*address));
    changeHeld(addresses_, addressesRead_, *id, address);
    addressesListeners_.notifyListeners([](AddressesListener& l) { l.addressesDidChange(); });
}

void UserLists::deleteAddress(const std::shared_ptr<RAddress>& address) {
    SC_ASSERT_MAIN_THREAD();
    auto id = address ? recordId(*address) : std::nullopt;
    if (!id) return;
    writeRecord(*id, std::shared_ptr<RAddress>(), named(*address));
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
    writeMarkedAgain(paymentMethods_);
    readBehindWrites<RPaymentMethod>(
        ra, paymentMethodsRead_, self_, [](ResourceAccess& stores) { return stores.loadAllPaymentMethodsSynchronously(); },
        [](UserLists& lists, uint64_t asked, auto loaded) { lists.paymentMethodsCame(asked, std::move(loaded)); });
}

void UserLists::paymentMethodsCame(uint64_t asked, std::optional<List<RPaymentMethod>> loaded) {
    if (!takeRead(paymentMethods_, paymentMethodsRead_, asked, std::move(loaded), marks_[kPaymentMethodsFamily],
                  "The stored payment methods could not be read", lostWhileLoading_[kPaymentMethodsFamily])) {
        writeBackAfterRead(kPaymentMethodsFamily, paymentMethodsRead_);
        return;
    }
    writeBackAfterRead(kPaymentMethodsFamily, paymentMethodsRead_);  // before an update's set is applied over it
    if (pendingPaymentMethods_ && !paymentMethodsRead_.known) {
        // Applied now, the account's set would replace the stored cards this read could not bring.
        SC_LOG_WNG("The account's payment methods wait until the stored ones can be read");
    } else if (pendingPaymentMethods_) {
        // The update that waited for the cards entered on the device (it tells the listeners).
        auto methods = std::move(*pendingPaymentMethods_);
        pendingPaymentMethods_.reset();
        applyPaymentMethods(std::move(methods));
        return;
    }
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
    // Without user accounts the cards entered on the device exist nowhere else: they must all be known, also
    // those whose read has not arrived yet. The update waits for the read (the last one asked wins).
    if (!(env_.hasUserAccount && env_.hasUserAccount()) && access() && (!paymentMethodsRead_.known || paymentMethodsRead_.loading)) {
        pendingPaymentMethods_ = std::move(methods);
        if (!paymentMethodsRead_.loading) loadPaymentMethods();
        return;
    }
    pendingPaymentMethods_.reset();
    applyPaymentMethods(std::move(methods));
}

void UserLists::applyPaymentMethods(List<RPaymentMethod> methods) {
    auto ra = access();
    const bool deviceCards = !(env_.hasUserAccount && env_.hasUserAccount());
    if (deviceCards) {
        for (const auto& held : paymentMethods_.value_or(List<RPaymentMethod>{}))
            if (isCreditCard(*held)) methods.push_back(held);
    }
    List<RPaymentMethod> kept;
    marks_[kPaymentMethodsFamily].clear();  // the whole family is written: it covers what was marked
    // Without user accounts a stored method this installation cannot open may be a card entered here, which exists
    // nowhere else: only the methods that read go (the cards among them are written again below); the others stay
    // stored, to read again once their key is back.
    if (ra)
        ra->calls().run([deviceCards](ResourceAccess& stores) {
            deleteStoredThatRead(
                !deviceCards, "payment methods", [&] { return stores.loadAllPaymentMethodsSynchronously(); },
                [&] { stores.deleteAllPaymentMethodsSynchronously(); },
                [&](const auto& method) {
                    if (method) stores.deletePaymentMethodSynchronouslyWithId(method->id_());
                });
        });
    for (const auto& method : methods) {
        auto id = recordId(*method);
        if (!id) continue;  // a method without id cannot be stored
        writeRecord(*id, method, named(*method));
        std::erase_if(kept, [&](const std::shared_ptr<RPaymentMethod>& earlier) { return recordId(*earlier) == id; });
        kept.push_back(method);
    }
    if (!ra) kept.clear();  // nothing stored: the family reads empty, as without an access it always does
    if (paymentMethodsRead_.loading) paymentMethodsRead_.replaced = true;
    paymentMethodsRead_.known = true;  // the stores hold the set written now
    paymentMethods_ = std::move(kept);
    paymentMethodsListeners_.notifyListeners([](PaymentMethodsListener& l) { l.paymentMethodsDidChange(); });
    unsavedChanged();
}

void UserLists::storePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) {
    SC_ASSERT_MAIN_THREAD();
    auto id = method ? recordId(*method) : std::nullopt;
    if (!id) return;
    auto ra = access();
    if (!ra) return;  // nothing stored: the family reads empty
    writeRecord(*id, method, named(*method));
    changeHeld(paymentMethods_, paymentMethodsRead_, *id, method);
    paymentMethodsListeners_.notifyListeners([](PaymentMethodsListener& l) { l.paymentMethodsDidChange(); });
}

void UserLists::deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) {
    SC_ASSERT_MAIN_THREAD();
    auto id = method ? recordId(*method) : std::nullopt;
    if (!id) return;
    writeRecord(*id, std::shared_ptr<RPaymentMethod>(), named(*method));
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
platform::Subscription UserLists::addOrdersListener(const std::shared_ptr<OrdersListener>& l) {
    return ordersListeners_.addListener(l);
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

bool UserLists::isAnotherAccount(const std::optional<std::string>& previous, const std::optional<std::string>& account) {
    if (!previous || previous->empty() || !account || account->empty()) return false;
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    };
    return lower(*previous) != lower(*account);
}

void UserLists::didLoginAs(const std::optional<std::string>& previous, const std::optional<std::string>& account) {
    SC_ASSERT_MAIN_THREAD();
    if (!isAnotherAccount(previous, account) || (env_.isBidiSynchronized && env_.isBidiSynchronized())) return;
    platform::log::write(platform::LogLevel::Info, "another account logs in: the previous account's orders, lists, "
                                                   "addresses and payment methods are cleared");
    clearShoppingLists();
    clearOrders();
    clearAddresses();
    clearPaymentMethods();
}

void UserLists::notifyDidLogin() { loginListeners_.notifyListeners([](LoginListener& l) { l.didLogin(); }); }
void UserLists::notifyDidLogout() { loginListeners_.notifyListeners([](LoginListener& l) { l.didLogout(); }); }
void UserLists::notifyConsignmentsAndBuildingsDidChange() {
    consignmentsAndBuildingsListeners_.notifyListeners(
        [](ConsignmentsAndBuildingsListener& l) { l.consignmentsAndBuildingsDidChange(); });
}
