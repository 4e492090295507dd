#pragma once
#include <memory>
#include "platform/RunLoop.h"
#include "platform/ui/UIView.h"

class ZDRTapDetectingView;

// What a tap-detecting view reports; every message optional. The point is in the view's coordinates.
class ZDRTapDetectingViewDelegate {
public:
    virtual ~ZDRTapDetectingViewDelegate() = default;
    virtual void gotSingleTapAtPoint(ZDRTapDetectingView&, platform::CGPoint) {}
    virtual void gotDoubleTapAtPoint(ZDRTapDetectingView&, platform::CGPoint) {}
    virtual void gotTwoFingerTapAtPoint(ZDRTapDetectingView&, platform::CGPoint) {}
};

// A view that tells single, double and two-finger taps apart from its raw touches. A single tap is reported
// kSingleTapDelay after the finger lifts unless another touch begins first (so the first tap of a double tap
// is not reported); a double tap at once; a two-finger tap when two fingers that each tapped once lift,
// together or one after the other, at their midpoint. Three fingers rule a two-finger tap out. The delayed
// report runs on the main loop and is cancelled when the view goes. Main thread only.
class ZDRTapDetectingView : public platform::UIView {
public:
    static constexpr double kSingleTapDelay = 0.35;

    explicit ZDRTapDetectingView(const platform::CGRect& frame = platform::CGRectZero);
    ~ZDRTapDetectingView() override;

    std::shared_ptr<ZDRTapDetectingViewDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(const std::shared_ptr<ZDRTapDetectingViewDelegate>& delegate) { delegate_ = delegate; }

    void touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesCancelled(const platform::UITouchSet& touches, const platform::UIEvent* event) override;

    std::string className() const override { return "ZDRTapDetectingView"; }

protected:
    // With a layer of another kind (a tiled one).
    ZDRTapDetectingView(const platform::CGRect& frame, std::shared_ptr<platform::CALayer> layer);

private:
    size_t touchesOfThisView(const platform::UIEvent* event) const;
    void cancelPendingSingleTap();
    void handleSingleTap();
    void handleDoubleTap();
    void handleTwoFingerTap();

    std::weak_ptr<ZDRTapDetectingViewDelegate> delegate_;
    platform::CGPoint tapLocation_;
    bool multipleTouches_ = false;
    bool twoFingerTapIsPossible_ = true;
    platform::RunLoop::TaskId pendingSingleTap_ = 0;
};
