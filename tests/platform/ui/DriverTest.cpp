#include <gtest/gtest.h>
#include <cmath>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include "UiTestSupport.h"
#include "support/TempDir.h"
#include "support/TimeZone.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/CGContext.h"
#include "platform/RunLoop.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/Driver.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWords.h"

using namespace platform;

namespace {

// A label of `text` at `frame` in `parent`.
std::shared_ptr<UILabel> addLabel(const std::shared_ptr<UIView>& parent, CGRect frame, const std::string& text) {
    auto label = std::make_shared<UILabel>(frame);
    label->setText(text);
    parent->addSubview(label);
    return label;
}

class DriverTest : public uitest::UiTest {
protected:
    void TearDown() override {
        if (auto w = UIWindow::keyWindow()) w->endEditing(true);
        UiTest::TearDown();
    }
    int run(const std::string& script) {
        std::istringstream in(script);
        return driver.run(in, "script");
    }
    std::ostringstream out, err;
    Driver driver{out, err};
};

TEST_F(DriverTest, SmokeScriptBuildsTapsTypesAndWritesAScreenshot) {
    TextMeasurer::setCurrent(nullptr);  // a picture for the eye: measured as drawn
    std::string dir = SHOPCLIENT_BINARY_DIR;
    setenv("DRIVER_OUT", dir.c_str(), 1);
    std::filesystem::remove(dir + "/driver-smoke.png");
    ASSERT_EQ(driver.runFile(std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/platform/ui/data/driver-smoke.txt"), 0)
        << err.str();
    auto png = UIImage::imageWithContentsOfFile(dir + "/driver-smoke.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->bitmap().width, 640);  // the phone's scale 2
    std::string tree = out.str();
    EXPECT_NE(tree.find("UIWindow (0 0 320 240)\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("  UILabel (20 20 280 30) tag=1 text=\"Welcome to the shop\"\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("  UITextField (20 70 280 31) tag=2 text=\"Kim Lee\" placeholder=\"Your name\" label=\"name\" "
                        "first-responder\n"),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find("  UIButton (20 120 120 37) tag=3 text=\"Order\"\n"), std::string::npos) << tree;
}

TEST_F(DriverTest, ErrorsNameTheLineAndStop) {
    struct Case {
        std::string script;
        std::string error;
    } cases[] = {
        {"window 100 100\n\ntap text Nope\necho never\n", "script:3: no view with text \"Nope\"; the window shows nothing\n"},
        {"open shop://article/1\n", "script:1: unknown command 'open' (help lists the commands)\n"},
        {"window 100 100\ntype x\n", "script:2: no first responder takes text\n"},
        {"window 100 100\nwait notification never 0.5\n", "script:2: timed out after 0.500000 s waiting for the notification never\n"},
        {"window 100 x\n", "script:1: height must be a number, not 'x'\n"},
        {"echo \"open\n", "script:1: unterminated quotes\n"},
        // An unset variable would silently make another path ("/" instead of "$OUT/shot.png").
        {"echo ${DRIVER_TEST_NEVER_SET}/shot.png\n", "script:1: ${DRIVER_TEST_NEVER_SET} is not set\n"},
        {"window 100 100\ntap at 150 20\n", "script:2: the point 150 20 is outside the window (100 x 100)\n"},
        {"window 100 100\nadd label tag=1e300\n",
         "script:2: tag must be a whole number between -9223372036854775808 and 9223372036854775807, not '1e300'\n"},
        {"window 100 100\nadd label tag=1.5\n",
         "script:2: tag must be a whole number between -9223372036854775808 and 9223372036854775807, not '1.5'\n"},
        {"sleep 1e300\n", "script:1: the time must be between 0 and 86400 seconds, not '1e300'\n"},
        {"wait condition ready 1\n", "script:1: unknown condition 'ready'; known: landscape, still, upright\n"},
        {"window 100 100\nwait alert 0.5\n", "script:2: timed out after 0.500000 s waiting for an alert\n"},
        {"frobnicate\n", "script:1: unknown command 'frobnicate' (help lists the commands)\n"},
    };
    for (const auto& c : cases) {
        err.str("");
        out.str("");
        EXPECT_EQ(run(c.script), 1) << c.script;
        EXPECT_EQ(err.str(), c.error) << c.script;
        EXPECT_EQ(out.str().find("never"), std::string::npos);
    }
}

TEST_F(DriverTest, ApplicationHooksAndConditions) {
    std::vector<std::string> opened;
    driver.registerCommand("open", "open URL", [&](Driver&, const Driver::Arguments& a) { opened.push_back(a.at(0)); });
    bool synced = false;
    driver.registerCondition("sync-finished", [&] { return synced; });
    RunLoop::main()->postDelayed([&] { synced = true; }, Clock::fromSeconds(3));
    EXPECT_EQ(run("open \"shop://article/7\"\nwait condition sync-finished 5\necho done\n"), 0) << err.str();
    EXPECT_EQ(opened, (std::vector<std::string>{"shop://article/7"}));
    EXPECT_EQ(out.str(), "done\n");
    EXPECT_EQ(Driver::split("tap text \"two words\" # comment"), (Driver::Arguments{"tap", "text", "two words"}));
    // An unknown condition lists the ones there are.
    err.str("");
    EXPECT_EQ(run("wait condition ready\n"), 1);
    EXPECT_EQ(err.str(), "script:1: unknown condition 'ready'; known: landscape, still, sync-finished, upright\n");
}

// The application leaves for the background and comes back through the application object, which tells its
// delegate and posts the notifications; the main loop runs on meanwhile, and a move to where it is already fails.
TEST_F(DriverTest, BackgroundAndForegroundMoveTheApplication) {
    std::vector<std::string> seen;
    std::vector<Subscription> watches;
    for (auto name : {UIApplicationDidEnterBackgroundNotification, UIApplicationDidBecomeActiveNotification})
        watches.push_back(NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [&seen](const Notification& n) { seen.push_back(n.name); }));
    bool answered = false;
    driver.registerCondition("answered", [&] { return answered; });
    RunLoop::main()->postDelayed([&] { answered = true; }, Clock::fromSeconds(1));
    EXPECT_EQ(run("background\nwait condition answered 5\n"), 0) << err.str();
    EXPECT_EQ(UIApplication::shared().applicationState(), UIApplicationState::Background);
    EXPECT_EQ(run("background\n"), 1);
    EXPECT_EQ(err.str(), "script:1: the application is in the background already\n");
    err.str("");
    EXPECT_EQ(run("foreground\n"), 0) << err.str();
    EXPECT_EQ(UIApplication::shared().applicationState(), UIApplicationState::Active);
    EXPECT_EQ(run("foreground\n"), 1);
    EXPECT_EQ(err.str(), "script:1: the application is not in the background\n");
    EXPECT_EQ(seen, (std::vector<std::string>{UIApplicationDidEnterBackgroundNotification,
                                              UIApplicationDidBecomeActiveNotification}));
}

// A command that acts (one of the application's, or a built-in tap) first runs the main loop until the
// application lets anyone act, as a person waits for the start screen to hand over; commands that only look run
// at once. One still held back after the time-out fails naming what it waited for, and does nothing.
TEST_F(DriverTest, CommandsThatActWaitUntilTheApplicationLetsThemAct) {
    bool readsIn = false;
    std::vector<std::string> done;
    driver.setBeforeActing([&] { return readsIn ? std::string() : std::string("the start-up's reads"); });
    driver.registerCommand("mark", "mark", [&](Driver&, const Driver::Arguments&) {
        done.push_back(readsIn ? "mark after" : "mark before");
    });
    driver.registerTestCommand("peek", "peek", [&](Driver&, const Driver::Arguments&) {
        done.push_back(readsIn ? "peek after" : "peek before");
    }, Driver::Kind::Looks);
    auto tapped = NotificationCenter::defaultCenter().addObserver("went", nullptr, [&](const Notification&) {
        done.push_back(readsIn ? "tap after" : "tap before");
    });
    RunLoop::main()->postDelayed([&] { readsIn = true; }, Clock::fromSeconds(1));
    EXPECT_EQ(run("window 200 100\nadd button text=Go notify=went frame=10,10,100,40\npeek\ntap text Go\nmark\npeek\n"), 0)
        << err.str();
    EXPECT_EQ(done, (std::vector<std::string>{"peek before", "tap after", "mark after", "peek after"}));

    readsIn = false;
    done.clear();
    driver.setDefaultTimeout(0.5);
    EXPECT_EQ(run("peek\nmark\n"), 1);
    EXPECT_EQ(err.str(), "script:2: timed out after 0.500000 s waiting for the application to let 'mark' act (still: "
                         "the start-up's reads)\n");
    EXPECT_EQ(done, (std::vector<std::string>{"peek before"}));
}

TEST_F(DriverTest, HelpListsTheTestOnlyCommandsApart) {
    driver.registerTestCommand("server", "server status N  (the test server's next answers)", [](Driver&, const Driver::Arguments&) {});
    std::string help = driver.usage();
    size_t heading = help.find("test only (a test's server and checks):\n");
    ASSERT_NE(heading, std::string::npos) << help;
    EXPECT_GT(help.find("server status N"), heading);
    EXPECT_LT(help.find("tap text|label|tag|button VALUE"), heading);
}

// Standard input is read while the main loop runs: what the loop brings in meanwhile (here the next line
// itself, written by a delayed task) arrives before the next line is needed.
TEST_F(DriverTest, InputIsReadWhileTheMainLoopRuns) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::string first = "window 100 100\necho first\n";
    ASSERT_EQ(write(pipeEnds[1], first.data(), first.size()), ssize_t(first.size()));
    RunLoop::main()->postDelayed(
        [&] {
            std::string last = "echo typed later\necho no newline at the end";
            EXPECT_EQ(write(pipeEnds[1], last.data(), last.size()), ssize_t(last.size()));
            close(pipeEnds[1]);
        },
        Clock::fromSeconds(2));
    EXPECT_EQ(driver.runInput(pipeEnds[0], "stdin"), 0) << err.str();
    close(pipeEnds[0]);
    EXPECT_EQ(out.str(), "first\ntyped later\nno newline at the end\n");
}

// On standard input a failing command (a typo, a view not there) is reported with its line and the session goes
// on from the state reached; the exit status still says that something failed.
TEST_F(DriverTest, InputGoesOnAfterAFailingCommand) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::string typed = "window 100 100\ntpa text Nope\nadd label text=Kept tag=7\ntap text Nope\nexpect text Kept\n"
                        "echo still here\n";
    ASSERT_EQ(write(pipeEnds[1], typed.data(), typed.size()), ssize_t(typed.size()));
    close(pipeEnds[1]);
    EXPECT_EQ(driver.runInput(pipeEnds[0], "stdin"), 1);
    close(pipeEnds[0]);
    EXPECT_EQ(err.str(), "stdin:2: unknown command 'tpa' (help lists the commands)\nstdin:4: no view with text \"Nope\"; the window shows \"Kept\"\n");
    EXPECT_EQ(out.str(), "still here\n");
}

// A secure field shows bullets: the tree prints them, and the typed text is nowhere in what the driver prints.
TEST_F(DriverTest, SecureFieldsPrintTheirBullets) {
    ASSERT_EQ(run("window 200 100\nadd field secure=yes label=password frame=10,10,180,31\ntap label password\n"
                  "type s3cret\ntree\n"),
              0)
        << err.str();
    EXPECT_NE(out.str().find("text=\"\u2022\u2022\u2022\u2022\u2022\u2022\" label=\"password\""), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("s3cret"), std::string::npos) << out.str();
    EXPECT_EQ(run("expect text s3cret\n"), 1);
}

// The picture is checked, not the tree: a text in the colour of its ground fails, whatever its view says.
TEST_F(DriverTest, LegibleTextsStandOutFromTheirGround) {
    TextMeasurer::setCurrent(nullptr);  // drawn as in a real picture
    ASSERT_EQ(run("window 200 100\nadd view frame=0,0,200,50 \"background=#ffffff\" tag=5\n"
                  "add label text=Readable frame=10,10,180,30 in=5\nexpect legible\n"),
              0)
        << err.str();
    auto label = std::dynamic_pointer_cast<UILabel>(driver.find("text", "Readable"));
    ASSERT_TRUE(label);
    label->setTextColor(UIColor::whiteColor());
    EXPECT_EQ(run("expect legible\n"), 1);
    EXPECT_EQ(err.str(), "script:1: text drawn in the colour of its ground:\n  UILabel (10 10 180 30) \"Readable\"\n");
}

// A planted cut title and a planted clipped label fail the check, each named with its text; what fits, what a
// scroll view holds beyond its edge and a title that moves off the centre to fit between the buttons pass.
// A screen whose title reads like its button (a login form titled as its login button) is driven by the button.
TEST_F(DriverTest, ButtonsAreFoundByTitleApartFromLabelsOfTheSameWords) {
    ASSERT_EQ(run("window 320 300\nadd button frame=20,100,120,40 text=Send notify=sent\nadd label frame=20,150,200,30 text=Send\n"), 0)
        << err.str();
    int pressed = 0;
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    auto item = std::make_shared<UINavigationItem>("Log in");
    item->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>("Log in", UIBarButtonItemStyle::Bordered, [&](UIBarButtonItem&) { ++pressed; }));
    bar->setItems({item});
    driver.window()->addSubview(bar);
    EXPECT_EQ(run("tap button \"Log in\"\ntap button Send\nwait notification sent 1\nexpect button Send\n"), 0) << err.str();
    EXPECT_EQ(pressed, 1);
    err.str("");
    EXPECT_EQ(run("wait button Sent 0.2\n"), 1);
    EXPECT_EQ(err.str(), "script:1: timed out after 0.200000 s waiting for the button \"Sent\"; the window shows \"Send\", \"Log in\"\n");
    // Until a view is no longer seen.
    auto send = driver.find("button", "Send");
    RunLoop::main()->postDelayed([send] { send->setHidden(true); }, Clock::fromSeconds(1));
    EXPECT_EQ(run("wait gone button Send 0.5\n"), 1);
    EXPECT_EQ(run("wait gone button Send 2\nexpect text Send\n"), 0) << err.str();  // the label stays
}

// A tap by name presses only what a person can reach: the bar's button under a waiting overlay that takes the
// touch is not pressed through it (the tap fails, naming the cover), a hidden overlay's button of the same title
// is passed by, and two views of one name in sight are an error naming both instead of the first one.
TEST_F(DriverTest, ATapByNamePressesOnlyWhatATouchReaches) {
    ASSERT_EQ(run("window 320 300\nadd button frame=5,7,100,30 text=Abbrechen notify=bar\n"), 0) << err.str();
    int overlayPressed = 0;
    auto overlay = std::make_shared<UIView>(CGRectMake(0, 0, 320, 300));
    overlay->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
    auto own = UIButton::buttonWithType(UIButtonType::RoundedRect);
    own->setFrame(CGRectMake(20, 50, 80, 30));
    own->setTitle("Abbrechen", UIControlStateNormal);
    own->addTarget(nullptr, [&](UIControl&, const UIEvent*) { ++overlayPressed; }, UIControlEventTouchUpInside);
    own->setHidden(true);
    overlay->addSubview(own);
    driver.window()->addSubview(overlay);
    EXPECT_EQ(run("tap button Abbrechen\n"), 1);
    EXPECT_EQ(err.str(), "script:1: no view with button \"Abbrechen\" a touch reaches: UIButton (5 7 100 30) under UIView\n");
    // The overlay's own button offered: that is the one pressed.
    own->setHidden(false);
    err.str("");
    EXPECT_EQ(run("tap button Abbrechen\n"), 0) << err.str();
    EXPECT_EQ(overlayPressed, 1);
    // The overlay gone (hidden, its button with it): the bar's button is pressed.
    overlay->setHidden(true);
    EXPECT_EQ(run("tap button Abbrechen\nwait notification bar 1\n"), 0) << err.str();
    EXPECT_EQ(overlayPressed, 1);
    // Two of one title in sight: neither is pressed on a guess.
    ASSERT_EQ(run("add button frame=5,200,100,30 text=Abbrechen notify=second\n"), 0) << err.str();
    err.str("");
    EXPECT_EQ(run("tap button Abbrechen\n"), 1);
    EXPECT_EQ(err.str(), "script:1: several views with button \"Abbrechen\" are seen: UIButton (5 200 100 30), "
                         "UIButton (5 7 100 30)\n");
    // So are two rows' buttons of one accessibility label; a button and its own title label are one.
    ASSERT_EQ(run("add button frame=200,7,100,30 text=Laden label=Laden\nadd button frame=200,200,100,30 text=Laden label=Laden\n"), 0)
        << err.str();
    err.str("");
    EXPECT_EQ(run("tap label Laden\n"), 1);
    EXPECT_EQ(err.str(), "script:1: several views with label \"Laden\" are seen: UIButton (200 200 100 30), "
                         "UIButton (200 7 100 30)\n");
    ASSERT_EQ(run("add button frame=5,250,100,30 text=Einmal notify=once\ntap text Einmal\nwait notification once 1\n"), 0)
        << err.str();
}

// Scripts share their opening through include: the included lines run in place, an error names both files'
// lines, and a script that includes itself stops.
TEST_F(DriverTest, IncludeRunsAnotherScriptInPlace) {
    testsupport::TempDir dir{"driver-include"};
    std::filesystem::create_directories(dir.path() + "/opening");
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir.path() + "/" + name) << text; };
    write("journey.txt", "echo first\ninclude opening/shared.txt\necho last\n");
    write("opening/shared.txt", "echo shared\ninclude step.txt\n");
    write("opening/step.txt", "echo step\n");
    EXPECT_EQ(driver.runFile(dir.path() + "/journey.txt"), 0) << err.str();
    EXPECT_EQ(out.str(), "first\nshared\nstep\nlast\n");

    out.str("");
    write("opening/step.txt", "echo step\nfrobnicate\n");
    EXPECT_EQ(driver.runFile(dir.path() + "/journey.txt"), 1);
    EXPECT_EQ(out.str(), "first\nshared\nstep\n");
    EXPECT_EQ(err.str(), dir.path() + "/journey.txt:2: " + dir.path() + "/opening/shared.txt:2: " + dir.path() +
                             "/opening/step.txt:2: unknown command 'frobnicate' (help lists the commands)\n");

    err.str("");
    write("loop.txt", "include loop.txt\n");
    EXPECT_EQ(driver.runFile(dir.path() + "/loop.txt"), 1);
    EXPECT_NE(err.str().find("includes nest deeper than 8"), std::string::npos) << err.str();
    err.str("");
    EXPECT_EQ(run("include " + dir.path() + "/missing.txt\n"), 1);
    EXPECT_EQ(err.str(), "script:1: cannot read the included script " + dir.path() + "/missing.txt\n");
}

// An include gives its script (and what that includes) words for ${NAME}, before the environment and only while
// it runs; ${NAME:-WORDS} stands for WORDS when nobody gave NAME, so one opening serves shops of other words.
TEST_F(DriverTest, IncludeGivesItsScriptWhatDiffers) {
    testsupport::TempDir dir{"driver-include-words"};
    std::filesystem::create_directories(dir.path() + "/opening");
    auto put = [&](const std::string& name, const std::string& lines) { std::ofstream(dir.path() + "/" + name) << lines; };
    put("opening/login.txt", "echo \"${shop:-Demo-Shop}\" ${login:-Anmelden}\ninclude button.txt\n");
    put("opening/button.txt", "echo tap ${login:-Anmelden} ${DRIVER_TEST_WORDS}\n");
    put("french.txt", "include opening/login.txt shop=\"Boutique de démonstration\" login=\"Se connecter\" "
                      "DRIVER_TEST_WORDS=given\necho after ${shop:-none}\ninclude opening/login.txt\n");
    setenv("DRIVER_TEST_WORDS", "environment", 1);
    EXPECT_EQ(driver.runFile(dir.path() + "/french.txt"), 0) << err.str();
    unsetenv("DRIVER_TEST_WORDS");
    EXPECT_EQ(out.str(), "Boutique de démonstration Se connecter\ntap Se connecter given\nafter none\n"
                         "Demo-Shop Anmelden\ntap Anmelden environment\n");

    // A word that gives nothing is refused; what a failed include gave ends with it.
    out.str("");
    EXPECT_EQ(run("include " + dir.path() + "/opening/button.txt login\n"), 1);
    EXPECT_EQ(err.str(), "script:1: include gives its script NAME=VALUE, not 'login'\n");
    err.str("");
    EXPECT_EQ(run("include " + dir.path() + "/opening/button.txt login=x\necho ${login:-none}\n"), 1);
    EXPECT_NE(err.str().find("${DRIVER_TEST_WORDS} is not set"), std::string::npos) << err.str();
    EXPECT_EQ(run("echo ${login:-none}\n"), 0);
    EXPECT_EQ(out.str(), "none\n");
}

// "wait opened" waits until the application has handed the address to the system (a browser), which happens
// only after an alert asking for it has faded; a wait that gives up says what the window showed.
TEST_F(DriverTest, WaitOpenedWaitsForTheAddressHandedOn) {
    auto& application = UIApplication::shared();
    application.clearOpenedURLs();
    EXPECT_EQ(run("window 200 100\nadd label text=Scanning label=scan\n"), 0) << err.str();
    RunLoop::main()->postDelayed([&] { application.openURL("https://www.example.com/drill"); }, Clock::fromSeconds(1));
    EXPECT_EQ(run("wait opened https://www.example.com/drill 5\necho opened\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "opened\n");
    // The same address again is a new opening to wait for.
    EXPECT_EQ(run("wait opened https://www.example.com/drill 0.2\n"), 1);
    application.openURL("https://www.example.com/drill");
    EXPECT_EQ(run("wait opened https://www.example.com/drill 0.2\n"), 0) << err.str();
    err.str("");
    EXPECT_EQ(run("wait opened https://www.example.com/other 0.2\n"), 1);
    EXPECT_EQ(err.str(), "script:1: timed out after 0.200000 s waiting for the application to open "
                         "https://www.example.com/other\n");
    err.str("");
    EXPECT_EQ(run("wait label Greenleaf 0.2\n"), 1);
    EXPECT_EQ(err.str(), "script:1: timed out after 0.200000 s waiting for the label \"Greenleaf\"; the window shows the "
                         "labels \"scan\"\n");
    application.clearOpenedURLs();
}

// "wait condition still" holds once nothing of the window is animated any more (a picture flying to the basket).
TEST_F(DriverTest, StillWaitsUntilNoViewIsAnimated) {
    ASSERT_EQ(run("window 320 300\nadd view frame=10,10,50,50 tag=5\n"), 0) << err.str();
    auto flying = driver.find("tag", "5");
    ASSERT_TRUE(flying);
    auto flight = CABasicAnimation::animationWithKeyPath("position");
    flight->setDuration(1);
    CALayerAnimations::add(flying->layer(), flight, "flight");
    EXPECT_EQ(run("wait condition still 0.5\n"), 1);
    EXPECT_NE(err.str().find("(still: UIView is animated)"), std::string::npos) << err.str();
    EXPECT_EQ(run("wait condition still 2\n"), 0) << err.str();

    // A picture is taken once the window is still; one that keeps moving past the time-out is refused.
    testsupport::TempDir pictures{"driver-still-pictures"};
    flight->setDuration(1);
    CALayerAnimations::add(flying->layer(), flight, "flight");
    EXPECT_EQ(run("screenshot " + pictures.path() + "/landed.png\n"), 0) << err.str();
    EXPECT_TRUE(CALayerAnimations::keys(*flying->layer()).empty());
    EXPECT_TRUE(std::filesystem::exists(pictures.path() + "/landed.png"));
    err.str("");
    flight->setDuration(60);
    CALayerAnimations::add(flying->layer(), flight, "flight");
    driver.setDefaultTimeout(0.5);
    EXPECT_EQ(run("screenshot " + pictures.path() + "/moving.png\n"), 1);
    EXPECT_EQ(err.str(), "script:1: timed out after 0.500000 s waiting for the window to be still for the picture " +
                             pictures.path() + "/moving.png (still: UIView is animated)\n");
    EXPECT_FALSE(std::filesystem::exists(pictures.path() + "/moving.png"));
    CALayerAnimations::removeAll(*flying->layer());
}

// A command looks at the window as a person sees it, laid out: a button added by work that ran just before (a
// picture arrived, its zoom button put on the row with a layout asked for) has its frame when the command looks.
TEST_F(DriverTest, ACommandSeesAViewAddedJustBeforeItLaidOut) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    // A row that places its button in its layout, and whose layout leads to the button's arrival (as a picture
    // asked for while laying out arrives on a later turn).
    class DriverZoomRow : public UIView {
    public:
        using UIView::UIView;
        std::shared_ptr<UIButton> zoom;
        bool asked = false;
        void layoutSubviews() override {
            if (zoom) zoom->setFrame(CGRectMake(0, 0, 60, 60));
            if (asked) return;
            asked = true;
            std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
            RunLoop::main()->post([this, weak] {
                if (!weak.lock()) return;
                zoom = UIButton::buttonWithType(UIButtonType::Custom);
                zoom->setAccessibilityLabel("zoom");
                addSubview(zoom);
                setNeedsLayout();
            });
        }
    };
    auto row = std::make_shared<DriverZoomRow>(CGRectMake(10, 40, 300, 80));
    driver.window()->addSubview(row);
    row->setNeedsLayout();
    EXPECT_EQ(run("tap label zoom\n"), 0) << err.str();
}

// A picture waits until what the window shows has settled: a total recomputed a moment after its screen
// appeared, a row drawn a moment later. A window whose text keeps changing fails, naming the change.
TEST_F(DriverTest, AScreenshotWaitsUntilTheTextsShownHaveSettled) {
    ASSERT_EQ(run("window 320 300\nadd label frame=10,10,200,20 tag=1 text=\"Euro 259.97\"\n"), 0) << err.str();
    auto total = std::dynamic_pointer_cast<UILabel>(driver.find("tag", "1"));
    ASSERT_TRUE(total);
    // A row that draws its text itself, blank until its record arrives.
    class DrawnRow : public UIView {
    public:
        using UIView::UIView;
        std::string text;
        void drawRect(const CGRect&) override {
            if (auto context = UIGraphicsGetCurrentContext(); context && !text.empty())
                context->drawTextAtPoint(text, CGPointMake(4, 4), UIFont::systemFontOfSize(14));
        }
    };
    auto row = std::make_shared<DrawnRow>(CGRectMake(10, 40, 300, 30));
    driver.window()->addSubview(row);
    RunLoop::main()->postDelayed([total] { total->setText("Euro 169.98"); }, Clock::fromSeconds(0.25));
    RunLoop::main()->postDelayed([row] { row->text = "Impact Driver"; row->setNeedsDisplay(); }, Clock::fromSeconds(0.3));
    testsupport::TempDir pictures{"driver-settled-pictures"};
    EXPECT_EQ(run("screenshot " + pictures.path() + "/settled.png\n"), 0) << err.str();
    EXPECT_EQ(total->text(), "Euro 169.98");
    EXPECT_EQ(row->text, "Impact Driver");
    EXPECT_EQ(run("expect beside \"Euro 169.98\" \"Impact Driver\"\n"), 1);  // not on its line, not in its row

    // A price drawn into the row after its name is waited for; one that never comes is named with what is there.
    auto price = std::make_shared<UILabel>(CGRectMake(200, 44, 100, 20));
    RunLoop::main()->postDelayed([&] { price->setText("Euro 9.99"); driver.window()->addSubview(price); }, Clock::fromSeconds(0.2));
    EXPECT_EQ(run("wait beside \"Impact Driver\" \"Euro 9.99\" 5\n"), 0) << err.str();
    EXPECT_EQ(run("wait beside \"Impact Driver\" \"Euro 1.00\" 0.3\n"), 1);
    EXPECT_NE(err.str().find("waiting for \"Euro 1.00\" beside \"Impact Driver\""), std::string::npos) << err.str();

    // A text that never settles: the picture is refused.
    std::function<void()> tick;
    int n = 0;
    tick = [&] {
        total->setText("Euro " + std::to_string(++n));
        RunLoop::main()->postDelayed(tick, Clock::fromSeconds(0.1));
    };
    tick();
    driver.setDefaultTimeout(1);
    err.str("");
    EXPECT_EQ(run("screenshot " + pictures.path() + "/changing.png\n"), 1);
    EXPECT_NE(err.str().find("waiting for what the window shows to settle"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("(still changing: 10,10 Euro "), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(pictures.path() + "/changing.png"));
    tick = [] {};
    RunLoop::main()->cancelDelayed();
}

// A screen's own title view (a label) keeps to the room between the bar's buttons as a title does: it never lies
// under a button, shrinks its text to fit there, and grows back once there is room.
TEST_F(DriverTest, ATitleViewKeepsBetweenTheBarsButtons) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    auto item = std::make_shared<UINavigationItem>("");
    auto title = std::make_shared<UILabel>();
    title->setFont(UIFont::boldSystemFontOfSize(20));
    title->setText("Log in here");
    title->sizeToFit();
    double natural = title->frame().size.width;
    item->setTitleView(title);
    item->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>("Cancel", UIBarButtonItemStyle::Bordered, nullptr));
    item->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(std::make_shared<UIView>(CGRectMake(0, 0, 126, 30))));
    bar->setItems({item});
    driver.window()->addSubview(bar);
    bar->layoutIfNeeded();
    CGRect left = bar->buttonViews().front()->frame(), right = bar->buttonViews().back()->frame();
    EXPECT_GE(title->frame().origin.x, CGRectGetMaxX(left));
    EXPECT_LE(CGRectGetMaxX(title->frame()), right.origin.x);
    EXPECT_LT(title->frame().size.width, natural);
    EXPECT_EQ(run("expect fitted\n"), 0) << err.str();

    item->setLeftBarButtonItem(nullptr);
    bar->setItems({item});
    bar->layoutIfNeeded();
    EXPECT_EQ(title->frame().size.width, std::ceil(natural));
    EXPECT_EQ(run("expect fitted\n"), 0) << err.str();
}

// A title too wide for the room between the buttons even at the smallest size wraps onto two lines only between
// its words; a word wider than the room on its own is never broken between its letters: the title stays on one
// line, cut with an ellipsis.
TEST_F(DriverTest, ANavigationTitleWrapsOnlyBetweenWords) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    auto item = std::make_shared<UINavigationItem>("");
    // A left button of fixed words: a back button would give its room to a long title.
    item->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>("< Artikeldetails", UIBarButtonItemStyle::Bordered));
    item->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(std::make_shared<UIView>(CGRectMake(0, 0, 60, 30))));
    bar->pushNavigationItem(item);
    driver.window()->addSubview(bar);
    struct Case {
        std::string title;
        int lines;
        bool fitted;
    };
    for (const Case& c : {Case{"Artikel und Datenblätter", 2, true}, Case{"Artikeldetailansicht", 1, false},
                          Case{"Artikeldetailansicht Akkubohrer", 1, false}}) {
        item->setTitle(c.title);
        bar->layoutIfNeeded();
        auto title = bar->titleLabel();
        EXPECT_EQ(title->numberOfLines(), c.lines) << c.title;
        EXPECT_GE(title->frame().origin.x, CGRectGetMaxX(bar->buttonViews().front()->frame())) << c.title;
        EXPECT_LE(CGRectGetMaxX(title->frame()), bar->buttonViews().back()->frame().origin.x) << c.title;
        err.str("");
        EXPECT_EQ(run("expect fitted\n"), c.fitted ? 0 : 1) << c.title << ": " << err.str();
        if (!c.fitted) {
            EXPECT_NE(err.str().find(quoteText(c.title) + ": truncated to"), std::string::npos) << err.str();
            EXPECT_EQ(err.str().find("a word broken"), std::string::npos) << err.str();
        }
    }
}

TEST_F(DriverTest, FittedFailsOnCutAndClippedTexts) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    auto window = driver.window();
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    auto item = std::make_shared<UINavigationItem>("Shopping lists");
    item->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>("Categories", UIBarButtonItemStyle::Bordered, nullptr));
    bar->setItems({item});
    window->addSubview(bar);
    auto box = std::make_shared<UIView>(CGRectMake(10, 60, 100, 30));
    box->setClipsToBounds(true);
    auto inside = addLabel(box, CGRectMake(0, 0, 100, 30), "Whole");
    window->addSubview(box);
    auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 100, 320, 100));
    scroll->setContentSize(CGSizeMake(320, 400));
    addLabel(scroll, CGRectMake(10, 90, 200, 20), "Half scrolled out");
    window->addSubview(scroll);
    EXPECT_EQ(run("expect fitted\n"), 0) << err.str();

    item->setTitle("Shopping lists of the whole family and of all their friends and neighbours too");
    bar->setItems({item});
    inside->setFrame(CGRectMake(80, 0, 100, 30));
    EXPECT_EQ(run("expect fitted\n"), 1);
    std::string error = err.str();
    EXPECT_EQ(error.rfind("script:1: text that does not fit where it is drawn:\n", 0), 0u) << error;
    EXPECT_NE(error.find("UILabel in UINavigationBar ("), std::string::npos) << error;
    EXPECT_NE(error.find("\"Shopping lists of the whole family and of all their friends and neighbours too\": truncated to \"Shopping"), std::string::npos)
        << error;
    EXPECT_NE(error.find("UILabel in UIView (90 60 100 30) \"Whole\": clipped by its ancestor UIView"), std::string::npos)
        << error;
    EXPECT_EQ(error.find("Half scrolled out"), std::string::npos) << error;
}

// A bar laid out wider than the window (a landscape layout in a portrait window) has items wholly past the
// window's side: they are cut off, not scrolled away. A panel parked wholly outside to slide in later, and rows
// of a scroll view beyond its side, are merely out of sight.
TEST_F(DriverTest, FittedFailsOnTextsCutOffPastTheWindowsSide) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    auto window = driver.window();
    auto bar = std::make_shared<UIView>(CGRectMake(0, 250, 480, 50));
    for (int i = 0; i < 4; ++i)
        addLabel(bar, CGRectMake(i * 120, 0, 120, 50), std::vector<std::string>{"Katalog", "Korb", "Favoris", "Konto"}[i]);
    window->addSubview(bar);
    auto panel = std::make_shared<UIView>(CGRectMake(330, 0, 200, 200));
    addLabel(panel, CGRectMake(0, 0, 200, 30), "Parked menu");
    window->addSubview(panel);
    auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 100));
    scroll->setContentSize(CGSizeMake(960, 100));
    addLabel(scroll, CGRectMake(640, 0, 200, 30), "Third page");
    window->addSubview(scroll);
    EXPECT_EQ(run("expect fitted\n"), 1);
    std::string error = err.str();
    EXPECT_NE(error.find("UILabel in UIView (360 250 120 50) \"Konto\": cut off by the window"), std::string::npos) << error;
    EXPECT_EQ(error.find("Parked menu"), std::string::npos) << error;
    EXPECT_EQ(error.find("Third page"), std::string::npos) << error;

    bar->setFrame(CGRectMake(0, 250, 320, 50));
    for (int i = 0; i < 4; ++i) bar->subviews()[i]->setFrame(CGRectMake(i * 80, 0, 80, 50));
    err.str("");
    EXPECT_EQ(run("expect fitted\n"), 0) << err.str();
}

// A text is seen where its centre is in sight: inside the window and inside every view holding it that clips (a
// scroll view, a clipping box). One scrolled out of its list, a page of a row beyond the window's side, or one cut
// through its middle by a box is not found, not waited for as shown and not read beside its caption; one a box
// cuts at its end is found but read as far as it is shown.
TEST_F(DriverTest, ATextOutOfAClippingViewsSightIsNotSeen) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    auto window = driver.window();
    auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 100));
    scroll->setContentSize(CGSizeMake(320, 400));
    addLabel(scroll, CGRectMake(10, 10, 100, 20), "Summe");
    addLabel(scroll, CGRectMake(200, 10, 100, 20), "Euro 9,99");
    addLabel(scroll, CGRectMake(10, 150, 200, 20), "Scrolled away");
    window->addSubview(scroll);
    auto row = std::make_shared<UIView>(CGRectMake(0, 110, 960, 50));  // a row of three pages, one in the window
    addLabel(row, CGRectMake(650, 0, 200, 20), "Third page");
    window->addSubview(row);
    auto box = std::make_shared<UIView>(CGRectMake(10, 200, 100, 30));
    box->setClipsToBounds(true);
    addLabel(box, CGRectMake(20, 0, 140, 30), "Cut at its end");
    addLabel(box, CGRectMake(60, 0, 100, 30), "Cut in its middle");
    window->addSubview(box);
    // A short text right-aligned in a label reaching past the window's side: its middle is in the window, the
    // text is not.
    addLabel(window, CGRectMake(200, 250, 200, 20), "28")->setTextAlignment(NSTextAlignment::Right);
    // A label collapsed to no size keeps its text but draws none of it (a scale price's "from 1" of an article
    // with one price).
    addLabel(window, CGRectMake(10, 280, 0, 0), "ab 1");
    struct Case {
        std::string text;
        bool seen;
    };
    for (const auto& c : std::vector<Case>{{"Summe", true}, {"Scrolled away", false}, {"Third page", false},
                                           {"Cut at its end", true}, {"Cut in its middle", false}, {"28", false},
                                           {"ab 1", false}}) {
        err.str("");
        // Found, but read as the box shows it: up to the last character wholly inside.
        const bool readWhole = c.seen && c.text != "Cut at its end";
        EXPECT_EQ(run("expect text \"" + c.text + "\"\n"), readWhole ? 0 : 1) << c.text << ": " << err.str();
        if (c.seen && !readWhole) {
            EXPECT_NE(err.str().find("the text \"Cut at its end\" is shown cut to \"Cut at it\""), std::string::npos) << err.str();
        }
        EXPECT_EQ(run("wait gone text \"" + c.text + "\" 0\n"), c.seen ? 1 : 0) << c.text << ": " << err.str();
        EXPECT_EQ(run("tap text \"" + c.text + "\"\n"), c.seen ? 0 : 1) << c.text << ": " << err.str();
    }
    EXPECT_EQ(run("expect beside Summe \"Euro 9,99\"\n"), 0) << err.str();
    // 'shown' prints the same texts a person sees, and only those.
    out.str("");
    ASSERT_EQ(run("shown\n"), 0) << err.str();
    for (const auto& c : std::vector<Case>{{"\"Summe\" UILabel (10 10 100 20)", true}, {"\"Cut at it\" UILabel", true},
                                           {"\"Cut at its end\"", false},
                                           {"\"Scrolled away\"", false}, {"\"Third page\"", false},
                                           {"\"Cut in its middle\"", false}, {"\"28\"", false}, {"\"ab 1\"", false}})
        EXPECT_EQ(out.str().find(c.text) != std::string::npos, c.seen) << c.text << ": " << out.str();
    // An alert over the window is read too, its title, message and buttons.
    auto alert = std::make_shared<UIAlertView>("Bestätigung", "Wirklich abmelden?", nullptr, "Abbrechen",
                                               std::vector<std::string>{"OK"});
    alert->show();
    out.str("");
    ASSERT_EQ(run("shown\n"), 0) << err.str();
    EXPECT_NE(out.str().find("\"Bestätigung\" UIAlertView (alert)\n\"Wirklich abmelden?\" UIAlertView (alert)\n"
                             "\"Abbrechen\" UIAlertView (alert)\n\"OK\" UIAlertView (alert)\n"),
              std::string::npos)
        << out.str();
    // 'expect alert' holds for its title, message or a button, and names what it shows otherwise.
    EXPECT_EQ(run("expect alert \"Wirklich abmelden?\"\nexpect alert Bestätigung\nexpect alert OK\n"), 0) << err.str();
    err.str("");
    EXPECT_EQ(run("expect alert \"Wirklich?\"\n"), 1);
    EXPECT_NE(err.str().find("the alert shows \"Bestätigung\", \"Wirklich abmelden?\", \"Abbrechen\", \"OK\", not "
                             "\"Wirklich?\""),
              std::string::npos)
        << err.str();
    // Changed while shown, it is read as its box draws it now: the new words, not the old.
    alert->setMessage("Wirklich jetzt abmelden?");
    EXPECT_EQ(run("expect alert \"Wirklich jetzt abmelden?\"\n"), 0) << err.str();
    EXPECT_EQ(run("expect alert \"Wirklich abmelden?\"\n"), 1);
    // An alert shown over it hides it until it goes: only the top one is read.
    auto over = std::make_shared<UIAlertView>("Keine Verbindung", "", nullptr, "Schließen", std::vector<std::string>{});
    over->show();
    out.str("");
    ASSERT_EQ(run("shown\n"), 0) << err.str();
    EXPECT_NE(out.str().find("\"Keine Verbindung\" UIAlertView (alert)\n\"Schließen\" UIAlertView (alert)\n"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("Bestätigung"), std::string::npos) << out.str();
    over->pressButton(0);
    out.str("");
    ASSERT_EQ(run("shown\n"), 0) << err.str();
    EXPECT_NE(out.str().find("\"Bestätigung\" UIAlertView (alert)\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("Keine Verbindung"), std::string::npos) << out.str();
    UIAlertBase::dismissAllSilently();
    err.str("");
    EXPECT_EQ(run("expect alert OK\n"), 1);
    EXPECT_NE(err.str().find("no alert is shown"), std::string::npos) << err.str();

    // Scrolled: the caption and its value leave together, the row below comes in.
    scroll->setContentOffset(CGPointMake(0, 120), false);
    EXPECT_EQ(run("expect text \"Scrolled away\"\n"), 0) << err.str();
    EXPECT_EQ(run("expect beside Summe \"Euro 9,99\"\n"), 1);
    EXPECT_NE(err.str().find("no text \"Summe\" is shown"), std::string::npos) << err.str();
}

// A row of pages rests only on whole pages: a text it holds across the line between two pages, or one it cuts
// while resting between two, is never seen whole, so it fails as a clipped text does.
TEST_F(DriverTest, FittedFailsOnTextsAPagingRowCutsForGood) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    auto pages = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 100));
    pages->setPagingEnabled(true);
    pages->setContentSize(CGSizeMake(960, 100));
    addLabel(pages, CGRectMake(10, 10, 200, 20), "First page");
    addLabel(pages, CGRectMake(330, 10, 200, 20), "Second page");
    auto across = addLabel(pages, CGRectMake(330, 40, 200, 20), "Across two");
    driver.window()->addSubview(pages);
    EXPECT_EQ(run("expect fitted\n"), 0) << err.str();

    across->setFrame(CGRectMake(250, 40, 200, 20));
    EXPECT_EQ(run("expect fitted\n"), 1);
    EXPECT_NE(err.str().find("\"Across two\": clipped by its ancestor UIScrollView"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("First page"), std::string::npos) << err.str();

    across->removeFromSuperview();
    pages->setContentOffset(CGPointMake(40, 0), false);  // left between the first and the second page
    err.str("");
    EXPECT_EQ(run("expect fitted\n"), 1);
    EXPECT_NE(err.str().find("\"First page\": clipped by its ancestor UIScrollView"), std::string::npos) << err.str();

    // A row of pages half as wide as the window that lets its pages show beyond its bounds, a list on its third
    // page scrolled only up and down: resting between two pages, the list reaches past the window's side and a
    // text in it lies wholly past it.
    pages->removeFromSuperview();
    auto row = std::make_shared<UIScrollView>(CGRectMake(0, 150, 160, 100));
    row->setPagingEnabled(true);
    row->setClipsToBounds(false);
    row->setContentSize(CGSizeMake(480, 100));
    auto list = std::make_shared<UIScrollView>(CGRectMake(320, 0, 160, 100));
    list->setContentSize(CGSizeMake(160, 300));
    addLabel(list, CGRectMake(110, 40, 50, 20), "28");
    auto footer = std::make_shared<UIView>(CGRectMake(0, 80, 160, 60));  // across the list's bottom
    addLabel(footer, CGRectMake(0, 30, 100, 20), "Below");
    list->addSubview(footer);
    row->addSubview(list);
    driver.window()->addSubview(row);
    row->setContentOffset(CGPointMake(160, 0), false);  // what lies below the list is reached by scrolling it
    err.str("");
    EXPECT_EQ(run("expect fitted\n"), 0) << err.str();
    row->setContentOffset(CGPointMake(0, 0), false);  // on the first page: the list lies past the side, scrolled away
    EXPECT_EQ(run("expect fitted\n"), 0) << err.str();
    row->setContentOffset(CGPointMake(60, 0), false);
    EXPECT_EQ(run("expect fitted\n"), 1);
    EXPECT_NE(err.str().find("\"28\": cut off by the window"), std::string::npos) << err.str();
}

// A word too wide for its label is broken between its characters: that is a word a person reads in two halves,
// so it fails as a cut text does; breaks at blanks, hyphens and the text's own line breaks pass. A placeholder
// wider than its field is cut with an ellipsis and fails too.
TEST_F(DriverTest, FittedFailsOnAWordBrokenAcrossLinesAndACutPlaceholder) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    auto window = driver.window();
    auto title = std::make_shared<UILabel>(CGRectMake(10, 10, 120, 80));
    title->setNumberOfLines(0);
    title->setText("Allgemeine Geschäfts-\nbedingungen");
    window->addSubview(title);
    auto field = std::make_shared<UITextField>(CGRectMake(10, 100, 300, 31));
    field->setPlaceholder("obligatoire");
    window->addSubview(field);
    EXPECT_EQ(run("expect fitted\n"), 0) << err.str();

    title->setText("Allgemeine Geschäftsbedingungen");
    field->setFrame(CGRectMake(10, 100, 60, 31));
    EXPECT_EQ(run("expect fitted\n"), 1);
    std::string error = err.str();
    EXPECT_NE(error.find("\"Allgemeine Geschäftsbedingungen\": a word broken across lines: \"Geschäftsbed"), std::string::npos)
        << error;
    EXPECT_NE(error.find("UITextField in UIWindow (10 100 60 31) placeholder \"obligatoire\": truncated"), std::string::npos)
        << error;
}

// A view that draws its texts itself (a row drawn in one pass, a price view, a badge): each in its rectangle,
// after clipping its drawing to `clip` when given.
class DriverFitDrawnView : public UIView {
public:
    using UIView::UIView;
    struct Text {
        std::string text;
        CGRect rect;
        NSLineBreakMode mode = NSLineBreakMode::TruncateTail;
        NSTextAlignment alignment = NSTextAlignment::Left;
    };
    std::vector<Text> texts;
    std::optional<CGRect> clip;
    void drawRect(const CGRect&) override {
        auto context = UIGraphicsGetCurrentContext();
        if (!context) return;
        if (clip) context->clipToRect(*clip);
        for (const auto& t : texts) context->drawText(t.text, t.rect, UIFont::systemFontOfSize(14), t.mode, t.alignment);
    }
};

// The texts a view draws itself are judged as labels are, where its drawing puts them: cut by the rectangle they
// were given, clipped by the view's bounds or the drawing's own clip, drawn wholly past the view's side, or lying
// over another text of the drawing or a label of the same row. A shadow (the same text drawn again a point
// off) overlaps nothing, and a drawing behind a label does not hide the label from the check.
TEST_F(DriverTest, FittedJudgesTheTextsViewsDrawThemselves) {
    using Text = DriverFitDrawnView::Text;
    const auto clip = NSLineBreakMode::Clip;
    struct Case {
        std::string name;
        std::vector<Text> texts;
        std::optional<CGRect> clip;
        // The text named (empty when the drawing fits) and what is said of it.
        std::string named, said;
    };
    const std::vector<Case> cases{
        {"whole", {{"Euro 24,99", CGRectMake(4, 4, 120, 20)}, {"Akkubohrer", CGRectMake(4, 30, 120, 20), clip}}, {}, "", ""},
        {"right-aligned at its side", {{"Euro 24,99", CGRectMake(0, 4, 200, 20), clip, NSTextAlignment::Right}}, {}, "", ""},
        {"a shadow", {{"Gesamt", CGRectMake(5, 5, 120, 20)}, {"Gesamt", CGRectMake(4, 4, 120, 20)}}, {}, "", ""},
        {"cut by its rectangle", {{"Euro 1.234.567,89", CGRectMake(4, 4, 50, 20)}}, {},
         "DriverFitDrawnView in UIView (10 10 200 60) draws \"Euro 1.234.567,89\" at (14 14 ", "truncated to \"Eur"},
        {"lines beyond its rectangle's height",
         {{"Bitte am Vortag bis 12 Uhr bestellen", CGRectMake(4, 4, 90, 20), NSLineBreakMode::WordWrap}}, {},
         "\"Bitte am Vortag bis 12 Uhr bestellen\" at (14 14 ", "truncated to \"Bitte am"},
        {"clipped by its view", {{"Euro 24,99", CGRectMake(170, 4, 120, 20), clip}}, {}, "\"Euro 24,99\" at (180 14 ",
         "clipped by its own bounds"},
        {"past its view's side", {{"Euro 24,99", CGRectMake(230, 4, 120, 20), clip}}, {}, "\"Euro 24,99\" at (240 14 ",
         "cut off by its own bounds"},
        {"clipped by its drawing", {{"Euro 24,99", CGRectMake(4, 4, 120, 20)}}, CGRectMake(0, 0, 40, 60),
         "\"Euro 24,99\" at (14 14 ", "clipped by its own drawing's clip"},
        {"over another of its texts", {{"Akkubohrer", CGRectMake(4, 4, 120, 20)}, {"Euro 24,99", CGRectMake(40, 8, 120, 20)}},
         {}, "\"Akkubohrer\" at (14 14 ", "overlaps \"Euro 24,99\""},
        {"over a label of its row", {{"Euro 24,99", CGRectMake(4, 30, 120, 20)}}, {}, "\"Euro 24,99\" at (14 40 ",
         "overlaps \"Lieferbar\""},
        // A touch passes through a label to the drawing behind it, which does not hide the label.
        {"a label cut in front of it", {}, {}, "UILabel in UIView (30 40 30 20) \"Lieferbar\"", "truncated to"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
        auto row = std::make_shared<UIView>(CGRectMake(10, 10, 300, 80));
        auto drawing = std::make_shared<DriverFitDrawnView>(CGRectMake(0, 0, 200, 60));
        drawing->texts = c.texts;
        drawing->clip = c.clip;
        drawing->setNeedsDisplay();
        row->addSubview(drawing);
        addLabel(row, CGRectMake(c.name == "over a label of its row" || c.name == "a label cut in front of it" ? 20 : 210, 30,
                                 c.name == "a label cut in front of it" ? 30 : 80, 20),
                 "Lieferbar");
        driver.window()->addSubview(row);
        err.str("");
        EXPECT_EQ(run("expect fitted\n"), c.named.empty() ? 0 : 1) << c.name << ": " << err.str();
        EXPECT_NE(err.str().find(c.named), std::string::npos) << c.name << ": " << err.str();
        EXPECT_NE(err.str().find(c.said), std::string::npos) << c.name << ": " << err.str();
    }

    // A text whose misfit is a known fault of its screen, listed for the journeys until the screen's mend, is
    // printed instead; every other one still fails.
    testsupport::TempDir known{"driver-known-unfitted"};
    std::ofstream(known.path() + "/known.txt") << "# the row's description is cut\nAkkubohrer\n";
    setenv("SHOPCLIENT_KNOWN_UNFITTED", (known.path() + "/known.txt").c_str(), 1);
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    auto drawing = std::make_shared<DriverFitDrawnView>(CGRectMake(10, 10, 200, 60));
    drawing->texts = {{"Akkubohrer", CGRectMake(4, 4, 40, 20)}};
    drawing->setNeedsDisplay();
    driver.window()->addSubview(drawing);
    addLabel(driver.window(), CGRectMake(10, 100, 30, 20), "Lieferbar");
    err.str("");
    out.str("");
    EXPECT_EQ(run("expect fitted\n"), 1);
    EXPECT_EQ(err.str().find("Akkubohrer"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("\"Lieferbar\": truncated"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("known unfitted text: DriverFitDrawnView in UIWindow (10 10 200 60) draws \"Akkubohrer\""),
              std::string::npos)
        << out.str();
    setenv("SHOPCLIENT_KNOWN_UNFITTED", (known.path() + "/missing.txt").c_str(), 1);
    EXPECT_EQ(run("expect fitted\n"), 1);
    EXPECT_NE(err.str().find("cannot read the known unfitted texts"), std::string::npos) << err.str();
    unsetenv("SHOPCLIENT_KNOWN_UNFITTED");
}

// A value is checked where it is shown: beside its caption on one line or in the caption's table row. A wrong
// price fails, naming what is shown there instead; the value inside a longer text counts only as a whole.
TEST_F(DriverTest, ExpectBesideFailsOnAWrongPrice) {
    ASSERT_EQ(run("window 400 300\n"
                  "add label frame=10,10,100,20 text=Gesamt\n"
                  "add label frame=150,8,160,24 text=\"Euro 209.98\"\n"
                  "add label frame=10,40,170,20 text=\"Solar Garden Light\"\n"
                  "add label frame=190,40,200,20 text=\"Euro 24.99 / Stück\"\n"),
              0)
        << err.str();
    EXPECT_EQ(run("expect beside Gesamt \"Euro 209.98\"\n"
                  "expect beside \"Solar Garden Light\" \"Euro 24.99\"\n"),
              0)
        << err.str();
    EXPECT_EQ(run("expect beside Gesamt \"Euro 0.00\"\n"), 1);
    EXPECT_NE(err.str().find("script:1: beside \"Gesamt\" the window shows \"Euro 209.98\", not \"Euro 0.00\""),
              std::string::npos)
        << err.str();
    EXPECT_EQ(run("expect beside \"Solar Garden Light\" \"Euro 4.99\"\n"), 1);
    EXPECT_EQ(run("expect beside Summe \"Euro 209.98\"\n"), 1);
    EXPECT_NE(err.str().find("no text \"Summe\" is shown"), std::string::npos) << err.str();

    // A row of one article holds its price below its name; a bill of many lines in one row is read line by line.
    auto cellWith = [&](const CGRect& frame, std::vector<std::pair<CGRect, std::string>> labels) {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->setFrame(frame);
        for (const auto& [rect, text] : labels) {
            auto label = std::make_shared<UILabel>(rect);
            label->setText(text);
            cell->contentView()->addSubview(label);
        }
        driver.window()->addSubview(cell);
    };
    cellWith(CGRectMake(0, 70, 320, 80), {{CGRectMake(10, 5, 200, 20), "Impact Driver"}, {CGRectMake(200, 50, 110, 20), "Euro 119.99"}});
    cellWith(CGRectMake(0, 160, 320, 130), {{CGRectMake(10, 5, 150, 20), "Zwischensumme"}, {CGRectMake(200, 5, 110, 20), "209.98 EUR"},
                                            {CGRectMake(10, 100, 150, 20), "Total"}, {CGRectMake(200, 100, 110, 20), "203.88 EUR"}});
    err.str("");
    EXPECT_EQ(run("expect beside \"Impact Driver\" \"Euro 119.99\"\n"
                  "expect beside \"Zwischensumme\" \"209.98 EUR\"\n"
                  "expect beside \"Total\" \"203.88 EUR\"\n"),
              0)
        << err.str();
    EXPECT_EQ(run("expect beside \"Total\" \"209.98 EUR\"\n"), 1);
    EXPECT_NE(err.str().find("beside \"Total\" the window shows \"203.88 EUR\", not \"209.98 EUR\""), std::string::npos)
        << err.str();
}

// A value check reads a text as a person sees it: a price drawn or laid out cut ("Franc suisse 1…") does not
// show the amount, beside its article, in the texts printed as shown, or as a text found. A cut listed as a known
// fault is read whole, as `expect fitted` passes over it.
TEST_F(DriverTest, ValueChecksReadATextCutAsItIsShown) {
    const std::string article = "Perceuse-visseuse 18 V", price = "Franc suisse 104,20";
    struct Case {
        const char* name;
        bool drawn;    // the row draws its texts itself, else two labels show them
        double width;  // the room the price is given
        bool whole;
    };
    const Case cases[] = {{"drawn cut", true, 60, false}, {"drawn whole", true, 180, true},
                          {"label cut", false, 60, false}, {"label whole", false, 180, true}};
    // The article and its price on one line of a new window, the price given `width` points.
    auto showRow = [&](bool drawn, double width) {
        ASSERT_EQ(run("window 420 200\n"), 0) << err.str();
        if (drawn) {
            auto row = std::make_shared<DriverFitDrawnView>(CGRectMake(10, 10, 400, 30));
            row->texts = {{article, CGRectMake(0, 4, 200, 20)}, {price, CGRectMake(210, 4, width, 20)}};
            row->setNeedsDisplay();
            driver.window()->addSubview(row);
        } else {
            addLabel(driver.window(), CGRectMake(10, 10, 200, 20), article);
            addLabel(driver.window(), CGRectMake(220, 10, width, 20), price);
        }
    };
    for (const Case& c : cases) {
        showRow(c.drawn, c.width);
        err.str("");
        out.str("");
        EXPECT_EQ(run("expect beside \"" + article + "\" \"104,20\"\n"), c.whole ? 0 : 1) << c.name << ": " << err.str();
        if (!c.whole) {
            EXPECT_NE(err.str().find("the window shows \"Fr"), std::string::npos) << c.name << ": " << err.str();
        }
        EXPECT_EQ(run("shown\n"), 0) << err.str();
        EXPECT_EQ(out.str().find("\"" + price + "\"") != std::string::npos, c.whole) << c.name << ": " << out.str();
        if (!c.drawn) {
            EXPECT_EQ(run("expect text \"" + price + "\"\n"), c.whole ? 0 : 1) << c.name << ": " << err.str();
            if (!c.whole) {
                EXPECT_NE(err.str().find("is shown cut to \"Fr"), std::string::npos) << c.name << ": " << err.str();
            }
        }
    }

    testsupport::TempDir known{"driver-known-cut"};
    std::ofstream(known.path() + "/known.txt") << "# the price column is too narrow\n" << price << "\n";
    setenv("SHOPCLIENT_KNOWN_UNFITTED", (known.path() + "/known.txt").c_str(), 1);
    for (bool drawn : {true, false}) {
        showRow(drawn, 60);
        EXPECT_EQ(run("expect beside \"" + article + "\" \"104,20\"\nexpect fitted\n"), 0) << drawn << ": " << err.str();
    }
    unsetenv("SHOPCLIENT_KNOWN_UNFITTED");
}

// A value check reads only what is in sight: a text a clipping box, its view's bounds or its drawing's own clip
// cuts is read without the lines the cut hides and up to (or from) the last character wholly inside, as the
// picture shows it ("Franc suisse 1", never the amount). `expect fitted` still names the clip. (Fixed metric:
// 7 points a character at 14 points, lines 17.5 high.)
TEST_F(DriverTest, ValueChecksReadOnlyWhatAClipLeavesInSight) {
    using Text = DriverFitDrawnView::Text;
    const auto font = UIFont::systemFontOfSize(14);
    struct Case {
        const char* name;
        std::string text;
        CGRect frame;  // in a clipping box at (10 10 100 20) of the window
        NSTextAlignment alignment;
        int lines;
        std::string read;
    };
    const Case cases[] = {
        {"in sight", "Euro 24,99", CGRectMake(0, 0, 100, 20), NSTextAlignment::Right, 1, "Euro 24,99"},
        {"cut right", "Franc suisse 104,20", CGRectMake(0, 0, 200, 20), NSTextAlignment::Left, 1, "Franc suisse 1"},
        {"cut below", "Bohrer\nEuro 24,99", CGRectMake(0, 0, 100, 40), NSTextAlignment::Left, 0, "Bohrer"},
        {"right-aligned cut left", "Franc suisse 104,20", CGRectMake(-60, 0, 150, 20), NSTextAlignment::Right, 1,
         "suisse 104,20"},
        {"wholly below", "Euro 24,99", CGRectMake(0, 30, 100, 20), NSTextAlignment::Left, 1, ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run("window 320 200\n"), 0) << err.str();
        auto box = std::make_shared<UIView>(CGRectMake(10, 10, 100, 20));
        box->setClipsToBounds(true);
        driver.window()->addSubview(box);
        auto label = addLabel(box, c.frame, c.text);
        label->setFont(font);
        label->setTextAlignment(c.alignment);
        label->setNumberOfLines(c.lines);
        EXPECT_EQ(labelTextAsRead(*label), c.read) << c.name;
    }

    // A drawn run read within the clip its drawing set, and within a clipping ancestor.
    ASSERT_EQ(run("window 320 200\n"), 0) << err.str();
    auto row = std::make_shared<DriverFitDrawnView>(CGRectMake(10, 10, 200, 30));
    row->texts = {Text{"Euro 24,99", CGRectMake(4, 4, 120, 20), NSLineBreakMode::Clip}};
    row->clip = CGRectMake(0, 0, 60, 30);
    row->setNeedsDisplay();
    driver.window()->addSubview(row);
    auto box = std::make_shared<UIView>(CGRectMake(10, 50, 60, 30));
    box->setClipsToBounds(true);
    driver.window()->addSubview(box);
    auto held = std::make_shared<DriverFitDrawnView>(CGRectMake(0, 0, 200, 30));
    held->texts = {Text{"Euro 24,99", CGRectMake(4, 4, 120, 20), NSLineBreakMode::Clip}};
    held->setNeedsDisplay();
    box->addSubview(held);
    for (const auto& view : {std::static_pointer_cast<UIView>(row), std::static_pointer_cast<UIView>(held)}) {
        view->layer()->displayIfNeeded();
        auto runs = drawnTextRuns(*view);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(drawnTextAsRead(*view, runs[0]), "Euro 24,");
    }

    // Through the driver: beside its article the clipped price is read as cut, and `expect fitted` names the box.
    ASSERT_EQ(run("window 420 200\n"), 0) << err.str();
    addLabel(driver.window(), CGRectMake(10, 10, 200, 20), "Perceuse-visseuse 18 V")->setFont(font);
    auto column = std::make_shared<UIView>(CGRectMake(220, 10, 100, 20));
    column->setClipsToBounds(true);
    driver.window()->addSubview(column);
    addLabel(column, CGRectMake(0, 0, 200, 20), "Franc suisse 104,20")->setFont(font);
    err.str("");
    EXPECT_EQ(run("expect beside \"Perceuse-visseuse 18 V\" \"104,20\"\n"), 1);
    EXPECT_NE(err.str().find("the window shows \"Franc suisse 1\", not \"104,20\""), std::string::npos) << err.str();
    EXPECT_EQ(run("expect text \"Franc suisse 104,20\"\n"), 1);
    EXPECT_NE(err.str().find("is shown cut to \"Franc suisse 1\""), std::string::npos) << err.str();
    EXPECT_EQ(run("expect fitted\n"), 1);
    EXPECT_NE(err.str().find("\"Franc suisse 104,20\": clipped by its ancestor UIView"), std::string::npos) << err.str();
}

// A date chosen on a wheel is checked against what the wheel shows in its middle band, not against its
// neighbours above and below it.
TEST_F(DriverTest, ExpectDisabledWantsABarButtonDrawnFadedAndFollowsItsItem) {
    ASSERT_EQ(run("window 320 200\n"), 0) << err.str();
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, 44));
    auto compose = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Compose, [](UIBarButtonItem&) {});
    compose->setEnabled(false);
    toolbar->setItems({compose});
    driver.window()->addSubview(toolbar);
    EXPECT_EQ(run("expect disabled label compose\n"), 0) << err.str();
    EXPECT_EQ(run("expect enabled label compose\n"), 1);
    EXPECT_NE(err.str().find("label \"compose\" is disabled"), std::string::npos) << err.str();
    // The item enabled after it was shown: its button is drawn as one that can be pressed.
    compose->setEnabled(true);
    err.str("");
    EXPECT_EQ(run("expect enabled label compose\n"), 0) << err.str();
    // A disabled item drawn as if enabled is named so.
    compose->setEnabled(false);
    compose->view()->setAlpha(1);
    EXPECT_EQ(run("expect disabled label compose\n"), 1);
    EXPECT_NE(err.str().find("is disabled but drawn as enabled"), std::string::npos) << err.str();
}

TEST_F(DriverTest, ExpectClearFailsOnAViewOverATextDrawnBeneathIt) {
    ASSERT_EQ(run("window 320 200\n"
                  "add label frame=10,10,100,20 text=Beneath\n"
                  "add label frame=60,12,120,20 text=Over\n"
                  "add label frame=10,100,100,20 text=Apart\n"),
              0)
        << err.str();
    // What lies above a text does not make that text cover anything.
    EXPECT_EQ(run("expect clear text Beneath\nexpect clear text Apart\n"), 0) << err.str();
    EXPECT_EQ(run("expect clear text Over\n"), 1);
    EXPECT_NE(err.str().find("text \"Over\" covers text drawn beneath it:\n  \"Beneath\" at (10, 10, 100, 20)"),
              std::string::npos)
        << err.str();

    // A row scrolled out of its list, or a text a clipping box cuts away, is not drawn beneath what lies where it
    // would be; the part of a text the box still shows is.
    auto list = std::make_shared<UIScrollView>(CGRectMake(0, 130, 320, 30));
    list->setContentSize(CGSizeMake(320, 200));
    addLabel(list, CGRectMake(10, 40, 100, 20), "Scrolled away");
    driver.window()->addSubview(list);
    auto box = std::make_shared<UIView>(CGRectMake(150, 130, 100, 30));
    box->setClipsToBounds(true);
    addLabel(box, CGRectMake(60, 0, 100, 30), "Cut at the box");
    driver.window()->addSubview(box);
    addLabel(driver.window(), CGRectMake(10, 170, 100, 20), "Below the list");
    addLabel(driver.window(), CGRectMake(255, 130, 60, 30), "Beside the box");
    err.str("");
    EXPECT_EQ(run("expect clear text \"Below the list\"\nexpect clear text \"Beside the box\"\n"), 0) << err.str();
    addLabel(driver.window(), CGRectMake(235, 135, 40, 20), "On it");
    EXPECT_EQ(run("expect clear text \"On it\"\n"), 1);
    EXPECT_NE(err.str().find("\"Cut at the box\" at (210, 130, 100, 30)"), std::string::npos) << err.str();
}

TEST_F(DriverTest, ExpectChosenReadsTheMiddleOfTheFrontmostWheel) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    EXPECT_EQ(run("expect chosen \"16. Dezember 2026\"\n"), 1);
    EXPECT_NE(err.str().find("no wheel is shown"), std::string::npos) << err.str();
    auto wheel = std::make_shared<UIDatePicker>(CGRectMake(0, 40, 320, 216));
    wheel->setDatePickerMode(UIDatePickerMode::Date);
    wheel->setLocaleIdentifier("de_DE");
    wheel->setDate(Date(1797422400));  // 16 December 2026, noon UTC
    driver.window()->addSubview(wheel);
    err.str("");
    EXPECT_EQ(run("expect chosen \"16. Dezember 2026\"\n"), 0) << err.str();
    EXPECT_EQ(run("expect chosen \"17. Dezember 2026\"\n"), 1);
    EXPECT_NE(err.str().find("the wheel shows \"16. Dezember 2026\" chosen, not \"17. Dezember 2026\""), std::string::npos)
        << err.str();
    err.str("");
    EXPECT_EQ(run("date 2026-12-20 12:00\nexpect chosen \"20. Dezember 2026\"\n"), 0) << err.str();
    // The day and hour are the device's: noon of the 22nd far east of UTC is that noon, not 02:00 of the 23rd.
    testsupport::TimeZone farEast("Pacific/Kiritimati");
    err.str("");
    EXPECT_EQ(run("date 2026-12-22 12:00\nexpect chosen \"22. Dezember 2026\"\n"), 0) << err.str();
}

// The layer's own words come from the installed source; what it lacks is shown in English and listed by
// "untranslated", each once.
TEST_F(DriverTest, UntranslatedListsTheWordsShownInEnglish) {
    clearUntranslatedUIWords();
    setUIWordSource([](std::string_view key) -> std::optional<std::string> {
        if (key == "delete") return std::string("Löschen");
        return std::nullopt;
    });
    EXPECT_EQ(uiWord("delete", "Delete"), "Löschen");
    EXPECT_EQ(uiWord("more_tabs", "More"), "More");
    EXPECT_EQ(uiWord("more_tabs", "More"), "More");
    setUIWordSource(nullptr);
    EXPECT_EQ(uiWord("send", "Send"), "Send");
    ASSERT_EQ(run("untranslated\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "more_tabs (More)\nsend (Send)\n");
    clearUntranslatedUIWords();
}

}  // namespace

// A quick stroke stays quick on a busy machine: the moves carry the stroke's own pace, so a short swipe over a
// paging scroll view flicks it one page on however slowly the loop gets round to each move.
TEST_F(DriverTest, ASwipeFlicksAPageOnWhileTheLoopIsSlow) {
    ASSERT_EQ(run("window 320 480\n"), 0) << err.str();
    auto pages = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    pages->setPagingEnabled(true);
    pages->setContentSize(CGSizeMake(960, 480));
    driver.window()->addSubview(pages);
    // Each turn of the loop costs a tenth of a second of its clock, as other work on the machine would.
    auto busy = RunLoop::main()->addTimer(Clock::fromSeconds(0.01), true, [this] { clock->advanceSeconds(0.1); });
    int ran = run("swipe left at 160 240\nwait condition still 5\n");
    RunLoop::main()->cancel(busy);
    EXPECT_EQ(ran, 0) << err.str();
    EXPECT_EQ(pages->contentOffset().x, 320);
}

// A label laid over a view beside it (a count over a map) is drawn on top and seen, though it takes no touches and
// a touch there reaches the view beneath; a label beneath a view laid over it (a sheet that takes touches) is not.
// (A picture's settling reads the same texts, so it waits for such a count to change too.)
TEST_F(DriverTest, ALabelLaidOverAViewBesideItIsSeen) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    auto window = driver.window();
    auto holder = std::make_shared<UIView>(CGRectMake(0, 0, 320, 300));
    window->addSubview(holder);
    holder->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 320, 200)));  // the map, taking touches
    addLabel(holder, CGRectMake(40, 10, 240, 20), "303 stores in this region");
    addLabel(holder, CGRectMake(40, 220, 240, 20), "Beneath the sheet");
    holder->addSubview(std::make_shared<UIView>(CGRectMake(0, 210, 320, 90)));  // a sheet over that label
    out.str("");
    ASSERT_EQ(run("shown\n"), 0) << err.str();
    EXPECT_NE(out.str().find("\"303 stores in this region\" UILabel (40 10 240 20)"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("Beneath the sheet"), std::string::npos) << out.str();
}

// What is drawn over a label hides it, whatever it does with touches: an opaque view with touches off or a picture
// (which takes none) laid over it, though a touch there passes on to the map beneath. A see-through view laid over
// it, or a picture beside its middle, hides nothing.
TEST_F(DriverTest, ALabelUnderAViewDrawnOverItIsNotSeenThoughTheViewTakesNoTouches) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    auto window = driver.window();
    auto holder = std::make_shared<UIView>(CGRectMake(0, 0, 320, 300));
    window->addSubview(holder);
    holder->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 320, 300)));  // the map, taking touches
    addLabel(holder, CGRectMake(40, 10, 240, 20), "Under the blank view");
    addLabel(holder, CGRectMake(40, 60, 240, 20), "Under the picture");
    addLabel(holder, CGRectMake(40, 110, 240, 20), "Under the clear view");
    addLabel(holder, CGRectMake(40, 160, 240, 20), "Beside the picture");
    auto blank = std::make_shared<UIView>(CGRectMake(0, 0, 320, 40));
    blank->setBackgroundColor(UIColor::whiteColor());
    blank->setUserInteractionEnabled(false);
    holder->addSubview(blank);
    const auto dark = UIImage::imageWithBitmap(Bitmap{10, 10, std::vector<uint32_t>(100, 0xFF000000)});
    auto picture = std::make_shared<UIImageView>(CGRectMake(0, 50, 320, 40));
    picture->setImage(dark);
    holder->addSubview(picture);
    auto clear = std::make_shared<UIView>(CGRectMake(0, 100, 320, 40));
    clear->setUserInteractionEnabled(false);
    holder->addSubview(clear);
    auto aside = std::make_shared<UIImageView>(CGRectMake(0, 150, 60, 40));  // over the label's start, not its middle
    aside->setImage(dark);
    holder->addSubview(aside);
    out.str("");
    ASSERT_EQ(run("shown\n"), 0) << err.str();
    EXPECT_EQ(out.str().find("Under the blank view"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("Under the picture"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Under the clear view"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Beside the picture"), std::string::npos) << out.str();
}

// A line laid over a text's middle (an old price struck out by a thin view drawn over it) leaves it readable.
TEST_F(DriverTest, ATextStruckOutByALineDrawnOverItIsSeen) {
    ASSERT_EQ(run("window 320 300\n"), 0) << err.str();
    auto window = driver.window();
    addLabel(window, CGRectMake(200, 10, 80, 20), "75,25");
    auto line = std::make_shared<UIView>(CGRectMake(200, 19.5, 80, 1));
    line->setBackgroundColor(UIColor::blackColor());
    line->setUserInteractionEnabled(false);
    window->addSubview(line);
    out.str("");
    ASSERT_EQ(run("shown\n"), 0) << err.str();
    EXPECT_NE(out.str().find("\"75,25\" UILabel"), std::string::npos) << out.str();
}
