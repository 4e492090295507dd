#pragma once
#include "model/Basket.h"
#include "model/User.h"

// Whether the basket's total may stand where the user sees it (the basket tab's title, the configured bar's
// basket button): only where the user may see prices, while logged out only in a shop that shows the total then
// ("showBasketTotalAnonymous"), and only when it is the sum of every line (a line whose price could not be read
// would make it a lower bound, a wrong sum).
inline bool basketTotalShown(const Basket& basket, const User* user, bool loggedIn, bool shownAnonymously) {
    if (user && !user->isPriceVisible()) return false;
    return (loggedIn || shownAnonymously) && basket.valueIsComplete();
}
