/*
 * Runs screen flows by keeping the processor stack, which records the moves, in step with the
 * navigation controllers on screen. A forward move sets the state, asks the hooks for what it
 * needs, pushes an entry and then shows the screen; when a piece it checks for is missing, the
 * state is reset instead. A backward move pops the stack first and then carries out the records it
 * gets back, in which a missing view controller stands for a dismissal.
 */
#include "shell/CommonProcessor.h"
#include <map>
#include "platform/Mutex.h"
#include "platform/ClassRegistry.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using platform::UINavigationController;
using platform::UIViewController;

CommonProcessor::CommonProcessor() = default;
CommonProcessor::~CommonProcessor() = default;

namespace {

platform::Mutex& instancesMutex() {
    static platform::Mutex mutex;
    return mutex;
}

std::map<std::string, std::shared_ptr<CommonProcessor>>& instances() {
    static std::map<std::string, std::shared_ptr<CommonProcessor>> processors;
    return processors;
}

}  // namespace

std::shared_ptr<CommonProcessor> CommonProcessor::instanceNamed(const std::string& className) {
    platform::MutexLock lock(instancesMutex());
    auto& instance = instances()[className];
    // The lock stays held while the object is made, so two threads cannot create two processors
    // for one name. The key is the name asked for, even when an override class is created. When
    // the lookup yields nothing, or an object that is no CommonProcessor, the entry stays null and
    // the next call tries again.
    if (!instance)
        instance = std::dynamic_pointer_cast<CommonProcessor>(platform::ClassRegistry::shared().createOverridden(className));
    return instance;
}

void CommonProcessor::resetInstances() {
    // Declared outside the locked block, so the old processors are released after the mutex is
    // free and their destructors do not run under it.
    std::map<std::string, std::shared_ptr<CommonProcessor>> old;
    {
        platform::MutexLock lock(instancesMutex());
        old.swap(instances());
    }
}

// ---- Moves

void CommonProcessor::startWithState(uint32_t state, bool modal) {
    SC_ASSERT_MAIN_THREAD();
    stack_.setState(state);
    if (modal) {
        auto screen = viewControllerForState(state);
        auto presenting = topPresentingViewController();
        auto navigation = navigationControllerForState(state);
        if (screen && presenting && navigation) {
            // The bottom entry gets no view controller, so undoing the flow to its beginning
            // dismisses the navigation controller instead of popping to a screen.
            stack_.resetWithTopViewController(nullptr);
            stack_.pushState(state, screen, navigation);
            presentModalViewController(screen, presenting, navigation, state);
        } else {
            stack_.resetState();
        }
    } else {
        // The screen on top now becomes the bottom entry, the one the flow returns to, so a pushed
        // flow cannot start on an empty navigation controller.
        auto top = navigationController_ ? navigationController_->topViewController() : nullptr;
        auto screen = viewControllerForState(state);
        if (top && screen && navigationController_) {
            stack_.resetWithTopViewController(top);
            stack_.pushState(state, screen, navigationController_);
            pushViewController(screen, navigationController_, state);
        } else {
            stack_.resetState();
        }
    }
    // Used up by this start, even when it was modal or showed nothing; the next pushed start needs
    // it set again.
    navigationController_.reset();
}

void CommonProcessor::nextState(uint32_t state) {
    SC_ASSERT_MAIN_THREAD();
    stack_.setState(state);
    auto screen = viewControllerForState(state);
    if (!screen) {
        stack_.resetState();
        return;
    }
    auto navigation = stack_.navigationController();
    stack_.pushState(state, screen, navigation);
    pushViewController(screen, navigation, state);
}

void CommonProcessor::nextState(uint32_t state, bool modal) {
    SC_ASSERT_MAIN_THREAD();
    if (!modal) {
        nextState(state);
        return;
    }
    SC_ASSERT_MAIN_THREAD();
    stack_.setState(state);
    auto screen = viewControllerForState(state);
    // The presenter comes from this flow's own stack, whereas a modal start looks for the
    // application's top-most presented screen.
    auto presenting = stack_.presentingViewController();
    auto navigation = navigationControllerForState(state);
    if (!screen || !presenting || !navigation) {
        stack_.resetState();
        return;
    }
    stack_.pushState(state, screen, navigation);
    presentModalViewController(screen, presenting, navigation, state);
}

void CommonProcessor::back() {
    SC_ASSERT_MAIN_THREAD();
    // Read before the pop changes it: the state being left decides whether the move is animated.
    uint32_t from = stack_.state();
    handleProcessorControllers(stack_.pop(), from);
}

void CommonProcessor::backToState(uint32_t state) {
    SC_ASSERT_MAIN_THREAD();
    uint32_t from = stack_.state();
    handleProcessorControllers(stack_.popToState(state), from);
}

void CommonProcessor::abort() {
    SC_ASSERT_MAIN_THREAD();
    uint32_t from = stack_.state();
    handleProcessorControllers(popAllWithProcessorControllers(nullptr), from);
}

void CommonProcessor::reloadUI() {
    SC_ASSERT_MAIN_THREAD();
    // A last record that names a screen is still dismissed here, not popped to, and the rebuild is
    // asked for even when no flow was running.
    auto last = dismissAllButLast(popAllWithProcessorControllers(nullptr));
    if (last && last->navigationController()) last->navigationController()->dismissModalViewController(false);
    applicationReloadUI();
}

void CommonProcessor::abortAndStartWithState(uint32_t state, bool modal,
                                             std::shared_ptr<UINavigationController> navigationController) {
    SC_ASSERT_MAIN_THREAD();
    auto last = dismissAllButLast(popAllWithProcessorControllers(nullptr));
    // An idle flow has no records and stops here, before the navigation controller is stored or
    // anything starts.
    if (!last || !last->navigationController()) return;
    if (auto screen = last->viewController()) {
        if (ZDRAdditions::isPopover(*screen)) {
            auto screenNavigation = screen->navigationController();
            for (auto& popover : platform::UIPopoverController::visiblePopovers()) {
                // The popover may hold the screen itself or the navigation controller around it,
                // so both are compared.
                auto& content = popover->contentViewController();
                if (content == screen || (screenNavigation && content == screenNavigation)) popover->dismissPopoverAnimated(true);
            }
        } else {
            last->navigationController()->popToViewController(screen, false);
        }
    } else {
        last->navigationController()->dismissModalViewController(false);
    }
    navigationController_ = std::move(navigationController);
    startWithState(state, modal);
}

void CommonProcessor::startWithTransitionType(uint32_t type, std::shared_ptr<UINavigationController> navigationController,
                                              const std::shared_ptr<CommonProcessor>& processor) {
    SC_ASSERT_MAIN_THREAD();
    // Linked before the start runs, so that an abort during it already reaches the previous
    // processor; a null processor clears an older link.
    previousProcessor_ = processor;
    startWithTransitionType(type, std::move(navigationController));
}

void CommonProcessor::backWithTransitionType(uint32_t) { back(); }

void CommonProcessor::abortWithTransitionType(uint32_t) { abort(); }

// ---- Hooks and primitives

std::shared_ptr<UINavigationController> CommonProcessor::navigationControllerForState(uint32_t) {
    SC_ASSERT_MAIN_THREAD();
    return std::make_shared<UINavigationController>();
}

void CommonProcessor::pushViewController(const std::shared_ptr<UIViewController>& controller,
                                         const std::shared_ptr<UINavigationController>& navigation, uint32_t state) {
    SC_ASSERT_MAIN_THREAD();
    if (navigation && controller) navigation->pushViewController(controller, pushViewControllerAnimatedForState(state));
}

void CommonProcessor::popToViewController(const std::shared_ptr<UIViewController>& controller,
                                          const std::shared_ptr<UINavigationController>& navigation, uint32_t fromState) {
    SC_ASSERT_MAIN_THREAD();
    if (navigation && controller) navigation->popToViewController(controller, popToViewControllerAnimatedForState(fromState));
}

void CommonProcessor::presentModalViewController(const std::shared_ptr<UIViewController>& controller,
                                                 const std::shared_ptr<UIViewController>& presenting,
                                                 const std::shared_ptr<UINavigationController>& navigation,
                                                 uint32_t state) {
    SC_ASSERT_MAIN_THREAD();
    if (!controller || !presenting || !navigation) return;
    // The screen goes in first, so the navigation controller already has content when it appears;
    // only the presentation follows the state's animation hook.
    navigation->pushViewController(controller, false);
    presenting->presentViewController(navigation, presentModalViewControllerAnimatedForState(state));
}

void CommonProcessor::dismissNavigationController(const std::shared_ptr<UINavigationController>& navigation,
                                                  uint32_t fromState) {
    SC_ASSERT_MAIN_THREAD();
    if (navigation) navigation->dismissViewController(dismissNavigationControllerAnimatedForState(fromState));
}

std::shared_ptr<UIViewController> CommonProcessor::topPresentingViewController() {
    auto delegate = AppDelegate::shared();
    auto& navigator = delegate ? delegate->navigator() : platform::URLNavigator::shared();
    auto controller = navigator.topViewController();
    // Follows the chain of presentations to its end: if the first controller presents A and A
    // presents B, the answer is B. A controller that names itself as presented would loop forever,
    // so it ends the walk too.
    while (controller) {
        auto presented = controller->presentedViewController();
        if (!presented || presented == controller) break;
        controller = presented;
    }
    return controller;
}

void CommonProcessor::applicationReloadUI() {
    if (auto delegate = AppDelegate::shared()) delegate->reloadUI();
}

// ---- Undo

ProcessorControllers CommonProcessor::popAllWithProcessorControllers(ProcessorControllers* list) {
    SC_ASSERT_MAIN_THREAD();
    // Own records come before those of the previous processor: with own record s and the previous
    // flow's record a, the result is s, a, and the last one leads back to where the first flow
    // began. The given list is copied, not changed, so callers must use the returned one.
    if (auto previous = previousProcessor_.lock()) {
        ProcessorControllers collected = list ? *list : ProcessorControllers{};
        stack_.popAllWithProcessorControllers(collected);
        collected = previous->popAllWithProcessorControllers(&collected);
        previousProcessor_.reset();
        return collected;
    }
    auto own = stack_.popAll();
    if (!list) return own;
    ProcessorControllers collected = *list;
    collected.insert(collected.end(), own.begin(), own.end());
    return collected;
}

void CommonProcessor::handleProcessorControllers(const ProcessorControllers& list, uint32_t fromState) {
    SC_ASSERT_MAIN_THREAD();
    if (list.empty()) return;
    // A single record goes through the overridable pop and dismiss primitives with their
    // animation. With r1, r2 and r3, the navigation controllers of r1 and r2 are told to dismiss,
    // then r3 decides where the user ends up: popped to its screen, or dismissed when it has none.
    if (list.size() == 1) {
        removeSingleProcessorController(*list.front(), fromState);
        return;
    }
    auto last = dismissAllButLast(list);
    if (!last || !last->navigationController()) return;
    if (last->viewController())
        last->navigationController()->popToViewController(last->viewController(), false);
    else
        last->navigationController()->dismissModalViewController(false);
}

void CommonProcessor::removeSingleProcessorController(const ProcessorController& record, uint32_t fromState) {
    if (!record.navigationController()) return;
    if (record.viewController())
        popToViewController(record.viewController(), record.navigationController(), fromState);
    else
        dismissNavigationController(record.navigationController(), fromState);
}

// Takes the list by value, so removing the last record leaves the caller's list whole. An empty
// list gives null; a single record is returned with nothing dismissed, and carrying it out is left
// to the caller.
std::shared_ptr<ProcessorController> CommonProcessor::dismissAllButLast(ProcessorControllers list) {
    if (list.empty()) return nullptr;
    auto last = list.back();
    list.pop_back();
    for (auto& record : list)
        if (record->navigationController()) record->navigationController()->dismissModalViewController(false);
    return last;
}
