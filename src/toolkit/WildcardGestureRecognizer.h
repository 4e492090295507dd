#pragma once
#include <functional>
#include "platform/Mutex.h"
#include "platform/ui/UIGestureRecognizer.h"

// A recogniser that only reports the end of every touch of its view, through a callback; it never changes its
// state (so it never fires as a gesture), never cancels its view's touches, and neither prevents nor is
// prevented by other recognisers. Main thread; the callback may be set from any thread.
class WildcardGestureRecognizer : public platform::UIGestureRecognizer {
public:
    using TouchesEndedCallback = std::function<void(const platform::UITouch&, const platform::UIEvent*)>;

    WildcardGestureRecognizer() { setCancelsTouchesInView(false); }

    TouchesEndedCallback touchesEndedCallback() const {
        platform::MutexLock lock(mutex_);
        return callback_;
    }
    void setTouchesEndedCallback(TouchesEndedCallback callback) {
        platform::MutexLock lock(mutex_);
        callback_ = std::move(callback);
    }

    bool canBePreventedByGestureRecognizer(const platform::UIGestureRecognizer&) const { return false; }
    bool canPreventGestureRecognizer(const platform::UIGestureRecognizer&) const { return false; }
    void ignoreTouch(const platform::UITouch&, const platform::UIEvent*) {}

    void touchesBegan(const platform::UITouch&, const platform::UIEvent*) override {}
    void touchesMoved(const platform::UITouch&, const platform::UIEvent*) override {}
    void touchesEnded(const platform::UITouch& touch, const platform::UIEvent* event) override {
        if (auto callback = touchesEndedCallback()) callback(touch, event);
    }
    // Cancelled touches change nothing (the base would move the state); reset keeps the base's bookkeeping
    // only, as the recogniser tracks nothing of its own.
    void touchesCancelled(const platform::UITouch&, const platform::UIEvent*) override {}

private:
    mutable platform::Mutex mutex_;
    TouchesEndedCallback callback_ SC_GUARDED_BY(mutex_);
};
