/*
 * Sizes and builds the title headers of a grouped table's sections. Both public questions fetch
 * the title from the table's data source through one helper, so they agree on whether a section
 * has a header. The view takes its frame height from the height method, which asks for the title
 * again, so the data source must give the same title both times.
 */
#include "toolkit/ZDRGroupedTableViewHeaderFactory.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::CGSize;
using platform::CGSizeMake;
using platform::NSLineBreakMode;
using platform::UIColor;
using platform::UIEdgeInsetsMake;
using platform::UIFont;
using platform::UILabel;
using platform::UIScreen;
using platform::UITableView;
using platform::UIUserInterfaceIdiom;
using platform::UIView;
using platform::sizeWithFont;

namespace {

// No data source counts as no title. An empty string is still a title, so its section gets a
// header view and the insets' height.
std::optional<std::string> headerTitleOf(UITableView& table, long section) {
    auto source = table.dataSource();
    if (!source) return std::nullopt;
    return source->titleForHeaderInSection(table, section);
}

}  // namespace

ZDRGroupedTableViewHeaderFactory::ZDRGroupedTableViewHeaderFactory()
    : font_(UIFont::boldSystemFontOfSize(17)),
      textColor_(UIColor::blackColor()),
      shadowColor_(UIColor::whiteColor()) {
    // Chosen once, at construction; the class has no setter for the insets.
    insets_ = UIScreen::mainScreen()->idiom() == UIUserInterfaceIdiom::Pad ? UIEdgeInsetsMake(6, 54, 9, 54)
                                                                           : UIEdgeInsetsMake(7, 19, 10, 19);
}

double ZDRGroupedTableViewHeaderFactory::heightForHeaderInSection(UITableView& table, long section) const {
    SC_ASSERT_MAIN_THREAD();
    auto title = headerTitleOf(table, section);
    if (!title) return 0;
    double width = table.bounds().size.width - insets_.left - insets_.right;
    // The label must wrap as measured here, with the same font, width and word wrapping, or text
    // would be cut. A table 320 wide with side insets of 19 leaves 282; a title 21 high then gives
    // 7 + 21 + 10 = 38.
    CGSize size = sizeWithFont(*title, font_, CGSizeMake(width, 2000), NSLineBreakMode::WordWrap);
    return insets_.top + size.height + insets_.bottom;
}

std::shared_ptr<UIView> ZDRGroupedTableViewHeaderFactory::viewForHeaderInSection(UITableView& table,
                                                                                 long section) const {
    SC_ASSERT_MAIN_THREAD();
    auto title = headerTitleOf(table, section);
    if (!title) return nullptr;
    CGRect bounds = table.bounds();
    CGRect frame = CGRectMake(bounds.origin.x, bounds.origin.y, bounds.size.width,
                              heightForHeaderInSection(table, section));
    auto view = std::make_shared<UIView>(frame);
    view->setBackgroundColor(UIColor::clearColor());
    view->setOpaque(false);
    view->setAutoresizesSubviews(true);
    // Inset within the header's own coordinates: the table's bounds origin is its scroll offset, which would
    // push the title out of a header made after scrolling.
    auto label = std::make_shared<UILabel>(CGRectMake(insets_.left, insets_.top,
                                                      frame.size.width - insets_.left - insets_.right,
                                                      frame.size.height - insets_.top - insets_.bottom));
    label->setBackgroundColor(UIColor::clearColor());
    label->setOpaque(false);
    label->setText(*title);
    label->setLineBreakMode(NSLineBreakMode::WordWrap);
    // Zero lifts the line limit, so the label can show as many lines as were measured.
    label->setNumberOfLines(0);
    label->setFont(font_);
    label->setTextColor(textColor_);
    label->setShadowColor(shadowColor_);
    label->setShadowOffset(shadowOffset_);
    view->addSubview(label);
    return view;
}
