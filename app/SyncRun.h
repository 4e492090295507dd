#pragma once
#include <chrono>
#include <cstdint>
#include <iosfwd>

// The sync job (`shopclient` without --drive): the application is launched through its delegate as for the
// screens (services, stores prepared and seeded, the URL map and the start screen), but the main loop is not
// run, so no screen flow starts. The shop is the selected one, else the one the device's language chooses
// among the selectable shops, else the first of them; its catalogue is brought up to date from the sync server
// (the service addresses on the loopback host moved to `port`, 0 keeps them) and what was synced is printed.
// Answers 0 after a successful sync, 1 otherwise. Main thread.
struct SyncRun {
    uint16_t port = 0;
    // How long the sync may take before it is cancelled, and how long its cancel may take to be confirmed; a
    // sync that has not ended then is a failure.
    std::chrono::seconds timeout{150};
    std::chrono::seconds cancelTimeout{10};
};
int runSync(const SyncRun& run, std::ostream& out, std::ostream& err);
