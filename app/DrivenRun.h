#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

class AppDelegate;
namespace platform {
class Driver;
}

// The application run by a driver script: launched through its delegate (services, URL map, the start-up
// flow at "dummyRoot"), with the request loaders' host and alerts installed, the service addresses on the
// loopback host moved to `port` (0 keeps them), then the script's commands on the main loop. Besides the
// driver's own commands:
//   sync                 starts the sync flow as the sync row of the account tab does (an update by hand),
//                        once the interface is whole; fails, naming it, while the flow runs (the running
//                        one goes on) or when it cannot start
//   wait condition idle  the start-up's reads in, the interface whole (not being built, at launch or again
//                        after a sync), no waiting overlay, no screen on its way in or out, the sync flow (and
//                        so any sync) ended
// Commands that act wait first until the start-up's reads are in (Driver::setBeforeActing), as a person does.
// `extend` may register more (tests); `beforeLaunch` gets the delegate before it launches (tests: a store held
// busy). Standard input is read while the main loop runs, so that the screens move
// on while a person types. Answers the script's exit status. Main thread.
struct DrivenRun {
    std::string script;  // a file, or "-" for standard input
    uint16_t port = 0;
    std::function<void(platform::Driver&)> extend;
    std::function<void(AppDelegate&)> beforeLaunch;
    int input = 0;  // the descriptor "-" reads (tests: a pipe)
};
int runDriven(const DrivenRun& run, std::ostream& out, std::ostream& err);
