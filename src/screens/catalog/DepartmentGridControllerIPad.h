#pragma once
#include <memory>
#include <optional>
#include <vector>
#include "screens/catalog/DepartmentGridController.h"
#include "shell/SwipeNavigationIPad.h"

// The root department's grid on the tablet, the page shell's base layer: the phone's grid, telling the shell
// its department's id and children, and handing it the tile of a child (the start and end of its zoom between
// the grid and the pages). It never causes a rebuild of the pages. Main thread only.
class DepartmentGridControllerIPad : public DepartmentGridController,
                                     public SwipeNavigationBaseControllerIPad,
                                     public DepartmentGridPageIPad {
public:
    std::optional<uint32_t> id() const override;
    // The child departments' ids, in grid order.
    std::vector<uint32_t> childrenIds() const override;
    bool instanceLoaded() const override;
    bool preventHierarchyRebuild() const override { return true; }
    // The index-th department tile, counted among the container's department tiles only; none past the last.
    std::shared_ptr<platform::UIView> departmentViewForIndex(size_t index) override;
    // On a later turn of the main loop: the configured bar (when the top screen's navigation controller has one)
    // shows the department's name with the home button hidden, and its company logo.
    void setupTitle() override;
};
