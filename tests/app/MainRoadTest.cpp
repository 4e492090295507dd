// The main road in-process against the demo servers, with the sync server's answers changed on the way: a
// failed first sync offers a retry that succeeds, and an update cut off in the middle keeps the catalogue
// usable and says what failed (as the application's text, never the server's). A first sync shows its
// progress, and a language switch syncs the other shop's catalogue.
#include <gtest/gtest.h>
#include <sstream>
#include "DemoApplication.h"
#include "DemoShopCatalogue.h"
#include "DrivenRun.h"
#include "FreshInstallation.h"
#include "model/ResourceAccess.h"
#include "platform/ui/Driver.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewCensus.h"
#include "platform/ui/UIWindow.h"
#include "shell/AppDelegate.h"
#include "shell/SyncFlow.h"
#include "shell/SyncProcessor.h"
#include "toolkit/ZDRProgressView.h"

using namespace platform;

namespace {

// The shop in use, by its name in the selectable shops.
std::string shopInUse() {
    auto services = SyncFlowServices::shared();
    if (!services) return "(none)";
    auto shop = services->selectableShopForId(services->shopId());
    return shop ? shop->name : "(none)";
}

bool showsProgress(const UIView& view) {
    if (view.isHidden()) return false;
    if (dynamic_cast<const ZDRProgressView*>(&view)) return true;
    for (const auto& child : view.subviews())
        if (showsProgress(*child)) return true;
    return false;
}

// The application over a temporary data directory and the demo bundle, against a demo sync server whose answers
// a driver script can change, with the checks the road's scripts use.
class MainRoadTest : public ::testing::Test {
protected:
    // Runs tests/app/data/<script>; the answer is the driver's exit status, its output goes to `out`.
    int drive(const std::string& script) {
        DrivenRun run;
        run.script = std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/app/data/" + script;
        run.port = application.port();
        run.extend = [this](Driver& driver) { registerRoadCommands(driver); };
        return runDriven(run, out, out);
    }

    void registerRoadCommands(Driver& driver) {
        driver.registerTestCommand("server", "server status N | cut BYTES | drip | normal", [this](Driver&, const Driver::Arguments& a) {
            demo::ServerOptions options;
            if (a.at(0) == "status") {
                options.httpStatus = std::stoi(a.at(1));
            } else if (a.at(0) == "cut") {
                options.transport = demo::Transport::CutAfter;
                options.cutAfter = size_t(std::stoul(a.at(1)));
            } else if (a.at(0) == "drip") {
                // A slow answer, so that the sync screen can be looked at while it shows its progress.
                options.transport = demo::Transport::Drip;
            }
            application.server().setOptions(options);
        });
        driver.registerTestCommand("expect-alert", "expect-alert TITLE MESSAGE BUTTON", [](Driver&, const Driver::Arguments& a) {
            auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
            if (!alert) throw DriverError("no alert");
            if (alert->title() != a.at(0) || alert->message() != a.at(1) || alert->buttonTitles() != std::vector<std::string>{a.at(2)})
                throw DriverError("the alert is \"" + alert->title() + "\" / \"" + alert->message() + "\" / " +
                                  alert->buttonTitleAtIndex(0));
        });
        driver.registerTestCommand("expect-catalogue", "expect-catalogue", [](Driver&, const Driver::Arguments&) {
            auto delegate = AppDelegate::shared();
            auto access = delegate ? delegate->ra() : nullptr;
            if (!access || access->lastSyncInfo().state != ZDRSyncInfo::kCommitted)
                throw DriverError("no complete catalogue");
            // The test's own read-back of the stored catalogue: no screen reads it so.
            platform::threadcheck::MainThreadWaitAllowance readBack("MainRoadTest expect-catalogue");
            if (!access->loadDepartmentSynchronous(100)) throw DriverError("the catalogue does not load");
        });
        // The last sync is the time of the stamp the server gave: the demo catalogue's changes count from its epoch.
        driver.registerTestCommand("expect-last-sync", "expect-last-sync", [](Driver&, const Driver::Arguments&) {
            auto delegate = AppDelegate::shared();
            auto access = delegate ? delegate->ra() : nullptr;
            double seconds = access ? access->lastSyncDate().seconds : 0;
            if (seconds != double(demo::kDemoCatalogueEpoch / 1000))
                throw DriverError("the last sync is at " + std::to_string(seconds) + " s since 1970");
        });
        driver.registerTestCommand("expect-progress", "expect-progress", [](Driver&, const Driver::Arguments&) {
            auto window = UIWindow::keyWindow();
            if (!window || !showsProgress(*window)) throw DriverError("no progress bar is shown");
        });
        driver.registerTestCommand("expect-shop", "expect-shop NAME", [](Driver&, const Driver::Arguments& a) {
            if (shopInUse() != a.at(0)) throw DriverError("the shop in use is " + shopInUse());
        });
        // The information tab's screens are not built yet: a plain screen stands in for the one whose language
        // entry starts the flow, and the flow is started as that entry starts it.
        driver.registerTestCommand("change-shop", "change-shop", [](Driver& d, const Driver::Arguments&) {
            auto navigation = AppDelegate::shared()->navigator().topNavigationController();
            if (!navigation) throw DriverError("no navigation controller to show the shop choice in");
            navigation->pushViewController(std::make_shared<UIViewController>(), false);
            SyncProcessor::instance()->startWithTransitionType(SyncProcessor::kStartShopChange, navigation);
            d.settle();
        });
    }

    FreshInstallation data{"shopclient-road"};
    DemoApplication application;
    std::ostringstream out;
};

TEST_F(MainRoadTest, AFailedFirstSyncIsRetriedAndACutUpdateKeepsTheCatalogue) {
    EXPECT_EQ(drive("road-retry.txt"), 0) << out.str();
    EXPECT_GE(application.server().requestCount(), 3u);
}

TEST_F(MainRoadTest, TheFirstSyncShowsProgressAndALanguageSwitchSyncsTheOtherShop) {
    EXPECT_EQ(drive("road-language.txt"), 0) << out.str();
    // Mended fault: screens and views outlived the run in statics (the shared navigator, the processors,
    // the waiting overlay) and were destroyed with static storage, writing into freed memory at exit.
    // The application's end now lets go of every view before it returns.
    EXPECT_EQ(liveViewCount(), 0);
}

}  // namespace
