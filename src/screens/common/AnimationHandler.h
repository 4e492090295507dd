#pragma once
#include <functional>
#include <memory>
#include "platform/Object.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIImage.h"

namespace platform {
class UIView;
class UIWindow;
}  // namespace platform
class NavigationServices;

// Feedback that something went somewhere: a small tile of a picture flies along a curve from where the user
// tapped to a target on the screen (the basket tab's end point after an add, the account's after a document
// was loaded), shrinking to a quarter of its size, and goes away there.
//
// Each flight is an image view in the window with one animation group on its layer ("moveTheImage"); the
// group holds the image view under "imageViewBeingAnimated" and this handler as its delegate, so the handler
// keeps no list and several flights may run at once. When the group stops, finished or not, its own image view
// leaves the window and the group is taken off its layer (nothing of a flight stays behind).
//
// The application delegate hands out a shared one (animationHandler), which the quantity picker flies with
// unless it is given one of its own. Main thread only.
class AnimationHandler : public platform::Object, public platform::CAAnimationDelegate {
public:
    // Where flights go and what they fly over: the navigation's window and end points (applicationHost), or a
    // test's.
    struct Host {
        std::function<std::shared_ptr<platform::UIWindow>()> window;
        std::function<platform::CGPoint()> basketEndPoint;
        std::function<platform::CGPoint()> accountEndPoint;
    };
    static std::shared_ptr<AnimationHandler> make(Host host);
    static Host applicationHost(std::weak_ptr<NavigationServices> navigation);

    // Start: the view's centre, as a point of the view's own space converted to the window.
    void animateAddToBasketWithImage(const platform::UIImagePtr& image, const std::shared_ptr<platform::UIView>& fromView);
    void animateAddToBasketWithImage(const platform::UIImagePtr& image, const platform::CGRect& fromStartFrame);
    void animateAddToBasketWithImage(const platform::UIImagePtr& image, platform::CGPoint fromStart);
    void animateDocumentLoadedFromView(const std::shared_ptr<platform::UIView>& view);
    void animateDocumentLoadedFromStart(platform::CGPoint start);
    // The flight itself, with the extra animation run alongside the path. Answers the flying image view (none
    // without a window).
    std::shared_ptr<platform::UIView> animateToTargetWithImage(const platform::UIImagePtr& image, platform::CGPoint start,
                                                               platform::CGPoint target,
                                                               std::shared_ptr<platform::CAAnimation> addAnimation);

    // The bundle image named by the account scope's "datasheets_image", loaded once.
    platform::UIImagePtr documentImage();

    // The path's control point and the tile's rotation for the status-bar orientation (1 portrait, 2 upside
    // down, 3 landscape left, 4 landscape right) on a screen of `screen` size.
    struct Curve {
        platform::CGPoint control;
        double rotation = 0;
    };
    static Curve curveFor(int orientation, platform::CGPoint start, platform::CGPoint target, platform::CGSize screen);
    // 0.6 s on the tablet, 0.4 s on the phone.
    static double flightDuration();

    void animationDidStop(platform::CAAnimation& animation, bool finished) override;

    explicit AnimationHandler(Host host);  // use make()

private:
    std::shared_ptr<platform::CABasicAnimation> shrinkAnimation(const platform::UIImagePtr& image) const;

    Host host_;
    platform::UIImagePtr documentImage_;
};
