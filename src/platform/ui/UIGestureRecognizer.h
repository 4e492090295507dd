#pragma once
#include <functional>
#include <memory>
#include <vector>
#include "platform/RunLoopFwd.h"
#include "platform/ui/UIResponder.h"

namespace platform {

enum class UIGestureRecognizerState : int {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
    Recognized = Ended,
};

// Recognises a gesture from the touches of its view (and the view's subviews) and calls its actions: once for a
// discrete gesture (tap) when recognised, at begin, every change and end for a continuous one (long press, pan).
// A recogniser that must wait for another to fail (requireGestureRecognizerToFail) holds its recognition until
// the other fails, and fails itself when the other recognises. Timed parts (the wait for a second tap, the long
// press) run on the main loop's clock. Main thread only.
class UIGestureRecognizer : public Object {
public:
    using Action = std::function<void(UIGestureRecognizer&)>;
    UIGestureRecognizer() = default;
    explicit UIGestureRecognizer(Action action) { addTarget(std::move(action)); }
    ~UIGestureRecognizer() override;

    void addTarget(Action action) { actions_.push_back(std::move(action)); }
    UIGestureRecognizerState state() const { return state_; }
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // True (the default): once recognised, the view's own touches are cancelled.
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouches_ = cancels; }
    void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);
    // The delegate's questions, as functions: may the gesture begin, may it see a touch.
    std::function<bool(UIGestureRecognizer&)> shouldBegin;
    std::function<bool(UIGestureRecognizer&, const UITouch&)> shouldReceiveTouch;

    // Where the gesture is (its touch's location), in the view's coordinates.
    CGPoint locationInView(const UIView* view) const;
    size_t numberOfTouches() const { return touches_.size(); }

    // For the window's delivery.
    bool receivesTouch(const UITouch& touch) { return !shouldReceiveTouch || shouldReceiveTouch(*this, touch); }
    void handleTouch(const std::shared_ptr<UITouch>& touch, UITouchPhase phase, const UIEvent* event);
    bool hasRecognized() const {
        return state_ == UIGestureRecognizerState::Began || state_ == UIGestureRecognizerState::Changed ||
               state_ == UIGestureRecognizerState::Ended;
    }
    void touchSequenceEnded();
    void setView(const std::shared_ptr<UIView>& view);

protected:
    virtual void touchesBegan(const UITouch&, const UIEvent*) {}
    virtual void touchesMoved(const UITouch&, const UIEvent*) {}
    virtual void touchesEnded(const UITouch&, const UIEvent*) {}
    virtual void touchesCancelled(const UITouch&, const UIEvent*) { setState(UIGestureRecognizerState::Cancelled); }
    // Back to Possible for the next gesture; subclasses forget their own tracking here (and call the base).
    virtual void reset();
    // Moves the state and calls the actions where the state calls for it.
    void setState(UIGestureRecognizerState state);
    bool isFinished() const {
        return state_ == UIGestureRecognizerState::Ended || state_ == UIGestureRecognizerState::Cancelled ||
               state_ == UIGestureRecognizerState::Failed;
    }
    const std::shared_ptr<UITouch>& currentTouch() const { return last_; }
    // The touches down on the recogniser now, in the order they went down.
    const std::vector<std::shared_ptr<UITouch>>& activeTouches() const { return touches_; }
    // A task on the main loop after the delay, cancelled by reset().
    void schedule(double seconds, std::function<void()> task);
    void cancelScheduled();

private:
    void fire();
    void otherFailed();
    void otherRecognized();

    std::vector<Action> actions_;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
    std::weak_ptr<UIView> view_;
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    std::weak_ptr<UIGestureRecognizer> requiredToFail_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> waiting_;  // those that wait for this one to fail
    bool pending_ = false;  // recognised, waiting for requiredToFail_ to fail
    UIGestureRecognizerState pendingState_ = UIGestureRecognizerState::Possible;
    bool pendingEnded_ = false;
    std::vector<std::shared_ptr<UITouch>> touches_;
    std::shared_ptr<UITouch> last_;
    RunLoopTaskId timer_ = 0;
};

// Recognises a number of taps (1 by default) close together in time and place.
class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps; }

    // A finger that moves farther than this from where it went down is no tap.
    static constexpr double kAllowableMovement = 10;

protected:
    void touchesBegan(const UITouch& touch, const UIEvent* event) override;
    void touchesMoved(const UITouch& touch, const UIEvent* event) override;
    void touchesEnded(const UITouch& touch, const UIEvent* event) override;
    void reset() override;

private:
    void timerFired();
    int tapsRequired_ = 1;
    int taps_ = 0;
    CGPoint start_;
};

// Recognises fingers (one by default) held still for the minimum duration (0.5 s), timed from when the last
// of them went down; continuous: began, changed while they move, ended when one is lifted. More fingers than
// required, or one lifted early, fail it.
class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    double minimumPressDuration() const { return minimumDuration_; }
    void setMinimumPressDuration(double seconds) { minimumDuration_ = seconds; }
    size_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(size_t touches) { touchesRequired_ = touches < 1 ? 1 : touches; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points; }

protected:
    void touchesBegan(const UITouch& touch, const UIEvent* event) override;
    void touchesMoved(const UITouch& touch, const UIEvent* event) override;
    void touchesEnded(const UITouch& touch, const UIEvent* event) override;

private:
    double minimumDuration_ = 0.5;
    double allowableMovement_ = 10;
    size_t touchesRequired_ = 1;
    std::vector<std::pair<const UITouch*, CGPoint>> starts_;  // where each finger went down
};

// Recognises a dragging finger once it has moved 10 points; reports the translation from where it went down
// and the velocity of the last move.
class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    CGPoint translationInView(const UIView* view) const;
    void setTranslation(CGPoint translation, const UIView* view);
    // Points per second in the view's coordinates.
    CGPoint velocityInView(const UIView* view) const;

    static constexpr double kHysteresis = 10;

protected:
    void touchesBegan(const UITouch& touch, const UIEvent* event) override;
    void touchesMoved(const UITouch& touch, const UIEvent* event) override;
    void touchesEnded(const UITouch& touch, const UIEvent* event) override;
    void reset() override;

private:
    CGPoint start_;          // window coordinates
    CGPoint previous_;
    double previousTime_ = 0;
    CGPoint velocity_;       // window coordinates per second
};

// Recognises two fingers moving apart or together once their distance has changed by 10 points; continuous:
// began, changed with every move, ended when a finger lifts. The scale is the fingers' distance over their
// distance when the second went down.
class UIPinchGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    double scale() const { return scale_; }
    // The midpoint of the two fingers, in the view's coordinates (the location of the last touch with one).
    CGPoint centroidInView(const UIView* view) const;

    static constexpr double kHysteresis = 10;

protected:
    void touchesBegan(const UITouch& touch, const UIEvent* event) override;
    void touchesMoved(const UITouch& touch, const UIEvent* event) override;
    void touchesEnded(const UITouch& touch, const UIEvent* event) override;
    void reset() override;

private:
    double fingerDistance() const;
    double startDistance_ = 0;
    double scale_ = 1;
};

}  // namespace platform
