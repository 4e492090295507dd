#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "screens/catalog/ArticleDetailViewCell.h"

// The customer's top cell of the article detail: no cell rectangle and no frame lines, the 70-point picture on a
// white panel at (5, H/2 − 35), and instead of the name a block of label/value lines (bold 11-point labels
// "Article no.", "Unit", "Supplier", "Type" in an 85-point column at X = 80, the values beside them up to the
// basket button), the block centred on the cell's middle. Its basket button is the customer's (mode 4). Main
// thread only, like its base.
class CustomArticleDetailViewCell : public ArticleDetailViewCell {
public:
    static constexpr double kLabelWidth = 85;

    explicit CustomArticleDetailViewCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                                         std::string reuseIdentifier = {})
        : ArticleDetailViewCell(style, std::move(reuseIdentifier)) {}

    void drawBackground(platform::CGContext& context, const platform::CGRect& bounds, uint32_t rowIndex,
                        bool highlighted) override;
    std::shared_ptr<ZDRPickerButton> pickerButton() override;

    std::string className() const override { return "CustomArticleDetailViewCell"; }

    // A value's lines in the column's width: broken between words; a word wider than the width broken inside,
    // after a soft hyphen where the data gives one (shown as "-"), else after a hyphen or slash of its own, else
    // between two of its letters with a hyphen added. Each line fits the width (but a single character).
    static std::vector<std::string> valueLines(const std::string& text, const platform::UIFontPtr& font, double width);

protected:
    // Draws what stands above the block of lines in the text column from x; answers its bottom (the block is
    // centred between it and the cell's bottom). The phone cell draws nothing there (0): its screen names the
    // article in a row of its own.
    virtual double drawTitle(platform::CGContext& context, const RArticle& record, const platform::CGRect& bounds, double x);
};
