#pragma once
#include <memory>
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIRotationGestureRecognizer.h"
#include "platform/ui/UIViewController.h"
#include "toolkit/services/ScreenServices.h"

// The developers' hidden way into the diagnostics from a page (the about page, the content page "about"): two
// fingers held 3 seconds push the debug information screen; a rotation of more than half a turn presents the
// user sync test screen (on a tablet in a navigation controller as a form sheet, cross-dissolving, from the
// navigation controller of the navigator's top screen; on a phone from the page itself).
//
// Only a build whose application configuration has its debug flag on offers them: otherwise install answers
// none and the page's view gets no recogniser, so the gestures open nothing. The page keeps the answer as a
// member; going away it takes the recognisers off the page's view. Main thread only.
class DiagnosticsGestures {
public:
    static constexpr double kPressDuration = 3.0;
    static constexpr size_t kPressFingers = 2;

    // Installs the gestures on the page's view when `enabled`; none otherwise.
    static std::unique_ptr<DiagnosticsGestures> install(const std::shared_ptr<platform::UIViewController>& page,
                                                        bool enabled);
    // With the application configuration's debug flag, from the services handed to the page (off without them).
    static std::unique_ptr<DiagnosticsGestures> install(const std::shared_ptr<platform::UIViewController>& page);
    static bool enabledByConfiguration(const ScreenServices& services);

    ~DiagnosticsGestures();
    DiagnosticsGestures(const DiagnosticsGestures&) = delete;
    DiagnosticsGestures& operator=(const DiagnosticsGestures&) = delete;

    const std::shared_ptr<platform::UILongPressGestureRecognizer>& pressRecognizer() const { return press_; }
    const std::shared_ptr<platform::UIRotationGestureRecognizer>& rotationRecognizer() const { return rotation_; }

private:
    DiagnosticsGestures(const std::shared_ptr<platform::UIViewController>& page, ScreenServices services);
    void pressed(platform::UIGestureRecognizer& recognizer);
    void rotated(platform::UIRotationGestureRecognizer& recognizer);

    std::weak_ptr<platform::UIViewController> page_;
    std::weak_ptr<platform::UIView> view_;
    std::shared_ptr<platform::UILongPressGestureRecognizer> press_;
    std::shared_ptr<platform::UIRotationGestureRecognizer> rotation_;
    bool presentedThisTurn_ = false;  // one test screen per rotation gesture
    ScreenServices services_;          // the page's, handed to the debug screen
};
