#pragma once
#include <cstdint>
#include <memory>
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"

// The background view of a cell of a grouped table: it fills its bounds with the fill colour. The cell's place
// in its section (single, top, middle, bottom) is kept with the border and separator colours and the corner
// radius for the callers that style by it, but only the fill is drawn. Main thread only.
class ZDRGroupedTableViewCellBackground : public platform::UIView {
public:
    // Places in a section.
    enum Position : int32_t { kSingle = 1, kTop = 2, kMiddle = 3, kBottom = 4 };

    // Clear background, purple fill, light grey border and separator, redraw content mode, corner radius 10,
    // border width 1.
    explicit ZDRGroupedTableViewCellBackground(const platform::CGRect& frame = platform::CGRectZero);
    static std::shared_ptr<ZDRGroupedTableViewCellBackground> initWithTableViewCellPosition(int32_t position);
    static std::shared_ptr<ZDRGroupedTableViewCellBackground> initForTableView(platform::UITableView& table,
                                                                               const platform::NSIndexPath& path);
    // Single when the section has exactly one row; else top for row 0, bottom for the last, middle between.
    static int32_t positionWithTableView(platform::UITableView& table, const platform::NSIndexPath& path);

    const platform::UIColorPtr& fillColor() const { return fill_; }
    // A different colour is stored and redrawn; the same colour changes nothing.
    void setFillColor(platform::UIColorPtr color);
    const platform::UIColorPtr& borderColor() const { return border_; }
    void setBorderColor(platform::UIColorPtr color);
    const platform::UIColorPtr& separatorColor() const { return separator_; }
    void setSeparatorColor(platform::UIColorPtr color);
    int32_t position() const { return position_; }
    void setPosition(int32_t position) { position_ = position; }
    // A different position is stored, makes the view opaque exactly in the middle position and redraws.
    void setTableViewPosition(int32_t position);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }

    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "ZDRGroupedTableViewCellBackground"; }

private:
    platform::UIColorPtr fill_, border_, separator_;
    int32_t position_ = 0;
    double cornerRadius_ = 10;
    double borderWidth_ = 1;
};
