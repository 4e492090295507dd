/*
 * Performs the normal hit test and remembers a department tile it returns; other results keep the
 * earlier tile.
 */
#include "shell/TopView.h"
#include "shell/SwipeNavigationIPad.h"

std::shared_ptr<platform::UIView> TopView::hitTest(platform::CGPoint point, const platform::UIEvent* event) {
    if (!pointInside(point, event)) return nullptr;
    auto hit = UIView::hitTest(point, event);
    if (std::dynamic_pointer_cast<DepartmentGridTileIPad>(hit)) lastDepartmentView_ = hit;
    return hit;
}
