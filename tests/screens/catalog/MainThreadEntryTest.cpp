// The main-thread check at the entries of main-thread-only classes: a screen's own public method and the
// platform's dispatch into application code (a control's target-actions, a touch, a table asking its data source,
// a controller's appearance calls) pass on the main thread and, called from another thread, fail the check at
// that entry first.
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "../ScreensTestSupport.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "screens/catalog/ActionMenuController.h"
#include "support/RecordedThreadChecks.h"

namespace {

// A one-section table source that counts how often the table asked it.
class MainEntryRowsSource : public platform::UITableViewDataSource {
public:
    long numberOfRowsInSection(platform::UITableView&, long) override {
        ++asked;
        return 3;
    }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView&,
                                                                     const platform::NSIndexPath&) override {
        ++asked;
        return std::make_shared<platform::UITableViewCell>(platform::UITableViewCellStyle::Default, "row");
    }
    int asked = 0;
};

struct MainEntryCall {
    const char* name;
    const char* checkedIn;  // the source whose entry must fail first
    std::function<void()> call;
};

class MainThreadEntryTest : public screenstest::ScreensTest {
protected:
    // The rules broken while `call` runs on the calling thread, and while it runs on a thread of its own (their
    // checks' files in elsewhereFiles).
    std::pair<std::vector<std::string>, std::vector<std::string>> brokenOnMainAndElsewhere(
        const std::function<void()>& call) {
        std::vector<std::string> onMain, elsewhere;
        {
            testsupport::RecordedThreadChecks recorded;
            call();
            onMain = recorded.rules();
        }
        {
            testsupport::RecordedThreadChecks recorded;
            std::thread other(call);
            other.join();
            elsewhere = recorded.rules();
            elsewhereFiles = recorded.files();
        }
        return {onMain, elsewhere};
    }
    std::vector<std::string> elsewhereFiles;
};

TEST_F(MainThreadEntryTest, ScreenMethodsAndPlatformDispatchFailTheCheckOffTheMainThread) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    makeWindow();

    auto menu = std::make_shared<ActionMenuController>(std::vector<int>{0, 3}, true);

    auto button = platform::UIButton::buttonWithType(platform::UIButtonType::Custom);
    button->setFrame(platform::CGRectMake(10, 10, 100, 40));
    int buttonTapped = 0;
    button->addTarget(nullptr, [&buttonTapped](platform::UIControl&, const platform::UIEvent*) { ++buttonTapped; },
                      platform::UIControlEventTouchUpInside);
    window->addSubview(button);

    auto rows = std::make_shared<MainEntryRowsSource>();
    auto table = std::make_shared<platform::UITableView>(platform::CGRectMake(0, 100, 320, 300),
                                                         platform::UITableViewStyle::Plain);
    table->setDataSource(rows);

    auto controller = std::make_shared<platform::UIViewController>();

    const MainEntryCall calls[] = {
        {"a screen's public method", "src/screens/catalog/ActionMenuController.cpp", [&] { menu->setButtonTypes({1, 4}); }},
        {"a control's target-actions", "src/platform/ui/UIControl.cpp", [&] { button->sendActionsForControlEvents(platform::UIControlEventTouchUpInside); }},
        {"a touch on the window", "src/platform/ui/UIWindow.cpp", [&] { window->tap(platform::CGPointMake(20, 20)); }},
        {"a table asking its data source", "src/platform/ui/UITableView.cpp", [&] { table->reloadData(); }},
        {"a controller's appearance", "src/platform/ui/UIViewController.cpp", [&] {
             controller->beginAppearanceTransition(true, false);
             controller->endAppearanceTransition();
             controller->beginAppearanceTransition(false, false);
             controller->endAppearanceTransition();
         }},
    };
    for (const auto& c : calls) {
        auto [onMain, elsewhere] = brokenOnMainAndElsewhere(c.call);
        EXPECT_TRUE(onMain.empty()) << c.name << ": " << onMain.front();
        ASSERT_FALSE(elsewhere.empty()) << c.name << " passed the check on another thread";
        EXPECT_EQ(elsewhereFiles.front(), c.checkedIn) << c.name;
        for (const auto& rule : elsewhere) EXPECT_EQ(rule, "main thread") << c.name;
    }
    // The calls did run (the check reports; the handler decides what happens): on the main thread and elsewhere.
    EXPECT_EQ(buttonTapped, 4) << "two sends and two taps";
    EXPECT_GT(rows->asked, 0);
    EXPECT_EQ(menu->buttonTypes().back(), ActionMenuController::kCancel);
}

}  // namespace
