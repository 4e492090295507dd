#include "screens/checkout/CustomFullfillmentArticlePositionCell.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateObject.h"
#include "model/Position.h"
#include "model/RArticle.h"
#include "model/RImage.h"
#include "model/RPrice.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIImage.h"
#include "screens/common/ListCellAggregate.h"

using namespace platform;
using namespace celldrawing;

void CustomFullfillmentArticlePositionCell::drawCellBackground(CGContext& context, const CGRect& bounds, uint32_t,
                                                               bool highlighted) {
    CustomArticleCell::drawCellBackground(context, bounds, zebraIndex_, highlighted);
}

void CustomFullfillmentArticlePositionCell::updateContentView(UIView&) { followBinding(); }

// The price as the basket's row shows it: none for a user whose prices are hidden, and a scale price at the step
// the whole line's quantity reaches, with the steps from there on, since the shop bills the line so, even where
// the row delivers only a part of it.
void CustomFullfillmentArticlePositionCell::drawPlanPrice(CGContext& context, AggregateObject& bound, double c, double H) {
    auto price = listcell::price(bound);
    const RPrice* effective = price ? price->totalPrice() : nullptr;
    if (!effective || !cellprices::pricesVisible(services().store())) return;
    if (effective->isScale()) {
        auto position = listcell::position(bound);
        const uint32_t number = lineNumber_ ? lineNumber_ : (position ? position->number() : 0);
        cellprices::drawScalePrice(context, bound, c + 61, c, 0, H, number);
        return;
    }
    cellprices::drawPositionPrice(context, *price, c + 61, c, 0);
}

void CustomFullfillmentArticlePositionCell::drawStaticCellContent(CGContext& context, const CGRect& bounds) {
    auto bound = aggregate();
    if (!bound) return;
    double W = bounds.size.width, H = bounds.size.height;
    double c = (W - 113) / 2;
    auto icon = listcell::icon(*bound);
    drawIconPanel(context, icon, 0, 66);
    // The shop delivers the line whatever became of its article here: its quantity is always shown.
    static const UIImagePtr quantityPicture = UIImage::imageNamed("qty_in_stock.png");
    drawImageFitting(context, quantityPicture, CGRectMake(W - 50, (H - 40) / 2, 40, 40));
    auto position = listcell::position(*bound);
    context.setFillColor(white());
    context.drawText(std::to_string(position ? position->number() : 0), CGRectMake(W - 50, (H - 40) / 2 + 10, 40, 20),
                     bold14(), NSLineBreakMode::CharWrap, NSTextAlignment::Center);
    if (auto article = listcell::article(*bound)) {
        setAccessibilityLabel(article->name());
        // An article without a picture keeps the column of pictures with the placeholder, as the other rows do.
        if (!article->iconId()) celldrawing::drawIconPanel(context, UIImage::imageNamed("no_image.png"), 0, 66);
        // Each text reads whole where the row has room, as in the other article rows: a smaller size, the
        // description on a second line beside the price (the supplier below it) where the row is high enough, and
        // what still has no room cut after a whole word. The price's column starts at c + 61, so the texts beside
        // it stay c wide.
        const double nameWidth = W - 113;
        drawFitted(context, fitRowText(article->name(), bold14(), nameWidth, nameWidth, 0), 61, 4, nameWidth, nameWidth,
                   black());
        const auto unit = unitPlace(article->unit(), W - 52, 24, W - 173);
        const double supplierHeight = article->supplier().empty() ? 0 : system14()->lineHeight();
        const auto description =
            fitRowText(article->description(), system14(), unit.descriptionWidth, c, H - 24 - supplierHeight);
        drawFitted(context, description, 61, 24, unit.descriptionWidth, c, grey());
        const double supplierTop = description.lines.size() > 1 ? 24 + 2 * description.lineHeight() : 44;
        drawFitted(context, fitRowText(article->supplier(), system14(), c, c, 0), 61, supplierTop, c, c, grey());
        drawLine(context, article->unit(), unit.unit, system14(), grey(), NSTextAlignment::Right);
        drawPlanPrice(context, *bound, c, H);
    } else if (listcell::articleIsGone(*bound)) {
        // No name, unit or price of its own is left to show: the note stands where the name stood, read whole.
        const std::string note = ZDRLocalizedString("article_gone_from_catalogue");
        if (!icon) celldrawing::drawIconPanel(context, UIImage::imageNamed("no_image.png"), 0, 66);
        setAccessibilityLabel(note);
        context.setFillColor(grey());
        context.drawText(note, CGRectMake(61, 4, W - 113, 40), bold14(), NSLineBreakMode::WordWrap, NSTextAlignment::Left);
    }
    if (!hasSeparatorLine()) return;
    static const UIColorPtr plainSeparator = UIColor::colorWithRed(181 / 255.0, 181 / 255.0, 181 / 255.0);
    static const UIColorPtr oddStripe = UIColor::colorWithRed(221 / 255.0, 235 / 255.0, 237 / 255.0);
    UIColorPtr separator = !sortedByArticleId_ ? plainSeparator : zebraIndex_ % 2 == 1 ? oddStripe : white();
    strokeLine(context, 0, W, H, separator, 2);
}
