/*
 * Turns raw touch points and shakes into messages for views, gesture recognisers and popovers, and
 * keeps track of the live windows and the key one. A touch begins in touchDown, which settles its
 * tap count, its view and its recognisers; later moves, the release or a cancel reuse that choice
 * and pass through deliver. A touch that has ended or been cancelled ignores further calls.
 * Release stores the time, place and count from which the next touchDown works out multiple taps.
 */
#include "platform/ui/UIWindow.h"
#include <algorithm>
#include <cmath>
#include "platform/RunLoop.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {
// Held weakly, so being key does not keep a window alive; once it is destroyed, keyWindow returns
// null.
std::weak_ptr<UIWindow>& key() {
    static std::weak_ptr<UIWindow> k;
    return k;
}
// Raw pointers in construction order; the constructor adds each window and the destructor must
// remove it, or allWindows would dereference a dead one.
std::vector<UIWindow*>& registered() {
    static std::vector<UIWindow*> r;
    return r;
}
double nowSeconds() { return Clock::toSeconds(RunLoop::main()->now().time_since_epoch()); }
}  // namespace

UIWindow::UIWindow(const CGRect& frame) : UIView(frame) { registered().push_back(this); }

UIWindow::~UIWindow() {
    auto& r = registered();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

std::vector<std::shared_ptr<UIWindow>> UIWindow::allWindows() {
    std::vector<std::shared_ptr<UIWindow>> out;
    // The lock yields null for a window that no shared_ptr owns, for instance one still under
    // construction, and such a window is left out.
    for (UIWindow* w : registered())
        if (auto self = std::static_pointer_cast<UIWindow>(w->weak_from_this().lock())) out.push_back(self);
    return out;
}

// On a window not owned by a shared_ptr the lock is null, which leaves no key window.
void UIWindow::makeKeyWindow() { key() = std::static_pointer_cast<UIWindow>(weak_from_this().lock()); }

void UIWindow::makeKeyAndVisible() {
    SC_ASSERT_MAIN_THREAD();
    setHidden(false);
    makeKeyWindow();
}

bool UIWindow::isKeyWindow() const { return key().lock().get() == this; }

std::shared_ptr<UIWindow> UIWindow::keyWindow() { return key().lock(); }

std::shared_ptr<UITouch> UIWindow::touchDown(CGPoint point) {
    SC_ASSERT_MAIN_THREAD();
    auto touch = std::make_shared<UITouch>();
    touch->window_ = std::static_pointer_cast<UIWindow>(weak_from_this().lock());
    touch->location_ = touch->previous_ = point;
    touch->timestamp_ = nowSeconds();
    bool near = std::hypot(point.x - lastTapPoint_.x, point.y - lastTapPoint_.y) <= kMultiTapDistance;
    // The interval runs from the previous release, not its touch-down; -1 means no release yet.
    // After a single tap released at 10.0, a touch nearby at 10.3 gets count 2, while one at 10.4
    // starts again at 1.
    bool soon = lastTapTime_ >= 0 && touch->timestamp_ - lastTapTime_ <= kMultiTapInterval;
    touch->tapCount_ = near && soon ? lastTapCount_ + 1 : 1;
    // A popover keeps the rest of the window from touches: one that begins outside it asks it to close (its
    // delegate may refuse) and reaches nothing beneath, so a tap meant to close it never also presses what
    // it covered. With more than one up, each keeps what lies beneath it, from the top one down: a touch on a
    // popover goes to it; one outside the top one closes that one only; one the top one lets through (to its
    // passthrough views, its bar) is still outside a popover beneath that does not let it through, and closes
    // that one instead of pressing the screen under both.
    for (const auto& popover : UIPopoverController::popoversIn(*this)) {
        if (auto frame = popover->popoverView(); frame && CGRectContainsPoint(frame->frame(), point)) break;
        if (popover->letsTouchThrough(point)) continue;
        popover->touchOutside(point);
        // Already cancelled and without view or recognisers, so the caller's later touchMove or
        // touchUp does nothing and the stored tap stays as it was.
        touch->phase_ = UITouchPhase::Cancelled;
        touch->deliveredCancel_ = true;
        return touch;
    }
    auto view = hitTest(point, nullptr);
    touch->view_ = view;
    // Collected from the touched view outwards, so inner recognisers see each phase before those
    // of superviews. The list is fixed for the whole touch.
    for (auto v = view; v; v = v->superview())
        for (auto& r : v->gestureRecognizers())
            if (r->isEnabled() && r->receivesTouch(*touch)) touch->recognizers_.push_back(r);
    deliver(touch, UITouchPhase::Began);
    return touch;
}

void UIWindow::touchMove(const std::shared_ptr<UITouch>& touch, CGPoint point, std::optional<double> at) {
    SC_ASSERT_MAIN_THREAD();
    if (!touch || touch->phase_ == UITouchPhase::Ended || touch->phase_ == UITouchPhase::Cancelled) return;
    touch->previous_ = touch->location_;
    touch->location_ = point;
    touch->timestamp_ = at ? *at : nowSeconds();
    deliver(touch, UITouchPhase::Moved);
}

void UIWindow::touchUp(const std::shared_ptr<UITouch>& touch) {
    SC_ASSERT_MAIN_THREAD();
    if (!touch || touch->phase_ == UITouchPhase::Ended || touch->phase_ == UITouchPhase::Cancelled) return;
    touch->timestamp_ = nowSeconds();
    // Stored before delivery, so a touch begun from inside a handler already counts on from this
    // one.
    lastTapTime_ = touch->timestamp_;
    lastTapPoint_ = touch->location_;
    lastTapCount_ = touch->tapCount_;
    deliver(touch, UITouchPhase::Ended);
}

void UIWindow::touchCancel(const std::shared_ptr<UITouch>& touch) {
    SC_ASSERT_MAIN_THREAD();
    if (!touch || touch->phase_ == UITouchPhase::Ended || touch->phase_ == UITouchPhase::Cancelled) return;
    deliver(touch, UITouchPhase::Cancelled);
}

void UIWindow::tap(CGPoint point) { touchUp(touchDown(point)); }

void UIWindow::deliver(const std::shared_ptr<UITouch>& touch, UITouchPhase phase) {
    touch->phase_ = phase;
    UIEvent event;
    event.type = UIEventType::Touches;
    event.timestamp = touch->timestamp_;
    event.touches = {touch};
    for (auto& r : touch->recognizers_) r->handleTouch(touch, phase, &event);
    auto view = touch->view();
    if (view && !touch->deliveredCancel_) {
        // Checked after the recognisers have handled this phase, so the very touch that completes
        // a gesture is withheld from the view.
        bool taken = std::any_of(touch->recognizers_.begin(), touch->recognizers_.end(), [](auto& r) {
            return r->cancelsTouchesInView() && r->hasRecognized();
        });
        if (taken || phase == UITouchPhase::Cancelled) {
            // Set once, so the view gets at most one cancel and nothing after it. If a recogniser
            // takes the touch at Began, the view never saw it start and gets no cancel either.
            touch->deliveredCancel_ = true;
            if (phase != UITouchPhase::Began) view->touchesCancelled(event.touches, &event);
        } else if (phase == UITouchPhase::Began) {
            view->touchesBegan(event.touches, &event);
        } else if (phase == UITouchPhase::Moved) {
            view->touchesMoved(event.touches, &event);
        } else if (phase == UITouchPhase::Ended) {
            view->touchesEnded(event.touches, &event);
        }
    }
    // Comes last because the check above still needs what the recognisers have recognised.
    if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled)
        for (auto& r : touch->recognizers_) r->touchSequenceEnded();
}

void UIWindow::shake() {
    SC_ASSERT_MAIN_THREAD();
    UIEvent event;
    event.type = UIEventType::Motion;
    event.subtype = UIEventSubtype::MotionShake;
    event.timestamp = nowSeconds();
    std::shared_ptr<UIResponder> target = currentFirstResponder();
    if (!target) target = std::static_pointer_cast<UIResponder>(weak_from_this().lock());
    if (!target) return;
    target->motionBegan(UIEventSubtype::MotionShake, &event);
    target->motionEnded(UIEventSubtype::MotionShake, &event);
}

CGPoint UITouch::locationInView(const UIView* view) const {
    auto w = window_.lock();
    // Without a view or a living window, the point stays in window coordinates.
    if (!view || !w) return location_;
    return view->convertPointFromView(location_, w.get());
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
    auto w = window_.lock();
    if (!view || !w) return previous_;
    return view->convertPointFromView(previous_, w.get());
}

}  // namespace platform
