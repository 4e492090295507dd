#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class ZDRIdent;

// What the aggregates read of the basket: the quantities that the cart icon and the quantity picker count
// against. The basket implements it; until the application's basket is reachable through ModelServices as
// one, the shell (or a test) installs the source with setSource. No source, or a source answering null, is
// an empty basket. Read on the main thread.
class BasketQuantities {
public:
    virtual ~BasketQuantities() = default;
    // The quantity of the basket line whose ident equals the key; 0 when there is none.
    virtual uint32_t quantityForIdent(const ZDRIdent& ident) const = 0;
    // The article's total quantity over the basket's article lines; 0 when it is not in the basket.
    virtual uint32_t quantityForArticleId(uint32_t articleId) const = 0;

    using Source = std::function<std::shared_ptr<const BasketQuantities>()>;
    static void setSource(Source source);
    static std::shared_ptr<const BasketQuantities> current();
};
