#pragma once
#include <memory>
#include <string>
#include <utility>
#include "screens/catalog/CustomArticleDetailViewCell.h"

// The customer's tablet top cell: drawn and laid out as the customer's phone cell (70-point picture, no action
// button), and, since the tablet's detail has no row of the article's name, the name on top of the text column
// (bold 15 points, at most two lines, 10 points from the top), the block of lines centred below it. Only its
// basket button is bound to the article before its mode is set. Main thread only.
class CustomArticleDetailViewCellIPad : public CustomArticleDetailViewCell {
public:
    explicit CustomArticleDetailViewCellIPad(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                                             std::string reuseIdentifier = {})
        : CustomArticleDetailViewCell(style, std::move(reuseIdentifier)) {}

    std::shared_ptr<ZDRPickerButton> pickerButton() override;

    std::string className() const override { return "CustomArticleDetailViewCellIPad"; }

    static constexpr double kNameTop = 10, kNameFontSize = 15;

protected:
    double drawTitle(platform::CGContext& context, const RArticle& record, const platform::CGRect& bounds, double x) override;
};
