/*
 * Paints the background and content of a drawn list row and supplies helpers that fit pictures and
 * text into its columns. layoutSubviews records the width of the editing control and stretches the
 * drawing view over the row; drawContentView uses both and calls drawBackground, which paints the
 * background and then the subclass's drawStaticCellContent. Colours and images come from one
 * configuration snapshot, shared by the class behind lookMutex. In celldrawing, fitRowText and
 * unitPlace only measure, while drawFitted, drawLine and drawIconPanel paint.
 */
#include "screens/common/CustomTableViewCell.h"
#include "platform/Mutex.h"
#include <algorithm>
#include <cmath>
#include <optional>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
#include "platform/Exception.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIScreen.h"
#include "toolkit/ListShopConfig.h"

using namespace platform;

namespace {

platform::Mutex lookMutex;
std::optional<CustomTableViewCell::Look> keptLook SC_GUARDED_BY(lookMutex);

UIImagePtr configuredImage(const config::ZDRShopConfig* config, std::string_view key) {
    if (!config) return nullptr;
    bool found = false;
    std::string name = config->getString(config::kScopeShop, key, &found);
    return found && !name.empty() ? UIImage::imageNamed(name) : nullptr;
}

UIColorPtr configuredColor(int scope, std::string_view key, UIColorPtr absent) {
    bool found = false;
    auto color = ListShopConfig::getColor(scope, key, &found);
    return found && color ? color : absent;
}

CustomTableViewCell::Look readLook() {
    CustomTableViewCell::Look look;
    auto config = ListShopConfig::get();
    look.selectedImage = configuredImage(config.get(), "selectedCellBackgroundImage");
    // Only one of the pair is filled: with an image the colour stays null. drawCellBackground must
    // therefore test the image before it touches the colour, and likewise the row images before
    // the zebra colours.
    if (!look.selectedImage)
        look.selectedColor = configuredColor(config::kScopeShop, "selectedCellBackground",
                                             UIColor::colorWithRed(0, 0.48, 1, 0.2));
    if (auto row = configuredImage(config.get(), "cellBackgroundImage")) {
        look.rowImageLandscape = row->resizedImage({CustomTableViewCell::widthLandscape(), 79}, CGInterpolationQuality::High);
        look.rowImagePortrait = row->resizedImage({CustomTableViewCell::widthPortrait(), 79}, CGInterpolationQuality::High);
    } else {
        look.zebra1 = configuredColor(config::kScopeShop, "zebra1", UIColor::whiteColor());
        look.zebra2 = configuredColor(config::kScopeShop, "zebra2", UIColor::whiteColor());
    }
    look.borderColor = ListShopConfig::getColor(config::kScopeCatalog, "articleDetailBorderColor");
    look.separatorImage = configuredImage(config.get(), "separatorImage");
    return look;
}

}  // namespace

const CustomTableViewCell::Look& CustomTableViewCell::look() {
    platform::MutexLock guard(lookMutex);
    // readLook runs while lookMutex is held, so nothing it calls may come back to look(). The
    // reference handed out outlives the lock but not resetLook(), which destroys the object behind
    // it; fetch it again for each drawing pass.
    if (!keptLook) keptLook = readLook();
    return *keptLook;
}

void CustomTableViewCell::resetLook() {
    platform::MutexLock guard(lookMutex);
    keptLook.reset();
}

double CustomTableViewCell::widthPortrait() { return ZDRDeviceHardware::isIpad() ? 384 : 320; }

double CustomTableViewCell::widthLandscape() {
    // On a phone this is the height the screen reports at the call. readLook scales the landscape
    // row image to it once, so a later value does not change that image until resetLook().
    return ZDRDeviceHardware::isIpad() ? 512 : UIScreen::mainScreen()->bounds().size.height;
}

double CustomTableViewCell::highlightOffset(bool highlighted) {
    if (!highlighted) return 0;
    return ZDRDeviceHardware::isRetina() ? 0.5 : 1;
}

CustomTableViewCell::CustomTableViewCell() = default;

void CustomTableViewCell::drawContentView(const CGRect&, bool highlighted) {
    auto* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect whole = contentDrawingView()->bounds();
    if (editingInset_ <= 0) {
        drawBackground(*context, whole, rowIndex(), highlighted);
        return;
    }
    // Editing: the row's background under the delete control as well (else the row's own white showed there,
    // breaking the stripes), the content moved right of the control so it never lies over the row's picture.
    drawCellBackground(*context, whole, rowIndex(), highlighted);
    context->saveGState();
    context->translateCTM(editingInset_, 0);
    // The shifted origin lets the content still draw from x 0: a row 320 wide with an inset of 40
    // passes bounds 280 wide, ending at the row's right edge. max keeps the width from going
    // negative when the control is wider than the row.
    drawBackground(*context, CGRectMake(0, 0, std::max(0.0, whole.size.width - editingInset_), whole.size.height), rowIndex(),
                   highlighted);
    context->restoreGState();
}

void CustomTableViewCell::layoutSubviews() {
    AsyncTableViewCell::layoutSubviews();
    // The drawing view covers the whole row, under the accessory and the delete control too, so the background
    // reaches both edges; the content draws right of the control (drawContentView).
    CGRect content = contentView()->frame();
    CGRect row = bounds();
    editingInset_ = platform::CGRectGetWidth(editingControlRect());
    // The frame is relative to the content view, so that view's origin is subtracted: with the
    // content view at x 40 in a row starting at 0, the drawing view gets x -40 and the full row
    // width.
    contentDrawingView()->setFrame(
        CGRectMake(row.origin.x - content.origin.x, row.origin.y - content.origin.y, row.size.width, row.size.height));
}

UIImagePtr CustomTableViewCell::shownIconOf(const UITableViewCell& cell) {
    auto* drawn = dynamic_cast<const CustomTableViewCell*>(&cell);
    return drawn ? drawn->iconSlot_.shown() : nullptr;
}

void CustomTableViewCell::drawIconPanel(CGContext& context, const RecordPtr<RImage>& icon, double top, double height) {
    // The slot is asked for the same size the panel paints. While it has no picture the panel
    // function paints nothing, not even the white field, so the row's background shows there.
    const double side = celldrawing::kIconPanelPicturePoints;
    // The slot belongs to this row: its call comes only while the row lives.
    celldrawing::drawIconPanel(context, iconSlot_.picture(icon, CGSizeMake(side, side), [this] { doRefreshBackground(); }),
                               top, height);
}

void CustomTableViewCell::drawBackground(CGContext& context, const CGRect& bounds, uint32_t rowIndex, bool highlighted) {
    // Set before painting because drawStaticCellContent gets no flag of its own; the subclass asks
    // drawsHighlighted() for it.
    highlighted_ = highlighted;
    drawCellBackground(context, bounds, rowIndex, highlighted);
    drawStaticCellContent(context, bounds);
}

void CustomTableViewCell::drawCellBackground(CGContext& context, const CGRect& bounds, uint32_t rowIndex, bool highlighted) {
    SC_ASSERT_MAIN_THREAD();
    const Look& l = look();
    if (highlighted) {
        if (l.selectedImage) {
            context.drawImage(bounds, l.selectedImage);
        } else {
            context.setFillColor(l.selectedColor);
            context.fillRect(CGRectMake(bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height + 2));
        }
        return;
    }
    // readLook sets both row images together, so testing one is enough. Every width but
    // widthPortrait takes the landscape image, drawn to fill the bounds, and this branch returns
    // without a separator.
    if (l.rowImagePortrait) {
        context.drawImage(bounds, bounds.size.width == widthPortrait() ? l.rowImagePortrait : l.rowImageLandscape);
        return;
    }
    context.setFillColor(rowIndex % 2 == 1 ? l.zebra1 : l.zebra2);
    context.fillRect(bounds);
    if (l.separatorImage)
        context.drawImage(CGRectMake(0, bounds.size.height - 1, bounds.size.width, 1), l.separatorImage);
}

void CustomTableViewCell::drawStaticCellContent(CGContext&, const CGRect&) {
    SC_ASSERT_MAIN_THREAD();
    throw Exception("NSInvalidArgumentException", className() + " does not recognise selector drawStaticCellContent:bounds:");
}

namespace celldrawing {

// Built at the first call and kept for the process, as are the other fonts and colours below, so
// the returned reference can be held.
const UIFontPtr& bold14() {
    static const UIFontPtr font = UIFont::boldSystemFontOfSize(14);
    return font;
}
const UIFontPtr& system14() {
    static const UIFontPtr font = UIFont::systemFontOfSize(14);
    return font;
}
const UIFontPtr& system10() {
    static const UIFontPtr font = UIFont::systemFontOfSize(10);
    return font;
}
const UIFontPtr& bold18() {
    static const UIFontPtr font = UIFont::boldSystemFontOfSize(18);
    return font;
}
const UIColorPtr& black() {
    static const UIColorPtr color = UIColor::blackColor();
    return color;
}
const UIColorPtr& grey() {
    static const UIColorPtr color = UIColor::colorWithRed(128 / 255.0, 128 / 255.0, 128 / 255.0);
    return color;
}
const UIColorPtr& red() {
    static const UIColorPtr color = UIColor::colorWithRed(1, 0, 0);
    return color;
}
const UIColorPtr& white() {
    static const UIColorPtr color = UIColor::whiteColor();
    return color;
}

void drawImageFitting(CGContext& context, const UIImagePtr& image, const CGRect& rect) {
    if (!image) return;
    CGSize size = image->size();
    if (size.width <= 0 || size.height <= 0) return;
    // The smaller ratio lets the whole image fit: 100 by 50 into a 50 by 50 rectangle gives 0.5,
    // so 50 by 25, moved down 12.5 to the centre. A ratio above 1 enlarges a small image.
    double scale = std::min(rect.size.width / size.width, rect.size.height / size.height);
    double w = size.width * scale, h = size.height * scale;
    context.drawImage(CGRectMake(rect.origin.x + (rect.size.width - w) / 2, rect.origin.y + (rect.size.height - h) / 2, w, h),
                      image);
}

void drawIconPanel(CGContext& context, const UIImagePtr& picture, double top, double height) {
    if (!picture) return;
    context.setFillColor(white());
    context.fillRect(CGRectMake(0, top, 54, height));
    drawImageFitting(context, picture, CGRectMake(2, top + 8, kIconPanelPicturePoints, kIconPanelPicturePoints));
}

void drawLine(CGContext& context, const std::string& text, const CGRect& rect, const UIFontPtr& font,
              const UIColorPtr& color, NSTextAlignment alignment) {
    if (text.empty()) return;
    context.setFillColor(color);
    context.drawText(text, rect, font, NSLineBreakMode::TruncateTail, alignment);
}

namespace {
constexpr double kRowTextSmallestSize = 11;

bool rowTextFits(const std::string& text, const UIFontPtr& font, double width) {
    return sizeWithFont(text, font).width <= width;
}

// The text broken between words into a first line as long as fits `width` and the rest; none when the rest does
// not fit `nextWidth` (or no break between words makes a first line that fits).
std::optional<std::vector<std::string>> rowTextOnTwoLines(const std::string& text, const UIFontPtr& font, double width,
                                                          double nextWidth) {
    std::optional<std::vector<std::string>> best;
    for (size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', blank + 1)) {
        std::string first = text.substr(0, blank);
        // Later breaks only make the first line wider, so the search ends here. The result is the
        // last break whose rest fitted, which puts as many words as possible on the first line.
        if (!rowTextFits(first, font, width)) break;
        size_t rest = text.find_first_not_of(' ', blank);
        if (rest == std::string::npos) break;
        std::string second = text.substr(rest);
        if (rowTextFits(second, font, nextWidth)) best = std::vector<std::string>{first, second};
    }
    return best;
}
}  // namespace

std::string wholeWordsFitting(const std::string& text, const UIFontPtr& font, double width) {
    if (rowTextFits(text, font, width)) return text;
    static const std::string ellipsis = "\u2026";
    std::string kept;
    for (size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', blank + 1)) {
        std::string words = text.substr(0, blank);
        // When only these characters are present, find_last_not_of answers npos, and npos + 1 is
        // 0, so everything is erased and the loop moves on. For "Tee, lose" the first try is "Tee"
        // with the ellipsis.
        words.erase(words.find_last_not_of(" ,;:") + 1);
        if (words.empty()) continue;
        if (!rowTextFits(words + ellipsis, font, width)) break;
        kept = words + ellipsis;
    }
    return kept.empty() ? text : kept;
}

FittedText fitRowText(const std::string& text, const UIFontPtr& font, double width, double nextWidth, double roomHeight) {
    // From 14 points this tries 14, 13, 12 and 11; from 14.5 it ends at 11.5, and a font already
    // under 12 is tried once as it is. The first size accepted is thus the largest that works.
    auto sizes = [&](auto&& accept) -> UIFontPtr {
        for (UIFontPtr size = font; size; size = size->pointSize() - 1 >= kRowTextSmallestSize
                                                   ? size->fontWithSize(size->pointSize() - 1)
                                                   : nullptr)
            if (accept(size)) return size;
        return nullptr;
    };
    if (text.empty()) return {font, {}};
    if (auto one = sizes([&](const UIFontPtr& f) { return rowTextFits(text, f, width); })) return {one, {text}};
    std::vector<std::string> two;
    if (auto both = sizes([&](const UIFontPtr& f) {
            // At a line height of 17 two lines need 34, so a room of 32 rejects this size before
            // any breaking is tried, and a smaller size may still pass.
            if (2 * f->lineHeight() > roomHeight) return false;
            auto lines = rowTextOnTwoLines(text, f, width, nextWidth);
            if (lines) two = *lines;
            return lines.has_value();
        }))
        return {both, two};
    // Reached when neither one line nor two fit at the sizes tried. The font must not be null
    // here, as it is dereferenced at once.
    UIFontPtr smallest = font;
    while (smallest->pointSize() - 1 >= kRowTextSmallestSize) smallest = smallest->fontWithSize(smallest->pointSize() - 1);
    return {smallest, {wholeWordsFitting(text, smallest, width)}};
}

double drawFitted(CGContext& context, const FittedText& fitted, double x, double top, double width, double nextWidth,
                  const UIColorPtr& color) {
    const double line = fitted.lineHeight();
    double y = top;
    for (size_t i = 0; i < fitted.lines.size(); ++i) {
        // The text box is at least 20 high but y moves on by the line height alone, so boxes may
        // overlap. Two lines of 17 from top 10 answer 44; no lines answer top itself.
        drawLine(context, fitted.lines[i], CGRectMake(x, y, i == 0 ? width : nextWidth, std::max(20.0, line)), fitted.font,
                 color);
        y += line;
    }
    return y;
}

UnitPlace unitPlace(const std::string& unit, double right, double top, double descriptionWidth) {
    constexpr double kLeft = 61, kGap = 6, kColumn = 60;
    if (unit.empty()) return {CGRectMake(right - kColumn, top, kColumn, 20), descriptionWidth};
    double width = std::max(kColumn, std::ceil(sizeWithFont(unit, system14()).width));
    // With right at 310 the cap is 310 - 61 - 6 - 60 = 183: a unit 75 wide starts at 235 and
    // leaves the description at most 168. When the cap falls below 60 the outer max wins, so the
    // unit keeps its column and the description gets less than 60.
    width = std::max(kColumn, std::min(width, right - kLeft - kGap - kColumn));
    const double x = right - width;
    return {CGRectMake(x, top, width, 20), std::min(descriptionWidth, x - kLeft - kGap)};
}

void strokeLine(CGContext& context, double x1, double x2, double y, const UIColorPtr& color, double width) {
    // The stroke colour and width stay set on the context afterwards; a caller that needs its own
    // must set them again or save the state around the call.
    context.setStrokeColor(color);
    context.setLineWidth(width);
    context.beginPath();
    context.moveToPoint(x1, y);
    context.addLineToPoint(x2, y);
    context.drawPath(CGPathDrawingMode::Stroke);
}

}  // namespace celldrawing
