#pragma once
#include <string>
#include "platform/ui/UITableViewCell.h"

// A table cell whose whole content is drawn in one pass: a drawing view fills the content view and, whenever
// it draws, calls drawContentView with the rectangle and whether the cell is highlighted or selected. A change
// of content asks for one redraw (redraw) instead of rebuilding views. Main thread only.
class FastDrawingTableViewCell : public platform::UITableViewCell {
public:
    explicit FastDrawingTableViewCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                                      std::string reuseIdentifier = {});
    ~FastDrawingTableViewCell() override;

    // Draws the cell's content into the current graphics context; nothing in the base.
    virtual void drawContentView(const platform::CGRect& rect, bool highlighted);
    // Marks the cell and its drawing view for the next draw pass.
    void redraw();
    const std::shared_ptr<platform::UIView>& contentDrawingView() const { return drawingView_; }

    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;

private:
    class DrawingView;
    std::shared_ptr<platform::UIView> drawingView_;
};

// Asks a cell to redraw: a fast-drawing cell redraws its content, any other cell its own drawing.
void redrawCell(platform::UITableViewCell& cell);
