/*
 * Draws the phone's article cell and places the controls that lie over the drawing. drawBackground
 * paints the frame, then the picture column, then the name and text lines, and stops early when
 * the article or its record is missing. Layout runs separately: the base's pass comes first, then
 * the basket button and the zoom button are positioned from the content view's frame. The drawn
 * picture, the zoom button and imageOffset all derive from iconSize, so they stay aligned when a
 * subclass changes it.
 */
#include "screens/catalog/ArticleDetailViewCell.h"
#include <algorithm>
#include <array>
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/RArticle.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/URLNavigator.h"
#include "screens/common/ArticleDetailLook.h"
#include "shell/ZDRURL.h"
#include "platform/ThreadChecker.h"
#include "toolkit/services/NavigationServices.h"

using namespace platform;

namespace {

// The order here is the order of the drawn lines. Counting and drawing both go through this list,
// so the centred block always has the height that is drawn. The pointers refer into the record and
// are valid only while it lives.
std::array<const std::string*, 4> detailFields(const RArticle& article) {
    return {&article.number(), &article.unit(), &article.supplier(), &article.description()};
}

}  // namespace

int ArticleDetailViewCell::fieldCount(const RArticle& article) {
    int n = 0;
    for (const auto* field : detailFields(article)) n += field->empty() ? 0 : 1;
    return n;
}

void ArticleDetailViewCell::drawTextLines(CGContext& context, const RArticle& article, double x, double y, double width) {
    auto font = detailcell::textFont();
    double L = font->lineHeight(), S = verticalLabelSpace();
    context.setFillColor(detailcell::darkGrey());
    for (const auto* field : detailFields(article)) {
        // An empty field is skipped before y moves on, so it leaves no gap between its neighbours.
        if (field->empty()) continue;
        context.drawText(*field, CGRectMake(x, y, width, L), font, NSLineBreakMode::TruncateTail, NSTextAlignment::Left);
        y += L + S;
    }
}

bool ArticleDetailViewCell::drawCellFrame(CGContext& context, const CGRect& bounds) {
    double B = detaillook::numberOr(detaillook::kCatalog, "articleDetailBorderWidth", 1);
    context.setFillColor(detaillook::colorOr(detaillook::kCatalog, "groupedBackgroundColor", UIColor::whiteColor()));
    context.setStrokeColor(detaillook::colorOr(detaillook::kCatalog, "articleDetailBorderColor", UIColor::lightGrayColor()));
    context.setLineWidth(B);
    // A stroke is centred on its path, so insetting by half its width keeps it inside the cell:
    // with B = 2 and bounds of 100 × 50 the path is (1, 1, 98, 48) and the line covers the outer 2
    // points.
    CGRect inset = CGRectInset(bounds, B / 2, B / 2);
    context.fillRect(inset);
    context.strokeRect(inset);
    return bool(article());
}

// The column's frame reuses the stroke colour and width that drawCellFrame left in the context, so
// that call must come first.
void ArticleDetailViewCell::drawBackground(CGContext& context, const CGRect& bounds, uint32_t, bool) {
    if (!drawCellFrame(context, bounds)) return;
    double W = bounds.size.width, H = bounds.size.height;
    CGSize icon = iconSize();
    double B = detaillook::numberOr(detaillook::kCatalog, "articleDetailBorderWidth", 1);
    double C = icon.width + 5;
    context.strokeRect(CGRectInset(CGRectMake(0, 0, C, H), B / 2, B / 2));
    bool hasIcon = false;
    // The picture can be null while hasIcon is true, when nothing has loaded yet; then neither a
    // panel nor the "no_image" text is drawn.
    if (auto shown = picture(hasIcon))
        detailcell::drawPicturePanel(context, shown, CGRectMake(C / 2 - icon.height / 2, H / 2 - icon.height / 2, icon.width, icon.height));
    context.setLineWidth(1);
    if (!hasIcon) {
        context.setFillColor(detailcell::darkGrey());
        detailcell::drawCentredText(context, ZDRLocalizedString("no_image"), detailcell::smallFont(),
                                    CGSizeMake(icon.width, 2 * detailcell::textFont()->lineHeight()), CGPointMake(C / 2, H / 2));
    }
    auto record = article()->article();
    if (!record) return;
    setAccessibilityLabel(record->name());
    drawNameAndLines(context, *record, bounds, C + 5, 5, W - (C + 5 + 20), NSLineBreakMode::TruncateTail);
}

void ArticleDetailViewCell::drawNameAndLines(CGContext& context, const RArticle& record, const CGRect& bounds, double x,
                                             double nameTop, double nameWidth, NSLineBreakMode nameMode) const {
    double Y = bounds.size.height / 2;
    if (!record.name().empty()) {
        auto title = detailcell::titleFont();
        CGSize name = sizeWithFont(record.name(), title, CGSizeMake(nameWidth, 2 * title->lineHeight()), NSLineBreakMode::WordWrap);
        context.setFillColor(UIColor::blackColor());
        context.drawText(record.name(), CGRectMake(x, nameTop, name.width, name.height), title, nameMode, NSTextAlignment::Left);
        // The text block is centred on the space below the name. For a height of 100, a name 36
        // high and three lines of 17 plus 1, Y goes from 50 to 73, then back by 27 to start at 46.
        Y += (name.height + 10) / 2;
    }
    double L = detailcell::textFont()->lineHeight();
    Y -= fieldCount(record) * (L + verticalLabelSpace()) / 2;
    // The width is held at 0 or more, since a narrow cell could put the right edge left of x.
    drawTextLines(context, record, x, Y, std::max(0.0, textRightEdge(bounds, 20) - x));
}

void ArticleDetailViewCell::placeAccessory() {
    auto accessory = accessoryView();
    if (!accessory) return;
    CGRect content = contentView()->frame();
    CGRect frame = accessory->frame();
    frame.origin = CGPointMake(CGRectGetMaxX(content), CGRectGetMaxY(content) - frame.size.height - 10);
    accessory->setFrame(frame);
}

void ArticleDetailViewCell::layoutSubviews() {
    // The base's pass must run before placeAccessory, which overrides the accessory position that
    // pass gives.
    ArticleDetailViewCellBase::layoutSubviews();
    // The picture or the basket count may have changed since the last pass.
    setNeedsRefresh();
    placeAccessory();
    if (zoomButton()) layoutZoomButton();
}

// The button's frame is in the cell's coordinates, but the magnifier is its subview and is placed
// in its bounds. With a button of 75 × 100 and a magnifier of 20 × 24, the magnifier's origin is
// (50, 71).
void ArticleDetailViewCell::layoutZoomButton() {
    SC_ASSERT_MAIN_THREAD();
    CGRect content = contentView()->frame();
    zoomButton()->setFrame(CGRectMake(content.origin.x, content.origin.y, iconSize().width + 5, content.size.height));
    CGRect button = zoomButton()->bounds();
    CGRect glass = magnifier()->frame();
    glass.origin = CGPointMake(button.size.width - glass.size.width - 5, button.size.height - glass.size.height - 5);
    magnifier()->setFrame(glass);
}

// This is the same corner drawBackground gives the picture panel, x = 2.5 for a 70-point icon. The
// base starts the picture's flight to the basket from it, so the two formulas must change
// together.
CGPoint ArticleDetailViewCell::imageOffset() const {
    CGSize icon = iconSize();
    return CGPointMake((icon.width + 5) / 2 - icon.height / 2, bounds().size.height / 2 - icon.height / 2);
}

// Until the article's detail is loaded there is no query, and a tap does nothing.
void ArticleDetailViewCell::zoom() {
    NavigatorQuery query;
    if (!zoomQuery(query)) return;
    if (auto navigation = services().navigation())
        navigation->navigator().openURLAction(URLAction(ZDRURL::URL(services().store(), "image/detail"), true).applyQuery(query));
}
