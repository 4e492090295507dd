#pragma once
#include <memory>
#include "platform/ui/UIView.h"

// The container of the tablet page shell's two layers (the swipe layer and the root grid). It remembers which
// grid tile a touch reached last, so that the zoom into the swipe layer starts there and the zoom back ends
// there. Main thread only.
class TopView : public platform::UIView {
public:
    using platform::UIView::UIView;

    // Nothing outside the view; otherwise the base hit test, noting a department tile as the last one touched.
    std::shared_ptr<platform::UIView> hitTest(platform::CGPoint point, const platform::UIEvent* event) override;

    const std::shared_ptr<platform::UIView>& lastDepartmentView() const { return lastDepartmentView_; }
    void setLastDepartmentView(std::shared_ptr<platform::UIView> view) { lastDepartmentView_ = std::move(view); }

    std::string className() const override { return "TopView"; }

private:
    std::shared_ptr<platform::UIView> lastDepartmentView_;
};
