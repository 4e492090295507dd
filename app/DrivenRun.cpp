#include "DrivenRun.h"
#include <iostream>
#include "config/ZDRApplicationConfig.h"
#include "platform/ui/Driver.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "shell/AppLoaderHost.h"
#include "shell/SyncProcessor.h"

int runDriven(const DrivenRun& run, std::ostream& out, std::ostream& err) {
    using namespace platform;
    auto delegate = std::make_shared<AppDelegate>(&URLNavigator::shared());
    if (run.port) {
        // The service addresses of the bundle move to the demo servers' port before anything uses them.
        auto config = delegate->applicationConfig();
        config->setLoopbackPort(run.port);
        if (auto error = config->updateLocalConfig()) {
            err << "shopclient: " << error->description() << "\n";
            return 1;
        }
    }
    AppLoaderHost::install();
    delegate->applicationDidFinishLaunching();
    Driver driver(out, err);
    driver.registerApplicationCommands(URLNavigator::shared());
    driver.registerCommand("sync", "sync  (starts the sync flow, as the account tab's sync row does)",
                           [](Driver&, const Driver::Arguments&) {
                               if (auto processor = SyncProcessor::instance())
                                   processor->startWithTransitionType(SyncProcessor::kStartSync, nullptr);
                           });
    driver.registerCondition("idle", [] {
        auto processor = SyncProcessor::instance();
        return !processor || processor->state() == SyncProcessor::kNoState;
    });
    if (run.extend) run.extend(driver);
    int result = run.script == "-" ? driver.run(std::cin, "stdin") : driver.runFile(run.script);
    delegate->applicationWillTerminate();
    return result;
}
