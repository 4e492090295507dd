#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "foundation/Decimal.h"
#include "model/BasketValueCalculator.h"
#include "webservice/TypesSchema.h"

// The amounts of the shop's bill that differ from the basket the user saw, told on the summary before the order
// is sent: a line whose amount is not its basket row's, and the subtotal when it is not the basket's total.
//
// The bill's lines come in the order of the order's positions, which was the basket's order of its article
// lines when the checkout began. The basket may change under the checkout (an article put in again or anew from
// a detail another program opened, a line taken out), so each line is held against the basket's row of the
// article the order carried in its place (the second row of an article for its second line); a line whose
// article the basket no longer holds is told beside the basket's amount of nothing. Without the order's
// articles, lines and rows are held one by one when there are as many of both. The subtotal is told beside a
// line that differs and when the basket holds a row the order did not carry.
//
// A row that adds VAT to a price the shop keeps without it is held against a bill that adds its VAT below its
// lines (its total is more than subtotal, delivery and reductions) by that stored price
// (BasketLineValue::billedValue); against a bill whose lines hold their VAT, by what the row shows. A bill that
// joins or splits lines is held against the basket by its subtotal alone. A bill amount is compared in the
// basket's currency, rounded to the cents a row shows, so that a basket shown in another currency than the
// shop's differs only where the prices do.
//
// A row that shows no price (its price could not be read, or lists none for the user's warehouse) leaves the
// other rows to be held against their lines: a line the bill charges for such a row is told as one the basket
// showed no price for, and the subtotal, which the basket cannot give, is not held.
//
// A basket whose rows add VAT to the shop's stored prices totals the goods with their VAT, and that is what the
// user last saw to pay. A bill that adds its VAT below net lines is held against it too: its total less the
// delivery with its VAT, plus the reductions with theirs, is the goods with VAT it bills. The bill names its VAT
// rates but not which of them the delivery and the reductions bear (a shop may spread them over several), so each
// may bear anything from its lowest rate to its highest (rebate points, which a shop may take before or after the
// VAT, nothing too); only a total that no such reading brings to the basket's is told, beside the nearer
// reading. The rows round each piece's VAT to the cent and a shop may round per line or per rate: half a cent per
// piece, per VAT line and per amount grossed up is no difference.
struct CheckoutInvoiceDifference {
    std::string name;        // the bill line's name, or the subtotal's caption
    std::string basketText;  // the amount as the basket shows it
    std::string billText;    // the amount as the bill shows it
    bool operator==(const CheckoutInvoiceDifference&) const = default;
};

// How a bill's VAT lines stand to its total. A shop whose lines hold their VAT totals subtotal, delivery and
// reductions alone, its VAT lines saying what that holds; one that keeps its prices without VAT lists its lines
// net and adds the VAT lines on top. A bill without VAT, or whose total is neither sum, does not tell.
enum class CheckoutBillVat { NotTold, Included, Added };

class CheckoutInvoiceDifferences {
public:
    // The amounts of a bill that tell how its VAT stands (reductions by their size, whatever their sign).
    struct BillSums {
        std::optional<int64_t> subTotal, total;
        int64_t deliveryCosts = 0, reductions = 0, vat = 0;
    };
    static CheckoutBillVat billVat(const BillSums& sums);
    static CheckoutBillVat billVat(const webservice::types_Summary& summary);

    // How amounts are read and written: a bill amount in the basket's currency and cents (none when it cannot
    // be converted), the basket's text of an amount, the bill's text of one of its amounts.
    struct Money {
        std::function<std::optional<Decimal>(int64_t billAmount)> inBasketCurrency;
        std::function<std::string(const Decimal&)> basketText;
        std::function<std::string(int64_t billAmount)> billText;
        // The basket is shown in another currency than the bill's: a row's line, its unit price rounded to the
        // cents before the quantity, may lie up to half a cent per piece (and the bill's amount converted whole
        // half a cent) from the bill's line converted, and that is no difference.
        bool converted = false;
        // The basket's word for a row without a price ("no price").
        std::string unpricedText;
        // The caption of the goods with their VAT ("Goods incl. VAT").
        std::string grossCaption;
    };

    // The differences, bill lines first, then the subtotal, then the goods with VAT; none when the basket has no
    // lines. `ordered`: the article of each position of the order the bill was made for, in its order (none for
    // a position of another kind); empty when not known.
    static std::vector<CheckoutInvoiceDifference> between(const webservice::types_Summary& summary,
                                                          const std::vector<BasketLineValue>& basket,
                                                          const std::string& subtotalCaption, const Money& money,
                                                          const std::vector<std::optional<uint32_t>>& ordered = {});

    // The line a difference is told in: the string table's "summary_price_difference" with the name, the
    // basket's text and the bill's text (each amount kept on one line where the text wraps).
    static std::string text(const CheckoutInvoiceDifference& difference);

private:
    // The basket row each of the bill's lines is held against (none for an article the basket no longer holds),
    // by the order's articles or else by place; none at all when the lines cannot be paired with rows.
    // `rowsLeftOver`: the basket holds a row no line was paired with.
    static std::optional<std::vector<std::optional<size_t>>> rowsOfLines(size_t lineCount,
                                                                        const std::vector<BasketLineValue>& basket,
                                                                        const std::vector<std::optional<uint32_t>>& ordered,
                                                                        bool* rowsLeftOver);
    // The goods with VAT of a bill that adds its VAT below its lines, against the basket's rows with theirs.
    static std::optional<CheckoutInvoiceDifference> grossDifference(const webservice::types_Summary& summary,
                                                                    const Decimal& basketGross, uint64_t pieces,
                                                                    const Money& money);
};
