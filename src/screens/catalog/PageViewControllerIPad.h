#pragma once
#include <memory>
#include <optional>
#include "screens/catalog/PageViewController.h"
#include "shell/SwipeNavigationIPad.h"

// The content page inside the tablet's page shell: the tablet cell views, a themed background behind a clear
// table, and one highlighted row that survives scrolling; a tap first closes the pages right of this one
// (through the shell's swipe navigation delegate), then acts as on the phone and highlights the row. Main
// thread only.
class PageViewControllerIPad : public PageViewController, public SwipeNavigationBaseControllerIPad {
public:
    std::shared_ptr<CellView> createCellViewWithCell(const RCellPtr& cell, platform::UITableViewCellStyle style,
                                                     const std::string& identifier) override;
    void loadView() override;

    void setHighlightedForIndexPath(const platform::NSIndexPath& path, const std::shared_ptr<platform::UITableView>& table);
    void removeHighlightning();
    const std::optional<platform::NSIndexPath>& highlightedIndexPath() const { return highlightedIndexPath_; }

    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell,
                         const platform::NSIndexPath& path) override;

    // The shell's page interface: a content page, always appended as the last page.
    std::optional<uint32_t> id() const override { return std::nullopt; }
    std::vector<uint32_t> childrenIds() const override { return {}; }
    bool instanceLoaded() const override { return true; }
    bool isContentPage() const override { return true; }
    void setSwipeNavigationDelegate(const std::weak_ptr<SwipeNavigationDelegateIPad>& delegate) override {
        swipeNavigationDelegate_ = delegate;
    }

    std::string className() const override { return "PageViewControllerIPad"; }

private:
    std::weak_ptr<SwipeNavigationDelegateIPad> swipeNavigationDelegate_;
    std::optional<platform::NSIndexPath> highlightedIndexPath_;
    std::weak_ptr<platform::UITableView> highlightedTableView_;
};
