/*
 * Draws a header with a bottom line and an arrow, and resizes it together with the views around
 * it. adjustTableHeaderHeight changes all frames inside one animation; when that stops,
 * animationDidStop hands the header to its table again and updates the line and arrow for the
 * final height. The header must be owned by a shared pointer before it is resized, since both
 * methods ask for one to itself.
 */
#include "toolkit/ZDRTableHeaderView.h"
#include <cmath>
#include "platform/ui/CGContext.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "toolkit/ListShopConfig.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {
// Line and arrow share this limit, so they switch at the same height. On a screen 480 high a
// header of 240 still has both, and one of 241 has neither.
double halfScreenHeight() { return UIScreen::mainScreen()->bounds().size.height / 2; }
}  // namespace

ZDRTableHeaderView::ZDRTableHeaderView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(ListShopConfig::getColor(config::kScopeShop, "lightBackground"));
    setOpaque(true);
    setClipsToBounds(true);
    auto image = UIImage::imageNamed("blackArrow.png");
    // Without the image the size counts as zero, and the arrow view is still made, so later code
    // can use it unchecked.
    CGSize size = image ? image->size() : CGSize{0, 0};
    arrowView_ = std::make_shared<UIImageView>(image);
    arrowView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    arrowView_->setBackgroundColor(ListShopConfig::getColor(config::kScopeShop, "clear"));
    // An image 20 wide in a header 320 wide is placed at x 295; the flexible left margin keeps the
    // gap of 5 on the right when the width changes.
    arrowView_->setFrame(CGRectMake(frame.size.width - size.width - 5, frame.size.height - size.height - 5, size.width, 40));
    arrowView_->setTransform(CGAffineTransformMakeRotation(M_PI));
    addSubview(arrowView_);
}

void ZDRTableHeaderView::drawRect(const CGRect& r) {
    if (bounds().size.height > halfScreenHeight()) return;
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    bool configured = false;
    auto color = ListShopConfig::getColor(config::kScopeShop, "tableViewSeparator", &configured);
    if (configured) c->setStrokeColor(color);
    c->setLineWidth(2);
    // The line is 2 thick and centred 1 above the bottom, so for a rectangle from 0 to 100 it
    // covers 98 to 100 and is not cut off.
    double y = r.origin.y + r.size.height - 1;
    c->beginPath();
    c->moveToPoint(r.origin.x, y);
    c->addLineToPoint(r.origin.x + r.size.width, y);
    c->strokePath();
}

void ZDRTableHeaderView::adjustTableHeaderHeight(unsigned newHeight, bool expanded) {
    SC_ASSERT_MAIN_THREAD();
    double n = newHeight;
    // This must be read before the frame changes. Going from 200 to 120 gives 80, and the other
    // views move up by 80; growing from 120 to 200 gives -80, and they move down.
    double d = std::trunc(frame().size.height) - n;
    bool landscapePhone = !DeviceProfile::current().isTablet() &&
                          UIInterfaceOrientationIsLandscape(UIApplication::shared().statusBarOrientation());
    double barHeight = landscapePhone ? 33 : 44;
    // The handler holds the header weakly, so a running animation does not keep it alive.
    std::weak_ptr<ZDRTableHeaderView> weak = std::static_pointer_cast<ZDRTableHeaderView>(shared_from_this());
    UIView::beginAnimations("adjustTableHeaderHeight");
    UIView::setAnimationDuration(kAnimationDuration);
    UIView::setAnimationDidStopHandler([weak](const std::string&, bool, void*) {
        if (auto self = weak.lock()) self->animationDidStop();
    });
    CGRect f = frame();
    setFrame(CGRectMake(f.origin.x, f.origin.y, f.size.width, n));
    CGRect a = arrowView_->frame();
    double arrowTop = n - a.size.height - 5;
    // The arrow never goes higher than 5 below barHeight. With an arrow 40 high and barHeight 44,
    // a new height of 200 gives 155, while 60 would give 15 and is raised to 49.
    if (!(arrowTop > barHeight + 5)) arrowTop = barHeight + 5;
    // The arrow is moved by its centre because it may be turned, and a frame is not a reliable way
    // to place a transformed view.
    arrowView_->setCenter({arrowView_->center().x, arrowTop + a.size.height / 2});
    arrowView_->setTransform(expanded ? CGAffineTransformIdentity : CGAffineTransformMakeRotation(M_PI));
    if (auto parent = superview()) {
        for (const auto& sub : parent->subviews()) {
            // This header already has its new frame, and other headers of this type keep their
            // place.
            if (sub.get() == this || dynamic_cast<ZDRTableHeaderView*>(sub.get())) continue;
            CGRect s = sub->frame();
            sub->setFrame(CGRectMake(s.origin.x, s.origin.y - d, s.size.width, s.size.height));
        }
    }
    UIView::commitAnimations();
}

void ZDRTableHeaderView::animationDidStop() {
    SC_ASSERT_MAIN_THREAD();
    auto self = std::static_pointer_cast<ZDRTableHeaderView>(shared_from_this());
    // Under a parent that is not a table this step is skipped, and only the line and the arrow are
    // updated.
    if (auto table = std::dynamic_pointer_cast<UITableView>(superview())) table->setTableHeaderView(self);
    setNeedsDisplay();
    arrowView_->setHidden(frame().size.height > halfScreenHeight());
}
