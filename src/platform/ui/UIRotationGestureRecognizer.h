#pragma once
#include "platform/ui/UIGestureRecognizer.h"

namespace platform {

// Recognises two fingers turning about each other once the line between them has turned by the hysteresis;
// continuous: began, changed with every move, ended when a finger lifts. The rotation (radians, clockwise on
// the screen positive) is the whole turn since the second finger went down, so it may pass a half or a whole
// turn. Main thread only.
class UIRotationGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    double rotation() const { return rotation_; }

    // Radians the fingers must turn before the gesture begins.
    static constexpr double kHysteresis = 0.1;

protected:
    void touchesBegan(const UITouch& touch, const UIEvent* event) override;
    void touchesMoved(const UITouch& touch, const UIEvent* event) override;
    void touchesEnded(const UITouch& touch, const UIEvent* event) override;
    void reset() override;

private:
    // The angle of the line from the first finger to the second, in window coordinates.
    double fingerAngle() const;
    double lastAngle_ = 0;
    double rotation_ = 0;
    bool tracking_ = false;
};

}  // namespace platform
