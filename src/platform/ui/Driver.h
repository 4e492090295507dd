#pragma once
#include <functional>
#include <iosfwd>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include "platform/Mutex.h"
#include "platform/Subscription.h"
#include "platform/ui/UIView.h"

namespace platform {

class UIWindow;
class URLNavigator;

// A failed driver command; the driver reports it with the script's name and line.
class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Drives the screens without a phone: reads commands, one a line, from a script or standard input and runs them
// on the main run loop (on the main thread), letting the loop run what is due after every command so that
// layout, drawing, animations' completions and results from other threads arrive as they would.
//
// A line is words separated by blanks; a word with blanks goes in double quotes (\" \\ \n \t inside); '#'
// starts a comment; ${NAME} is replaced by the environment variable, and an unset one is an error (a path built
// from it would silently point elsewhere). The built-in commands (usage()) find views in the key window by their
// text (a label's text, a button's title, what a field shows or its placeholder, a segment's title), their
// accessibility label or their tag, frontmost first, skipping hidden views. A secure field shows, prints and is
// found by its bullets, never by what was typed. Commands that need the application (open a URL, go back, choose a
// tab, press an alert button, scan a code) are hooks the application registers with registerCommand; a
// command nobody registered is an error. Conditions for "wait condition" are registered the same way.
//
// Standard input is read with runInput, which lets the main loop run while no line has come, so that a person
// typing commands sees the screens move on between them. There a failing command prints its error and the
// session goes on from the state reached (a typo costs one line, not the session); the exit status still says
// that a command failed.
//
// "wait notification NAME" is satisfied by a notification posted since the previous wait for that name (so a
// tap that posts at once cannot be missed) or by one posted within the time-out.
//
// In a script file the first error stops the script: "<script>:<line>: <message>" on the error stream, and run
// answers 1.
//
// "include FILE" runs the lines of another script in place (a path relative to the including script's folder),
// so that scripts share their opening steps; an error there names the included file and its line as well.
// "include FILE NAME=VALUE ..." gives the included script (and what it includes) ${NAME}, looked up before the
// environment; ${NAME:-WORDS} in a script stands for WORDS when nobody gave or set NAME, so a shared opening
// can take what differs from shop to shop.
//
// A command that acts (a tap, typed text, a gesture, a URL opened, anything that reaches the application's
// model) first waits, as a person does, until the application lets anyone act (setBeforeActing: the start-up's
// reads are in); commands that only look or wait (expect, wait, screenshot, tree, ...) run at once, so a script
// can check and picture the start screen.
class Driver {
public:
    using Arguments = std::vector<std::string>;
    using Command = std::function<void(Driver&, const Arguments&)>;
    // Whether a command acts on the screens or the application (it waits for setBeforeActing first) or only
    // looks, waits or runs the script (it never does).
    enum class Kind { Acts, Looks };

    explicit Driver(std::ostream& out, std::ostream& err);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    void registerCommand(const std::string& name, std::string usage, Command command, Kind kind = Kind::Acts);
    // A command that only tests use (changing a test server, checking a test's state); help lists these apart.
    void registerTestCommand(const std::string& name, std::string usage, Command command, Kind kind = Kind::Acts);
    // The commands that act on the application's controllers, which an application registers when it shows
    // its screens through the navigator: "open" (an application URL; a URL that opens nothing is an error
    // naming it as not available), "back" (pops the top navigation stack, else dismisses what is presented),
    // "tab" (by index or title), "alert" (presses a button of the alert or action sheet on top, by title or
    // index) and "scan" (an image file or a typed code, to the code reader running now).
    void registerApplicationCommands(URLNavigator& navigator);
    // What the application is still busy with before a URL it is sent is shown and stays shown (start-up, a sync
    // that rebuilds the screens), empty when it is ready: "open" waits for it, and fails naming it after the
    // time-out, so that a URL is never opened into screens about to be replaced (a URL only the catch-all route
    // takes, or none, does not wait).
    void setReadiness(std::function<std::string()> busyWith) { readiness_ = std::move(busyWith); }
    // What the application still does before anyone may act on it, empty once nothing: the start-up's reads,
    // which the start screen waits for before it hands over, so a person never reaches the main screens, a sync
    // or the favourites before they are in. Every command of Kind::Acts runs the main loop until this is empty
    // (never on a thread of its own, never by sleeping) and fails after the default time-out naming what it
    // waited for; a command acting earlier would make the main thread wait on the stores.
    void setBeforeActing(std::function<std::string()> waitingFor) { beforeActing_ = std::move(waitingFor); }
    void registerCondition(const std::string& name, std::function<bool()> condition);
    // A condition that says what it is still waiting for (empty when it holds); a wait that times out names it.
    void registerCondition(const std::string& name, std::function<std::string()> pending);
    bool hasCommand(const std::string& name) const { return commands_.count(name) > 0; }
    // One line per command: its usage; the test-only commands follow under a heading of their own.
    std::string usage() const;

    // Runs the script; 0 when every command succeeded, else 1 after reporting the error.
    int runFile(const std::string& path);
    int run(std::istream& in, const std::string& name);
    // Runs the commands read from a file descriptor (standard input), running the main loop while it waits for
    // the next line; ends at the end of the input. A failed command is reported and the next line runs; 1 when
    // any failed.
    int runInput(int fd, const std::string& name);
    // Runs one line (throws DriverError).
    void runLine(const std::string& line);

    // How long waits last without a time-out of their own (seconds of the main loop's clock).
    double defaultTimeout() const { return defaultTimeout_; }
    void setDefaultTimeout(double seconds) { defaultTimeout_ = seconds; }
    std::ostream& out() { return out_; }

    // The helpers of commands.
    // The words of a line, its ${NAME} taken from the environment.
    static Arguments split(const std::string& line);
    // A word that is a finite number as a whole ("12", "-0.5", "1e3"); none for anything else ("12px", "nan",
    // "1e999"). Every command reads its numbers through it and words its own error.
    static std::optional<double> parseNumber(const std::string& word);
    // The window the commands act on (the key window); an error without one.
    std::shared_ptr<UIWindow> window() const;
    // The view found by "text", "label" or "tag" and the value; none when there is none.
    std::shared_ptr<UIView> find(const std::string& by, const std::string& value, CGPoint* tapPoint = nullptr) const;
    // The view a tap by "text", "label", "tag" or "button" and the value presses, and the point it is touched at:
    // the frontmost one seen that a touch there reaches (not one under a view laid over it that takes the touch,
    // such as the waiting overlay or a sheet). An error naming what was found instead when none is reached, or
    // naming each when several are (a person could not tell which is meant; a button's own title label is the
    // button).
    std::shared_ptr<UIView> findToTap(const std::string& by, const std::string& value, CGPoint& tapPoint) const;
    // Lets the main loop run what is due and then the layout and drawing pass.
    void settle();
    // Runs the main loop until the predicate holds; an error naming what was awaited after the time-out.
    void waitFor(const std::function<bool()>& predicate, double timeout, const std::string& what);
    // The view tree of the window: one line per view, indented by depth, with class, frame, tag, text and
    // accessibility label.
    static std::string describeTree(const UIView& root);
    // The text the driver finds a view by (empty when it has none).
    static std::string textOf(const UIView& view);

private:
    struct Match {
        std::shared_ptr<UIView> view;
        CGPoint point;  // where it is touched, in window points
    };
    // Every view seen that the value names, frontmost first; `all` false stops at the first.
    std::vector<Match> matches(const std::string& by, const std::string& value, bool all) const;
    struct Entry {
        std::string usage;
        Command command;
        bool testOnly = false;
        Kind kind = Kind::Acts;
    };
    void registerBuiltins();
    // The line with its ${NAME} replaced: by the innermost include that gave NAME, else the environment.
    std::string expand(const std::string& line) const;
    static Arguments splitWords(const std::string& line);
    void addView(const Arguments& args);
    // Runs one line of a script and reports its error as "<name>:<number>: ..."; false on an error.
    bool runNumberedLine(const std::string& line, const std::string& name, size_t number);
    std::map<std::string, Entry> commands_;
    struct Condition {
        std::function<std::string()> pending;  // empty when it holds
        bool explains = false;                 // whether what it answers says what is awaited
    };
    std::map<std::string, Condition> conditions_;
    std::function<std::string()> readiness_;
    std::function<std::string()> beforeActing_;
    // Runs the main loop until beforeActing_ is empty; a DriverError naming the command and what it waited for
    // after the default time-out.
    void waitBeforeActing(const std::string& command);
    // The script files being run, the innermost (an included one) last: "include" finds a file next to it.
    std::vector<std::string> scripts_;
    // How many openings of each URL "wait opened" has taken.
    std::map<std::string, size_t> openedAwaited_;
    // " (the application is busy: ...)" while the readiness says so, else empty.
    std::string busyWith() const;
    // The variables each running include gave its script, the innermost last.
    std::vector<std::map<std::string, std::string>> variables_;
    std::shared_ptr<UIWindow> ownWindow_;
    // Notifications seen and not yet awaited, by name (posted from any thread).
    platform::Mutex seenMutex_;
    std::map<std::string, int> seen_ SC_GUARDED_BY(seenMutex_);
    platform::Subscription allNotifications_;  // counts into seen_; ends first, before seen_ goes
    std::ostream& out_;
    std::ostream& err_;
    double defaultTimeout_ = 10;
};

}  // namespace platform
