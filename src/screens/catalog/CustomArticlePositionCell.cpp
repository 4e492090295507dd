#include "screens/catalog/CustomArticlePositionCell.h"
#include "model/AggregateArticle.h"
#include "model/Position.h"
#include "model/RPrice.h"
#include "platform/ui/CGContext.h"
#include "screens/common/CustomPickerButton.h"
#include "screens/common/ListCellAggregate.h"

using namespace platform;
using namespace celldrawing;

void CustomArticlePositionCell::updateContentView(UIView& contentView) {
    CustomArticleCell::updateContentView(contentView);
    if (selectionButton_) return;
    selectionButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    selectionButton_->setFrame(CGRectMake(0, 0, 30, 30));
    selectionButton_->setHidden(true);
    addSubview(selectionButton_);
}

void CustomArticlePositionCell::customizePickerButton(CustomPickerButton& button) {
    button.setPickerButtonMode(PickerButtonMode::PositionRows);
}

void CustomArticlePositionCell::handTapToDelegate(UIControl& sender) {
    auto bound = aggregate();
    if (!bound || listcell::stockIsLocked(*bound)) return;
    if (auto handler = delegate()) handler->actionOccurredForCell(*this, &sender);
}

void CustomArticlePositionCell::buttonTapped(UIControl& sender) { handTapToDelegate(sender); }

uint32_t CustomArticlePositionCell::priceMultiplier() const {
    auto bound = aggregate();
    if (!bound || std::dynamic_pointer_cast<AggregateArticle>(bound)) return 1;
    auto position = listcell::position(*bound);
    return position ? position->number() : 1;
}

uint64_t CustomArticlePositionCell::linePieces(const AggregateObject& bound) {
    auto position = listcell::position(bound);
    // A line holds its pieces, also where the picker offers them in packs of the quantity step: the basket
    // bills the line's own number.
    return position ? position->number() : 0;
}

void CustomArticlePositionCell::drawPriceBlock(CGContext& context, const CGRect& bounds, double c) {
    auto bound = aggregate();
    auto price = bound ? listcell::price(*bound) : nullptr;
    const RPrice* effective = price ? price->totalPrice() : nullptr;
    if (!effective || !showPrice() || !cellprices::pricesVisible(services().store())) return;
    double D = (bounds.size.width - 113) / 2 - 10;
    if (effective->isScale()) {
        // A line's pieces reach a scale step of their own: the row names the price each of them is billed at,
        // the basket's, not the first step's. A row that holds no line (0 pieces) names one step's price.
        cellprices::drawScalePrice(context, *bound, D + 61, D, c, bounds.size.height,
                                   pricedAsCatalogueRow_ ? 0 : linePieces(*bound));
        return;
    }
    cellprices::drawPositionPrice(context, *price, D + 61, D, c);
}
