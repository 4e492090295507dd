#pragma once
#include <cstdint>
#include <memory>
#include "platform/ui/UIView.h"

// The selected background of a grouped cell in a colour of its own: an outline with rounded ends by the row's
// place in its section, filled with the colour and stroked light grey. Main thread only.
class ZDRColoredSelectedBackgroundView : public platform::UIView {
public:
    // Places in a section (counted differently from the grouped cell background's).
    enum Position : int32_t { kTop = 0, kMiddle = 1, kBottom = 2, kSingle = 3 };

    ZDRColoredSelectedBackgroundView(platform::UIColorPtr cellBackgroundColor, int32_t position);
    // Single for a count of 1, else top for row 0, bottom for the last row, middle between.
    static std::shared_ptr<ZDRColoredSelectedBackgroundView> initWithCellBackgroundColor(
        platform::UIColorPtr color, long rowIndex, long rowCount);

    const platform::UIColorPtr& cellBackgroundColor() const { return color_; }
    void setCellBackgroundColor(platform::UIColorPtr color) { color_ = std::move(color); }
    int32_t position() const { return position_; }

    // Top and bottom rows are rounded (radius 10) at their outer corners, a single row at all four; a middle row
    // is a rectangle reaching half a point above its top. Another position draws nothing.
    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "ZDRColoredSelectedBackgroundView"; }

private:
    platform::UIColorPtr color_;
    int32_t position_;
};
