#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include "model/RStock.h"

// What the basket button of a position shows about the article's availability, decided from its stock
// record, the quantity in the basket and the user's price visibility. A pure decision, so that every case
// is a line of a table; AggregateArticlePosition feeds it and keeps the key.
//
// No stock information (32766, also what a stock answers for a warehouse index beyond its list and for the
// index -1 of a shop without warehouses) never counts as stock, so it never shows the in-stock star. Where the
// icon follows the basket quantity, an article with no figures at all cannot be promised: it shows
// "outofstock", as an article without stock does. Otherwise it is an outcome of its own.
class CartIconKey {
public:
    enum class Outcome { Disabled, Locked, OutOfStock, InStockFavorite, InStock, Ordered, UnknownStock };

    struct Inputs {
        bool locked = false;
        // The shop switch "cartIconKeyDependentOnBasketQuantity".
        bool dependentOnBasketQuantity = false;
        // Prices hidden for this user, and the shop switch "greyIconsForAnonymousUsers".
        bool priceVisible = true;
        bool greyIconsForAnonymousUsers = false;
        // The stock of the preferred warehouse (a 16-bit figure) and the totals over all warehouses.
        int16_t preferredStock = RStock::kNoValue;
        StockTotal stock;
        StockTotal ordered;
        // The quantity of the article in the basket.
        uint32_t basketQuantity = 0;
    };

    static Outcome decide(const Inputs& inputs);
    // The inputs from a stock record, for the preferred warehouse index (-1: none).
    static Inputs inputsFromStock(const RStock& stock, int32_t preferredWarehouseIndex);

    // The key of an outcome: the shop string of its configuration key when present, else the standard text
    // ("disabled", "locked", "outofstock", "star", "instock", "ordered"). Unknown stock has the key
    // "cartIconKeyUnknownStock" and, without it, shows as the locked stock does.
    using ConfigString = std::function<std::optional<std::string>(const char* key)>;
    static std::string key(Outcome outcome, const ConfigString& configString);
    static const char* name(Outcome outcome);
};
