#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/Object.h"

namespace platform {
class UIViewController;
class UINavigationController;
}  // namespace platform

// One undo instruction of a screen flow: go back to a screen of a navigation controller, or, without a screen,
// dismiss the navigation controller.
class ProcessorController : public platform::Object {
public:
    ProcessorController(std::shared_ptr<platform::UIViewController> viewController,
                        std::shared_ptr<platform::UINavigationController> navigationController)
        : viewController_(std::move(viewController)), navigationController_(std::move(navigationController)) {}

    const std::shared_ptr<platform::UIViewController>& viewController() const { return viewController_; }
    const std::shared_ptr<platform::UINavigationController>& navigationController() const { return navigationController_; }
    // "<ProcessorController: 0x..> viewController=<..> navigationController=<..>".
    virtual std::string description() const;

private:
    std::shared_ptr<platform::UIViewController> viewController_;
    std::shared_ptr<platform::UINavigationController> navigationController_;
};

using ProcessorControllers = std::vector<std::shared_ptr<ProcessorController>>;

// A state a flow has visited, with the screen that shows it (none for a waiting state) and its navigation
// controller.
class ProcessorState : public ProcessorController {
public:
    ProcessorState(uint32_t state, std::shared_ptr<platform::UIViewController> viewController,
                   std::shared_ptr<platform::UINavigationController> navigationController)
        : ProcessorController(std::move(viewController), std::move(navigationController)), state_(state) {}
    uint32_t state() const { return state_; }
    std::string description() const override;

private:
    uint32_t state_;
};

// The states a screen flow has visited, oldest first, and the rules that turn a move back into undo
// instructions (ProcessorController records, in the order they are to be carried out).
//
// The current entry's state and navigation controller are copied into the stack; state kNoState means no flow
// runs. Entries without a screen (waiting states) are skipped by every move back. When the moves back reach the
// first entry the flow ends (handleLast): a pushed flow returns to the screen that was on top when it began, a
// modal one dismisses its navigation controller, and the stack is empty again. Main thread only.
class ProcessorStack : public platform::Object {
public:
    static constexpr uint32_t kNoState = 0xFFFFFFFFu;

    uint32_t state() const { return state_; }
    void setState(uint32_t state) { state_ = state; }
    const std::shared_ptr<platform::UIViewController>& topViewController() const { return topViewController_; }
    void setTopViewController(std::shared_ptr<platform::UIViewController> controller) { topViewController_ = std::move(controller); }
    const std::shared_ptr<platform::UINavigationController>& navigationController() const { return navigationController_; }
    void setNavigationController(std::shared_ptr<platform::UINavigationController> navigation) {
        navigationController_ = std::move(navigation);
    }
    const std::vector<std::shared_ptr<ProcessorState>>& entries() const { return stack_; }

    // True while fewer than two entries are on the stack.
    bool isInStartState() const { return stack_.size() < 2; }
    // Removes every entry; no entry is current.
    void empty();
    // empty(), then remembers the screen (or none) as the one a pushed flow returns to.
    void resetWithTopViewController(std::shared_ptr<platform::UIViewController> controller);
    // Makes the topmost entry current, or none when the stack is empty.
    void resetState();
    void pushState(uint32_t state, std::shared_ptr<platform::UIViewController> viewController,
                   std::shared_ptr<platform::UINavigationController> navigationController);
    // With the current navigation controller.
    void pushState(uint32_t state, std::shared_ptr<platform::UIViewController> viewController);
    // The screen of the topmost entry that has one, or none.
    std::shared_ptr<platform::UIViewController> presentingViewController() const;

    // One screen back (over waiting states); from the first entry, the end of the flow.
    ProcessorControllers pop();
    // Back to the topmost entry of `state` that has a screen; when there is none, the end of the flow.
    ProcessorControllers popToState(uint32_t state);
    // The whole flow; a pushed flow ends on the screen it began on.
    ProcessorControllers popAll();
    // The whole flow, appended to `list`; ends with the dismissal of the current navigation controller, also for
    // a pushed flow (the caller undoes more than this flow).
    ProcessorControllers& popAllWithProcessorControllers(ProcessorControllers& list);
    // Ends the flow: the return to the first screen or the dismissal, then an empty stack.
    ProcessorControllers& handleLast(ProcessorControllers& list);

private:
    void applyProcessorState(const std::shared_ptr<ProcessorState>& entry);
    void popAllInto(ProcessorControllers& list);

    std::vector<std::shared_ptr<ProcessorState>> stack_;
    uint32_t state_ = kNoState;
    std::shared_ptr<platform::UIViewController> topViewController_;
    std::shared_ptr<platform::UINavigationController> navigationController_;
};
