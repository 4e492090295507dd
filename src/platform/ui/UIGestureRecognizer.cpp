/*
 * Turns touches into gesture states and calls the actions. handleTouch keeps the list of fingers
 * and passes each touch to the subclass's hooks, which measure it and call setState. That method
 * decides whether the change fires actions, fails the gesture or is held until another recogniser
 * fails, and it tells the recognisers waiting on this one. A finished gesture ignores further
 * touches until reset puts it back to Possible, normally once the last finger is up. Timed
 * gestures share a single timer slot per recogniser.
 */
#include "platform/ui/UIGestureRecognizer.h"
#include <algorithm>
#include <cmath>
#include "platform/RunLoop.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {
double distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
CGPoint windowLocation(const UITouch& touch) { return touch.locationInView(nullptr); }
}  // namespace

UIGestureRecognizer::~UIGestureRecognizer() { cancelScheduled(); }

void UIGestureRecognizer::setEnabled(bool enabled) {
    SC_ASSERT_MAIN_THREAD();
    enabled_ = enabled;
    // A running gesture is cancelled first so that its actions hear of the end; one not yet begun,
    // or still held, is dropped silently by reset.
    if (!enabled) {
        if (state_ == UIGestureRecognizerState::Began || state_ == UIGestureRecognizerState::Changed)
            setState(UIGestureRecognizerState::Cancelled);
        reset();
    }
}

void UIGestureRecognizer::setView(const std::shared_ptr<UIView>& view) { view_ = view; }

void UIGestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other) {
    SC_ASSERT_MAIN_THREAD();
    if (!other || other.get() == this) return;
    // Both links are weak, so neither recogniser keeps the other alive.
    requiredToFail_ = other;
    other->waiting_.push_back(std::static_pointer_cast<UIGestureRecognizer>(shared_from_this()));
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    SC_ASSERT_MAIN_THREAD();
    // The last touch survives reset, so a location can still be asked for after the finger lifts;
    // before any touch the answer is the zero point.
    return last_ ? last_->locationInView(view) : CGPoint{};
}

void UIGestureRecognizer::handleTouch(const std::shared_ptr<UITouch>& touch, UITouchPhase phase, const UIEvent* event) {
    SC_ASSERT_MAIN_THREAD();
    if (!enabled_) return;
    last_ = touch;
    // Fingers are tracked even after the gesture has finished, because touchSequenceEnded resets
    // it only when the list is empty.
    bool live = !isFinished() || state_ == UIGestureRecognizerState::Possible;
    switch (phase) {
        case UITouchPhase::Began:
            touches_.push_back(touch);
            if (live) touchesBegan(*touch, event);
            break;
        case UITouchPhase::Moved:
        case UITouchPhase::Stationary:
            if (live) touchesMoved(*touch, event);
            break;
        case UITouchPhase::Ended:
            // The finger leaves the list after the hook, so numberOfTouches() still counts the one
            // being lifted; at Began it already counts the new one.
            if (live) touchesEnded(*touch, event);
            touches_.erase(std::remove(touches_.begin(), touches_.end(), touch), touches_.end());
            break;
        case UITouchPhase::Cancelled:
            if (live) touchesCancelled(*touch, event);
            touches_.erase(std::remove(touches_.begin(), touches_.end(), touch), touches_.end());
            break;
    }
}

void UIGestureRecognizer::touchSequenceEnded() {
    SC_ASSERT_MAIN_THREAD();
    // A tap waiting for its next touch is still Possible, so it keeps its count between fingers.
    if (touches_.empty() && isFinished() && !pending_) reset();
}

void UIGestureRecognizer::reset() {
    cancelScheduled();
    // Set directly, not through setState: no action fires and no waiting recogniser is told.
    state_ = UIGestureRecognizerState::Possible;
    pending_ = false;
    touches_.clear();
}

void UIGestureRecognizer::setState(UIGestureRecognizerState s) {
    using S = UIGestureRecognizerState;
    // Taken before the state moves: true for the first Began, or for an Ended straight from
    // Possible, but not for the Ended that closes a running gesture.
    bool recognising = (s == S::Began || s == S::Ended) && state_ == S::Possible;
    if (pending_) {
        // Held until the other recogniser fails; a continuous gesture's changes are not reported meanwhile.
        if (s == S::Ended) pendingEnded_ = true;
        // Failure or cancellation during the hold drops the gesture without an action, as none has
        // heard it begin.
        if (s == S::Failed || s == S::Cancelled) {
            pending_ = false;
            state_ = S::Failed;
        }
        return;
    }
    if (recognising) {
        // A refusal becomes Failed and so releases the waiting recognisers too. The question is
        // put again when a held gesture is replayed, since its state is still Possible.
        if (shouldBegin && !shouldBegin(*this)) s = S::Failed;
        else if (auto other = requiredToFail_.lock();
                 other && (other->state_ == S::Possible || other->pending_) && !other->isFinished()) {
            // The state stays Possible during the hold. Example: a single tap requiring a double
            // tap to fail is held here at the first lift, until the double tap's timer runs out.
            pending_ = true;
            pendingState_ = s;
            pendingEnded_ = s == S::Ended;
            return;
        }
    }
    state_ = s;
    if (s == S::Failed) {
        // Loops over a copy, since a waiting recogniser may now run actions that change the list.
        for (auto& w : std::vector<std::weak_ptr<UIGestureRecognizer>>(waiting_))
            if (auto r = w.lock()) r->otherFailed();
        return;
    }
    // Waiting recognisers fail before this one's actions run, so those actions already see the
    // outcome.
    if (recognising)
        for (auto& w : std::vector<std::weak_ptr<UIGestureRecognizer>>(waiting_))
            if (auto r = w.lock()) r->otherRecognized();
    if (s == S::Began || s == S::Changed || s == S::Ended || s == S::Cancelled) fire();
}

void UIGestureRecognizer::fire() {
    SC_ASSERT_MAIN_THREAD();
    // An action may release the last reference to this recogniser or add another action; the extra
    // reference and the copied list keep the loop valid.
    auto keep = shared_from_this();
    for (auto& action : std::vector<Action>(actions_)) action(*this);
}

void UIGestureRecognizer::otherFailed() {
    if (!pending_) return;
    // Cleared before the replay, or setState would take the call for one more change during the
    // hold.
    pending_ = false;
    UIGestureRecognizerState target = pendingState_;
    bool ended = pendingEnded_;
    setState(target);
    // A Began whose Ended arrived during the hold is replayed as both; a tap's target is already
    // Ended and fires once.
    if (target == UIGestureRecognizerState::Began && ended) setState(UIGestureRecognizerState::Ended);
    // With the fingers already gone, the end of the touch sequence may have passed, so the reset
    // is done here.
    if (touches_.empty() && isFinished()) reset();
}

void UIGestureRecognizer::otherRecognized() {
    // A gesture that has already begun is left running.
    if (pending_ || state_ == UIGestureRecognizerState::Possible) {
        pending_ = false;
        state_ = UIGestureRecognizerState::Failed;
        if (touches_.empty()) reset();
    }
}

void UIGestureRecognizer::schedule(double seconds, std::function<void()> task) {
    // One timer at a time: a new task replaces the one before.
    cancelScheduled();
    std::weak_ptr<Object> weak = weak_from_this();
    timer_ = RunLoop::main()->postDelayed(
        [weak, task = std::move(task)] {
            // Callers capture a bare this in their tasks; the lock skips the task if the
            // recogniser is gone and keeps it alive while the task runs.
            if (auto keep = weak.lock()) task();
        },
        Clock::fromSeconds(seconds));
}

void UIGestureRecognizer::cancelScheduled() {
    if (timer_) RunLoop::main()->cancel(timer_);
    timer_ = 0;
}

// Tap.

void UITapGestureRecognizer::touchesBegan(const UITouch& touch, const UIEvent*) {
    // The next finger came in time, so the timer that would fail the gesture is stopped.
    cancelScheduled();
    // Later taps are measured from the first one, so small shifts cannot add up across a series.
    if (taps_ == 0) start_ = windowLocation(touch);
    else if (distance(windowLocation(touch), start_) > UIWindow::kMultiTapDistance)
        setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesMoved(const UITouch& touch, const UIEvent*) {
    if (distance(windowLocation(touch), start_) > kAllowableMovement) setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesEnded(const UITouch&, const UIEvent*) {
    if (state() != UIGestureRecognizerState::Possible) return;
    // With two taps required, the first lift makes 1 and starts the wait; the second makes 2 and
    // ends the gesture.
    if (++taps_ >= tapsRequired_) {
        setState(UIGestureRecognizerState::Ended);
        return;
    }
    // Waits for the next tap; without one the gesture fails.
    schedule(UIWindow::kMultiTapInterval, [this] {
        timerFired();
    });
}

void UITapGestureRecognizer::timerFired() {
    // Failing is what releases a single tap held for this one. With no finger down, the reset
    // follows at once.
    setState(UIGestureRecognizerState::Failed);
    if (numberOfTouches() == 0) reset();
}

void UITapGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    taps_ = 0;
}

// Long press.

void UILongPressGestureRecognizer::touchesBegan(const UITouch& touch, const UIEvent*) {
    // The new finger is already counted, so 1 means a fresh gesture. Old entries may point to
    // touches that are gone; they are compared by address, not read.
    if (numberOfTouches() <= 1) starts_.clear();
    starts_.emplace_back(&touch, windowLocation(touch));
    if (state() != UIGestureRecognizerState::Possible) return;
    if (numberOfTouches() > touchesRequired_) {
        cancelScheduled();
        setState(UIGestureRecognizerState::Failed);
    } else if (numberOfTouches() == touchesRequired_) {
        // With two fingers required, the first starts nothing and the second starts the full
        // duration.
        schedule(minimumDuration_, [this] {
            // Another recogniser's success can fail this one while fingers are down without
            // stopping the timer, hence the check.
            if (state() == UIGestureRecognizerState::Possible) setState(UIGestureRecognizerState::Began);
        });
    }
}

void UILongPressGestureRecognizer::touchesMoved(const UITouch& touch, const UIEvent*) {
    if (state() == UIGestureRecognizerState::Possible) {
        for (const auto& [down, start] : starts_) {
            // Each finger is compared with its own start; moving exactly the allowed distance
            // still passes.
            if (down != &touch || distance(windowLocation(touch), start) <= allowableMovement_) continue;
            cancelScheduled();
            setState(UIGestureRecognizerState::Failed);
            return;
        }
    } else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed) {
        // Once begun, the press has no movement limit and reports each move.
        setState(UIGestureRecognizerState::Changed);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouch&, const UIEvent*) {
    cancelScheduled();
    if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Ended);
    else if (state() == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
}

// Pan.

void UIPanGestureRecognizer::touchesBegan(const UITouch& touch, const UIEvent*) {
    // Further fingers do not restart the measurement.
    if (numberOfTouches() > 1) return;
    start_ = previous_ = windowLocation(touch);
    previousTime_ = touch.timestamp();
    velocity_ = {};
}

void UIPanGestureRecognizer::touchesMoved(const UITouch& touch, const UIEvent*) {
    CGPoint p = windowLocation(touch);
    double dt = touch.timestamp() - previousTime_;
    // 6 points in 0.02 s give 300 points per second. Two moves with the same timestamp keep the
    // earlier velocity instead of dividing by zero.
    if (dt > 0) velocity_ = {(p.x - previous_.x) / dt, (p.y - previous_.y) / dt};
    previous_ = p;
    previousTime_ = touch.timestamp();
    if (state() == UIGestureRecognizerState::Possible) {
        // The start stays put, so a pan that begins 11 points out reports a translation of 11, not
        // 1.
        if (distance(p, start_) > kHysteresis) setState(UIGestureRecognizerState::Began);
    } else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouch&, const UIEvent*) {
    if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Ended);
    else if (state() == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
}

void UIPanGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    velocity_ = {};
}

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const {
    if (!view) return {previous_.x - start_.x, previous_.y - start_.y};
    auto window = view->window();
    // Both ends are converted and then subtracted, so the view's own position cancels out.
    CGPoint a = view->convertPointFromView(start_, window.get());
    CGPoint b = view->convertPointFromView(previous_, window.get());
    return {b.x - a.x, b.y - a.y};
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const UIView* view) {
    if (!view) {
        // Moves the start, not the finger: with the finger at 50 and a translation of 10 the start
        // becomes 40. Setting zero makes the next translation count from here.
        start_ = {previous_.x - translation.x, previous_.y - translation.y};
        return;
    }
    auto window = view->window();
    CGPoint current = view->convertPointFromView(previous_, window.get());
    start_ = view->convertPointToView({current.x - translation.x, current.y - translation.y}, window.get());
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const {
    if (!view) return velocity_;
    auto window = view->window();
    CGPoint a = view->convertPointFromView(previous_, window.get());
    // Velocity is converted as the point one second ahead, less the present point.
    CGPoint b = view->convertPointFromView({previous_.x + velocity_.x, previous_.y + velocity_.y}, window.get());
    return {b.x - a.x, b.y - a.y};
}

// Pinch.

double UIPinchGestureRecognizer::fingerDistance() const {
    const auto& t = activeTouches();
    if (t.size() < 2) return 0;
    return distance(windowLocation(*t[0]), windowLocation(*t[1]));
}

CGPoint UIPinchGestureRecognizer::centroidInView(const UIView* view) const {
    const auto& t = activeTouches();
    if (t.size() < 2) return locationInView(view);
    CGPoint a = t[0]->locationInView(view), b = t[1]->locationInView(view);
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

void UIPinchGestureRecognizer::touchesBegan(const UITouch&, const UIEvent*) {
    // A third finger leaves the starting distance alone, and moves are ignored while it is down.
    if (numberOfTouches() != 2) return;
    startDistance_ = fingerDistance();
    scale_ = 1;
}

void UIPinchGestureRecognizer::touchesMoved(const UITouch&, const UIEvent*) {
    // Two fingers on the same spot give a distance of 0, which cannot be divided by.
    if (numberOfTouches() != 2 || startDistance_ <= 0) return;
    double d = fingerDistance();
    scale_ = d / startDistance_;
    if (state() == UIGestureRecognizerState::Possible) {
        // From 100 points apart, 111 begins the gesture with a scale of 1.11 and 89 with 0.89;
        // exactly 110 does not.
        if (std::fabs(d - startDistance_) > kHysteresis) setState(UIGestureRecognizerState::Began);
    } else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UIPinchGestureRecognizer::touchesEnded(const UITouch&, const UIEvent*) {
    // The lifted finger is still counted: the first of two to lift reads 2 and leaves an unbegun
    // pinch Possible, the last reads 1 and fails it.
    if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Ended);
    else if (state() == UIGestureRecognizerState::Possible && numberOfTouches() <= 1)
        setState(UIGestureRecognizerState::Failed);
}

void UIPinchGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    // Zero makes touchesMoved ignore moves until two fingers are measured again.
    startDistance_ = 0;
    scale_ = 1;
}

}  // namespace platform
