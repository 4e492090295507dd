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

// The application's end, before applicationWillTerminate, while the resource access still runs: every request
// loader still under way ends, so that nothing of this start's work runs in a later start of the process (a
// loader queued behind the waiting overlay would send its request on the main loop's next turn, into
// whatever runs then). One whose request has not gone out is withdrawn and never sends it; one running is
// cancelled as its loader cancels (a sync stopped by the engine, which keeps the catalogue it had; an order's
// call stopped with the order still marked as being sent, so that it is asked for under its id, never placed
// twice); one whose failure's alert was up ends with it. The handlers (screens and flows about to go) hear
// nothing. The main loop runs until each has ended (a sync's cancellation is confirmed by the engine), five
// seconds at the most; one still under way then is named in the log. Main thread.
void endRequestsUnderWay();
