/*
 * Builds the back, home, menu and search items of a navigation bar and answers their taps.
 * Colours, icons and menu entries are read from the shop configuration each time they are needed,
 * so nothing configured is cached here. Taps reach the bar through weak references and end in one
 * of three ways: a change on the navigation controller or split shell, a popover toggled, or the
 * popovers closed. The two popovers are made once in the factory and exclude each other. The
 * search popover is anchored at the item that building the search field stores.
 */
#include "shell/ZDRNavigationBar.h"
#include <algorithm>
#include <sstream>
#include "config/ConfigLook.h"
#include "model/ModelServices.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/URLNavigator.h"
#include "shell/ShopNavigator.h"
#include "shell/ShopSplitController.h"
#include "toolkit/ZDRToolsToolbar.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {

// The shop configuration in force, as the model's services give it.
config::ConfigLook barLook() {
    // Without model services the look is built on a null configuration, so callers test each
    // colour and string they get before using it.
    auto services = ModelServices::shared();
    return config::ConfigLook(services ? services->config() : nullptr);
}

constexpr double kNavBarToolbarHeight = 44;

// Held as a function-local static, so it exists from the first call on, whatever the order in
// which other globals are initialised. One sink serves all bars.
ZDRNavigationBar::EndPointSink& navBarEndPointSink() {
    static ZDRNavigationBar::EndPointSink sink;
    return sink;
}

std::string barLocalized(const std::string& key) { return ZDRLocalization::sharedLocalization().localizedStringForKey(key); }

// A clear tools toolbar with the items, tinted and coloured from the shop configuration.
std::shared_ptr<UIBarButtonItem> navBarToolbarItem(double width, std::vector<std::shared_ptr<UIBarButtonItem>> items) {
    // Wrapping a whole toolbar as the view of one bar item lets several controls, with their own
    // spacing, take a single slot of the navigation bar. A colour that is not configured leaves
    // the toolbar's own.
    auto look = barLook();
    auto toolbar = std::make_shared<ZDRToolsToolbar>(CGRectMake(0, 0, width, kNavBarToolbarHeight));
    if (auto clear = look.color(0, "clear")) toolbar->setBackgroundColor(clear);
    if (auto tint = look.color(0, "navigationTint")) toolbar->setTintColor(tint);
    toolbar->setItems(std::move(items));
    return std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(toolbar));
}

// Callers also pass negative widths, which pull the neighbouring items closer together instead of
// spreading them.
std::shared_ptr<UIBarButtonItem> navBarFixedSpace(double width) {
    auto item = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FixedSpace);
    item->setWidth(width);
    return item;
}

// Looks only at the URL map entry and makes no screen, so it is cheap enough for comparing class
// names. The result is empty when no entry matches.
std::string navBarClassOfURL(const std::string& url) {
    auto match = URLNavigator::shared().urlMap().match(url);
    return match.entry ? match.entry->className : std::string();
}

}  // namespace

ZDRNavigationBar::ZDRNavigationBar() : UINavigationBar(CGRectMake(0, 0, 320, kNavBarToolbarHeight)) {}

// The constructor is private, so the bar is created with new rather than make_shared. It must be
// owned by a shared_ptr before any button is built, because the builders call shared_from_this.
std::shared_ptr<ZDRNavigationBar> ZDRNavigationBar::make() {
    std::shared_ptr<ZDRNavigationBar> bar(new ZDRNavigationBar());
    bar->basketViewPopover_ = popoverForPath(ShopNavigator::basketTabURLPath());
    bar->searchViewPopover_ = popoverForPath(ShopNavigator::searchTabURLPath());
    bar->updateBasketAnimationEndPoint();
    return bar;
}

// The map is asked first so that no controller is requested for a screen that does not exist. Both
// failures give null, which the toggling code takes as nothing to show.
std::shared_ptr<UIPopoverController> ZDRNavigationBar::popoverForPath(const std::string& url) {
    if (ShopNavigator::missingScreen(URLNavigator::shared().urlMap(), url)) return nullptr;
    auto screen = URLNavigator::shared().controllerForURL(url);
    return screen ? std::make_shared<UIPopoverController>(screen) : nullptr;
}

// Splits at each comma without trimming: "shop, info" gives "shop" and " info", and the second
// matches no name in menuAction. An empty entry between two commas is kept and still takes a
// position, whereas a trailing comma adds none.
std::vector<std::string> ZDRNavigationBar::menuEntries() {
    std::vector<std::string> entries;
    auto text = barLook().string(0, "toolbar");
    if (!text) return entries;
    std::stringstream in(*text);
    std::string entry;
    while (std::getline(in, entry, ',')) entries.push_back(entry);
    return entries;
}

std::shared_ptr<UIButton> ZDRNavigationBar::backButtonWith(const UIImagePtr& image, const UIImagePtr& highlight,
                                                           double leftCapWidth) {
    SC_ASSERT_MAIN_THREAD();
    // Stored before setText runs below, since that method adds 1.5 times this value to the title's
    // width.
    backButtonCapWidth_ = leftCapWidth;
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    auto cap = [leftCapWidth](const UIImagePtr& i) {
        return i ? i->stretchableImageWithLeftCapWidth(static_cast<int>(leftCapWidth), 0) : nullptr;
    };
    button->setBackgroundImage(cap(image), UIControlStateNormal);
    button->setBackgroundImage(cap(highlight), UIControlStateHighlighted);
    button->setBackgroundImage(cap(highlight), UIControlStateSelected);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setTitleShadowColor(UIColor::darkGrayColor(), UIControlStateNormal);
    button->titleLabel()->setShadowOffset(CGSizeMake(0, -1));
    button->titleLabel()->setLineBreakMode(NSLineBreakMode::TruncateTail);
    button->setTitleEdgeInsets(UIEdgeInsets{0, 6, 0, 3});
    // Only the height counts here. The width stays 0 until setText measures the title, which also
    // needs the font set above.
    button->setFrame(CGRectMake(0, 0, 0, image ? image->size().height : kNavBarToolbarHeight));

    // Titled after the screen below the top one.
    std::string title = barLocalized("back");
    // With three screens on the stack the one below the top has index 1. Its own title is used
    // only for a department table, the search screen gets the localized search text, and
    // everything else keeps the general back text. The title is chosen once, when the button is
    // built.
    if (auto nav = navigationController(); nav && nav->viewControllers().size() >= 2) {
        auto below = nav->viewControllers()[nav->viewControllers().size() - 2];
        if (below->className() == "DepartmentTableController")
            title = below->title();
        else if (below->className() == navBarClassOfURL(ShopNavigator::searchTabURLPath()))
            title = barLocalized("search");
    }
    setText(title, *button);
    // The button's action holds the bar weakly, so a button that outlives the bar does nothing
    // when tapped and the bar is not kept alive by its own controls.
    std::weak_ptr<ZDRNavigationBar> weak = std::static_pointer_cast<ZDRNavigationBar>(shared_from_this());
    button->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto s = weak.lock()) s->back();
    }, UIControlEventTouchUpInside);
    return button;
}

std::shared_ptr<UIButton> ZDRNavigationBar::homeButtonWith(const UIImagePtr& image, const UIImagePtr& highlight,
                                                           const UIImagePtr& icon) {
    SC_ASSERT_MAIN_THREAD();
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    auto cap = [](const UIImagePtr& i) { return i ? i->stretchableImageWithLeftCapWidth(0, 0) : nullptr; };
    button->setBackgroundImage(cap(image), UIControlStateNormal);
    button->setBackgroundImage(cap(highlight), UIControlStateHighlighted);
    button->setImageEdgeInsets(UIEdgeInsets{6, 6, 7, 8});
    // The height must be in the frame before setIcon, which replaces the width and keeps the rest.
    button->setFrame(CGRectMake(0, 0, 0, image ? image->size().height : kNavBarToolbarHeight));
    setIcon(icon, icon, *button);
    std::weak_ptr<ZDRNavigationBar> weak = std::static_pointer_cast<ZDRNavigationBar>(shared_from_this());
    button->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto s = weak.lock()) s->home();
    }, UIControlEventTouchUpInside);
    return button;
}

std::shared_ptr<UIBarButtonItem> ZDRNavigationBar::backButtonWithHomeButton() {
    SC_ASSERT_MAIN_THREAD();
    // No highlight images are passed, so the cap helpers hand null on for those states. The cap of
    // 14 makes the back button 21 wider than its title, up to the limit in setText.
    auto back = backButtonWith(UIImage::imageNamed("navigationBarButtonLeft.png"), nullptr, 14);
    auto home = homeButtonWith(UIImage::imageNamed("navigationBarButtonRight.png"), nullptr,
                               UIImage::imageNamed("navb_icn_home"));
    return navBarToolbarItem(320, {navBarFixedSpace(-14), std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(back)),
                             navBarFixedSpace(-9), std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(home))});
}

std::shared_ptr<UIBarButtonItem> ZDRNavigationBar::menu() {
    SC_ASSERT_MAIN_THREAD();
    auto look = barLook();
    bool pictures = look.boolean(0, "usePictureIcons");
    auto entries = menuEntries();
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    std::weak_ptr<ZDRNavigationBar> weak = std::static_pointer_cast<ZDRNavigationBar>(shared_from_this());
    // The loop index becomes the tag, and menuAction turns it back into an entry name. Three
    // entries give three items with two flexible spaces between them, then the fixed space after
    // the loop.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) items.push_back(std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace));
        auto iconName = look.string(0, entries[i] + "NavIcon");
        auto icon = iconName ? UIImage::imageNamed(*iconName) : nullptr;
        std::shared_ptr<UIBarButtonItem> item;
        if (pictures) {
            auto button = UIButton::buttonWithType(UIButtonType::Custom);
            button->setFrame(CGRectMake(0, 2, 0, kNavBarToolbarHeight - 2));
            button->setTag(static_cast<long>(i));
            setIcon(icon, icon, *button);
            item = std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(button));
            // The item owns the button and the button owns this action, so a strong reference to
            // the item would close a cycle and neither would be freed.
            std::weak_ptr<UIBarButtonItem> weakItem = item;
            button->addTarget(this, [weak, weakItem, i](UIControl&, const UIEvent*) {
                if (auto s = weak.lock()) s->menuAction(static_cast<long>(i), weakItem.lock());
            }, UIControlEventTouchUpInside);
        } else {
            item = std::make_shared<UIBarButtonItem>();
            item->setImage(icon);
            // The tag is read from the sender at the tap, so it does not matter that it is set
            // only after this action is installed.
            item->setAction([weak](UIBarButtonItem& sender) {
                if (auto s = weak.lock())
                    s->menuAction(sender.tag(), std::static_pointer_cast<UIBarButtonItem>(sender.shared_from_this()));
            });
        }
        item->setTag(static_cast<long>(i));
        items.push_back(item);
    }
    items.push_back(navBarFixedSpace(-10));
    return navBarToolbarItem(172, std::move(items));
}

std::shared_ptr<UIBarButtonItem> ZDRNavigationBar::search() {
    SC_ASSERT_MAIN_THREAD();
    auto look = barLook();
    auto field = std::make_shared<UISearchBar>(CGRectMake(0, 0, 180, 44));
    if (auto clear = look.color(0, "clear")) field->setBackgroundColor(clear);
    if (auto tint = look.color(0, "navigationTint")) field->setTintColor(tint);
    // The bar as delegate turns the start of editing into opening the search popover.
    field->setDelegate(std::static_pointer_cast<ZDRNavigationBar>(shared_from_this()));
    field->traits().autocapitalizationType = UITextAutocapitalizationType::None;
    field->traits().autocorrectionType = UITextAutocorrectionType::No;
    // Kept because the search popover is presented from this item. Until this method has run there
    // is no anchor, and popoverForSearch cannot show anything.
    searchBarItem_ = std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(field));
    return navBarToolbarItem(190, {searchBarItem_});
}

void ZDRNavigationBar::setText(const std::string& text, UIButton& button) {
    SC_ASSERT_MAIN_THREAD();
    button.setTitle(text, UIControlStateNormal);
    // With a cap width of 14, a text 50 wide gives 50 + 21 = 71, while one 150 wide gives 171 and
    // is held at 160. The back button's label then truncates the tail.
    double width = sizeWithFont(text, button.titleLabel()->font()).width + 1.5 * backButtonCapWidth_;
    CGRect frame = button.frame();
    frame.size.width = std::min(width, 160.0);
    button.setFrame(frame);
}

void ZDRNavigationBar::setIcon(const UIImagePtr& icon, const UIImagePtr& highlightedIcon, UIButton& button) {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = button.frame();
    // A missing icon counts as width 0, so the button still gets 32 and stays large enough to tap.
    // An icon 40 wide gives 40.
    frame.size.width = std::max(icon ? icon->size().width : 0.0, 32.0);
    button.setFrame(frame);
    button.setImage(icon, UIControlStateNormal);
    button.setImage(icon, UIControlStateSelected);
    button.setImage(highlightedIcon, UIControlStateHighlighted);
}

void ZDRNavigationBar::back() {
    SC_ASSERT_MAIN_THREAD();
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ZDRNavigationBar::home() {
    SC_ASSERT_MAIN_THREAD();
    // The split shell is looked for on top first, then at the root, and the first one found takes
    // the request alone. Only without either does the bar pop its own navigation controller to the
    // root.
    if (auto split = std::dynamic_pointer_cast<ShopSplitController>(URLNavigator::shared().topViewController())) {
        split->homeRequest();
        return;
    }
    // The split shell may be the root that holds the top screen.
    if (auto split = std::dynamic_pointer_cast<ShopSplitController>(URLNavigator::shared().rootViewController())) {
        split->homeRequest();
        return;
    }
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(false);
}

void ZDRNavigationBar::menuAction(long tag, const std::shared_ptr<UIBarButtonItem>& item) {
    SC_ASSERT_MAIN_THREAD();
    auto entries = menuEntries();
    // The tag is resolved against the entries as configured at the time of the tap. With three
    // entries, tags 0 to 2 pick a name, and -1 or 3 falls back to "shop". A configured name that
    // none of the branches below knows does nothing.
    std::string name = tag >= 0 && static_cast<size_t>(tag) < entries.size() ? entries[static_cast<size_t>(tag)] : "shop";
    if (name == "basket")
        popoverForBasket(item);
    else if (name == "search")
        popoverForSearch();
    else if (name == "shop")
        navigateToURL(ShopNavigator::shopTabURLPath());
    else if (name == "info")
        navigateToURL(ShopNavigator::infoTabURLPath());
    else if (name == "account")
        navigateToURL(ShopNavigator::accountTabURLPath());
}

void ZDRNavigationBar::navigateToURL(const std::string&) {
    SC_ASSERT_MAIN_THREAD();
    if (basketViewPopover_ && basketViewPopover_->isPopoverVisible()) basketViewPopover_->dismissPopoverAnimated(true);
    if (searchViewPopover_ && searchViewPopover_->isPopoverVisible()) searchViewPopover_->dismissPopoverAnimated(true);
}

namespace {

// Shows the own popover from the item, or closes it when it shows; the other popover closes first.
void navBarTogglePopover(const std::shared_ptr<UIPopoverController>& own, const std::shared_ptr<UIPopoverController>& other,
                   const std::shared_ptr<UIBarButtonItem>& item) {
    // The other popover closes before the null check, so a tap closes it even when this one has no
    // screen to show.
    if (other && other->isPopoverVisible()) other->dismissPopoverAnimated(true);
    if (!own) return;
    if (own->isPopoverVisible()) {
        own->dismissPopoverAnimated(true);
        return;
    }
    auto orientation = UIApplication::shared().statusBarOrientation();
    bool portrait = orientation == UIInterfaceOrientation::Portrait || orientation == UIInterfaceOrientation::PortraitUpsideDown;
    // The size is set anew at each opening, so it follows the current orientation: 320 by 860 in
    // portrait, 320 by 620 otherwise. Without an anchor item only the size changes.
    own->setPopoverContentSize(CGSizeMake(320, portrait ? 860 : 620));
    if (item) own->presentPopoverFromBarButtonItem(item, UIPopoverArrowDirectionAny, true);
}

}  // namespace

void ZDRNavigationBar::popoverForBasket(const std::shared_ptr<UIBarButtonItem>& item) {
    SC_ASSERT_MAIN_THREAD();
    navBarTogglePopover(basketViewPopover_, searchViewPopover_, item);
}

void ZDRNavigationBar::popoverForSearch() { navBarTogglePopover(searchViewPopover_, basketViewPopover_, searchBarItem_); }

bool ZDRNavigationBar::searchBarShouldBeginEditing(UISearchBar&) {
    popoverForSearch();
    // Refusing the edit keeps the field from taking text, so each tap on it acts as a toggle for
    // the search popover.
    return false;
}

// For a screen of 768 by 1024, portrait gives (746, 0), upside down (22, 1002) and landscape right
// (746, 1002). The remaining orientations give the origin. The size is used as passed, without
// swapping width and height.
CGPoint ZDRNavigationBar::animationEndPoint(CGSize screen, UIInterfaceOrientation orientation) {
    const double W = screen.width, H = screen.height;
    switch (orientation) {
    case UIInterfaceOrientation::Portrait: return CGPointMake(W - 22, 0);
    case UIInterfaceOrientation::PortraitUpsideDown: return CGPointMake(22, H - 22);
    case UIInterfaceOrientation::LandscapeRight: return CGPointMake(W - 22, H - 22);
    default: return CGPointMake(0, 0);
    }
}

// Installing a sink does not call it. It hears the next update, so it has to be in place before a
// bar is made to receive that bar's first point.
void ZDRNavigationBar::setAnimationEndPointSink(EndPointSink sink) { navBarEndPointSink() = std::move(sink); }

void ZDRNavigationBar::updateBasketAnimationEndPoint() {
    SC_ASSERT_MAIN_THREAD();
    CGPoint point = animationEndPoint(UIScreen::mainScreen()->bounds().size, UIApplication::shared().statusBarOrientation());
    // Basket and account share one point. With no sink installed the update has no effect.
    if (navBarEndPointSink()) navBarEndPointSink()(point, point);
}
