#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "screens/catalog/CellView.h"

// The view of a text cell: a one-line title in the title font over the text in the text font, wrapped over as
// many lines as it needs. Main thread only.
class TextCell : public CellView {
public:
    TextCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
             const std::string& reuseIdentifier = "");

    void setCell(RCellPtr cell) override;
    void layoutCellForWidth(double width) override;
    // Text height, title height and 10, at least the table's row height.
    static double cellHeight(const RCell& cell, const platform::UITableView& table);

    static platform::UIFontPtr titleFont();
    static platform::UIFontPtr textFont();

    const std::shared_ptr<platform::UILabel>& titleLabel() const { return titleLabel_; }
    std::string className() const override { return "TextCell"; }

protected:
    std::shared_ptr<platform::UILabel> titleLabel_, normalLabel_;
};
