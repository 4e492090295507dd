#pragma once
#include <map>
#include <memory>
#include <string>
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace platform {

enum class UIButtonType : int {
    Custom = 0,
    RoundedRect = 1,
    DetailDisclosure = 2,
    InfoLight = 3,
    InfoDark = 4,
    ContactAdd = 5,
};

// A push button: a title label and an image view laid out side by side (image first) within the content
// rectangle, over a background image or, for the rounded-rect type, a drawn rounded box. Titles, title colours,
// title shadow colours, images and background images are kept per control state; a state without its own value
// shows the normal state's (and highlighted+selected falls back to selected first). Layout goes through
// contentRectForBounds, titleRectForContentRect and imageRectForContentRect, which subclasses may override.
class UIButton : public UIControl {
public:
    explicit UIButton(const CGRect& frame = CGRectZero);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
    UIButtonType buttonType() const { return type_; }

    void setTitle(const std::string& title, unsigned state);
    std::string titleForState(unsigned state) const;
    void setTitleColor(UIColorPtr color, unsigned state);
    UIColorPtr titleColorForState(unsigned state) const;
    void setTitleShadowColor(UIColorPtr color, unsigned state);
    UIColorPtr titleShadowColorForState(unsigned state) const;
    void setImage(UIImagePtr image, unsigned state);
    UIImagePtr imageForState(unsigned state) const;
    void setBackgroundImage(UIImagePtr image, unsigned state);
    UIImagePtr backgroundImageForState(unsigned state) const;

    std::string currentTitle() const { return titleForState(state()); }
    UIColorPtr currentTitleColor() const { return titleColorForState(state()); }
    UIImagePtr currentImage() const { return imageForState(state()); }
    UIImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    UIEdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const UIEdgeInsets& insets);
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts) { adjustsImageWhenDisabled_ = adjusts; }
    bool showsTouchWhenHighlighted() const { return showsTouch_; }
    void setShowsTouchWhenHighlighted(bool shows) { showsTouch_ = shows; }
    bool reversesTitleShadowWhenHighlighted() const { return reversesShadow_; }
    void setReversesTitleShadowWhenHighlighted(bool reverses) { reversesShadow_ = reverses; }

    virtual CGRect backgroundRectForBounds(const CGRect& bounds) const { return bounds; }
    virtual CGRect contentRectForBounds(const CGRect& bounds) const;
    virtual CGRect titleRectForContentRect(const CGRect& contentRect) const;
    virtual CGRect imageRectForContentRect(const CGRect& contentRect) const;

    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;

protected:
    void stateDidChange() override;

private:
    template <class T>
    T lookup(const std::map<unsigned, T>& values, unsigned state) const;
    void refreshContent();
    CGSize titleSize() const;
    CGSize imageSize() const;
    // Where title and image lie side by side within the content rectangle.
    void placeContent(const CGRect& content, CGRect* image, CGRect* title) const;

    UIButtonType type_ = UIButtonType::Custom;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, UIColorPtr> titleColors_, shadowColors_;
    std::map<unsigned, UIImagePtr> images_, backgrounds_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> imageView_;
    UIEdgeInsets contentInsets_, titleInsets_, imageInsets_;
    bool adjustsImageWhenHighlighted_ = true, adjustsImageWhenDisabled_ = true;
    bool showsTouch_ = false, reversesShadow_ = false;
};

}  // namespace platform
