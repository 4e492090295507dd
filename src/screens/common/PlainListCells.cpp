/*
 * Draws the fallback list rows and makes their classes available by name. A draw request passes
 * the drawing view's bounds and the cell's state to drawBackground, which paints the fill and then
 * the text over it, so an override of drawBackground replaces the whole row and not just its
 * colour. The text is built anew on each draw from the cell's current object; nothing is kept
 * between draws.
 */
#include "screens/common/PlainListCells.h"
#include "model/AggregateObject.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/CGContext.h"

using namespace platform;

void PlainListCell::drawContentView(const CGRect&, bool highlighted) {
    auto* context = UIGraphicsGetCurrentContext();
    if (context) drawBackground(*context, contentDrawingView()->bounds(), rowIndex(), highlighted);
}

void PlainListCell::drawBackground(CGContext& context, const CGRect& bounds, uint32_t, bool highlighted) {
    context.setFillColor(highlighted ? UIColor::lightGrayColor() : UIColor::whiteColor());
    context.fillRect(bounds);
    auto element = std::dynamic_pointer_cast<AggregateObject>(object());
    if (!element) return;
    std::string text;
    try {
        // The lookup may throw for an element without this key, and a value that is no string is
        // passed over; either way the text stays empty and the key below takes its place.
        auto name = element->valueForKey("name");
        if (name.isString()) text = name.string();
    } catch (const std::exception&) {
        // an element without a name shows its key
    }
    if (text.empty() && element->ident()) text = element->ident()->description();
    // The test is for a number being there, not for its size, so a quantity of 0 is still written.
    // A quantity of 2 and the name "Milk" give "2 × Milk".
    if (auto number = element->positionNumber()) text = std::to_string(*number) + " \xC3\x97 " + text;
    context.setFillColor(UIColor::blackColor());
    // The vertical inset leaves a strip 20 points high in the middle of the row: a row of 44 is
    // inset by 12 above and below.
    context.drawText(text, CGRectInset(bounds, 10, (bounds.size.height - 20) / 2), UIFont::systemFontOfSize(14),
                     NSLineBreakMode::TruncateTail, NSTextAlignment::Left);
}

// The second name is the parent class as the header declares it. PlainListCell itself is not
// registered, so the classes directly under it name AsyncTableViewCell instead. A new cell class
// needs a line here as well as its className.
void registerPlainListCells(ClassRegistry& registry) {
    registry.add<ArticleCell>("ArticleCell", "AsyncTableViewCell");
    registry.add<DepartmentCell>("DepartmentCell", "AsyncTableViewCell");
    registry.add<ArticlePositionCell>("ArticlePositionCell", "AsyncTableViewCell");
    registry.add<ListPositionCell>("ListPositionCell", "AsyncTableViewCell");
    registry.add<SearchArticleCell>("SearchArticleCell", "ArticleCell");
    registry.add<SearchDepartmentCell>("SearchDepartmentCell", "DepartmentCell");
    registry.add<BasketArticlePositionCell>("BasketArticlePositionCell", "ArticlePositionCell");
    registry.add<BasketListPositionCell>("BasketListPositionCell", "ListPositionCell");
    registry.add<ListArticlePositionCell>("ListArticlePositionCell", "ArticlePositionCell");
    registry.add<ListListPositionCell>("ListListPositionCell", "ListPositionCell");
    registry.add<QtyChangeArticlePositionCell>("QtyChangeArticlePositionCell", "ArticlePositionCell");
    registry.add<QtyChangeListPositionCell>("QtyChangeListPositionCell", "ListPositionCell");

    registry.add<FullfillmentArticlePositionCell>("FullfillmentArticlePositionCell", "ArticlePositionCell");
}
