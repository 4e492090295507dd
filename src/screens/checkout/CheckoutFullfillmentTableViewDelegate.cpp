/*
 * Turns fulfilment entries into table rows and draws the headers and footers that go with them.
 * The two list builders also set the delegate's mode: the date builder drops the identifier map,
 * the article builder fills it, and the header and footer methods ask whether it exists. A builder
 * therefore has to run before the table is reloaded, or the sections would be drawn for the other
 * order. In article order the section number is the index into the map, and the footer texts and
 * height are read from the entries stored there.
 */
#include "screens/checkout/CheckoutFullfillmentTableViewDelegate.h"
#include <algorithm>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregatePosition.h"
#include "model/Position.h"
#include "platform/Locale.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UILabel.h"
#include "screens/checkout/CheckoutDateTableViewCell.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "toolkit/ListShopConfig.h"

namespace {

// Height of one footer line. A footer has one line per entry, so three deliveries of an article
// make it 60 points high.
constexpr double kFooterLineHeight = 20.0;

// Positions without an ident all get the same key, so in article order they fall into one group.
std::string identifierText(const Position& position) {
    return position.ident() ? position.ident()->identifier() : std::string();
}

}  // namespace

std::string CheckoutFullfillmentTableViewDelegate::stringForDate(const std::optional<platform::Date>& date) {
    return date ? CheckoutDateTableViewCell::textForDate(*date) : std::string();
}

uint32_t CheckoutFullfillmentTableViewDelegate::totalNumberOfFullments(const Entries& entries) {
    uint32_t total = 0;
    // Null entries and entries without a position add nothing to the sum.
    for (const auto& entry : entries)
        if (entry && entry->position()) total += entry->position()->number();
    return total;
}

std::shared_ptr<AggregatePosition> CheckoutFullfillmentTableViewDelegate::aggregatePositionForFullfillment(
    const CheckoutFullfillment& entry, bool sortedByArticleId, std::optional<uint32_t> totalNumber) {
    if (!entry.position()) return nullptr;
    // The quantity goes into a new position made from the entry's, so one entry can be shown with
    // its own quantity in date order and with the article's total in article order.
    auto copy = entry.position()->positionWithNumber(totalNumber.value_or(entry.position()->number()));
    auto aggregate = copy ? copy->aggregatePosition() : nullptr;
    if (!aggregate) return nullptr;
    // The section name decides the grouping: entries of the same day get the same text in date
    // order, while in article order each identifier has its own.
    aggregate->setSectionName(sortedByArticleId ? identifierText(*copy) : stringForDate(entry.date()));
    return aggregate;
}

std::vector<DatasourceElementPtr> CheckoutFullfillmentTableViewDelegate::objectListSortedByDateFromFullfillments(
    const Entries& entries) {
    SC_ASSERT_MAIN_THREAD();
    // Without the map isSortedByArticleId() is false, which brings the headers back and sets the
    // footer height to 0.
    fullfillmentsForIdentifier_.reset();
    std::vector<DatasourceElementPtr> rows;
    for (const auto& entry : entries)
        if (entry)
            if (auto aggregate = aggregatePositionForFullfillment(*entry, false)) rows.push_back(aggregate);
    return rows;
}

std::vector<DatasourceElementPtr> CheckoutFullfillmentTableViewDelegate::objectListSortedByArticleIdFromFullfillments(
    const Entries& entries) {
    SC_ASSERT_MAIN_THREAD();
    // emplace() replaces an earlier map, so entries of a previous update do not pile up in the new
    // one.
    auto& map = fullfillmentsForIdentifier_.emplace();
    for (const auto& entry : entries) {
        if (!entry || !entry->position()) continue;
        std::string key = identifierText(*entry->position());
        // A linear search over a vector instead of a sorted map, because the order of first
        // occurrence has to survive: it is the order of the sections. Entries A 2, B 1, A 3 give
        // the groups A (2, 3) and B (1), and so the rows A 5 and B 1.
        auto it = std::find_if(map.begin(), map.end(), [&](const auto& pair) { return pair.first == key; });
        if (it == map.end()) map.emplace_back(key, Entries{entry});
        else it->second.push_back(entry);
    }
    std::vector<DatasourceElementPtr> rows;
    for (const auto& [key, list] : map)
        if (!list.empty())
            if (auto aggregate = aggregatePositionForFullfillment(*list.front(), true, totalNumberOfFullments(list)))
                rows.push_back(aggregate);
    return rows;
}

CheckoutFullfillmentTableViewDelegate::Entries CheckoutFullfillmentTableViewDelegate::fullfillmentsInSection(long section) const {
    SC_ASSERT_MAIN_THREAD();
    // The sign is tested before the cast to size_t, which would turn a negative section into a
    // huge index.
    if (!fullfillmentsForIdentifier_ || section < 0 || size_t(section) >= fullfillmentsForIdentifier_->size()) return {};
    return (*fullfillmentsForIdentifier_)[size_t(section)].second;
}

std::string CheckoutFullfillmentTableViewDelegate::dateTextForFooterInSection(long section) const {
    SC_ASSERT_MAIN_THREAD();
    std::string text;
    // Entries are used without a null check here and in the number text, because the article
    // builder stores only entries that have a position.
    for (const auto& entry : fullfillmentsInSection(section)) {
        if (!text.empty()) text += "\n";
        // An entry without a date still gives a line with the colon alone. That keeps the dates
        // level with the numbers beside them, and the text non-empty for the line break test
        // above.
        text += stringForDate(entry->date()) + ":";
    }
    return text;
}

std::string CheckoutFullfillmentTableViewDelegate::numberTextForFooterInSection(long section) const {
    SC_ASSERT_MAIN_THREAD();
    std::string text;
    for (const auto& entry : fullfillmentsInSection(section)) {
        if (!text.empty()) text += "\n";
        text += std::to_string(entry->position()->number());
    }
    return text;
}

std::optional<double> CheckoutFullfillmentTableViewDelegate::heightForHeaderInSection(platform::UITableView& table, long section) {
    // Article order has no headers; the height is given as 0 here and the view as none below, so
    // both methods must test the same mode.
    if (isSortedByArticleId()) return 0.0;
    return ZDRTableViewDelegate::heightForHeaderInSection(table, section);
}

std::shared_ptr<platform::UIView> CheckoutFullfillmentTableViewDelegate::viewForHeaderInSection(platform::UITableView& table,
                                                                                               long section) {
    if (isSortedByArticleId()) return nullptr;
    return ZDRTableViewDelegate::viewForHeaderInSection(table, section);
}

std::optional<double> CheckoutFullfillmentTableViewDelegate::heightForFooterInSection(platform::UITableView&, long section) {
    if (!isSortedByArticleId()) return 0.0;
    return double(fullfillmentsInSection(section).size()) * kFooterLineHeight;
}

std::shared_ptr<platform::UIView> CheckoutFullfillmentTableViewDelegate::viewForFooterInSection(platform::UITableView& table,
                                                                                               long section) {
    SC_ASSERT_MAIN_THREAD();
    if (!isSortedByArticleId()) return nullptr;
    double height = heightForFooterInSection(table, section).value_or(0);
    // The 320 points are only a starting width; the flexible width lets the footer stretch with
    // the table.
    auto footer = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 320, height));
    footer->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
    if (auto stripe = CheckoutFormLook::color(section % 2 == 1 ? "zebra1" : "zebra2")) footer->setBackgroundColor(stripe);
    // Builds one of the two footer columns and adds it to the footer. Both columns share font,
    // height and unlimited line count, so line n of the dates stands beside line n of the numbers.
    auto label = [&](double x, double width, const std::string& text) {
        auto made = std::make_shared<platform::UILabel>(platform::CGRectMake(x, 0, width, height));
        made->setFont(ListShopConfig::getFont(config::kScopeShop, "sectionHeaderFont"));
        made->setTextColor(ListShopConfig::getColor(config::kScopeShop, "textColor"));
        made->setBackgroundColor(platform::UIColor::clearColor());
        made->setNumberOfLines(0);
        made->setText(text);
        footer->addSubview(made);
        return made;
    };
    // The date column ends at 61 + 179 = 240, where the number column begins. When the footer
    // widens, the dates stay at the left and the numbers keep their distance of 20 from the right
    // edge: at a width of 480 they run from 400 to 460.
    label(61, 179, dateTextForFooterInSection(section))->setAutoresizingMask(platform::UIViewAutoresizingFlexibleRightMargin);
    auto numbers = label(240, 60, numberTextForFooterInSection(section));
    numbers->setTextAlignment(platform::NSTextAlignment::Right);
    numbers->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin);
    return footer;
}

void CheckoutFullfillmentTableViewDelegate::didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) {
    // willSelectRowAtIndexPath refuses selection; one that arrives all the same is cleared at
    // once.
    table.deselectRowAtIndexPath(path, true);
}
