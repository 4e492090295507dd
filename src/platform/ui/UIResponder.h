#pragma once
#include <memory>
#include <vector>
#include "platform/Object.h"
#include "platform/ui/Geometry.h"

namespace platform {

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum class UITouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// One finger on the screen, from touch-down to lift or cancel. Its location is kept in window coordinates.
class UITouch {
public:
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    UITouchPhase phase() const { return phase_; }
    // 1 for a single tap, 2 for the second of a double tap, ...
    int tapCount() const { return tapCount_; }
    // Seconds on the main run loop's clock.
    double timestamp() const { return timestamp_; }
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

private:
    friend class UIWindow;
    CGPoint location_, previous_;
    UITouchPhase phase_ = UITouchPhase::Began;
    int tapCount_ = 1;
    double timestamp_ = 0;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIWindow> window_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    bool deliveredCancel_ = false;
};

using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

enum class UIEventType : int { Touches = 0, Motion = 1 };
enum class UIEventSubtype : int { None = 0, MotionShake = 1 };

class UIEvent {
public:
    UIEventType type = UIEventType::Touches;
    UIEventSubtype subtype = UIEventSubtype::None;
    double timestamp = 0;
    UITouchSet touches;
};

// An object in the responder chain. Touch and motion messages a responder does not handle go to its next
// responder: a view's next responder is its view controller when it has one (the hook below), else its
// superview; a view controller answers the superview of its view (the controller layer sets this up).
//
// One responder at a time is the first responder (the one that receives typing and shake motions).
// Main thread only.
class UIResponder : public Object {
public:
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    // Asks the current first responder to resign first; false when it refuses or this responder cannot become it.
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    // True when this responder is no longer the first responder.
    virtual bool resignFirstResponder();
    // Resigns without asking whether it may (a forced end of editing); what resigning tells is still told.
    virtual void forceResignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<UIResponder> currentFirstResponder();
    // Responders that type (text fields) answer true: the keyboard shows while one is first responder.
    virtual bool wantsKeyboard() const { return false; }
    // Told the new first responder (or none) after every change; the application object installs it.
    using FirstResponderHook = void (*)(const std::shared_ptr<UIResponder>& now);
    static void setFirstResponderHook(FirstResponderHook hook);

    virtual void touchesBegan(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, const UIEvent* event);
    virtual void motionBegan(UIEventSubtype motion, const UIEvent* event);
    virtual void motionEnded(UIEventSubtype motion, const UIEvent* event);
    virtual void motionCancelled(UIEventSubtype motion, const UIEvent* event);

protected:
    // Drops the first responder without asking it (forced end of editing); the one dropped then hears
    // firstResponderDropped.
    static void clearFirstResponder();
    // Told a responder that lost the first responder status without resigning it itself (dropped by force, after
    // the change): what it shows or keeps only while it has the focus (a field's caret, its editing) ends here,
    // or it would go on looking focused with nothing to end it.
    virtual void firstResponderDropped() {}
};

}  // namespace platform
