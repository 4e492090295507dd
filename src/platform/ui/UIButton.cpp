/*
 * Keeps a button's titles, colours, images and backgrounds in maps keyed by control state and
 * shows the ones that fit the current state. The per-state setters write to a map and call
 * refreshContent(), which fills a label and an image view and asks for a new layout and drawing.
 * Layout insets the bounds by the content insets, and placeContent() then sets image and title
 * side by side. drawRect() paints what lies behind those two subviews: a background picture, or
 * else the face of the button's type, and the touch glow.
 */
#include "platform/ui/UIButton.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CGContext.h"

namespace platform {

UIButton::UIButton(const CGRect& frame) : UIControl(frame) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    // The rounded face and the round marks are drawn for the bounds: a resized button draws them anew.
    setContentMode(UIViewContentMode::Redraw);
    // Both subviews must exist before refreshContent() runs at the end, as it uses them without a
    // null check.
    imageView_ = std::make_shared<UIImageView>();
    imageView_->setContentMode(UIViewContentMode::Center);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(15));
    titleLabel_->setLineBreakMode(NSLineBreakMode::TruncateMiddle);
    addSubview(imageView_);
    addSubview(titleLabel_);
    // lookup() falls back to the normal state, so this one entry gives a title colour to states
    // without their own.
    titleColors_[UIControlStateNormal] = UIColor::whiteColor();
    refreshContent();
}

// The colours are written straight into the map, without the setter, which is why refreshContent()
// has to run again before the button is returned.
std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto button = std::make_shared<UIButton>();
    button->type_ = type;
    switch (type) {
        case UIButtonType::Custom:
            break;
        case UIButtonType::RoundedRect:
            button->titleColors_[UIControlStateNormal] = UIColor::colorWithRed(0.22, 0.33, 0.53);
            button->titleColors_[UIControlStateHighlighted] = UIColor::whiteColor();
            button->titleColors_[UIControlStateDisabled] = UIColor::colorWithWhite(0.6);
            break;
        case UIButtonType::DetailDisclosure:
        case UIButtonType::InfoLight:
        case UIButtonType::InfoDark:
        case UIButtonType::ContactAdd:
            // Leaves 1 point around the 20-point circle that drawRect() paints for these types.
            button->setFrame(CGRectMake(0, 0, 22, 22));
            break;
    }
    button->refreshContent();
    return button;
}

// Tries the exact state, then Selected for a button that is both selected and highlighted, then
// Normal, and last an empty value. A stored null counts as found, so a null image set for Disabled
// hides the normal image in that state.
template <class T>
T UIButton::lookup(const std::map<unsigned, T>& values, unsigned state) const {
    auto it = values.find(state);
    if (it != values.end()) return it->second;
    // A selected button keeps its selected look while pressed unless the combined state has its
    // own entry. Other combinations, such as selected and disabled, go straight to Normal.
    if ((state & UIControlStateSelected) && (state & UIControlStateHighlighted))
        if (auto s = values.find(UIControlStateSelected); s != values.end()) return s->second;
    it = values.find(UIControlStateNormal);
    return it != values.end() ? it->second : T{};
}

void UIButton::setTitle(const std::string& title, unsigned state) {
    titles_[state] = title;
    refreshContent();
}
std::string UIButton::titleForState(unsigned state) const { return lookup(titles_, state); }

void UIButton::setTitleColor(UIColorPtr color, unsigned state) {
    titleColors_[state] = std::move(color);
    refreshContent();
}
UIColorPtr UIButton::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

void UIButton::setTitleShadowColor(UIColorPtr color, unsigned state) {
    shadowColors_[state] = std::move(color);
    refreshContent();
}
UIColorPtr UIButton::titleShadowColorForState(unsigned state) const { return lookup(shadowColors_, state); }

void UIButton::setImage(UIImagePtr image, unsigned state) {
    images_[state] = std::move(image);
    refreshContent();
}
UIImagePtr UIButton::imageForState(unsigned state) const { return lookup(images_, state); }

void UIButton::setBackgroundImage(UIImagePtr image, unsigned state) {
    backgrounds_[state] = std::move(image);
    refreshContent();
}
UIImagePtr UIButton::backgroundImageForState(unsigned state) const { return lookup(backgrounds_, state); }

// Insets change where the content goes but not what is shown, so a new layout is enough here.
void UIButton::setContentEdgeInsets(const UIEdgeInsets& insets) {
    contentInsets_ = insets;
    setNeedsLayout();
}
void UIButton::setTitleEdgeInsets(const UIEdgeInsets& insets) {
    titleInsets_ = insets;
    setNeedsLayout();
}
void UIButton::setImageEdgeInsets(const UIEdgeInsets& insets) {
    imageInsets_ = insets;
    setNeedsLayout();
}

// Title, colours, image and alpha all depend on the state, so they are all read again.
void UIButton::stateDidChange() { refreshContent(); }

void UIButton::refreshContent() {
    unsigned s = state();
    titleLabel_->setText(currentTitle());
    // A null colour stored for a state shows as white.
    titleLabel_->setTextColor(currentTitleColor() ? currentTitleColor() : UIColor::whiteColor());
    UIColorPtr shadow = titleShadowColorForState(s);
    titleLabel_->setShadowColor(shadow);
    if (reversesShadow_ && isHighlighted()) titleLabel_->setShadowOffset({0, 1});
    imageView_->setImage(currentImage());
    // Without images of their own, a disabled button shows its image faded and a highlighted one darkened.
    double alpha = 1;
    // Disabled is tested first and wins over highlighted. The count looks for an entry under
    // exactly this state, so an image that lookup() borrowed from Normal is still faded.
    if (!isEnabled() && adjustsImageWhenDisabled_ && !images_.count(UIControlStateDisabled)) alpha = 0.5;
    else if (isHighlighted() && adjustsImageWhenHighlighted_ && !images_.count(UIControlStateHighlighted)) alpha = 0.7;
    imageView_->setAlpha(alpha);
    // The new title or image may differ in size, and drawRect() depends on the state as well, so
    // both passes are needed.
    setNeedsLayout();
    setNeedsDisplay();
}

CGSize UIButton::titleSize() const {
    // An empty title takes no space at all, so that an image alone sets the content's size.
    if (titleLabel_->text().empty()) return {};
    return titleLabel_->sizeThatFits({0, 0});
}

CGSize UIButton::imageSize() const {
    UIImagePtr image = currentImage();
    return image ? image->size() : CGSize{};
}

CGRect UIButton::contentRectForBounds(const CGRect& bounds) const { return UIEdgeInsetsInsetRect(bounds, contentInsets_); }

// Treats image and title as one block with the image on the left. In content 100 wide, an image of
// 20 and a title of 50 make 70, so centring puts the image at 15 and the title at 35. Either
// output pointer may be null.
void UIButton::placeContent(const CGRect& content, CGRect* imageRect, CGRect* titleRect) const {
    CGSize image = imageSize(), title = titleSize();
    // The title gets what the image leaves of the width.
    title.width = std::min(title.width, std::max(0.0, content.size.width - image.width));
    double total = image.width + title.width;
    double x = content.origin.x;
    switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignment::Center:
        case UIControlContentHorizontalAlignment::Fill:
            // An image of 120 in content 100 wide starts at -10 and sticks out equally on both
            // sides.
            x += std::round((content.size.width - total) / 2);
            break;
        case UIControlContentHorizontalAlignment::Left:
            break;
        case UIControlContentHorizontalAlignment::Right:
            x += content.size.width - total;
            break;
    }
    // Image and title are aligned separately, each by its own height; Center and any other value
    // take the default branch.
    auto vertical = [&](double height) {
        switch (contentVerticalAlignment()) {
            case UIControlContentVerticalAlignment::Top: return content.origin.y;
            case UIControlContentVerticalAlignment::Bottom: return CGRectGetMaxY(content) - height;
            default: return content.origin.y + std::round((content.size.height - height) / 2);
        }
    };
    if (imageRect) *imageRect = CGRectMake(x, vertical(image.height), image.width, image.height);
    if (titleRect) *titleRect = CGRectMake(x + image.width, vertical(title.height), title.width, title.height);
}

CGRect UIButton::titleRectForContentRect(const CGRect& contentRect) const {
    CGRect title;
    placeContent(contentRect, nullptr, &title);
    CGRect inset = UIEdgeInsetsInsetRect(title, titleInsets_);
    // Insets that leave less height than a line move the title (its line centred where the insets put the
    // middle, as a number set into the upper half of a button) rather than squeeze it, which would cut its glyphs.
    double line = titleSize().height;
    // For a title at y = 13 with a line of 18 and a bottom inset of 20, the height becomes -2 and
    // the middle 12, so the title moves up to y = 3 at its full 18. An empty title has no line
    // height and is left alone.
    if (line > 0 && inset.size.height < line) {
        double middle = inset.origin.y + inset.size.height / 2;
        inset.origin.y = middle - line / 2;
        inset.size.height = line;
    }
    return inset;
}

// Starts from the placement before any title or image insets, so moving the image does not move
// the title.
CGRect UIButton::imageRectForContentRect(const CGRect& contentRect) const {
    CGRect image;
    placeContent(contentRect, &image, nullptr);
    return UIEdgeInsetsInsetRect(image, imageInsets_);
}

// Ignores the offered size. Content insets are added, but title and image insets are not. An image
// of 20 by 20 and a title of 50 by 18 with side insets of 8 need 86 by 20; a background picture of
// 100 by 30 raises that to 100 by 30.
CGSize UIButton::sizeThatFits(CGSize) const {
    CGSize image = imageSize(), title = titleSize();
    CGSize size{image.width + title.width + contentInsets_.left + contentInsets_.right,
                std::max(image.height, title.height) + contentInsets_.top + contentInsets_.bottom};
    if (auto background = currentBackgroundImage()) {
        size.width = std::max(size.width, background->size().width);
        size.height = std::max(size.height, background->size().height);
    }
    if (type_ == UIButtonType::RoundedRect) size.height = std::max(size.height, 37.0);
    return size;
}

void UIButton::layoutSubviews() {
    CGRect content = contentRectForBounds(bounds());
    titleLabel_->setFrame(titleRectForContentRect(content));
    imageView_->setFrame(imageRectForContentRect(content));
}

// A background picture takes the place of the face or round mark of the type, and a custom button
// without one has no face.
void UIButton::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect back = backgroundRectForBounds(bounds());
    if (auto image = currentBackgroundImage()) {
        // Faded as the image is: without a picture of its own for the state, a disabled button would look pressable.
        bool faded = !isEnabled() && adjustsImageWhenDisabled_ && !backgrounds_.count(UIControlStateDisabled);
        if (faded) {
            // The saved state confines the alpha to the picture; otherwise it would carry over to
            // later drawing in this context.
            c->saveGState();
            c->setAlpha(0.5);
        }
        image->drawInRect(*c, back);
        if (faded) c->restoreGState();
    } else if (type_ == UIButtonType::RoundedRect) {
        CGRect box = CGRectInset(back, 0.5, 0.5);
        // The cap keeps the corner arcs of a low button from crossing: a box 10 high gets a radius
        // of 5 instead of 8.
        double r = std::min(8.0, box.size.height / 2);
        CGPath path;
        path.arc(CGRectGetMinX(box) + r, CGRectGetMinY(box) + r, r, M_PI, 1.5 * M_PI, false);
        path.arc(CGRectGetMaxX(box) - r, CGRectGetMinY(box) + r, r, 1.5 * M_PI, 2 * M_PI, false);
        path.arc(CGRectGetMaxX(box) - r, CGRectGetMaxY(box) - r, r, 0, 0.5 * M_PI, false);
        path.arc(CGRectGetMinX(box) + r, CGRectGetMaxY(box) - r, r, 0.5 * M_PI, M_PI, false);
        path.close();
        // The pressed blue goes with the white highlighted title that buttonWithType() sets for
        // this type.
        c->setFillColor(isHighlighted() ? UIColor::colorWithRed(0.02, 0.45, 0.93) : UIColor::whiteColor());
        c->setStrokeColor(UIColor::colorWithWhite(0.6));
        c->setLineWidth(1);
        c->beginPath();
        c->addPath(path);
        c->drawPath(CGPathDrawingMode::FillStroke);
    } else if (type_ != UIButtonType::Custom) {
        // The small round buttons: a filled circle with a white mark.
        CGRect b = bounds();
        // The circle and its mark have fixed sizes around the centre, so a larger button gets more
        // room around them, not a larger mark.
        double mx = CGRectGetMidX(b), my = CGRectGetMidY(b);
        c->setFillColor(type_ == UIButtonType::InfoLight ? UIColor::colorWithWhite(0.85)
                                                         : UIColor::colorWithRed(0.2, 0.45, 0.9));
        c->fillEllipseInRect(CGRectMake(mx - 10, my - 10, 20, 20));
        c->setStrokeColor(UIColor::whiteColor());
        c->setLineWidth(2.5);
        c->beginPath();
        // Each branch only adds lines to the path; the single strokePath() after them draws the
        // mark.
        if (type_ == UIButtonType::ContactAdd) {
            c->moveToPoint(mx - 5, my);
            c->addLineToPoint(mx + 5, my);
            c->moveToPoint(mx, my - 5);
            c->addLineToPoint(mx, my + 5);
        } else if (type_ == UIButtonType::DetailDisclosure) {
            c->moveToPoint(mx - 2, my - 4);
            c->addLineToPoint(mx + 3, my);
            c->addLineToPoint(mx - 2, my + 4);
        } else {
            // Both info types share this mark: a stem from 1 above the centre to 5 below, and a
            // dot 1 point long above it.
            c->moveToPoint(mx, my - 1);
            c->addLineToPoint(mx, my + 5);
            c->moveToPoint(mx, my - 5);
            c->addLineToPoint(mx, my - 4);
        }
        c->strokePath();
    }
    // Works for any button type and is drawn last, over the face. The glow is 30 points across
    // whatever the size of the button.
    if (showsTouch_ && isHighlighted()) {
        CGRect b = bounds();
        c->setFillColor(UIColor::colorWithWhite(1, 0.5));
        c->fillEllipseInRect(CGRectMake(CGRectGetMidX(b) - 15, CGRectGetMidY(b) - 15, 30, 30));
    }
}

}  // namespace platform
