#pragma once
#include <memory>
#include "platform/ui/UITableView.h"
#include "screens/checkout/PullDownView.h"

// A table with a view above its content that pulling the table down reveals (the basket's pull to sync). The
// table is its own delegate: it hands scrolling and the end of a drag to the pull-down view while pulling is on
// (off at first; the view is hidden while off) and forwards the table messages below to the screen's delegate,
// answering their defaults when there is none:
//
//   willDisplayCell (nothing), heightForRow (the table's row height), heightForHeader (0), viewForHeader (none),
//   accessoryButtonTapped, didSelectRow (nothing), editingStyle (none), shouldIndentWhileEditing (yes).
//
// The pull-down view has the table's size and sits just above the content. Made with make(); main thread only.
class PullDownTableView : public platform::UITableView, public platform::UITableViewDelegate {
public:
    static std::shared_ptr<PullDownTableView> make(std::shared_ptr<PullDownView> pullDownView, const platform::CGRect& frame,
                                                   platform::UITableViewStyle style);

    const std::shared_ptr<PullDownView>& pullDownView() const { return pullDownView_; }
    bool isPullDownEnabled() const { return pullDownEnabled_; }
    void setPullDownEnabled(bool enabled);
    std::shared_ptr<platform::UITableViewDelegate> tableViewDelegate() const { return forward_.lock(); }
    // Not owned.
    void setTableViewDelegate(const std::shared_ptr<platform::UITableViewDelegate>& delegate) { forward_ = delegate; }

    void layoutSubviews() override;

    void scrollViewDidScroll(platform::UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::UIScrollView& scrollView, bool willDecelerate) override;
    void willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell, const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    std::optional<double> heightForHeaderInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UIView> viewForHeaderInSection(platform::UITableView& table, long section) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    std::optional<platform::UITableViewCellEditingStyle> editingStyleForRowAtIndexPath(platform::UITableView& table,
                                                                                       const platform::NSIndexPath& path) override;
    bool shouldIndentWhileEditingRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;

    PullDownTableView(const platform::CGRect& frame, platform::UITableViewStyle style) : platform::UITableView(frame, style) {}

private:
    std::shared_ptr<PullDownView> pullDownView_;
    bool pullDownEnabled_ = false;
    std::weak_ptr<platform::UITableViewDelegate> forward_;
};
