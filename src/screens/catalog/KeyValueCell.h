#pragma once
#include <memory>
#include <string>
#include "platform/ui/HTMLAttributedText.h"
#include "platform/ui/HTMLTextView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "screens/catalog/CellView.h"

// The view of a key-value cell: an optional 40-point icon (loaded by id), the key on the left in the title font
// and the value, simple HTML drawn by the UI layer's text view, right-aligned beside it, or under it when both do
// not fit on one line. Links in the value leave the application only with an allowed scheme and after the user
// confirmed. Main thread only; the icon's answer reaches the view through the main loop.
class KeyValueCell : public CellView {
public:
    KeyValueCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                 const std::string& reuseIdentifier = "");

    void setCell(RCellPtr cell) override;
    void layoutCellForWidth(double width) override;
    void setIcon(platform::UIImagePtr icon);

    // The value HTML as styled text.
    static platform::HTMLAttributedText attributedString(const std::string& html);
    // The lines of a text separated by line terminators; 0 for the empty text.
    static int numberOfLinesWithString(const std::string& text);
    // The value's size for the width, every wrapped line counted.
    static platform::CGSize sizeForAttributedString(const platform::HTMLAttributedText& text, double width);
    // The row height of a model cell in the table.
    static double cellHeight(const RCell& cell, const platform::UITableView& table);

    static platform::UIFontPtr titleFont();
    static platform::UIFontPtr valueFont();

    const std::shared_ptr<platform::UILabel>& keyLabel() const { return keyLabel_; }
    const std::shared_ptr<platform::HTMLTextView>& valueView() const { return valueView_; }
    std::string className() const override { return "KeyValueCell"; }

protected:
    std::shared_ptr<platform::UILabel> keyLabel_;
    std::shared_ptr<platform::HTMLTextView> valueView_;
    std::shared_ptr<platform::UIImageView> iconView_;

private:
    class IconAnswer;
    std::shared_ptr<IconAnswer> iconAnswer_;
};
