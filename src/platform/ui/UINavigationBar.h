#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace platform {

class UINavigationBar;

// What a navigation bar shows for one level: the title (or a title view), the bar button items on the left and
// right, and the back button the next level shows for it.
class UINavigationItem : public Object {
public:
    explicit UINavigationItem(std::string title = {}) : title_(std::move(title)) {}
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<UIView>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UIView> view);
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string prompt) { prompt_ = std::move(prompt); }
    // The item the next level shows as its back button (none: a back button titled with this title).
    const UIBarButtonItemPtr& backBarButtonItem() const { return backItem_; }
    void setBackBarButtonItem(UIBarButtonItemPtr item) { backItem_ = std::move(item); }
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides, bool animated = false);
    bool leftItemsSupplementBackButton() const { return supplementBack_; }
    void setLeftItemsSupplementBackButton(bool supplement) { supplementBack_ = supplement; }

    UIBarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    void setLeftBarButtonItem(UIBarButtonItemPtr item, bool animated = false);
    const std::vector<UIBarButtonItemPtr>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<UIBarButtonItemPtr> items, bool animated = false);
    UIBarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(UIBarButtonItemPtr item, bool animated = false);
    // From the right edge inwards.
    const std::vector<UIBarButtonItemPtr>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<UIBarButtonItemPtr> items, bool animated = false);

    // The bar that shows the item, told of changes.
    void setBar(const std::shared_ptr<UINavigationBar>& bar) { bar_ = bar; }

private:
    void changed();
    std::string title_, prompt_;
    std::shared_ptr<UIView> titleView_;
    UIBarButtonItemPtr backItem_;
    bool hidesBack_ = false, supplementBack_ = false;
    std::vector<UIBarButtonItemPtr> left_, right_;
    std::weak_ptr<UINavigationBar> bar_;
};
using UINavigationItemPtr = std::shared_ptr<UINavigationItem>;

// The navigation bar's delegate; every message is optional.
class UINavigationBarDelegate {
public:
    virtual ~UINavigationBarDelegate() = default;
    virtual bool shouldPushItem(UINavigationBar&, UINavigationItem&) { return true; }
    virtual void didPushItem(UINavigationBar&, UINavigationItem&) {}
    virtual bool shouldPopItem(UINavigationBar&, UINavigationItem&) { return true; }
    virtual void didPopItem(UINavigationBar&, UINavigationItem&) {}
};

// A bar along the top that shows a stack of navigation items: the top item's title in the middle, its right
// items at the right, and at the left its left items or, below the top, a back button titled after the item
// below (its back bar button item's title, else its title, else "Back"). Tapping the back button pops the top
// item when the delegate agrees. A plain view: whoever owns the bar (a navigation controller) pushes and pops.
class UINavigationBar : public UIView {
public:
    explicit UINavigationBar(const CGRect& frame = CGRectZero);

    std::shared_ptr<UINavigationBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UINavigationBarDelegate>& delegate) { delegate_ = delegate; }
    const std::vector<UINavigationItemPtr>& items() const { return items_; }
    void setItems(std::vector<UINavigationItemPtr> items, bool animated = false);
    void pushNavigationItem(const UINavigationItemPtr& item, bool animated);
    // The popped item, or none (a single item, or the delegate refused).
    UINavigationItemPtr popNavigationItemAnimated(bool animated);
    UINavigationItemPtr topItem() const { return items_.empty() ? nullptr : items_.back(); }
    UINavigationItemPtr backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }

    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    UIColorPtr tintColor() const { return tint_; }
    void setTintColor(UIColorPtr color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    const UIImagePtr& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(UIImagePtr image);
    // The title's font and colour (none: bold 20, white).
    void setTitleTextAttributes(UIFontPtr font, UIColorPtr color);

    // The back button shown now (none when there is none).
    std::shared_ptr<UIButton> backButton() const;
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    // Rebuilds the bar's views from the top item.
    void itemsChanged();

    static constexpr double kHeight = 44;
    CGSize sizeThatFits(CGSize size) const override { return {size.width, kHeight}; }
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;

private:
    void clearItemViews();
    std::weak_ptr<UINavigationBarDelegate> delegate_;
    std::vector<UINavigationItemPtr> items_;
    UIBarStyle barStyle_ = UIBarStyle::Default;
    UIColorPtr tint_;
    bool translucent_ = false;
    UIImagePtr backgroundImage_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> backButton_;
    std::vector<std::shared_ptr<UIView>> shownViews_;
};

}  // namespace platform
