/*
 * Indents a text field's text past a view placed at its left edge; both rectangle overrides read
 * one inset, computed when the view is set and not updated if the view's frame later changes.
 */
#include "toolkit/ZDRTextField.h"
#include "platform/ThreadChecker.h"

using namespace platform;

void ZDRTextField::setLeftView(const std::shared_ptr<UIView>& view, int32_t rightMargin) {
    SC_ASSERT_MAIN_THREAD();
    if (view) {
        leftInset_ = static_cast<int32_t>(view->frame().origin.x + view->frame().size.width + rightMargin);
        leftSubview_ = view;
        addSubview(view);
    } else {
        if (auto old = leftSubview_.lock()) old->removeFromSuperview();
        leftSubview_.reset();
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void ZDRTextField::setLeftView(const std::shared_ptr<UIView>& view) {
    SC_ASSERT_MAIN_THREAD();
    // A view at x = 5 that is 20 wide gives an inset of 5 + 20 + 5 = 30.
    setLeftView(view, view ? static_cast<int32_t>(view->frame().origin.x) : 0);
}

CGRect ZDRTextField::textRectForBounds(const CGRect& bounds) const { return CGRectInset(bounds, leftInset_, 0); }

CGRect ZDRTextField::editingRectForBounds(const CGRect& bounds) const { return CGRectInset(bounds, leftInset_, 0); }
