/*
 * Pins how a position's availability icon is chosen in three steps: inputs are filled from a stock
 * record, an outcome is decided from them, and the outcome is turned into a key text. The decision
 * table builds its rows through small helpers, so a row states only what differs from the default
 * inputs. The stock-record test carries a locked record through to a decision. The key test fills
 * one configuration map step by step, so its expectations depend on their order.
 */
#include <gtest/gtest.h>
#include <map>
#include "model/CartIconKey.h"
#include "model/RStockFull.h"

namespace {

using Outcome = CartIconKey::Outcome;

// The second member marks a total as unknown and the third as unlimited, as in the two constants
// below. A counted total clears both, so counted(32766) is a plain number, although 32766 as a
// preferred stock means unknown.
StockTotal counted(int64_t n) { return {n, false, false}; }
const StockTotal kUnknown{0, true, false};
const StockTotal kUnlimited{0, false, true};

struct CartIconCase {
    const char* name;
    CartIconKey::Inputs in;
    Outcome expected;
};

// Sets everything that the basket-dependent decision weighs and leaves the lock, price and
// grey-icon switches at their defaults. The preferred stock w carries its markers in the number
// itself: 32766 for unknown and 32767 for unlimited.
CartIconKey::Inputs dependent(int16_t w, StockTotal s, StockTotal o, uint32_t q) {
    CartIconKey::Inputs in;
    in.dependentOnBasketQuantity = true;
    in.preferredStock = w;
    in.stock = s;
    in.ordered = o;
    in.basketQuantity = q;
    return in;
}
// Leaves the totals and the basket quantity at their defaults, so the rows built with it show what
// w alone decides.
CartIconKey::Inputs cartIconPlain(int16_t w) {
    CartIconKey::Inputs in;
    in.preferredStock = w;
    return in;
}
// Takes the inputs by value, so the change works on a copy and a row can be written as one
// expression.
template <class F>
CartIconKey::Inputs with(CartIconKey::Inputs in, F change) {
    change(in);
    return in;
}

// The availability icon of a position. Unknown stock (32766) never counts as stock: never the in-stock star;
// with the basket quantity and no figures at all it is out of stock, otherwise an outcome of its own.
TEST(CartIconKeyTest, Decisions) {
    // With 5 in the basket, a preferred stock of 5 is enough for the star, and 7 over all
    // warehouses is enough for in stock. 2 in stock plus 4 ordered make 6 and give ordered, while
    // 2 plus 2 make only 4 and give out of stock.
    const std::vector<CartIconCase> cases = {
        {"basket 5, preferred stock 5", dependent(5, counted(5), counted(0), 5), Outcome::InStockFavorite},
        {"preferred 0, 7 over all", dependent(0, counted(7), counted(0), 5), Outcome::InStock},
        {"2 in stock and 4 ordered", dependent(0, counted(2), counted(4), 5), Outcome::Ordered},
        {"2 and 2", dependent(0, counted(2), counted(2), 5), Outcome::OutOfStock},
        {"nothing anywhere", dependent(0, counted(0), counted(0), 1), Outcome::OutOfStock},
        {"preferred unlimited", dependent(32767, kUnlimited, kUnknown, 9), Outcome::InStockFavorite},
        {"unlimited elsewhere", dependent(0, kUnlimited, kUnknown, 9), Outcome::InStock},
        {"preferred unknown, no figures", dependent(32766, kUnknown, kUnknown, 1), Outcome::OutOfStock},
        {"preferred unknown, basket empty", dependent(32766, kUnknown, kUnknown, 0), Outcome::OutOfStock},
        {"preferred unknown, 7 elsewhere", dependent(32766, counted(7), kUnknown, 5), Outcome::InStock},
        {"preferred unknown, only ordered", dependent(32766, kUnknown, counted(9), 5), Outcome::Ordered},
        {"totals beyond 16 bits", dependent(0, counted(40000), counted(0), 5), Outcome::InStock},
        {"total exactly 32766 counts", dependent(0, counted(32766), counted(0), 100), Outcome::InStock},
        {"locked wins", with(dependent(5, counted(5), counted(0), 1), [](auto& i) { i.locked = true; }), Outcome::Locked},
        {"prices hidden and grey icons", with(dependent(5, counted(5), counted(0), 1), [](auto& i) {
             // Both switches are needed for the disabled icon: the row after this one hides the
             // prices alone and still gets the star.
             i.priceVisible = false;
             i.greyIconsForAnonymousUsers = true;
         }), Outcome::Disabled},
        {"prices hidden, grey icons off", with(dependent(5, counted(5), counted(0), 1), [](auto& i) { i.priceVisible = false; }),
         Outcome::InStockFavorite},
        {"locked while greyed", with(cartIconPlain(5), [](auto& i) {
             // Meets the conditions for both locked and disabled, to pin that the lock is decided
             // first.
             i.locked = true;
             i.priceVisible = false;
             i.greyIconsForAnonymousUsers = true;
         }), Outcome::Locked},
        {"not dependent: 0", cartIconPlain(0), Outcome::OutOfStock},
        {"not dependent: unknown", cartIconPlain(32766), Outcome::UnknownStock},
        {"not dependent: unlimited", cartIconPlain(32767), Outcome::InStock},
        {"not dependent: 3", cartIconPlain(3), Outcome::InStock},
    };
    // One name is made a std::string, so texts are compared and a failure prints the outcomes as
    // words.
    for (const auto& c : cases)
        EXPECT_EQ(CartIconKey::name(CartIconKey::decide(c.in)), std::string(CartIconKey::name(c.expected))) << c.name;
}

TEST(CartIconKeyTest, InputsFromAStockRecord) {
    // The pairs are stock and ordered amount per warehouse. The -2 takes nothing from the total,
    // which stays 5 and not 3, and read as a preferred stock it becomes 32766, unknown. The
    // ordered amounts add up to 0 + 3 = 3.
    RStockFull stock(1, 0, {{5, 0}, {-2, 3}});
    auto at0 = CartIconKey::inputsFromStock(stock, 0);
    EXPECT_EQ(at0.preferredStock, 5);
    EXPECT_EQ(at0.stock, counted(5));
    EXPECT_EQ(at0.ordered, counted(3));
    EXPECT_EQ(CartIconKey::inputsFromStock(stock, 1).preferredStock, 32766);
    // No warehouses in the shop: index -1 asks beyond the list.
    EXPECT_EQ(CartIconKey::inputsFromStock(stock, -1).preferredStock, 32766);
    // The second argument, 1 here and 0 above, is what locks the record; the lock holds even with
    // an empty warehouse list.
    RStockFull locked(1, 1, {});
    auto in = CartIconKey::inputsFromStock(locked, 0);
    EXPECT_TRUE(in.locked);
    EXPECT_EQ(CartIconKey::decide(in), Outcome::Locked);
}

TEST(CartIconKeyTest, KeysComeFromTheConfigurationElseTheStandardTexts) {
    std::map<std::string, std::string> config;
    // Holds the map by reference, so entries added further down are seen by the next call without
    // a new lookup.
    auto lookup = [&config](const char* key) -> std::optional<std::string> {
        auto it = config.find(key);
        return it == config.end() ? std::nullopt : std::optional(it->second);
    };
    EXPECT_EQ(CartIconKey::key(Outcome::InStockFavorite, lookup), "star");
    EXPECT_EQ(CartIconKey::key(Outcome::Ordered, lookup), "ordered");
    // Unknown stock falls back in steps: its own entry first, then the entry for locked stock,
    // then the standard text. The map is filled in the opposite order, so each step shows in turn:
    // "locked", "lock2", "question".
    EXPECT_EQ(CartIconKey::key(Outcome::UnknownStock, lookup), "locked");
    config["cartIconKeyLockedStock"] = "lock2";
    EXPECT_EQ(CartIconKey::key(Outcome::UnknownStock, lookup), "lock2");
    config["cartIconKeyUnknownStock"] = "question";
    EXPECT_EQ(CartIconKey::key(Outcome::UnknownStock, lookup), "question");
    config["cartIconKeyInStock"] = "green";
    EXPECT_EQ(CartIconKey::key(Outcome::InStock, lookup), "green");
    // A null lookup is allowed and gives the standard text.
    EXPECT_EQ(CartIconKey::key(Outcome::Disabled, nullptr), "disabled");
}

}  // namespace
