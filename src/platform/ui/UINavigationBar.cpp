#include "platform/ui/UINavigationBar.h"
#include <algorithm>
#include <cmath>
#include <string_view>
#include "platform/ui/BarItemGlyphView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIWords.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {
constexpr double kBarMargin = 5;
constexpr double kButtonPadding = 10;
constexpr double kTitleFontSize = 20, kTitleMinimumFontSize = 12;
UIFontPtr buttonFont() { return UIFont::boldSystemFontOfSize(12); }

// Whether each word of a title, in that font, fits the room on its own: only then can the title wrap onto a
// second line between its words instead of breaking one of them between its letters.
bool navigationTitleWordsFitRoom(std::string_view title, const UIFontPtr& font, double room) {
    size_t at = 0;
    while (at < title.size()) {
        size_t end = title.find_first_of(" \t\n", at);
        if (end == std::string_view::npos) end = title.size();
        if (end > at && sizeWithFont(title.substr(at, end - at), font).width > room) return false;
        at = end + 1;
    }
    return true;
}

// The view of a bar button that shows its item's image (before the title when it has both), taken from the
// item at every layout, so that an image the item's own action changes shows at once.
class BarItemImageView : public UIImageView {
public:
    BarItemImageView() { setContentMode(UIViewContentMode::ScaleAspectFit); }
};

// The application's background picture for the button, by state; none for plain items and spaces.
std::shared_ptr<const UIImage> appearanceImage(const UIBarButtonItem* item, bool back, bool highlighted) {
    if (!item || (item->style() == UIBarButtonItemStyle::Plain && !back)) return nullptr;
    if (item->systemItem() == UIBarButtonSystemItem::FlexibleSpace ||
        item->systemItem() == UIBarButtonSystemItem::FixedSpace)
        return nullptr;
    return back ? UIBarButtonItem::appearanceBackButtonBackgroundImage(highlighted)
                : UIBarButtonItem::appearanceBackgroundImage(highlighted);
}
}  // namespace

UIColorPtr defaultBarColor() { return UIColor::colorWithRed(0.43, 0.52, 0.64); }
UIColorPtr defaultBarTextColor() { return UIColor::whiteColor(); }

namespace {
// Perceived brightness of a colour, 0..1 (a pattern colour counts as dark).
double brightness(const UIColorPtr& colour) {
    auto c = colour->rgba();
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
}
}  // namespace

UIColorPtr barTextColorFor(const UIColorPtr& barColour) {
    if (!barColour || barColour->alpha() < 0.5 || brightness(barColour) < 0.6) return defaultBarTextColor();
    static const UIColorPtr dark = UIColor::colorWithWhite(0.2);
    return dark;
}

bool barTextNeedsColour(const UIColorPtr& text, const UIColorPtr& barColour) {
    if (!text || !barColour) return false;
    return std::abs(brightness(text) - brightness(barColour)) < 0.25;
}

// ---- UIBarButtonView

UIBarButtonView::UIBarButtonView(std::shared_ptr<UIBarButtonItem> item, bool isBackButton)
    : item_(std::move(item)), back_(isBackButton) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    if (item_ && item_->customView()) {
        addSubview(item_->customView());
        return;
    }
    label_ = std::make_shared<UILabel>();
    label_->setFont(buttonFont());
    label_->setTextAlignment(NSTextAlignment::Center);
    label_->setTextColor(defaultBarTextColor());
    if (item_) label_->setText(back_ ? "< " + item_->title() : item_->title());
    if (auto image = appearanceImage(item_.get(), back_, false)) {
        background_ = std::make_shared<UIImageView>(image);
        addSubview(background_);
    } else {
        layer()->setCornerRadius(4);
    }
    addSubview(std::make_shared<BarItemImageView>());
    addSubview(label_);
    if (auto glyph = makeBarItemGlyphView(item_.get())) {
        addSubview(glyph);
        // Read by the glyph's name, as a titled button is read by its title.
        if (accessibilityLabel().empty()) setAccessibilityLabel(barItemGlyphName(item_->systemItem()));
    }
    showEnabledState();
}

void UIBarButtonView::showEnabledState() {
    if (!item_ || item_->customView() || back_) return;
    setAlpha(item_->isEnabled() ? 1.0 : kDisabledAlpha);
}

namespace {
constexpr double kBarImageHeight = 24;
constexpr double kBarImageGap = 4;

// The size an item's image is shown at on a bar: its own, scaled down to the bar's image height.
CGSize barImageSize(const UIBarButtonItem* item) {
    auto image = item ? item->image() : nullptr;
    if (!image) return {};
    CGSize size = image->size();
    if (size.height <= 0 || size.width <= 0) return {};
    double scale = std::min(1.0, kBarImageHeight / size.height);
    return {std::ceil(size.width * scale), std::ceil(size.height * scale)};
}
}  // namespace

double UIBarButtonView::preferredWidth() const {
    if (!item_) return 0;
    if (item_->customView()) return item_->customView()->frame().size.width;
    if (item_->width() > 0) return item_->width();
    if (item_->systemItem() == UIBarButtonSystemItem::FlexibleSpace ||
        item_->systemItem() == UIBarButtonSystemItem::FixedSpace)
        return item_->width();
    double title = sizeWithFont(label_ ? label_->text() : item_->title(), buttonFont()).width;
    double image = barImageSize(item_.get()).width;
    return image + (image > 0 && title > 0 ? kBarImageGap : 0) + title + 2 * kButtonPadding;
}

void UIBarButtonView::setTint(const UIColorPtr& tint, const UIColorPtr& barColour) {
    bool space = item_ && (item_->systemItem() == UIBarButtonSystemItem::FlexibleSpace ||
                           item_->systemItem() == UIBarButtonSystemItem::FixedSpace);
    if (space) return;
    if (!label_) {
        // A label of the caller's on the bar keeps its colour unless it could not be read there.
        auto custom = item_ ? std::dynamic_pointer_cast<UILabel>(item_->customView()) : nullptr;
        if (custom && barTextNeedsColour(custom->textColor(), barColour)) custom->setTextColor(barTextColorFor(barColour));
        return;
    }
    auto colour = item_ && item_->tintColor() ? item_->tintColor() : tint;
    if ((item_ && item_->style() == UIBarButtonItemStyle::Plain && !back_) || background_) {
        setBackgroundColor(UIColor::clearColor());
        // Drawn on the bar itself (or on the application's button picture, which is made for the bar).
        label_->setTextColor(barTextColorFor(barColour));
    } else {
        setBackgroundColor(colour ? colour : UIColor::colorWithWhite(0, 0.2));
        layer()->setBorderWidth(1);
        layer()->setBorderColor(UIColor::colorWithWhite(0, 0.3));
        label_->setTextColor(barTextColorFor(colour ? colour : barColour));
    }
}

void UIBarButtonView::layoutSubviews() {
    if (background_) background_->setFrame(bounds());
    if (label_) label_->setFrame(bounds());
    std::shared_ptr<UIImageView> image;
    for (const auto& sub : subviews())
        if (auto found = std::dynamic_pointer_cast<BarItemImageView>(sub)) image = found;
    if (image) {
        CGSize size = barImageSize(item_.get());
        image->setImage(size.width > 0 ? item_->image() : nullptr);
        image->setHidden(size.width <= 0);
        CGRect b = bounds();
        bool titled = label_ && !label_->text().empty();
        double x = titled ? kButtonPadding : (b.size.width - size.width) / 2;
        image->setFrame(CGRectMake(std::round(x), std::round((b.size.height - size.height) / 2), size.width, size.height));
        if (titled && size.width > 0) {
            double left = x + size.width + kBarImageGap;
            label_->setFrame(CGRectMake(left, 0, std::max(0.0, b.size.width - left - kButtonPadding), b.size.height));
        }
    }
    if (item_ && item_->customView()) {
        auto size = item_->customView()->frame().size;
        item_->customView()->setFrame(CGRectMake(0, (bounds().size.height - size.height) / 2, size.width, size.height));
    }
}

void UIBarButtonView::press() {
    if (backHandler_) {
        backHandler_();
        return;
    }
    if (!item_) return;
    // The action may take this view off its bar; it stays alive until the end here.
    auto self = weak_from_this().lock();
    auto item = item_;
    auto image = item->image();
    item->press();
    // An action that changes its own item's image (a toggle) is shown at once, in the room the image needs.
    if (item->image() != image) {
        setNeedsLayout();
        if (auto bar = superview()) bar->setNeedsLayout();
    }
}

void UIBarButtonView::touchesBegan(const UITouchSet&, const UIEvent*) {
    if (!background_) return;
    if (auto pressed = appearanceImage(item_.get(), back_, true)) background_->setImage(pressed);
}

void UIBarButtonView::touchesCancelled(const UITouchSet&, const UIEvent*) {
    if (background_) background_->setImage(appearanceImage(item_.get(), back_, false));
}

void UIBarButtonView::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    if (background_) background_->setImage(appearanceImage(item_.get(), back_, false));
    for (auto& t : touches)
        if (pointInside(t->locationInView(this), nullptr)) {
            press();
            return;
        }
}

// ---- UINavigationBar

UINavigationBar::UINavigationBar(const CGRect& frame) : UIView(frame) {
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    title_ = std::make_shared<UILabel>();
    title_->setFont(UIFont::boldSystemFontOfSize(kTitleFontSize));
    title_->setTextAlignment(NSTextAlignment::Center);
    title_->setAdjustsFontSizeToFitWidth(true);
    title_->setMinimumFontSize(kTitleMinimumFontSize);
    addSubview(title_);
    updateColours();
}

std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const {
    SC_ASSERT_MAIN_THREAD();
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool) {
    SC_ASSERT_MAIN_THREAD();
    for (auto& item : items_)
        if (item) item->setChangeHandler(nullptr);
    items_.clear();
    for (auto& item : items)
        if (item) items_.push_back(std::move(item));
    rebuild();
}

void UINavigationBar::pushNavigationItem(std::shared_ptr<UINavigationItem> item, bool) {
    SC_ASSERT_MAIN_THREAD();
    if (!item) return;
    items_.push_back(std::move(item));
    rebuild();
}

std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItem(bool) {
    SC_ASSERT_MAIN_THREAD();
    if (items_.empty()) return nullptr;
    auto item = items_.back();
    item->setChangeHandler(nullptr);
    items_.pop_back();
    rebuild();
    return item;
}

void UINavigationBar::setTintColor(UIColorPtr tint) {
    SC_ASSERT_MAIN_THREAD();
    tint_ = std::move(tint);
    updateColours();
}

void UINavigationBar::setBarStyle(UIBarStyle style) {
    SC_ASSERT_MAIN_THREAD();
    style_ = style;
    updateColours();
}

void UINavigationBar::updateColours() {
    if (tint_) setBackgroundColor(tint_);
    else setBackgroundColor(style_ == UIBarStyle::Black ? UIColor::blackColor() : defaultBarColor());
    // On a light tint the texts turn dark, so that they can be read on the bar.
    title_->setTextColor(barTextColorFor(backgroundColor()));
    for (auto& b : buttons_) b->setTint(tint_, backgroundColor());
}

void UINavigationBar::rebuild() {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    left_.clear();
    right_.clear();
    backView_.reset();
    if (titleView_) titleView_->removeFromSuperview();
    titleView_.reset();
    auto top = topItem();
    std::weak_ptr<UINavigationBar> weakSelf = std::static_pointer_cast<UINavigationBar>(shared_from_this());
    if (top) {
        auto rebuildOnChange = [weakSelf] {
            if (auto self = weakSelf.lock()) self->rebuild();
        };
        top->setChangeHandler(rebuildOnChange);
        // The back button shows the item below's title: it follows when that title changes (a language switch).
        if (auto below = backItem()) below->setChangeHandler(rebuildOnChange);
        if (!top->leftBarButtonItems().empty()) {
            for (auto& item : top->leftBarButtonItems()) left_.push_back(std::make_shared<UIBarButtonView>(item));
        } else if (auto below = backItem(); below && !top->hidesBackButton()) {
            auto back = below->backBarButtonItem();
            if (!back) back = std::make_shared<UIBarButtonItem>(below->title().empty() ? uiWord("back", "Back") : below->title(),
                                                                UIBarButtonItemStyle::Bordered);
            backView_ = std::make_shared<UIBarButtonView>(back, true);
            backView_->setBackHandler([weakSelf] {
                if (auto self = weakSelf.lock())
                    if (self->backHandler_) self->backHandler_();
            });
            left_.push_back(backView_);
        }
        for (auto& item : top->rightBarButtonItems()) right_.push_back(std::make_shared<UIBarButtonView>(item));
        title_->setText(top->title());
        titleView_ = top->titleView();
    } else {
        title_->setText("");
    }
    for (auto* side : {&left_, &right_})
        for (auto& b : *side) {
            buttons_.push_back(b);
            addSubview(b);
            if (b->item()) b->item()->setView(b);
        }
    if (titleView_) addSubview(titleView_);
    title_->setHidden(static_cast<bool>(titleView_));
    updateColours();
    setNeedsLayout();
    layoutIfNeeded();
}

double UINavigationBar::titleWidthWanted() const {
    if (titleView_) {
        double width = titleView_->frame().size.width;
        if (auto label = std::dynamic_pointer_cast<UILabel>(titleView_))
            width = std::max(width, std::ceil(sizeWithFont(label->text(), label->font()).width));
        return width;
    }
    if (title_->text().empty()) return 0;
    return std::ceil(sizeWithFont(title_->text(), UIFont::boldSystemFontOfSize(kTitleMinimumFontSize)).width);
}

void UINavigationBar::fitBackButtonText(double rightEdge) {
    auto label = backView_ ? backView_->label() : nullptr;
    auto item = backView_ ? backView_->item() : nullptr;
    // A back button of fixed width or with a picture keeps what its item shows.
    if (!label || !item || item->width() > 0 || item->image()) return;
    double room = rightEdge - kBarMargin - titleWidthWanted() - kBarMargin;
    std::string named = "< " + item->title();
    label->setText(named);
    if (backView_->preferredWidth() <= room) return;
    std::string word = "< " + uiWord("back", "Back");
    if (word != named) {
        label->setText(word);
        if (backView_->preferredWidth() <= room) return;
    }
    label->setText("<");
}

void UINavigationBar::layoutSubviews() {
    double w = bounds().size.width, h = bounds().size.height;
    double buttonHeight = std::min(30.0, h - 8);
    double r = w - kBarMargin;
    for (auto& b : right_) {
        double bw = b->preferredWidth();
        r -= bw;
        b->setFrame(CGRectMake(r, (h - buttonHeight) / 2, bw, buttonHeight));
        r -= kBarMargin;
    }
    double rightEdge = r;
    fitBackButtonText(rightEdge);
    double x = kBarMargin;
    for (auto& b : left_) {
        double bw = b->preferredWidth();
        b->setFrame(CGRectMake(x, (h - buttonHeight) / 2, bw, buttonHeight));
        x += bw + kBarMargin;
    }
    double leftEdge = x;
    // The title is centred on the bar when it fits there; a longer one moves off the centre as little as it
    // must, into the whole space between the buttons, and only what is wider than that space shrinks or is cut.
    double room = std::max(0.0, rightEdge - leftEdge);
    // A title too long for the room even at the smallest size takes two lines of that size (a long date beside
    // a back button and two tools); only what two lines cannot hold is cut. A word that is itself wider than the
    // room would be broken between its letters there, so such a title stays on one line, cut with an ellipsis.
    auto smallest = UIFont::boldSystemFontOfSize(kTitleMinimumFontSize);
    bool twoLines = sizeWithFont(title_->text(), smallest).width > room &&
                    navigationTitleWordsFitRoom(title_->text(), smallest, room);
    title_->setNumberOfLines(twoLines ? 2 : 1);
    title_->setFont(twoLines ? smallest : UIFont::boldSystemFontOfSize(kTitleFontSize));
    double width = std::min(room, std::ceil(sizeWithFont(title_->text(), title_->font()).width));
    double titleX = std::clamp((w - width) / 2, leftEdge, std::max(leftEdge, rightEdge - width));
    title_->setFrame(CGRectMake(titleX, 0, width, h));
    if (titleView_) {
        // A title view keeps to the same room as a title: centred when it fits there, never under a button. A
        // label narrowed to the room shrinks its text down to the bar's smallest title size first.
        auto size = titleView_->frame().size;
        if (auto label = std::dynamic_pointer_cast<UILabel>(titleView_)) {
            // Its text's width at least, so that a label narrowed by an earlier layout grows back with the room.
            size.width = std::max(size.width, std::ceil(sizeWithFont(label->text(), label->font()).width));
            if (size.width > room) {
                label->setAdjustsFontSizeToFitWidth(true);
                label->setMinimumFontSize(std::min(kTitleMinimumFontSize, label->font()->pointSize()));
            }
        }
        double viewWidth = std::min(size.width, room);
        double viewX = std::clamp((w - viewWidth) / 2, leftEdge, std::max(leftEdge, rightEdge - viewWidth));
        titleView_->setFrame(CGRectMake(viewX, (h - size.height) / 2, viewWidth, size.height));
    }
}

// ---- UIToolbar

namespace {
// A toolbar that draws no ground of its own (made clear and not opaque, its items sitting on whatever lies behind
// it) keeps it clear when tinted: the tint then colours its items only.
bool fillsGroundWithTint(const UIToolbar& toolbar) {
    auto ground = toolbar.backgroundColor();
    return toolbar.isOpaque() || !ground || ground->alpha() > 0;
}

// The colour the items' texts are chosen for: the toolbar's own ground, or, without one, a bar of its tint (which
// the caller picks to go with what lies behind the toolbar).
UIColorPtr itemsGround(const UIToolbar& toolbar, const UIColorPtr& tint) {
    if (fillsGroundWithTint(toolbar)) return toolbar.backgroundColor();
    return tint ? tint : defaultBarColor();
}
}  // namespace

UIToolbar::UIToolbar(const CGRect& frame) : UIView(frame) {
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    setBackgroundColor(defaultBarColor());
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    items_.clear();
    for (auto& item : items) {
        if (!item) continue;
        items_.push_back(item);
        auto view = std::make_shared<UIBarButtonView>(item);
        view->setTint(tint_, itemsGround(*this, tint_));
        item->setView(view);
        buttons_.push_back(view);
        addSubview(view);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void UIToolbar::setTintColor(UIColorPtr tint) {
    tint_ = std::move(tint);
    if (fillsGroundWithTint(*this)) setBackgroundColor(tint_ ? tint_ : defaultBarColor());
    for (auto& b : buttons_) b->setTint(tint_, itemsGround(*this, tint_));
}

void UIToolbar::layoutSubviews() {
    double w = bounds().size.width, h = bounds().size.height;
    double fixed = kBarMargin;
    int flexible = 0;
    for (auto& b : buttons_) {
        if (b->item()->systemItem() == UIBarButtonSystemItem::FlexibleSpace) ++flexible;
        else fixed += b->preferredWidth() + kBarMargin;
    }
    double share = flexible ? std::max(0.0, w - fixed) / flexible : 0;
    double x = kBarMargin;
    double buttonHeight = std::min(30.0, h - 8);
    for (auto& b : buttons_) {
        bool flex = b->item()->systemItem() == UIBarButtonSystemItem::FlexibleSpace;
        double bw = flex ? share : b->preferredWidth();
        b->setFrame(CGRectMake(x, (h - buttonHeight) / 2, bw, buttonHeight));
        x += bw + (flex ? 0 : kBarMargin);
    }
}

}  // namespace platform
