/*
 * Turns stock figures, basket quantity and price visibility into an outcome, and the outcome into
 * an icon key. The order of the tests in the decision is the priority: a lock beats greying, and
 * greying beats any stock figure. The functions keep no state; shop strings come in through a
 * callback at key lookup.
 */
#include "model/CartIconKey.h"

namespace {
bool stockCounted(const StockTotal& t) { return !t.unknown || t.unlimited; }
// A stockCounted total, at full width; an unlimited one larger than any quantity.
int64_t stockAmountOf(const StockTotal& t) {
    // A quarter of the range lets two unlimited totals be added in decide without overflowing.
    if (t.unlimited) return INT64_MAX / 4;
    return t.unknown ? 0 : t.count;
}
}  // namespace

CartIconKey::Outcome CartIconKey::decide(const Inputs& in) {
    if (in.locked) return Outcome::Locked;
    bool greyed = !in.priceVisible && in.greyIconsForAnonymousUsers;
    if (greyed) return Outcome::Disabled;
    int16_t w = in.preferredStock;
    int64_t q = in.basketQuantity;
    if (!in.dependentOnBasketQuantity) {
        if (w == 0) return Outcome::OutOfStock;
        if (w == RStock::kNoValue) return Outcome::UnknownStock;
        return Outcome::InStock;
    }
    // The no-value figure is ruled out first because as a plain number it would cover nearly any
    // quantity; w >= 1 denies the star to zero stock when the basket holds 0.
    if (w != RStock::kNoValue && w >= 1 && w >= q) return Outcome::InStockFavorite;
    int64_t s = stockAmountOf(in.stock), o = stockAmountOf(in.ordered);
    if ((stockCounted(in.stock) && s != 0) || (stockCounted(in.ordered) && o != 0)) {
        if (s != 0 && s >= q) return Outcome::InStock;
        // With 5 in stock and 10 ordered, a quantity of 8 gives Ordered (5 < 8 <= 15) and 16 gives
        // OutOfStock.
        if (s + o >= q) return Outcome::Ordered;
        return Outcome::OutOfStock;
    }
    // Nothing known anywhere (32766 throughout) promises as little as nothing in stock.
    return Outcome::OutOfStock;
}

CartIconKey::Inputs CartIconKey::inputsFromStock(const RStock& stock, int32_t preferredWarehouseIndex) {
    // Only the lock and stock fields are filled; the caller sets quantity, switches and price
    // visibility, else their defaults apply.
    Inputs in;
    in.locked = stock.isLocked();
    in.preferredStock = stock.stockAtIndex(uint32_t(preferredWarehouseIndex));
    in.stock = stock.stockTotal();
    in.ordered = stock.orderedTotal();
    return in;
}

const char* CartIconKey::name(Outcome outcome) {
    switch (outcome) {
        case Outcome::Disabled: return "disabled";
        case Outcome::Locked: return "locked";
        case Outcome::OutOfStock: return "outofstock";
        case Outcome::InStockFavorite: return "star";
        case Outcome::InStock: return "instock";
        case Outcome::Ordered: return "ordered";
        case Outcome::UnknownStock: return "unknown";
    }
    return "disabled";
}

std::string CartIconKey::key(Outcome outcome, const ConfigString& configString) {
    auto configured = [&](const char* key, const char* fallback) {
        auto value = configString ? configString(key) : std::nullopt;
        return value ? *value : std::string(fallback);
    };
    switch (outcome) {
        case Outcome::Disabled: return configured("cartIconKeyDisabled", "disabled");
        case Outcome::Locked: return configured("cartIconKeyLockedStock", "locked");
        case Outcome::OutOfStock: return configured("cartIconKeyOutOfStock", "outofstock");
        case Outcome::InStockFavorite: return configured("cartIconKeyInStockFavorite", "star");
        case Outcome::InStock: return configured("cartIconKeyInStock", "instock");
        case Outcome::Ordered: return configured("cartIconKeyOrdered", "ordered");
        case Outcome::UnknownStock: {
            auto value = configString ? configString("cartIconKeyUnknownStock") : std::nullopt;
            // Goes through key again so that a shop's own locked text is used; the Locked case
            // ends the recursion.
            return value ? *value : key(Outcome::Locked, configString);
        }
    }
    return "disabled";
}
