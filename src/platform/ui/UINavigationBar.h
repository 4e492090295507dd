#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

namespace platform {

// The view that shows one bar button item: its title in a label (or its custom view), pressed by a tap.
class UIBarButtonView : public UIView {
public:
    explicit UIBarButtonView(std::shared_ptr<UIBarButtonItem> item, bool isBackButton = false);
    const std::shared_ptr<UIBarButtonItem>& item() const { return item_; }
    bool isBackButton() const { return back_; }
    // The width the item asks for: its own width, its custom view's, or its title's with a margin.
    double preferredWidth() const;
    const std::shared_ptr<UILabel>& label() const { return label_; }
    // The bar's tint (none for the default) and the colour the bar is drawn in: a bordered button is filled
    // with its item's tint or the bar's, and its title is drawn in a colour that can be read on that fill.
    void setTint(const UIColorPtr& tint, const UIColorPtr& barColour);
    // A disabled item's button is drawn faded (kDisabledAlpha), so that it does not look as if it could be
    // pressed; its item calls this when its state changes. A custom view draws its own state.
    void showEnabledState();
    static constexpr double kDisabledAlpha = 0.4;
    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;
    // The application's background picture behind a bordered button or back button, when one is set: the
    // highlighted one while a touch is down.
    const std::shared_ptr<UIImageView>& backgroundImageView() const { return background_; }
    // Set on back buttons: what a press does instead of the item's action.
    void setBackHandler(std::function<void()> handler) { backHandler_ = std::move(handler); }
    void press();

private:
    std::shared_ptr<UIBarButtonItem> item_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UIImageView> background_;
    bool back_ = false;
    std::function<void()> backHandler_;
};

enum class UIBarStyle : int { Default = 0, Black = 1 };

// A navigation bar: a stack of navigation items of which the top one is shown: its title (or title view) in
// the middle, its left items or else a back button naming the item below (shortened to the word for back, or
// to its arrow, where that name would take the title's room), its right items on the right. 44 points high (32
// in landscape on a phone). Main thread only.
class UINavigationBar : public UIView {
public:
    explicit UINavigationBar(const CGRect& frame = CGRectZero);

    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated = false);
    void pushNavigationItem(std::shared_ptr<UINavigationItem> item, bool animated = false);
    std::shared_ptr<UINavigationItem> popNavigationItem(bool animated = false);
    std::shared_ptr<UINavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
    std::shared_ptr<UINavigationItem> backItem() const;

    // Tint (the bar's colour); none is the default light grey.
    const UIColorPtr& tintColor() const { return tint_; }
    void setTintColor(UIColorPtr tint);
    UIBarStyle barStyle() const { return style_; }
    void setBarStyle(UIBarStyle style);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }

    // What a press on the back button does (the navigation controller pops).
    void setBackHandler(std::function<void()> handler) { backHandler_ = std::move(handler); }

    // The views that show the top item now (tests and the driver find buttons by these).
    std::shared_ptr<UILabel> titleLabel() const { return title_; }
    std::shared_ptr<UIBarButtonView> backButtonView() const { return backView_; }
    const std::vector<std::shared_ptr<UIBarButtonView>>& buttonViews() const { return buttons_; }

    void layoutSubviews() override;
    static double heightFor(bool landscapePhone) { return landscapePhone ? 32 : 44; }

private:
    void rebuild();
    void updateColours();
    // The width the title (or title view) takes whole on one line: a title at the bar's smallest title size.
    double titleWidthWanted() const;
    // The back button takes only the room the title leaves it between the bar's left margin and rightEdge (the
    // right-hand buttons' side): the screen below's title when that fits there, else the language's short word
    // for back, else the arrow alone. The title keeps the room to be read whole first (shrunk as far as the bar
    // shrinks titles), as a person knows the screen by it.
    void fitBackButtonText(double rightEdge);
    std::vector<std::shared_ptr<UINavigationItem>> items_;
    UIColorPtr tint_;
    UIBarStyle style_ = UIBarStyle::Default;
    bool translucent_ = false;
    std::function<void()> backHandler_;
    std::shared_ptr<UILabel> title_;
    std::shared_ptr<UIView> titleView_;
    std::shared_ptr<UIBarButtonView> backView_;
    std::vector<std::shared_ptr<UIBarButtonView>> buttons_;
    std::vector<std::shared_ptr<UIBarButtonView>> left_, right_;
};

// A toolbar: bar button items from left to right; flexible spaces share the width that is left. 44 points high
// (32 in landscape on a phone).
class UIToolbar : public UIView {
public:
    explicit UIToolbar(const CGRect& frame = CGRectZero);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    const UIColorPtr& tintColor() const { return tint_; }
    void setTintColor(UIColorPtr tint);
    UIBarStyle barStyle() const { return style_; }
    void setBarStyle(UIBarStyle style) { style_ = style; }
    const std::vector<std::shared_ptr<UIBarButtonView>>& buttonViews() const { return buttons_; }
    void layoutSubviews() override;

private:
    std::vector<std::shared_ptr<UIBarButtonItem>> items_;
    std::vector<std::shared_ptr<UIBarButtonView>> buttons_;
    UIColorPtr tint_;
    UIBarStyle style_ = UIBarStyle::Default;
};

// The default colours of the bars.
UIColorPtr defaultBarColor();
UIColorPtr defaultBarTextColor();
// The colour of texts drawn on a bar of that colour: white on dark and mid tones (the default), dark grey on a
// light tint, as the platform does.
UIColorPtr barTextColorFor(const UIColorPtr& barColour);
// Whether a text colour is too close in brightness to the bar's for the text to be read.
bool barTextNeedsColour(const UIColorPtr& text, const UIColorPtr& barColour);

}  // namespace platform
