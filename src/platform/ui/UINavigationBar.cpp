#include "platform/ui/UINavigationBar.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CGContext.h"

namespace platform {

namespace {
constexpr double kPadding = 5, kGap = 6, kItemHeight = 30;

// The back button: a box with a point on its left.
class BackButton : public UIButton {
public:
    BackButton() {
        titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
        setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        setContentEdgeInsets(UIEdgeInsetsMake(0, 14, 0, 8));
    }
    void drawRect(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        CGRect b = CGRectInset(bounds(), 0.5, 0.5);
        double r = 5, mid = CGRectGetMidY(b);
        c->beginPath();
        c->moveToPoint(CGRectGetMinX(b), mid);
        c->addLineToPoint(CGRectGetMinX(b) + 10, CGRectGetMinY(b));
        c->addLineToPoint(CGRectGetMaxX(b) - r, CGRectGetMinY(b));
        c->addArc(CGRectGetMaxX(b) - r, CGRectGetMinY(b) + r, r, 1.5 * M_PI, 2 * M_PI, false);
        c->addLineToPoint(CGRectGetMaxX(b), CGRectGetMaxY(b) - r);
        c->addArc(CGRectGetMaxX(b) - r, CGRectGetMaxY(b) - r, r, 0, 0.5 * M_PI, false);
        c->addLineToPoint(CGRectGetMinX(b) + 10, CGRectGetMaxY(b));
        c->closePath();
        c->setFillColor(isHighlighted() ? UIColor::colorWithWhite(0, 0.3) : UIColor::colorWithWhite(1, 0.15));
        c->setStrokeColor(UIColor::colorWithWhite(0, 0.45));
        c->setLineWidth(1);
        c->drawPath(CGPathDrawingMode::FillStroke);
    }
};
}  // namespace

// ---- item ----

void UINavigationItem::changed() {
    if (auto bar = bar_.lock()) bar->itemsChanged();
}
void UINavigationItem::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}
void UINavigationItem::setTitleView(std::shared_ptr<UIView> view) {
    titleView_ = std::move(view);
    changed();
}
void UINavigationItem::setHidesBackButton(bool hides, bool) {
    hidesBack_ = hides;
    changed();
}
void UINavigationItem::setLeftBarButtonItem(UIBarButtonItemPtr item, bool animated) {
    setLeftBarButtonItems(item ? std::vector<UIBarButtonItemPtr>{std::move(item)} : std::vector<UIBarButtonItemPtr>{},
                          animated);
}
void UINavigationItem::setLeftBarButtonItems(std::vector<UIBarButtonItemPtr> items, bool) {
    left_ = std::move(items);
    changed();
}
void UINavigationItem::setRightBarButtonItem(UIBarButtonItemPtr item, bool animated) {
    setRightBarButtonItems(item ? std::vector<UIBarButtonItemPtr>{std::move(item)} : std::vector<UIBarButtonItemPtr>{},
                           animated);
}
void UINavigationItem::setRightBarButtonItems(std::vector<UIBarButtonItemPtr> items, bool) {
    right_ = std::move(items);
    changed();
}

// ---- bar ----

UINavigationBar::UINavigationBar(const CGRect& frame) : UIView(frame) {
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(20));
    titleLabel_->setTextColor(UIColor::whiteColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setShadowColor(UIColor::colorWithWhite(0, 0.5));
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setMinimumFontSize(14);
    addSubview(titleLabel_);
}

void UINavigationBar::setItems(std::vector<UINavigationItemPtr> items, bool) {
    items_ = std::move(items);
    auto self = std::static_pointer_cast<UINavigationBar>(weak_from_this().lock());
    for (auto& item : items_) item->setBar(self);
    itemsChanged();
}

void UINavigationBar::pushNavigationItem(const UINavigationItemPtr& item, bool animated) {
    if (!item) return;
    auto d = delegate();
    if (d && !d->shouldPushItem(*this, *item)) return;
    items_.push_back(item);
    item->setBar(std::static_pointer_cast<UINavigationBar>(weak_from_this().lock()));
    if (animated) UIView::animateWithDuration(0.3, [&] { noteAnimatedChange(); });
    itemsChanged();
    if (d) d->didPushItem(*this, *item);
}

UINavigationItemPtr UINavigationBar::popNavigationItemAnimated(bool animated) {
    if (items_.size() < 2) return nullptr;
    auto d = delegate();
    UINavigationItemPtr top = items_.back();
    if (d && !d->shouldPopItem(*this, *top)) return nullptr;
    items_.pop_back();
    top->setBar(nullptr);
    if (animated) UIView::animateWithDuration(0.3, [&] { noteAnimatedChange(); });
    itemsChanged();
    if (d) d->didPopItem(*this, *top);
    return top;
}

void UINavigationBar::setBarStyle(UIBarStyle style) {
    barStyle_ = style;
    setNeedsDisplay();
}

void UINavigationBar::setTintColor(UIColorPtr color) {
    tint_ = std::move(color);
    setNeedsDisplay();
}

void UINavigationBar::setBackgroundImage(UIImagePtr image) {
    backgroundImage_ = std::move(image);
    setNeedsDisplay();
}

void UINavigationBar::setTitleTextAttributes(UIFontPtr font, UIColorPtr color) {
    titleLabel_->setFont(font ? std::move(font) : UIFont::boldSystemFontOfSize(20));
    titleLabel_->setTextColor(color ? std::move(color) : UIColor::whiteColor());
    setNeedsLayout();
}

std::shared_ptr<UIButton> UINavigationBar::backButton() const {
    return backButton_ && backButton_->superview().get() == this ? backButton_ : nullptr;
}

void UINavigationBar::clearItemViews() {
    for (auto& v : shownViews_) v->removeFromSuperview();
    shownViews_.clear();
}

void UINavigationBar::itemsChanged() {
    clearItemViews();
    if (backButton_) backButton_->removeFromSuperview();
    auto top = topItem();
    titleLabel_->setText(top ? top->title() : std::string());
    titleLabel_->setHidden(top && top->titleView());
    if (!top) return setNeedsLayout();
    if (top->titleView()) {
        addSubview(top->titleView());
        shownViews_.push_back(top->titleView());
    }
    auto back = backItem();
    bool showBack = back && !top->hidesBackButton() && (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton());
    if (showBack) {
        if (!backButton_) {
            backButton_ = std::make_shared<BackButton>();
            std::weak_ptr<UINavigationBar> weak = std::static_pointer_cast<UINavigationBar>(weak_from_this().lock());
            backButton_->addTarget(
                this,
                [weak](UIControl&, const UIEvent*) {
                    if (auto bar = weak.lock()) bar->popNavigationItemAnimated(true);
                },
                UIControlEventTouchUpInside);
        }
        std::string title = back->backBarButtonItem() ? back->backBarButtonItem()->title() : back->title();
        backButton_->setTitle(title.empty() ? "Back" : title, UIControlStateNormal);
        addSubview(backButton_);
    }
    for (auto* list : {&top->leftBarButtonItems(), &top->rightBarButtonItems()})
        for (auto& item : *list)
            if (auto v = item ? item->view() : nullptr) {
                addSubview(v);
                shownViews_.push_back(v);
            }
    setNeedsLayout();
}

void UINavigationBar::layoutSubviews() {
    CGRect b = bounds();
    auto top = topItem();
    auto place = [&](const std::shared_ptr<UIView>& v, double x, double w) {
        double h = std::min(b.size.height, kItemHeight);
        v->setFrame(CGRectMake(std::round(x), b.origin.y + std::round((b.size.height - h) / 2), w, h));
    };
    double left = b.origin.x + kPadding, right = CGRectGetMaxX(b) - kPadding;
    if (auto back = backButton()) {
        double w = std::min(std::ceil(back->sizeThatFits({0, 0}).width), b.size.width / 3);
        place(back, left, w);
        left += w + kGap;
    }
    if (top) {
        for (auto& item : top->leftBarButtonItems())
            if (auto v = item ? item->view() : nullptr) {
                double w = item->naturalWidth();
                place(v, left, w);
                left += w + kGap;
            }
        for (auto& item : top->rightBarButtonItems())
            if (auto v = item ? item->view() : nullptr) {
                double w = item->naturalWidth();
                right -= w;
                place(v, right, w);
                right -= kGap;
            }
    }
    // The title is centred on the bar as far as the items leave room.
    double space = std::max(0.0, std::min(CGRectGetMidX(b) - left, right - CGRectGetMidX(b)));
    CGRect title = CGRectMake(CGRectGetMidX(b) - space, b.origin.y, 2 * space, b.size.height);
    if (top && top->titleView()) {
        CGSize s = top->titleView()->frame().size;
        top->titleView()->setFrame(CGRectMake(std::round(CGRectGetMidX(title) - s.width / 2),
                                              std::round(CGRectGetMidY(b) - s.height / 2), s.width, s.height));
    }
    titleLabel_->setFrame(title);
}

void UINavigationBar::drawRect(const CGRect&) {
    if (backgroundImage_) {
        if (CGContext* c = UIGraphicsGetCurrentContext()) backgroundImage_->drawInRect(*c, bounds());
        return;
    }
    drawBarBackground(bounds(), tint_, barStyle_);
}

}  // namespace platform
