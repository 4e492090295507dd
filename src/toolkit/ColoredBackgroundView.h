#pragma once
#include <cstdint>
#include "platform/ui/UIColor.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"

// The background of a grouped table cell in a fill colour with a grey border and separator: rounded at the top
// of a section, square in the middle, rounded at the bottom, rounded all round for a section's only row.
// Redrawn when its bounds change. Main thread only.
class ColoredBackgroundView : public platform::UIView {
public:
    enum Position : int32_t { kTop = 0, kMiddle = 1, kBottom = 2, kSingle = 3 };

    ColoredBackgroundView(platform::UIColorPtr cellBackgroundColor, int32_t position);

    // The row's place in its section: 3 for a section's only row, else 0 first, 2 last, 1 between.
    static int32_t positionWithTableView(platform::UITableView& tableView, const platform::NSIndexPath& indexPath);

    const platform::UIColorPtr& cellBackgroundColor() const { return cellBackgroundColor_; }
    void setCellBackgroundColor(platform::UIColorPtr color) { cellBackgroundColor_ = std::move(color); }
    const platform::UIColorPtr& borderColor() const { return borderColor_; }
    void setBorderColor(platform::UIColorPtr color) { borderColor_ = std::move(color); }
    const platform::UIColorPtr& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(platform::UIColorPtr color) { separatorColor_ = std::move(color); }
    int32_t position() const { return position_; }
    void setPosition(int32_t position) { position_ = position; }

    // Corner radius (points).
    static constexpr double kRadius = 10;
    void drawRect(const platform::CGRect& rect) override;

private:
    platform::UIColorPtr cellBackgroundColor_, borderColor_, separatorColor_;
    int32_t position_;
};
