/*
 * Runs a tab bar and the content area above it. A tap travels from UITabBarButton through the
 * bar's callback to tapButton() and on to show(), where the selection changes, the views are
 * swapped, the appearance callbacks are sent and the bar is shown or hidden. Tabs beyond the bar's
 * room are reached through a More list, whose rows also end in show(). The state rests on
 * selected_ and showingMore_ together, from which selectedViewController() finds what is on
 * screen. The title functions shrink or shorten tab titles so that they fit their buttons in one
 * shared size.
 */
#include "platform/ui/UITabBarController.h"
#include "platform/ui/TabTitleFit.h"
#include <algorithm>
#include "platform/Log.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/URLNavigator.h"
#include "platform/ui/UIWords.h"
#include "platform/ThreadChecker.h"

namespace platform {

// ---- UITabBarButton and UITabBar

UITabBarButton::UITabBarButton(std::shared_ptr<UITabBarItem> item, std::function<void()> onTap)
    : item_(std::move(item)), onTap_(std::move(onTap)) {
    // The icon is drawn in the middle of the button: a bar that changes its width (a phone turned) draws it anew
    // where the button now is, at its size, not where the last width put it.
    setContentMode(UIViewContentMode::Redraw);
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    label_ = std::make_shared<UILabel>();
    label_->setFont(UIFont::boldSystemFontOfSize(10));
    label_->setTextAlignment(NSTextAlignment::Center);
    label_->setTextColor(UIColor::lightGrayColor());
    label_->setText(item_ ? item_->title() : "");
    addSubview(label_);
}

namespace {
// The appearance is read at each call, so a tint changed later reaches a button the next time it
// is selected or deselected.
UIColorPtr selectedItemColor() {
    auto tint = UITabBar::appearance().tintColor;
    return tint ? tint : UIColor::whiteColor();
}
// Used when a bar is made and again when its own tint is cleared.
UIColorPtr barColor() {
    auto tint = UITabBar::appearance().barTintColor;
    return tint ? tint : UIColor::colorWithWhite(0.1);
}
}  // namespace

void UITabBarButton::setSelected(bool selected) {
    selected_ = selected;
    label_->setTextColor(selected ? selectedItemColor() : UIColor::lightGrayColor());
    setBackgroundColor(selected ? UIColor::colorWithWhite(1, 0.15) : UIColor::clearColor());
    // The icon depends on selected_ as well, and it is painted by drawRect(), so new label and
    // background colours alone would leave the old icon standing.
    setNeedsDisplay();
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the title's last word starts when that word is a number: digits first and last, with separators
// between them (",", ".", "’", a narrow space); npos otherwise.
size_t numberStart(const std::string& title) {
    // "Euro 12,345.67" has its last space at 4, so the number starts at 5. A title without spaces
    // is examined from its beginning.
    size_t start = title.rfind(' ');
    start = start == std::string::npos ? 0 : start + 1;
    // The size check comes first because an empty title has no last character to read; it also
    // turns away a title that ends in a space.
    if (start >= title.size() || !isDigit(title[start]) || !isDigit(title.back())) return std::string::npos;
    for (size_t i = start; i < title.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(title[i]);
        // The typographic apostrophe and the narrow space take several bytes in UTF-8, all of them
        // 0x80 or above, so such bytes are let through without being decoded.
        if (c < 0x80 && !isDigit(title[i]) && c != ',' && c != '.' && c != '\'') return std::string::npos;
    }
    return start;
}

// The title without the separators of the thousands of its number ("Euro 12,345.67" becomes "Euro 12345.67"):
// every separator but the last, when the last stands before the cents (one or two digits) and each earlier one
// before three digits; the title as it is otherwise (a number without decimals leaves no way to tell them).
std::string withoutThousandsSeparators(const std::string& title) {
    size_t start = numberStart(title);
    if (start == std::string::npos) return title;
    // Digits and separators alternate: "12,345.67" gives the groups 12, 345, 67 and the separators
    // "," and ".". A separator of several bytes is gathered into one entry, since a new entry
    // starts only after another group of digits.
    std::vector<std::string> groups(1), separators;
    for (size_t i = start; i < title.size(); ++i) {
        if (isDigit(title[i])) {
            if (groups.size() == separators.size()) groups.emplace_back();
            groups.back() += title[i];
        } else {
            if (separators.size() < groups.size()) separators.emplace_back();
            separators.back() += title[i];
        }
    }
    // "12,345" has a single separator and "1,234,567" ends in three digits, so both come back
    // unchanged.
    if (separators.size() < 2 || groups.back().size() > 2) return title;
    // The first group may have any length and the last was checked above, so only those between
    // must have three digits: "1,23,456.78" is left alone.
    for (size_t i = 1; i + 1 < groups.size(); ++i)
        if (groups[i].size() != 3) return title;
    std::string plain = title.substr(0, start);
    for (size_t i = 0; i + 1 < groups.size(); ++i) plain += groups[i];
    return plain + separators.back() + groups.back();
}

}  // namespace

FittedTabTitle fitTabTitle(const std::string& title, const UIFontPtr& font, double width) {
    FittedTabTitle fitted{title, font};
    // A button not yet given a width has nothing to fit into, so the title and font come back
    // untouched.
    if (!font || width <= 0) return fitted;
    const bool amount = numberStart(title) != std::string::npos;
    std::vector<std::string> forms{title};
    if (amount)
        if (auto plain = withoutThousandsSeparators(title); plain != title) forms.push_back(plain);
    const double smallest = amount ? kTabTitleMinimumAmountFontSize : kTabTitleMinimumFontSize;
    // An amount is written as every other screen writes money, with its thousands' separators, at any size that
    // holds it; only where none does is it written without them.
    for (const auto& form : forms) {
        // Sizes are tried from the largest down and the first that fits is returned. The starting
        // size reuses the caller's font object instead of asking for another.
        for (double size = font->pointSize();;) {
            auto sized = size == font->pointSize() ? font : font->fontWithSize(size);
            if (sizeWithFont(form, sized).width <= width) return {form, sized};
            // Remembers the latest try, so when nothing fits the result is the last form at the
            // smallest size reached.
            fitted = {form, sized};
            // Whole points down to the usual smallest size, then half points for an amount.
            double next = size - (size > kTabTitleMinimumFontSize ? 1 : 0.5);
            // If the usual minimum were 8 and the one for amounts 6.5, a font of 10 would be tried
            // at 10, 9, 8, 7.5, 7 and 6.5 for an amount, but at 10, 9 and 8 for other titles.
            if (next < smallest) break;
            size = next;
        }
    }
    if (amount) return fitted;  // cut by its label rather than shown without its currency
    fitted.text = title;
    auto fits = [&] { return sizeWithFont(fitted.text, fitted.font).width <= width; };
    // Words are dropped from the front, at the smallest size: "My Favourite Shops" becomes
    // "Favourite Shops", then "Shops". A single word that is still too wide is kept whole, which
    // also ends the loop.
    for (size_t space; !fits() && (space = fitted.text.find(' ')) != std::string::npos;)
        fitted.text.erase(0, space + 1);
    return fitted;
}

// Fits each title by itself and takes the smallest resulting size: titles that fit at 10, 9 and 8
// all get 8. With no titles the given font is returned.
UIFontPtr tabTitlesFont(const std::vector<std::string>& titles, const UIFontPtr& font, double width) {
    if (!font) return font;
    UIFontPtr shared = font;
    for (const auto& title : titles) {
        auto fitted = fitTabTitle(title, font, width);
        if (fitted.font && fitted.font->pointSize() < shared->pointSize()) shared = fitted.font;
    }
    return shared;
}

UIFontPtr UITabBar::titleFont(double width) const {
    std::vector<std::string> titles;
    for (const auto& item : items_) titles.push_back(item ? item->title() : std::string());
    // Each button asks for this font in its own layout, and the buttons are equally wide, so the
    // measuring is done once and repeated only after a title or the width has changed. An item
    // that is null counts as an empty title, here as in the button.
    if (!titleFont_ || width != titleFontWidth_ || titles != titleFontTitles_) {
        titleFont_ = tabTitlesFont(titles, UIFont::boldSystemFontOfSize(10), width);
        titleFontWidth_ = width;
        titleFontTitles_ = std::move(titles);
    }
    return titleFont_;
}

void UITabBarButton::layoutSubviews() {
    CGRect b = bounds();
    constexpr double kSide = 2;
    const double width = b.size.width - 2 * kSide;
    // The bar's titles share one size: the largest at which each fits.
    auto bar = std::dynamic_pointer_cast<UITabBar>(superview());
    // Fitting again from the shared size settles the text: a title that was too wide even at its
    // smallest size loses words here, and an amount may lose its thousands' separators. A button
    // outside a bar starts from the bold font of 10.
    auto fitted = fitTabTitle(item_ ? item_->title() : "", bar ? bar->titleFont(width) : UIFont::boldSystemFontOfSize(10), width);
    label_->setText(fitted.text);
    label_->setFont(fitted.font);
    // The label is 14 high and ends 2 points above the bottom edge. The width is held at zero for
    // a button narrower than its two margins.
    label_->setFrame(CGRectMake(kSide, b.size.height - 16, std::max(0.0, b.size.width - 2 * kSide), 14));
}

void UITabBarButton::drawRect(const CGRect&) {
    // The icon: the item's image when it has one, else a plain square in the label's colour.
    auto* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    CGRect b = bounds();
    // Centred across the button: one 64 wide puts the icon at x 19 to 45.
    CGRect icon = CGRectMake((b.size.width - 26) / 2, 5, 26, 26);
    // A selected item without a selected image falls back to its ordinary one.
    auto image = item_ ? (selected_ && item_->selectedImage() ? item_->selectedImage() : item_->image()) : nullptr;
    if (image) {
        context->drawImage(icon, image);
        return;
    }
    auto tint = UITabBar::appearance().tintColor;
    context->setFillColor(selected_ ? (tint ? tint : UIColor::colorWithRed(0.2, 0.6, 1)) : UIColor::grayColor());
    context->fillRect(icon);
}

// The tap counts when a finger lifts inside the button, so sliding off before lifting does
// nothing. Returning after the first such touch keeps two fingers lifted together from selecting
// twice.
void UITabBarButton::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    for (auto& t : touches)
        if (pointInside(t->locationInView(this), nullptr) && onTap_) {
            onTap_();
            return;
        }
}

UITabBarAppearance& UITabBar::appearance() {
    static UITabBarAppearance shared;
    return shared;
}

// Assigns into the one shared object instead of replacing it, so references obtained from
// appearance() stay valid.
void UITabBar::resetAppearance() { appearance() = UITabBarAppearance(); }

UITabBar::UITabBar(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(barColor());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
}

// Replaces all buttons with new ones. Each carries its position in its callback, so a tap reports
// an index into this list of items.
void UITabBar::setItems(std::vector<std::shared_ptr<UITabBarItem>> items, std::function<void(size_t)> onTap) {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    items_ = std::move(items);
    for (size_t i = 0; i < items_.size(); ++i) {
        auto button = std::make_shared<UITabBarButton>(items_[i], [onTap, i] {
            if (onTap) onTap(i);
        });
        buttons_.push_back(button);
        addSubview(button);
    }
    // A selection beyond the new items is dropped: index 4 with three items becomes -1. A valid
    // one is applied again below, because the new buttons start out unselected.
    if (selected_ >= static_cast<long>(items_.size())) selected_ = -1;
    setSelectedIndex(selected_);
    setNeedsLayout();
    layoutIfNeeded();
}

std::shared_ptr<UITabBarItem> UITabBar::selectedItem() const {
    // setSelectedIndex() stores whatever it is given, -1 included, so the range is checked here.
    return selected_ >= 0 && selected_ < static_cast<long>(items_.size()) ? items_[selected_] : nullptr;
}

// Changes how the buttons look and calls nobody back; a tap is reported through onTap instead.
// With -1 no button is lit.
void UITabBar::setSelectedIndex(long index) {
    selected_ = index;
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setSelected(static_cast<long>(i) == index);
}

void UITabBar::setTintColor(UIColorPtr tint) {
    tint_ = std::move(tint);
    setBackgroundColor(tint_ ? tint_ : barColor());
}

void UITabBar::layoutSubviews() {
    // Without buttons there is no count to divide the width by.
    if (buttons_.empty()) return;
    CGRect b = bounds();
    // A bar 320 wide with five buttons gives each a share of 64: the first button spans 2 to 62
    // and the second 66 to 126, a gap of 4 between neighbours.
    double w = b.size.width / static_cast<double>(buttons_.size());
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame(CGRectMake(w * static_cast<double>(i) + 2, 1, w - 4, b.size.height - 2));
}

// ---- the More list

std::vector<std::shared_ptr<UIViewController>> UIMoreListController::controllers() const {
    // The last button of a full bar is More, so the list starts with the tab that would have stood
    // there. Were kMaxButtons 5, seven tabs would give the rows tabs 4, 5 and 6.
    auto owner = owner_.lock();
    if (!owner || !owner->hasMore()) return {};
    return {owner->tabs_.begin() + (UITabBarController::kMaxButtons - 1), owner->tabs_.end()};
}

void UIMoreListController::selectRow(size_t row) {
    auto owner = owner_.lock();
    auto list = controllers();
    if (!owner || row >= list.size()) return;
    // Turns the row back into a tab index by adding the tabs that have buttons of their own. The
    // choice counts as the user's, so the delegate may refuse it, and the More button stays lit.
    owner->show(static_cast<long>(UITabBarController::kMaxButtons - 1 + row), true, true);
}

void UIMoreListController::loadView() {
    UIViewController::loadView();
    rebuildRows();
}

void UIMoreListController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The tabs or their titles may have changed since the rows were last built, so they are made
    // anew at each appearance.
    rebuildRows();
}

void UIMoreListController::rebuildRows() {
    // Asking for the view would load it; loadView() builds the rows when the time comes.
    if (!isViewLoaded()) return;
    auto v = view();
    while (!v->subviews().empty()) v->subviews().back()->removeFromSuperview();
    double y = 0;
    for (auto& c : controllers()) {
        // Rows are 44 high with a line on their last point: the first row covers 0 to 44 with its
        // line at 43, the second starts at 44 with its line at 87.
        auto row = std::make_shared<UILabel>(CGRectMake(15, y, v->bounds().size.width - 30, 44));
        row->setText(c->tabBarItem()->title());
        row->setFont(UIFont::boldSystemFontOfSize(17));
        v->addSubview(row);
        auto line = std::make_shared<UIView>(CGRectMake(0, y + 43, v->bounds().size.width, 1));
        line->setBackgroundColor(UIColor::lightGrayColor());
        v->addSubview(line);
        y += 44;
    }
}

// ---- the tab controller

namespace {
// The tab controller's own view. Its layout pass puts the content area and the bar back where the bar's state
// says, so a frame set on them from outside (a subclass sizing the content as it appears, for a bar it takes
// as shown) lasts only until the next pass: a screen that hides the bar keeps the whole height.
class TabControllerView : public UIView {
public:
    TabControllerView(const CGRect& frame, std::function<void()> layout) : UIView(frame), layout_(std::move(layout)) {}
    // Reports the base class's name, so whoever looks at class names sees an ordinary view.
    std::string className() const override { return "UIView"; }
    void layoutSubviews() override {
        UIView::layoutSubviews();
        layout_();
    }

private:
    std::function<void()> layout_;
};
}  // namespace

void UITabBarController::loadView() {
    // The controller owns this view and the view owns the callback, so a strong pointer in it
    // would keep both alive for good.
    std::weak_ptr<UITabBarController> weakSelf = std::static_pointer_cast<UITabBarController>(selfPtr());
    auto v = std::make_shared<TabControllerView>(rootViewFrame(wantsFullScreenLayout()), [weakSelf] {
        if (auto self = weakSelf.lock()) self->layoutContent();
    });
    v->setBackgroundColor(UIColor::whiteColor());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(v);
    // Called for its effect of creating transition_, which the next line uses directly.
    transitionView();
    v->addSubview(transition_);
    v->addSubview(tabBar());
    // Sizes the content area before the shown controller's view is given its bounds.
    layoutContent();
    if (auto shown = shownController()) {
        auto content = shown->view();
        content->setFrame(transition_->bounds());
        content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        transition_->addSubview(content);
    }
}

void UITabBarController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Whatever is sized while the tabs appear, the next layout pass lays them out by the bar's state.
    if (isViewLoaded()) view()->setNeedsLayout();
}

const std::shared_ptr<UITabBar>& UITabBarController::tabBar() {
    SC_ASSERT_MAIN_THREAD();
    if (!bar_) {
        // bar_ has to be set before rebuildBar(), which returns at once without a bar. The width
        // of 320 is provisional; layoutContent() sets the real one.
        bar_ = std::make_shared<UITabBar>(CGRectMake(0, 0, 320, UITabBar::kHeight));
        rebuildBar();
    }
    return bar_;
}

const std::shared_ptr<UIView>& UITabBarController::transitionView() {
    SC_ASSERT_MAIN_THREAD();
    if (!transition_) {
        transition_ = std::make_shared<UIView>();
        transition_->setBackgroundColor(UIColor::whiteColor());
        transition_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    return transition_;
}

CGRect UITabBarController::contentFrame() const {
    SC_ASSERT_MAIN_THREAD();
    // Checked first, so that asking for the frame does not load the view.
    if (!isViewLoaded()) return CGRectZero;
    CGRect b = const_cast<UITabBarController*>(this)->view()->bounds();
    double bar = barHidden_ ? 0 : UITabBar::kHeight;
    return CGRectMake(0, 0, b.size.width, std::max(0.0, b.size.height - bar));
}

void UITabBarController::layoutContent() {
    if (!isViewLoaded()) return;
    CGRect b = view()->bounds();
    transitionView()->setFrame(contentFrame());
    // A hidden bar keeps its frame at the bottom while the content area takes the full height, so
    // showing it again needs no other position.
    tabBar()->setFrame(CGRectMake(0, b.size.height - UITabBar::kHeight, b.size.width, UITabBar::kHeight));
    tabBar()->setHidden(barHidden_);
    tabBar()->layoutIfNeeded();
}

std::vector<CGRect> UITabBarController::tabBarButtonFrames() {
    SC_ASSERT_MAIN_THREAD();
    std::vector<CGRect> out;
    for (auto& b : tabBar()->buttons()) out.push_back(b->frame());
    return out;
}

void UITabBarController::setTabBarHidden(bool hidden, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (barHidden_ == hidden) return;
    // Set before layoutContent(), which reads it. In the animated case the layout runs between
    // begin and commit, so that its frame changes belong to the animation.
    barHidden_ = hidden;
    if (animated) {
        UIView::beginAnimations(hidden ? "hideTabBar" : "showTabBar");
        UIView::setAnimationDuration(UIViewController::kPushDuration);
        layoutContent();
        UIView::commitAnimations();
    } else {
        layoutContent();
    }
}

void UITabBarController::updateTabBarVisibility(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    auto shown = shownController();
    auto nav = std::dynamic_pointer_cast<UINavigationController>(shown);
    bool hide = false;
    // The flag counts for a pushed screen and not for the root: a stack of one shows the bar
    // whatever its controller says. A shown controller that is no navigation controller keeps the
    // bar too.
    if (nav)
        if (auto top = nav->topViewController()) hide = top->hidesBottomBarWhenPushed() && nav->viewControllers().size() > 1;
    setTabBarHidden(hide, animated);
}

std::shared_ptr<UINavigationController> UITabBarController::moreNavigationController() {
    SC_ASSERT_MAIN_THREAD();
    // Made on first need. The list gets this controller as its owner and locks it on each use, so
    // it can outlive the tabs and then simply has no rows.
    if (!more_) {
        auto list = std::make_shared<UIMoreListController>(std::static_pointer_cast<UITabBarController>(selfPtr()));
        list->setTitle(uiWord("more_tabs", "More"));
        more_ = UINavigationController::withRoot(list);
        more_->tabBarItem()->setTitle(uiWord("more_tabs", "More"));
    }
    return more_;
}

void UITabBarController::rebuildBar() {
    if (!bar_) return;
    std::vector<std::shared_ptr<UITabBarItem>> items;
    // Were kMaxButtons 5, seven tabs would give four buttons of their own and More as the fifth,
    // while three tabs would give three buttons.
    size_t buttons = hasMore() ? kMaxButtons - 1 : tabs_.size();
    for (size_t i = 0; i < buttons; ++i) items.push_back(tabs_[i]->tabBarItem());
    if (hasMore()) items.push_back(moreNavigationController()->tabBarItem());
    std::weak_ptr<UITabBarController> weakSelf = std::static_pointer_cast<UITabBarController>(selfPtr());
    bar_->setItems(items, [weakSelf](size_t i) {
        if (auto self = weakSelf.lock()) self->tapButton(i);
    });
    bar_->setSelectedIndex(showingMore_ ? static_cast<long>(kMaxButtons - 1) : selected_);
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool) {
    SC_ASSERT_MAIN_THREAD();
    auto self = selfPtr();
    // Taken before tabs_ changes, because the shown controller is found through an index into it.
    auto oldShown = shownController();
    // Controllers that are also in the new list keep their parent, so staying a tab does not
    // detach them.
    for (auto& c : tabs_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) c->removeFromParentViewController();
    tabs_.clear();
    for (auto& c : controllers) {
        // Nulls and repeats are dropped, keeping the first place of each: {A, null, B, A} becomes
        // {A, B}.
        if (!c || std::find(tabs_.begin(), tabs_.end(), c) != tabs_.end()) continue;
        if (c->parentViewController() != self) addChildViewController(c);
        tabs_.push_back(c);
    }
    if (hasMore()) addChildViewController(moreNavigationController());
    // Keep the selected controller when it is still a tab, else select the first.
    long index = -1;
    // The controller is looked up by identity, so it stays selected when its position changes. The
    // More list is not among the tabs, so if it was showing, the first tab is selected.
    if (oldShown) {
        auto it = std::find(tabs_.begin(), tabs_.end(), oldShown);
        if (it != tabs_.end()) index = it - tabs_.begin();
    }
    if (index < 0 && !tabs_.empty()) index = 0;
    selected_ = -2;  // forces the change below
    showingMore_ = false;
    if (bar_) rebuildBar();
    // The old tab's view leaves the content area.
    if (oldShown && oldShown->isViewLoaded() && transition_ && oldShown->view()->superview() == transition_) {
        bool visible = appearanceState() == UIAppearanceState::Appeared;
        if (index < 0 || tabs_[index] != oldShown) {
            if (visible) oldShown->beginAppearanceTransition(false, false);
            oldShown->view()->removeFromSuperview();
            if (visible) oldShown->endAppearanceTransition();
        }
    }
    selected_ = -1;
    // Not marked as the user's choice, so the delegate is not asked. With no tabs left nothing is
    // selected and the bar is emptied.
    if (index >= 0) show(index, false, false);
    else if (bar_) rebuildBar();
}

void UITabBarController::setTabURLs(const std::vector<std::string>& urls, URLNavigator* navigator) {
    SC_ASSERT_MAIN_THREAD();
    auto& nav = navigator ? *navigator : URLNavigator::shared();
    std::vector<std::shared_ptr<UIViewController>> controllers;
    for (auto& url : urls) {
        auto c = nav.controllerForURL(url);
        // A tab left out moves the later ones forward: if the second of three addresses gives no
        // controller, the third becomes tab 1.
        if (!c) {
            // So that a bar with fewer tabs than it was given is explained in the log.
            SC_LOG_WNG("tab " + url + " left out: its screen cannot be made (not built yet)");
            continue;
        }
        controllers.push_back(nav.rootControllerForController(c));
    }
    setViewControllers(std::move(controllers));
}

bool UITabBarController::addSubcontroller(const std::shared_ptr<UIViewController>& controller, bool animated,
                                          int transition) {
    // A controller that is itself a tab is selected rather than pushed. Anything else is handed to
    // the selected controller, and false comes back when there is none or it declines.
    if (std::find(tabs_.begin(), tabs_.end(), controller) != tabs_.end()) {
        setSelectedViewController(controller);
        return true;
    }
    auto selected = selectedViewController();
    return selected && selected->addSubcontroller(controller, animated, transition);
}

void UITabBarController::bringControllerToFront(const std::shared_ptr<UIViewController>& controller, bool) {
    setSelectedViewController(controller);
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const {
    SC_ASSERT_MAIN_THREAD();
    // More with a negative selected_ means the list itself is showing. More with an index means a
    // tab opened from the list, and then that tab is the answer.
    if (showingMore_ && selected_ < 0) return more_;
    return selected_ >= 0 && selected_ < static_cast<long>(tabs_.size()) ? tabs_[selected_] : nullptr;
}

std::shared_ptr<UIViewController> UITabBarController::shownController() const { return selectedViewController(); }

void UITabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    // The null check matters because more_ is null until first needed; without it a null
    // controller would match and open More.
    if (controller && controller == more_) {
        show(-1, true, false);
        return;
    }
    auto it = std::find(tabs_.begin(), tabs_.end(), controller);
    if (it != tabs_.end()) setSelectedIndex(it - tabs_.begin());
}

void UITabBarController::setSelectedIndex(long index) {
    SC_ASSERT_MAIN_THREAD();
    if (index < 0 || index >= static_cast<long>(tabs_.size())) return;
    show(index, false, false);
}

void UITabBarController::tapButton(size_t index) {
    SC_ASSERT_MAIN_THREAD();
    // Tested before the tab lookup, since a tab with this same index exists when there is a More
    // list and would be opened instead.
    if (hasMore() && index == kMaxButtons - 1) {
        show(-1, true, true);
        return;
    }
    if (index < tabs_.size()) show(static_cast<long>(index), false, true);
}

// Every change of tab ends here. A negative index means the More list; any other must be a valid
// index into tabs_, which the callers check, as it is used unchecked. byUser brings in the
// delegate.
void UITabBarController::show(long index, bool more, bool byUser) {
    SC_ASSERT_MAIN_THREAD();
    std::shared_ptr<UIViewController> target = index < 0 ? moreNavigationController() : tabs_[index];
    if (byUser)
        if (auto d = delegate(); d && !d->tabBarControllerShouldSelectViewController(*this, target)) return;
    auto oldShown = shownController();
    // Choosing More returns to the list itself, whatever was pushed on its navigation controller
    // before.
    if (index < 0 && more_) more_->popToRootViewControllerAnimated(false);
    selected_ = index;
    // A tab without a button of its own lights More even when selected from code: were kMaxButtons
    // 5, tab 5 would light button 4.
    showingMore_ = more || (hasMore() && index >= static_cast<long>(kMaxButtons - 1));
    auto newShown = shownController();
    if (bar_) bar_->setSelectedIndex(showingMore_ ? static_cast<long>(kMaxButtons - 1) : selected_);
    // Tapping the tab already shown moves no views and sends no appearance callbacks, but the
    // delegate is still told of the selection below.
    if (oldShown != newShown) {
        bool visible = appearanceState() == UIAppearanceState::Appeared;
        bool appearing = appearanceState() == UIAppearanceState::Appearing;
        if (isViewLoaded()) {
            if (oldShown && oldShown->isViewLoaded() && oldShown->view()->superview() == transition_)
                oldShown->view()->removeFromSuperview();
            if (newShown) {
                auto content = newShown->view();
                content->setFrame(transition_->bounds());
                content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
                transition_->addSubview(content);
            }
        }
        if (visible || appearing) {
            if (oldShown) oldShown->beginAppearanceTransition(false, false);
            if (newShown) newShown->beginAppearanceTransition(true, false);
            if (oldShown) oldShown->endAppearanceTransition();
            // While the tab controller is itself still appearing, the new tab's appearance is
            // begun but not ended here, as the container has not finished appearing either.
            if (newShown && visible) newShown->endAppearanceTransition();
        }
    }
    // The new tab may have a pushed screen on top that hides the bar, or may need it back, so this
    // is decided anew at each selection.
    updateTabBarVisibility(false);
    if (byUser)
        if (auto d = delegate()) d->tabBarControllerDidSelectViewController(*this, target);
}

std::vector<std::shared_ptr<UIViewController>> UITabBarController::childViewControllersForAppearance() const {
    if (auto shown = shownController()) return {shown};
    return {};
}

bool UITabBarController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
    // The shown tab decides which orientations are allowed; the base class answers when there is
    // none.
    if (auto shown = shownController()) return shown->shouldAutorotateToInterfaceOrientation(orientation);
    return UIViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

}  // namespace platform
