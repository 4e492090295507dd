/*
 * Draws a picture onto a small tile and flies it along a curve to an end point supplied by the
 * host. The public entry points reduce a view, a frame or a point to a start position, look up the
 * target and add a shrinking animation, and all meet in animateToTargetWithImage. That method puts
 * the tile into the window and hands its layer an animation group that carries the tile itself.
 * The stop callback takes the tile back from the group and removes it, so no state is shared
 * between flights but the host and the cached document picture.
 */
#include "screens/common/AnimationHandler.h"
#include <cmath>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/services/NavigationServices.h"

using namespace platform;

namespace {
constexpr const char* kFlightKey = "moveTheImage";
// Written when a flight starts and read when it stops; both sides must use the same key or the
// tile stays in the window.
constexpr const char* kImageViewKey = "imageViewBeingAnimated";
constexpr double kPlaceholderSide = 50;
constexpr double kCornerRadius = 8;
// Distances from a screen edge, towards which curveFor bends the path.
constexpr double kTopBand = 44, kLandscapeLeftBand = 33;

// Answers an empty string without a configuration, which the callers take as having no image to
// load.
std::string shopString(int scope, const char* name) {
    auto config = ListShopConfig::get();
    return config ? config->getString(scope, name) : std::string();
}
}  // namespace

std::shared_ptr<AnimationHandler> AnimationHandler::make(Host host) {
    return std::make_shared<AnimationHandler>(std::move(host));
}

AnimationHandler::AnimationHandler(Host host) : host_(std::move(host)) {}

// Each function locks the weak pointer when called, so the handler does not keep the services
// alive and sees their current window and end points. Once they are gone there is no window, and
// flights are skipped.
AnimationHandler::Host AnimationHandler::applicationHost(std::weak_ptr<NavigationServices> navigation) {
    Host host;
    host.window = [navigation]() -> std::shared_ptr<UIWindow> {
        auto services = navigation.lock();
        return services ? services->window() : nullptr;
    };
    host.basketEndPoint = [navigation] {
        auto services = navigation.lock();
        return services ? services->basketAnimationEndPoint() : CGPoint{};
    };
    host.accountEndPoint = [navigation] {
        auto services = navigation.lock();
        return services ? services->accountAnimationEndPoint() : CGPoint{};
    };
    return host;
}

double AnimationHandler::flightDuration() { return ZDRDeviceHardware::isIpad() ? 0.6 : 0.4; }

// The control point lies midway between start and target on one axis, and on the other halfway
// from the start to the band at the edge that is the top for the user. In portrait, start (100,
// 400) and target (300, 460) give x = 200 and y = 400 - (400 - 44) / 2 = 222. The rotation turns
// the tile upright in a window that does not rotate its coordinates. Unknown orientations are
// treated as portrait.
AnimationHandler::Curve AnimationHandler::curveFor(int orientation, CGPoint s, CGPoint t, CGSize screen) {
    switch (orientation) {
        case 2: return {{(s.x + t.x) / 2, s.y + (screen.height - kTopBand - s.y) / 2}, M_PI};
        case 3: return {{s.x + (screen.width - kLandscapeLeftBand - s.x) / 2, (s.y + t.y) / 2}, M_PI / 2};
        case 4: return {{s.x - (s.x - kTopBand) / 2, (s.y + t.y) / 2}, 3 * M_PI / 2};
        default: return {{(s.x + t.x) / 2, s.y - (s.y - kTopBand) / 2}, 0};
    }
}

// A quarter is meant per side: 80 by 120 ends at 20 by 30. The end size is held after completion,
// so the tile does not spring back to full size before it is removed. A null image gives a target
// size of zero.
std::shared_ptr<CABasicAnimation> AnimationHandler::shrinkAnimation(const UIImagePtr& image) const {
    auto shrink = CABasicAnimation::animationWithKeyPath("bounds.size");
    CGSize size = image ? image->size() : CGSize{};
    shrink->setToValue(CGSize{size.width / 4, size.height / 4});
    shrink->setFillMode(CAFillMode::Forwards);
    shrink->setRemovedOnCompletion(false);
    return shrink;
}

void AnimationHandler::animateAddToBasketWithImage(const UIImagePtr& image, const std::shared_ptr<UIView>& fromView) {
    SC_ASSERT_MAIN_THREAD();
    if (!fromView) return;
    animateAddToBasketWithImage(image, fromView->convertPointToView(fromView->center(), nullptr));
}

// The frame has to be in window coordinates already, as it is not converted: origin (10, 20) with
// size 100 by 50 starts at (60, 45).
void AnimationHandler::animateAddToBasketWithImage(const UIImagePtr& image, const CGRect& frame) {
    SC_ASSERT_MAIN_THREAD();
    animateAddToBasketWithImage(image, CGPoint{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
}

// The other basket overloads end here. The end point is asked for at each flight, so a moved
// target is followed.
void AnimationHandler::animateAddToBasketWithImage(const UIImagePtr& image, CGPoint start) {
    SC_ASSERT_MAIN_THREAD();
    CGPoint target = host_.basketEndPoint ? host_.basketEndPoint() : CGPoint{};
    animateToTargetWithImage(image, start, target, shrinkAnimation(image));
}

void AnimationHandler::animateDocumentLoadedFromView(const std::shared_ptr<UIView>& view) {
    SC_ASSERT_MAIN_THREAD();
    if (!view) return;
    animateDocumentLoadedFromStart(view->convertPointToView(view->center(), nullptr));
}

// A missing document picture does not stop the flight; the tile then shows the shop's placeholder.
void AnimationHandler::animateDocumentLoadedFromStart(CGPoint start) {
    SC_ASSERT_MAIN_THREAD();
    auto image = documentImage();
    CGPoint target = host_.accountEndPoint ? host_.accountEndPoint() : CGPoint{};
    animateToTargetWithImage(image, start, target, shrinkAnimation(image));
}

// Just a successful load is cached: while the name is unset or the image is not found, each call
// tries again.
UIImagePtr AnimationHandler::documentImage() {
    SC_ASSERT_MAIN_THREAD();
    if (!documentImage_) {
        std::string name = shopString(config::kScopeAccount, "datasheets_image");
        if (!name.empty()) documentImage_ = UIImage::imageNamed(name);
    }
    return documentImage_;
}

std::shared_ptr<UIView> AnimationHandler::animateToTargetWithImage(const UIImagePtr& image, CGPoint start, CGPoint target,
                                                                   std::shared_ptr<CAAnimation> addAnimation) {
    SC_ASSERT_MAIN_THREAD();
    auto window = host_.window ? host_.window() : nullptr;
    if (!window) return nullptr;
    auto path = CAKeyframeAnimation::animationWithKeyPath("position");
    // Paced mode keeps the speed even along the whole curve.
    path->setCalculationMode(CACalculationMode::Paced);
    path->setFillMode(CAFillMode::Forwards);
    path->setRemovedOnCompletion(true);

    // The tile: the picture centred on the selected-cell colour, or the placeholder on a 50-point square.
    double scale = ZDROSCompatibility::mainScreenScale();
    UIImagePtr picture = image;
    CGSize canvas = image ? image->size() : CGSize{};
    if (!picture) {
        std::string name = shopString(config::kScopeShop, "placeholderImageName");
        picture = name.empty() ? nullptr : UIImage::imageNamed(name);
        canvas = {kPlaceholderSide * scale, kPlaceholderSide * scale};
    }
    UIGraphicsBeginImageContextWithOptions(canvas, false, scale);
    // Without a context the drawing is skipped, but the image context is still closed below.
    if (auto* c = UIGraphicsGetCurrentContext()) {
        c->setFillColor(ListShopConfig::getColor(config::kScopeShop, "selectedCellBackground"));
        c->fillRect(CGRectMake(0, 0, canvas.width, canvas.height));
        if (picture) {
            CGSize own = picture->size();
            // Centres the picture: one 60 wide on a canvas of 100 starts at x = 20. A larger one
            // gets a negative origin and is cropped evenly. The caller's own image fills its
            // canvas exactly, so its offset is 0.
            c->drawImage(CGRectMake((canvas.width - own.width) / 2, (canvas.height - own.height) / 2, own.width, own.height),
                         picture);
        }
    }
    auto tile = UIGraphicsGetImageFromCurrentImageContext();
    // Must pair with the begin call above, and come after the image was read, since it discards
    // the context.
    UIGraphicsEndImageContext();

    auto imageView = std::make_shared<UIImageView>(tile);
    imageView->setFrame(CGRectMake(0, 0, canvas.width, canvas.height));
    imageView->layer()->setCornerRadius(kCornerRadius);
    // The corner radius alone would not clip the image view's picture.
    imageView->layer()->setMasksToBounds(true);
    imageView->setCenter(start);

    auto screen = UIScreen::mainScreen();
    auto curve = curveFor(int(screen->statusBarOrientation()), start, target, screen->bounds().size);
    CGPath flight;
    flight.moveTo(start.x, start.y);
    CGPathAddQuadCurveToPoint(flight, start, curve.control, target);
    path->setPath(flight);
    // The rotation is set after the frame and centre, because a view's frame is not meaningful
    // once its transform is no longer the identity.
    imageView->setTransform(CGAffineTransformMakeRotation(curve.rotation));

    auto group = CAAnimationGroup::animation();
    group->setFillMode(CAFillMode::Forwards);
    // Holds the last position until animationDidStop removes the view; otherwise the tile could
    // flash at its start point, where the view's real centre still is.
    group->setRemovedOnCompletion(false);
    std::vector<std::shared_ptr<CAAnimation>> parts{path};
    if (addAnimation) parts.push_back(std::move(addAnimation));
    group->setAnimations(std::move(parts));
    group->setDuration(flightDuration());
    group->setRepeatCount(1);
    // shared_from_this needs the handler to be owned by a shared pointer, so one built on the
    // stack could not fly.
    group->setDelegate(std::static_pointer_cast<AnimationHandler>(shared_from_this()));
    group->setValue(Value(std::static_pointer_cast<Object>(imageView)), kImageViewKey);

    // The view joins the window before the animation is added, so that its layer is already in the
    // visible tree when the flight begins.
    window->addSubview(imageView);
    CALayerAnimations::add(imageView->layer(), group, kFlightKey);
    return imageView;
}

void AnimationHandler::animationDidStop(CAAnimation& animation, bool) {
    if (!animation.hasValueForKey(kImageViewKey)) return;  // the path inside a group
    // This local pointer keeps the view alive while the group's reference is cleared and the view
    // leaves the window.
    auto imageView = std::dynamic_pointer_cast<UIView>(animation.valueForKey(kImageViewKey).object());
    // The group holds the view and the view's layer holds the group: both let go here.
    animation.setValue(Value(), kImageViewKey);
    if (!imageView) return;
    imageView->removeFromSuperview();
    CALayerAnimations::removeAll(*imageView->layer());
}
