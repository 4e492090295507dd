#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/TextMeasurer.h"
#include "toolkit/AsyncImageSlot.h"
#include "toolkit/AsyncTableViewCell.h"

// The base of the customer's drawn list cells: the whole row (background, icon, texts, prices) is painted in
// one pass into one drawing view that spans the row, under the only subview a row may have (the basket
// button, its accessory). A subclass draws its content (drawStaticCellContent); the base paints the
// background first:
//
//   highlighted      the selected-row image, else the selected colour 2 points taller than the row
//   row images       the portrait image when the row is as wide as widthPortrait, else the landscape one
//   otherwise        "zebra1" on odd rows, "zebra2" on even rows, then the separator image on the last line
//
// The looks are read from the shop configuration once per process (Look), and the row images are scaled
// once to the two widths a row can have. A highlighted row's content moves down by the highlight offset.
// Main thread only, as its base.
class CustomTableViewCell : public AsyncTableViewCell {
public:
    // The class-wide looks (scope, key): selected image (0, "selectedCellBackgroundImage") or colour (0,
    // "selectedCellBackground"); row images (0, "cellBackgroundImage") scaled to each width × 79 points, or the
    // zebra colours (0, "zebra1", "zebra2"); the border colour (2, "articleDetailBorderColor"); the separator
    // image (0, "separatorImage"). A colour the configuration lacks leaves the platform's (a white row, the
    // platform's selection tint).
    struct Look {
        platform::UIImagePtr selectedImage;
        platform::UIColorPtr selectedColor;
        platform::UIImagePtr rowImageLandscape, rowImagePortrait;
        platform::UIColorPtr zebra1, zebra2;
        platform::UIColorPtr borderColor;
        platform::UIImagePtr separatorImage;
    };
    static const Look& look();
    // Reads the looks again at the next use (a test's or a new shop's configuration).
    static void resetLook();

    static double widthPortrait();
    static double widthLandscape();
    platform::UIColorPtr borderColor() const { return look().borderColor; }
    // The icon's rectangle, where the fly-to-basket picture starts.
    static platform::CGRect imageFrame() { return platform::CGRectMake(10, 10, 60, 60); }
    // The icon picture the row shows now (decoded at the size the row shows it), for the fly-to-basket
    // picture: nothing is decoded on the main thread for it. None for a row that shows no icon yet, or a cell
    // of another kind.
    static platform::UIImagePtr shownIconOf(const platform::UITableViewCell& cell);
    // How far the content of a highlighted row moves down: 0.5 on a retina screen, else 1.
    static double highlightOffset(bool highlighted);

    // drawCellBackground, then drawStaticCellContent.
    void drawBackground(platform::CGContext& context, const platform::CGRect& bounds, uint32_t rowIndex,
                        bool highlighted) override;
    virtual void drawCellBackground(platform::CGContext& context, const platform::CGRect& bounds, uint32_t rowIndex,
                                    bool highlighted);
    // The row's content; the base raises (every drawn cell answers it).
    virtual void drawStaticCellContent(platform::CGContext& context, const platform::CGRect& bounds);
    virtual bool hasSeparatorLine() const { return true; }

    // The drawing spans the row, the accessory's place included, and while editing the delete control's place
    // too: the background reaches under the control, the content starts right of it.
    void drawContentView(const platform::CGRect& rect, bool highlighted) override;
    void layoutSubviews() override;

    std::string className() const override { return "CustomTableViewCell"; }

protected:
    CustomTableViewCell();
    // Whether the row draws highlighted (the last drawing pass's flag).
    bool drawsHighlighted() const { return highlighted_; }
    // celldrawing::drawIconPanel with the icon record's picture decoded at the panel's size on the picture
    // workers: a row drawn before its picture is ready is drawn again once it is.
    void drawIconPanel(platform::CGContext& context, const RecordPtr<RImage>& icon, double top, double height);
    // Forgets the icon's picture and drops its decode when no one else waits for it (a reused row).
    void forgetIcon() { iconSlot_.clear(); }

private:
    bool highlighted_ = false;
    // How far the content moves right while editing: the delete control's width.
    double editingInset_ = 0;
    AsyncImageSlot iconSlot_;
};

// The fonts and colours every drawn row uses, made once.
namespace celldrawing {
const platform::UIFontPtr& bold14();
const platform::UIFontPtr& system14();
const platform::UIFontPtr& system10();
const platform::UIFontPtr& bold18();
const platform::UIColorPtr& black();
const platform::UIColorPtr& grey();
const platform::UIColorPtr& red();
const platform::UIColorPtr& white();
// The image scaled to fit the rectangle, keeping its aspect, centred.
void drawImageFitting(platform::CGContext& context, const platform::UIImagePtr& image, const platform::CGRect& rect);
// The white icon panel (0, top, 54, height) with the picture fitted into (2, top + 8, 50, 50), when there is
// a picture.
inline constexpr double kIconPanelPicturePoints = 50;
void drawIconPanel(platform::CGContext& context, const platform::UIImagePtr& picture, double top, double height);
// One line of text, truncating the tail.
void drawLine(platform::CGContext& context, const std::string& text, const platform::CGRect& rect,
              const platform::UIFontPtr& font, const platform::UIColorPtr& color,
              platform::NSTextAlignment alignment = platform::NSTextAlignment::Left);
// A text set into a row's column so that it reads whole where it can: on one line at the font's size or smaller,
// a point at a time down to 11 points (as the prices shrink); else, when the room below holds two lines of the
// size, on two lines broken between words (the second `nextWidth` wide), at the largest size that holds the text;
// else on one line at 11 points, cut after the last whole word that fits, so a number is never cut into another.
struct FittedText {
    platform::UIFontPtr font;
    std::vector<std::string> lines;
    double lineHeight() const { return font ? font->lineHeight() : 0; }
};
FittedText fitRowText(const std::string& text, const platform::UIFontPtr& font, double width, double nextWidth,
                      double roomHeight);
// The text's leading whole words that fit the width, with an ellipsis after them when words are left out (a blank
// or a comma before the ellipsis dropped); the text itself when it fits, or when not even its first word fits.
std::string wholeWordsFitting(const std::string& text, const platform::UIFontPtr& font, double width);
// Draws a fitted text's lines left-aligned from (x, top) down, one line height apart, the first `width` wide and
// the second `nextWidth`; answers where the last line ends.
double drawFitted(platform::CGContext& context, const FittedText& fitted, double x, double top, double width,
                  double nextWidth, const platform::UIColorPtr& color);
// Where a row's second line puts the unit, right-aligned to `right` at `top`, and how wide the description that
// starts at x 61 may then be (at most `descriptionWidth`, and 6 points short of the unit). The unit's column is
// 60 points; a unit that needs more ("Schachtel" in the drawing font) widens it leftwards, as far as leaves the
// description 60 points, so the unit shows whole and the description, cut with an ellipsis anyway, gives way.
// Without a unit the description has its whole width.
struct UnitPlace {
    platform::CGRect unit;
    double descriptionWidth;
};
UnitPlace unitPlace(const std::string& unit, double right, double top, double descriptionWidth);
// A horizontal line one point wide.
void strokeLine(platform::CGContext& context, double x1, double x2, double y, const platform::UIColorPtr& color,
                double width = 1);
}  // namespace celldrawing
