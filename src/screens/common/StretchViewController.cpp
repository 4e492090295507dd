/*
 * Makes an accordion the screen's own view and serves as its delegate, supplying the tiling
 * direction and one panel per index. A tap travels from the panel's target through cellWasTouched
 * to the accordion, with the panel's tag carrying the index. The accordion is held only between
 * loadView and viewDidUnload, so the calls that may come outside that span test it first.
 */
#include "screens/common/StretchViewController.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIScreen.h"
#include "screens/common/StretchViewCell.h"

StretchViewController::StretchViewController() = default;
StretchViewController::~StretchViewController() = default;

void StretchViewController::loadView() {
    // Only lends its bounds to the accordion; it is released on return.
    auto base = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 320, 460));
    stretchView_ = std::make_shared<ZDRStretchView>(base->bounds());
    stretchView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    setView(stretchView_);
    stretchView_->setDelegate(std::dynamic_pointer_cast<ZDRStretchViewDelegate>(shared_from_this()));
}

bool StretchViewController::stretchViewShouldTileVertically(ZDRStretchView&) {
    return platform::UIInterfaceOrientationIsPortrait(interfaceOrientation());
}

std::shared_ptr<platform::UIView> StretchViewController::resizableViewForCellAtIndex(ZDRStretchView&, long index) {
    auto cell = std::make_shared<StretchViewCell>();
    setUpPanel(*cell, index);
    return cell;
}

void StretchViewController::setUpPanel(StretchViewCell& cell, long index) {
    cell.setTag(index);
    // The cell keeps this handler, so a strong pointer to the controller would close a cycle
    // through the view and keep both alive.
    std::weak_ptr<StretchViewController> weak = std::static_pointer_cast<StretchViewController>(shared_from_this());
    cell.addTarget(this, [weak](platform::UIControl& sender, const platform::UIEvent*) {
        if (auto self = weak.lock()) self->cellWasTouched(static_cast<StretchViewCell&>(sender));
    }, platform::UIControlEventTouchUpInside);
    if (index == 0) cell.setBackgroundColor(platform::UIColor::colorWithWhite(0, 1));
    else if (index == 1) cell.setBackgroundColor(platform::UIColor::colorWithWhite(0.1, 1));
}

void StretchViewController::cellWasTouched(StretchViewCell& cell) {
    SC_ASSERT_MAIN_THREAD();
    if (stretchView_) stretchView_->expandCellAtIndex(cell.tag(), true);
}

void StretchViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    if (stretchView_) stretchView_->unexpandCellsAnimated(animated);
}

void StretchViewController::didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) {
    ScreenViewController::didRotateFromInterfaceOrientation(from);
    // The tiling answer depends on the orientation, so panels laid out before the turn need a new
    // pass.
    if (stretchView_) stretchView_->setNeedsLayout();
}

void StretchViewController::viewDidUnload() {
    stretchView_.reset();
    platform::UIViewController::viewDidUnload();
}
