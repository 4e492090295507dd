#pragma once
#include <functional>
#include <memory>
#include <vector>
#include "model/FavoriteList.h"
#include "model/UserLists.h"
#include "platform/Subscription.h"

namespace ZDRDomainRepair {
struct DeviceDataLoss;
}

// Tells the user when something of theirs that is kept on this device alone is not (or no longer) stored: the
// basket, the favourites, the shopping lists, the orders placed or the payment methods (cards entered on the
// device among them) found missing or damaged by the stores (their records are gone,
// ZDRDomainRepair::noteDeviceDataLost), and a change of the favourites or of the lists that the store refused
// (kept in memory and written again by its owner; without a word a disk that keeps failing would lose it at the
// next start). Each loss is told once; a refusal once per spell, as BasketStoreNotice does for the basket. It
// also tells, at every account update or logout that does it, that shop lists the user had changed on the
// device were kept as lists of the device (UserLists::updateShoppingLists), so that a list of the account's name
// beside the account's own version does not appear unexplained.
//
// Main thread only; the losses, noted on a store's thread, come in through the main loop.
class StoredDataNotice : public FavoriteListListener,
                         public UserListsStoreListener,
                         public ShoppingListsListener,
                         public std::enable_shared_from_this<StoredDataNotice> {
public:
    enum class Kind {
        BasketLost,
        FavoritesLost,
        ListsLost,
        OrdersLost,
        PaymentMethodsLost,
        // A damaged store whose whole records were kept: only the rest is lost.
        BasketPartlyLost,
        FavoritesPartlyLost,
        ListsPartlyLost,
        OrdersPartlyLost,
        PaymentMethodsPartlyLost,
        // A damaged store whose whole records wait in a copy, to come back at a later start once there is room.
        BasketKeptAside,
        FavoritesKeptAside,
        ListsKeptAside,
        OrdersKeptAside,
        PaymentMethodsKeptAside,
        // Those records back, every one of them (when some were lost, the partial loss is told instead).
        BasketBroughtBack,
        FavoritesBroughtBack,
        ListsBroughtBack,
        OrdersBroughtBack,
        PaymentMethodsBroughtBack,
        // Records back while what was deleted since they were kept is not known: some deleted may be back too.
        BasketBackDeletionsUnknown,
        FavoritesBackDeletionsUnknown,
        ListsBackDeletionsUnknown,
        OrdersBackDeletionsUnknown,
        PaymentMethodsBackDeletionsUnknown,
        FavoritesNotSaved,
        ListsNotSaved,
        // An order, an address or a payment method the store refused (the lists untouched).
        AccountRecordsNotSaved,
        ListsKeptOnDevice
    };
    using Tell = std::function<void(Kind kind)>;

    // Listens until the returned notice is let go; the losses noted before are told on a later turn.
    // `favorites` and `lists` may be none.
    static std::shared_ptr<StoredDataNotice> watch(const std::shared_ptr<FavoriteList>& favorites,
                                                   const std::shared_ptr<UserLists>& lists, Tell tell);
    explicit StoredDataNotice(Tell tell) : tell_(std::move(tell)) {}
    ~StoredDataNotice() override;

    // The localisation keys of a kind's title and message.
    static const char* titleKey(Kind kind);
    static const char* messageKey(Kind kind);

    void changedFavorite(uint32_t, bool) override {}
    void favoritesStoreChanged(const platform::ErrorPtr& unsaved) override;
    void userListsStoreChanged(const platform::ErrorPtr& unsaved) override;
    void shoppingListsDidChange() override {}
    void shoppingListsKeptOnDevice(const std::vector<std::string>& names) override;

private:
    void tellOncePerSpell(const platform::ErrorPtr& unsaved, bool& told, Kind kind);
    void lost(const ZDRDomainRepair::DeviceDataLoss& loss);

    Tell tell_;
    bool favoritesTold_ = false, listsTold_ = false, accountRecordsTold_ = false;
    std::weak_ptr<UserLists> lists_;  // asked which family a refusal is of
    std::vector<Kind> lostTold_;
    uint64_t watching_ = 0;  // the loss observer installed (ZDRDomainRepair::watchLosses)
    platform::Subscription favoritesListening_, listsListening_, listsChanging_;
};
