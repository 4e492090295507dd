#pragma once
#include "screens/catalog/PriceViewCell.h"

// The customer's price row: a rebate shows the price record's rebate comment, word-wrapped under the title, and
// the row grows by the comment's height and 5; the screen hears of it through heightDidChange. Main thread only.
class CustomPriceViewCell : public PriceViewCell {
public:
    CustomPriceViewCell(platform::UITableViewCellStyle style, const std::string& reuseIdentifier);

    // The content width less 10; a change is shared by every customer price cell and told to the delegate.
    double contentWidth();
    // The text's height in the text font, wrapped at the content width; 0 for no text.
    double heightForString(const std::string& text);

    void computePrice() override;
    double cellHeight() const override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::UILabel>& commentLabel() const { return comment_; }
    std::string className() const override { return "CustomPriceViewCell"; }
    // Forgets the shared content width (tests).
    static void resetSharedWidth();

private:
    bool showsComment() const;

    std::shared_ptr<platform::UILabel> comment_;
};
