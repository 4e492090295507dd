// The main road in-process against the demo servers, with the sync server's answers changed on the way: a
// failed first sync offers a retry that succeeds, and an update cut off in the middle keeps the catalogue
// usable and says what failed (as the application's text, never the server's). A first sync shows its
// progress, and a language switch syncs the other shop's catalogue.
#include <gtest/gtest.h>
#include <functional>
#include <sstream>
#include "DemoServer.h"
#include "DrivenRun.h"
#include "Startup.h"
#include "model/ResourceAccess.h"
#include "platform/Bundle.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "shell/AppDelegate.h"
#include "shell/SyncFlow.h"
#include "shell/SyncProcessor.h"
#include "toolkit/ZDRProgressView.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

TEST(MainRoadTest, AFailedFirstSyncIsRetriedAndACutUpdateKeepsTheCatalogue) {
    testsupport::TempDataDirectory data;
    Bundle::setMainBundlePath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo");
    registerApplicationClasses();
    auto projectHooks = installProjectHooks(std::weak_ptr<config::ConfigHost>());
    demo::DemoServer server(demo::DemoCatalogue::builtIn());
    int port = server.start(0);
    ASSERT_GT(port, 0);

    DrivenRun run;
    run.script = std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/app/data/road-retry.txt";
    run.port = uint16_t(port);
    run.extend = [&server](Driver& driver) {
        driver.registerCommand("server", "server status N | server cut BYTES", [&server](Driver&, const Driver::Arguments& a) {
            if (a.size() != 2) throw DriverError("usage: server status N | server cut BYTES");
            demo::ServerOptions options;
            if (a[0] == "status") {
                options.httpStatus = std::stoi(a[1]);
            } else {
                options.transport = demo::Transport::CutAfter;
                options.cutAfter = size_t(std::stoul(a[1]));
            }
            server.setOptions(options);
        });
        driver.registerCondition("alert", [] { return UIAlertBase::topAlert() != nullptr; });
        driver.registerCommand("expect-alert", "expect-alert TITLE MESSAGE BUTTON", [](Driver&, const Driver::Arguments& a) {
            auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
            if (!alert) throw DriverError("no alert");
            if (alert->title() != a.at(0) || alert->message() != a.at(1) || alert->buttonTitles() != std::vector<std::string>{a.at(2)})
                throw DriverError("the alert is \"" + alert->title() + "\" / \"" + alert->message() + "\" / " +
                                  alert->buttonTitleAtIndex(0));
        });
        driver.registerCommand("expect-catalogue", "expect-catalogue", [](Driver&, const Driver::Arguments&) {
            auto delegate = AppDelegate::shared();
            auto access = delegate ? delegate->ra() : nullptr;
            if (!access || access->lastSyncInfo().state != ZDRSyncInfo::kCommitted)
                throw DriverError("no complete catalogue");
            if (!access->loadDepartmentSynchronous(100))
                throw DriverError("the catalogue does not load");
        });
    };
    std::ostringstream out, err;
    int result = runDriven(run, out, err);
    EXPECT_EQ(result, 0) << err.str() << out.str();
    EXPECT_GE(server.requestCount(), 3u);
    server.stop();
    SyncProcessor::resetInstance();
    Bundle::setMainBundlePath("");
}

// The shop in use, by its name in the selectable shops.
std::string shopInUse() {
    auto services = SyncFlowServices::shared();
    if (!services) return "(none)";
    auto shop = services->selectableShopForId(services->shopId());
    return shop ? shop->name : "(none)";
}

TEST(MainRoadTest, TheFirstSyncShowsProgressAndALanguageSwitchSyncsTheOtherShop) {
    testsupport::TempDataDirectory data;
    Bundle::setMainBundlePath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo");
    registerApplicationClasses();
    auto projectHooks = installProjectHooks(std::weak_ptr<config::ConfigHost>());
    demo::DemoServer server(demo::DemoCatalogue::builtIn());
    int port = server.start(0);
    ASSERT_GT(port, 0);

    DrivenRun run;
    run.script = std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/app/data/road-language.txt";
    run.port = uint16_t(port);
    run.extend = [&server](Driver& driver) {
        // A slow answer, so that the sync screen can be looked at while it shows its progress.
        driver.registerCommand("server", "server drip|normal", [&server](Driver&, const Driver::Arguments& a) {
            demo::ServerOptions options;
            if (a.at(0) == "drip") options.transport = demo::Transport::Drip;
            server.setOptions(options);
        });
        driver.registerCommand("expect-progress", "expect-progress", [](Driver&, const Driver::Arguments&) {
            std::function<bool(const UIView&)> showsProgress = [&](const UIView& view) {
                if (view.isHidden()) return false;
                if (dynamic_cast<const ZDRProgressView*>(&view)) return true;
                for (const auto& child : view.subviews())
                    if (showsProgress(*child)) return true;
                return false;
            };
            auto window = UIWindow::keyWindow();
            if (!window || !showsProgress(*window)) throw DriverError("no progress bar is shown");
        });
        // The information tab's screens are not built yet: a plain screen stands in for the one whose language
        // entry starts the flow, and the flow is started as that entry starts it.
        driver.registerCommand("change-shop", "change-shop", [](Driver& d, const Driver::Arguments&) {
            auto navigation = AppDelegate::shared()->navigator().topNavigationController();
            if (!navigation) throw DriverError("no navigation controller to show the shop choice in");
            navigation->pushViewController(std::make_shared<UIViewController>(), false);
            SyncProcessor::instance()->startWithTransitionType(SyncProcessor::kStartShopChange, navigation);
            d.settle();
        });
        driver.registerCondition("alert", [] { return UIAlertBase::topAlert() != nullptr; });
        driver.registerCommand("expect-shop", "expect-shop NAME", [](Driver&, const Driver::Arguments& a) {
            if (shopInUse() != a.at(0)) throw DriverError("the shop in use is " + shopInUse());
        });
        driver.registerCommand("expect-catalogue", "expect-catalogue", [](Driver&, const Driver::Arguments&) {
            auto access = AppDelegate::shared()->ra();
            if (!access || access->lastSyncInfo().state != ZDRSyncInfo::kCommitted)
                throw DriverError("no complete catalogue");
            if (!access->loadDepartmentSynchronous(100)) throw DriverError("the catalogue does not load");
        });
    };
    std::ostringstream out, err;
    EXPECT_EQ(runDriven(run, out, err), 0) << err.str() << out.str();
    server.stop();
    SyncProcessor::resetInstance();
    Bundle::setMainBundlePath("");
}

}  // namespace
