#pragma once
#include <memory>

class AppDelegate;

// The application's end, after applicationWillTerminate: everything that holds screens and views is let go
// of in order while the process still runs normally, so that no view is destroyed with static storage (the
// shared navigator, the processors and the waiting overlay are statics; a view released while statics are
// destroyed used to write into the UI layer's freed bookkeeping, "double free or corruption" at exit).
// Order: alerts on screen, the waiting overlay, the processors and their screens, the navigator's
// controllers and map, the delegate with its window; then the main loop runs until the deferred releases
// and the animations under way have let go of their views (a second at the most). A view still alive then
// is logged.
// Takes the caller's reference to the delegate. Main thread.
void tearDownApplication(std::shared_ptr<AppDelegate>& delegate);
