/*
 * Follows one touch at a time through its life and turns it into control events, keeping the
 * highlighted, enabled and selected flags that make up the state. The touch handlers update the
 * flags first, then call the tracking hooks, and last send events to the registered actions, so an
 * action sees the control already updated. Flag changes are announced through stateDidChange(),
 * and only when a value really changes.
 */
#include "platform/ui/UIControl.h"
#include "platform/ThreadChecker.h"
#include <algorithm>

namespace platform {

UIControl::UIControl(const CGRect& frame) : UIView(frame) {}

void UIControl::addTarget(const void* target, Action action, unsigned events) {
    SC_ASSERT_MAIN_THREAD();
    // An empty action or an empty event mask is ignored. Nothing checks for duplicates, so an
    // action added twice runs twice.
    if (action && events) targets_.push_back({target, std::move(action), events});
}

void UIControl::removeTarget(const void* target, unsigned events) {
    SC_ASSERT_MAIN_THREAD();
    // Only the given bits are cleared: an entry for touch-down and touch-up-inside (65) that loses
    // touch-up-inside (64) stays with 1. Entries left with no bits are then erased.
    for (auto& t : targets_)
        if (!target || t.target == target) t.events &= ~events;
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

unsigned UIControl::allControlEvents() const {
    SC_ASSERT_MAIN_THREAD();
    unsigned events = 0;
    for (const auto& t : targets_) events |= t.events;
    return events;
}

void UIControl::sendActionsForControlEvents(unsigned events, const UIEvent* event) {
    SC_ASSERT_MAIN_THREAD();
    // A copy: an action may add or remove targets, or drop the last reference to the control.
    auto keep = std::static_pointer_cast<UIControl>(weak_from_this().lock());
    std::vector<Target> targets = targets_;
    // Events go out from the lowest bit to the highest, so an action registered for two of the
    // sent events runs once for each. The loop ends when the shift pushes the bit out and leaves
    // zero.
    for (unsigned bit = 1; bit != 0; bit <<= 1) {
        if (!(events & bit)) continue;
        for (const auto& t : targets)
            if (t.events & bit) t.action(*this, event);
    }
}

void UIControl::setEnabled(bool enabled) {
    SC_ASSERT_MAIN_THREAD();
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Cleared directly rather than through setHighlighted(), so stateDidChange() runs once for
    // both changes.
    if (!enabled) highlighted_ = false;
    stateDidChange();
}

void UIControl::setHighlighted(bool highlighted) {
    SC_ASSERT_MAIN_THREAD();
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    stateDidChange();
}

void UIControl::setSelected(bool selected) {
    SC_ASSERT_MAIN_THREAD();
    if (selected == selected_) return;
    selected_ = selected;
    stateDidChange();
}

// The flags combine: a disabled and selected control answers 2 | 4 = 6.
unsigned UIControl::state() const {
    SC_ASSERT_MAIN_THREAD();
    unsigned s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) {
    SC_ASSERT_MAIN_THREAD();
    horizontalAlignment_ = a;
    setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment a) {
    SC_ASSERT_MAIN_THREAD();
    verticalAlignment_ = a;
    setNeedsLayout();
}

std::shared_ptr<UIView> UIControl::hitTest(CGPoint point, const UIEvent* event) {
    // Returning before the base search also keeps the touch from reaching subviews of a disabled
    // control.
    if (!enabled_) return nullptr;
    return UIView::hitTest(point, event);
}

bool UIControl::touchIsInside(const UITouch& touch) const {
    // Negative insets enlarge the rectangle: bounds of 100 by 40 accept touches over 240 by 180.
    return CGRectContainsPoint(CGRectInset(bounds(), -kTouchSlop, -kTouchSlop), touch.locationInView(this));
}

// By default tracking goes on and the hooks do nothing; touch events are sent whatever they
// answer.
bool UIControl::beginTrackingWithTouch(const UITouch&, const UIEvent*) { return true; }
bool UIControl::continueTrackingWithTouch(const UITouch&, const UIEvent*) { return true; }
void UIControl::endTrackingWithTouch(const UITouch&, const UIEvent*) {}
void UIControl::cancelTrackingWithEvent(const UIEvent*) {}

void UIControl::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    // While one touch is being followed, further touches are ignored until it ends or is
    // cancelled.
    if (!enabled_ || touches.empty() || touch_) return;
    touch_ = touches.front();
    touchInside_ = true;
    setHighlighted(true);
    tracking_ = beginTrackingWithTouch(*touch_, event);
    sendActionsForControlEvents(touch_->tapCount() > 1 ? UIControlEventTouchDown | UIControlEventTouchDownRepeat
                                                       : UIControlEventTouchDown,
                                event);
}

void UIControl::touchesMoved(const UITouchSet& touches, const UIEvent* event) {
    if (!touch_ || std::find(touches.begin(), touches.end(), touch_) == touches.end()) return;
    bool wasInside = touchInside_;
    touchInside_ = touchIsInside(*touch_);
    setHighlighted(touchInside_);
    // Once the hook answers false, it is not asked again for this touch, though drag events
    // continue.
    if (tracking_) tracking_ = continueTrackingWithTouch(*touch_, event);
    unsigned events = touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    // A crossing adds to the drag event: leaving sends drag-outside, then drag-exit.
    if (touchInside_ && !wasInside) events |= UIControlEventTouchDragEnter;
    if (!touchInside_ && wasInside) events |= UIControlEventTouchDragExit;
    sendActionsForControlEvents(events, event);
}

void UIControl::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    if (!touch_ || std::find(touches.begin(), touches.end(), touch_) == touches.end()) return;
    auto touch = std::move(touch_);
    touch_.reset();
    // Measured again at the lifting point, since this decides between touch-up inside and outside.
    // The flag is cleared only after the actions, which can still read it through isTouchInside().
    touchInside_ = touchIsInside(*touch);
    setHighlighted(false);
    if (tracking_) endTrackingWithTouch(*touch, event);
    tracking_ = false;
    sendActionsForControlEvents(touchInside_ ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
    touchInside_ = false;
}

void UIControl::touchesCancelled(const UITouchSet& touches, const UIEvent* event) {
    if (!touch_ || std::find(touches.begin(), touches.end(), touch_) == touches.end()) return;
    touch_.reset();
    setHighlighted(false);
    if (tracking_) cancelTrackingWithEvent(event);
    tracking_ = touchInside_ = false;
    sendActionsForControlEvents(UIControlEventTouchCancel, event);
}

}  // namespace platform
