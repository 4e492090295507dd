#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "config/ConfiguredBarHost.h"
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"

namespace platform {
class UINavigationController;
class UIViewController;
}  // namespace platform

namespace config {

// One item of the configured bar: a content view (a button, a divider image view, or none for a spacing), the
// width it takes (its absolute spacing; the bar never gives items a relative share), the name it has in the
// item list ("indent", "spacer", "fixSpacer", "divider" for the ones the bar adds; none for a divider image)
// and the application URL of its screen.
class ZDRConfiguredBarItem {
public:
    // An item showing the view; its absolute spacing is the view's current width.
    ZDRConfiguredBarItem(std::shared_ptr<platform::UIView> contentView, std::optional<std::string> name,
                         std::optional<std::string> targetURL);
    // An item without view.
    ZDRConfiguredBarItem(float absoluteSpacing, std::optional<std::string> name);

    const std::shared_ptr<platform::UIView>& contentView() const { return contentView_; }
    float absoluteSpacing() const { return absoluteSpacing_; }
    void setAbsoluteSpacing(float spacing) { absoluteSpacing_ = spacing; }
    // The view's width when the item was made: what a title shrunk for want of room takes again once there is room.
    float naturalWidth() const { return naturalWidth_; }
    float relativeSpacing() const { return relativeSpacing_; }
    void setRelativeSpacing(float spacing) { relativeSpacing_ = spacing; }
    const std::optional<std::string>& targetURL() const { return targetURL_; }
    const std::optional<std::string>& name() const { return name_; }
    bool hasName(const std::string& name) const { return name_ && *name_ == name; }
    // The tag of the content view; 0 without one.
    long tag() const { return contentView_ ? contentView_->tag() : 0; }

private:
    std::shared_ptr<platform::UIView> contentView_;
    float absoluteSpacing_ = 0;
    float naturalWidth_ = 0;
    float relativeSpacing_ = 0;
    std::optional<std::string> targetURL_;
    std::optional<std::string> name_;
};

using ZDRConfiguredBarItemPtr = std::shared_ptr<ZDRConfiguredBarItem>;

// A screen shown in the bar's popover that wants to hear when the user leaves it for another popover.
class PopoverChangeListener {
public:
    virtual ~PopoverChangeListener() = default;
    virtual void userChangedActivePopOver() = 0;
};

// The owner of the configured bar. Every method is optional: a method that the owner does not implement
// answers false, and the bar then does what it does without an owner.
class ZDRConfiguredBarDelegate {
public:
    virtual ~ZDRConfiguredBarDelegate() = default;
    virtual bool backButtonPressed(platform::UIButton* sender) { (void)sender; return false; }
    virtual bool homeButtonPressed(platform::UIButton* sender) { (void)sender; return false; }
    virtual bool shopButtonPressed(platform::UIButton* sender) { (void)sender; return false; }
    virtual bool catalogTitlePressed(platform::UIButton* sender) { (void)sender; return false; }
    virtual bool pdfButtonPressed(platform::UIButton* sender) { (void)sender; return false; }
    virtual bool showPopover(platform::UIButton* sender) { (void)sender; return false; }
    virtual bool navigate(platform::UIButton* sender) { (void)sender; return false; }
    virtual bool popoverControllerDidDismissPopover(platform::UIPopoverController& popover) { (void)popover; return false; }
};

// The top bar of the tablet shell: instead of the platform's navigation bar and the tab bar, one bar whose
// buttons, spacers, dividers, background and button images come from the shop configuration. A comma-separated
// item list in a shop string names the items in order; each name decides the button's image, what a touch does
// (a full-screen action for the owner, or a popover with one of the tab screens, anchored under the button) and
// its application URL.
//
// Items are laid out left to right from x = 0, each as wide as its absolute spacing, views centred vertically
// on integral coordinates. Items named "spacer" share the width left over by the other items equally (two
// spacers each get half, never the whole rest twice); when the items are wider than the screen every spacer is
// 0 wide and the catalogue title shrinks by the overflow.
//
// Buttons carry tags: the position of their item when the bar was built ("indent" is item 0, so the first real
// item has tag 1). Tags, not positions, identify items afterwards. The marked (selected) button is the open
// popover's while one is open, the full-screen item's otherwise.
//
// The bar reads the configuration through the view host and needs the configured-bar host (login, basket
// total, checkpoints, end point of the add-to-basket animation). Made by make(); main thread only.
class ZDRConfiguredBar : public platform::UIView,
                         public platform::UIPopoverControllerDelegate,
                         public ConfiguredBarLoginObserver,
                         public ConfiguredBarBasketObserver {
public:
    using Action = void (ZDRConfiguredBar::*)(platform::UIButton* sender);

    // The width of a "fixSpacer" and of the "indent" in front of all items.
    static constexpr float kFixSpacerWidth = 30;
    static constexpr float kIndentWidth = 1;
    // The status bar's height, for the animation end point in screen coordinates.
    static constexpr double kStatusBarHeight = 20;

    // Builds the bar from the item list in the shop string named `configuration`.
    static std::shared_ptr<ZDRConfiguredBar> make(const platform::CGRect& frame, const std::string& configuration);
    explicit ZDRConfiguredBar(const platform::CGRect& frame = platform::CGRectZero);  // use make()
    // Builds a bar made by class name (a customer's bar found by the override lookup): frame, then items.
    void initWithFrame(const platform::CGRect& frame, const std::string& configuration);
    ~ZDRConfiguredBar() override;

    // ---- Items as a simple bar lays them out
    const std::vector<ZDRConfiguredBarItemPtr>& items() const { return items_; }
    void setItems(std::vector<ZDRConfiguredBarItemPtr> items, bool animated = false);
    void setItemHiddenAtIndex(bool hidden, size_t index, bool animated);
    const std::shared_ptr<platform::UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<platform::UIView> view);
    void layoutSubviews() override;
    // The left edge of every item, in order (the layout's table).
    std::vector<double> itemOrigins() const;

    // ---- Building and layout
    void repositionItems();
    void repositionItems(platform::UIInterfaceOrientation orientation);
    float calculateEmptySpace() const;
    platform::CGPoint getBasketCenter() const;
    static platform::CGPoint convertPointToScreenCoordinats(platform::CGPoint point,
                                                            platform::UIInterfaceOrientation orientation);
    platform::CGPoint getAnimationEndPointForOrientation(platform::UIInterfaceOrientation orientation) const;
    static platform::UIInterfaceOrientation getOrientation();
    void orientationChanged();

    // ---- Items by name or tag
    long indexForButton(const std::string& name) const;
    ZDRConfiguredBarItemPtr itemWithName(const std::string& name) const;
    ZDRConfiguredBarItemPtr itemAtIndex(size_t index) const;
    std::optional<std::string> nameOfItemAtIndex(size_t index) const;
    std::optional<std::string> getTargetURL(long tag) const;
    static Action setAction(const std::string& name);
    static std::optional<std::string> setTargetURL(const std::string& name);
    static bool navigatorIsReusable(const std::string& name);
    static std::shared_ptr<platform::UIButton> buttonWithName(const std::string& name);
    void updateItem(const ZDRConfiguredBarItemPtr& item, long tag);
    void updateItem(const std::string& name);
    void setItemHidden(const std::string& name, bool hidden, bool animated);
    void setNavURLs(const std::vector<std::string>& urls);
    static std::shared_ptr<platform::UIViewController> rootControllerForController(
        const std::shared_ptr<platform::UIViewController>& controller);

    // ---- Active item and actions
    void setControlStates(const std::string& name);
    void setGlowEnabled(long tag);
    std::optional<std::string> activeFullscreen() const;
    void setActiveFullscreen(std::optional<std::string> name) { activeFullscreen_ = std::move(name); }
    bool selectedIsVisible(long tag);
    void backButtonPressed(platform::UIButton* sender);
    void homeButtonPressed(platform::UIButton* sender);
    void shopButtonPressed(platform::UIButton* sender);
    void pdfButtonPressed(platform::UIButton* sender);
    void catalogTitlePressed(platform::UIButton* sender);
    void showPopover(platform::UIButton* sender);
    void navigate(platform::UIButton* sender);
    void navigateToBasket();
    void showFullScreen(const std::string& url);
    void dismissVisiblePopoverAnimated(bool animated);
    void userChangedActivePopOver();
    void popoverControllerDidDismissPopover(platform::UIPopoverController& popover) override;
    std::shared_ptr<platform::UINavigationController> navigator() const;
    void setNavigator(std::shared_ptr<platform::UINavigationController> navigator) { navigator_ = std::move(navigator); }
    void resetNavigators() { navigatorLookup_.clear(); }

    // ---- Hiding and showing
    void hideBackButton(bool hidden, bool animated) { setItemHidden("back", hidden, animated); }
    void hideHomeButton(bool hidden, bool animated);
    void hideCompanyLogo(bool hidden, bool animated);
    void hideCatalogTitle(bool hidden, bool animated, const std::optional<std::string>& title, bool enabled);
    void hideLeft(bool hidden, bool animated);
    void enablePDFButton(bool enabled);
    // A login changes whether the basket's total may be shown, too.
    void userLoginStateChanged(bool loggedIn) override;
    // The basket button's pictures carry the total of the moment they were drawn: they are drawn again, on the
    // same button (its tag, its mark and a popover anchored to it stay), and the bar makes room for the new width.
    void basketTotalChanged() override;

    // ---- Properties
    std::shared_ptr<ZDRConfiguredBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZDRConfiguredBarDelegate>& delegate) { delegate_ = delegate; }  // not owned
    const std::shared_ptr<platform::UIPopoverController>& popover() const { return popover_; }
    void setPopover(std::shared_ptr<platform::UIPopoverController> popover) { popover_ = std::move(popover); }
    bool useDividers() const { return useDividers_; }
    void setUseDividers(bool use) { useDividers_ = use; }
    const std::map<std::string, std::shared_ptr<platform::UIViewController>>& viewControllers() const { return viewControllers_; }
    void setViewControllers(std::map<std::string, std::shared_ptr<platform::UIViewController>> controllers) {
        viewControllers_ = std::move(controllers);
    }
    long activePopOverIndex() const { return activePopOverIndex_; }
    long activeFullScreenIndex() const { return activeFullScreenIndex_; }
    const std::string& config() const { return config_; }
    const std::optional<std::string>& title() const { return title_; }
    const std::map<std::string, std::shared_ptr<platform::UINavigationController>>& navigatorLookup() const {
        return navigatorLookup_;
    }
    const std::shared_ptr<platform::UIButton>& companyLogo() const { return companyLogo_; }
    const std::shared_ptr<platform::UIButton>& homeButton() const { return homeButton_; }

    std::string className() const override { return "ZDRConfiguredBar"; }

private:
    void build(const std::string& configuration);
    void connect(platform::UIButton& button, Action action);
    std::shared_ptr<ZDRConfiguredBar> self();
    // Hides or shows the item at the tag, and with dividers the one after it; shows the one before it.
    void hideSlot(long tag, bool hidden, bool animated);
    void setItemHiddenWithTag(long tag, bool hidden, bool animated);
    // The layout of the items without their views: the slot of every item.
    std::vector<double> slotWidths() const;

    std::vector<ZDRConfiguredBarItemPtr> items_;
    std::shared_ptr<platform::UIView> backgroundView_;
    std::weak_ptr<ZDRConfiguredBarDelegate> delegate_;
    std::shared_ptr<platform::UIPopoverController> popover_;
    bool useDividers_ = false;
    std::optional<std::string> activeFullscreen_;
    std::map<std::string, std::shared_ptr<platform::UIViewController>> viewControllers_;
    long activePopOverIndex_ = -1;
    long activeFullScreenIndex_ = -1;
    std::string config_;
    std::optional<std::string> title_;
    std::map<std::string, std::shared_ptr<platform::UINavigationController>> navigatorLookup_;
    std::shared_ptr<platform::UIButton> companyLogo_;
    std::shared_ptr<platform::UIButton> homeButton_;
    std::shared_ptr<platform::UINavigationController> navigator_;
    platform::Subscription loginStateObserver_;
    platform::Subscription basketObserver_;
    platform::Subscription orientationObserver_;
};

}  // namespace config
