#pragma once
#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"

namespace platform {

class UITableView;
class UITableViewIndex;
class UISwipeGestureRecognizer;

// A row of a section.
struct NSIndexPath {
    long section = 0;
    long row = 0;
    static NSIndexPath indexPathForRow(long row, long section) { return {section, row}; }
    auto operator<=>(const NSIndexPath&) const = default;
};
std::ostream& operator<<(std::ostream& out, const NSIndexPath& path);

enum class UITableViewStyle : int { Plain = 0, Grouped = 1 };
enum class UITableViewScrollPosition : int { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class UITableViewRowAnimation : int { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6 };

// The table's source of rows. numberOfRowsInSection and cellForRowAtIndexPath are required; the rest answer the
// platform's defaults (one section, no titles, every row editable, no index).
class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(UITableView&) { return 1; }
    virtual long numberOfRowsInSection(UITableView& table, long section) = 0;
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) = 0;
    // None: no header (footer) title.
    virtual std::optional<std::string> titleForHeaderInSection(UITableView&, long) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooterInSection(UITableView&, long) { return std::nullopt; }
    virtual bool canEditRowAtIndexPath(UITableView&, const NSIndexPath&) { return true; }
    virtual bool canMoveRowAtIndexPath(UITableView&, const NSIndexPath&) { return false; }
    virtual void commitEditingStyle(UITableView&, UITableViewCellEditingStyle, const NSIndexPath&) {}
    // Whether commitEditingStyle deletes: only a source that does is offered a row's delete button by a swipe,
    // so a list whose rows nobody deletes never shows a button that does nothing.
    virtual bool commitsEditing() const { return false; }
    virtual void moveRowAtIndexPath(UITableView&, const NSIndexPath& /*from*/, const NSIndexPath& /*to*/) {}
    virtual std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) { return {}; }
    virtual long sectionForSectionIndexTitle(UITableView&, const std::string& /*title*/, long index) { return index; }
};

// The table's delegate; every message is optional. Height questions answer none when the delegate leaves the
// height to the table (its rowHeight, sectionHeaderHeight, sectionFooterHeight).
class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual std::optional<double> heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return std::nullopt; }
    virtual std::optional<double> heightForHeaderInSection(UITableView&, long) { return std::nullopt; }
    virtual std::optional<double> heightForFooterInSection(UITableView&, long) { return std::nullopt; }
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, long) { return nullptr; }
    virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView&, long) { return nullptr; }
    virtual void willDisplayCell(UITableView&, UITableViewCell&, const NSIndexPath&) {}
    // Answers the row to select instead, or none to select nothing.
    virtual std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) { return path; }
    virtual void didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) {}
    virtual std::optional<NSIndexPath> willDeselectRowAtIndexPath(UITableView&, const NSIndexPath& path) { return path; }
    virtual void didDeselectRowAtIndexPath(UITableView&, const NSIndexPath&) {}
    virtual void accessoryButtonTappedForRowWithIndexPath(UITableView&, const NSIndexPath&) {}
    // None: the table's default (delete for an editable row).
    virtual std::optional<UITableViewCellEditingStyle> editingStyleForRowAtIndexPath(UITableView&, const NSIndexPath&) {
        return std::nullopt;
    }
    virtual bool shouldIndentWhileEditingRowAtIndexPath(UITableView&, const NSIndexPath&) { return true; }
    virtual void willBeginEditingRowAtIndexPath(UITableView&, const NSIndexPath&) {}
    virtual void didEndEditingRowAtIndexPath(UITableView&, const NSIndexPath&) {}
    virtual long indentationLevelForRowAtIndexPath(UITableView&, const NSIndexPath&) { return 0; }
};

// A vertical list of rows in sections, plain or grouped. The table asks its data source for counts and cells and
// its delegate for heights, header and footer views and the reactions to touches.
//
// Geometry: the table header view, then per section its header, its rows and its footer, then the table footer
// view; the content size is their sum (recomputed by reloadData and after updates). The visible rows follow from
// the content offset, the bounds height and the heights alone: layout asks the data source for the cells of rows
// that came into view and puts the cells of rows that left it into the reuse queue of their identifier
// (dequeueReusableCellWithIdentifier hands them out again after prepareForReuse). Plain tables keep the header of
// the top section pinned to the top edge while its rows pass under it; grouped tables inset their rows.
//
// Updates: insertions, deletions and reloads of rows and sections between beginUpdates and endUpdates (or each
// on its own) are checked at the end against what the data source then answers, as the platform does: the
// number of sections and the rows of every section that was neither inserted nor deleted must equal the counts
// before plus what was inserted minus what was deleted, and every index must lie inside its section. When they do
// not, the table raises NSInternalInconsistencyException (an Exception) with the platform's message and keeps its
// state from before the updates. Selection and visible cells follow their rows through a passing update.
//
// Touches: a touch highlights the row under it; lifting it selects the row (asking willSelect, deselecting the
// previous row of a single-selection table, then didSelect). A lift on a detail-disclosure accessory reports the
// accessory button instead; a lift on the editing control commits the row's editing style through the data
// source; with the delete style it first shows the cell's delete confirmation, and a touch on that commits.
//
// Swipe to delete: outside editing, a horizontal swipe over a row whose editing style is delete tells the delegate
// willBeginEditing and shows the row's delete confirmation; touching the confirmation commits the deletion, any
// other touch in the table only hides it; either way the delegate hears didEndEditing.
//
// Section index: when the data source gives index titles, a strip (UITableViewIndex) lies along the right edge
// over the cells, which leave it room; touching a title scrolls to its section. Main thread only.
class UITableView : public UIScrollView {
public:
    explicit UITableView(const CGRect& frame = CGRectZero, UITableViewStyle style = UITableViewStyle::Plain);
    ~UITableView() override;

    UITableViewStyle style() const { return style_; }
    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Not owned.
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& source);
    std::shared_ptr<UITableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }
    // Not owned; the table delegate is also the scroll view delegate.
    void setTableDelegate(const std::shared_ptr<UITableViewDelegate>& delegate);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height) { sectionFooterHeight_ = height; }
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    const UIColorPtr& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(UIColorPtr color);
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<UIView> view);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }

    // Data.
    void reloadData();
    void reloadSections(const std::set<long>& sections, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();
    void insertSections(const std::set<long>& sections, UITableViewRowAnimation animation);
    void deleteSections(const std::set<long>& sections, UITableViewRowAnimation animation);
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void moveRowAtIndexPath(const NSIndexPath& from, const NSIndexPath& to);
    // The last animation asked for by an update (the rows change at once).
    UITableViewRowAnimation lastRowAnimation() const { return lastAnimation_; }
    // How many times the data source was asked for a cell (tests of reuse and of updates).
    size_t cellRequests() const { return cellRequests_; }

    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    size_t reuseQueueSize(const std::string& identifier) const;

    // Geometry, as the table knows it now.
    long numberOfSections() const;
    long numberOfRowsInSection(long section) const;
    CGRect rectForSection(long section) const;
    CGRect rectForHeaderInSection(long section) const;
    CGRect rectForFooterInSection(long section) const;
    CGRect rectForRowAtIndexPath(const NSIndexPath& path) const;
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point) const;
    std::vector<NSIndexPath> indexPathsForRowsInRect(const CGRect& rect) const;
    // From the offset, the bounds and the heights (no layout needed).
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    // The cells on screen, in row order (lays out first when needed).
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    // The cell of a visible row, else none.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& path);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell& cell) const;
    std::shared_ptr<UIView> headerViewForSection(long section) const;
    void scrollToRowAtIndexPath(const NSIndexPath& path, UITableViewScrollPosition position, bool animated);

    // Selection (no delegate messages, as on the platform).
    std::optional<NSIndexPath> indexPathForSelectedRow() const;
    std::vector<NSIndexPath> indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }
    void selectRowAtIndexPath(const NSIndexPath& path, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& path, bool animated);
    // What a tap on the row does: willSelect, deselecting the others, select, didSelect (or deselection of a
    // selected row of a multiple-selection table).
    void userSelectRowAtIndexPath(const NSIndexPath& path);

    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    void setEditing(bool editing, bool animated);

    // The section index (the data source's titles), and what a touch on one of its entries does.
    std::vector<std::string> sectionIndexTitles();
    void touchSectionIndexTitle(long index);
    // The strip that shows the index (none while the data source gives no titles; after layout).
    std::shared_ptr<UITableViewIndex> sectionIndexView() const { return index_; }

    // The row whose delete confirmation shows, if any.
    std::optional<NSIndexPath> indexPathForDeleteConfirmation() const { return confirming_; }
    // Hides the delete confirmation, if one shows (didEndEditing for a swiped row).
    void hideDeleteConfirmation();

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;

private:
    struct SectionGeometry {
        double top = 0;  // of the header
        double header = 0, footer = 0;
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        double rowsHeight = 0;  // the rows' heights summed as they are set: asked several times a frame
        double bottom() const { return top + height(); }
        double height() const;
    };
    struct Update {
        std::set<long> insertedSections, deletedSections;
        std::set<NSIndexPath> insertedRows, deletedRows, reloadedRows;
        std::set<long> reloadedSections;
    };

    void rebuildGeometry();
    void placeStaticViews();
    void configureCell(UITableViewCell& cell, const NSIndexPath& path);
    void enqueue(const std::shared_ptr<UITableViewCell>& cell);
    void dropVisibleCells();
    // Checks the update against the counts before and after and raises when they do not add up; answers the
    // new section of every old section (−1: deleted).
    std::vector<long> checkUpdate(const Update& update, const std::vector<long>& newCounts) const;
    std::vector<long> rowCountsFromSource() const;
    void ensureLoaded() const;
    void recordUpdate(const std::function<void(Update&)>& change, UITableViewRowAnimation animation);
    void layoutHeaders();
    std::shared_ptr<UIView> makeSupplementaryView(long section, bool header);
    void clearHeaderViews();
    void handleSwipe();
    void showDeleteConfirmation(const NSIndexPath& path, bool bySwipe);
    // Commits the deletion of the row whose confirmation shows.
    void commitConfirmedDeletion();
    void placeSectionIndex();
    // A row's cell frame: its rectangle less the section index's strip.
    CGRect rowFrame(const NSIndexPath& path) const;

    UITableViewStyle style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> tableDelegate_;
    double rowHeight_ = UITableViewCell::kDefaultHeight;
    double sectionHeaderHeight_, sectionFooterHeight_;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::SingleLine;
    UIColorPtr separatorColor_;
    std::shared_ptr<UIView> backgroundView_, tableHeaderView_, tableFooterView_;
    bool allowsSelection_ = true, allowsSelectionDuringEditing_ = false, allowsMultipleSelection_ = false;
    bool editing_ = false;

    bool loaded_ = false;
    std::vector<long> rowCounts_;
    std::vector<SectionGeometry> sections_;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> reuse_;
    std::map<long, std::shared_ptr<UIView>> headerViews_, footerViews_;
    std::set<NSIndexPath> selected_;
    int updateDepth_ = 0;
    Update pending_;
    UITableViewRowAnimation lastAnimation_ = UITableViewRowAnimation::None;
    size_t cellRequests_ = 0;
    std::optional<NSIndexPath> touched_;
    std::shared_ptr<UITouch> touch_;
    std::shared_ptr<UISwipeGestureRecognizer> swipe_;
    std::optional<NSIndexPath> confirming_;
    bool confirmingBySwipe_ = false;
    // The touch now down went down on the confirmation (commits when lifted there) or dismissed it.
    bool touchOnConfirmation_ = false, touchDismissed_ = false;
    std::shared_ptr<UITableViewIndex> index_;
};

}  // namespace platform
