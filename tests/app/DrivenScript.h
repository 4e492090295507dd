#pragma once
#include <atomic>
#include <fstream>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include "DemoApplication.h"
#include "DrivenRun.h"
#include "FreshInstallation.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "platform/ui/Driver.h"
#include "shell/AppDelegate.h"

// Runs the lines as a script written into the data directory under `name`, against the demo application; the
// answer is the driver's exit status.
inline int driveLines(const FreshInstallation& data, DemoApplication& application, const std::string& name,
                      const std::string& lines, std::ostream& out,
                      const std::function<void(platform::Driver&)>& extend = {}) {
    std::string script = data.path() + "/" + name;
    std::ofstream(script) << lines;
    DrivenRun run;
    run.script = script;
    run.port = application.port();
    run.extend = extend;
    return runDriven(run, out, out);
}

// Types the lines into the application's standard input and ends it, against the demo application; the answer is
// the driver's exit status. The lines fit the pipe's buffer: all are written before the application reads.
inline int typeLines(DemoApplication& application, const std::string& lines, std::ostream& out,
                     const std::function<void(platform::Driver&)>& extend = {}) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("no pipe");
    const bool written = write(fds[1], lines.data(), lines.size()) == ssize_t(lines.size());
    close(fds[1]);
    if (!written) {
        close(fds[0]);
        throw std::runtime_error("the lines did not fit the pipe");
    }
    DrivenRun run;
    run.script = "-";
    run.input = fds[0];
    run.port = application.port();
    run.extend = extend;
    int status = runDriven(run, out, out);
    close(fds[0]);
    return status;
}

// The script command "slow-server": the demo shop's sync answers drip in, 16 bytes each 50 ms.
inline void registerSlowServer(platform::Driver& driver, DemoApplication& application) {
    driver.registerTestCommand("slow-server", "slow-server  (the sync answers drip slowly)",
                               [&application](platform::Driver&, const platform::Driver::Arguments&) {
                                   demo::ServerOptions options;
                                   options.transport = demo::Transport::Drip;
                                   options.dripPiece = 16;
                                   options.dripPauseMs = 50;
                                   application.server().setOptions(options);
                               });
}

// The script command "expect-catalogue": the catalogue is whole (its last sync committed) and its root department
// reads. Read on the store calls, as the screens read: the main thread never waits on the stores.
inline void registerExpectCatalogue(platform::Driver& driver) {
    driver.registerTestCommand("expect-catalogue", "expect-catalogue", [](platform::Driver& d, const platform::Driver::Arguments&) {
        auto delegate = AppDelegate::shared();
        auto access = delegate ? delegate->ra() : nullptr;
        if (!access || access->lastSyncInfo().state != ZDRSyncInfo::kCommitted)
            throw platform::DriverError("no complete catalogue");
        auto read = std::make_shared<std::atomic<int>>(0);
        access->calls().run([read](ResourceAccess& ra) { *read = ra.loadDepartmentSynchronous(100) ? 1 : 2; });
        d.waitFor([&] { return *read != 0; }, 10, "the catalogue's root department to be read");
        if (*read != 1) throw platform::DriverError("the catalogue does not load");
    });
}
