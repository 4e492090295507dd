/*
 * Builds a shop's navigation bar from a comma-separated list of item names and runs its layout,
 * touches, popovers and the glow of the active item. build gives each named button a tag equal to
 * its index in items_, and lookups, hiding and popover state rely on that. Touches pass through
 * connect to the handler picked by setAction, which asks the delegate before any default. A change
 * of an item's width has to be followed by repositionItems, which shares out the spacers and tells
 * the host the basket's new end point.
 */
#include "config/ZDRConfiguredBar.h"
#include <algorithm>
#include <cmath>
#include "config/ConfigLook.h"
#include "config/CustomPopoverBackgroundView.h"
#include "config/ViewHost.h"
#include "config/ZDRConfiguredButtonUtil.h"
#include "config/ZDRShopConfig.h"
#include "platform/Log.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"

using platform::CGPoint;
using platform::CGRect;
using platform::CGRectMake;
using platform::UIButton;
using platform::UIInterfaceOrientation;
using platform::UIView;

namespace config {

namespace {

// One host for the whole process, shared by current and setCurrent; it is null until one is set,
// so callers test it.
std::shared_ptr<ConfiguredBarHost>& configuredBarHostSlot() {
    static std::shared_ptr<ConfiguredBarHost> host;
    return host;
}

// The application URL of a path, with the scheme of the configuration in force.
std::string barApplicationURL(const std::string& path) {
    if (auto host = ViewHost::current()) return host->applicationURL(path);
    return ConfigLook().string(kScopeInfo, "URLscheme").value_or(ZDRShopConfig::kDefaultString) + "://" + path;
}

platform::NavigatorQuery barPopoverQuery() { return {{"isPopover", platform::Value(true)}}; }

bool barIsLandscape(UIInterfaceOrientation o) { return platform::UIInterfaceOrientationIsLandscape(o); }

// The screens asked for the item with tag 15 when a bar is built; kept for the life of the process.
std::vector<std::shared_ptr<platform::UIViewController>>& barKeptScreens() {
    static std::vector<std::shared_ptr<platform::UIViewController>> kept;
    return kept;
}

}  // namespace

std::shared_ptr<ConfiguredBarHost> ConfiguredBarHost::current() { return configuredBarHostSlot(); }
void ConfiguredBarHost::setCurrent(std::shared_ptr<ConfiguredBarHost> host) { configuredBarHostSlot() = std::move(host); }

// ---- Items

ZDRConfiguredBarItem::ZDRConfiguredBarItem(std::shared_ptr<UIView> contentView, std::optional<std::string> name,
                                           std::optional<std::string> targetURL)
    : contentView_(std::move(contentView)), targetURL_(std::move(targetURL)), name_(std::move(name)) {
    // The slot starts as wide as the view. absoluteSpacing_ may shrink later, while naturalWidth_
    // keeps the first width, from which repositionItems measures a title afresh.
    absoluteSpacing_ = contentView_ ? static_cast<float>(contentView_->frame().size.width) : 0.0f;
    naturalWidth_ = absoluteSpacing_;
}

// An item without a view only takes up room; hiding or enabling it has no effect, since both work
// on the view.
ZDRConfiguredBarItem::ZDRConfiguredBarItem(float absoluteSpacing, std::optional<std::string> name)
    : absoluteSpacing_(absoluteSpacing), name_(std::move(name)) {}

// ---- Building

ZDRConfiguredBar::ZDRConfiguredBar(const CGRect& frame) : UIView(frame) {}

ZDRConfiguredBar::~ZDRConfiguredBar() {
    // Closes at once, without animation, as the bar the popover points at is going away.
    if (popover_ && popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(false);
}

std::shared_ptr<ZDRConfiguredBar> ZDRConfiguredBar::self() {
    // shared_from_this needs a shared_ptr owner, so this cannot be called from the constructor or
    // destructor. That is why make creates the bar first and builds it in a second step.
    return std::static_pointer_cast<ZDRConfiguredBar>(shared_from_this());
}

std::shared_ptr<ZDRConfiguredBar> ZDRConfiguredBar::make(const CGRect& frame, const std::string& configuration) {
    auto bar = std::make_shared<ZDRConfiguredBar>(frame);
    bar->build(configuration);
    return bar;
}

void ZDRConfiguredBar::initWithFrame(const CGRect& frame, const std::string& configuration) {
    setFrame(frame);
    build(configuration);
}

void ZDRConfiguredBar::connect(UIButton& button, Action action) {
    // The handler holds the bar weakly: the bar owns its buttons, so a strong pointer here would
    // keep both alive. A sender that is no UIButton reaches the action as null.
    std::weak_ptr<ZDRConfiguredBar> weak = self();
    button.addTarget(this, [weak, action](platform::UIControl& sender, const platform::UIEvent*) {
        if (auto bar = weak.lock()) ((*bar).*action)(dynamic_cast<UIButton*>(&sender));
    }, platform::UIControlEventTouchUpInside);
}

// Reads the list stored under the configuration's name, makes the items, lays them out, then
// subscribes to events. The steps at the end look items up by name or tag, so they must follow
// setItems.
void ZDRConfiguredBar::build(const std::string& configuration) {
    setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleBottomMargin);
    ConfigLook look;
    config_ = look.string(kScopeShop, configuration).value_or(ZDRShopConfig::kDefaultString);
    // A name is taken as written, blanks and all (an empty name stays an item of its own): that is the list's form,
    // and a shop's file may rely on it. A name with blanks around it matches no item kind, so it becomes a plain
    // button that opens nothing; the log names it, so that "home, shop, spacer" written with blanks after its
    // commas is found rather than guessed at.
    std::vector<std::string> names;
    // Splits at commas: "home,shop" gives "home" up to the comma at 4, then starts at 5 and takes
    // the rest. Even empty text gives one empty name, so names.back() below has an element to
    // return.
    for (size_t start = 0;;) {
        size_t comma = config_.find(',', start);
        std::string name = config_.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const char* blanks = " \t\r\n";
        // first is npos for a name that is empty or blank throughout, and such a name is not
        // logged. " shop" has first at 1, and "shop " ends after 4 of its 5 characters; both are
        // logged.
        const size_t first = name.find_first_not_of(blanks);
        if (first != std::string::npos && (first > 0 || name.find_last_not_of(blanks) + 1 < name.size()))
            SC_LOG_WNG("shop configuration: \"" + configuration + "\" lists the item \"" + name +
                       "\" with blanks around its name; no item is named so");
        names.push_back(std::move(name));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }

    auto dividerName = look.string(kScopeShop, "navBarDivider");
    useDividers_ = dividerName.has_value();
    std::string nameBeforeLogo;
    // Any name containing "logo" counts. "home,shop,logo" yields "shop", and the divider after it
    // becomes an item without a picture. With no logo this yields the last name, which no divider
    // follows, so the dividers all keep their picture.
    if (useDividers_ && look.boolean(kScopeShop, "noDividerBeforeLogo")) {
        auto logo = std::find_if(names.begin(), names.end(),
                                 [](const std::string& n) { return n.find("logo") != std::string::npos; });
        if (logo == names.end()) nameBeforeLogo = names.back();
        else if (logo != names.begin()) nameBeforeLogo = *(logo - 1);
    }
    auto dividerImage = useDividers_ ? platform::UIImage::imageNamed(*dividerName) : nullptr;

    std::vector<ZDRConfiguredBarItemPtr> items;
    // The indent takes index 0, so named items start at 1 and the loops over spacers and titles
    // can begin there.
    items.push_back(std::make_shared<ZDRConfiguredBarItem>(kIndentWidth, std::string("indent")));
    std::vector<std::string> urls;
    for (const auto& name : names) {
        if (name == "spacer") {
            items.push_back(std::make_shared<ZDRConfiguredBarItem>(0.0f, std::string("spacer")));
        } else if (name == "fixSpacer") {
            items.push_back(std::make_shared<ZDRConfiguredBarItem>(kFixSpacerWidth, std::string("fixSpacer")));
        } else {
            Action action = setAction(name);
            // The tag is the index the item is about to get: for "home,shop" with dividers, home
            // is 1, the divider 2 and shop 3. It must be read before anything is pushed for this
            // name.
            const long tag = static_cast<long>(items.size());
            auto url = setTargetURL(name);
            if (url) urls.push_back(*url);
            if (name == "home") {
                // Home button and company logo take turns in one slot, so both get the same tag.
                // Only the button is placed now; hideCompanyLogo swaps the logo in. A second
                // "home" in the list adds neither.
                if (!homeButton_) {
                    homeButton_ = ZDRConfiguredButtonUtil::button("home");
                    homeButton_->setTag(tag);
                    homeButton_->setAdjustsImageWhenHighlighted(false);
                    connect(*homeButton_, action);
                    items.push_back(std::make_shared<ZDRConfiguredBarItem>(homeButton_, name, url));
                }
                if (!companyLogo_) {
                    companyLogo_ = ZDRConfiguredButtonUtil::button("companylogo");
                    // The logo is a picture rather than a control: it is disabled, yet keeps its
                    // normal look in that state.
                    companyLogo_->setAdjustsImageWhenHighlighted(false);
                    companyLogo_->setAdjustsImageWhenDisabled(false);
                    companyLogo_->setEnabled(false);
                    companyLogo_->setTag(tag);
                }
            } else {
                auto button = ZDRConfiguredButtonUtil::button(name);
                button->setTag(tag);
                connect(*button, action);
                items.push_back(std::make_shared<ZDRConfiguredBarItem>(button, name, url));
            }
        }
        // No divider follows the last name. Names are compared as text, so an earlier item with
        // the same name as the last gets none either.
        if (useDividers_ && name != names.back()) {
            if (name == nameBeforeLogo) {
                // The gap before the logo is as wide as the picture would be, so the other items
                // stand where they would with a divider drawn.
                const float width = dividerImage ? static_cast<float>(dividerImage->size().width) : 0.0f;
                items.push_back(std::make_shared<ZDRConfiguredBarItem>(width, std::string("divider")));
            } else {
                auto view = std::make_shared<platform::UIImageView>(dividerImage);
                // Without a picture the divider's slot has no width but still counts as an item,
                // which keeps it at the index after its button, where hideSlot looks for it.
                if (!dividerImage) view->setFrame(platform::CGRectZero);
                items.push_back(std::make_shared<ZDRConfiguredBarItem>(view, std::nullopt, std::nullopt));
            }
        }
    }
    setItems(std::move(items));
    setNavURLs(urls);
    repositionItems();

    // A pattern becomes the bar's own colour; otherwise a picture view, possibly without a
    // picture, is sized to the bar and put behind the items.
    if (auto pattern = look.image(kScopeShop, "navBarBackground")) {
        setBackgroundColor(platform::UIColor::colorWithPatternImage(pattern));
    } else {
        setBackgroundView(std::make_shared<platform::UIImageView>(look.image(kScopeShop, "navBarBackgroundImage")));
    }

    // Weak, so that the block held by the notification centre does not keep the bar alive.
    std::weak_ptr<ZDRConfiguredBar> weak = self();
    orientationObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::UIApplicationDidChangeStatusBarOrientationNotification, nullptr,
        [weak](const platform::Notification&) {
            if (auto bar = weak.lock()) bar->orientationChanged();
        });
    auto host = ConfiguredBarHost::current();
    if (host) loginStateObserver_ = host->addLoginStateObserver(self());
    // Only a bar with a basket item listens for basket changes; a login change redraws the basket
    // as well, through userLoginStateChanged.
    if (host && itemWithName("basket")) basketObserver_ = host->addBasketObserver(self());

    activePopOverIndex_ = -1;
    // This is -1 when the list has no "shop", and then no button is selected.
    activeFullScreenIndex_ = indexForButton("shop");
    setGlowEnabled(activeFullScreenIndex_);
    navigatorLookup_.clear();
    // Without a host the user counts as not logged in, and the pdf button starts disabled.
    enablePDFButton(host && host->loggedIn());

    // Tags are item indexes, so this concerns a bar with an item at index 15 that has an address;
    // a shorter bar asks for no screen here.
    if (auto url = getTargetURL(15)) {
        if (auto screen = platform::URLNavigator::shared().urlMap().match(*url).entry
                              ? platform::URLNavigator::shared().controllerForURL(*url, barPopoverQuery())
                              : nullptr)
            barKeptScreens().push_back(screen);
    }
}

// ---- The simple bar's layout

void ZDRConfiguredBar::setItems(std::vector<ZDRConfiguredBarItemPtr> items, bool animated) {
    // Old views are taken out before new ones go in, since a view may be in both lists and has to
    // end up in the bar. A view that has meanwhile moved to another parent is left there.
    for (const auto& item : items_)
        if (item->contentView() && item->contentView()->superview().get() == this) item->contentView()->removeFromSuperview();
    items_ = std::move(items);
    for (const auto& item : items_)
        if (item->contentView()) addSubview(item->contentView());
    if (animated) UIView::beginAnimations("setItems");
    // Called directly, so that the new frames are set inside the animation block.
    layoutSubviews();
    if (animated) UIView::commitAnimations();
}

void ZDRConfiguredBar::setItemHiddenAtIndex(bool hidden, size_t index, bool animated) {
    // Hiding changes only the alpha, so the slot keeps its width and its neighbours stay put. An
    // index past the end or an item without a view is ignored, which lets hideSlot pass neighbours
    // unchecked.
    if (index >= items_.size() || !items_[index]->contentView()) return;
    if (animated) UIView::beginAnimations("setItemHidden");
    items_[index]->contentView()->setAlpha(hidden ? 0 : 1);
    if (animated) UIView::commitAnimations();
}

// Null just removes the old background. A new one follows the bar's size and goes in at index 0,
// behind the item views.
void ZDRConfiguredBar::setBackgroundView(std::shared_ptr<UIView> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (!backgroundView_) return;
    backgroundView_->setFrame(bounds());
    backgroundView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth |
                                         platform::UIViewAutoresizingFlexibleHeight);
    insertSubviewAtIndex(backgroundView_, 0);
}

std::vector<double> ZDRConfiguredBar::slotWidths() const {
    std::vector<double> widths;
    for (const auto& item : items_) widths.push_back(item->absoluteSpacing());
    return widths;
}

// Running sum of the slot widths: 10, 44 and 30 give the origins 0, 10 and 54. These are the
// slots' left edges; a narrower view is centred inside its slot by layoutSubviews.
std::vector<double> ZDRConfiguredBar::itemOrigins() const {
    std::vector<double> origins;
    double x = 0;
    for (double width : slotWidths()) {
        origins.push_back(x);
        x += width;
    }
    return origins;
}

// Places each view in the middle of its slot, rounded down to whole points: a view 30 wide in a
// slot of 51 starting at 100 lands at 110.
void ZDRConfiguredBar::layoutSubviews() {
    const double height = bounds().size.height;
    double x = 0;
    for (const auto& item : items_) {
        const double width = item->absoluteSpacing();
        if (auto view = item->contentView()) {
            CGRect frame = view->frame();
            // A view wider than its slot (the catalogue title shrunk by an overflow) takes the slot's width: drawn
            // in its own width it would cover the buttons on either side and take their touches.
            if (frame.size.width > width) frame.size.width = std::max(width, 0.0);
            frame.origin.x = std::floor(x + (width - frame.size.width) / 2);
            frame.origin.y = std::floor((height - frame.size.height) / 2);
            view->setFrame(frame);
        }
        // Items without a view move x along too; that is how the indent and the spacers make room.
        x += width;
    }
    if (backgroundView_) backgroundView_->setFrame(bounds());
}

void ZDRConfiguredBar::repositionItems() { repositionItems(getOrientation()); }

// Works out the slot widths in three passes: titles go back to their natural width, the remaining
// room is measured, then spacers and titles are adjusted. The first pass must come before
// calculateEmptySpace, which counts the title's slot.
void ZDRConfiguredBar::repositionItems(UIInterfaceOrientation orientation) {
    const auto screen = platform::UIScreen::mainScreen()->bounds().size;
    // The screen's bounds are taken as upright whichever way it is held, so a 768 by 1024 screen
    // gives 1024 in landscape.
    const double available = barIsLandscape(orientation) ? screen.height : screen.width;
    // The title is measured at its own width each time: shrunk by an earlier overflow, it would otherwise keep that
    // width when the room has come back (a turn to landscape, a narrower button in the home slot).
    for (size_t i = 1; i < items_.size(); ++i) {
        auto& item = items_[i];
        if (!item->hasName("catalog_title") || !item->contentView()) continue;
        item->setAbsoluteSpacing(item->naturalWidth());
        CGRect frame = item->contentView()->frame();
        frame.size.width = item->naturalWidth();
        item->contentView()->setFrame(frame);
    }
    const double rest = available - calculateEmptySpace();
    if (items_.size() > 1) {
        // The spacers share what is left: with two spacers each takes half of it.
        size_t spacers = 0;
        for (size_t i = 1; i < items_.size(); ++i)
            if (items_[i]->hasName("spacer")) ++spacers;
        // With 768 available and 368 taken, rest is 400 and two spacers get 200 each. With rest at
        // -40 the spacers get 0 and a title 200 wide gets a slot of 160.
        for (size_t i = 1; i < items_.size(); ++i) {
            auto& item = items_[i];
            if (item->hasName("spacer")) {
                item->setAbsoluteSpacing(static_cast<float>(std::max(rest, 0.0) / double(spacers)));
            } else if (item->hasName("catalog_title") && rest < 0 && item->contentView()) {
                item->setAbsoluteSpacing(static_cast<float>(rest + item->contentView()->frame().size.width));
            }
        }
    }
    setNeedsLayout();
    layoutSubviews();
    // The basket's centre depends on the slots before it, so the host is given a new end point
    // after each change of the widths.
    if (auto host = ConfiguredBarHost::current()) host->setBasketAnimationEndPoint(getAnimationEndPointForOrientation(orientation));
}

// Adds up the room taken, not the room left: every slot except the spacers', plus 2 points.
// Spacers must stay out, as their width is worked out from this sum.
float ZDRConfiguredBar::calculateEmptySpace() const {
    float space = 2;
    for (const auto& item : items_)
        if (!item->hasName("spacer")) space += item->absoluteSpacing();
    return space;
}

// Sums the slots up to the basket, starting at 1: slots of 10 and 44 before a basket of 60 give x
// = 1 + 54 + 30 = 85. y is half the height of the basket's own view, and a bar without a basket
// gives 0, 0.
CGPoint ZDRConfiguredBar::getBasketCenter() const {
    double x = 1;
    for (const auto& item : items_) {
        if (item->hasName("basket")) {
            const double height = item->contentView() ? item->contentView()->frame().size.height : 0;
            return {x + item->absoluteSpacing() / 2.0, height / 2};
        }
        x += item->absoluteSpacing();
    }
    return {0, 0};
}

// Turns a point in the bar into coordinates of the upright screen. On 768 by 1024, x 100 and y 42
// (status bar added) become 100, 42 upright; 668, 982 upside down; 726, 100 landscape left; and
// 42, 924 landscape right.
CGPoint ZDRConfiguredBar::convertPointToScreenCoordinats(CGPoint point, UIInterfaceOrientation orientation) {
    const auto screen = platform::UIScreen::mainScreen()->bounds().size;
    const double w = screen.width, h = screen.height;
    const double x = point.x, y = point.y + kStatusBarHeight;
    switch (orientation) {
    case UIInterfaceOrientation::Portrait: return {x, y};
    case UIInterfaceOrientation::PortraitUpsideDown: return {w - x, h - y};
    case UIInterfaceOrientation::LandscapeLeft: return {w - y, x};
    case UIInterfaceOrientation::LandscapeRight: return {y, h - x};
    default: return {0, 0};
    }
}

// Gives 0, 0 when the bar has no basket shown by a button.
CGPoint ZDRConfiguredBar::getAnimationEndPointForOrientation(UIInterfaceOrientation orientation) const {
    for (const auto& item : items_) {
        if (item->hasName("basket") && std::dynamic_pointer_cast<UIButton>(item->contentView()))
            return convertPointToScreenCoordinats(getBasketCenter(), orientation);
    }
    return {0, 0};
}

UIInterfaceOrientation ZDRConfiguredBar::getOrientation() {
    return platform::UIScreen::mainScreen()->statusBarOrientation();
}

void ZDRConfiguredBar::orientationChanged() {
    const auto orientation = getOrientation();
    if (ConfigLook().boolean(kScopeShop, "iPadLandscapeOnly")) {
        // A landscape-only shop keeps its popover open, but a bar made while the interface was still upright lays
        // itself out for the landscape width when the interface turns, and a turn from one landscape side to the
        // other moves the basket's end point to the other corner of the screen.
        if (!platform::UIInterfaceOrientationIsLandscape(orientation)) return;
        repositionItems(orientation);
        return;
    }
    // The popover points at a button that is about to move, so it is closed before the layout
    // changes.
    if (popover_ && popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(false);
    const long tag = indexForButton("catalog_title");
    auto item = tag >= 0 ? itemAtIndex(static_cast<size_t>(tag)) : nullptr;
    if (item && item->contentView() && title_) {
        auto control = std::dynamic_pointer_cast<platform::UIControl>(item->contentView());
        // Makes the title button anew from its kept text, carrying over whether it was hidden
        // (alpha below 1) and enabled. hideCatalogTitle repositions the items itself, so the other
        // branch is needed only without a title.
        hideCatalogTitle(item->contentView()->alpha() < 1, false, title_, control ? control->isEnabled() : true);
    } else {
        repositionItems(orientation);
    }
}

// ---- Items by name or tag

long ZDRConfiguredBar::indexForButton(const std::string& name) const {
    // Takes the first item of that name. Callers use the result both as a tag and as an index into
    // items_; -1 means there is none and has to be tested before a cast to size_t.
    for (const auto& item : items_)
        if (item->hasName(name)) return item->tag();
    return -1;
}

ZDRConfiguredBarItemPtr ZDRConfiguredBar::itemWithName(const std::string& name) const {
    for (const auto& item : items_)
        if (item->hasName(name)) return item;
    return nullptr;
}

ZDRConfiguredBarItemPtr ZDRConfiguredBar::itemAtIndex(size_t index) const {
    return index < items_.size() ? items_[index] : nullptr;
}

std::optional<std::string> ZDRConfiguredBar::nameOfItemAtIndex(size_t index) const {
    return index < items_.size() ? items_[index]->name() : std::nullopt;
}

// Goes by the tags of the views, so after updateItem has swapped an item the answer is the new
// item's address. An item without a view is not found.
std::optional<std::string> ZDRConfiguredBar::getTargetURL(long tag) const {
    for (const auto& item : items_)
        if (item->contentView() && item->contentView()->tag() == tag) return item->targetURL();
    return std::nullopt;
}

// Sets nothing, only picks the handler. A name not listed here, such as "info", "search" or
// "basket", opens a popover.
ZDRConfiguredBar::Action ZDRConfiguredBar::setAction(const std::string& name) {
    if (name == "home" || name == "logo") return &ZDRConfiguredBar::homeButtonPressed;
    if (name == "back") return &ZDRConfiguredBar::backButtonPressed;
    if (name == "shop") return &ZDRConfiguredBar::shopButtonPressed;
    if (name == "catalog_title") return &ZDRConfiguredBar::catalogTitlePressed;
    if (name == "pdf") return &ZDRConfiguredBar::pdfButtonPressed;
    if (name == "something") return &ZDRConfiguredBar::navigate;
    return &ZDRConfiguredBar::showPopover;
}

// Only returns a value, too. "home" and "shop" share one address; "back", "logo", "catalog_title"
// and unknown names have none.
std::optional<std::string> ZDRConfiguredBar::setTargetURL(const std::string& name) {
    static const std::map<std::string, std::string> paths = {
        {"home", "shop"},           {"shop", "shop"}, {"pdf", "pdf"},   {"account", "account/overview"},
        {"info", "info/overview"},  {"more", "more"}, {"search", "search"}, {"basket", "basket/detail"},
    };
    auto it = paths.find(name);
    if (it == paths.end()) return std::nullopt;
    return barApplicationURL(it->second);
}

// Tells whether an item's popover keeps its own navigation stack between openings. The second
// argument of flag is the answer when there is no configuration or the key is missing: account
// keeps its stack unless told otherwise, more and search only when told to.
bool ZDRConfiguredBar::navigatorIsReusable(const std::string& name) {
    ConfigLook look;
    auto flag = [&](const char* key, bool absent) {
        auto config = look.config();
        if (!config) return absent;
        bool found = false;
        bool value = config->getBoolean(kScopeAccount, key, &found);
        return found ? value : absent;
    };
    if (name == "account") return flag("reuseAccount", true);
    if (name == "more") return flag("reuseMore", false);
    if (name == "search") return flag("reuseSearch", false);
    return false;
}

std::shared_ptr<UIButton> ZDRConfiguredBar::buttonWithName(const std::string& name) {
    return ZDRConfiguredButtonUtil::button(name);
}

// Swaps the item whose view has the tag; without a match nothing changes. The swap is made in a
// copy because setItems still needs the old list to remove the replaced view. The new view must
// carry the same tag, or later lookups by tag will miss it.
void ZDRConfiguredBar::updateItem(const ZDRConfiguredBarItemPtr& item, long tag) {
    auto items = items_;
    for (auto& existing : items) {
        if (existing->contentView() && existing->contentView()->tag() == tag) {
            existing = item;
            setItems(std::move(items), false);
            return;
        }
    }
}

// Draws the button afresh under the old tag. The room is not shared out again here; if the width
// has changed, that takes a call of repositionItems.
void ZDRConfiguredBar::updateItem(const std::string& name) {
    const long tag = indexForButton(name);
    if (tag < 0) return;
    auto button = buttonWithName(name);
    button->setTag(tag);
    connect(*button, setAction(name));
    updateItem(std::make_shared<ZDRConfiguredBarItem>(button, name, setTargetURL(name)), tag);
}

void ZDRConfiguredBar::userLoginStateChanged(bool loggedIn) {
    enablePDFButton(loggedIn);
    basketTotalChanged();
}

void ZDRConfiguredBar::basketTotalChanged() {
    auto item = itemWithName("basket");
    auto button = item ? std::dynamic_pointer_cast<UIButton>(item->contentView()) : nullptr;
    if (!button) return;
    // A fresh button is only the source of the new pictures and width. The placed one stays, and
    // with it its tag, handler, selection and place among an open popover's passthrough views.
    auto drawn = buttonWithName("basket");
    for (auto state : {platform::UIControlStateNormal, platform::UIControlStateHighlighted, platform::UIControlStateSelected})
        button->setImage(drawn->imageForState(state), state);
    auto frame = button->frame();
    frame.size.width = drawn->frame().size.width;
    button->setFrame(frame);
    // The slot follows the new width: a basket growing from 44 to 60 takes 16 points from the
    // spacers in the call below.
    item->setAbsoluteSpacing(static_cast<float>(frame.size.width));
    repositionItems();
}

// Acts on the first item of that name only; if that one has no view, nothing changes.
void ZDRConfiguredBar::setItemHidden(const std::string& name, bool hidden, bool animated) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->hasName(name)) {
            setItemHiddenAtIndex(hidden, i, animated);
            return;
        }
    }
}

void ZDRConfiguredBar::setItemHiddenWithTag(long tag, bool hidden, bool animated) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->contentView() && items_[i]->contentView()->tag() == tag) {
            setItemHiddenAtIndex(hidden, i, animated);
            return;
        }
    }
    // Items without view (the empty divider before the logo) are found by their position.
    if (tag >= 0) setItemHiddenAtIndex(hidden, static_cast<size_t>(tag), animated);
}

// Asks the navigator for the screen behind each address and keeps its root controller. Addresses
// without a map entry are skipped, and one that occurs twice, as with home and shop, ends up as a
// single entry.
void ZDRConfiguredBar::setNavURLs(const std::vector<std::string>& urls) {
    std::map<std::string, std::shared_ptr<platform::UIViewController>> controllers;
    auto& navigator = platform::URLNavigator::shared();
    for (const auto& url : urls) {
        if (!navigator.urlMap().match(url).entry) continue;
        if (auto controller = navigator.controllerForURL(url, barPopoverQuery()))
            controllers[url] = rootControllerForController(controller);
    }
    // Replaced as a whole, so the bar lets go of the controllers of an earlier list.
    viewControllers_ = std::move(controllers);
}

std::shared_ptr<platform::UIViewController> ZDRConfiguredBar::rootControllerForController(
    const std::shared_ptr<platform::UIViewController>& controller) {
    return platform::URLNavigator::shared().rootControllerForController(controller);
}

// ---- Active item

void ZDRConfiguredBar::setControlStates(const std::string& name) {
    // A name not in the bar gives -1, which leaves no button selected.
    activeFullScreenIndex_ = indexForButton(name);
    setGlowEnabled(activeFullScreenIndex_);
}

// Selects the button with this tag and deselects the others in the same pass, so one call moves
// the glow.
void ZDRConfiguredBar::setGlowEnabled(long tag) {
    for (const auto& item : items_) {
        if (auto button = std::dynamic_pointer_cast<UIButton>(item->contentView()))
            button->setSelected(button->tag() == tag);
    }
}

std::optional<std::string> ZDRConfiguredBar::activeFullscreen() const {
    // The stored tag is read as an index, which works because build numbers the items by position.
    if (activeFullScreenIndex_ < 0) return std::nullopt;
    return nameOfItemAtIndex(static_cast<size_t>(activeFullScreenIndex_));
}

// Not a plain query: a match is deselected, so a second call for the same tag returns false until
// the button is selected again.
bool ZDRConfiguredBar::selectedIsVisible(long tag) {
    for (const auto& item : items_) {
        auto button = std::dynamic_pointer_cast<UIButton>(item->contentView());
        if (button && button->isSelected() && button->tag() == tag) {
            button->setSelected(false);
            return true;
        }
    }
    return false;
}

// ---- Touches

void ZDRConfiguredBar::backButtonPressed(UIButton* sender) {
    // True from the delegate means it has dealt with the touch, here and in the other handlers
    // that test it; the default below is then skipped.
    auto d = delegate();
    if (d && d->backButtonPressed(sender)) return;
    dismissVisiblePopoverAnimated(true);
    if (auto nav = platform::URLNavigator::shared().topNavigationController()) nav->popViewControllerAnimated(true);
}

void ZDRConfiguredBar::homeButtonPressed(UIButton* sender) {
    // The state is reset before the delegate is asked, so the shop item glows and no popover
    // counts as active even when the delegate handles the touch. navigateToBasket relies on this.
    activeFullScreenIndex_ = indexForButton("shop");
    activePopOverIndex_ = -1;
    setGlowEnabled(activeFullScreenIndex_);
    auto d = delegate();
    if (d && d->homeButtonPressed(sender)) return;
    dismissVisiblePopoverAnimated(true);
}

void ZDRConfiguredBar::shopButtonPressed(UIButton* sender) {
    auto d = delegate();
    if (d && d->shopButtonPressed(sender)) {
        // Unlike home, the glow moves to the touched button only when the delegate accepts.
        // Otherwise an open popover closes and the earlier full-screen item stays active.
        activePopOverIndex_ = -1;
        activeFullScreenIndex_ = sender ? sender->tag() : -1;
        setGlowEnabled(activeFullScreenIndex_);
        return;
    }
    dismissVisiblePopoverAnimated(true);
}

void ZDRConfiguredBar::pdfButtonPressed(UIButton* sender) {
    auto d = delegate();
    if (d && d->pdfButtonPressed(sender)) {
        // activeFullScreenIndex_ is left as it is: the pdf item does not become the active
        // full-screen item.
        activePopOverIndex_ = -1;
        return;
    }
    dismissVisiblePopoverAnimated(true);
}

// There is no default here: without a delegate a touch on the title does nothing.
void ZDRConfiguredBar::catalogTitlePressed(UIButton* sender) {
    if (auto d = delegate()) d->catalogTitlePressed(sender);
}

void ZDRConfiguredBar::navigate(UIButton* sender) {
    auto d = delegate();
    if (d && d->navigate(sender)) return;
    dismissVisiblePopoverAnimated(true);
    if (!sender) return;
    // Nothing opens for an item without an address.
    if (auto url = getTargetURL(sender->tag())) platform::URLNavigator::shared().openURLAction(platform::URLAction(*url));
}

void ZDRConfiguredBar::navigateToBasket() {
    // Clears the active popover first; with the basket already open, showPopover would otherwise
    // see the same tag and close it.
    homeButtonPressed(nullptr);
    auto item = itemWithName("basket");
    if (auto button = item ? std::dynamic_pointer_cast<UIButton>(item->contentView()) : nullptr) showPopover(button.get());
}

void ZDRConfiguredBar::showFullScreen(const std::string& url) {
    dismissVisiblePopoverAnimated(true);
    platform::URLNavigator::shared().openURLAction(platform::URLAction(url));
}

// Opens the touched item's screen in the one popover the bar keeps, or closes it when that item is
// already active. The screen being left is told first, then the delegate may take over; after that
// come tag and glow, the choice of a navigation controller and the presenting.
void ZDRConfiguredBar::showPopover(UIButton* sender) {
    if (activePopOverIndex_ != -1) userChangedActivePopOver();
    auto d = delegate();
    if (d && d->showPopover(sender)) return;
    if (!sender) return;
    const long tag = sender->tag();
    // Touching the item with tag 3 twice takes the active tag from -1 to 3 and back to -1, and the
    // glow returns to the full-screen item.
    if (tag == activePopOverIndex_) {
        if (popover_ && popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(true);
        activePopOverIndex_ = -1;
        setGlowEnabled(activeFullScreenIndex_);
        return;
    }
    activePopOverIndex_ = tag;
    setGlowEnabled(tag);
    auto url = getTargetURL(tag);
    const std::string name = tag >= 0 ? nameOfItemAtIndex(static_cast<size_t>(tag)).value_or("") : "";
    if (auto host = ConfiguredBarHost::current()) host->passCheckpoint("Popover: " + name);
    // The item is already marked active at this point, even though there is nothing to present for
    // it.
    if (!url) return;

    auto& urlNavigator = platform::URLNavigator::shared();
    auto screen = urlNavigator.urlMap().match(*url).entry ? urlNavigator.controllerForURL(*url, barPopoverQuery()) : nullptr;
    const bool reusable = navigatorIsReusable(name);
    std::shared_ptr<platform::UINavigationController> nav;
    // Reusable items have a navigation controller each, kept under their own name; the others
    // share the one under "default".
    if (reusable) {
        auto it = navigatorLookup_.find(name);
        if (it != navigatorLookup_.end()) nav = it->second;
    } else {
        auto it = navigatorLookup_.find("default");
        if (it != navigatorLookup_.end()) nav = it->second;
    }
    // A kept reusable navigation controller holds on to the screens the user left in it; every other one
    // starts again from the item's screen.
    const bool fresh = !nav;
    if (!nav) nav = platform::UINavigationController::withRoot(std::make_shared<platform::UIViewController>());
    // The blank controller made above stays as the root, so popping to it and pushing leaves just
    // the item's screen above it. A screen that can itself contain controllers is not pushed.
    if ((fresh || !reusable) && screen && !screen->canContainControllers()) {
        nav->popToRootViewControllerAnimated(false);
        nav->pushViewController(screen, false);
    }
    if (!popover_) {
        popover_ = std::make_shared<platform::UIPopoverController>(nav);
        popover_->setDelegate(self());
        if (ConfigLook().boolean(kScopeShop, "useCustomPopoverBackground")) {
            popover_->setPopoverBackgroundViewClass("CustomPopoverBackgroundView");
            CustomPopoverBackgroundView::setCustomButtonAppearance();
        }
    }
    popover_->setContentViewController(nav);
    // Beneath a newly pushed screen lies only the blank root, so a back button would lead to an
    // empty page.
    if (screen) screen->navigationItem()->setHidesBackButton(true, false);
    // The frame of a button placed in the bar is in the bar's coordinates, which is why the bar is
    // passed as the view.
    popover_->presentPopoverFromRect(sender->frame(), self(), platform::UIPopoverArrowDirectionUp, true);
    // Touches on the bar's buttons get through while the popover is open, so one touch switches to
    // another item. The list is made anew each time because updateItem can replace buttons.
    std::vector<std::shared_ptr<UIView>> passthrough;
    for (const auto& item : items_)
        if (std::dynamic_pointer_cast<UIButton>(item->contentView())) passthrough.push_back(item->contentView());
    popover_->setPassthroughViews(std::move(passthrough));
    navigatorLookup_[reusable ? name : "default"] = nav;
}

void ZDRConfiguredBar::dismissVisiblePopoverAnimated(bool animated) {
    // The state is reset even when no popover is visible, so callers need not check first.
    activePopOverIndex_ = -1;
    setGlowEnabled(activeFullScreenIndex_);
    if (popover_ && popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(animated);
}

void ZDRConfiguredBar::userChangedActivePopOver() {
    // Only the popover's top screen is told, and only if it implements PopoverChangeListener.
    // Before the first popover there is no navigator and nothing happens.
    auto nav = navigator();
    auto top = nav ? nav->topViewController() : nullptr;
    if (auto hook = std::dynamic_pointer_cast<PopoverChangeListener>(top)) hook->userChangedActivePopOver();
}

void ZDRConfiguredBar::popoverControllerDidDismissPopover(platform::UIPopoverController& popover) {
    // The screen is told first and the delegate last, so the delegate finds the bar already
    // without an active popover.
    userChangedActivePopOver();
    activePopOverIndex_ = -1;
    setGlowEnabled(activeFullScreenIndex_);
    if (auto d = delegate()) d->popoverControllerDidDismissPopover(popover);
}

std::shared_ptr<platform::UINavigationController> ZDRConfiguredBar::navigator() const {
    return popover_ ? std::dynamic_pointer_cast<platform::UINavigationController>(popover_->contentViewController())
                    : nullptr;
}

// ---- Hiding and showing

void ZDRConfiguredBar::hideSlot(long tag, bool hidden, bool animated) {
    // Needs a tag of 0 or more. With dividers, tag 3 hides or shows item 3 and the divider after
    // it at 4, and makes the one before it at 2 visible in either case. An index past the last
    // item is ignored.
    setItemHiddenWithTag(tag, hidden, animated);
    if (useDividers_) {
        setItemHiddenAtIndex(hidden, static_cast<size_t>(tag + 1), animated);
        if (tag >= 1) setItemHiddenAtIndex(false, static_cast<size_t>(tag - 1), animated);
    }
}

void ZDRConfiguredBar::hideHomeButton(bool hidden, bool animated) {
    const long tag = indexForButton("home");
    if (tag < 0) return;
    auto item = itemAtIndex(static_cast<size_t>(tag));
    // Both items are named "home", so the tag is found whichever is in the slot. The button is put
    // back only when it is not there already, and as its width may differ from the logo's, the
    // room is shared out again.
    if (!hidden && homeButton_ && (!item || item->contentView() != homeButton_)) {
        updateItem(std::make_shared<ZDRConfiguredBarItem>(homeButton_, std::string("home"), setTargetURL("home")), tag);
        repositionItems();
    }
    hideSlot(tag, hidden, animated);
}

void ZDRConfiguredBar::hideCompanyLogo(bool hidden, bool animated) {
    const long tag = indexForButton("home");
    if (tag < 0) return;
    auto item = itemAtIndex(static_cast<size_t>(tag));
    if (!hidden && companyLogo_ && (!item || item->contentView() != companyLogo_)) {
        // The logo's item has no address, so getTargetURL gives none for this tag while the logo
        // is in place.
        updateItem(std::make_shared<ZDRConfiguredBarItem>(companyLogo_, std::string("home"), std::nullopt), tag);
        repositionItems();
    }
    hideSlot(tag, hidden, animated);
}

// With a title, a new button is made for the slot and the text kept in title_ for
// orientationChanged; without one, only the visibility changes and enabled is not used.
void ZDRConfiguredBar::hideCatalogTitle(bool hidden, bool animated, const std::optional<std::string>& title, bool enabled) {
    const long tag = indexForButton("catalog_title");
    if (tag < 0) return;
    if (title) {
        title_ = title;
        auto button = ZDRConfiguredButtonUtil::titleButton("catalog_title", title);
        // The tag has to be set before updateItem, as the button is later found in the slot by it.
        button->setTag(tag);
        button->setEnabled(enabled);
        connect(*button, &ZDRConfiguredBar::catalogTitlePressed);
        updateItem(std::make_shared<ZDRConfiguredBarItem>(button, std::string("catalog_title"), std::nullopt), tag);
        // The new button brings its own natural width, which may overflow the bar; repositionItems
        // then shrinks the title's slot.
        repositionItems();
    }
    hideSlot(tag, hidden, animated);
}

// Hides or shows everything from the left edge to the first spacer: with indent, home, back,
// spacer, title that is indexes 0 to 2. In a bar without a spacer it reaches to the end.
void ZDRConfiguredBar::hideLeft(bool hidden, bool animated) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i > 0 && items_[i]->hasName("spacer")) break;
        setItemHiddenAtIndex(hidden, i, animated);
    }
}

// Called with the login state when the bar is built and at each login change; it does nothing in a
// bar without a pdf item.
void ZDRConfiguredBar::enablePDFButton(bool enabled) {
    auto item = itemWithName("pdf");
    if (auto control = item ? std::dynamic_pointer_cast<platform::UIControl>(item->contentView()) : nullptr)
        control->setEnabled(enabled);
}

}  // namespace config
