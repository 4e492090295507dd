#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UISearchBar.h"

// The bar elements of the tablet split shell: a back button titled after the screen below with a home button
// beside it, a menu of configured icons (shop string "toolbar": entry names separated by ","; each entry's icon
// under "<name>NavIcon"; "usePictureIcons" makes them custom buttons) that opens the basket or the search in a
// popover, and a search field that opens the search popover instead of editing. The popovers hold the screens
// the application's URL map gives for the basket and the search (none while those screens do not exist).
//
// The menu entries "shop", "info" and "account" only close the popovers; opening their tab from a popover-less
// split shell is left to the shell that hosts the bar. Only the dormant split shell makes this bar. Main thread
// only.
class ZDRNavigationBar : public platform::UINavigationBar, public platform::UISearchBarDelegate {
public:
    // Makes the bar with its popovers and sets the animation end points.
    static std::shared_ptr<ZDRNavigationBar> make();

    std::shared_ptr<platform::UINavigationController> navigationController() const { return navigationController_.lock(); }
    void setNavigationController(const std::shared_ptr<platform::UINavigationController>& nav) { navigationController_ = nav; }
    const std::shared_ptr<platform::UIPopoverController>& basketViewPopover() const { return basketViewPopover_; }
    const std::shared_ptr<platform::UIPopoverController>& searchViewPopover() const { return searchViewPopover_; }
    const std::shared_ptr<platform::UIBarButtonItem>& searchBarItem() const { return searchBarItem_; }
    double backButtonCapWidth() const { return backButtonCapWidth_; }

    std::shared_ptr<platform::UIButton> backButtonWith(const platform::UIImagePtr& image, const platform::UIImagePtr& highlight,
                                                       double leftCapWidth);
    std::shared_ptr<platform::UIButton> homeButtonWith(const platform::UIImagePtr& image, const platform::UIImagePtr& highlight,
                                                       const platform::UIImagePtr& icon);
    // A clear toolbar of width 320: the back button and the home button, tucked together.
    std::shared_ptr<platform::UIBarButtonItem> backButtonWithHomeButton();
    // A clear toolbar of width 172 with one item per configured entry.
    std::shared_ptr<platform::UIBarButtonItem> menu();
    // A clear toolbar of width 190 with the search field.
    std::shared_ptr<platform::UIBarButtonItem> search();

    // Title for the normal state; width = the text's width in the title font + 1.5 cap widths, at most 160.
    void setText(const std::string& text, platform::UIButton& button);
    // Width = the icon's width, at least 32; the highlighted icon for the highlighted state.
    void setIcon(const platform::UIImagePtr& icon, const platform::UIImagePtr& highlightedIcon, platform::UIButton& button);

    void back();
    void home();
    // The entry at the sender's tag ("shop" for a tag outside the list).
    void menuAction(long tag, const std::shared_ptr<platform::UIBarButtonItem>& item);
    void navigateToURL(const std::string& url);
    void popoverForBasket(const std::shared_ptr<platform::UIBarButtonItem>& item);
    void popoverForSearch();
    bool searchBarShouldBeginEditing(platform::UISearchBar&) override;

    // The point the add-to-basket and save animations fly to, from the screen's bounds and the status bar's
    // orientation; the application installs where it goes (the application delegate's basket and account end
    // points).
    static platform::CGPoint animationEndPoint(platform::CGSize screen, platform::UIInterfaceOrientation orientation);
    using EndPointSink = std::function<void(platform::CGPoint basket, platform::CGPoint account)>;
    static void setAnimationEndPointSink(EndPointSink sink);
    void updateBasketAnimationEndPoint();

    // The menu's entry names as configured.
    static std::vector<std::string> menuEntries();

private:
    ZDRNavigationBar();
    static std::shared_ptr<platform::UIPopoverController> popoverForPath(const std::string& url);

    std::shared_ptr<platform::UIPopoverController> basketViewPopover_, searchViewPopover_;
    double backButtonCapWidth_ = 0;
    std::shared_ptr<platform::UIBarButtonItem> searchBarItem_;
    std::weak_ptr<platform::UINavigationController> navigationController_;
};
