#pragma once
#include <memory>
#include "foundation/ZDRIdent.h"
#include "platform/ui/Geometry.h"

namespace platform {
class UINavigationController;
class UIView;
}  // namespace platform

// Leaving a department's list by shrinking it back into its tile: a picture of the navigation controller's view
// is laid over it, the list is popped at once, and the picture shrinks onto the department's tile icon in the
// root screen and fades out in half a second. Where no tile of that department is on the root screen, the
// picture shrinks to nothing at the root view's origin. Main thread only.
class DepartmentPopAnimation {
public:
    static constexpr double kDuration = 0.5;

    // The rectangle, in the root view's coordinates, of the icon in the first department grid tile (depth first)
    // whose department is `department`: the tile's first image view's image fitted into that view keeping its
    // aspect ratio, centred. Zero when no such tile or image is there.
    static platform::CGRect targetRect(platform::UIView& root, const ZDRIdent& department);
    // Scales the picture of `big` onto `target` and moves it there; `barHeight` and the status bar's 20 points
    // move it down by what lies above the root view.
    static platform::CGAffineTransform transform(const platform::CGRect& big, const platform::CGRect& target, double barHeight);
    // Pops the top screen of `navigation` with the animation.
    static void popToTile(platform::UINavigationController& navigation, const ZDRIdent& department, double barHeight);
};
