#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITextField.h"

namespace platform {

class UISearchBar;

// The search bar's delegate; every message is optional.
class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(UISearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(UISearchBar&) {}
    virtual bool searchBarShouldEndEditing(UISearchBar&) { return true; }
    virtual void searchBarTextDidEndEditing(UISearchBar&) {}
    virtual void textDidChange(UISearchBar&, const std::string& /*searchText*/) {}
    virtual bool shouldChangeTextInRange(UISearchBar&, NSRange, const std::string& /*replacement*/) { return true; }
    virtual void searchBarSearchButtonClicked(UISearchBar&) {}
    virtual void searchBarCancelButtonClicked(UISearchBar&) {}
    virtual void searchBarBookmarkButtonClicked(UISearchBar&) {}
    virtual void selectedScopeButtonIndexDidChange(UISearchBar&, long /*selectedScope*/) {}
};

// What the bar tells a search display controller that runs over it. The delegate belongs to the application;
// the display controller listens beside it and hears each event after the delegate.
class UISearchBarDisplayHook {
public:
    virtual ~UISearchBarDisplayHook() = default;
    virtual void searchBarDidBeginEditing(UISearchBar&) {}
    virtual void searchBarTextDidChange(UISearchBar&, const std::string& /*searchText*/) {}
    virtual void searchBarCancelClicked(UISearchBar&) {}
    virtual void searchBarScopeDidChange(UISearchBar&, long /*selectedScope*/) {}
};

// A bar with a search field, an optional cancel button and an optional scope bar below. The field does the
// editing (it becomes first responder and takes the typing); the bar passes what happens to its own delegate:
// editing begins and ends, the text changes, the return key is the search button. 44 points high, 88 with the
// scope bar.
class UISearchBar : public UIView {
public:
    explicit UISearchBar(const CGRect& frame = CGRectZero);

    std::shared_ptr<UISearchBarDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(const std::shared_ptr<UISearchBarDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UISearchBarDisplayHook> displayHook() const { return hook_.lock(); }
    // Not owned; the search display controller over this bar sets itself.
    void setDisplayHook(const std::shared_ptr<UISearchBarDisplayHook>& hook) { hook_ = hook; }

    const std::string& text() const { return field_->text(); }
    // Reported to the delegate as a change of the text, as on the platform.
    void setText(const std::string& text);
    const std::string& placeholder() const { return field_->placeholder(); }
    void setPlaceholder(std::string placeholder) { field_->setPlaceholder(std::move(placeholder)); }
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string prompt) { prompt_ = std::move(prompt); }
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool shows, bool animated = false);
    bool showsBookmarkButton() const { return showsBookmark_; }
    void setShowsBookmarkButton(bool shows) { showsBookmark_ = shows; }
    bool showsScopeBar() const { return showsScope_; }
    void setShowsScopeBar(bool shows);
    const std::vector<std::string>& scopeButtonTitles() const { return scopeTitles_; }
    void setScopeButtonTitles(std::vector<std::string> titles);
    long selectedScopeButtonIndex() const { return scope_->selectedSegmentIndex(); }
    void setSelectedScopeButtonIndex(long index) { scope_->setSelectedSegmentIndex(index); }
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    UIColorPtr tintColor() const { return tint_; }
    void setTintColor(UIColorPtr color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    const std::shared_ptr<UIView>& inputAccessoryView() const { return field_->inputAccessoryView(); }
    void setInputAccessoryView(std::shared_ptr<UIView> view) { field_->setInputAccessoryView(std::move(view)); }
    UITextInputTraits& traits() { return field_->traits(); }

    const std::shared_ptr<UITextField>& searchField() const { return field_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancel_; }
    const std::shared_ptr<UISegmentedControl>& scopeBar() const { return scope_; }

    bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
    bool resignFirstResponder() override { return field_->resignFirstResponder(); }
    bool isFirstResponderOrEditing() const { return field_->isFirstResponder(); }

    static constexpr double kHeight = 44;
    CGSize sizeThatFits(CGSize size) const override { return {size.width, showsScope_ ? 2 * kHeight : kHeight}; }
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;

private:
    class FieldBridge;
    void tellTextChanged();
    std::weak_ptr<UISearchBarDelegate> delegate_;
    std::weak_ptr<UISearchBarDisplayHook> hook_;
    std::shared_ptr<UITextField> field_;
    std::shared_ptr<FieldBridge> bridge_;
    std::shared_ptr<UIButton> cancel_;
    std::shared_ptr<UISegmentedControl> scope_;
    std::string prompt_;
    bool showsCancel_ = false, showsBookmark_ = false, showsScope_ = false, translucent_ = false;
    std::vector<std::string> scopeTitles_;
    UIBarStyle barStyle_ = UIBarStyle::Default;
    UIColorPtr tint_;
};

}  // namespace platform
