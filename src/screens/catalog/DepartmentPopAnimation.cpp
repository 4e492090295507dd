/*
 * Takes a picture of the navigation controller's view, finds where the department's icon sits on
 * the root screen, and shrinks the picture onto that place. popToTile runs the steps: picture and
 * target rectangle are taken before the pop, while the list is still on show, and the transform is
 * computed from both rectangles afterwards. Nothing is kept between calls; the picture lives as
 * long as its animation and its place in the view tree.
 */
#include "screens/catalog/DepartmentPopAnimation.h"
#include <algorithm>
#include "model/AggregateDepartment.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"
#include "screens/catalog/AsyncGridView.h"

using platform::CGRect;

namespace {

platform::UIImageView* firstImageView(platform::UIView& view) {
    for (const auto& sub : view.subviews()) {
        if (auto* image = dynamic_cast<platform::UIImageView*>(sub.get())) return image;
        if (auto* found = firstImageView(*sub)) return found;
    }
    return nullptr;
}

// Depth first: a tile of another department is searched inside as well before its next sibling is
// tried. A tile without an aggregate or ident is passed over.
DepartmentGridView* tileOf(platform::UIView& view, const ZDRIdent& department) {
    for (const auto& sub : view.subviews()) {
        if (auto* tile = dynamic_cast<DepartmentGridView*>(sub.get())) {
            const auto& aggregate = tile->aggregateDepartment();
            auto ident = aggregate ? aggregate->ident() : nullptr;
            if (ident && *ident == department) return tile;
        }
        if (auto* found = tileOf(*sub, department)) return found;
    }
    return nullptr;
}

}  // namespace

CGRect DepartmentPopAnimation::targetRect(platform::UIView& root, const ZDRIdent& department) {
    auto* tile = tileOf(root, department);
    auto* imageView = tile ? firstImageView(*tile) : nullptr;
    if (!imageView || !imageView->image()) return platform::CGRectZero;
    const platform::CGSize image = imageView->image()->size();
    const CGRect frame = imageView->frame();
    if (image.width <= 0 || image.height <= 0) return platform::CGRectZero;
    // The smaller ratio wins, so the whole image fits. An image of 40 by 60 in a view of 80 by 60
    // gets min(1, 2) = 1, stays 40 wide and starts 20 points in.
    const double scale = std::min(frame.size.height / image.height, frame.size.width / image.width);
    const double width = image.width * scale, height = image.height * scale;
    const CGRect fitted = platform::CGRectMake(frame.origin.x + (frame.size.width - width) / 2,
                                               frame.origin.y + (frame.size.height - height) / 2, width, height);
    auto parent = imageView->superview();
    // The frame is in the superview's coordinates, so the superview does the conversion to the
    // root's.
    return parent ? parent->convertRectToView(fitted, &root) : fitted;
}

platform::CGAffineTransform DepartmentPopAnimation::transform(const CGRect& big, const CGRect& target, double barHeight) {
    // With big 320 by 480 at the origin, target 80 by 60 at (20, 100) and a bar of 44, the scales
    // are 0.25 and 0.125 and the move is (60 - 160, 130 - 240 + 44 + 20) = (-100, -46). An empty
    // big gives scale 0 instead of a division by zero.
    const double sx = big.size.width > 0 ? target.size.width / big.size.width : 0;
    const double sy = big.size.height > 0 ? target.size.height / big.size.height : 0;
    const double tx = platform::CGRectGetMidX(target) - platform::CGRectGetMidX(big);
    const double ty = platform::CGRectGetMidY(target) - platform::CGRectGetMidY(big) + barHeight + 20;
    // Scale first, then move: the other way round the distance would be scaled too.
    return platform::CGAffineTransformConcat(platform::CGAffineTransformMakeScale(sx, sy),
                                             platform::CGAffineTransformMakeTranslation(tx, ty));
}

void DepartmentPopAnimation::popToTile(platform::UINavigationController& navigation, const ZDRIdent& department,
                                       double barHeight) {
    auto view = navigation.view();
    const CGRect big = view->frame();
    auto picture = std::make_shared<platform::UIImageView>(view->snapshotImage());
    picture->setFrame(big);

    const auto& stack = navigation.viewControllers();
    CGRect target = platform::CGRectZero;
    // isViewLoaded is asked first so that looking for the tile does not load the root's view.
    if (!stack.empty() && stack.front()->isViewLoaded()) target = targetRect(*stack.front()->view(), department);

    navigation.popViewControllerAnimated(false);
    auto parent = view->superview();
    // Without a superview there is nowhere to lay the picture; the pop has been done all the same.
    if (!parent) return;
    parent->addSubview(picture);
    const auto shrink = transform(big, target, barHeight);
    platform::UIView::animateWithDuration(
        kDuration,
        [picture, shrink] {
            picture->setTransform(shrink);
            picture->setAlpha(0);
        },
        [picture](bool) { picture->removeFromSuperview(); });
}
