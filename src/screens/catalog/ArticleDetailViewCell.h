#pragma once
#include <string>
#include <utility>
#include "screens/catalog/ArticleDetailViewCellBase.h"

// The phone's top cell of the article detail, for bounds W × H (B the configured border width, C = 75 the
// picture column, X = C + 5 the text column):
//
//   the cell rectangle filled with "groupedBackgroundColor" and framed, the picture column (0, 0, C, H) framed
//   the picture fitted into a white 70 × 70 panel centred in the column, or "no_image.png" with "no picture"
//   the name at (X, 5), up to two title lines within W − (X + 20), truncated
//   number, unit, supplier and description, those not empty, one line each in dark grey, the block centred on
//   H/2 pushed down by half the name's height and 10, each line W − (X + 20 + 40) wide
//
// The basket button sits at the bottom right, 10 points above the bottom; the zoom button covers the picture
// column with the magnifier in its bottom-right corner and opens "image/detail" with the article's images.
// Main thread only, like its base.
class ArticleDetailViewCell : public ArticleDetailViewCellBase {
public:
    explicit ArticleDetailViewCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                                   std::string reuseIdentifier = {})
        : ArticleDetailViewCellBase(style, std::move(reuseIdentifier)) {}

    void drawBackground(platform::CGContext& context, const platform::CGRect& bounds, uint32_t rowIndex,
                        bool highlighted) override;
    void layoutSubviews() override;
    virtual void layoutZoomButton();
    platform::CGPoint imageOffset() const override;
    void zoom() override;

    std::string className() const override { return "ArticleDetailViewCell"; }

protected:
    // The rectangle and frame lines common to the phone and tablet drawings; false when there is no article.
    bool drawCellFrame(platform::CGContext& context, const platform::CGRect& bounds);
    // Each non-empty field of number, unit, supplier and description on its own line from y, each (x, y, width,
    // line height), in dark grey with the detail font.
    static void drawTextLines(platform::CGContext& context, const RArticle& article, double x, double y, double width);
    // The name at (x, nameTop) within the width (two title lines at most; truncated or word-wrapped), then the
    // text lines centred on the cell's middle pushed down by half the name's height and 10, ending left of the
    // basket button.
    void drawNameAndLines(platform::CGContext& context, const RArticle& article, const platform::CGRect& bounds,
                          double x, double nameTop, double nameWidth, platform::NSLineBreakMode nameMode) const;
    // The number of non-empty fields among number, unit, supplier and description.
    static int fieldCount(const RArticle& article);
    // Places the basket button at the bottom right of the content view.
    void placeAccessory();
};
