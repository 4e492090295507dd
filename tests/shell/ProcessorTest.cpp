// Screen-flow processors: the undo instructions of every move back as a table, and the moves carried out on real
// navigation controllers in a window (pushed and modal flows, waiting states, a flow started by another).
#include <gtest/gtest.h>
#include <map>
#include "platform/RunLoop.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "shell/CommonProcessor.h"
#include "shell/ProcessorStack.h"
#include "shell/ZDRNavigationController.h"

using namespace platform;

namespace {

// A screen known by its name, so that expectations and failure messages can be written with names
// instead of pointers.
class Named : public UIViewController {
public:
    explicit Named(std::string n) : name(std::move(n)) {}
    std::string name;
};

// Gives "-" for no screen, the same sign the table uses for a waiting state, and "?" for a
// controller that is not a Named.
std::string nameOf(const std::shared_ptr<UIViewController>& c) {
    if (!c) return "-";
    if (auto named = std::dynamic_pointer_cast<Named>(c)) return named->name;
    return "?";
}

// ---- The stack's rules as a table

// A stack is written as entries "state:screen@navigation" (screen "-" for a waiting state), and an optional top
// screen of a pushed flow; records as "screen@navigation".
struct StackCase {
    // Also becomes part of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    const char* top;                     // "" for a modal flow
    std::vector<const char*> entries;    // oldest first
    const char* operation;               // "pop", "popToState N", "popAll", "popAllWith"
    // Expected undo steps in the order they are to be carried out. A named screen means going back
    // to it within that navigation controller; "-" means dismissing the navigation controller.
    std::vector<std::string> records;
    int stateAfter;                      // -1: idle
};

// Turns the names of the table into objects and back. Each name gives the same object every time
// within one test, which matters because the stack's rules depend on whether two entries share a
// navigation controller.
class Fixtures {
public:
    std::shared_ptr<UIViewController> screen(const std::string& n) {
        if (n == "-") return nullptr;
        // The reference points into the map, so filling an empty slot also stores the new screen
        // for the next request.
        auto& s = screens[n];
        if (!s) s = std::make_shared<Named>(n);
        return s;
    }
    std::shared_ptr<UINavigationController> navigation(const std::string& n) {
        auto& s = navigations[n];
        if (!s) s = std::make_shared<UINavigationController>();
        return s;
    }
    // Finds the navigation controller's name by comparing pointers; one that this fixture did not
    // make, or a null one, reads "none".
    std::string describe(const ProcessorController& record) {
        std::string nav = "none";
        for (auto& [n, c] : navigations)
            if (c == record.navigationController()) nav = n;
        return nameOf(record.viewController()) + "@" + nav;
    }
    std::map<std::string, std::shared_ptr<UIViewController>> screens;
    std::map<std::string, std::shared_ptr<UINavigationController>> navigations;
};

// With three navigation controllers N, M and L on the stack, going back to state 0 gives "-@L" and
// then "-@M": the last one opened is dismissed first, and N needs no step because A is still its
// screen. A waiting entry is no place to land on: "popToState 1" with "1:-@N" ends the flow and
// returns to T. popAllWith differs from popAll for a pushed flow, giving "-@N" where popAll gives
// "T@N".
const StackCase kStackCases[] = {
    {"PopToPreviousScreen", "T", {"0:A@N", "1:B@N"}, "pop", {"A@N"}, 0},
    {"PopOverWaitingState", "T", {"0:A@N", "1:-@N", "2:C@N"}, "pop", {"A@N"}, 0},
    {"PopIntoAnotherNavigationDismisses", "", {"0:A@N", "1:B@M"}, "pop", {"-@M"}, 0},
    {"PopFromStartOfPushedFlowReturnsToTop", "T", {"0:A@N"}, "pop", {"T@N"}, -1},
    {"PopFromStartOfModalFlowDismisses", "", {"0:A@N"}, "pop", {"-@N"}, -1},
    {"PopOverOnlyWaitingStatesEndsFlow", "", {"0:-@N", "1:-@N"}, "pop", {"-@N"}, -1},
    {"PopToStateOnStack", "T", {"0:A@N", "1:B@N", "2:C@N"}, "popToState 0", {"A@N"}, 0},
    {"PopToStateWithinOneNavigationAboveAnother", "", {"0:A@N", "1:B@M", "2:C@M", "3:D@M"}, "popToState 0", {"-@M"}, 0},
    {"PopToStateAcrossThreeNavigations", "", {"0:A@N", "1:B@M", "2:C@L"}, "popToState 0", {"-@L", "-@M"}, 0},
    {"PopToStateSkipsWaitingEntryOfThatState", "T", {"0:A@N", "1:-@N", "2:C@N"}, "popToState 1", {"T@N"}, -1},
    {"PopToStateNotOnStackEndsFlow", "T", {"0:A@N", "1:B@N"}, "popToState 7", {"T@N"}, -1},
    {"PopAllPushedReturnsToTop", "T", {"0:A@N", "1:B@N", "2:C@N"}, "popAll", {"T@N"}, -1},
    {"PopAllModalTwoNavigations", "", {"0:A@N", "1:B@M"}, "popAll", {"-@M", "-@N"}, -1},
    {"PopAllWithPushedFlowDismisses", "T", {"0:A@N", "1:B@N"}, "popAllWith", {"-@N"}, -1},
    {"PopAllWithModalTwoNavigations", "", {"0:A@N", "1:B@M"}, "popAllWith", {"-@M", "-@N"}, -1},
    {"PopOnEmptyStackGivesNothing", "", {}, "pop", {}, -1},
};

// Makes GoogleTest print the case's name instead of its raw bytes. It is found through the
// argument's type, so it has to stay in the namespace of StackCase.
void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

// Runs one test per row of the table, each with its own stack and fixtures.
class ProcessorStackTable : public ::testing::TestWithParam<StackCase> {};

TEST_P(ProcessorStackTable, UndoInstructions) {
    const auto& c = GetParam();
    Fixtures f;
    ProcessorStack stack;
    // An empty name becomes a null top screen, which is how the stack is told that the flow is
    // modal.
    stack.resetWithTopViewController(*c.top ? f.screen(c.top) : nullptr);
    for (std::string entry : c.entries) {
        // For "1:B@M" the colon is at 1 and the at sign at 3, so the state is "1", the screen is
        // the 3 - 1 - 1 = 1 character from position 2, "B", and the navigation is "M". An entry
        // needs both signs.
        auto colon = entry.find(':'), at = entry.find('@');
        stack.pushState(std::stoul(entry.substr(0, colon)), f.screen(entry.substr(colon + 1, at - colon - 1)),
                        f.navigation(entry.substr(at + 1)));
    }
    std::string op = c.operation;
    ProcessorControllers records;
    // The last branch takes anything that is not one of the three exact names. "popToState " has
    // 11 characters, so for "popToState 7" the number starts at position 11.
    if (op == "pop") records = stack.pop();
    else if (op == "popAll") records = stack.popAll();
    else if (op == "popAllWith") stack.popAllWithProcessorControllers(records);
    else records = stack.popToState(std::stoul(op.substr(11)));
    std::vector<std::string> got;
    // Compared as text, so a mismatch shows lines like "A@N" and not addresses.
    for (auto& r : records) got.push_back(f.describe(*r));
    EXPECT_EQ(got, c.records);
    // The stack's state is unsigned, so -1 in the table becomes the largest 32-bit value, which
    // stands for idle.
    EXPECT_EQ(stack.state(), static_cast<uint32_t>(c.stateAfter));
    // A finished flow must leave nothing behind: a top screen or navigation controller kept from
    // it would leak into the next flow on the same stack.
    if (c.stateAfter == -1) {
        EXPECT_TRUE(stack.entries().empty());
        EXPECT_EQ(stack.navigationController(), nullptr);
        EXPECT_EQ(stack.topViewController(), nullptr);
    }
}

// The generator puts the case's name in place of a running number, so a single row can be picked
// with a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessorStackTable, ::testing::ValuesIn(kStackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks what the stack answers between moves: inherited navigation controllers, the presenting
// screen, the reset of the state and the text of an entry.
TEST(ProcessorStack, EntriesAndDescriptions) {
    ProcessorStack stack;
    EXPECT_EQ(stack.state(), ProcessorStack::kNoState);
    // An empty stack counts as being in the start state too, not only one with a single entry.
    EXPECT_TRUE(stack.isInStartState());
    auto nav = std::make_shared<UINavigationController>();
    auto a = std::make_shared<Named>("A");
    stack.pushState(3, a, nav);
    stack.pushState(4, nullptr);  // the current navigation controller
    EXPECT_EQ(stack.entries()[1]->navigationController(), nav);
    EXPECT_FALSE(stack.isInStartState());
    // The last entry is waiting and has no screen, so the answer comes from the entry below it.
    EXPECT_EQ(stack.presentingViewController(), a);
    // The state can be set apart from the entries; resetState() brings it back to that of the last
    // entry, here from 9 to 4.
    stack.setState(9);
    stack.resetState();
    EXPECT_EQ(stack.state(), 4u);
    auto text = stack.entries()[0]->description();
    // Addresses differ from run to run, so only the fixed text around them is checked; rfind with
    // position 0 matches at the very start or not at all.
    EXPECT_EQ(text.rfind("<ProcessorState: 0x", 0), 0u) << text;
    EXPECT_NE(text.find(" viewController=<Named: 0x"), std::string::npos) << text;
    EXPECT_NE(text.find(" navigationController=<UINavigationController: 0x"), std::string::npos) << text;
    EXPECT_NE(text.find(" state=3"), std::string::npos) << text;
    // A command and not a question: it clears the stack, after which the state is idle again.
    stack.empty();
    EXPECT_EQ(stack.state(), ProcessorStack::kNoState);
}

// ---- Processors on real navigation controllers

class TestProcessor : public CommonProcessor {
public:
    using CommonProcessor::startWithTransitionType;
    // A state listed in waiting has no screen. Otherwise a new screen named after the state is
    // made on every call, and made keeps the latest one for that state.
    std::shared_ptr<UIViewController> viewControllerForState(uint32_t state) override {
        if (waiting.count(state)) return nullptr;
        auto screen = std::make_shared<Named>("S" + std::to_string(state));
        made[state] = screen;
        return screen;
    }
    // Makes a new one per call and keeps them in order of creation, so navigations[0] belongs to
    // the first modal step and navigations[1] to the second.
    std::shared_ptr<UINavigationController> navigationControllerForState(uint32_t) override {
        auto navigation = std::make_shared<ZDRNavigationController>();
        navigations.push_back(navigation);
        return navigation;
    }
    // The transition type serves directly as the first state. The navigation controller has to be
    // set beforehand because startWithState() does not take one.
    void startWithTransitionType(uint32_t type, std::shared_ptr<UINavigationController> navigation) override {
        setNavigationController(std::move(navigation));
        startWithState(type, modalStart);
    }
    void nextWithTransitionType(uint32_t type) override { nextState(type); }
    // With animation off for all four kinds of move, the tests can look at the screens right after
    // a call without turning a run loop.
    bool presentModalViewControllerAnimatedForState(uint32_t) override { return false; }
    bool pushViewControllerAnimatedForState(uint32_t) override { return false; }
    bool popToViewControllerAnimatedForState(uint32_t) override { return false; }
    bool dismissNavigationControllerAnimatedForState(uint32_t) override { return false; }
    // The screen a modal start is presented from; a test sets it to null to have none.
    std::shared_ptr<UIViewController> topPresentingViewController() override { return presenter; }
    void applicationReloadUI() override { ++reloads; }

    // States that have no screen at the moment; a test may change the set between two moves.
    std::set<uint32_t> waiting;
    bool modalStart = false;
    std::shared_ptr<UIViewController> presenter;
    std::map<uint32_t, std::shared_ptr<UIViewController>> made;
    std::vector<std::shared_ptr<UINavigationController>> navigations;
    int reloads = 0;
};

// A window with a navigation controller on the screen "home", and an idle processor whose modal
// flows start from that controller. A flow undone completely must lead back to "home" alone.
class ProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        rootNavigation = UINavigationController::withRoot(home);
        window->setRootViewController(rootNavigation);
        window->makeKeyAndVisible();
        processor->presenter = rootNavigation;
    }
    // Lists the root navigation controller's screens from the bottom up; presented controllers do
    // not appear here.
    std::vector<std::string> stackNames() const {
        std::vector<std::string> names;
        for (auto& c : rootNavigation->viewControllers()) names.push_back(nameOf(c));
        return names;
    }
    std::shared_ptr<Named> home = std::make_shared<Named>("home");
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> rootNavigation;
    std::shared_ptr<TestProcessor> processor = std::make_shared<TestProcessor>();
};

TEST_F(ProcessorTest, PushedFlowForwardAndBackToTheScreenItBeganOn) {
    processor->startWithTransitionType(0, rootNavigation);
    EXPECT_EQ(processor->navigationController(), nullptr);  // forgotten after the start
    // State 1 now gives no screen, so the following nextState(1) must neither change the state nor
    // add an entry.
    processor->waiting = {1};
    processor->nextState(1);  // no screen: the stack stays as it was
    EXPECT_EQ(processor->state(), 0u);
    // Put on the stack by hand because nextState() has just been shown to record nothing without a
    // screen.
    processor->processorStack().pushState(1, nullptr);  // a waiting state
    processor->waiting.clear();
    processor->nextState(2);
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"home", "S0", "S2"}));
    // The entries are 0 with S0, 1 without a screen and 2 with S2. One step back drops the last
    // two and lands on S0.
    processor->back();  // over the waiting state
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"home", "S0"}));
    EXPECT_EQ(processor->state(), 0u);
    EXPECT_TRUE(processor->isInStartState());
    // S0 is the first screen of the flow, so this step leaves the flow and returns to the screen
    // that was on top before it started.
    processor->back();
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"home"}));
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
}

TEST_F(ProcessorTest, PushedStartWithoutNavigationShowsNothing) {
    // A pushed flow has nowhere to go without a navigation controller, so it must stay idle and
    // leave no entry behind.
    processor->startWithTransitionType(0, nullptr);
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
    EXPECT_TRUE(processor->processorStack().entries().empty());
}

TEST_F(ProcessorTest, ModalFlowWithModalNextStateAndBackDismisses) {
    processor->modalStart = true;
    // A modal start needs no navigation controller from the caller: it takes one from
    // navigationControllerForState() and presents it from the presenter.
    processor->startWithTransitionType(0, nullptr);
    ASSERT_EQ(processor->navigations.size(), 1u);
    auto first = processor->navigations[0];
    EXPECT_EQ(rootNavigation->presentedViewController(), first);
    processor->nextState(1, true);  // presented by the screen of state 0
    ASSERT_EQ(processor->navigations.size(), 2u);
    EXPECT_EQ(first->presentedViewController(), processor->navigations[1]);
    // The two controllers are stacked by presentation, so each step back removes one: first the
    // second controller, with the first still in sight, then the first, which ends the flow.
    processor->back();
    EXPECT_EQ(first->presentedViewController(), nullptr);
    EXPECT_EQ(rootNavigation->presentedViewController(), first);
    processor->back();
    EXPECT_EQ(rootNavigation->presentedViewController(), nullptr);
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
}

TEST_F(ProcessorTest, ModalStartWithoutPresenterShowsNothing) {
    processor->modalStart = true;
    // The modal counterpart of a pushed start without navigation: nothing to present from, so no
    // state is entered.
    processor->presenter = nullptr;
    processor->startWithTransitionType(0, nullptr);
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
    EXPECT_EQ(rootNavigation->presentedViewController(), nullptr);
}

TEST_F(ProcessorTest, ModalNextStateWithoutAnyScreenStaysAsItWas) {
    // The only entry is a waiting one, so no screen on the stack could present the next state. The
    // move must be dropped whole, leaving state 0 and one entry.
    processor->processorStack().pushState(0, nullptr, rootNavigation);
    processor->nextState(1, true);
    EXPECT_EQ(processor->state(), 0u);
    EXPECT_EQ(processor->processorStack().entries().size(), 1u);
}

TEST_F(ProcessorTest, BackToStateAcrossModalNavigations) {
    processor->startWithTransitionType(0, rootNavigation);
    processor->nextState(1);
    // State 2 opens a navigation controller of its own and state 3 follows on top of it. Going
    // back to state 1 therefore has to dismiss that controller, while S1 is still the top screen
    // below and must not be popped.
    processor->nextState(2, true);
    processor->nextState(3);
    processor->backToState(1);
    EXPECT_EQ(rootNavigation->presentedViewController(), nullptr);
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"home", "S0", "S1"}));
    EXPECT_EQ(processor->state(), 1u);
}

// A flow started by another processor is undone with it; the link is dropped by the undo.
TEST_F(ProcessorTest, AbortUndoesThePreviousProcessorsFlowToo) {
    // The earlier flow has pushed S0 and S1 onto the root navigation controller before the second
    // flow is presented over it, so undoing only the second would leave "home", "S0", "S1".
    auto previous = std::make_shared<TestProcessor>();
    previous->presenter = rootNavigation;
    previous->startWithTransitionType(0, rootNavigation);
    previous->nextState(1);
    processor->modalStart = true;
    processor->presenter = rootNavigation;
    // This overload with a previous processor comes from the base class; the using declaration in
    // TestProcessor keeps it from being hidden by the two-argument override.
    processor->startWithTransitionType(5, nullptr, previous);
    EXPECT_EQ(processor->previousProcessor(), previous);
    ASSERT_EQ(rootNavigation->presentedViewController(), processor->navigations[0]);
    processor->abort();
    EXPECT_EQ(rootNavigation->presentedViewController(), nullptr);
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"home"}));
    EXPECT_EQ(previous->state(), CommonProcessor::kNoState);
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
    EXPECT_EQ(processor->previousProcessor(), nullptr);
}

TEST_F(ProcessorTest, ReloadUIUndoesAllFlowsAndAsksForARebuild) {
    processor->modalStart = true;
    processor->startWithTransitionType(0, nullptr);
    // Two presented controllers are open at this point, so the reload has to undo more than one
    // level, yet may ask for a rebuild only once.
    processor->nextState(1, true);
    processor->reloadUI();
    EXPECT_EQ(rootNavigation->presentedViewController(), nullptr);
    EXPECT_EQ(processor->reloads, 1);
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
}

TEST_F(ProcessorTest, AbortAndStartOnIdleProcessorStartsNothing) {
    // Restarting needs a running flow: on an idle processor the call does nothing, even with a
    // usable navigation controller.
    processor->abortAndStartWithState(0, false, rootNavigation);
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"home"}));
    // A running pushed flow is undone and started again in the new state.
    processor->startWithTransitionType(0, rootNavigation);
    processor->nextState(1);
    // S0 and S1 are taken off before S4 is pushed, so the new flow begins on "home" and not on top
    // of the old screens.
    processor->abortAndStartWithState(4, false, rootNavigation);
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"home", "S4"}));
    EXPECT_EQ(processor->state(), 4u);
}

// Notes each navigation controller that reports its disappearance, so both the number of calls and
// the sender can be checked. The pointers are for comparison only and own nothing.
class DisappearanceListener : public ZDRNavigationControllerDelegate {
public:
    void navigationControllerDissapeard(ZDRNavigationController& navigation) override { told.push_back(&navigation); }
    std::vector<ZDRNavigationController*> told;
};

TEST_F(ProcessorTest, NavigationControllerTellsItsDelegateWhenItDisappeared) {
    auto navigation = std::make_shared<ZDRNavigationController>();
    auto listener = std::make_shared<DisappearanceListener>();
    navigation->setZdrDelegate(listener);
    EXPECT_FALSE(navigation->disablesAutomaticKeyboardDismissal());
    navigation->pushViewController(std::make_shared<Named>("X"), false);
    rootNavigation->presentViewController(navigation, false);
    // Being presented must not count as disappearing; the delegate hears nothing until the
    // dismissal.
    EXPECT_TRUE(listener->told.empty());
    // Asked of the presented controller itself, not of the one presenting it; the delegate must be
    // told exactly once.
    navigation->dismissViewController(false);
    ASSERT_EQ(listener->told.size(), 1u);
    EXPECT_EQ(listener->told[0], navigation.get());
}

}  // namespace
