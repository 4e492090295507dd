/*
 * Routes a cell's drawing through one subview: the nested view fills the content view, and its
 * drawRect hands the rectangle back to the cell's virtual drawContentView. The highlight and
 * selection setters mark that view for drawing when their state flips. The cell shares ownership
 * of the view, which points back with a raw pointer, so the destructor cuts that link.
 */
#include "toolkit/FastDrawingTableViewCell.h"
#include "platform/ThreadChecker.h"

class FastDrawingTableViewCell::DrawingView : public platform::UIView {
public:
    explicit DrawingView(FastDrawingTableViewCell* cell) : cell_(cell) {
        setBackgroundColor(platform::UIColor::clearColor());
        setOpaque(false);
        setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    }
    void drawRect(const platform::CGRect& rect) override {
        if (cell_) cell_->drawContentView(rect, cell_->isHighlighted() || cell_->isSelected());
    }
    void detach() { cell_ = nullptr; }
    std::string className() const override { return "FastDrawingContentView"; }

private:
    FastDrawingTableViewCell* cell_;
};

FastDrawingTableViewCell::FastDrawingTableViewCell(platform::UITableViewCellStyle style, std::string reuseIdentifier)
    : platform::UITableViewCell(style, std::move(reuseIdentifier)) {
    drawingView_ = std::make_shared<DrawingView>(this);
    drawingView_->setFrame(contentView()->bounds());
    contentView()->addSubview(drawingView_);
}

FastDrawingTableViewCell::~FastDrawingTableViewCell() {
    // Others may still hold the view through contentDrawingView() or the view tree; once detached,
    // its drawRect finds null and draws nothing.
    static_cast<DrawingView&>(*drawingView_).detach();
}

void FastDrawingTableViewCell::drawContentView(const platform::CGRect&, bool) {}

void FastDrawingTableViewCell::redraw() {
    SC_ASSERT_MAIN_THREAD();
    setNeedsDisplay();
    drawingView_->setNeedsDisplay();
}

void FastDrawingTableViewCell::setHighlighted(bool highlighted, bool animated) {
    // Compared before the base call takes the new state; afterwards both would agree and the
    // redraw would be skipped.
    bool changed = highlighted != isHighlighted();
    platform::UITableViewCell::setHighlighted(highlighted, animated);
    if (changed) drawingView_->setNeedsDisplay();
}

void FastDrawingTableViewCell::setSelected(bool selected, bool animated) {
    bool changed = selected != isSelected();
    platform::UITableViewCell::setSelected(selected, animated);
    if (changed) drawingView_->setNeedsDisplay();
}

void redrawCell(platform::UITableViewCell& cell) {
    if (auto* fast = dynamic_cast<FastDrawingTableViewCell*>(&cell)) fast->redraw();
    else cell.setNeedsDisplay();
}
