#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "platform/Object.h"
#include "shell/ProcessorStack.h"

namespace platform {
class UIViewController;
class UINavigationController;
}  // namespace platform

// The base of every screen flow (a processor): a sequence of numbered states, each normally shown by one screen,
// that ends by returning to where it began. A flow starts pushed onto an existing navigation controller or
// presented modally in a navigation controller of its own, moves on (pushed or presented), goes back (to the
// previous screen or to a given state), aborts, or undoes everything and rebuilds the interface. Moves back are
// turned into undo instructions by the ProcessorStack and carried out here.
//
// A concrete processor says which screen (viewControllerForState) and which navigation controller belong to a
// state, which moves are animated, and what starting and moving on mean for it (startWithTransitionType,
// nextWithTransitionType; a subclass that overrides the start hook adds `using CommonProcessor::startWithTransitionType;`
// so that the form with a previous processor stays visible). A flow started by another processor is undone together with that one's by abort and
// reloadUI; the link (not owned) is dropped by that undo.
//
// Main thread only.
class CommonProcessor : public platform::Object {
public:
    static constexpr uint32_t kNoState = ProcessorStack::kNoState;

    CommonProcessor();
    ~CommonProcessor() override;

    // The one processor of a class ("AppStartProcessor", "SyncProcessor"), made on the first call, under a lock,
    // through the class registry's override lookup (so "CustomSyncProcessor" takes the place of
    // "SyncProcessor"); none when no such class is registered.
    static std::shared_ptr<CommonProcessor> instanceNamed(const std::string& className);
    // Forgets every instance (tests).
    static void resetInstances();

    // ---- Moves
    // Starts the flow in `state`: modal in a new navigation controller presented by the top-most presented
    // screen, or pushed onto the navigation controller handed in (setNavigationController). A screen, presenter
    // or navigation controller that is missing leaves the stack as it was and shows nothing.
    void startWithState(uint32_t state, bool modal);
    // Pushes the state's screen onto the current navigation controller.
    void nextState(uint32_t state);
    // With `modal` the state's screen is presented in a new navigation controller by the screen of the topmost
    // entry that has one.
    void nextState(uint32_t state, bool modal);
    // One screen back; from the start state, the end of the flow.
    void back();
    // Back to the topmost entry of that state that has a screen; a state not on the stack ends the flow.
    void backToState(uint32_t state);
    // Undoes the whole flow and that of the processor that started it.
    void abort();
    // Undoes the flow without animation and starts again in `state`; nothing starts on an idle processor.
    void abortAndStartWithState(uint32_t state, bool modal,
                                std::shared_ptr<platform::UINavigationController> navigationController);
    // Undoes all flows without animation and asks the application to rebuild its interface.
    void reloadUI();

    // Remembers `processor` as the one whose flow is undone together with this one, then starts.
    void startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController> navigationController,
                                 const std::shared_ptr<CommonProcessor>& processor);
    // The type is not used.
    virtual void backWithTransitionType(uint32_t type);
    virtual void abortWithTransitionType(uint32_t type);

    // The navigation controller for the next start; forgotten when the start has run.
    const std::shared_ptr<platform::UINavigationController>& navigationController() const { return navigationController_; }
    void setNavigationController(std::shared_ptr<platform::UINavigationController> navigation) {
        navigationController_ = std::move(navigation);
    }
    uint32_t state() const { return stack_.state(); }
    bool isInStartState() const { return stack_.isInStartState(); }
    ProcessorStack& processorStack() { return stack_; }
    std::shared_ptr<CommonProcessor> previousProcessor() const { return previousProcessor_.lock(); }

    // ---- Hooks of a concrete flow
    virtual std::shared_ptr<platform::UIViewController> viewControllerForState(uint32_t state) = 0;
    // A new plain navigation controller.
    virtual std::shared_ptr<platform::UINavigationController> navigationControllerForState(uint32_t state);
    virtual void startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController> navigationController) = 0;
    virtual void nextWithTransitionType(uint32_t type) = 0;
    // Whether the moves into and out of a state are animated; all true by default.
    virtual bool presentModalViewControllerAnimatedForState(uint32_t state) { (void)state; return true; }
    virtual bool pushViewControllerAnimatedForState(uint32_t state) { (void)state; return true; }
    virtual bool popToViewControllerAnimatedForState(uint32_t state) { (void)state; return true; }
    virtual bool dismissNavigationControllerAnimatedForState(uint32_t state) { (void)state; return true; }

    // ---- Move primitives
    virtual void pushViewController(const std::shared_ptr<platform::UIViewController>& controller,
                                    const std::shared_ptr<platform::UINavigationController>& navigation, uint32_t state);
    virtual void popToViewController(const std::shared_ptr<platform::UIViewController>& controller,
                                     const std::shared_ptr<platform::UINavigationController>& navigation, uint32_t fromState);
    // Puts the screen into the navigation controller (not animated), then the presenting screen presents it.
    virtual void presentModalViewController(const std::shared_ptr<platform::UIViewController>& controller,
                                            const std::shared_ptr<platform::UIViewController>& presenting,
                                            const std::shared_ptr<platform::UINavigationController>& navigation,
                                            uint32_t state);
    virtual void dismissNavigationController(const std::shared_ptr<platform::UINavigationController>& navigation,
                                             uint32_t fromState);

    // ---- Undo
    // The undo instructions of this flow and of the chain of processors that started it, appended to `list`
    // when one is given; the chain is dropped.
    ProcessorControllers popAllWithProcessorControllers(ProcessorControllers* list);
    // Carries the instructions out: one is done as the hooks of `fromState` say; of several, every navigation
    // controller but the last gets a modal dismissal without animation and the last is done without animation.
    void handleProcessorControllers(const ProcessorControllers& list, uint32_t fromState);

protected:
    // The top-most presented screen of the application (the navigator of the installed application delegate).
    virtual std::shared_ptr<platform::UIViewController> topPresentingViewController();
    // Asks the application to rebuild its interface.
    virtual void applicationReloadUI();

private:
    void removeSingleProcessorController(const ProcessorController& record, uint32_t fromState);
    // Dismisses every record's navigation controller but the last (without animation); answers the last.
    static std::shared_ptr<ProcessorController> dismissAllButLast(ProcessorControllers list);

    ProcessorStack stack_;
    std::shared_ptr<platform::UINavigationController> navigationController_;
    std::weak_ptr<CommonProcessor> previousProcessor_;
};
