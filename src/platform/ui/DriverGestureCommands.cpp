/*
 * Turns the words of a driver command into simulated touches, device changes or picker and table
 * actions on the driver's window. Registration hands the driver small handlers, and each checks
 * its arguments, acts, and ends in the driver's settle(), directly or through drag. A bad argument
 * throws before a finger goes down, so no touch is left hanging by it. Strokes are paced by
 * running the main loop between moves, so they spend time on the program's clock. Two conditions
 * report the interface's orientation, which a script may have to wait for after turning the
 * device.
 */
#include "platform/ui/DriverGestureCommands.h"
#include <cmath>
#include <ctime>
#include <numbers>
#include <vector>
#include <functional>
#include <string>
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewIndex.h"
#include "platform/ui/UIWindow.h"

namespace platform {

namespace {

// The pause before each move of a stroke: four steps make a stroke of 0.2 seconds.
constexpr double kStepSeconds = 0.05;

// Being noreturn, it lets callers end a branch with it and leave no value unset or unreturned
// after it.
[[noreturn]] void fail(const std::string& command, const std::string& what) { throw DriverError(command + ": " + what); }

// Both bounds are inclusive. Handlers call it before they index into the arguments, so a position
// below min needs no check of its own.
void expectCount(const Driver::Arguments& a, size_t min, size_t max, const std::string& command,
                 const std::string& usage) {
    if (a.size() < min || a.size() > max) fail(command, "expected " + usage);
}

double numberArg(const std::string& word, const std::string& command, const std::string& what) {
    if (auto value = Driver::parseNumber(word)) return *value;
    fail(command, "expected " + what + " as a number, not '" + word + "'");
}

// Used for rows, sections, counts and steps. "3" and "3.0" give the same number if the parser
// reads both, while -1 and 2.5 are refused rather than rounded.
long wholeArg(const std::string& word, const std::string& command, const std::string& what) {
    double value = numberArg(word, command, what);
    if (value < 0 || value != std::floor(value)) fail(command, "expected " + what + " as a whole number, not '" + word + "'");
    return long(value);
}

// Lets the main loop run for the time (its clock), as a person's gesture takes time.
void passSeconds(double seconds) { RunLoop::main()->runFor(Clock::fromSeconds(seconds)); }

// The frontmost visible view of the kind in the tree (last subviews first).
template <class View>
std::shared_ptr<View> frontmost(const std::shared_ptr<UIView>& root) {
    // A hidden view ends the search of its whole branch, so a visible view inside a hidden holder
    // is not found.
    if (!root || root->isHidden()) return nullptr;
    const auto& subviews = root->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (auto found = frontmost<View>(*it)) return found;
    // The view itself is tried only after its subviews, so of two nested views of the kind the
    // inner one wins.
    return std::dynamic_pointer_cast<View>(root);
}

// Throws instead of returning null, so callers use the result without a check.
template <class View>
std::shared_ptr<View> shown(Driver& d, const std::string& command, const std::string& what) {
    auto view = frontmost<View>(d.window());
    if (!view) fail(command, "no " + what + " is shown");
    return view;
}

// The rectangle is in the view's own coordinates and is converted first, because touches are given
// in the window's.
CGPoint centreInWindow(const UIView& view, const CGRect& rect, const std::shared_ptr<UIWindow>& window) {
    CGRect r = view.convertRectToView(rect, window.get());
    return {CGRectGetMidX(r), CGRectGetMidY(r)};
}

// "at X Y" or "text|label|tag VALUE" from the argument at `from`; none when there are no more arguments.
std::optional<CGPoint> target(Driver& d, const Driver::Arguments& a, size_t from, const std::string& command) {
    // No words left is not an error here: the caller picks its own default, as swipe does with the
    // window's middle.
    if (a.size() <= from) return std::nullopt;
    if (a[from] == "at") {
        if (a.size() < from + 3) fail(command, "expected at X Y");
        return CGPoint{numberArg(a[from + 1], command, "X"), numberArg(a[from + 2], command, "Y")};
    }
    if (a.size() < from + 2) fail(command, "expected at X Y or text|label|tag VALUE");
    CGPoint point;
    // The driver's find fills in the point for the view it matched; the point is used only when
    // find succeeds.
    if (!d.find(a[from], a[from + 1], &point)) fail(command, "no view with " + a[from] + " '" + a[from + 1] + "'");
    return point;
}

// Puts a finger down at the start, moves it in equal parts and lifts it at the end. The last move
// has i equal to steps and so lands on the end point itself. Steps must be at least 1, which
// callers see to.
void drag(Driver& d, CGPoint from, CGPoint to, int steps) {
    auto window = d.window();
    auto touch = window->touchDown(from);
    // Each move carries the time the stroke gives it, not the time a busy machine let the loop reach it, so a
    // quick stroke is as quick (a flick that turns a page) however slowly the loop runs.
    const double start = touch->timestamp();
    for (int i = 1; i <= steps; ++i) {
        passSeconds(kStepSeconds);
        // Multiplying before dividing keeps the fraction in floating point; i / steps alone would
        // be a whole-number division and give 0 until the last step. From x 220 to 100 in 4 steps
        // the finger visits 190, 160, 130 and 100.
        window->touchMove(touch, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps},
                          start + kStepSeconds * i);
    }
    window->touchUp(touch);
    d.settle();
}

// Reads the day and the optional time strictly, then lets mktime turn them into seconds in the
// process's local time zone. An empty time means midnight.
Date parseDate(const std::string& day, const std::string& time, const std::string& command) {
    int y = 0, mo = 0, da = 0, h = 0, mi = 0;
    char end = 0;
    // The trailing %c catches leftovers: "2024-05-01x" fills four fields instead of three and is
    // refused. Short fields pass, so "2024-5-1" is the same day as "2024-05-01".
    bool ok = std::sscanf(day.c_str(), "%4d-%2d-%2d%c", &y, &mo, &da, &end) == 3 && mo >= 1 && mo <= 12 && da >= 1 &&
              da <= 31;
    if (ok && !time.empty())
        ok = std::sscanf(time.c_str(), "%2d:%2d%c", &h, &mi, &end) == 2 && h >= 0 && h < 24 && mi >= 0 && mi < 60;
    if (!ok) fail(command, "expected YYYY-MM-DD [HH:MM], not '" + day + (time.empty() ? "" : " " + time) + "'");
    std::tm tm{};
    // A tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4.
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = da, tm.tm_hour = h, tm.tm_min = mi;
    // A negative value asks mktime to work out whether summer time holds on that day; 0 would
    // claim it does not and could move the hour.
    tm.tm_isdst = -1;
    time_t seconds = mktime(&tm);
    // mktime rolls what does not exist on into what does (31 February into 3 March, a time in the hour a clock
    // skips into the next): a script would then check a day nobody chose, so such a day or time is refused.
    if (tm.tm_year != y - 1900 || tm.tm_mon != mo - 1 || tm.tm_mday != da)
        fail(command, day + " is no day of the calendar");
    // Checked after the day, so a day that rolled over is reported as such and not as a wrong
    // time.
    if (tm.tm_hour != h || tm.tm_min != mi) fail(command, day + " " + time + " is no time on the device's clock");
    return Date(double(seconds));
}

}  // namespace

// The handlers capture nothing and get the driver and the words after the command's name at each
// call, so no state passes from one command to the next.
void registerGestureCommands(Driver& driver) {
    driver.registerCommand("drag", "drag X1 Y1 X2 Y2 [STEPS]  (a finger moved from one point to the other)",
                           [](Driver& d, const Driver::Arguments& a) {
                               expectCount(a, 4, 5, "drag", "X1 Y1 X2 Y2 [STEPS]");
                               long steps = a.size() == 5 ? wholeArg(a[4], "drag", "STEPS") : 4;
                               // With 0 steps the finger would go down and up without a move,
                               // which is a tap and no drag.
                               if (steps < 1) fail("drag", "expected STEPS of at least 1");
                               drag(d, {numberArg(a[0], "drag", "X1"), numberArg(a[1], "drag", "Y1")},
                                    {numberArg(a[2], "drag", "X2"), numberArg(a[3], "drag", "Y2")}, int(steps));
                           });
    driver.registerCommand(
        "swipe", "swipe left|right|up|down [at X Y | text|label|tag VALUE]  (a quick 120-point stroke)",
        [](Driver& d, const Driver::Arguments& a) {
            expectCount(a, 1, 4, "swipe", "left|right|up|down [at X Y | text|label|tag VALUE]");
            // The whole stroke as an offset. The window's y grows downward, so up is negative.
            CGPoint way;
            if (a[0] == "left") way = {-120, 0};
            else if (a[0] == "right") way = {120, 0};
            else if (a[0] == "up") way = {0, -120};
            else if (a[0] == "down") way = {0, 120};
            else fail("swipe", "expected left, right, up or down, not '" + a[0] + "'");
            CGRect b = d.window()->bounds();
            CGPoint from = target(d, a, 1, "swipe").value_or(CGPoint{CGRectGetMidX(b), CGRectGetMidY(b)});
            // The point is the middle of the stroke, not its start. A left swipe about x 160 runs
            // from 220 to 100, so a target within 60 points of the window's edge puts one end of
            // the stroke outside it.
            drag(d, {from.x - way.x / 2, from.y - way.y / 2}, {from.x + way.x / 2, from.y + way.y / 2}, 4);
        });
    driver.registerCommand("pinch", "pinch X Y SCALE  (two fingers 80 points apart about the point, spread or closed)",
                           [](Driver& d, const Driver::Arguments& a) {
                               expectCount(a, 3, 3, "pinch", "X Y SCALE");
                               CGPoint c{numberArg(a[0], "pinch", "X"), numberArg(a[1], "pinch", "Y")};
                               double scale = numberArg(a[2], "pinch", "SCALE");
                               // At 0 the fingers would end on the same point, and below 0 they
                               // would pass each other.
                               if (scale <= 0) fail("pinch", "expected a SCALE above 0");
                               auto window = d.window();
                               auto one = window->touchDown({c.x - 40, c.y});
                               auto two = window->touchDown({c.x + 40, c.y});
                               for (int i = 1; i <= 4; ++i) {
                                   passSeconds(kStepSeconds);
                                   // Half the distance between the fingers, growing or shrinking
                                   // evenly from 40. For SCALE 2 it goes 50, 60, 70, 80, so the
                                   // fingers end 160 points apart; for 0.5 it goes 35, 30, 25, 20.
                                   double half = 40 * (1 + (scale - 1) * i / 4);
                                   window->touchMove(one, {c.x - half, c.y});
                                   window->touchMove(two, {c.x + half, c.y});
                               }
                               window->touchUp(two);
                               window->touchUp(one);
                               d.settle();
                           });
    driver.registerCommand(
        "longpress",
        "longpress X Y [SECONDS] [fingers N]  or  longpress text|label|tag VALUE [SECONDS] [fingers N]  (held, then "
        "lifted; more fingers lie 40 points apart across the point)",
        [](Driver& d, const Driver::Arguments& given) {
            // A copy, because the given words are const and the trailing "fingers N" is cut off
            // below.
            Driver::Arguments a = given;
            long fingers = 1;
            // The size is tested first, since size() - 2 is unsigned and would wrap round for
            // fewer than two words.
            if (a.size() >= 2 && a[a.size() - 2] == "fingers") {
                fingers = wholeArg(a.back(), "longpress", "N");
                if (fingers < 1 || fingers > 5) fail("longpress", "expected 1 to 5 fingers");
                // Cut before the count is checked, so that a third word can only be SECONDS: "100
                // 200 2 fingers 3" leaves "100 200 2", a hold of two seconds with three fingers.
                a.resize(a.size() - 2);
            }
            expectCount(a, 2, 3, "longpress", "X Y [SECONDS] or text|label|tag VALUE [SECONDS]");
            CGPoint point;
            if (a[0] == "text" || a[0] == "label" || a[0] == "tag") {
                // Dereferencing is sound here: at least two words are present, so target either
                // returns a point or throws.
                point = *target(d, a, 0, "longpress");
            } else {
                point = {numberArg(a[0], "longpress", "X"), numberArg(a[1], "longpress", "Y")};
            }
            double seconds = a.size() == 3 ? numberArg(a[2], "longpress", "SECONDS") : 1.0;
            if (seconds < 0) fail("longpress", "expected SECONDS of 0 or more");
            auto window = d.window();
            std::vector<std::shared_ptr<UITouch>> touches;
            // Spreads the fingers evenly about the point: one lies on it, two at -20 and +20,
            // three at -40, 0 and +40. The halving is done in double, as whole-number division
            // would push an even number of fingers off centre.
            for (long i = 0; i < fingers; ++i)
                touches.push_back(window->touchDown({point.x + 40 * (double(i) - double(fingers - 1) / 2), point.y}));
            // One wait for all the fingers, begun once the last is down, so they are held
            // together.
            passSeconds(seconds);
            for (auto it = touches.rbegin(); it != touches.rend(); ++it) window->touchUp(*it);
            d.settle();
        });
    driver.registerCommand("twist", "twist X Y DEGREES  (two fingers 80 points apart about the point, turned "
                                    "clockwise by the angle; negative turns the other way)",
                           [](Driver& d, const Driver::Arguments& a) {
                               expectCount(a, 3, 3, "twist", "X Y DEGREES");
                               CGPoint c{numberArg(a[0], "twist", "X"), numberArg(a[1], "twist", "Y")};
                               double degrees = numberArg(a[2], "twist", "DEGREES");
                               // Steps of at most 20 degrees, so each move is read the short way round.
                               int steps = std::max(4, int(std::ceil(std::fabs(degrees) / 20)));
                               auto window = d.window();
                               auto one = window->touchDown({c.x - 40, c.y});
                               auto two = window->touchDown({c.x + 40, c.y});
                               for (int i = 1; i <= steps; ++i) {
                                   passSeconds(kStepSeconds);
                                   // Measured from the starting line each time rather than added
                                   // up, so rounding does not build up and the last step is the
                                   // full angle.
                                   double angle = degrees * std::numbers::pi / 180 * i / steps;
                                   double dx = 40 * std::cos(angle), dy = 40 * std::sin(angle);
                                   // The fingers stay opposite each other, 40 points from the
                                   // centre. As y grows downward, a positive angle takes the right
                                   // finger down and the left one up, which is clockwise on the
                                   // screen.
                                   window->touchMove(one, {c.x - dx, c.y - dy});
                                   window->touchMove(two, {c.x + dx, c.y + dy});
                               }
                               window->touchUp(two);
                               window->touchUp(one);
                               d.settle();
                           });
    driver.registerCommand("shake", "shake  (the device shaken)", [](Driver& d, const Driver::Arguments& a) {
        expectCount(a, 0, 0, "shake", "no arguments");
        d.window()->shake();
        d.settle();
    });
    driver.registerCommand(
        "rotate", "rotate portrait|upside-down|landscape-left|landscape-right  (the device turned)",
        [](Driver& d, const Driver::Arguments& a) {
            expectCount(a, 1, 1, "rotate", "portrait, upside-down, landscape-left or landscape-right");
            // Left unset here because each branch below either assigns it or throws.
            UIDeviceOrientation orientation;
            if (a[0] == "portrait") orientation = UIDeviceOrientation::Portrait;
            else if (a[0] == "upside-down") orientation = UIDeviceOrientation::PortraitUpsideDown;
            else if (a[0] == "landscape-left") orientation = UIDeviceOrientation::LandscapeLeft;
            else if (a[0] == "landscape-right") orientation = UIDeviceOrientation::LandscapeRight;
            else fail("rotate", "expected portrait, upside-down, landscape-left or landscape-right, not '" + a[0] + "'");
            // Sets the device's orientation only. Whether the interface has followed is what the
            // "landscape" and "upright" conditions tell.
            UIDevice::currentDevice().setOrientation(orientation);
            d.settle();
        });
    // The interface's orientation, which follows the device when the screens allow it and may turn by itself (a
    // screen that allows only some orientations appears): a journey waits for it instead of hoping it turned.
    auto interfaceIs = [](bool landscape) {
        return std::function<std::string()>([landscape]() -> std::string {
            const auto orientation = UIScreen::mainScreen()->statusBarOrientation();
            // Either landscape side will do, but "upright" accepts Portrait alone: an interface
            // upside down does not meet it.
            const bool holds = landscape ? UIInterfaceOrientationIsLandscape(orientation)
                                         : orientation == UIInterfaceOrientation::Portrait;
            if (holds) return {};
            switch (orientation) {
                case UIInterfaceOrientation::Portrait: return "the interface is upright";
                case UIInterfaceOrientation::PortraitUpsideDown: return "the interface is upside down";
                case UIInterfaceOrientation::LandscapeLeft:
                case UIInterfaceOrientation::LandscapeRight: return "the interface is landscape";
                default: return "the interface's orientation is unknown";
            }
        });
    };
    driver.registerCondition("landscape", interfaceIs(true));
    driver.registerCondition("upright", interfaceIs(false));
    driver.registerCommand("pick", "pick ROW [COMPONENT]  (the frontmost picker wheel turned to the row)",
                           [](Driver& d, const Driver::Arguments& a) {
                               expectCount(a, 1, 2, "pick", "ROW [COMPONENT]");
                               long row = wholeArg(a[0], "pick", "ROW");
                               long component = a.size() == 2 ? wholeArg(a[1], "pick", "COMPONENT") : 0;
                               auto picker = shown<UIPickerView>(d, "pick", "picker");
                               // The component is checked before the rows are asked for, since the
                               // row count is that of a component. Both count from 0, so a wheel
                               // of 3 rows takes ROW 0 to 2.
                               if (component >= picker->numberOfComponents())
                                   fail("pick", "expected a COMPONENT below " + std::to_string(picker->numberOfComponents()));
                               if (row >= picker->numberOfRowsInComponent(component))
                                   fail("pick", "expected a ROW below " +
                                                    std::to_string(picker->numberOfRowsInComponent(component)));
                               picker->selectRowByUser(row, component);
                               d.settle();
                           });
    driver.registerCommand("date", "date YYYY-MM-DD [HH:MM]  (the frontmost date picker set, on the device's clock)",
                           [](Driver& d, const Driver::Arguments& a) {
                               expectCount(a, 1, 2, "date", "YYYY-MM-DD [HH:MM]");
                               // Parsed before the picker is looked for, so a malformed date is
                               // reported even when no date picker is shown.
                               Date date = parseDate(a[0], a.size() == 2 ? a[1] : "", "date");
                               shown<UIDatePicker>(d, "date", "date picker")->setDateByUser(date);
                               d.settle();
                           });
    driver.registerCommand(
        "delete", "delete row ROW [SECTION]  (the frontmost table's row swiped and its deletion confirmed)",
        [](Driver& d, const Driver::Arguments& a) {
            expectCount(a, 2, 3, "delete", "row ROW [SECTION]");
            if (a[0] != "row") fail("delete", "expected row ROW [SECTION], not '" + a[0] + "'");
            // The path takes the section first, the reverse of the words: "delete row 3 1" means
            // section 1, row 3. Without SECTION it is section 0.
            NSIndexPath path{a.size() == 3 ? wholeArg(a[2], "delete", "SECTION") : 0, wholeArg(a[1], "delete", "ROW")};
            auto table = shown<UITableView>(d, "delete", "table");
            // The section is tested first, and the short circuit keeps the table from being asked
            // for the rows of a section it does not have.
            if (path.section >= table->numberOfSections() || path.row >= table->numberOfRowsInSection(path.section))
                fail("delete", "expected a row of the table, not row " + std::to_string(path.row) + " of section " +
                                   std::to_string(path.section));
            // Unanimated and followed by a layout before the row is measured, so that the stroke
            // is aimed at where the row lies after scrolling and not before.
            table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::None, false);
            table->layoutIfNeeded();
            auto window = d.window();
            CGPoint middle = centreInWindow(*table, table->rectForRowAtIndexPath(path), window);
            // A stroke of 120 points to the left, centred on the row like a left swipe on it; drag
            // also settles before the table is asked for the outcome.
            drag(d, {middle.x + 60, middle.y}, {middle.x - 60, middle.y}, 4);
            // Fetched after the stroke, because the check and the tap need the cell as the swipe
            // left it. Unless the table now shows the confirmation for this very row, the command
            // fails and nothing is tapped.
            auto cell = table->cellForRowAtIndexPath(path);
            if (!cell || table->indexPathForDeleteConfirmation() != path) fail("delete", "the row cannot be deleted");
            // The confirmation's rectangle is in the cell's coordinates, so it is converted from
            // the cell and not from the table.
            window->tap(centreInWindow(*cell, cell->deleteConfirmationRect(), window));
            d.settle();
        });
    driver.registerCommand("index", "index LETTER  (a title of the frontmost table's section index touched)",
                           [](Driver& d, const Driver::Arguments& a) {
                               expectCount(a, 1, 1, "index", "LETTER");
                               auto table = shown<UITableView>(d, "index", "table");
                               // Laid out first, so that the index view asked for next reflects
                               // the table's current state.
                               table->layoutIfNeeded();
                               auto strip = table->sectionIndexView();
                               if (!strip) fail("index", "the table shows no section index");
                               const auto& titles = strip->titles();
                               // The whole title must match, capitals included: "a" does not find
                               // "A". If a title occurs twice, the first is touched.
                               auto it = std::find(titles.begin(), titles.end(), a[0]);
                               if (it == titles.end()) fail("index", "expected one of the index's titles, not '" + a[0] + "'");
                               long i = long(it - titles.begin());
                               // The title's position in the list picks its rectangle in the
                               // strip, and the tap goes to the middle of that.
                               d.window()->tap(centreInWindow(*strip, strip->rectForTitleAtIndex(i), d.window()));
                               d.settle();
                           });
}

}  // namespace platform
