/*
 * Turns raw touches into single, double and two-finger taps for a delegate. touchesBegan counts
 * the fingers on this view into two flags, and touchesEnded reads them to choose the gesture,
 * stores its place in tapLocation_ and reports it, at once or through a delayed main-loop task.
 * The flags last until the view's remaining fingers lift together or the touches are cancelled, so
 * that one gesture does not affect the next.
 */
#include "screens/catalog/ZDRTapDetectingView.h"
#include "platform/Clock.h"
#include "platform/MainLoop.h"

using platform::CGPoint;

namespace {
CGPoint midpoint(CGPoint a, CGPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
}  // namespace

ZDRTapDetectingView::ZDRTapDetectingView(const platform::CGRect& frame) : UIView(frame) {
    setUserInteractionEnabled(true);
    setMultipleTouchEnabled(true);
}

ZDRTapDetectingView::ZDRTapDetectingView(const platform::CGRect& frame, std::shared_ptr<platform::CALayer> layer)
    : UIView(frame, std::move(layer)) {
    setUserInteractionEnabled(true);
    setMultipleTouchEnabled(true);
}

ZDRTapDetectingView::~ZDRTapDetectingView() { cancelPendingSingleTap(); }

size_t ZDRTapDetectingView::touchesOfThisView(const platform::UIEvent* event) const {
    if (!event) return 0;
    size_t n = 0;
    for (const auto& touch : event->touches)
        if (touch && touch->view().get() == this) ++n;
    return n;
}

// Id 0 stands for no task waiting, so this may be called at any time, and twice in a row.
void ZDRTapDetectingView::cancelPendingSingleTap() {
    if (pendingSingleTap_) platform::MainLoop::cancel(pendingSingleTap_);
    pendingSingleTap_ = 0;
}

void ZDRTapDetectingView::touchesBegan(const platform::UITouchSet&, const platform::UIEvent* event) {
    // A new touch means the earlier tap was not a single one after all.
    cancelPendingSingleTap();
    size_t mine = touchesOfThisView(event);
    if (mine > 1) multipleTouches_ = true;
    // Stays false while any finger remains, so lifting the third one first does not turn the rest
    // into a two-finger tap.
    if (mine > 2) twoFingerTapIsPossible_ = false;
}

void ZDRTapDetectingView::touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) {
    // Fingers lifting in this event still count in mine: ended == mine means that none stays down.
    size_t ended = touches.size(), mine = touchesOfThisView(event);
    if (!multipleTouches_ && ended > 0) {
        const auto& touch = touches.front();
        tapLocation_ = touch->locationInView(this);
        if (touch->tapCount() == 1) {
            // The task holds the view weakly, so a waiting tap does not keep it alive.
            // shared_from_this needs the view to be owned by a shared_ptr.
            std::weak_ptr<ZDRTapDetectingView> weak =
                std::static_pointer_cast<ZDRTapDetectingView>(shared_from_this());
            pendingSingleTap_ = platform::MainLoop::postDelayed(
                weak,
                [](ZDRTapDetectingView& self) {
                    // Cleared before the report, so that a later cancel does not name a task that
                    // has already run.
                    self.pendingSingleTap_ = 0;
                    self.handleSingleTap();
                },
                platform::Clock::fromSeconds(kSingleTapDelay));
        } else if (touch->tapCount() == 2) {
            handleDoubleTap();
        }
    } else if (multipleTouches_ && twoFingerTapIsPossible_) {
        if (ended == 2 && ended == mine) {
            // Both fingers lift together.
            if (touches[0]->tapCount() == 1 && touches[1]->tapCount() == 1) {
                tapLocation_ = midpoint(touches[0]->locationInView(this), touches[1]->locationInView(this));
                handleTwoFingerTap();
            }
        } else if (ended == 1 && mine > 1) {
            // The first finger lifts: remember where.
            if (touches[0]->tapCount() == 1) tapLocation_ = touches[0]->locationInView(this);
            else twoFingerTapIsPossible_ = false;
        } else if (ended == 1 && mine == 1) {
            // The last finger lifts.
            if (touches[0]->tapCount() == 1) {
                // tapLocation_ still holds where the first finger lifted: (10, 20) then (30, 40)
                // gives (20, 30).
                tapLocation_ = midpoint(tapLocation_, touches[0]->locationInView(this));
                handleTwoFingerTap();
            }
        }
    }
    if (ended == mine) {
        twoFingerTapIsPossible_ = true;
        multipleTouches_ = false;
    }
}

void ZDRTapDetectingView::touchesCancelled(const platform::UITouchSet&, const platform::UIEvent*) {
    twoFingerTapIsPossible_ = true;
    multipleTouches_ = false;
}

void ZDRTapDetectingView::handleSingleTap() {
    if (auto d = delegate()) d->gotSingleTapAtPoint(*this, tapLocation_);
}

void ZDRTapDetectingView::handleDoubleTap() {
    if (auto d = delegate()) d->gotDoubleTapAtPoint(*this, tapLocation_);
}

void ZDRTapDetectingView::handleTwoFingerTap() {
    if (auto d = delegate()) d->gotTwoFingerTapAtPoint(*this, tapLocation_);
}
