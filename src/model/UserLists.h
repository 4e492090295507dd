#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "foundation/ZDRListeners.h"
#include "model/RefusedWrites.h"
#include "model/UserListServices.h"
#include "platform/Error.h"

class ModelServices;
class ResourceAccess;

// What a family's reads in flight have to know: only the answer of the read asked last is taken, and what
// changed in memory since it was asked is laid over it.
struct UserListsFamilyRead {
    uint64_t asked = 0;
    bool loading = false;
    // The whole family was replaced meanwhile (an update, a logout): memory holds the set, the read is dropped.
    bool replaced = false;
    // A read of the family has arrived whole, or an update wrote the whole family: memory then holds every
    // stored record. A failed first read leaves it false (memory holds only the changes made since the start).
    bool known = false;
    // Ids stored (true) or deleted (false) meanwhile, in the order changed.
    std::vector<std::pair<ZDRData, bool>> edits;
};

// Told when what the stores have not taken of the user lists changed: `unsaved` names it; none once all is
// written.
class UserListsStoreListener {
public:
    virtual ~UserListsStoreListener() = default;
    virtual void userListsStoreChanged(const platform::ErrorPtr& unsaved) = 0;
};

// A record of a family whose last write (or deletion) the store refused: its id and how to name it.
struct UserListsUnsaved {
    ZDRData key;
    bool deletion = false;
    std::string what;  // "the shopping list “Weekend”", "an address", …
};
struct UserListsIdHash {
    size_t operator()(const ZDRData& id) const noexcept { return std::hash<std::string_view>()(id.view()); }
};

// The model's implementation of the user-side lists (see UserListServices for the contract): the families in
// memory and the six listener lists. The main thread never waits for the stores: every family changes in
// memory at once and is written on the resource access's calls (ResourceAccessCalls), in the order changed,
// from copies; a family is read on the same calls (behind the writes asked for before) and arrives on a later
// turn, when its listeners hear of it. Until a family's first read has arrived it reads empty; changes made
// while a read is on its way win over what it brings. A new shopping list stored while the stored lists are not
// all known is held at once; its id, free among them, is chosen behind the read and comes on a later turn
// (when the stored lists cannot be read then, no id is chosen blind: the list stays held, is named as not
// stored, and its id is chosen again at the next load or update of the lists, or the resign or end). An
// account update of the shopping lists, or of the payment methods without user accounts, must keep what the
// device made: until a read of the family has arrived whole (while one is out, none was asked, or the reads
// asked so far failed) the update waits and is applied over the first read that succeeds; the last such
// update wins. A failed read leaves it waiting (a later load or update asks again), since the whole family it
// writes would delete the stored records nobody has read. The application delegate holds one and
// forwards its UserListServices calls to it.
//
// A write or deletion the store refuses is logged and marked (per family and id; the records in memory stay as
// the user left them) and written again, as memory holds the record then (one removed meanwhile is deleted),
// queued behind the other writes, on three occasions only, each once: after the next write the store takes, at
// the family's next load (queued before its read; a marked record wins over what the read brings), and when
// the application resigns or ends (writeUnsavedAgain). A store that keeps refusing is not asked in a loop. An
// account update of a family stands for its marks: it writes the whole family. While something is marked,
// lastStoreError() names it; once all is written it clears, and the store listeners hear both.
//
// A store of the shopping lists, the orders or the payment methods found damaged (or gone) while the records are
// held loses those it could not keep, though memory holds them: the lists hear of the loss
// (ZDRDomainRepair::watchLosses) and write each record of that family held in memory, as held then, into the store
// made anew (orders under their shop's key; a new list whose id is being chosen under the id its calls chose), so
// that neither the next load nor the next start takes away what the user sees. A loss heard while the family is
// read lays the records held that the read does not bring over what it brings, and then writes every record.
//
// What it reads of the application comes through its Environment, handed in by its maker; of() reads each from
// the given services at the time of the call (the resource access changes with a reset of the stores), and
// nothing once they have gone. Main thread only.
class UserLists : public UserListServices {
public:
    struct RemoteUserDefaults {
        std::optional<ZDRData> deliveryAddressId;
        std::optional<ZDRData> invoiceAddressId;
        std::optional<ZDRData> paymentMethodId;
    };
    struct Environment {
        // The resource access; none while there is none (then nothing is stored and the families read empty).
        std::function<std::shared_ptr<ResourceAccess>()> ra;
        // The local user remembers the list last stored as the one selected.
        std::function<void(const ZDRData& id)> rememberLastSelectedShoppingList;
        // The account-scope boolean "hasUserAccount" of the shop configuration.
        std::function<bool()> hasUserAccount;
        // The remote user's default ids; all none while no remote user is loaded.
        std::function<RemoteUserDefaults()> remoteUserDefaults;
        // The ids of the shop's lists the user changed on the device, kept across restarts (the user defaults'
        // "shoppingListsEditedOnDevice"). Without them the marks live as long as this object.
        std::function<std::vector<ZDRData>()> loadEditedListIds;
        std::function<void(const std::vector<ZDRData>&)> saveEditedListIds;
        // The user data are synchronised both ways (the user domain is then the logged-in account's own).
        std::function<bool()> isBidiSynchronized;
        // The shop selected now (User::kNoShop while none is). The orders listed are those of this shop: a login
        // kept across a change of shops must not show one shop's orders (and their articles at the other's
        // prices) under another.
        std::function<uint32_t()> shopId;
        // The ids of the shops the user may choose now; none while they are not known. A note naming a shop no
        // longer offered counts as no note: an order of a shop the server dropped is listed in every shop, as it
        // could never be listed again otherwise (its shop cannot be chosen).
        std::function<std::optional<std::vector<uint32_t>>()> offeredShops;
        // Which shop took each order the device keeps (the order's stored key to the shop's id), kept across
        // restarts (the user defaults' "orderShops"). An order kept under its shop's key names its shop itself;
        // for one an earlier version kept under its bare id the note is all there is (it moves the order to its
        // shop's key at the next read). A bare order none is known for is listed in every shop. Without them the notes live as long as this object. The notes are
        // saved once per change (an account update of many orders writes them once); those of orders the
        // device no longer keeps go.
        std::function<std::map<std::string, uint32_t>()> loadOrderShops;
        std::function<void(const std::map<std::string, uint32_t>&)> saveOrderShops;

        // Each read from `services` when asked (the shell hands in its own), the edited ids in the user defaults.
        static Environment of(std::weak_ptr<ModelServices> services);
    };

    explicit UserLists(Environment environment);
    ~UserLists() override;

    // Plain replacements of a family held in memory: nothing is stored, nobody is told.
    void setShoppingLists(List<ShoppingList> lists) { shoppingLists_ = std::move(lists); }
    void setAddresses(List<RAddress> addresses) { addresses_ = std::move(addresses); }
    void setPaymentMethods(List<RPaymentMethod> methods) { paymentMethods_ = std::move(methods); }

    void loadShoppingLists() override;
    List<ShoppingList> shoppingLists() override;
    void clearShoppingLists() override;
    void updateShoppingLists(List<ShoppingList> serverLists) override;
    void storeShoppingList(const std::shared_ptr<ShoppingList>& list) override;
    void deleteShoppingList(const std::shared_ptr<ShoppingList>& list) override;

    void loadOrders() override;
    // The orders of the shop selected now (those of other shops stay stored and come back with their shop).
    List<Order> orders() override;
    void clearOrders() override;
    void updateOrders(List<Order> orders) override;
    void storeOrder(const std::shared_ptr<Order>& order) override;
    void deleteOrder(const std::shared_ptr<Order>& order) override;
    std::shared_ptr<Order> findPendingOrder() override;
    std::shared_ptr<Order> pendingOrder() override;
    // The user's domain was deleted (a logout while the user data are synchronised both ways): the shops noted
    // for its orders go with them.
    void forgetOrderShops();

    void loadAddresses() override;
    List<RAddress> addresses() override;
    void clearAddresses() override;
    void updateAddresses(List<RAddress> addresses) override;
    void storeAddress(const std::shared_ptr<RAddress>& address) override;
    void deleteAddress(const std::shared_ptr<RAddress>& address) override;

    void loadPaymentMethods() override;
    List<RPaymentMethod> paymentMethods() override;
    void clearPaymentMethods() override;
    void updatePaymentMethods(List<RPaymentMethod> methods) override;
    void storePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) override;
    void deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) override;

    std::shared_ptr<RAddress> addressForId(const std::optional<ZDRData>& id) override;
    std::shared_ptr<RPaymentMethod> paymentMethodForId(const std::optional<ZDRData>& id) override;
    std::shared_ptr<RAddress> defaultDeliveryAddress() override;
    std::shared_ptr<RAddress> defaultInvoiceAddress() override;
    std::shared_ptr<RPaymentMethod> defaultPaymentMethod() override;
    bool hasExtraDeliveryAddress() override;

    [[nodiscard]] platform::Subscription addLoginListener(const std::shared_ptr<LoginListener>& listener) override;
    [[nodiscard]] platform::Subscription addConsignmentsAndBuildingsListener(const std::shared_ptr<ConsignmentsAndBuildingsListener>& listener) override;
    [[nodiscard]] platform::Subscription addShoppingListsListener(const std::shared_ptr<ShoppingListsListener>& listener) override;
    [[nodiscard]] platform::Subscription addPendingOrderListener(const std::shared_ptr<PendingOrderListener>& listener) override;
    [[nodiscard]] platform::Subscription addOrdersListener(const std::shared_ptr<OrdersListener>& listener) override;
    [[nodiscard]] platform::Subscription addAddressesListener(const std::shared_ptr<AddressesListener>& listener) override;
    [[nodiscard]] platform::Subscription addPaymentMethodsListener(const std::shared_ptr<PaymentMethodsListener>& listener) override;

    void notifyDidLogin() override;
    // A login of `account` on a device that remembers `previous` as the last account logged in. When they name
    // two accounts (letter case aside), what the device holds of the previous one goes as at a logout: its
    // orders, the shop's lists, its addresses and payment methods (the lists made on the device stay), so that
    // nothing of it shows to the next user, also when the application ended without a logout. Nothing goes for
    // the same account (a re-login), without a previous name (a logout cleared what it held), or while the user
    // data are synchronised both ways. Called before the login is told.
    void didLoginAs(const std::optional<std::string>& previous, const std::optional<std::string>& account);
    static bool isAnotherAccount(const std::optional<std::string>& previous, const std::optional<std::string>& account);
    void notifyDidLogout() override;
    void notifyConsignmentsAndBuildingsDidChange() override;

    // True while a read of the family is on its way.
    bool isLoadingShoppingLists() const { return shoppingListsRead_.loading; }
    bool isLoadingOrders() const { return ordersRead_.loading; }
    bool isLoadingAddresses() const override { return addressesRead_.loading; }
    bool isLoadingPaymentMethods() const { return paymentMethodsRead_.loading; }
    // True while a new list's id is being chosen (the list is held and shown, its id comes on a later turn).
    bool isChoosingListIds() const {
        return std::any_of(awaitingIds_.begin(), awaitingIds_.end(), [](const AwaitingId& a) { return !a.unread; });
    }
    // True while an account update waits for the family's read (see above).
    bool isUpdateWaiting() const { return pendingServerLists_.has_value() || pendingPaymentMethods_.has_value(); }

    // Names the records the stores have not taken yet (and why); none once everything is written.
    const platform::ErrorPtr& lastStoreError() const { return lastStoreError_; }
    bool hasUnsavedChanges() const override;
    // Which of the unsaved records are shopping lists, and which the account's other records (orders, addresses,
    // payment methods): the user is told the one that failed, not "the lists" for an order.
    bool hasUnsavedShoppingLists() const;
    bool hasUnsavedAccountRecords() const;
    // Queues the write of every marked record again, as memory holds it now, behind the writes asked before.
    // For the application's resign and end; a family's load does it for that family.
    void writeUnsavedAgain();
    [[nodiscard]] platform::Subscription addStoreListener(const std::shared_ptr<UserListsStoreListener>& listener);

private:
    std::shared_ptr<ResourceAccess> access() const { return env_.ra ? env_.ra() : nullptr; }
    enum Family : size_t { kListsFamily, kOrdersFamily, kAddressesFamily, kPaymentMethodsFamily, kFamilyCount };
    using Marks = RefusedWrites<ZDRData, UserListsUnsaved, UserListsIdHash>;
    // Queues the write of `record` under `id` (none: the deletion of the id), from a copy as it is now; its
    // answer marks or unmarks the id. `retry`: the write of a marked record, whose success starts no retry.
    template <class T>
    void writeRecord(const ZDRData& id, const std::shared_ptr<T>& record, std::string what, bool retry = false);
    void writeAnswered(Family family, uint64_t call, const UserListsUnsaved& sent, bool done, bool retry);
    // The answer of a write of a new list under the id its call chose (no call number: it decides unless a
    // later call of the id is out).
    void chosenIdWriteAnswered(const std::optional<ZDRData>& id, UserListsUnsaved sent, bool done);
    // The marked records of the family of `held` written again (those with no call out).
    template <class T>
    void writeMarkedAgain(const std::optional<List<T>>& held);
    void unsavedChanged();
    void applyServerLists(List<ShoppingList> serverLists);
    void applyPaymentMethods(List<RPaymentMethod> methods);
    void writeListAwaitingId(const std::shared_ptr<ResourceAccess>& ra, const std::shared_ptr<std::optional<ZDRData>>& slot,
                             const std::shared_ptr<ShoppingList>& list);
    void shoppingListsCame(uint64_t asked, std::optional<List<ShoppingList>> loaded);
    void ordersCame(uint64_t asked, std::optional<List<Order>> loaded);
    // Moves the orders kept under their bare ids to their shops' keys, and drops a bare record its shop's record
    // replaced (see ordersCame).
    void moveBareOrders(List<Order>& held);
    // Deletes the bare record of an order once its record under `keyed` is stored; its note goes with it.
    void retireBareOrder(const ZDRData& bare, const ZDRData& keyed);
    void addressesCame(uint64_t asked, std::optional<List<RAddress>> loaded);
    void paymentMethodsCame(uint64_t asked, std::optional<List<RPaymentMethod>> loaded);
    // The store of a family lost records while memory holds them: each record held is written again (while the
    // family is read, once the read has come and what it lacks of the held set is laid over it).
    void storeLost(Family family);
    template <class T>
    void writeHeldAgain(const std::optional<List<T>>& held);
    // After a family's read came: a loss heard while it was out is written back now that none is.
    void writeBackAfterRead(Family family, const UserListsFamilyRead& read);
    // What the calls answer for a new list's id: the id chosen and whether its write was taken, or that the
    // stored lists could not be read (no id is chosen then).
    struct NewListIdAnswer {
        std::optional<ZDRData> id;
        bool stored = false;
        bool unread = false;
    };
    struct AwaitingId;
    // A new list stored while its family is not all known: its id is chosen on the store calls, among the
    // lists stored then, and the list written under it (see storeShoppingList); the answer reaches it here.
    void chooseNewListId(const std::shared_ptr<ResourceAccess>& ra, AwaitingId& awaiting);
    void chooseUnreadListIdsAgain(const std::shared_ptr<ResourceAccess>& ra);
    void newListIdCame(const std::shared_ptr<ShoppingList>& list, NewListIdAnswer answer);
    // The slot of a new list still waiting for its id; none for any other list.
    std::shared_ptr<std::optional<ZDRData>> awaitingIdSlot(const std::shared_ptr<ShoppingList>& list) const;
    // Puts the lists waiting for their ids back among the held lists (after a read or an update replaced them).
    void keepListsAwaitingIds();
    std::vector<ZDRData>& editedListIds();
    void setEditedListIds(std::vector<ZDRData> ids);
    void replaceOrders(List<Order> orders, bool keepLocalOrders);
    // The update's and the logout's replacing of the addresses; keepUnknown: see updateAddresses.
    void replaceAddresses(List<RAddress> addresses, bool keepUnknown);
    void setOrders(List<Order> orders);
    void setPendingOrder(std::shared_ptr<Order> order);
    uint32_t selectedShop() const;
    // The shop selected now and the shops offered now.
    struct ShopChoice {
        uint32_t selected = 0xFFFFFFFF;
        std::optional<std::vector<uint32_t>> offered;
        bool operator==(const ShopChoice&) const = default;
    };
    ShopChoice shopChoice() const;
    std::map<std::string, uint32_t>& orderShops();
    // Notes (or drops) the shop of the order in memory; true when that changed the notes (saveOrderShops
    // then writes them).
    bool noteOrderShop(const ZDRData& id, bool placedHere);
    void saveOrderShops();
    // The notes of the orders the stores deleted go, but for the ids memory holds (an update deletes its own
    // orders' records too and writes them anew; an order stored again meanwhile keeps its note).
    void dropOrderShops(const std::vector<std::string>& ids);
    // Whether each order is listed now: those taken by a shop other than the one selected now are not (an order
    // no shop is noted for, or one noted for a shop no longer offered, is nobody else's).
    std::function<bool(const Order&)> isOfAnotherShop();

    Environment env_;
    std::optional<List<ShoppingList>> shoppingLists_;
    std::optional<std::vector<ZDRData>> editedListIds_;
    std::optional<List<Order>> orders_;
    std::shared_ptr<Order> pendingOrder_;
    // The shop the pending order was found for, and the shops offered then: after a change of either it is
    // looked for again.
    ShopChoice pendingOrderShops_;
    std::optional<std::map<std::string, uint32_t>> orderShops_;
    std::optional<List<RAddress>> addresses_;
    std::optional<List<RPaymentMethod>> paymentMethods_;
    UserListsFamilyRead shoppingListsRead_, ordersRead_, addressesRead_, paymentMethodsRead_;
    // Account updates waiting for their family's read.
    std::optional<List<ShoppingList>> pendingServerLists_;
    std::optional<List<RPaymentMethod>> pendingPaymentMethods_;
    std::array<Marks, kFamilyCount> marks_;
    // Per family, a loss of its store heard while its read was out; the watch of the losses.
    std::array<bool, kFamilyCount> lostWhileLoading_{};
    uint64_t watchingLosses_ = 0;
    platform::ErrorPtr lastStoreError_;
    // New lists shown at once whose ids are being chosen on the store calls. Each slot holds the id once the
    // calls have chosen it; only the calls read or write it (a later write or deletion of the list finds its
    // id there), so the main thread takes the id from the answer.
    struct AwaitingId {
        std::shared_ptr<ShoppingList> list;
        std::shared_ptr<std::optional<ZDRData>> slot;
        // The choice found the stored lists unreadable: no call is out, the next load asks again.
        bool unread = false;
    };
    std::vector<AwaitingId> awaitingIds_;
    // The stores' answers reach the lists through this while they exist.
    std::shared_ptr<UserLists*> self_ = std::make_shared<UserLists*>(this);

    // Created in this order, as the application delegate creates them at launch.
    ZDRListeners<LoginListener> loginListeners_;
    ZDRListeners<ConsignmentsAndBuildingsListener> consignmentsAndBuildingsListeners_;
    ZDRListeners<ShoppingListsListener> shoppingListsListeners_;
    ZDRListeners<PendingOrderListener> pendingOrderListeners_;
    ZDRListeners<OrdersListener> ordersListeners_;
    ZDRListeners<AddressesListener> addressesListeners_;
    ZDRListeners<PaymentMethodsListener> paymentMethodsListeners_;
    ZDRListeners<UserListsStoreListener> storeListeners_;
};
