#pragma once
#include <cstdint>
#include <memory>
#include "platform/ui/UITextField.h"

// A text field with an arbitrary view at its left edge, held as a plain subview (not the platform's left view),
// and its text indented past that view by `leftInset` on the left and, symmetrically, on the right. Main thread
// only.
class ZDRTextField : public platform::UITextField {
public:
    explicit ZDRTextField(const platform::CGRect& frame = platform::CGRectZero) : UITextField(frame) {}

    int32_t leftInset() const { return leftInset_; }
    std::shared_ptr<platform::UIView> leftSubview() const { return leftSubview_.lock(); }

    // With a view: the inset becomes the view's right edge plus the margin (truncated) and the view is added.
    // Without: the current left subview is removed; the inset stays.
    void setLeftView(const std::shared_ptr<platform::UIView>& view, int32_t rightMargin);
    // The margin is the view's own distance from the left edge, so the gap to the text equals it. Takes the
    // place of the platform's left view for callers that hold a ZDRTextField.
    void setLeftView(const std::shared_ptr<platform::UIView>& view);

    platform::CGRect textRectForBounds(const platform::CGRect& bounds) const override;
    platform::CGRect editingRectForBounds(const platform::CGRect& bounds) const override;

private:
    int32_t leftInset_ = 0;
    std::weak_ptr<platform::UIView> leftSubview_;
};
