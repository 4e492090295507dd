/*
 * Collects what the stores report and turns it into a Kind for the one callback. Losses come from
 * the domain repair on the noting thread, hop to the main loop and are sorted in lost() by
 * resource and outcome. Refused writes come through the listener calls and pass tellOncePerSpell,
 * with one flag for each family of records. The title and message keys are then looked up from the
 * kind alone. A notice has to be made with watch(), since the constructor registers nothing.
 */
#include "model/StoredDataNotice.h"
#include <algorithm>
#include "engine/storage/ZDRDomainRepair.h"
#include "model/ResourceIds.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"

std::shared_ptr<StoredDataNotice> StoredDataNotice::watch(const std::shared_ptr<FavoriteList>& favorites,
                                                          const std::shared_ptr<UserLists>& lists, Tell tell) {
    SC_ASSERT_MAIN_THREAD();
    // Owned by a shared_ptr before anything is registered, because the listeners and the posted
    // calls are given the notice itself or a weak pointer to it.
    auto notice = std::make_shared<StoredDataNotice>(std::move(tell));
    if (favorites) notice->favoritesListening_ = favorites->addFavoriteListListener(notice);
    if (lists) {
        // Set before the listener is added, so that a refusal reported from then on can ask the
        // lists which family it concerns.
        notice->lists_ = lists;
        notice->listsListening_ = lists->addStoreListener(notice);
        notice->listsChanging_ = lists->addShoppingListsListener(notice);
    }
    // The observer gets a weak pointer only. A strong one would keep the notice alive from within
    // the observer, and the destructor that removes the observer would not run.
    std::weak_ptr<StoredDataNotice> weak = notice;
    std::vector<ZDRDomainRepair::DeviceDataLoss> before;
    notice->watching_ = ZDRDomainRepair::watchLosses(
        [weak](const ZDRDomainRepair::DeviceDataLoss& loss) {
            // The loss is copied into the posted call, as the reference need not outlive the
            // observer's call.
            platform::MainLoop::post(weak, [loss](StoredDataNotice& n) { n.lost(loss); });
        },
        before);
    // Earlier losses take the same way through the loop, so the callback does not run before the
    // caller holds the returned notice.
    for (const auto& loss : before)
        platform::MainLoop::post(weak, [loss](StoredDataNotice& n) { n.lost(loss); });
    return notice;
}

// The weak pointers have expired by now, so a loss noted while the observer is being removed no
// longer reaches this object.
StoredDataNotice::~StoredDataNotice() { ZDRDomainRepair::unwatchLosses(watching_); }

// Kinds of one outcome share a title, and the message names the records. The switch has no
// default, so a compiler that warns about unhandled enumerators points at a kind added without a
// key; "error" is left for values outside the enum.
const char* StoredDataNotice::titleKey(Kind kind) {
    switch (kind) {
        case Kind::BasketLost:
        case Kind::FavoritesLost:
        case Kind::ListsLost:
        case Kind::OrdersLost:
        case Kind::PaymentMethodsLost:
        case Kind::BasketPartlyLost:
        case Kind::FavoritesPartlyLost:
        case Kind::ListsPartlyLost:
        case Kind::OrdersPartlyLost:
        case Kind::PaymentMethodsPartlyLost: return "stored_data_lost";
        case Kind::BasketKeptAside:
        case Kind::FavoritesKeptAside:
        case Kind::ListsKeptAside:
        case Kind::OrdersKeptAside:
        case Kind::PaymentMethodsKeptAside: return "stored_data_kept_aside";
        case Kind::BasketBroughtBack:
        case Kind::FavoritesBroughtBack:
        case Kind::ListsBroughtBack:
        case Kind::OrdersBroughtBack:
        case Kind::PaymentMethodsBroughtBack:
        case Kind::BasketBackDeletionsUnknown:
        case Kind::FavoritesBackDeletionsUnknown:
        case Kind::ListsBackDeletionsUnknown:
        case Kind::OrdersBackDeletionsUnknown:
        case Kind::PaymentMethodsBackDeletionsUnknown: return "stored_data_brought_back";
        case Kind::FavoritesNotSaved:
        case Kind::ListsNotSaved:
        case Kind::AccountRecordsNotSaved: return "quantity_not_saved";
        case Kind::ListsKeptOnDevice: return "lists_kept_on_device_title";
    }
    return "error";
}

// Unlike the titles, each kind has a message key of its own, so a new kind needs an entry here as
// well as in titleKey.
const char* StoredDataNotice::messageKey(Kind kind) {
    switch (kind) {
        case Kind::BasketLost: return "stored_basket_lost";
        case Kind::FavoritesLost: return "stored_favorites_lost";
        case Kind::ListsLost: return "stored_lists_lost";
        case Kind::OrdersLost: return "stored_orders_lost";
        case Kind::PaymentMethodsLost: return "stored_payment_methods_lost";
        case Kind::BasketPartlyLost: return "stored_basket_partly_lost";
        case Kind::FavoritesPartlyLost: return "stored_favorites_partly_lost";
        case Kind::ListsPartlyLost: return "stored_lists_partly_lost";
        case Kind::OrdersPartlyLost: return "stored_orders_partly_lost";
        case Kind::PaymentMethodsPartlyLost: return "stored_payment_methods_partly_lost";
        case Kind::BasketKeptAside: return "stored_basket_kept_aside";
        case Kind::FavoritesKeptAside: return "stored_favorites_kept_aside";
        case Kind::ListsKeptAside: return "stored_lists_kept_aside";
        case Kind::OrdersKeptAside: return "stored_orders_kept_aside";
        case Kind::PaymentMethodsKeptAside: return "stored_payment_methods_kept_aside";
        case Kind::BasketBroughtBack: return "stored_basket_brought_back";
        case Kind::FavoritesBroughtBack: return "stored_favorites_brought_back";
        case Kind::ListsBroughtBack: return "stored_lists_brought_back";
        case Kind::OrdersBroughtBack: return "stored_orders_brought_back";
        case Kind::PaymentMethodsBroughtBack: return "stored_payment_methods_brought_back";
        case Kind::BasketBackDeletionsUnknown: return "stored_basket_back_deletions_unknown";
        case Kind::FavoritesBackDeletionsUnknown: return "stored_favorites_back_deletions_unknown";
        case Kind::ListsBackDeletionsUnknown: return "stored_lists_back_deletions_unknown";
        case Kind::OrdersBackDeletionsUnknown: return "stored_orders_back_deletions_unknown";
        case Kind::PaymentMethodsBackDeletionsUnknown: return "stored_payment_methods_back_deletions_unknown";
        case Kind::FavoritesNotSaved: return "favorites_not_saved";
        case Kind::ListsNotSaved: return "lists_not_saved";
        case Kind::AccountRecordsNotSaved: return "account_records_not_saved";
        case Kind::ListsKeptOnDevice: return "lists_kept_on_device";
    }
    return "error";
}

void StoredDataNotice::lost(const ZDRDomainRepair::DeviceDataLoss& loss) {
    SC_ASSERT_MAIN_THREAD();
    // By family: lost whole, lost in part (a store that kept its whole records must not be told as lost whole), kept
    // aside for a later start, brought back, brought back with what was deleted since perhaps back too.
    using Records = ZDRDomainRepair::DeviceDataLoss::Records;
    // The caller names the five kinds of its resource, and the loss picks one. Only Records::Lost
    // looks at `partly`: for the shopping lists, Lost with partly set gives ListsPartlyLost, while
    // BroughtBack gives ListsBroughtBack whatever partly says.
    auto pick = [&](Kind whole, Kind part, Kind keptAside, Kind broughtBack, Kind deletionsUnknown) {
        switch (loss.records) {
            case Records::KeptAside: return keptAside;
            case Records::BroughtBack: return broughtBack;
            case Records::BackDeletionsUnknown: return deletionsUnknown;
            case Records::Lost: break;
        }
        return loss.partly ? part : whole;
    };
    Kind kind;
    switch (loss.resourceId) {
        case kResourceBasketPosition:
            kind = pick(Kind::BasketLost, Kind::BasketPartlyLost, Kind::BasketKeptAside, Kind::BasketBroughtBack,
                        Kind::BasketBackDeletionsUnknown);
            break;
        case kResourceFavoriteArticle:
            kind = pick(Kind::FavoritesLost, Kind::FavoritesPartlyLost, Kind::FavoritesKeptAside,
                        Kind::FavoritesBroughtBack, Kind::FavoritesBackDeletionsUnknown);
            break;
        case kResourceShoppingList:
            kind = pick(Kind::ListsLost, Kind::ListsPartlyLost, Kind::ListsKeptAside, Kind::ListsBroughtBack,
                        Kind::ListsBackDeletionsUnknown);
            break;
        // The orders placed on this device are listed from these records alone: without a word the orders
        // screen would only read empty.
        case kResourceOrder:
            kind = pick(Kind::OrdersLost, Kind::OrdersPartlyLost, Kind::OrdersKeptAside, Kind::OrdersBroughtBack,
                        Kind::OrdersBackDeletionsUnknown);
            break;
        // Cards entered on the device exist nowhere else.
        case kResourcePaymentMethod:
            kind = pick(Kind::PaymentMethodsLost, Kind::PaymentMethodsPartlyLost, Kind::PaymentMethodsKeptAside,
                        Kind::PaymentMethodsBroughtBack, Kind::PaymentMethodsBackDeletionsUnknown);
            break;
        // Returning here also keeps `kind`, which has no value on this path, from being read
        // below.
        default: return;  // the stores' log line names it; what the shop sends again (addresses, its records)
    }
    // Compared by kind, not by loss: two damaged stores that both cost some lists give one
    // ListsPartlyLost, while a ListsBroughtBack after it is still told. The memory lasts as long
    // as the notice.
    if (std::find(lostTold_.begin(), lostTold_.end(), kind) != lostTold_.end()) return;
    lostTold_.push_back(kind);
    if (tell_) tell_(kind);
}

void StoredDataNotice::favoritesStoreChanged(const platform::ErrorPtr& unsaved) {
    SC_ASSERT_MAIN_THREAD();
    // A null error means nothing is left unsaved, which ends the favourites' spell.
    tellOncePerSpell(unsaved, favoritesTold_, Kind::FavoritesNotSaved);
}

void StoredDataNotice::userListsStoreChanged(const platform::ErrorPtr& unsaved) {
    SC_ASSERT_MAIN_THREAD();
    // The user lists keep the account's orders, addresses and payment methods too: a refused order is not told
    // as a change of the shopping lists. Each family's refusal is told once a spell.
    auto lists = lists_.lock();
    // When the lists are gone nobody can name the family, and the refusal counts as one of the
    // shopping lists rather than going untold.
    const bool shoppingLists = !lists || lists->hasUnsavedShoppingLists();
    const bool accountRecords = lists && lists->hasUnsavedAccountRecords();
    // Both families are passed on at each call, the one with nothing unsaved with null, which ends
    // its spell. If only an order is refused, AccountRecordsNotSaved is told; if a list is refused
    // next while the order still waits, ListsNotSaved is told and the order is not repeated.
    tellOncePerSpell(shoppingLists ? unsaved : nullptr, listsTold_, Kind::ListsNotSaved);
    tellOncePerSpell(accountRecords ? unsaved : nullptr, accountRecordsTold_, Kind::AccountRecordsNotSaved);
}

void StoredDataNotice::shoppingListsKeptOnDevice(const std::vector<std::string>& names) {
    SC_ASSERT_MAIN_THREAD();
    // No flag here: each call with at least one name is told. The names themselves are not passed
    // on.
    if (!names.empty() && tell_) tell_(Kind::ListsKeptOnDevice);
}

// A refused write is told once until a write goes through again, then once more at the next refusal.
void StoredDataNotice::tellOncePerSpell(const platform::ErrorPtr& unsaved, bool& told, Kind kind) {
    // Refused, refused, written, refused: told at the first and at the fourth call.
    if (!unsaved) {
        told = false;
        return;
    }
    if (told) return;
    // Set before the callback runs, so that a further refusal reported from within it is not told
    // again.
    told = true;
    if (tell_) tell_(kind);
}
