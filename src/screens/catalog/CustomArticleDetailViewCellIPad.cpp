/*
 * Places the article's name at the top of the text column and supplies a basket button tied to the
 * article. drawTitle returns where the name ends, so the block of lines below can be centred in
 * the space that is left.
 */
#include "screens/catalog/CustomArticleDetailViewCellIPad.h"
#include "model/AggregateArticle.h"
#include "model/RArticle.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/common/CustomPickerButton.h"
#include <algorithm>

using namespace platform;

double CustomArticleDetailViewCellIPad::drawTitle(CGContext& context, const RArticle& record, const CGRect& bounds,
                                                  double x) {
    if (record.name().empty()) return 0;
    auto font = UIFont::boldSystemFontOfSize(kNameFontSize);
    double width = std::max(0.0, textRightEdge(bounds, 10) - x);
    // Measuring against two line heights caps the drawn height; a measured height of 36 makes the
    // result 10 + 36 + 4 = 50.
    CGSize size = sizeWithFont(record.name(), font, CGSizeMake(width, 2 * font->lineHeight()), NSLineBreakMode::WordWrap);
    context.setFillColor(UIColor::blackColor());
    context.drawText(record.name(), CGRectMake(x, kNameTop, width, size.height), font, NSLineBreakMode::WordWrap,
                     NSTextAlignment::Left);
    return kNameTop + size.height + 4;
}

std::shared_ptr<ZDRPickerButton> CustomArticleDetailViewCellIPad::pickerButton() {
    // Later calls get the installed button back unchanged.
    if (button()) return button();
    auto made = CustomPickerButton::make(pickerButtonFrame(), services().store());
    made->setAggregateObject(article());
    made->setPickerButtonMode(PickerButtonMode::CatalogueArticle, article());
    return installPickerButton(made);
}
