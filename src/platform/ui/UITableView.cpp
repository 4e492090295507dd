/*
 * Lays out a scrolling list of sections and rows, keeping cells just for the rows on screen. Row
 * counts come from the data source and heights mostly from the delegate; rebuildGeometry turns
 * them into section positions, which the rect queries, hit tests and layoutSubviews read. Layout
 * recycles cells that left the screen, asks the source for new ones, then places headers and the
 * section index above them. Changes are gathered between beginUpdates and endUpdates, checked
 * against the source's new counts and applied together. Touches and swipes become selection,
 * accessory taps or edits that the data source commits. Loading is lazy: the first query or layout
 * calls reloadData.
 */
#include "platform/ui/UITableView.h"
#include <algorithm>
#include <cmath>
#include <ostream>
#include "platform/Exception.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/UITableViewIndex.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {

// Starting height of both headers and footers in a plain table. It applies to a section with a
// title when the delegate gives no height; an untitled one takes no room.
constexpr double kPlainHeaderHeight = 22;
// Starting header and footer height of a grouped table. Untitled sections take it too, so by
// default two neighbouring groups lie 20 points apart: a footer of 10 and then a header of 10.
constexpr double kGroupedSpacing = 10;
// The least height of a titled header or footer in a grouped table, unless the delegate gives the
// height itself.
constexpr double kGroupedTitleHeight = 46;
// Handed to the cells by configureCell. Row rectangles still span the full width, so hit tests
// count the margin as part of the row.
constexpr double kGroupedInset = 10;

// Formats into a fixed buffer, so a message is cut after 511 characters. The arguments must match
// the format exactly: the callers' %ld needs a long, not a size_t or an int.
std::string format(const char* fmt, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

// Raises the exception for a data source that contradicts the table. It does not return, so the
// code after a failed check can rely on the check having held.
[[noreturn]] void inconsistency(const std::string& reason) {
    throw Exception(kInternalInconsistencyException, reason);
}

}  // namespace

// Writes a path as section, then row: row 4 of section 1 gives [1, 4].
std::ostream& operator<<(std::ostream& out, const NSIndexPath& path) {
    return out << "[" << path.section << ", " << path.row << "]";
}

// rowsHeight is summed once by rebuildGeometry, so the height needs no walk over the rows.
double UITableView::SectionGeometry::height() const { return header + rowsHeight + footer; }

// The style decides the starting header and footer heights here; later it also decides pinning,
// insets and the look of titles.
UITableView::UITableView(const CGRect& frame, UITableViewStyle style)
    : UIScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == UITableViewStyle::Plain ? kPlainHeaderHeight : kGroupedSpacing),
      sectionFooterHeight_(style == UITableViewStyle::Plain ? kPlainHeaderHeight : kGroupedSpacing) {
    setAlwaysBounceVertical(true);
    separatorColor_ = UIColor::colorWithWhite(0.88);
    setBackgroundColor(style == UITableViewStyle::Plain ? UIColor::whiteColor()
                                                        : UIColor::colorWithRed(0.84, 0.86, 0.9));
    // The handler keeps a plain pointer to the table, so the recognizer must not fire once the
    // table is gone. Swipes to either side reach handleSwipe.
    swipe_ = std::make_shared<UISwipeGestureRecognizer>([this](UIGestureRecognizer&) { handleSwipe(); });
    swipe_->setDirection(UISwipeGestureRecognizerDirectionLeft | UISwipeGestureRecognizerDirectionRight);
    addGestureRecognizer(swipe_);
}

UITableView::~UITableView() = default;

void UITableView::setDataSource(const std::shared_ptr<UITableViewDataSource>& source) {
    SC_ASSERT_MAIN_THREAD();
    dataSource_ = source;
    // Nothing is read from the new source yet. The next layout or geometry query finds the table
    // unloaded and calls reloadData, so a source may be set before its data is ready.
    loaded_ = false;
    setNeedsLayout();
}

void UITableView::setTableDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) {
    SC_ASSERT_MAIN_THREAD();
    tableDelegate_ = delegate;
    // The same object also serves as the scroll view's delegate, so the two must be set together.
    setDelegate(delegate);
    // Heights may come from the delegate, so a loaded table measures again. An unloaded one does
    // so in its first reloadData.
    if (loaded_) rebuildGeometry();
}

void UITableView::setRowHeight(double height) {
    SC_ASSERT_MAIN_THREAD();
    // Used for rows whose height the delegate leaves open; a height from the delegate wins.
    rowHeight_ = height;
    if (loaded_) rebuildGeometry();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
    SC_ASSERT_MAIN_THREAD();
    separatorStyle_ = style;
    // Cells on screen are changed at once. Those made later get the style and colour in
    // configureCell.
    for (auto& [path, cell] : visible_) cell->setSeparator(separatorStyle_, separatorColor_);
}

void UITableView::setSeparatorColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    separatorColor_ = std::move(color);
    for (auto& [path, cell] : visible_) cell->setSeparator(separatorStyle_, separatorColor_);
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        // The bounds begin at the scroll offset, so this frame covers what is visible now.
        // layoutSubviews sets it again as the table scrolls, which makes the background appear to
        // stand still.
        backgroundView_->setFrame(bounds());
        // Index 0 keeps it beneath the cells, which layoutSubviews inserts at index 1 while a
        // background exists.
        insertSubviewAtIndex(backgroundView_, 0);
    }
}

// The view's own height decides how far the first section is pushed down, while its width is
// stretched to the table. A height changed afterwards counts from the next rebuildGeometry, for
// instance by setting the view again.
void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    if (loaded_) rebuildGeometry();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) addSubview(tableFooterView_);
    // The sections stay where they are, but the content height includes the footer and has to be
    // worked out anew.
    if (loaded_) rebuildGeometry();
}

// ---- data ----

std::vector<long> UITableView::rowCountsFromSource() const {
    // Asks the source for its present counts without touching rowCounts_, so that endUpdates can
    // compare old and new. No source means no sections, and negative counts are taken as 0.
    auto source = dataSource();
    if (!source) return {};
    // The source's methods take a table that can be changed, while this is also needed by const
    // callers.
    auto& self = const_cast<UITableView&>(*this);
    long sections = std::max(0L, source->numberOfSectionsInTableView(self));
    std::vector<long> counts(static_cast<size_t>(sections));
    for (long s = 0; s < sections; ++s) counts[size_t(s)] = std::max(0L, source->numberOfRowsInSection(self, s));
    return counts;
}

void UITableView::ensureLoaded() const {
    // Lets const queries trigger the first load. Later calls cost one test.
    if (!loaded_) const_cast<UITableView*>(this)->reloadData();
}

// Starts over from the source: selection, confirmation and header views are dropped, and the
// visible cells go to the reuse queues for the next layout to fill again.
void UITableView::reloadData() {
    SC_ASSERT_MAIN_THREAD();
    confirming_.reset();
    // Set before the source is asked. A source or delegate that queries the table from its
    // callback would otherwise start another reload, without end.
    loaded_ = true;
    rowCounts_ = rowCountsFromSource();
    dropVisibleCells();
    selected_.clear();
    clearHeaderViews();
    // Needs the new rowCounts_, and comes before the clamping below because it sets the content
    // size that the offset is checked against.
    rebuildGeometry();
    // Shorter content could leave the table scrolled past its end. During a drag the offset is
    // left alone, so the content does not jump under the finger.
    if (!isDragging()) {
        CGPoint clamped = clampedOffset(contentOffset());
        if (clamped != contentOffset()) setContentOffset(clamped);
    }
    setNeedsLayout();
}

void UITableView::reloadSections(const std::set<long>& sections, UITableViewRowAnimation animation) {
    // Like the other change methods, this only notes the change. Outside a beginUpdates block it
    // is applied before the call returns; inside one it waits for the outermost endUpdates. The
    // source's data must have its new state by then.
    SC_ASSERT_MAIN_THREAD();
    recordUpdate([&](Update& u) { u.reloadedSections.insert(sections.begin(), sections.end()); }, animation);
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation) {
    SC_ASSERT_MAIN_THREAD();
    // Reloaded paths count in the table as it was before the update, even when rows are inserted
    // in the same block. The paths go into a set, so naming a row twice has no further effect.
    recordUpdate([&](Update& u) { u.reloadedRows.insert(paths.begin(), paths.end()); }, animation);
}

void UITableView::insertSections(const std::set<long>& sections, UITableViewRowAnimation animation) {
    SC_ASSERT_MAIN_THREAD();
    recordUpdate([&](Update& u) { u.insertedSections.insert(sections.begin(), sections.end()); }, animation);
}

void UITableView::deleteSections(const std::set<long>& sections, UITableViewRowAnimation animation) {
    SC_ASSERT_MAIN_THREAD();
    recordUpdate([&](Update& u) { u.deletedSections.insert(sections.begin(), sections.end()); }, animation);
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation) {
    SC_ASSERT_MAIN_THREAD();
    // Inserted paths count in the table as it will be after the update. To put two rows at the
    // front of a section, give rows 0 and 1, not row 0 twice.
    recordUpdate([&](Update& u) { u.insertedRows.insert(paths.begin(), paths.end()); }, animation);
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation) {
    SC_ASSERT_MAIN_THREAD();
    // Deleted paths count in the table before the update. To remove the first two rows, give rows
    // 0 and 1; the second does not shift down because the first goes.
    recordUpdate([&](Update& u) { u.deletedRows.insert(paths.begin(), paths.end()); }, animation);
}

void UITableView::moveRowAtIndexPath(const NSIndexPath& from, const NSIndexPath& to) {
    // A move is a deletion at the old place plus an insertion at the new one. The cell is
    // therefore recycled and asked for again, and a selection of the row is lost. The first path
    // counts before the update, the second after it.
    SC_ASSERT_MAIN_THREAD();
    recordUpdate(
        [&](Update& u) {
            u.deletedRows.insert(from);
            u.insertedRows.insert(to);
        },
        UITableViewRowAnimation::None);
}

void UITableView::recordUpdate(const std::function<void(Update&)>& change, UITableViewRowAnimation animation) {
    // The pair around the change makes a single call a whole update of its own, while inside an
    // open block it only raises and lowers the depth. The animation given last in a block is the
    // one remembered.
    beginUpdates();
    change(pending_);
    lastAnimation_ = animation;
    endUpdates();
}

void UITableView::beginUpdates() {
    SC_ASSERT_MAIN_THREAD();
    // Only the outermost call starts a fresh record; nested ones add to it. Loading first gives
    // rowCounts_ the counts from before the change. On a table not loaded yet they are read here,
    // so the source's data must not have changed before this point.
    if (updateDepth_++ == 0) {
        ensureLoaded();
        pending_ = {};
    }
}

std::vector<long> UITableView::checkUpdate(const Update& u, const std::vector<long>& newCounts) const {
    // Checks a whole update against the source's new counts and returns the new number of each old
    // section, or -1 for one that is gone. It changes no state and raises on the first
    // contradiction. Deletions and reloads are tested against the old counts, insertions against
    // the new.
    long oldSections = long(rowCounts_.size()), newSections = long(newCounts.size());
    for (long s : u.deletedSections)
        if (s < 0 || s >= oldSections)
            inconsistency(format("attempt to delete section %ld, but there are only %ld sections before the update", s,
                                 oldSections));
    for (long s : u.reloadedSections)
        if (s < 0 || s >= oldSections)
            inconsistency(format("attempt to reload section %ld, but there are only %ld sections before the update", s,
                                 oldSections));
    for (long s : u.insertedSections)
        if (s < 0 || s >= newSections)
            inconsistency(format("attempt to insert section %ld but there are only %ld sections after the update", s,
                                 newSections));
    // With 3 sections before, 1 inserted and 2 deleted, the source must now report 2. Reloaded
    // sections do not enter the sum, as they keep their place.
    long inserted = long(u.insertedSections.size()), deleted = long(u.deletedSections.size());
    if (newSections != oldSections + inserted - deleted)
        inconsistency(format("Invalid update: invalid number of sections.  The number of sections contained in the "
                             "table view after the update (%ld) must be equal to the number of sections contained in "
                             "the table view before the update (%ld), plus or minus the number of sections inserted "
                             "or deleted (%ld inserted, %ld deleted).",
                             newSections, oldSections, inserted, deleted));
    // The message looks up the row count again with its own range test, because the section itself
    // may be what is out of range; it then reports 0 rows.
    auto checkOld = [&](const NSIndexPath& p, const char* verb) {
        if (p.section < 0 || p.section >= oldSections || p.row < 0 || p.row >= rowCounts_[size_t(p.section)])
            inconsistency(format("attempt to %s row %ld from section %ld which only contains %ld rows before the update",
                                 verb, p.row, p.section,
                                 p.section >= 0 && p.section < oldSections ? rowCounts_[size_t(p.section)] : 0L));
    };
    for (const auto& p : u.deletedRows) checkOld(p, "delete");
    for (const auto& p : u.reloadedRows) checkOld(p, "reload");
    for (const auto& p : u.insertedRows)
        if (p.section < 0 || p.section >= newSections || p.row < 0 || p.row >= newCounts[size_t(p.section)])
            inconsistency(format("attempt to insert row %ld into section %ld, but there are only %ld rows in section "
                                 "%ld after the update",
                                 p.row, p.section,
                                 p.section >= 0 && p.section < newSections ? newCounts[size_t(p.section)] : 0L,
                                 p.section));
    // Old sections that stay, in order, fill the new places that were not inserted.
    std::vector<long> oldToNew(size_t(oldSections), -1);
    // With 3 old sections, section 1 deleted and a new section 0 inserted, place 0 is skipped, old
    // 0 takes place 1, old 1 is passed over and old 2 takes place 2. The result is 1, -1, 2.
    long o = 0;
    for (long n = 0; n < newSections; ++n) {
        if (u.insertedSections.count(n)) continue;
        while (o < oldSections && u.deletedSections.count(o)) ++o;
        if (o < oldSections) oldToNew[size_t(o++)] = n;
    }
    // Only sections that stay and are not reloaded must have matching row counts. A reloaded or
    // inserted section may come with any number of rows, since its cells are asked for afresh.
    for (long os = 0; os < oldSections; ++os) {
        long n = oldToNew[size_t(os)];
        if (n < 0 || u.reloadedSections.count(os)) continue;
        // Insertions are counted by the section's new number and deletions by its old one, as that
        // is how their paths were given. A section of 5 rows with 2 inserted and 1 deleted must
        // now have 6.
        long ins = std::count_if(u.insertedRows.begin(), u.insertedRows.end(),
                                 [&](const NSIndexPath& p) { return p.section == n; });
        long del = std::count_if(u.deletedRows.begin(), u.deletedRows.end(),
                                 [&](const NSIndexPath& p) { return p.section == os; });
        long before = rowCounts_[size_t(os)], after = newCounts[size_t(n)];
        if (after != before + ins - del)
            inconsistency(format("Invalid update: invalid number of rows in section %ld.  The number of rows contained "
                                 "in an existing section after the update (%ld) must be equal to the number of rows "
                                 "contained in that section before the update (%ld), plus or minus the number of rows "
                                 "inserted or deleted from that section (%ld inserted, %ld deleted).",
                                 n, after, before, ins, del));
    }
    return oldToNew;
}

void UITableView::endUpdates() {
    SC_ASSERT_MAIN_THREAD();
    // A call without a matching beginUpdates does nothing. Inner calls only lower the depth; the
    // outermost one applies the record.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    // The record is taken out before the source is asked, so a raised exception leaves no old
    // changes behind for the next update.
    Update u = std::move(pending_);
    pending_ = {};
    // A confirmation does not follow its row through an update.
    if (confirming_) {
        if (auto it = visible_.find(*confirming_); it != visible_.end()) it->second->setShowingDeleteConfirmation(false);
        confirming_.reset();
    }
    std::vector<long> newCounts = rowCountsFromSource();
    // Raises before anything changed: the table keeps what it showed.
    std::vector<long> oldToNew = checkUpdate(u, newCounts);

    // Gives the new path of an old row, or nothing when the row is deleted or reloaded or its
    // section does not stay as it was. Cells and selection both go through it, so they agree on
    // where a row went.
    auto map = [&](const NSIndexPath& p) -> std::optional<NSIndexPath> {
        if (p.section < 0 || size_t(p.section) >= oldToNew.size()) return std::nullopt;
        long n = oldToNew[size_t(p.section)];
        if (n < 0 || u.reloadedSections.count(p.section) || u.deletedRows.count(p) || u.reloadedRows.count(p))
            return std::nullopt;
        // Deletions are taken off first, then insertions added in ascending order, each compared
        // with the row as shifted so far. With row 1 deleted and rows 0 and 2 inserted, old row 3
        // becomes 2, then 3 through the insertion at 0, then 4 through the one at 2.
        long row = p.row;
        for (const auto& d : u.deletedRows)
            if (d.section == p.section && d.row < p.row) --row;
        for (const auto& i : u.insertedRows)  // ascending
            if (i.section == n && i.row <= row) ++row;
        return NSIndexPath{n, row};
    };
    // A new map is built because new paths can equal old ones that are still to be moved; renaming
    // in place could overwrite a cell. Cells without a new path go to the reuse queue.
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> moved;
    for (auto& [path, cell] : visible_) {
        if (auto to = map(path)) moved[*to] = cell;
        else enqueue(cell);
    }
    visible_ = std::move(moved);
    std::set<NSIndexPath> selection;
    for (const auto& path : selected_)
        if (auto to = map(path)) selection.insert(*to);
    selected_ = std::move(selection);
    rowCounts_ = std::move(newCounts);
    // Header views are cached by section number, which may now stand for another section. Clearing
    // them makes layoutHeaders ask again.
    clearHeaderViews();
    rebuildGeometry();
    // Cells that kept their row may have a new path, and the delegate's editing style and
    // indentation can depend on it.
    for (auto& [path, cell] : visible_) configureCell(*cell, path);
    setNeedsLayout();
    // Lays out now, so that cells for inserted and reloaded rows exist when the update returns.
    layoutIfNeeded();
}

// ---- geometry ----

void UITableView::rebuildGeometry() {
    // Measures the table from rowCounts_, which must be current. The delegate is asked for the
    // height of every row, visible or not, so the cost grows with the whole table; scrolling then
    // reuses the result.
    auto d = tableDelegate();
    auto source = dataSource();
    bool grouped = style_ == UITableViewStyle::Grouped;
    // The running top edge in content coordinates. With a plain titled section of 3 rows, each 44
    // high, no table header and no footer title, the section's header takes 0 to 22, the rows
    // begin at 22, 66 and 110, and the section ends at 154.
    double y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    // Each section starts from an empty geometry, so rowsHeight does not add to an earlier sum.
    sections_.assign(rowCounts_.size(), {});
    for (size_t s = 0; s < rowCounts_.size(); ++s) {
        long section = long(s);
        SectionGeometry& g = sections_[s];
        g.top = y;
        std::optional<double> header = d ? d->heightForHeaderInSection(*this, section) : std::nullopt;
        // The delegate's height wins, even 0. Otherwise, with the starting heights, a titled
        // header takes 22 in a plain table and 46 in a grouped one, the larger of 10 and 46. An
        // untitled one takes 0 or 10.
        if (!header) {
            bool titled = source && source->titleForHeaderInSection(*this, section).has_value();
            header = titled ? (grouped ? std::max(sectionHeaderHeight_, kGroupedTitleHeight) : sectionHeaderHeight_)
                            : (grouped ? sectionHeaderHeight_ : 0.0);
        }
        g.header = std::max(0.0, *header);
        y += g.header;
        g.rowTops.resize(size_t(rowCounts_[s]));
        g.rowHeights.resize(size_t(rowCounts_[s]));
        for (long r = 0; r < rowCounts_[s]; ++r) {
            std::optional<double> h = d ? d->heightForRowAtIndexPath(*this, {section, r}) : std::nullopt;
            g.rowTops[size_t(r)] = y;
            // A negative height counts as 0. This keeps rowTops ascending, which the binary search
            // in indexPathsForRowsInRect depends on.
            g.rowHeights[size_t(r)] = std::max(0.0, h.value_or(rowHeight_));
            g.rowsHeight += g.rowHeights[size_t(r)];
            y += g.rowHeights[size_t(r)];
        }
        std::optional<double> footer = d ? d->heightForFooterInSection(*this, section) : std::nullopt;
        if (!footer) {
            bool titled = source && source->titleForFooterInSection(*this, section).has_value();
            footer = titled ? (grouped ? std::max(sectionFooterHeight_, kGroupedTitleHeight) : sectionFooterHeight_)
                            : (grouped ? sectionFooterHeight_ : 0.0);
        }
        g.footer = std::max(0.0, *footer);
        y += g.footer;
    }
    // Comes after the loop because the table footer is placed at the bottom of the last section.
    placeStaticViews();
    double footerHeight = tableFooterView_ ? tableFooterView_->frame().size.height : 0;
    setContentSize({bounds().size.width, y + footerHeight});
}

void UITableView::placeStaticViews() {
    // Stretches both views to the present width and keeps their heights. layoutSubviews calls it
    // too, so they follow a change of width without new measuring.
    double width = bounds().size.width;
    if (tableHeaderView_) tableHeaderView_->setFrame(CGRectMake(0, 0, width, tableHeaderView_->frame().size.height));
    if (tableFooterView_) {
        double y = sections_.empty() ? (tableHeaderView_ ? tableHeaderView_->frame().size.height : 0)
                                     : sections_.back().bottom();
        tableFooterView_->setFrame(CGRectMake(0, y, width, tableFooterView_->frame().size.height));
    }
}

long UITableView::numberOfSections() const {
    SC_ASSERT_MAIN_THREAD();
    ensureLoaded();
    return long(rowCounts_.size());
}

long UITableView::numberOfRowsInSection(long section) const {
    SC_ASSERT_MAIN_THREAD();
    ensureLoaded();
    // An unknown section has 0 rows rather than being an error; the range message of
    // scrollToRowAtIndexPath relies on this.
    return section >= 0 && size_t(section) < rowCounts_.size() ? rowCounts_[size_t(section)] : 0;
}

CGRect UITableView::rectForSection(long section) const {
    SC_ASSERT_MAIN_THREAD();
    ensureLoaded();
    // Rectangles are in content coordinates, so they do not change with scrolling. An unknown
    // section gives an empty one.
    if (section < 0 || size_t(section) >= sections_.size()) return CGRectZero;
    const auto& g = sections_[size_t(section)];
    return CGRectMake(0, g.top, bounds().size.width, g.height());
}

CGRect UITableView::rectForHeaderInSection(long section) const {
    SC_ASSERT_MAIN_THREAD();
    ensureLoaded();
    if (section < 0 || size_t(section) >= sections_.size()) return CGRectZero;
    const auto& g = sections_[size_t(section)];
    // The resting place of the header. In a plain table the view itself may be pinned lower down
    // by layoutHeaders.
    return CGRectMake(0, g.top, bounds().size.width, g.header);
}

CGRect UITableView::rectForFooterInSection(long section) const {
    SC_ASSERT_MAIN_THREAD();
    ensureLoaded();
    if (section < 0 || size_t(section) >= sections_.size()) return CGRectZero;
    const auto& g = sections_[size_t(section)];
    // The footer is measured up from the section's end, so the rows need not be added up.
    return CGRectMake(0, g.bottom() - g.footer, bounds().size.width, g.footer);
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& path) const {
    SC_ASSERT_MAIN_THREAD();
    ensureLoaded();
    if (path.section < 0 || size_t(path.section) >= sections_.size()) return CGRectZero;
    const auto& g = sections_[size_t(path.section)];
    // A row outside its section gives an empty rectangle, as an unknown section does.
    if (path.row < 0 || size_t(path.row) >= g.rowTops.size()) return CGRectZero;
    return CGRectMake(0, g.rowTops[size_t(path.row)], bounds().size.width, g.rowHeights[size_t(path.row)]);
}

std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(const CGRect& rect) const {
    SC_ASSERT_MAIN_THREAD();
    ensureLoaded();
    std::vector<NSIndexPath> paths;
    double minY = CGRectGetMinY(rect), maxY = CGRectGetMaxY(rect);
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& g = sections_[s];
        // Sections lie in order from top to bottom: those ending above the rectangle are skipped,
        // and the first one starting below it ends the search.
        if (g.bottom() <= minY) continue;
        if (g.top >= maxY) break;
        // The first row whose bottom lies below the top edge.
        auto first = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), minY);
        // The search finds the first row that starts below minY, so the one before it is where
        // minY falls. With tops 22, 66 and 110 and minY 70 it finds row 2 and steps back to row 1.
        // When minY lies above the first row, in the header, the walk starts at row 0.
        size_t r = first == g.rowTops.begin() ? 0 : size_t(first - g.rowTops.begin()) - 1;
        // The row stepped back to may still end above minY, when minY lies in the footer. Rows of
        // no height are left out, so no cell is made for them.
        for (; r < g.rowTops.size() && g.rowTops[r] < maxY; ++r)
            if (g.rowTops[r] + g.rowHeights[r] > minY && g.rowHeights[r] > 0) paths.push_back({long(s), long(r)});
    }
    return paths;
}

// The bounds start at the scroll offset, so they are the visible part in content coordinates.
std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const { return indexPathsForRowsInRect(bounds()); }

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const {
    SC_ASSERT_MAIN_THREAD();
    // A very thin rectangle stands for the point, so the hit test shares the search above. That
    // search looks at heights only, which is why x is tested separately. A point in a header, a
    // footer or beyond the last row gives nothing.
    auto paths = indexPathsForRowsInRect(CGRectMake(0, point.y, 1, 0.001));
    if (paths.empty() || point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
    return paths.front();
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
    SC_ASSERT_MAIN_THREAD();
    // Pending layout runs first, so the cells match the present offset and data.
    layoutIfNeeded();
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (auto& [path, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    layoutIfNeeded();
    // A row that is off screen gives null, and no cell is made to answer the question.
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) const {
    SC_ASSERT_MAIN_THREAD();
    // Compares identity, not content. A cell that has scrolled away is no longer in the map and
    // gives nothing, so a path should be asked for when needed rather than kept in the cell.
    for (auto& [path, c] : visible_)
        if (c.get() == &cell) return path;
    return std::nullopt;
}

std::shared_ptr<UIView> UITableView::headerViewForSection(long section) const {
    SC_ASSERT_MAIN_THREAD();
    // Views are kept only for sections on screen, so null can also mean that the section is
    // scrolled away or not laid out yet.
    auto it = headerViews_.find(section);
    return it == headerViews_.end() ? nullptr : it->second;
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& path, UITableViewScrollPosition position, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ensureLoaded();
    // Unlike the rect queries, a path outside the table raises a range exception. Nothing has
    // moved by then.
    if (path.section < 0 || path.section >= long(rowCounts_.size()) || path.row < 0 ||
        path.row >= rowCounts_[size_t(path.section)])
        throw Exception(kRangeException, format("Row (%ld) beyond bounds (%ld) for section (%ld).", path.row,
                                                numberOfRowsInSection(path.section), path.section));
    CGRect row = rectForRowAtIndexPath(path);
    CGRect visible = bounds();
    // A pinned header of a plain table covers the top of the rows.
    double pinned = style_ == UITableViewStyle::Plain ? sections_[size_t(path.section)].header : 0;
    CGPoint offset = visible.origin;
    // For a row from 440 to 484 in a view 400 high, Middle gives 462 - 200 = 262 and Bottom gives
    // 484 - 400 = 84. Top gives 440, less a pinned header: 418 when that is 22 high.
    switch (position) {
        case UITableViewScrollPosition::Top: offset.y = row.origin.y - pinned; break;
        case UITableViewScrollPosition::Middle: offset.y = CGRectGetMidY(row) - visible.size.height / 2; break;
        case UITableViewScrollPosition::Bottom: offset.y = CGRectGetMaxY(row) - visible.size.height; break;
        case UITableViewScrollPosition::None:
            // Scrolls by the least amount: a row above the visible part or under the pinned header
            // goes to the top, one running past the lower edge goes to the bottom, and one in full
            // view leaves the offset as it is.
            if (row.origin.y - pinned < visible.origin.y) offset.y = row.origin.y - pinned;
            else if (CGRectGetMaxY(row) > CGRectGetMaxY(visible)) offset.y = CGRectGetMaxY(row) - visible.size.height;
            break;
    }
    // Clamping comes last, as rows near the ends of the content cannot always reach the position
    // asked for.
    setContentOffset(clampedOffset(offset), animated);
}

// ---- cells ----

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    SC_ASSERT_MAIN_THREAD();
    auto it = reuse_.find(identifier);
    // Null tells the data source to make a new cell for the identifier.
    if (it == reuse_.end() || it->second.empty()) return nullptr;
    auto cell = it->second.back();
    // The cell leaves the queue before it is handed out, so two rows cannot be given the same one.
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

size_t UITableView::reuseQueueSize(const std::string& identifier) const {
    SC_ASSERT_MAIN_THREAD();
    auto it = reuse_.find(identifier);
    return it == reuse_.end() ? 0 : it->second.size();
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell) {
    // Takes a cell off the table and keeps it under its own identifier. Without an identifier no
    // queue could find it again, so the table lets it go.
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty()) reuse_[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::dropVisibleCells() {
    // The cells stay available in the queues, so the layout after a reload can fill them again
    // instead of making new ones.
    for (auto& [path, cell] : visible_) enqueue(cell);
    visible_.clear();
}

void UITableView::configureCell(UITableViewCell& cell, const NSIndexPath& path) {
    // Brings a cell in line with the table's state. It runs for a new cell, for cells kept through
    // an update and when editing is switched. Recycled cells still carry the state of their former
    // row, so each setting is written even when it is the default.
    auto d = tableDelegate();
    auto source = dataSource();
    cell.setSeparator(separatorStyle_, separatorColor_);
    cell.setGroupedInset(style_ == UITableViewStyle::Grouped ? kGroupedInset : 0);
    std::optional<UITableViewCellEditingStyle> editingStyle =
        d ? d->editingStyleForRowAtIndexPath(*this, path) : std::nullopt;
    // The delegate's style wins. Without one, a row the source allows to be edited gets Delete and
    // others get None; swiping works only on rows that end up with Delete.
    if (!editingStyle)
        editingStyle = source && source->canEditRowAtIndexPath(*this, path) ? UITableViewCellEditingStyle::Delete
                                                                            : UITableViewCellEditingStyle::None;
    cell.setEditingStyle(*editingStyle);
    if (d) {
        cell.setShouldIndentWhileEditing(d->shouldIndentWhileEditingRowAtIndexPath(*this, path));
        cell.setIndentationLevel(d->indentationLevelForRowAtIndexPath(*this, path));
    }
    cell.setEditing(editing_);
    // Selection is kept by path in selected_, not in the cell, so a row that scrolls away and back
    // shows it again in whatever cell it gets.
    cell.setSelected(selected_.count(path) > 0);
}

CGRect UITableView::rowFrame(const NSIndexPath& path) const {
    CGRect frame = rectForRowAtIndexPath(path);
    // Cells leave the section index its strip.
    if (index_) frame.size.width = std::max(0.0, frame.size.width - UITableViewIndex::kWidth);
    return frame;
}

void UITableView::layoutSubviews() {
    SC_ASSERT_MAIN_THREAD();
    // The scroll view's layout pass, run as the table scrolls or after setNeedsLayout. It first
    // frees the cells of rows that left, then fills the rows that came in, then puts headers and
    // index on top.
    ensureLoaded();
    CGRect b = bounds();
    // A new width changes the content size only; the heights stay as rebuildGeometry measured
    // them.
    if (contentSize().width != b.size.width) setContentSize({b.size.width, contentSize().height});
    if (backgroundView_) backgroundView_->setFrame(b);
    placeStaticViews();
    std::vector<NSIndexPath> paths = indexPathsForVisibleRows();
    // A screenful of rows, looked through as it is: a set of them would be made anew at every frame of a scroll.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (std::find(paths.begin(), paths.end(), it->first) != paths.end()) {
            ++it;
            continue;
        }
        // Cells are given back before new ones are asked for, so a row scrolling in can take the
        // cell of one that just scrolled out.
        enqueue(it->second);
        it = visible_.erase(it);
    }
    auto source = dataSource();
    auto d = tableDelegate();
    for (const auto& path : paths) {
        auto found = visible_.find(path);
        std::shared_ptr<UITableViewCell> cell;
        if (found == visible_.end()) {
            if (!source) break;
            ++cellRequests_;
            cell = source->cellForRowAtIndexPath(*this, path);
            if (!cell)
                inconsistency("UITableView dataSource must return a cell from tableView:cellForRowAtIndexPath:");
            configureCell(*cell, path);
            // The cell has its frame and settings before willDisplayCell, so the delegate sees it
            // as it will appear and can still override them.
            cell->setFrame(rowFrame(path));
            if (d) d->willDisplayCell(*this, *cell, path);
            // New cells go to the bottom, just above any background view, so that headers and the
            // section index stay in front of them.
            insertSubviewAtIndex(cell, backgroundView_ ? 1 : 0);
            visible_[path] = cell;
        } else {
            cell = found->second;
        }
        // Set on each pass, because a recycled cell may still show the confirmation of its former
        // row.
        cell->setShowingDeleteConfirmation(confirming_ == path);
        // Kept cells are placed again as well: their rows may have moved, and the section index
        // may have come or gone.
        cell->setFrame(rowFrame(path));
        cell->layoutIfNeeded();
    }
    // These two come last and in this order: headers are brought in front of the cells, then the
    // index in front of the headers.
    layoutHeaders();
    placeSectionIndex();
}

void UITableView::placeSectionIndex() {
    // The titles are asked for at each layout. An empty list removes the index and clears index_,
    // which gives rowFrame the full width again.
    auto titles = sectionIndexTitles();
    if (titles.empty()) {
        if (index_) index_->removeFromSuperview();
        index_.reset();
        return;
    }
    if (!index_) {
        index_ = std::make_shared<UITableViewIndex>();
        index_->setHandler([this](long i) { touchSectionIndexTitle(i); });
        addSubview(index_);
    }
    index_->setTitles(std::move(titles));
    CGRect b = bounds();
    // The strip is placed from the bounds, whose origin is the scroll offset, so it stays at the
    // right edge of the screen while the rows move.
    index_->setFrame(CGRectMake(CGRectGetMaxX(b) - UITableViewIndex::kWidth, b.origin.y, UITableViewIndex::kWidth,
                                b.size.height));
    bringSubviewToFront(index_);
}

// ---- headers and footers ----

void UITableView::clearHeaderViews() {
    // The next layoutHeaders makes the views anew. This is needed whenever titles or section
    // numbers may have changed, since the caches are keyed by section number.
    for (auto& [s, v] : headerViews_) v->removeFromSuperview();
    for (auto& [s, v] : footerViews_) v->removeFromSuperview();
    headerViews_.clear();
    footerViews_.clear();
}

std::shared_ptr<UIView> UITableView::makeSupplementaryView(long section, bool header) {
    auto d = tableDelegate();
    if (d) {
        auto view = header ? d->viewForHeaderInSection(*this, section) : d->viewForFooterInSection(*this, section);
        // A view from the delegate wins over a title from the source. With neither there is no
        // view, though the section may still keep an empty space of its header's height.
        if (view) return view;
    }
    auto source = dataSource();
    if (!source) return nullptr;
    auto title = header ? source->titleForHeaderInSection(*this, section) : source->titleForFooterInSection(*this, section);
    if (!title) return nullptr;
    auto view = std::make_shared<UIView>();
    auto label = std::make_shared<UILabel>();
    label->setText(*title);
    label->setBackgroundColor(UIColor::clearColor());
    label->setOpaque(false);
    if (style_ == UITableViewStyle::Plain) {
        view->setBackgroundColor(UIColor::colorWithRed(0.56, 0.62, 0.69, 0.9));
        label->setFont(UIFont::boldSystemFontOfSize(header ? 18 : 15));
        label->setTextColor(UIColor::whiteColor());
        // The height is left at 0, as layoutHeaders sizes the label to its header. It keeps x,
        // here 12, as the margin on both sides: in a table 320 wide the label is 296 wide.
        label->setFrame(CGRectMake(12, 0, bounds().size.width - 24, 0));
    } else {
        view->setBackgroundColor(UIColor::clearColor());
        view->setOpaque(false);
        label->setFont(header ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(15));
        label->setTextColor(UIColor::colorWithRed(0.3, 0.34, 0.42));
        label->setShadowColor(UIColor::whiteColor());
        label->setShadowOffset({0, 1});
        label->setNumberOfLines(0);
        label->setTextAlignment(header ? NSTextAlignment::Left : NSTextAlignment::Center);
        label->setFrame(CGRectMake(19, 0, bounds().size.width - 38, 0));
    }
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view->addSubview(label);
    return view;
}

void UITableView::layoutHeaders() {
    CGRect b = bounds();
    // The line where pinned headers rest, below any top inset. Whether a section is on screen is
    // judged without the inset.
    double top = b.origin.y + contentInset().top;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& g = sections_[s];
        long section = long(s);
        bool onScreen = g.bottom() > b.origin.y && g.top < CGRectGetMaxY(b);
        for (bool header : {true, false}) {
            auto& cache = header ? headerViews_ : footerViews_;
            double height = header ? g.header : g.footer;
            auto it = cache.find(section);
            // Views of sections off screen, or without height, are removed and forgotten, and
            // asked for again when the section returns.
            if (!onScreen || height <= 0) {
                if (it != cache.end()) {
                    it->second->removeFromSuperview();
                    cache.erase(it);
                }
                continue;
            }
            std::shared_ptr<UIView> view;
            if (it != cache.end()) {
                view = it->second;
            } else {
                view = makeSupplementaryView(section, header);
                // Nothing is cached for a missing view, so the delegate and source are asked again
                // at the next layout.
                if (!view) continue;
                cache[section] = view;
                addSubview(view);
            }
            double y = header ? g.top : g.bottom() - g.footer;
            // Plain tables pin the header of the section at the top edge until the section's end pushes it up.
            if (header && style_ == UITableViewStyle::Plain)
                y = std::min(std::max(y, top), g.bottom() - g.footer - height);
            CGRect frame = CGRectMake(0, y, b.size.width, height);
            view->setFrame(frame);
            // Recognises the title views of makeSupplementaryView by their single label, so a
            // delegate's view built the same way is sized too. In a grouped header 10 points are
            // kept free above the text: a height of 46 leaves the label 36.
            if (view->subviews().size() == 1 && std::dynamic_pointer_cast<UILabel>(view->subviews().front())) {
                auto& label = view->subviews().front();
                CGRect lf = label->frame();
                double gap = style_ == UITableViewStyle::Grouped && header ? 10 : 0;
                label->setFrame(CGRectMake(lf.origin.x, gap, b.size.width - 2 * lf.origin.x, height - gap));
            }
            bringSubviewToFront(view);
        }
    }
}

// ---- selection and editing ----

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
    SC_ASSERT_MAIN_THREAD();
    // With several rows selected this is the first in path order, not the one chosen last.
    if (selected_.empty()) return std::nullopt;
    return *selected_.begin();
}

void UITableView::selectRowAtIndexPath(const NSIndexPath& path, bool animated, UITableViewScrollPosition position) {
    SC_ASSERT_MAIN_THREAD();
    ensureLoaded();
    // A path outside the table is ignored, with no exception. Selecting in code also tells the
    // delegate nothing; userSelectRowAtIndexPath does that.
    if (path.section < 0 || path.section >= long(rowCounts_.size()) || path.row < 0 ||
        path.row >= rowCounts_[size_t(path.section)])
        return;
    if (!allowsMultipleSelection_)
        for (auto other : std::set<NSIndexPath>(selected_))
            if (other != path) deselectRowAtIndexPath(other, animated);
    selected_.insert(path);
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setSelected(true, animated);
    if (position != UITableViewScrollPosition::None) scrollToRowAtIndexPath(path, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& path, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    // Works for rows off screen too: the path is forgotten, and a cell made later comes up
    // unselected.
    selected_.erase(path);
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setSelected(false, animated);
}

void UITableView::userSelectRowAtIndexPath(const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    auto d = tableDelegate();
    // The delegate may refuse by returning nothing, or name another row to deselect instead.
    auto deselect = [&](const NSIndexPath& p) {
        std::optional<NSIndexPath> which = d ? d->willDeselectRowAtIndexPath(*this, p) : p;
        if (!which) return;
        deselectRowAtIndexPath(*which, false);
        if (d) d->didDeselectRowAtIndexPath(*this, *which);
    };
    // With multiple selection, a tap on a selected row only takes its selection away.
    if (allowsMultipleSelection_ && selected_.count(path)) return deselect(path);
    // The delegate can refuse the tap or redirect it: if it answers row 3 for a tap on row 2, row
    // 3 is selected and reported.
    std::optional<NSIndexPath> target = d ? d->willSelectRowAtIndexPath(*this, path) : path;
    if (!target) return;
    // The former selection is cleared here so that the delegate hears of it, and before the new
    // row is reported; selectRowAtIndexPath would drop it silently. A tap on the row already
    // selected deselects nothing but is reported again.
    if (!allowsMultipleSelection_)
        for (auto other : std::set<NSIndexPath>(selected_))
            if (other != *target) deselect(other);
    selectRowAtIndexPath(*target, false, UITableViewScrollPosition::None);
    if (d) d->didSelectRowAtIndexPath(*this, *target);
}

void UITableView::setEditing(bool editing, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (editing == editing_) return;
    editing_ = editing;
    for (auto& [path, cell] : visible_) {
        // The editing style and indentation are asked for again, since the delegate may answer
        // differently once editing_ has changed. Rows off screen get the new state when their
        // cells are made.
        configureCell(*cell, path);
        cell->setEditing(editing, animated);
    }
}

std::vector<std::string> UITableView::sectionIndexTitles() {
    SC_ASSERT_MAIN_THREAD();
    auto source = dataSource();
    return source ? source->sectionIndexTitlesForTableView(*this) : std::vector<std::string>{};
}

void UITableView::touchSectionIndexTitle(long index) {
    SC_ASSERT_MAIN_THREAD();
    auto source = dataSource();
    auto titles = sectionIndexTitles();
    if (!source || index < 0 || size_t(index) >= titles.size()) return;
    // Titles and sections need not match one to one, so the source translates. With titles A to Z
    // and only a few sections, several titles may lead to the same section; an answer outside the
    // table is ignored.
    long section = source->sectionForSectionIndexTitle(*this, titles[size_t(index)], index);
    if (section < 0 || section >= numberOfSections()) return;
    setContentOffset(clampedOffset({contentOffset().x, rectForSection(section).origin.y}));
}

// ---- touches ----

void UITableView::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    // One finger is followed at a time. Further touches are ignored until touch_ is released by
    // the end or cancelling of the first.
    if (touches.size() != 1 || touch_) return;
    touch_ = touches.front();
    touchOnConfirmation_ = touchDismissed_ = false;
    if (confirming_) {
        // With a confirmation showing, a touch either confirms or only takes the confirmation away.
        auto it = visible_.find(*confirming_);
        if (it != visible_.end() &&
            CGRectContainsPoint(it->second->deleteConfirmationRect(), touch_->locationInView(it->second.get()))) {
            touchOnConfirmation_ = true;
        } else {
            auto path = touched_ = indexPathForRowAtPoint(touch_->locationInView(this));
            // A touch on the row's own editing control is the control's: it hides the confirmation when lifted.
            bool onControl = editing_ && path == confirming_ && it != visible_.end() &&
                             CGRectContainsPoint(it->second->editingControlRect(), touch_->locationInView(it->second.get()));
            // Hiding the confirmation here as well would make touchesEnded find none and show it
            // again, so the control could not close it.
            if (!onControl) {
                touchDismissed_ = true;
                hideDeleteConfirmation();
            }
        }
        // On the row's editing control neither flag is set, and the touch goes on below as an
        // ordinary one.
        touched_.reset();
        if (touchOnConfirmation_ || touchDismissed_) return;
    }
    touched_ = indexPathForRowAtPoint(touch_->locationInView(this));
    if (!touched_) return;
    // The highlight only announces a selection, so rows that cannot be selected show none. They
    // are still tracked in touched_, because their controls can be tapped.
    bool selectable = editing_ ? allowsSelectionDuringEditing_ : allowsSelection_;
    if (auto it = visible_.find(*touched_); selectable && it != visible_.end()) it->second->setHighlighted(true);
}

void UITableView::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    // Only the end of the followed touch counts; other fingers are ignored.
    if (!touch_ || touches.empty() || touches.front() != touch_) return;
    CGPoint point = touch_->locationInView(this);
    touch_.reset();
    // The flag stays set until the next touch begins or this one is cancelled, so handleSwipe can
    // also tell that this touch was used up.
    if (touchDismissed_) return;
    if (touchOnConfirmation_) {
        touchOnConfirmation_ = false;
        auto it = confirming_ ? visible_.find(*confirming_) : visible_.end();
        // The finger must lift on the button as well as have started there. Sliding off it leaves
        // the confirmation showing and deletes nothing.
        if (it != visible_.end() &&
            CGRectContainsPoint(it->second->deleteConfirmationRect(), it->second->convertPointFromView(point, this)))
            commitConfirmedDeletion();
        return;
    }
    std::optional<NSIndexPath> path = std::move(touched_);
    // Moving from an optional leaves it holding a value, so it has to be emptied explicitly.
    touched_.reset();
    if (!path) return;
    auto it = visible_.find(*path);
    std::shared_ptr<UITableViewCell> cell = it == visible_.end() ? nullptr : it->second;
    if (cell) cell->setHighlighted(false);
    // Lifting on another row, or outside the rows, does nothing. The highlight has been taken off
    // by then.
    if (indexPathForRowAtPoint(point) != path) return;
    if (cell) {
        CGPoint inCell = cell->convertPointFromView(point, this);
        // The editing control is tried first, then the accessory button, then the row. The first
        // that matches ends the tap, so pressing a control does not also select the row.
        if (CGRectContainsPoint(cell->editingControlRect(), inCell)) {
            // An insertion commits at once; a deletion asks for its confirmation first.
            if (cell->editingStyle() != UITableViewCellEditingStyle::Delete) {
                if (auto source = dataSource()) source->commitEditingStyle(*this, cell->editingStyle(), *path);
            } else if (confirming_ == path) {
                hideDeleteConfirmation();
            } else {
                showDeleteConfirmation(*path, false);
            }
            return;
        }
        UITableViewCellAccessoryType type = editing_ ? cell->editingAccessoryType() : cell->accessoryType();
        if (type == UITableViewCellAccessoryType::DetailDisclosureButton &&
            CGRectContainsPoint(cell->accessoryRect(), inCell)) {
            if (auto d = tableDelegate()) d->accessoryButtonTappedForRowWithIndexPath(*this, *path);
            return;
        }
    }
    // With editing on, taps select only if allowsSelectionDuringEditing_ permits it, whatever
    // allowsSelection_ says.
    bool selectable = editing_ ? allowsSelectionDuringEditing_ : allowsSelection_;
    if (selectable) userSelectRowAtIndexPath(*path);
}

void UITableView::touchesCancelled(const UITouchSet&, const UIEvent*) {
    // Ends tracking without any action: the highlight goes, and nothing is selected or committed.
    touchOnConfirmation_ = touchDismissed_ = false;
    if (touched_)
        if (auto it = visible_.find(*touched_); it != visible_.end()) it->second->setHighlighted(false);
    touched_.reset();
    touch_.reset();
}

// ---- deletion by swipe and confirmation ----

void UITableView::handleSwipe() {
    if (editing_ || touchDismissed_) return;
    // The place where the swipe began decides the row, as the finger has moved since. A swipe on
    // the row already asking for confirmation changes nothing.
    auto path = indexPathForRowAtPoint(swipe_->startLocationInView(this));
    if (!path || path == confirming_) return;
    hideDeleteConfirmation();
    auto it = visible_.find(*path);
    // The cell must offer Delete, and the source must both commit edits and allow this row. A
    // confirmation on another row has been closed by now, even if this row turns out not to
    // qualify.
    if (it == visible_.end() || it->second->editingStyle() != UITableViewCellEditingStyle::Delete) return;
    auto source = dataSource();
    if (!source || !source->commitsEditing() || !source->canEditRowAtIndexPath(*this, *path)) return;
    // Announced before the button appears. hideDeleteConfirmation sends the matching didEndEditing
    // call, which is why the confirmation records that a swipe opened it.
    if (auto d = tableDelegate()) d->willBeginEditingRowAtIndexPath(*this, *path);
    showDeleteConfirmation(*path, true);
}

void UITableView::showDeleteConfirmation(const NSIndexPath& path, bool bySwipe) {
    // One row at most asks for confirmation, so an earlier one is closed first, while
    // confirmingBySwipe_ still tells how that one was opened.
    hideDeleteConfirmation();
    confirming_ = path;
    confirmingBySwipe_ = bySwipe;
    if (auto it = visible_.find(path); it != visible_.end()) {
        it->second->setShowingDeleteConfirmation(true);
        it->second->layoutIfNeeded();
    }
}

void UITableView::hideDeleteConfirmation() {
    SC_ASSERT_MAIN_THREAD();
    if (!confirming_) return;
    NSIndexPath path = *confirming_;
    // Cleared before the cell and delegate are told, so a delegate that calls back into the table
    // finds no confirmation and cannot close it twice.
    confirming_.reset();
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setShowingDeleteConfirmation(false);
    // Confirmations opened by the editing control had no willBeginEditing call, so they get no
    // didEndEditing call either.
    if (confirmingBySwipe_)
        if (auto d = tableDelegate()) d->didEndEditingRowAtIndexPath(*this, path);
}

void UITableView::commitConfirmedDeletion() {
    if (!confirming_) return;
    // The path is copied because hiding clears confirming_. Hiding comes first, so a swipe's
    // didEndEditing reaches the delegate before the source deletes the row, while the path still
    // names it.
    NSIndexPath path = *confirming_;
    hideDeleteConfirmation();
    if (auto source = dataSource()) source->commitEditingStyle(*this, UITableViewCellEditingStyle::Delete, path);
}

}  // namespace platform
