/*
 * Gives controller tests a window of the main screen's size and a controller that logs its
 * callbacks. Controllers from make() share the fixture's one log, so lines from several of them
 * stand in the order in which the callbacks ran, and take() hands out what has gathered. SetUp
 * resets the application and the alerts before it makes the window; TearDown takes the root
 * controller off first and resets them again, so that state kept in those shared places does not
 * pass into the next test.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace uitest {

// A controller that writes its callbacks into a shared log as "<name> <callback>[ animated]".
class LoggingController : public platform::UIViewController {
public:
    LoggingController() = default;
    LoggingController(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : name_(std::move(name)), log_(std::move(log)) {}
    void setLog(std::string name, std::shared_ptr<std::vector<std::string>> log) {
        name_ = std::move(name);
        log_ = std::move(log);
    }
    void viewDidLoad() override { write("load", false, false); }
    void viewWillAppear(bool a) override { write("willAppear", a, true); }
    void viewDidAppear(bool a) override { write("didAppear", a, true); }
    void viewWillDisappear(bool a) override { write("willDisappear", a, true); }
    void viewDidDisappear(bool a) override { write("didDisappear", a, true); }
    void willRotateToInterfaceOrientation(platform::UIInterfaceOrientation, double) override { write("willRotate", false, false); }
    void didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation) override { write("didRotate", false, false); }
    const std::string& name() const { return name_; }

private:
    void write(const char* what, bool animated, bool withFlag) {
        // A default-constructed controller has no log and stays silent until setLog gives it one.
        if (!log_) return;
        std::string line = name_ + " " + what;
        // Appearance lines alone can carry the suffix: "A willAppear animated" for true, "A
        // willAppear" for false.
        if (withFlag && animated) line += " animated";
        log_->push_back(line);
    }
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

// A window on the screen of the profile, key and visible; the application and alerts put back afterwards.
class ControllerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        platform::UIApplication::shared().reset();
        platform::UIAlertBase::dismissAllSilently();
        platform::UIAlertBase::clearHistory();
        makeWindow();
    }
    void TearDown() override {
        if (window) window->setRootViewController(nullptr);
        platform::UIAlertBase::dismissAllSilently();
        platform::UIApplication::shared().reset();
        UiTest::TearDown();
    }
    void makeWindow() {
        // When a window is replaced, the old one lets go of its root controller first.
        if (window) window->setRootViewController(nullptr);
        window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    void useTablet() {
        // The profile is set first, because makeWindow takes the new window's size from the main
        // screen.
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
        makeWindow();
    }
    std::shared_ptr<LoggingController> make(const std::string& name) {
        return std::make_shared<LoggingController>(name, log);
    }
    // The log since the last call.
    std::vector<std::string> take() {
        auto out = std::move(*log);
        // A moved-from vector has no promised content, hence the clear. The vector object itself
        // stays, because the controllers hold the same pointer.
        log->clear();
        return out;
    }
    // Lets every transition end.
    void settle() { advance(2); }

    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<platform::UIWindow> window;
};

}  // namespace uitest
