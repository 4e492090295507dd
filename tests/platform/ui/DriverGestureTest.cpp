/*
 * Runs scripts through a Driver against one window and checks that commands reach the views they
 * are meant for and that wrong input is refused with a precise message. SetUp builds four gesture
 * pads, a table, a picker and a date picker, whose handlers write into the fixture's fields.
 * Conditions registered by name read those fields back, so that a script can ask whether a gesture
 * arrived. Several of them compare exact counts that are not reset within a test, so the order and
 * number of gestures in a script matter.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

// The key window of the gesture screen: it hears shakes (nothing is first responder).
struct ShakeWindow : UIWindow {
    using UIWindow::UIWindow;
    int shakes = 0;
    void motionEnded(UIEventSubtype motion, const UIEvent*) override {
        if (motion == UIEventSubtype::MotionShake) ++shakes;
    }
};

// Six sections with the letters A to F, three rows each, such as C0 to C2. The index shows the
// same letters, so the place of a letter in keys is also its section.
struct GestureLetters : UITableViewDataSource {
    std::vector<std::string> keys{"A", "B", "C", "D", "E", "F"};
    std::vector<std::vector<std::string>> rows;
    GestureLetters() {
        for (const auto& k : keys) rows.push_back({k + "0", k + "1", k + "2"});
    }
    long numberOfSectionsInTableView(UITableView&) override { return long(rows.size()); }
    long numberOfRowsInSection(UITableView&, long s) override { return long(rows[size_t(s)].size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& p) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText(rows[size_t(p.section)][size_t(p.row)]);
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(UITableView&, long s) override { return keys[size_t(s)]; }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override { return keys; }
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle, const NSIndexPath& p) override {
        // The row leaves the data before the table is told: the table counts rows through this
        // data source, which has to agree with the deletion by then.
        rows[size_t(p.section)].erase(rows[size_t(p.section)].begin() + p.row);
        table.deleteRowsAtIndexPaths({p}, UITableViewRowAnimation::Left);
    }
};

struct Wheels : UIPickerViewDataSource, UIPickerViewDelegate {
    std::vector<std::pair<long, long>> picked;
    long numberOfComponentsInPickerView(UIPickerView&) override { return 2; }
    long numberOfRowsInComponent(UIPickerView&, long) override { return 5; }
    std::optional<std::string> titleForRow(UIPickerView&, long row, long component) override {
        return std::string(component ? "size " : "colour ") + std::to_string(row);
    }
    void didSelectRow(UIPickerView&, long row, long component) override { picked.push_back({row, component}); }
};

// A pad: a labelled area with one recogniser that counts what it recognised.
std::shared_ptr<UILabel> pad(UIView& parent, const CGRect& frame, const std::string& text) {
    auto label = std::make_shared<UILabel>(frame);
    label->setText(text);
    label->setTextAlignment(NSTextAlignment::Center);
    // Labels take no touches by default, so the recognisers wouldn't be reached without this.
    label->setUserInteractionEnabled(true);
    label->setBackgroundColor(UIColor::colorWithRed(0.85, 0.9, 0.97));
    label->layer()->setBorderWidth(1);
    label->layer()->setBorderColor(UIColor::colorWithWhite(0.6));
    parent.addSubview(label);
    return label;
}

class DriverGestureTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        UIApplication::shared().reset();
        window = std::make_shared<ShakeWindow>(CGRectMake(0, 0, 320, 732));  // taller than a phone: room for all
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
        auto dragPad = pad(*window, CGRectMake(0, 0, 160, 60), "Drag here");
        auto pan = std::make_shared<UIPanGestureRecognizer>([this](UIGestureRecognizer& g) {
            // Kept only at the end, so the value is the whole way of the drag and not a step on
            // it.
            if (g.state() == UIGestureRecognizerState::Ended)
                dragged = static_cast<UIPanGestureRecognizer&>(g).translationInView(nullptr).x;
        });
        dragPad->addGestureRecognizer(pan);
        auto swipePad = pad(*window, CGRectMake(160, 0, 160, 60), "Swipe here");
        auto swipe = std::make_shared<UISwipeGestureRecognizer>([this](UIGestureRecognizer& g) {
            swipes.push_back(static_cast<UISwipeGestureRecognizer&>(g).recognizedDirection());
        });
        // One recogniser takes both directions, and the handler asks which it was, so swipes lists
        // them in order.
        swipe->setDirection(UISwipeGestureRecognizerDirectionLeft | UISwipeGestureRecognizerDirectionRight);
        swipePad->addGestureRecognizer(swipe);
        auto pinchPad = pad(*window, CGRectMake(0, 60, 160, 60), "Pinch here");
        auto pinch = std::make_shared<UIPinchGestureRecognizer>([this](UIGestureRecognizer& g) {
            if (g.state() == UIGestureRecognizerState::Ended) pinched = static_cast<UIPinchGestureRecognizer&>(g).scale();
        });
        pinchPad->addGestureRecognizer(pinch);
        auto holdPad = pad(*window, CGRectMake(160, 60, 160, 60), "Hold here");
        auto hold = std::make_shared<UILongPressGestureRecognizer>([this](UIGestureRecognizer& g) {
            // Began comes once for a press, however long it lasts; counting other states too would
            // count one press more than once.
            if (g.state() == UIGestureRecognizerState::Began) ++holds;
        });
        holdPad->addGestureRecognizer(hold);
        table = std::make_shared<UITableView>(CGRectMake(0, 120, 320, 180));
        table->setDataSource(letters);
        window->addSubview(table);
        picker = std::make_shared<UIPickerView>(CGRectMake(0, 300, 320, 216));
        picker->setDataSource(wheels);
        picker->setDelegate(wheels);
        window->addSubview(picker);
        datePicker = std::make_shared<UIDatePicker>(CGRectMake(0, 516, 320, 216));
        datePicker->setDatePickerMode(UIDatePickerMode::Date);
        datePicker->addTarget(this, [this](UIControl&, const UIEvent*) { ++dateChanges; }, UIControlEventValueChanged);
        window->addSubview(datePicker);
        UIView::runUpdatePass();

        driver.registerCondition("dragged", [this] { return dragged == 100; });
        // Exact match: this holds only after a single left swipe, and the next condition only once
        // a right one has followed as the second. A stray extra swipe fails both.
        driver.registerCondition("swiped-left", [this] { return swipes == std::vector<unsigned>{UISwipeGestureRecognizerDirectionLeft}; });
        driver.registerCondition("swiped-right", [this] { return swipes.size() == 2 && swipes[1] == UISwipeGestureRecognizerDirectionRight; });
        driver.registerCondition("pinched-out", [this] { return std::abs(pinched - 2) < 1e-9; });
        driver.registerCondition("long-pressed", [this] { return holds == 1; });
        driver.registerCondition("long-pressed-twice", [this] { return holds == 2; });
        driver.registerCondition("shaken", [this] { return window->shakes == 1; });
        // Both must agree: the delegate heard of one choice alone, row 2 of component 1, and the
        // picker itself has that row selected.
        driver.registerCondition("picked-2-1", [this] {
            return wheels->picked == std::vector<std::pair<long, long>>{{2, 1}} && picker->selectedRowInComponent(1) == 2;
        });
        // Also fails if setting the date once sends more than one change.
        driver.registerCondition("date-set", [this] { return dateChanges == 1 && datePicker->displayedText() == "2026-12-24"; });
        // Section 2 is C; the table must be scrolled so that this section starts exactly at its
        // top edge.
        driver.registerCondition("at-section-C", [this] { return table->contentOffset().y == table->rectForSection(2).origin.y; });
        driver.registerCondition("deleted-C1", [this] { return letters->rows[2] == std::vector<std::string>{"C0", "C2"}; });
        // Either is enough: the interface has turned, or the device reports landscape-left while
        // the status bar has stayed.
        driver.registerCondition("landscape", [] {
            return UIInterfaceOrientationIsLandscape(UIApplication::shared().statusBarOrientation()) ||
                   UIDevice::currentDevice().orientation() == UIDeviceOrientation::LandscapeLeft;
        });
    }
    void TearDown() override {
        UIApplication::shared().reset();
        UiTest::TearDown();
    }
    // The name given here is the one that error messages start with, as in "script:1:". The result
    // is 0 when the script went through and 1 when a command was refused.
    int run(const std::string& script) {
        std::istringstream in(script);
        return driver.run(in, "script");
    }
    std::shared_ptr<ShakeWindow> window;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<UIPickerView> picker;
    std::shared_ptr<UIDatePicker> datePicker;
    std::shared_ptr<GestureLetters> letters = std::make_shared<GestureLetters>();
    std::shared_ptr<Wheels> wheels = std::make_shared<Wheels>();
    double dragged = 0, pinched = 0;
    int holds = 0, dateChanges = 0;
    std::vector<unsigned> swipes;
    std::ostringstream out, err;
    // Declared after out and err, since it is built with both and has to be destroyed before them.
    Driver driver{out, err};
};

TEST_F(DriverGestureTest, ScriptUsesEveryGestureAndControlCommand) {
    uitest::usePangoText();
    std::string dir = SHOPCLIENT_BINARY_DIR;
    setenv("DRIVER_OUT", dir.c_str(), 1);
    // The loop below searches what has been written to out by the end of this run, with a newline
    // in front so that a command matches only at the start of a line.
    ASSERT_EQ(driver.runFile(std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/platform/ui/data/driver-gestures.txt"), 0)
        << err.str();
    // Every command has its help line.
    for (const char* command : {"drag X1 Y1", "swipe left|right", "pinch X Y SCALE", "longpress X Y", "shake  (",
                                "rotate portrait", "pick ROW [COMPONENT]", "date YYYY-MM-DD", "delete row ROW",
                                "index LETTER"})
        EXPECT_NE(out.str().find(std::string("\n") + command), std::string::npos) << command;
}

TEST_F(DriverGestureTest, ErrorsNameTheCommandAndWhatItExpected) {
    struct Case {
        std::string line, error;
    } cases[] = {
        {"drag 1 2 3", "drag: expected X1 Y1 X2 Y2 [STEPS]"},
        {"drag 1 2 3 x", "drag: expected Y2 as a number, not 'x'"},
        {"swipe sideways", "swipe: expected left, right, up or down, not 'sideways'"},
        {"swipe left text Nowhere", "swipe: no view with text 'Nowhere'"},
        {"pinch 10 10 0", "pinch: expected a SCALE above 0"},
        {"longpress 10", "longpress: expected X Y [SECONDS] or text|label|tag VALUE [SECONDS]"},
        {"shake now", "shake: expected no arguments"},
        {"rotate sideways", "rotate: expected portrait, upside-down, landscape-left or landscape-right, not 'sideways'"},
        {"pick 1.5", "pick: expected ROW as a whole number, not '1.5'"},
        {"pick 9", "pick: expected a ROW below 5"},
        {"pick 0 2", "pick: expected a COMPONENT below 2"},
        {"date 24.12.2026", "date: expected YYYY-MM-DD [HH:MM], not '24.12.2026'"},
        {"date 2026-12-24 25:00", "date: expected YYYY-MM-DD [HH:MM], not '2026-12-24 25:00'"},
        {"date 2026-02-31", "date: 2026-02-31 is no day of the calendar"},
        {"date 2027-02-29 12:00", "date: 2027-02-29 is no day of the calendar"},
        {"date 2026-04-31", "date: 2026-04-31 is no day of the calendar"},
        {"date 2026-12-24 -1:30", "date: expected YYYY-MM-DD [HH:MM], not '2026-12-24 -1:30'"},
        {"date 2026-12-24 12:-5", "date: expected YYYY-MM-DD [HH:MM], not '2026-12-24 12:-5'"},
        {"delete column 1", "delete: expected row ROW [SECTION], not 'column'"},
        {"delete row 7", "delete: expected a row of the table, not row 7 of section 0"},
        {"index Q", "index: expected one of the index's titles, not 'Q'"},
    };
    // The stream is shared by all runs and would otherwise keep the messages of earlier cases.
    // Each run numbers its lines from 1. Some limits come from the fixture: "pick 9" fails because
    // a wheel has five rows, "pick 0 2" because there are two wheels, and "delete row 7" without a
    // section means section 0, which has three rows.
    for (const auto& c : cases) {
        err.str("");
        EXPECT_EQ(run(c.line + "\n"), 1) << c.line;
        EXPECT_EQ(err.str(), "script:1: " + c.error + "\n") << c.line;
    }
    // Without the views they act on.
    picker->removeFromSuperview();
    // Only after the cases above, since those about rows and index titles need both views. The
    // date picker stays in the window, and pick still finds no picker: it doesn't count as one.
    table->removeFromSuperview();
    for (const auto& [line, error] : std::vector<std::pair<std::string, std::string>>{
             {"pick 1", "pick: no picker is shown"}, {"index A", "index: no table is shown"}}) {
        err.str("");
        EXPECT_EQ(run(line + "\n"), 1);
        EXPECT_EQ(err.str(), "script:1: " + error + "\n");
    }
}

// An hour the clock skips (the spring's change in Berlin) is refused like a day the calendar lacks, instead of
// the picker being set an hour later than the script says.
TEST_F(DriverGestureTest, DateRefusesAnHourTheClockSkips) {
    const char* before = getenv("TZ");
    // Copied because setenv may overwrite the string getenv pointed to. The pointer itself is
    // later only compared with null, to tell an unset TZ from an empty one.
    const std::string kept = before ? before : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    err.str("");
    // That night the clock goes from 02:00 straight to 03:00, so 02:30 never comes while 03:30
    // does.
    EXPECT_EQ(run("date 2026-03-29 02:30\n"), 1);
    EXPECT_EQ(err.str(), "script:1: date: 2026-03-29 02:30 is no time on the device's clock\n");
    err.str("");
    EXPECT_EQ(run("date 2026-03-29 03:30\n"), 0) << err.str();
    // An unset TZ means the system's zone and an empty one UTC, so the two are restored
    // differently.
    if (before) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
