#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>
#include "platform/Object.h"
#include "platform/Value.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/Geometry.h"

namespace platform {

class CALayer;
class CAAnimation;

// Adds a quadratic curve from `from` (the path's current point) pulled towards `control` to `to`, as the cubic
// curve that draws the same line.
void CGPathAddQuadCurveToPoint(CGPath& path, CGPoint from, CGPoint control, CGPoint to);
// The point a fraction 0…1 of the path's length along it (moves, lines, curves and closes; the other elements
// are not walked): the even pace of a paced keyframe animation. (0, 0) for an empty path.
CGPoint CGPathPointAtFraction(const CGPath& path, double fraction);
double CGPathLength(const CGPath& path);

// What an animation moves: a number ("opacity"), a point ("position") or a size ("bounds.size").
using CAValue = std::variant<double, CGPoint, CGSize>;

// Told when an animation stops: finished when it ran its whole time, not finished when it was removed (or its
// layer went away) before. Called once per animation, on the main thread, on a later turn of the main loop.
class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStop(CAAnimation& animation, bool finished) = 0;
};

// How an animation holds its values outside its active time: Removed (the model value shows again) or
// Forwards (the last value stays while the animation stays on the layer).
enum class CAFillMode : int { Removed = 0, Forwards = 1 };

// Layer animations, as data the renderer reads. Nothing is drawn between frames here: a layer shows, when it
// is pictured, the state its animations give it at the main loop's clock (a test's manual clock pictures a
// flight halfway), and the animation stops (delegate told, removed when removedOnCompletion) once its time has
// passed on that clock, as view animations report completion. The model values of the layer never change.
//
// The base holds the timing (duration 0.25 s unless set, a begin offset, a repeat count), the fill mode,
// removal on completion, the delegate (kept, as the platform keeps it) and values stored by key, which
// key-value reading answers first. Main thread only; do not change an animation once it is on a layer.
class CAAnimation : public Object {
public:
    double duration() const { return duration_; }
    void setDuration(double seconds) {
        duration_ = seconds > 0 ? seconds : 0.25;
        durationSet_ = seconds > 0;
    }
    // Whether a duration was set (an animation in a group without one takes the group's).
    bool hasDuration() const { return durationSet_; }
    double beginTime() const { return beginTime_; }
    void setBeginTime(double seconds) { beginTime_ = seconds > 0 ? seconds : 0; }
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double count) { repeatCount_ = count > 0 ? count : 0; }
    CAFillMode fillMode() const { return fillMode_; }
    void setFillMode(CAFillMode mode) { fillMode_ = mode; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
    const std::shared_ptr<CAAnimationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<CAAnimationDelegate> delegate) { delegate_ = std::move(delegate); }

    // A value kept on the animation (an empty value removes the key).
    void setValue(Value value, const std::string& key);
    Value valueForKey(std::string_view key) const override;
    bool hasValueForKey(std::string_view key) const { return values_.find(key) != values_.end(); }

    // duration × max(1, repeatCount).
    double activeDuration() const;

    // The layer's state at the time a test or the renderer asks for.
    struct State {
        CGPoint position;
        CGSize boundsSize;
        double opacity = 1;
    };
    // Applies the animation at `elapsed` seconds after its begin (never before it, and past the end only for
    // Forwards), one run lasting `duration` (its own when 0). The group hands its time on to its animations.
    void applyAt(double elapsed, State& state, double duration = 0) const;

protected:
    // Applies the animation's values at the fraction 0…1 of one run.
    virtual void applyFraction(double fraction, State& state) const = 0;

private:
    double duration_ = 0.25;
    bool durationSet_ = false;
    double beginTime_ = 0;
    double repeatCount_ = 0;
    CAFillMode fillMode_ = CAFillMode::Removed;
    bool removedOnCompletion_ = true;
    std::shared_ptr<CAAnimationDelegate> delegate_;
    std::map<std::string, Value, std::less<>> values_;
};

// An animation of one property, named by its key path: "position", "bounds.size" or "opacity" (any other
// path changes nothing).
class CAPropertyAnimation : public CAAnimation {
public:
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string path) { keyPath_ = std::move(path); }

protected:
    // Sets the key path's value in the state when the value's kind fits the path.
    void setProperty(const CAValue& value, State& state) const;
    // The key path's value in the state.
    CAValue property(const State& state) const;

private:
    std::string keyPath_;
};

// From a value (the layer's own when not set) to a value, evenly.
class CABasicAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(std::string path);
    const std::optional<CAValue>& fromValue() const { return from_; }
    void setFromValue(std::optional<CAValue> value) { from_ = std::move(value); }
    const std::optional<CAValue>& toValue() const { return to_; }
    void setToValue(std::optional<CAValue> value) { to_ = std::move(value); }

protected:
    void applyFraction(double fraction, State& state) const override;

private:
    std::optional<CAValue> from_, to_;
};

enum class CACalculationMode : int { Linear = 0, Paced = 1 };

// Along a path (for a point property) or through a list of values. Linear gives each leg of the values the
// same time; Paced moves at an even speed along the path's whole length (or the values' distances).
class CAKeyframeAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(std::string path);
    const std::optional<CGPath>& path() const { return path_; }
    void setPath(std::optional<CGPath> path) { path_ = std::move(path); }
    const std::vector<CAValue>& values() const { return values_; }
    void setValues(std::vector<CAValue> values) { values_ = std::move(values); }
    CACalculationMode calculationMode() const { return mode_; }
    void setCalculationMode(CACalculationMode mode) { mode_ = mode; }

protected:
    void applyFraction(double fraction, State& state) const override;

private:
    std::optional<CGPath> path_;
    std::vector<CAValue> values_;
    CACalculationMode mode_ = CACalculationMode::Linear;
};

// Animations run together within the group's time; an animation without a duration of its own set takes the
// group's. Only the group's delegate is told when the group stops.
class CAAnimationGroup : public CAAnimation {
public:
    static std::shared_ptr<CAAnimationGroup> animation() { return std::make_shared<CAAnimationGroup>(); }
    const std::vector<std::shared_ptr<CAAnimation>>& animations() const { return animations_; }
    void setAnimations(std::vector<std::shared_ptr<CAAnimation>> animations) { animations_ = std::move(animations); }

protected:
    void applyFraction(double fraction, State& state) const override;

private:
    std::vector<std::shared_ptr<CAAnimation>> animations_;
};

// The animations on layers, kept beside the layers (a layer holds none itself): added under a key (a new one
// under the same key replaces, and stops, the old one), found, removed. The renderer asks for a layer's
// presentation: its transform to the superlayer with the animated position and size (a size change scales the
// drawn content about the anchor point). Main thread only.
class CALayerAnimations {
public:
    static void add(const std::shared_ptr<CALayer>& layer, std::shared_ptr<CAAnimation> animation, std::string key);
    static std::shared_ptr<CAAnimation> forKey(const CALayer& layer, std::string_view key);
    static std::vector<std::string> keys(const CALayer& layer);
    // The delegate of an animation that had not stopped yet hears it stop unfinished.
    static void remove(const CALayer& layer, std::string_view key);
    static void removeAll(const CALayer& layer);

    // The layer's state now (its model values when no animation applies).
    static CAAnimation::State presentation(const CALayer& layer);
    static CGAffineTransform presentationTransformToSuperlayer(const CALayer& layer);
    // How many layers have animations kept (tests check that flights leave nothing behind).
    static size_t layerCount();
};

}  // namespace platform
