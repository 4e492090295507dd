/*
 * Turns two sources, motion events and accelerometer samples, into one delegate call through
 * reportShake. The accelerometer's handler captures no view: it goes through a file-wide pointer,
 * which each new view takes over and a dying view clears.
 */
#include "toolkit/ZDRShakeView.h"
#include <cmath>
#include "platform/ThreadChecker.h"

namespace {
// The view the shared accelerometer reports to (main thread only).
ZDRShakeView* accelerometerView = nullptr;
}  // namespace

bool accelerationIsShaking(const platform::Accelerometer::Acceleration& last,
                           const platform::Accelerometer::Acceleration& current, double threshold) {
    double dx = std::fabs(last.x - current.x), dy = std::fabs(last.y - current.y), dz = std::fabs(last.z - current.z);
    // Comparing neighbouring samples cancels a constant pull such as gravity. At threshold 0.7,
    // differences of (0.9, 0.8, 0.1) count as shaking, (2.0, 0.1, 0.1) do not.
    return (dx > threshold && dy > threshold) || (dx > threshold && dz > threshold) || (dy > threshold && dz > threshold);
}

ZDRShakeView::ZDRShakeView(const platform::CGRect& frame) : platform::UIView(frame) {
    SC_ASSERT_MAIN_THREAD();
    accelerometerView = this;
    platform::Accelerometer::shared().onAcceleration = [](const platform::Accelerometer::Acceleration& a) {
        if (accelerometerView) accelerometerView->accelerometerDidAccelerate(a);
    };
}

ZDRShakeView::~ZDRShakeView() {
    // An older view being destroyed must not disconnect the newer one that has taken over.
    if (accelerometerView == this) {
        accelerometerView = nullptr;
        platform::Accelerometer::shared().onAcceleration = nullptr;
    }
    last_.reset();
}

void ZDRShakeView::reportShake() {
    if (auto d = delegate()) d->didShake();
}

void ZDRShakeView::motionEnded(platform::UIEventSubtype motion, const platform::UIEvent* event) {
    if (motion == platform::UIEventSubtype::MotionShake) reportShake();
    platform::UIView::motionEnded(motion, event);
}

void ZDRShakeView::accelerometerDidAccelerate(const platform::Accelerometer::Acceleration& acceleration) {
    SC_ASSERT_MAIN_THREAD();
    // The first sample has nothing to be compared with and is only stored.
    if (last_) {
        // Two thresholds keep one movement from reporting repeatedly. If two axes differ by 0.8,
        // 0.5, 0.9, 0.1 and 0.8 in turn, only the first and last report: 0.5 is not yet calm, and
        // 0.1 rearms the test.
        if (!histeresisExcited_ && accelerationIsShaking(*last_, acceleration, kShakeThreshold)) {
            histeresisExcited_ = true;
            reportShake();
        } else if (histeresisExcited_ && !accelerationIsShaking(*last_, acceleration, kCalmThreshold)) {
            histeresisExcited_ = false;
        }
    }
    last_ = acceleration;
}
