#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/Object.h"
#include "platform/ui/UIColor.h"

namespace platform {

class UIImage;
class UIView;

// The items that bars show: a button of a navigation bar or toolbar, a tab of a tab bar, and the navigation
// item that a view controller hands to the navigation bar (title, title view, left, right and back items).
// Items are data; the bars make the views that show them. Main thread only.

enum class UIBarButtonItemStyle : int { Plain = 0, Bordered = 1, Done = 2 };
// The system items with a title (Done to Add) show it; Compose, Action, Search, Refresh and Trash show a drawn
// glyph (BarItemGlyphView) and have no title; the spaces show nothing.
enum class UIBarButtonSystemItem : int { None = -1, Done = 0, Cancel = 1, Edit = 2, Save = 3, Add = 4,
                                         FlexibleSpace = 5, FixedSpace = 6, Compose = 7, Action = 9, Search = 12,
                                         Refresh = 13, Trash = 16 };
// True for the system items drawn as a glyph.
bool isGlyphSystemItem(UIBarButtonSystemItem item);

class UIBarItem : public Object {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::shared_ptr<const UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<const UIImage> image) { image_ = std::move(image); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) {
        enabled_ = enabled;
        enabledChanged();
    }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }

protected:
    // Lets an item shown on a bar show its new state at once.
    virtual void enabledChanged() {}

private:
    std::string title_;
    std::shared_ptr<const UIImage> image_;
    bool enabled_ = true;
    long tag_ = 0;
};

// A button of a navigation bar or toolbar. The action runs when the item is pressed (press(), by a tap on its
// view or by the driver); a disabled item ignores presses and its view is drawn faded (a custom view shows its
// own state). The bar that shows the item records its view, so a popover can point at it.
class UIBarButtonItem : public UIBarItem {
public:
    using Action = std::function<void(UIBarButtonItem&)>;
    UIBarButtonItem() = default;
    UIBarButtonItem(std::string title, UIBarButtonItemStyle style, Action action = nullptr);
    explicit UIBarButtonItem(UIBarButtonSystemItem item, Action action = nullptr);
    // An item that shows the view (a toolbar, a segmented control) instead of a button.
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView);

    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style) { style_ = style; }
    UIBarButtonSystemItem systemItem() const { return systemItem_; }
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view) { customView_ = std::move(view); }
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    const UIColorPtr& tintColor() const { return tint_; }
    void setTintColor(UIColorPtr tint) { tint_ = std::move(tint); }
    void setAction(Action action) { action_ = std::move(action); }
    bool hasAction() const { return static_cast<bool>(action_); }

    // Runs the action when enabled; true when an action ran.
    bool press();

    // The width of an item drawn as a glyph.
    static constexpr double kGlyphItemWidth = 36;

    // The view that shows the item on screen, if any.
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    void setView(const std::shared_ptr<UIView>& view) { view_ = view; }

    // The application-wide look of bordered items and back buttons: background pictures for the normal and the
    // highlighted (pressed) state. Without one, a button is drawn in its bar's tint. Buttons made after a
    // change take it.
    static void setAppearanceBackgroundImage(std::shared_ptr<const UIImage> image, bool highlighted);
    static std::shared_ptr<const UIImage> appearanceBackgroundImage(bool highlighted);
    static void setAppearanceBackButtonBackgroundImage(std::shared_ptr<const UIImage> image, bool highlighted);
    static std::shared_ptr<const UIImage> appearanceBackButtonBackgroundImage(bool highlighted);
    // Back to no pictures.
    static void resetAppearance();

protected:
    void enabledChanged() override;

private:
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::Plain;
    UIBarButtonSystemItem systemItem_ = UIBarButtonSystemItem::None;
    std::shared_ptr<UIView> customView_;
    double width_ = 0;
    UIColorPtr tint_;
    Action action_;
    std::weak_ptr<UIView> view_;
};

// A tab of a tab bar: title, image, tag and badge.
class UITabBarItem : public UIBarItem {
public:
    UITabBarItem() = default;
    UITabBarItem(std::string title, std::shared_ptr<const UIImage> image, long tag);
    const std::string& badgeValue() const { return badge_; }
    void setBadgeValue(std::string badge) { badge_ = std::move(badge); }
    const std::shared_ptr<const UIImage>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<const UIImage> image) { selectedImage_ = std::move(image); }

private:
    std::string badge_;
    std::shared_ptr<const UIImage> selectedImage_;
};

// What a view controller shows in the navigation bar while it is on top of its navigation stack. The back item
// is what the bar shows for this controller when another one is pushed above it.
class UINavigationItem : public Object {
public:
    UINavigationItem() = default;
    explicit UINavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<UIView>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UIView> view);
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string prompt) { prompt_ = std::move(prompt); }

    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { back_ = std::move(item); }
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides, bool animated = false);

    // Told of every change, so the bar that shows the item can lay itself out again.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    void changed() { if (changed_) changed_(); }
    std::string title_;
    std::shared_ptr<UIView> titleView_;
    std::string prompt_;
    std::vector<std::shared_ptr<UIBarButtonItem>> left_, right_;
    std::shared_ptr<UIBarButtonItem> back_;
    bool hidesBack_ = false;
    std::function<void()> changed_;
};

}  // namespace platform
