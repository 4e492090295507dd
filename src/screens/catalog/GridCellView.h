#pragma once
#include <memory>
#include "platform/ui/UITableViewCell.h"

// What the swipe grid's plain and header cells tell the screen that owns them (its thumb scroll bar).
class GridCellViewDelegate {
public:
    virtual ~GridCellViewDelegate() = default;
    virtual void toggleThumbScrollbar() {}
};

// A plain row of the swipe grid: a touch on it only asks the owning screen to show or hide its thumb scroll bar.
// The delegate is not kept. Main thread only.
class GridCellView : public platform::UITableViewCell {
public:
    using UITableViewCell::UITableViewCell;
    std::shared_ptr<GridCellViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<GridCellViewDelegate>& delegate) { delegate_ = delegate; }
    void touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    std::string className() const override { return "GridCellView"; }

private:
    std::weak_ptr<GridCellViewDelegate> delegate_;
};
