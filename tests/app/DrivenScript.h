#pragma once
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include "DemoApplication.h"
#include "DrivenRun.h"
#include "FreshInstallation.h"

namespace platform {
class Driver;
}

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
