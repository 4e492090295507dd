#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "screens/checkout/CheckoutFullfillment.h"
#include "toolkit/ZDRTableViewDelegate.h"

class AggregatePosition;

// The fulfilment list's table delegate and its list builders. The list shows the fulfilment entries of the
// summary reply (what quantity of which article comes on which day) in one of two orders:
//
//   order     sections                               rows of a section                    headers / footers
//   date      one per delivery date, in the order    one per entry, reply order, its      the date text as header;
//             each date first occurs in the reply    own quantity                         no footer
//   article   one per article (position ident), in   one: the first entry with the sum    no header; a footer with
//             the order each first occurs            of the article's quantities          one line per entry:
//                                                                                         "<date>:" and "<number>"
//
// A footer is 20 points per line, 320 wide: the dates in a label at x 61 (179 wide), the numbers right-aligned at
// x 240 (60 wide), striped by section ("zebra1" of the checkout scope on odd sections, "zebra2" on even ones).
// Dates read in the long style without time, in the application's language. The article order's map from
// identifier to entries exists only in that order; its presence is how the delegate knows the order.
// Rows cannot be selected. Main thread only.
class CheckoutFullfillmentTableViewDelegate : public ZDRTableViewDelegate {
public:
    using Entries = std::vector<std::shared_ptr<CheckoutFullfillment>>;
    using ZDRTableViewDelegate::ZDRTableViewDelegate;

    // The row of one entry: a copy of its position with the quantity (the total when given, else the entry's),
    // its aggregate named after the section it goes into (the ident's text in article order, the date text in
    // date order). None for an entry without position.
    static std::shared_ptr<AggregatePosition> aggregatePositionForFullfillment(const CheckoutFullfillment& entry,
                                                                              bool sortedByArticleId,
                                                                              std::optional<uint32_t> totalNumber = {});
    // The long date without time in the application's language; empty for no date.
    static std::string stringForDate(const std::optional<platform::Date>& date);
    // The sum of the entries' quantities, kept to 32 bits as the cells show it.
    static uint32_t totalNumberOfFullments(const Entries& entries);

    // The rows in date order (the identifier map goes).
    std::vector<DatasourceElementPtr> objectListSortedByDateFromFullfillments(const Entries& entries);
    // The rows in article order (the identifier map is made anew).
    std::vector<DatasourceElementPtr> objectListSortedByArticleIdFromFullfillments(const Entries& entries);
    bool isSortedByArticleId() const { return fullfillmentsForIdentifier_.has_value(); }

    // Article order: the entries of the section's article; none beyond the last or in date order.
    Entries fullfillmentsInSection(long section) const;
    // "<date>:" per entry of the section, one a line; empty when none.
    std::string dateTextForFooterInSection(long section) const;
    // "<number>" per entry of the section, one a line.
    std::string numberTextForFooterInSection(long section) const;

    std::optional<double> heightForHeaderInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UIView> viewForHeaderInSection(platform::UITableView& table, long section) override;
    std::optional<double> heightForFooterInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UIView> viewForFooterInSection(platform::UITableView& table, long section) override;
    std::optional<platform::NSIndexPath> willSelectRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath&) override {
        return std::nullopt;
    }
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;

private:
    // Identifier text and its entries, in the order the identifiers first occur.
    std::optional<std::vector<std::pair<std::string, Entries>>> fullfillmentsForIdentifier_;
};
