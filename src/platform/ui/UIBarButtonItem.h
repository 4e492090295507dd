#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Object.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

namespace platform {

enum class UIBarButtonItemStyle : int { Plain = 0, Bordered = 1, Done = 2 };
enum class UIBarButtonSystemItem : int {
    Done = 0,
    Cancel = 1,
    Edit = 2,
    Save = 3,
    Add = 4,
    FlexibleSpace = 5,
    FixedSpace = 6,
    Compose = 7,
    Reply = 8,
    Action = 9,
    Organize = 10,
    Bookmarks = 11,
    Search = 12,
    Refresh = 13,
    Stop = 14,
    Camera = 15,
    Trash = 16,
    Play = 17,
    Pause = 18,
    Rewind = 19,
    FastForward = 20,
    Undo = 21,
    Redo = 22,
};
enum class UIBarStyle : int { Default = 0, Black = 1, BlackTranslucent = 2 };

// An item of a toolbar or navigation bar: a title or image with a style, a system item, a custom view, or a
// flexible or fixed space. The bar shows it through view(): the custom view, or a button made for it (none for
// spaces). Tapping that button runs the action; activate() does the same for the driver and tests.
class UIBarButtonItem : public Object {
public:
    using Action = std::function<void(UIBarButtonItem&)>;
    UIBarButtonItem(std::string title, UIBarButtonItemStyle style, Action action = nullptr);
    UIBarButtonItem(UIImagePtr image, UIBarButtonItemStyle style, Action action = nullptr);
    UIBarButtonItem(UIBarButtonSystemItem systemItem, Action action = nullptr);
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView);

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image);
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style);
    std::optional<UIBarButtonSystemItem> systemItem() const { return systemItem_; }
    bool isFlexibleSpace() const { return systemItem_ == UIBarButtonSystemItem::FlexibleSpace; }
    bool isFixedSpace() const { return systemItem_ == UIBarButtonSystemItem::FixedSpace; }
    bool isSpace() const { return isFlexibleSpace() || isFixedSpace(); }
    // Width of a fixed space, or the width the item asks for (0: its natural width).
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view);
    UIColorPtr tintColor() const { return tint_; }
    void setTintColor(UIColorPtr color) { tint_ = std::move(color); }
    void setAction(Action action) { action_ = std::move(action); }
    bool hasAction() const { return bool(action_); }
    // Runs the action when the item is enabled.
    void activate();

    // The view that shows the item (none for spaces); made on first use.
    std::shared_ptr<UIView> view();
    // The width the item takes on a bar.
    double naturalWidth();

private:
    void updateButton();
    std::string title_;
    UIImagePtr image_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::Plain;
    std::optional<UIBarButtonSystemItem> systemItem_;
    double width_ = 0;
    bool enabled_ = true;
    long tag_ = 0;
    std::shared_ptr<UIView> customView_, button_;
    UIColorPtr tint_;
    Action action_;
};
using UIBarButtonItemPtr = std::shared_ptr<UIBarButtonItem>;

// A bar of items along the bottom of a screen: items laid out from the left with 6 points at the ends and 10
// between them; fixed spaces take their width, flexible spaces share what is left. 44 points high.
class UIToolbar : public UIView {
public:
    explicit UIToolbar(const CGRect& frame = CGRectZero);
    const std::vector<UIBarButtonItemPtr>& items() const { return items_; }
    void setItems(std::vector<UIBarButtonItemPtr> items, bool animated = false);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    UIColorPtr tintColor() const { return tint_; }
    void setTintColor(UIColorPtr color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }

    static constexpr double kHeight = 44;
    CGSize sizeThatFits(CGSize size) const override { return {size.width, kHeight}; }
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;

private:
    std::vector<UIBarButtonItemPtr> items_;
    UIBarStyle barStyle_ = UIBarStyle::Default;
    UIColorPtr tint_;
    bool translucent_ = false;
};

// Draws a bar's background: a vertical gradient of the tint (or the style's colour).
void drawBarBackground(const CGRect& bounds, const UIColorPtr& tint, UIBarStyle style);

}  // namespace platform
