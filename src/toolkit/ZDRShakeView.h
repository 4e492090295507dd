#pragma once
#include <memory>
#include <optional>
#include "platform/ui/StandIns.h"
#include "platform/ui/UIView.h"

// Told of a shake. Held weakly.
class ZDRShakeViewProtocol {
public:
    virtual ~ZDRShakeViewProtocol() = default;
    virtual void didShake() = 0;
};

// Reports a shake of the device to its delegate: from the shared accelerometer's samples (one vigorous movement
// reports once; the next is reported only after the device has calmed below the lower threshold), and from a
// shake motion event while the view is first responder. The view made last is the accelerometer's handler; a
// view that goes away lets go of it. Main thread only.
class ZDRShakeView : public platform::UIView {
public:
    explicit ZDRShakeView(const platform::CGRect& frame = platform::CGRectZero);
    ~ZDRShakeView() override;

    std::shared_ptr<ZDRShakeViewProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ZDRShakeViewProtocol>& delegate) { delegate_ = delegate; }
    const std::optional<platform::Accelerometer::Acceleration>& lastAcceleration() const { return last_; }
    void setLastAcceleration(std::optional<platform::Accelerometer::Acceleration> a) { last_ = a; }

    bool canBecomeFirstResponder() const override { return true; }
    void motionEnded(platform::UIEventSubtype motion, const platform::UIEvent* event) override;
    // The shake test for one sample.
    void accelerometerDidAccelerate(const platform::Accelerometer::Acceleration& acceleration);

    // Thresholds of the test: a shake starts above the upper one, and the device is calm again below the lower.
    static constexpr double kShakeThreshold = 0.7;
    static constexpr double kCalmThreshold = 0.2;

private:
    void reportShake();
    std::weak_ptr<ZDRShakeViewProtocol> delegate_;
    std::optional<platform::Accelerometer::Acceleration> last_;
    bool histeresisExcited_ = false;
};

// Two samples are shaking at a threshold when at least two of the three axes differ by more than it.
bool accelerationIsShaking(const platform::Accelerometer::Acceleration& last,
                           const platform::Accelerometer::Acceleration& current, double threshold);
