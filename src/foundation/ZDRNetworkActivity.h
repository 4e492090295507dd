#pragma once
#include <cstdint>
#include <functional>

// Counts running network activities and drives the network-activity indicator: on as soon as the first
// activity starts, off one second (on the main loop's clock) after the last one ended, unless a new one started
// in that second. Start and end may come from any thread; the indicator is only touched on the main thread.
class ZDRNetworkActivity {
public:
    static void startActivity();
    // Without a matching start the count stays at 0.
    static void endActivity();
    static void reset();
    static int32_t count();

    // Whether the indicator shows; and who shows it (the status bar of the application shell). The handler
    // runs on the main thread with the new state.
    static bool indicatorVisible();
    static void setIndicatorHandler(std::function<void(bool)> handler);

    // Internal steps: compare count and indicator on the main thread, at once or one second later.
    static void evaluate();
    static void evaluateDelayed();
};
