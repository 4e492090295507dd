/*
 * Passes touches to a swipe detector first and then to the table's own handling, so swipes are
 * told without taking touches from the table.
 */
#include "screens/catalog/SwipeTableView.h"
#include "platform/ThreadChecker.h"

using namespace platform;

SwipeTableView::SwipeTableView(const CGRect& frame, UITableViewStyle style) : UITableView(frame, style) {
    setDelaysContentTouches(false);
}

SwipeDetector& SwipeTableView::sd() {
    SC_ASSERT_MAIN_THREAD();
    // Made here and not in the constructor, where shared_from_this cannot yet be used.
    if (!sd_) sd_ = std::make_unique<SwipeDetector>(std::static_pointer_cast<UIView>(shared_from_this()));
    return *sd_;
}

void SwipeTableView::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    sd().touchesStart(touches);
    UITableView::touchesBegan(touches, event);
}

void SwipeTableView::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    sd().touchesEnd(touches);
    UITableView::touchesEnded(touches, event);
}

void SwipeTableView::touchesCancelled(const UITouchSet& touches, const UIEvent* event) {
    // A cancelled touch is measured like an ended one, so a swipe still counts when the system
    // takes the touch away.
    sd().touchesEnd(touches);
    UITableView::touchesCancelled(touches, event);
}
