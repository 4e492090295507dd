#pragma once
#include <memory>
#include <string>
#include "model/RPage.h"
#include "platform/ui/UITableViewCell.h"

class ZDRAccessoryView;

// The screen that shows page cells and keeps their row heights (the content page screen).
class CellViewDelegate {
public:
    virtual ~CellViewDelegate() = default;
    // The row height stored for the model cell, else the table's row height.
    virtual double heightForCell(const RCell& cell) = 0;
    // Stores a taller row for the model cell and reloads its row.
    virtual void updateHeightForCell(double height, const RCell& cell) = 0;
};

// The base of the views of content page cells (key-value, text, HTML and image cells): holds the model cell,
// shows a disclosure arrow exactly when the cell has an action, and lays itself out again when its width changes
// (layoutCellForWidth, which each kind implements; tablet views report the height a width needs). The grouped
// table's margins and usable cell width are class functions, since a screen measures rows before views exist.
//
// Views live in their table's reuse pool; main thread only.
class CellView : public platform::UITableViewCell {
public:
    CellView(platform::UITableViewCellStyle style, const std::string& reuseIdentifier);

    const RCellPtr& cell() const { return cell_; }
    // A different model cell is held (with the arrow for an action) and needs layout; the same again does not.
    virtual void setCell(RCellPtr cell);
    bool needsCellLayout() const { return needsCellLayout_; }
    // The class name of the model cell, "RCell" without one: a screen reuses a view only for the same kind.
    std::string cellClass() const;

    std::shared_ptr<CellViewDelegate> cellViewDelegate() const { return delegate_.lock(); }
    // Not owned.
    void setCellViewDelegate(const std::shared_ptr<CellViewDelegate>& delegate) { delegate_ = delegate; }

    // The disclosure accessory; drawn in the shop's "accessoryArrowColor" unless that is absent.
    void setDisclosureIndicatorVisible(bool visible);

    // The side margin of a grouped table of the width, and the width left for a cell's content.
    static double tableViewMarginForGroupedTableView(double tableWidth);
    static double cellWidthForGroupedTableView(double tableWidth);

    // Lays out for the width and answers the height that needs (tablet views; phone views answer 0).
    double heightForCellWidth(double width);
    virtual void layoutCellForWidth(double width) = 0;
    void layoutSubviews() override;

protected:
    double widthForCurrentLayout_ = -1;
    double heightForCurrentLayout_ = 0;

private:
    RCellPtr cell_;
    bool needsCellLayout_ = false;
    std::weak_ptr<CellViewDelegate> delegate_;
    std::shared_ptr<ZDRAccessoryView> disclosure_;
};
