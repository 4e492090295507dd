#include "screens/checkout/CheckoutModel.h"
#include <algorithm>
#include "model/Order.h"
#include "model/RAddress.h"
#include "model/RPaymentMethod.h"
#include "model/ShoppingList.h"
#include "model/UserListServices.h"
#include "model/UserRecordCoding.h"
#include "model/ZDRIdGenerator.h"
#include "platform/Base64.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "screens/checkout/CheckoutModelHost.h"
#include "webservice/RDevice.h"

using Selection = CheckoutModelHost::Selection;
using webservice::SoapData;

namespace {
bool sameAddressId(const RAddress& address, const SoapData& id) {
    const ZDRData& own = address.id_();
    return own.size() == id.size() && std::equal(id.begin(), id.end(), own.data());
}
bool addressMarkHas(const std::vector<SoapData>& ids, const SoapData& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
// Puts the id on the list or takes it off; true when the list changed.
bool addressMarkSet(std::vector<SoapData>& ids, const SoapData& id, bool on) {
    if (addressMarkHas(ids, id) == on) return false;
    if (on)
        ids.push_back(id);
    else
        std::erase(ids, id);
    return true;
}
// Made on this device and not yet held by the shop: sent whole, without its id.
bool addressMadeHereUnsent(const CheckoutModelHost::AddressMarks& marks, const SoapData& id) {
    return ZDRIdGenerator::isLocalId(usercoding::dataOf(id)) && !addressMarkHas(marks.heldByShop, id);
}

// Hands the marks to the host when they changed; a refusal is logged (the addresses stay stored).
void keepAddressMarks(CheckoutModelHost& host, const CheckoutModelHost::AddressMarks& marks) {
    if (host.addressMarks() == marks) return;
    if (!host.setAddressMarks(marks))
        SC_LOG_WNG("Which addresses were made or changed on this device could not be kept: after a restart the "
                   "shop's next list may replace them");
}
}  // namespace

CheckoutModel::CheckoutModel() : CheckoutModel(CheckoutModelHost::forServices(ScreenServices())) {}

CheckoutModel::CheckoutModel(std::shared_ptr<CheckoutModelHost> host)
    : host_(std::move(host)), device_(webservice::RDevice().soapDevice()) {
    subscribe();
}

void CheckoutModel::setHost(std::shared_ptr<CheckoutModelHost> host) {
    SC_ASSERT_MAIN_THREAD();
    if (!host || host == host_) return;
    logout_.reset();
    storedAddresses_.reset();
    shopAddressesAwaitingStore_.reset();
    host_ = std::move(host);
    subscribe();
}

void CheckoutModel::subscribe() {
    // The model outlives its users: what one user chose must not be offered to the next.
    // Addresses added on the device belong to the user who added them.
    logout_ = host_->observeLogout([this] {
        if (!keepCheckoutOnLogout_ || !keepCheckoutOnLogout_()) clear();
        forgetAccount();
        // The application removes the user's stored addresses; their marks go with them, and so does a shop's
        // list of that user still waiting for the store.
        shopAddressesAwaitingStore_.reset();
        keepAddressMarks(*host_, {});
        addressesDidChange();
    });
    storedAddresses_ = host_->observeAddresses([this] {
        ++storedAddressesNotices_;
        if (shopAddressesAwaitingStore_ && host_->addressesRead()) {
            auto shopList = std::move(*shopAddressesAwaitingStore_);
            shopAddressesAwaitingStore_.reset();
            mergeShopAddresses(shopList);  // its store change tells the listeners
            return;
        }
        addressesDidChange();
    });
}

void CheckoutModel::changeStoredAddresses(const std::function<void()>& change) {
    // The host tells of the reload that follows a change of the store; the listeners hear it from there, and
    // from here only when the host had no news to give (no observer, or a change that changed nothing).
    uint64_t before = storedAddressesNotices_;
    change();
    if (storedAddressesNotices_ == before) addressesDidChange();
}

// ---- Addresses
//
// Every address lives in the store, under its id: the shop's as its lists give them, and those made or changed
// on this device, which must outlive a restart and the shop's next list until the shop holds them. Which are
// which is told by the id's form (an address made here has a local id) and by the host's marks: "changed" for
// an address changed here and not sent since, "heldByShop" for an address made here that the shop holds (an
// order carried it, or the shop's list named it). The record itself stays as it always was.

std::vector<std::shared_ptr<RAddress>> CheckoutModel::addresses() const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<RAddress>> list;
    for (const auto& stored : host_->addresses())
        if (stored) list.push_back(stored);
    // The store read after a restart gives them in an order of its own.
    auto marks = host_->addressMarks();
    std::stable_partition(list.begin(), list.end(), [&](const std::shared_ptr<RAddress>& address) {
        return !addressMadeHereUnsent(marks, usercoding::bytesOf(address->id_()));
    });
    return list;
}

bool CheckoutModel::isLocalAddress(const SoapData& id) const {
    SC_ASSERT_MAIN_THREAD();
    auto marks = host_->addressMarks();
    if (addressMarkHas(marks.changed, id)) return true;
    if (!addressMadeHereUnsent(marks, id)) return false;
    auto stored = host_->addresses();  // one made here counts once it is stored
    return std::any_of(stored.begin(), stored.end(), [&](const auto& address) { return address && sameAddressId(*address, id); });
}

void CheckoutModel::storeAddress(const std::shared_ptr<RAddress>& address) {
    SC_ASSERT_MAIN_THREAD();
    if (!address) return;
    auto id = usercoding::bytesOf(address->id_());
    auto marks = host_->addressMarks();
    // An address made here and not yet sent needs no mark; any other one is the shop's (or held by it), and
    // the shop's lists must not take the change back before an order carried it.
    if (!addressMadeHereUnsent(marks, id) && addressMarkSet(marks.changed, id, true)) keepAddressMarks(*host_, marks);
    auto copy = address->copy();
    changeStoredAddresses([&] { host_->storeAddress(copy); });
}

void CheckoutModel::deleteAddress(const std::shared_ptr<RAddress>& address) {
    SC_ASSERT_MAIN_THREAD();
    if (!address) return;
    auto id = usercoding::bytesOf(address->id_());
    auto marks = host_->addressMarks();
    bool unmarked = addressMarkSet(marks.changed, id, false);
    unmarked = addressMarkSet(marks.heldByShop, id, false) || unmarked;
    if (unmarked) keepAddressMarks(*host_, marks);
    changeStoredAddresses([&] { host_->deleteAddress(address); });
}

platform::Subscription CheckoutModel::addAddressesListener(const std::shared_ptr<AddressesListener>& listener) {
    SC_ASSERT_MAIN_THREAD();
    return addressesListeners_.addListener(listener);
}

void CheckoutModel::addressesDidChange() {
    addressesListeners_.notifyListeners([](AddressesListener& l) { l.addressesDidChange(); });
}

std::shared_ptr<RAddress> CheckoutModel::localDeliveryAddress() const {
    auto id = selectedDeliveryAddressId();
    if (!id || !isLocalAddress(*id)) return nullptr;
    for (const auto& stored : host_->addresses())
        if (stored && sameAddressId(*stored, *id)) return stored;
    return nullptr;
}

std::shared_ptr<webservice::types_Address> CheckoutModel::deliveryAddress() const {
    auto local = localDeliveryAddress();
    return local ? local->soapAddress() : nullptr;
}

std::optional<SoapData> CheckoutModel::deliveryAddressId() const {
    auto id = selectedDeliveryAddressId();
    if (!id || addressMadeHereUnsent(host_->addressMarks(), *id)) return std::nullopt;
    return id;
}

bool CheckoutModel::loggedIn() const { return host_->loggedIn(); }
uint32_t CheckoutModel::shopId() const { return host_->shopId(); }
std::optional<SoapData> CheckoutModel::sessionId() const { return host_->sessionId(); }

std::optional<SoapData> CheckoutModel::selectedInvoiceAddressId() const { return host_->selectedId(Selection::InvoiceAddress); }
std::optional<SoapData> CheckoutModel::selectedDeliveryAddressId() const { return host_->selectedId(Selection::DeliveryAddress); }
std::optional<SoapData> CheckoutModel::selectedDeliveryMethodId() const { return host_->selectedId(Selection::DeliveryMethod); }
std::optional<SoapData> CheckoutModel::selectedPaymentMethodId() const { return host_->selectedId(Selection::PaymentMethod); }
void CheckoutModel::setSelectedInvoiceAddressId(std::optional<SoapData> id) { host_->setSelectedId(Selection::InvoiceAddress, std::move(id)); }
void CheckoutModel::setSelectedDeliveryAddressId(std::optional<SoapData> id) { host_->setSelectedId(Selection::DeliveryAddress, std::move(id)); }
void CheckoutModel::setSelectedDeliveryMethodId(std::optional<SoapData> id) { host_->setSelectedId(Selection::DeliveryMethod, std::move(id)); }
void CheckoutModel::setSelectedPaymentMethodId(std::optional<SoapData> id) { host_->setSelectedId(Selection::PaymentMethod, std::move(id)); }

void CheckoutModel::setDeliveryMethods(const std::vector<std::shared_ptr<webservice::types_DeliveryMethod>>& methods) {
    SC_ASSERT_MAIN_THREAD();
    if (methods == deliveryMethods_) return;
    deliveryMethods_ = methods;
    didChangeValueForKeyPath("deliveryMethods");
    deliveryMethodsListeners_.notifyListeners([](CheckoutDeliveryMethodsListener& l) { l.deliveryMethodsDidChange(); });
}

platform::Subscription CheckoutModel::addDeliveryMethodsListener(const std::shared_ptr<CheckoutDeliveryMethodsListener>& listener) {
    SC_ASSERT_MAIN_THREAD();
    return deliveryMethodsListeners_.addListener(listener);
}

void CheckoutModel::initializeOrder() { order_ = host_->basketOrder(); }

void CheckoutModel::clear() {
    SC_ASSERT_MAIN_THREAD();
    order_.reset();
    checkoutId_.reset();
    orderName_.reset();
}

// The shop's list replaces its addresses in the store. Kept over it: an address changed here and not sent
// since (in the shop's place when the list names it, after the list when not), and an address made here that
// the shop does not hold yet. An address made here that the list names is the shop's from now on; one the shop
// held since an order and that its list no longer names goes (the shop keeps it under an id of its own, or no
// longer has it).
void CheckoutModel::updateAddresses(const std::vector<std::shared_ptr<webservice::types_Address>>& addresses) {
    SC_ASSERT_MAIN_THREAD();
    // Merged over a store not read yet, the addresses of this device would be lost: the list waits for the read.
    if (!host_->addressesRead()) {
        shopAddressesAwaitingStore_ = addresses;
        return;
    }
    shopAddressesAwaitingStore_.reset();
    mergeShopAddresses(addresses);
}

void CheckoutModel::mergeShopAddresses(const std::vector<std::shared_ptr<webservice::types_Address>>& addresses) {
    auto marks = host_->addressMarks();
    auto stored = host_->addresses();
    auto storedWithId = [&](const SoapData& id) -> std::shared_ptr<RAddress> {
        for (const auto& address : stored)
            if (address && sameAddressId(*address, id)) return address;
        return nullptr;
    };
    std::vector<std::shared_ptr<RAddress>> kept;
    std::vector<SoapData> named;
    for (const auto& message : addresses) {
        auto record = message ? RAddress::addressFromSoapAddress(*message) : nullptr;
        if (!record) continue;
        auto id = usercoding::bytesOf(record->id_());
        named.push_back(id);
        auto changedHere = addressMarkHas(marks.changed, id) ? storedWithId(id) : nullptr;
        if (!changedHere && addressMadeHereUnsent(marks, id)) addressMarkSet(marks.heldByShop, id, true);
        kept.push_back(changedHere ? changedHere : record);
    }
    for (const auto& address : stored) {
        if (!address) continue;
        auto id = usercoding::bytesOf(address->id_());
        if (addressMarkHas(named, id)) continue;
        if (addressMarkHas(marks.changed, id) || addressMadeHereUnsent(marks, id)) kept.push_back(address);
    }
    // Marks of addresses no longer stored go with them.
    auto isKept = [&](const SoapData& id) {
        return std::any_of(kept.begin(), kept.end(), [&](const auto& address) { return sameAddressId(*address, id); });
    };
    std::erase_if(marks.changed, [&](const SoapData& id) { return !isKept(id); });
    std::erase_if(marks.heldByShop, [&](const SoapData& id) { return !isKept(id); });
    keepAddressMarks(*host_, marks);
    changeStoredAddresses([&] { host_->updateAddresses(kept); });
}

void CheckoutModel::setCheckoutId(std::optional<SoapData> checkoutId) {
    auto unconfirmed = unconfirmedCheckoutId();
    checkoutId_ = unconfirmed ? std::move(unconfirmed) : std::move(checkoutId);
}

std::string CheckoutModel::basketKey(const webservice::types_Order& order) {
    std::string key;
    for (const auto& position : order.position()) {
        if (!position) continue;
        auto id = position->id_().value_or(SoapData{});
        key += platform::base64::encode(id.data(), id.size()) + ":" + std::to_string(position->quantity().value_or(0)) + ";";
    }
    return key;
}

std::optional<SoapData> CheckoutModel::unconfirmedCheckoutId() const {
    SC_ASSERT_MAIN_THREAD();
    auto pending = host_->pendingOrder();
    if (!pending || !order_ || pending->user != host_->username()) return std::nullopt;
    if (pending->basket != basketKey(*order_)) return std::nullopt;
    return pending->checkoutId;
}

bool CheckoutModel::orderIsBeingSent(std::optional<int64_t> total) {
    SC_ASSERT_MAIN_THREAD();
    sendingAgain_ = false;
    sender_ = host_->username();
    if (!checkoutId_ || !order_) return true;
    if (auto pending = host_->pendingOrder(); pending && pending->checkoutId == *checkoutId_) {
        sendingAgain_ = true;
        // Sent again under the same id: if the shop has it, it has the terms of the first send.
        if (pending->total) total = pending->total;
    }
    return host_->setPendingOrder(CheckoutModelHost::PendingOrder{*checkoutId_, basketKey(*order_), sender_, total});
}

std::optional<int64_t> CheckoutModel::unconfirmedOrderTotal() const {
    SC_ASSERT_MAIN_THREAD();
    if (!unconfirmedCheckoutId()) return std::nullopt;
    auto pending = host_->pendingOrder();
    return pending ? pending->total : std::nullopt;
}

void CheckoutModel::orderWasRefused() {
    SC_ASSERT_MAIN_THREAD();
    // The record of the user who sent it, whoever is logged in by the time the shop's word comes.
    auto pending = host_->pendingOrderOf(sender_);
    if (pending && checkoutId_ && pending->checkoutId == *checkoutId_) host_->forgetPendingOrderOf(sender_);
}

void CheckoutModel::orderDidNotReachTheShop() {
    SC_ASSERT_MAIN_THREAD();
    // A question that did not arrive says nothing about the send it asked about.
    if (!sendingAgain_) orderWasRefused();
}

std::optional<SoapData> CheckoutModel::earlierUnconfirmedCheckoutId() const {
    SC_ASSERT_MAIN_THREAD();
    auto pending = host_->pendingOrder();
    if (!pending || !order_ || pending->user != host_->username()) return std::nullopt;
    if (pending->basket == basketKey(*order_)) return std::nullopt;  // the same basket goes on under that id
    return pending->checkoutId;
}

void CheckoutModel::earlierOrderAnswered(const SoapData& checkoutId, const std::shared_ptr<webservice::types_Order>& order) {
    SC_ASSERT_MAIN_THREAD();
    auto pending = host_->pendingOrder();
    if (!pending || pending->checkoutId != checkoutId) {
        if (order) host_->storeOrder(*order);
        return;
    }
    if (!order) {
        host_->forgetPendingOrderOf(pending->user);
        return;
    }
    // As after a placed order: the mark goes once the store holds the order.
    host_->storeOrder(*order);
    host_->whenStoreWritesAnswered([host = host_, pending](bool stored) {
        if (!stored) {
            SC_LOG_WNG("An earlier order the shop holds was not stored: it stays marked as pending");
            return;
        }
        if (host->pendingOrderOf(pending->user) == pending) host->forgetPendingOrderOf(pending->user);
    });
}

void CheckoutModel::finalizeWithSoapOrder(std::shared_ptr<webservice::types_Order> order) {
    SC_ASSERT_MAIN_THREAD();
    if (!order) return;
    orderName_ = order->name();
    // The shop now has the delivery address the order carried: it stays stored as the shop's until the shop's
    // next list names it (or, kept under an id of the shop's, replaces it).
    if (auto sent = localDeliveryAddress()) {
        auto id = usercoding::bytesOf(sent->id_());
        auto marks = host_->addressMarks();
        addressMarkSet(marks.changed, id, false);
        if (ZDRIdGenerator::isLocalId(sent->id_())) addressMarkSet(marks.heldByShop, id, true);
        keepAddressMarks(*host_, marks);
        addressesDidChange();
    }
    host_->storeOrder(*order);
    host_->emptyBasket(order_.get());
    // The shop has answered for the order, but its mark goes only once the order and the emptied basket are
    // stored: if either is lost (a full disk, then a restart), the ordered lines may come back, and the mark
    // makes their next checkout ask the shop about this order instead of placing it again.
    // The sender's record: the answer may come after a logout, or once another user is logged in.
    auto sent = host_->pendingOrderOf(sender_);
    if (!sent) return;
    host_->whenStoreWritesAnswered([host = host_, sent](bool stored) {
        if (!stored) {
            SC_LOG_WNG("A placed order or the emptied basket was not stored: the order stays marked as pending");
            return;
        }
        if (host->pendingOrderOf(sent->user) == sent) host->forgetPendingOrderOf(sent->user);
    });
}

// ---- The shop's address values and the user's account

void CheckoutModel::updateAddressValues(const webservice::types_AddressValues& values) {
    SC_ASSERT_MAIN_THREAD();
    setAddressValues(values.gender(), values.countries());
    orderCommentTemplates_.clear();
    for (const auto& comment : values.orderComment())
        if (comment) orderCommentTemplates_.push_back(comment);
    updatePaymentMethods(values.paymentMethod());
}

void CheckoutModel::updateAccount(const webservice::types_Account& account) {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<webservice::types_Address>> addresses;
    if (account.invoiceAddress()) addresses.push_back(account.invoiceAddress());
    for (const auto& address : account.deliveryAddresses())
        if (address) addresses.push_back(address);
    updateAddresses(addresses);
    updatePaymentMethods(account.paymentMethod());
    updateOrders(account.orders());
    updateShoppingLists(account.shoppinglists());
    if (account.customerNumber()) customerNumber_ = account.customerNumber();
    if (account.rebatePoints()) {
        rebatePoints_ = *account.rebatePoints();
        didChangeValueForKeyPath("rebatePoints");
    }
    if (account.userText()) userText_ = account.userText();
    if (account.warehouse()) host_->setDefaultWarehouseId(*account.warehouse());
}

namespace {
// The entries of `messages` that are there, each made into a record by `convert`; records it cannot make are left out.
template <class Record, class Message, class Convert>
std::vector<std::shared_ptr<Record>> checkoutRecordsOf(const std::vector<std::shared_ptr<Message>>& messages, Convert convert) {
    std::vector<std::shared_ptr<Record>> records;
    for (const auto& message : messages)
        if (message)
            if (std::shared_ptr<Record> record = convert(*message)) records.push_back(std::move(record));
    return records;
}
}  // namespace

void CheckoutModel::updateShoppingLists(const std::vector<std::shared_ptr<webservice::types_Shoppinglist>>& lists) {
    SC_ASSERT_MAIN_THREAD();
    auto records = checkoutRecordsOf<ShoppingList>(lists, &ShoppingList::fromSoapShoppingList);
    if (!records.empty()) host_->updateShoppingLists(std::move(records));
}

void CheckoutModel::updateOrders(const std::vector<std::shared_ptr<webservice::types_Order>>& orders) {
    SC_ASSERT_MAIN_THREAD();
    auto records = checkoutRecordsOf<Order>(orders, [](const webservice::types_Order& order) { return std::make_shared<Order>(order); });
    if (!records.empty()) host_->updateOrders(std::move(records));
}

void CheckoutModel::updatePaymentMethods(const std::vector<std::shared_ptr<webservice::types_PaymentMethod>>& methods) {
    SC_ASSERT_MAIN_THREAD();
    auto records = checkoutRecordsOf<RPaymentMethod>(methods, &RPaymentMethod::paymentMethodFromSoapPaymentMethod);
    if (!records.empty()) host_->updatePaymentMethods(std::move(records));
}

void CheckoutModel::forgetAccount() {
    customerNumber_.reset();
    rebatePoints_ = 0;
    userText_.reset();
}

platform::Value CheckoutModel::valueForKey(std::string_view key) const {
    if (key == "orderName") return orderName_ ? platform::Value(*orderName_) : platform::Value();
    if (key == "loggedIn") return loggedIn();
    if (key == "shopId") return shopId();
    if (key == "rebatePoints") return rebatePoints_;
    return KeyValueObservable::valueForKey(key);
}

void CheckoutModel::setValueForKeyPath(const platform::Value& value, std::string_view keyPath) {
    if (keyPath == "orderName") {
        orderName_ = value.isNone() ? std::nullopt : std::optional<std::string>(value.toString());
        didChangeValueForKeyPath("orderName");
        return;
    }
    if (keyPath == "rebatePoints") {
        rebatePoints_ = value.toInt();
        didChangeValueForKeyPath("rebatePoints");
        return;
    }
    KeyValueObservable::setValueForKeyPath(value, keyPath);
}
