// The animation calls of UIView: end states at once, completion later on the main loop.
#include <algorithm>
#include "platform/RunLoop.h"
#include "platform/ui/UIView.h"

namespace platform {

namespace {

// A block between its opening and its commit. The record ends up in the log; the other fields are
// what the completion needs later.
struct OpenBlock {
    UIViewAnimationRecord record;
    void* context = nullptr;
    std::weak_ptr<UIViewAnimationDelegate> delegate;
    bool hasDelegate = false;
    std::function<void(const std::string&, bool, void*)> didStop;
    UIView::Completion completion;
    bool repeatsForever = false;
};

struct AnimationState {
    std::vector<OpenBlock> open;
    bool enabled = true;
    std::vector<UIViewAnimationRecord> log;  // the latest, at most UIView::kAnimationLogCapacity
    // The record at position i of the log has the lasting index logDropped + i: with 3 records
    // dropped, the front one has index 3.
    uint64_t logDropped = 0;                 // records dropped from the front since the last clear
    // Raised by each clear, so that a completion from before the clear does not mark a newer
    // record that has the same index.
    uint64_t logGeneration = 0;
};

AnimationState& state() {
    static AnimationState s;
    return s;
}

// The innermost open block. The pointer goes into the vector, so it holds only until the next
// block is opened or committed.
OpenBlock* top() { return state().open.empty() ? nullptr : &state().open.back(); }

// Closes the innermost block: logs its record and queues its completion. A commit with no block
// open does nothing.
void commitTop() {
    if (state().open.empty()) return;
    OpenBlock block = std::move(state().open.back());
    state().open.pop_back();
    auto& rec = block.record;
    // The setting at commit time decides, not the one at opening. The completion still comes,
    // after a total of 0 seconds.
    if (!state().enabled) {
        rec.duration = 0;
        rec.delay = 0;
    }
    // A record's place counts the records dropped before it, so its completion finds it after later drops.
    auto& log = state().log;
    // With 256 records and none dropped, the erase leaves 255 and raises logDropped to 1. The new
    // record then gets index 1 + 255 = 256 and is found later at 256 - 1 = 255.
    if (log.size() >= UIView::kAnimationLogCapacity) {
        log.erase(log.begin());
        ++state().logDropped;
    }
    uint64_t index = state().logDropped + log.size();
    uint64_t generation = state().logGeneration;
    log.push_back(rec);
    // The record is logged already and keeps finished at false.
    if (block.repeatsForever) return;  // runs until it is removed: no completion
    // A repeat count of 0 still plays once, and autoreversing doubles each cycle. With delay 0.1,
    // duration 0.2, count 3 and autoreverse the total is 0.1 + 0.2 * 3 * 2 = 1.3 seconds.
    double cycles = std::max(1.0, rec.repeatCount) * (rec.autoreverses ? 2 : 1);
    double total = rec.delay + rec.duration * cycles;
    // The block moves into the closure, so rec, which refers into it, must not be used from here
    // on.
    auto finish = [block = std::move(block), index, generation]() {
        auto& s = state();
        // Skips the mark when the log was cleared or the record was dropped since the commit; the
        // callbacks below run all the same.
        if (s.logGeneration == generation && index >= s.logDropped && index - s.logDropped < s.log.size())
            s.log[index - s.logDropped].finished = true;
        // The delegate hears first, then the handler, then the completion. The delegate is held
        // weakly, so one that is gone by now is passed over.
        if (block.hasDelegate)
            if (auto delegate = block.delegate.lock())
                delegate->animationDidStop(block.record.name, true, block.context);
        if (block.didStop) block.didStop(block.record.name, true, block.context);
        if (block.completion) block.completion(true);
    };
    // Always a later turn, even for a duration of zero.
    RunLoop::main()->postDelayed(std::move(finish), Clock::fromSeconds(total));
}

// The curve is the four bits from bit 16 up, numbered like the enum: 2 << 16 gives 2, EaseOut.
UIViewAnimationCurve curveOf(unsigned options) { return UIViewAnimationCurve((options >> 16) & 0xF); }

void openBlock(const std::string& name, double duration, double delay, unsigned options, UIView::Completion completion) {
    OpenBlock block;
    block.record.name = name;
    block.record.duration = duration;
    block.record.delay = delay;
    block.record.options = options;
    block.record.curve = curveOf(options);
    block.record.autoreverses = options & UIViewAnimationOptionAutoreverse;
    block.record.beginsFromCurrentState = options & UIViewAnimationOptionBeginFromCurrentState;
    block.repeatsForever = options & UIViewAnimationOptionRepeat;
    block.completion = std::move(completion);
    state().open.push_back(std::move(block));
}

}  // namespace

// Adds the view to the innermost open block only, once, at the place of its first change. A view
// no shared pointer owns yet, as during its construction, is not recorded.
void UIView::noteAnimatedChange() {
    OpenBlock* block = top();
    if (!block || !state().enabled) return;
    auto self = std::static_pointer_cast<UIView>(weak_from_this().lock());
    if (!self) return;
    auto& views = block->record.views;
    bool known = std::any_of(views.begin(), views.end(), [&](auto& w) { return w.lock() == self; });
    if (!known) views.push_back(self);
}

// Such a block can repeat a set number of times but not forever, since only openBlock sets
// repeatsForever.
void UIView::beginAnimations(const std::string& animationID, void* context) {
    OpenBlock block;
    block.record.name = animationID;
    block.record.duration = 0.2;  // the platform's default
    block.context = context;
    state().open.push_back(std::move(block));
}

void UIView::commitAnimations() { commitTop(); }

void UIView::setAnimationDuration(double seconds) {
    // Like the setters below, this changes the innermost open block and does nothing when none is
    // open. Negative values become 0.
    if (auto b = top()) b->record.duration = std::max(0.0, seconds);
}
void UIView::setAnimationDelay(double seconds) {
    if (auto b = top()) b->record.delay = std::max(0.0, seconds);
}
void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
    if (auto b = top()) b->record.curve = curve;
}
void UIView::setAnimationRepeatCount(double count) {
    if (auto b = top()) b->record.repeatCount = std::max(0.0, count);
}
void UIView::setAnimationRepeatAutoreverses(bool autoreverses) {
    if (auto b = top()) b->record.autoreverses = autoreverses;
}
void UIView::setAnimationBeginsFromCurrentState(bool fromCurrent) {
    if (auto b = top()) b->record.beginsFromCurrentState = fromCurrent;
}
void UIView::setAnimationDelegate(const std::shared_ptr<UIViewAnimationDelegate>& delegate) {
    if (auto b = top()) {
        b->delegate = delegate;
        b->hasDelegate = delegate != nullptr;
    }
}
void UIView::setAnimationDidStopHandler(std::function<void(const std::string&, bool, void*)> handler) {
    if (auto b = top()) b->didStop = std::move(handler);
}

void UIView::setAnimationsEnabled(bool enabled) { state().enabled = enabled; }
bool UIView::areAnimationsEnabled() { return state().enabled; }

// Puts back the earlier setting instead of true, so a call nested in another leaves animations
// disabled until the outer one ends.
void UIView::performWithoutAnimation(const std::function<void()>& changes) {
    bool was = state().enabled;
    state().enabled = false;
    if (changes) changes();
    state().enabled = was;
}

void UIView::animateWithDuration(double duration, const std::function<void()>& animations, Completion completion) {
    animateWithDuration(duration, 0, UIViewAnimationOptionNone, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, unsigned options,
                                 const std::function<void()>& animations, Completion completion) {
    openBlock("block", std::max(0.0, duration), std::max(0.0, delay), options, std::move(completion));
    // Runs at once with the block open, so the setters called inside change this block, and a
    // block opened and committed inside is logged before it.
    if (animations) animations();
    commitTop();
}

void UIView::transitionWithView(const std::shared_ptr<UIView>& view, double duration, unsigned options,
                                const std::function<void()>& animations, Completion completion) {
    openBlock("transition", std::max(0.0, duration), 0, options, std::move(completion));
    // Named up front, so the record holds the view even when the changes touch no animatable
    // value.
    if (view && state().enabled) top()->record.views.push_back(view);
    if (animations) animations();
    commitTop();
}

void UIView::transitionFromView(const std::shared_ptr<UIView>& fromView, const std::shared_ptr<UIView>& toView,
                                double duration, unsigned options, Completion completion) {
    openBlock("transition", std::max(0.0, duration), 0, options, std::move(completion));
    if (state().enabled) {
        if (fromView) top()->record.views.push_back(fromView);
        if (toView) top()->record.views.push_back(toView);
    }
    if (fromView && toView) {
        if (auto parent = fromView->superview()) {
            // The new view goes in while fromView still marks the place; after the removal there
            // would be no sibling to insert it above. Without a superview nothing moves, but the
            // transition is logged and completes.
            parent->insertSubviewAboveSubview(toView, fromView);
            fromView->removeFromSuperview();
        }
    }
    commitTop();
}

// A reference to the live log: later commits, completions and clears show through it.
const std::vector<UIViewAnimationRecord>& UIView::animationLog() { return state().log; }

void UIView::clearAnimationLog() {
    state().log.clear();
    // Indexes start from 0 again, which is why the generation must change too.
    state().logDropped = 0;
    ++state().logGeneration;
}

}  // namespace platform
