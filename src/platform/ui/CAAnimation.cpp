/*
 * Animations are evaluated on demand as a function of elapsed time, and none of them writes to its
 * layer. CALayerAnimations keeps the running ones in a table keyed by layer address, each with a
 * begin time and a run loop task for its end. presentation() copies the layer's own values into a
 * State and lets each animation change it through applyAt and applyFraction. Delegates are told of
 * a stop only after the table has been updated, since they may call back into it.
 */
#include "platform/ui/CAAnimation.h"
#include <algorithm>
#include <cmath>
#include "platform/RunLoop.h"
#include "platform/ui/CALayer.h"

namespace platform {

namespace {

// Linear between values of one kind: 10 to 20 at 0.25 gives 12.5. Values of different kinds cannot
// be blended, so the first holds until t reaches 1.
CAValue mixAnimatedValues(const CAValue& a, const CAValue& b, double t) {
    if (a.index() != b.index()) return t < 1 ? a : b;
    if (auto* x = std::get_if<double>(&a)) return *x + (std::get<double>(b) - *x) * t;
    if (auto* p = std::get_if<CGPoint>(&a)) {
        const auto& q = std::get<CGPoint>(b);
        return CGPoint{p->x + (q.x - p->x) * t, p->y + (q.y - p->y) * t};
    }
    const auto& s = std::get<CGSize>(a);
    const auto& r = std::get<CGSize>(b);
    return CGSize{s.width + (r.width - s.width) * t, s.height + (r.height - s.height) * t};
}

// The distance that weights a leg in paced mode. Values of different kinds count as 0 apart, so
// such a leg gets no share of the time.
double animatedValueGap(const CAValue& a, const CAValue& b) {
    if (a.index() != b.index()) return 0;
    if (auto* x = std::get_if<double>(&a)) return std::fabs(std::get<double>(b) - *x);
    if (auto* p = std::get_if<CGPoint>(&a)) {
        const auto& q = std::get<CGPoint>(b);
        return std::hypot(q.x - p->x, q.y - p->y);
    }
    const auto& s = std::get<CGSize>(a);
    const auto& r = std::get<CGSize>(b);
    return std::hypot(r.width - s.width, r.height - s.height);
}

// Curves are measured and walked as this many chords. More would follow the curve more closely, at
// the cost of more samples on each call.
constexpr int kPathStepsPerCurve = 64;

double pathDistance(CGPoint a, CGPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Lengths never decrease from one sample to the next; the binary search in CGPathPointAtFraction
// depends on that.
struct PathSample {
    CGPoint point;
    double length;  // from the path's start
};

// The path as short straight steps.
std::vector<PathSample> pathSamples(const CGPath& path) {
    std::vector<PathSample> out;
    CGPoint at, start;
    double total = 0;
    auto stepTo = [&](CGPoint p) {
        // A path that does not begin with a Move still needs its starting point as the first
        // sample.
        if (out.empty()) out.push_back({at, 0});
        total += pathDistance(at, p);
        at = p;
        out.push_back({at, total});
    };
    for (const auto& e : path.elements) {
        switch (e.kind) {
            case CGPath::Kind::Move:
                // Remembers the start for a later Close. Moving adds no length.
                at = start = {e.v[0], e.v[1]};
                if (out.empty()) out.push_back({at, 0});
                break;
            case CGPath::Kind::Line: stepTo({e.v[0], e.v[1]}); break;
            case CGPath::Kind::Curve: {
                CGPoint p0 = at, p1{e.v[0], e.v[1]}, p2{e.v[2], e.v[3]}, p3{e.v[4], e.v[5]};
                // Starts at 1 because the curve's first point is already the current one. The last
                // step has t = 1, where only d is non-zero, so it ends exactly on p3.
                for (int i = 1; i <= kPathStepsPerCurve; ++i) {
                    double t = double(i) / kPathStepsPerCurve, u = 1 - t;
                    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                    stepTo({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
                }
                break;
            }
            case CGPath::Kind::Close: stepTo(start); break;
            default: break;
        }
    }
    return out;
}

struct RunningAnimation {
    std::string key;
    std::shared_ptr<CAAnimation> animation;
    Clock::TimePoint begin;
    // Non-zero while the end is still to come. Zero marks an animation that has finished but stays
    // listed because it is not removed on completion; its delegate has already been told.
    RunLoop::TaskId task = 0;
};

struct LayerAnimationEntry {
    // The table's key is a bare address that a new layer might reuse; this weak pointer tells
    // whether the original layer is still alive.
    std::weak_ptr<CALayer> layer;
    std::vector<RunningAnimation> running;
};

std::map<const CALayer*, LayerAnimationEntry>& layerAnimationTable() {
    static std::map<const CALayer*, LayerAnimationEntry> entries;
    return entries;
}

Clock::TimePoint animationClockNow() { return RunLoop::main()->now(); }

void tellAnimationStopped(const std::shared_ptr<CAAnimation>& animation, bool finished) {
    if (auto delegate = animation->delegate()) delegate->animationDidStop(*animation, finished);
}

// Layers that went away take their animations with them: their delegates hear them stop unfinished.
void pruneAnimationsOfDeadLayers() {
    std::vector<RunningAnimation> stopped;
    for (auto it = layerAnimationTable().begin(); it != layerAnimationTable().end();) {
        if (it->second.layer.expired()) {
            for (auto& r : it->second.running) {
                RunLoop::main()->cancel(r.task);
                // Finished animations were reported when they ended, so only pending ones are
                // collected. The delegates are called after the loop, because they could change
                // the table while it is being walked.
                if (r.task) stopped.push_back(r);
            }
            it = layerAnimationTable().erase(it);
        } else {
            ++it;
        }
    }
    for (auto& r : stopped) tellAnimationStopped(r.animation, false);
}

// Runs from the run loop when an animation's time is up. Both pointers serve only for lookup and
// comparison and are never dereferenced, so either object may be gone by now.
void finishLayerAnimation(const CALayer* layer, const CAAnimation* animation) {
    auto entry = layerAnimationTable().find(layer);
    if (entry == layerAnimationTable().end()) return;
    auto& list = entry->second.running;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& r) { return r.animation.get() == animation; });
    if (it == list.end() || it->task == 0) return;
    // Cleared so that removing the animation later does not report a second stop.
    it->task = 0;
    // Erasing the list entry may drop the last other reference, and the delegate still has to be
    // given the animation.
    auto keep = it->animation;
    bool alive = !entry->second.layer.expired();
    if (keep->isRemovedOnCompletion() || !alive) list.erase(it);
    // Entries without animations are dropped, so being in the table means having at least one. The
    // delegate comes last, when entry and list are no longer used.
    if (list.empty()) layerAnimationTable().erase(entry);
    tellAnimationStopped(keep, alive);
}

}  // namespace

// Raises a quadratic curve to the equivalent cubic by putting each control point two thirds of the
// way from an end to the quadratic one. From (0,0) by (3,3) to (6,0) gives (2,2) and (4,2). The
// from point has to be the path's current point, because the stored curve starts there.
void CGPathAddQuadCurveToPoint(CGPath& path, CGPoint from, CGPoint control, CGPoint to) {
    path.curveTo(from.x + 2.0 / 3 * (control.x - from.x), from.y + 2.0 / 3 * (control.y - from.y),
                 to.x + 2.0 / 3 * (control.x - to.x), to.y + 2.0 / 3 * (control.y - to.y), to.x, to.y);
}

double CGPathLength(const CGPath& path) {
    auto s = pathSamples(path);
    return s.empty() ? 0 : s.back().length;
}

// Finds the point by distance travelled, not by curve parameter. On (0,0), (30,0), (30,10) the
// length is 40, so 0.5 means 20: the first sample at or past that is the one at 30, and 20/30 of
// the way to it is (20,0). Fractions outside 0 to 1 are clamped, and a path without length gives
// its first point.
CGPoint CGPathPointAtFraction(const CGPath& path, double fraction) {
    auto s = pathSamples(path);
    if (s.empty()) return {};
    double total = s.back().length;
    if (total <= 0) return s.front().point;
    double target = std::clamp(fraction, 0.0, 1.0) * total;
    auto it = std::lower_bound(s.begin(), s.end(), target, [](const PathSample& a, double v) { return a.length < v; });
    if (it == s.begin()) return it->point;
    if (it == s.end()) return s.back().point;
    const PathSample& b = *it;
    const PathSample& a = *(it - 1);
    double span = b.length - a.length;
    double t = span > 0 ? (target - a.length) / span : 0;
    return {a.point.x + (b.point.x - a.point.x) * t, a.point.y + (b.point.y - a.point.y) * t};
}

// ---- CAAnimation

void CAAnimation::setValue(Value value, const std::string& key) {
    // Setting none removes the key, so a later lookup falls through to the built-in values.
    if (value.isNone()) values_.erase(key);
    else values_[key] = std::move(value);
}

// Values stored by setValue come first, then the duration, then whatever the base class answers.
Value CAAnimation::valueForKey(std::string_view key) const {
    auto it = values_.find(key);
    if (it != values_.end()) return it->second;
    if (key == "duration") return duration_;
    return Object::valueForKey(key);
}

// Counts below 1 run once; 0.2 seconds repeated 2.5 times lasts 0.5.
double CAAnimation::activeDuration() const { return duration_ * std::max(1.0, repeatCount_); }

// A positive duration argument replaces the animation's own, which is how a group lends its length
// to a child. With a run of 2 seconds and 3 repeats, 5 seconds is 1 second into the last run, a
// fraction of 0.5. Before the start nothing is applied; after the end only a Forwards fill holds
// the final value.
void CAAnimation::applyAt(double elapsed, State& state, double duration) const {
    if (elapsed < 0) return;
    double run = duration > 0 ? duration : duration_;
    double total = run * std::max(1.0, repeatCount_);
    // Also catches a run of zero length, whose total is 0, before the division below.
    if (elapsed >= total) {
        if (fillMode_ == CAFillMode::Forwards) applyFraction(1, state);
        return;
    }
    applyFraction(std::fmod(elapsed, run) / run, state);
}

// ---- CAPropertyAnimation

void CAPropertyAnimation::setProperty(const CAValue& value, State& state) const {
    // A value of the wrong kind, or a key path not listed here, leaves the state as it was.
    if (keyPath_ == "position") {
        if (auto* p = std::get_if<CGPoint>(&value)) state.position = *p;
    } else if (keyPath_ == "bounds.size") {
        if (auto* s = std::get_if<CGSize>(&value)) state.boundsSize = *s;
    } else if (keyPath_ == "opacity") {
        if (auto* x = std::get_if<double>(&value)) state.opacity = *x;
    }
}

CAValue CAPropertyAnimation::property(const State& state) const {
    if (keyPath_ == "position") return state.position;
    if (keyPath_ == "bounds.size") return state.boundsSize;
    // Other key paths read the opacity as well, but setProperty writes nothing for them.
    return state.opacity;
}

// ---- CABasicAnimation

std::shared_ptr<CABasicAnimation> CABasicAnimation::animationWithKeyPath(std::string path) {
    auto animation = std::make_shared<CABasicAnimation>();
    animation->setKeyPath(std::move(path));
    return animation;
}

void CABasicAnimation::applyFraction(double fraction, State& state) const {
    // A missing end is taken from the state as it stands, including what earlier animations did to
    // it. With from 0, no to and a current opacity of 1, a fraction of 0.25 gives 0.25.
    CAValue own = property(state);
    setProperty(mixAnimatedValues(from_.value_or(own), to_.value_or(own), fraction), state);
}

// ---- CAKeyframeAnimation

std::shared_ptr<CAKeyframeAnimation> CAKeyframeAnimation::animationWithKeyPath(std::string path) {
    auto animation = std::make_shared<CAKeyframeAnimation>();
    animation->setKeyPath(std::move(path));
    return animation;
}

void CAKeyframeAnimation::applyFraction(double fraction, State& state) const {
    // A path takes precedence over the list of values.
    if (path_ && !path_->empty()) {
        // A path is walked at an even pace in either mode: the curve's own parameter would rush its ends.
        setProperty(CGPathPointAtFraction(*path_, fraction), state);
        return;
    }
    if (values_.empty()) return;
    if (values_.size() == 1 || fraction <= 0) {
        setProperty(values_.front(), state);
        return;
    }
    std::vector<double> ends;  // where each leg ends, as a fraction of the whole
    double total = 0;
    for (size_t i = 1; i < values_.size(); ++i) {
        // Each leg counts as 1, or as its distance in paced mode. For the values 0, 10, 40 at half
        // time, equal legs give 10; paced ends are 10 and 40, so 20 lies a third into the second
        // leg and gives 20.
        total += mode_ == CACalculationMode::Paced ? animatedValueGap(values_[i - 1], values_[i]) : 1.0;
        ends.push_back(total);
    }
    // Paced values that all coincide have no distance to divide by.
    if (total <= 0) {
        setProperty(values_.back(), state);
        return;
    }
    double at = std::min(fraction, 1.0) * total;
    double start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        // The last leg is accepted in any case, so rounding cannot leave the property unset.
        if (at <= ends[i] || i + 1 == ends.size()) {
            double span = ends[i] - start;
            setProperty(mixAnimatedValues(values_[i], values_[i + 1], span > 0 ? (at - start) / span : 1), state);
            return;
        }
        start = ends[i];
    }
}

// ---- CAAnimationGroup

void CAAnimationGroup::applyFraction(double fraction, State& state) const {
    // Children run on the group's clock. In a 2 second group at fraction 0.5, a child beginning at
    // 0.5 with a duration of 1 is halfway through. They share one state in list order, so a later
    // child overrides an earlier one on the same property.
    double elapsed = fraction * duration();
    for (const auto& animation : animations_) {
        if (!animation) continue;
        double own = animation->hasDuration() ? animation->duration() : duration();
        double at = elapsed - animation->beginTime();
        animation->applyAt(at, state, own);
    }
}

// ---- CALayerAnimations

void CALayerAnimations::add(const std::shared_ptr<CALayer>& layer, std::shared_ptr<CAAnimation> animation,
                            std::string key) {
    if (!layer || !animation) return;
    // Has to come before the lookup: a new layer may have the address of a dead one and would
    // otherwise inherit its entry.
    pruneAnimationsOfDeadLayers();
    if (key.empty()) {
        // Each unnamed animation gets a key of its own, so that it does not replace another.
        static uint64_t counter = 0;
        key = "animation-" + std::to_string(++counter);
    }
    // An animation under the same key is replaced, and its delegate hears it stop unfinished if it
    // was still pending. This comes before the entry is fetched, because remove may erase that
    // entry.
    remove(*layer, key);
    auto& entry = layerAnimationTable()[layer.get()];
    entry.layer = layer;
    // The begin time lies ahead by beginTime, so until then the elapsed time is negative and
    // applyAt changes nothing.
    RunningAnimation r{key, animation, animationClockNow() + Clock::fromSeconds(animation->beginTime()), 0};
    const CALayer* target = layer.get();
    const CAAnimation* which = animation.get();
    // The end comes after the delay and all repeats: beginning at 0.5 with 2 seconds three times,
    // the task fires after 6.5.
    r.task = RunLoop::main()->postDelayed([target, which] { finishLayerAnimation(target, which); },
                                          Clock::fromSeconds(animation->beginTime() + animation->activeDuration()));
    entry.running.push_back(std::move(r));
}

std::shared_ptr<CAAnimation> CALayerAnimations::forKey(const CALayer& layer, std::string_view key) {
    auto entry = layerAnimationTable().find(&layer);
    if (entry == layerAnimationTable().end()) return nullptr;
    for (auto& r : entry->second.running)
        if (r.key == key) return r.animation;
    return nullptr;
}

std::vector<std::string> CALayerAnimations::keys(const CALayer& layer) {
    std::vector<std::string> out;
    auto entry = layerAnimationTable().find(&layer);
    if (entry != layerAnimationTable().end())
        for (auto& r : entry->second.running) out.push_back(r.key);
    return out;
}

void CALayerAnimations::remove(const CALayer& layer, std::string_view key) {
    auto entry = layerAnimationTable().find(&layer);
    if (entry == layerAnimationTable().end()) return;
    auto& list = entry->second.running;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& r) { return r.key == key; });
    if (it == list.end()) return;
    // Copied so that the animation outlives its list entry until the delegate has been told.
    RunningAnimation r = *it;
    list.erase(it);
    if (list.empty()) layerAnimationTable().erase(entry);
    if (r.task) {
        RunLoop::main()->cancel(r.task);
        tellAnimationStopped(r.animation, false);
    }
}

void CALayerAnimations::removeAll(const CALayer& layer) {
    // Walks a copy of the keys, as remove changes the list. A key that a delegate has meanwhile
    // removed is simply not found.
    for (auto& key : keys(layer)) remove(layer, key);
}

// Starts from the layer's own values and applies the animations in the order they were added, so
// the latest wins where two drive the same property.
CAAnimation::State CALayerAnimations::presentation(const CALayer& layer) {
    CAAnimation::State state{layer.position(), layer.bounds().size, layer.opacity()};
    auto entry = layerAnimationTable().find(&layer);
    if (entry == layerAnimationTable().end()) return state;
    auto at = animationClockNow();
    for (auto& r : entry->second.running) r.animation->applyAt(Clock::toSeconds(at - r.begin), state);
    return state;
}

// Like the layer's own transform, but with the animated position and size. The anchor is moved to
// the origin first, so that scaling and the layer's transform act around it, and the position is
// added last. A 100 by 50 layer animated to 200 wide with a central anchor has its corner at
// (-50,-25), then at (-100,-25) after scaling.
CGAffineTransform CALayerAnimations::presentationTransformToSuperlayer(const CALayer& layer) {
    if (layerAnimationTable().find(&layer) == layerAnimationTable().end()) return layer.transformToSuperlayer();
    auto state = presentation(layer);
    CGRect b = layer.bounds();
    CGPoint anchor = layer.anchorPoint();
    CGAffineTransform t = CGAffineTransformMakeTranslation(-b.origin.x - anchor.x * b.size.width,
                                                           -b.origin.y - anchor.y * b.size.height);
    // A side of zero length cannot be scaled to the animated size, so it keeps a factor of 1.
    double sx = b.size.width > 0 ? state.boundsSize.width / b.size.width : 1;
    double sy = b.size.height > 0 ? state.boundsSize.height / b.size.height : 1;
    t = CGAffineTransformConcat(t, CGAffineTransformMakeScale(sx, sy));
    t = CGAffineTransformConcat(t, layer.affineTransform());
    return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(state.position.x, state.position.y));
}

size_t CALayerAnimations::layerCount() {
    // Only living layers are counted. Pruning can call delegates, so even this query may run their
    // code.
    pruneAnimationsOfDeadLayers();
    return layerAnimationTable().size();
}

}  // namespace platform
