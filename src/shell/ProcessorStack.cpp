/*
 * Keeps the visited states of a flow and produces the undo records for moving back through them.
 * The state and navigation controller of the current entry are mirrored in members, and the moves
 * back depend on that: after an entry is removed, the mirror still holds its navigation controller
 * and can be compared with that of the entry beneath. The mirror is therefore updated after the
 * comparison. The loops stop at one remaining entry, and the end of the flow is then recorded and
 * everything is reset.
 */
#include "shell/ProcessorStack.h"
#include <cstdio>
#include "platform/ui/UINavigationController.h"
#include "platform/ThreadChecker.h"

namespace {

std::string baseDescription(const platform::Object* object) {
    if (!object) return "(null)";
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(object));
    return "<" + object->className() + ": " + address + ">";
}

}  // namespace

std::string ProcessorController::description() const {
    return baseDescription(this) + " viewController=" + baseDescription(viewController_.get()) +
           " navigationController=" + baseDescription(navigationController_.get());
}

std::string ProcessorState::description() const {
    // The signed cast prints kNoState as -1.
    return ProcessorController::description() + " state=" + std::to_string(static_cast<int32_t>(state_));
}

// The top view controller is left as it is; replacing it is up to resetWithTopViewController.
void ProcessorStack::empty() {
    SC_ASSERT_MAIN_THREAD();
    stack_.clear();
    applyProcessorState(nullptr);
}

void ProcessorStack::resetWithTopViewController(std::shared_ptr<platform::UIViewController> controller) {
    SC_ASSERT_MAIN_THREAD();
    empty();
    topViewController_ = std::move(controller);
}

// Drops values that setState or setNavigationController put in the mirror, since those setters do
// not change the entry itself.
void ProcessorStack::resetState() { applyProcessorState(stack_.empty() ? nullptr : stack_.back()); }

void ProcessorStack::applyProcessorState(const std::shared_ptr<ProcessorState>& entry) {
    state_ = entry ? entry->state() : kNoState;
    navigationController_ = entry ? entry->navigationController() : nullptr;
}

void ProcessorStack::pushState(uint32_t state, std::shared_ptr<platform::UIViewController> viewController,
                               std::shared_ptr<platform::UINavigationController> navigationController) {
    SC_ASSERT_MAIN_THREAD();
    auto entry = std::make_shared<ProcessorState>(state, std::move(viewController), std::move(navigationController));
    // Must run before the push: the entry is moved into the stack afterwards and the local pointer
    // is then null, which would set kNoState.
    applyProcessorState(entry);
    stack_.push_back(std::move(entry));
}

void ProcessorStack::pushState(uint32_t state, std::shared_ptr<platform::UIViewController> viewController) {
    SC_ASSERT_MAIN_THREAD();
    pushState(state, std::move(viewController), navigationController_);
}

std::shared_ptr<platform::UIViewController> ProcessorStack::presentingViewController() const {
    SC_ASSERT_MAIN_THREAD();
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
        if ((*it)->viewController()) return (*it)->viewController();
    return nullptr;
}

// For example, with a screen A, a waiting state and a screen B on one navigation controller,
// popping from B passes the waiting state and returns one record for A, which becomes current.
// With a single entry the loop is skipped and the flow ends.
ProcessorControllers ProcessorStack::pop() {
    SC_ASSERT_MAIN_THREAD();
    ProcessorControllers list;
    while (stack_.size() > 1) {
        stack_.pop_back();
        auto entry = stack_.back();
        if (entry->viewController()) {
            // A screen of another navigation controller is reached by dismissing the current one.
            bool sameNavigation = entry->navigationController() == navigationController_;
            list.push_back(std::make_shared<ProcessorController>(sameNavigation ? entry->viewController() : nullptr,
                                                                 navigationController_));
            applyProcessorState(entry);
            return list;
        }
        applyProcessorState(entry);
    }
    return handleLast(list);
}

ProcessorControllers ProcessorStack::popToState(uint32_t state) {
    SC_ASSERT_MAIN_THREAD();
    ProcessorControllers list;
    while (stack_.size() > 1) {
        // The current entry is removed before any test, so it is never the target itself, even if
        // its state matches.
        stack_.pop_back();
        auto entry = stack_.back();
        bool sameNavigation = entry->navigationController() == navigationController_;
        if (entry->viewController() && entry->state() == state) {
            list.push_back(std::make_shared<ProcessorController>(sameNavigation ? entry->viewController() : nullptr,
                                                                 navigationController_));
            applyProcessorState(entry);
            return list;
        }
        // Each change of navigation controller on the way adds a dismissal. With states 1 and 2 on
        // one controller and 3 on a second, going back to 1 gives the dismissal of the second,
        // then the return to the screen of 1.
        if (entry->viewController() && !sameNavigation)
            list.push_back(std::make_shared<ProcessorController>(nullptr, navigationController_));
        applyProcessorState(entry);
    }
    return handleLast(list);
}

// Leaves the first entry in place and records only dismissals, so the caller must add the final
// record and reset the stack.
void ProcessorStack::popAllInto(ProcessorControllers& list) {
    while (stack_.size() > 1) {
        stack_.pop_back();
        auto entry = stack_.back();
        if (entry->viewController() && entry->navigationController() != navigationController_)
            list.push_back(std::make_shared<ProcessorController>(nullptr, navigationController_));
        applyProcessorState(entry);
    }
}

ProcessorControllers ProcessorStack::popAll() {
    SC_ASSERT_MAIN_THREAD();
    ProcessorControllers list;
    popAllInto(list);
    return handleLast(list);
}

ProcessorControllers& ProcessorStack::handleLast(ProcessorControllers& list) {
    SC_ASSERT_MAIN_THREAD();
    // A remembered screen takes precedence over a dismissal. With neither a screen nor a
    // navigation controller, nothing is added.
    if (topViewController_)
        list.push_back(std::make_shared<ProcessorController>(topViewController_, navigationController_));
    else if (navigationController_)
        list.push_back(std::make_shared<ProcessorController>(nullptr, navigationController_));
    // Comes last because the reset clears the members that the record above is built from; the
    // record keeps its own references.
    resetWithTopViewController(nullptr);
    return list;
}

ProcessorControllers& ProcessorStack::popAllWithProcessorControllers(ProcessorControllers& list) {
    SC_ASSERT_MAIN_THREAD();
    popAllInto(list);
    // The remembered top screen is ignored here and then forgotten by the reset. Records already
    // in the list stay in front, which keeps the order of undoing.
    if (navigationController_) list.push_back(std::make_shared<ProcessorController>(nullptr, navigationController_));
    resetWithTopViewController(nullptr);
    return list;
}
