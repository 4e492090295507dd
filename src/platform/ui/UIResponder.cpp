/*
 * Holds the one process-wide first responder and passes unhandled touch and motion messages along
 * the chain. Taking, resigning and dropping the status all change the same weak reference and then
 * report through changed(), which calls the installed hook.
 */
#include "platform/ui/UIResponder.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {
// Weak, so being first responder keeps nothing alive; one that has been destroyed reads as none,
// and its destruction alone does not call the hook.
std::weak_ptr<UIResponder>& first() {
    static std::weak_ptr<UIResponder> r;
    return r;
}
UIResponder::FirstResponderHook& hook() {
    static UIResponder::FirstResponderHook h = nullptr;
    return h;
}
bool& switching() {
    static bool s = false;
    return s;
}
void changed() {
    if (hook() && !switching()) hook()(first().lock());
}
}  // namespace

void UIResponder::setFirstResponderHook(FirstResponderHook h) { hook() = h; }

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() { return first().lock(); }

bool UIResponder::isFirstResponder() const { return first().lock().get() == this; }

bool UIResponder::becomeFirstResponder() {
    SC_ASSERT_MAIN_THREAD();
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto current = first().lock()) {
        // Moving from one responder to the next is one change for the hook.
        switching() = true;
        // With the flag set, the resigning responder's own changed() stays silent, so the hook
        // hears only of the new one and not of a moment with none. The flag must be down again
        // before the changed() below.
        bool resigned = current->resignFirstResponder();
        switching() = false;
        if (!resigned) return false;
    }
    first() = std::static_pointer_cast<UIResponder>(shared_from_this());
    changed();
    return true;
}

void UIResponder::forceResignFirstResponder() {
    SC_ASSERT_MAIN_THREAD();
    // The ordinary resignation is tried first so that overrides do their usual work; the status is
    // taken away only when that answers false.
    if (isFirstResponder() && !resignFirstResponder()) clearFirstResponder();
}

bool UIResponder::resignFirstResponder() {
    SC_ASSERT_MAIN_THREAD();
    if (!isFirstResponder()) return true;
    if (!canResignFirstResponder()) return false;
    first().reset();
    changed();
    return true;
}

void UIResponder::clearFirstResponder() {
    // Locked before the reset, which would otherwise lose the object to tell; it is told last,
    // when currentFirstResponder() no longer answers it.
    auto dropped = first().lock();
    first().reset();
    changed();
    if (dropped) dropped->firstResponderDropped();
}

// Like the six handlers after it, this forwards until a responder overrides the message or the
// chain ends, where it is dropped. An override that wants the rest of the chain to hear it must
// call this one.
void UIResponder::touchesBegan(const UITouchSet& t, const UIEvent* e) {
    SC_ASSERT_MAIN_THREAD();
    if (auto next = nextResponder()) next->touchesBegan(t, e);
}
void UIResponder::touchesMoved(const UITouchSet& t, const UIEvent* e) {
    SC_ASSERT_MAIN_THREAD();
    if (auto next = nextResponder()) next->touchesMoved(t, e);
}
void UIResponder::touchesEnded(const UITouchSet& t, const UIEvent* e) {
    SC_ASSERT_MAIN_THREAD();
    if (auto next = nextResponder()) next->touchesEnded(t, e);
}
void UIResponder::touchesCancelled(const UITouchSet& t, const UIEvent* e) {
    SC_ASSERT_MAIN_THREAD();
    if (auto next = nextResponder()) next->touchesCancelled(t, e);
}
void UIResponder::motionBegan(UIEventSubtype m, const UIEvent* e) {
    SC_ASSERT_MAIN_THREAD();
    if (auto next = nextResponder()) next->motionBegan(m, e);
}
void UIResponder::motionEnded(UIEventSubtype m, const UIEvent* e) {
    SC_ASSERT_MAIN_THREAD();
    if (auto next = nextResponder()) next->motionEnded(m, e);
}
void UIResponder::motionCancelled(UIEventSubtype m, const UIEvent* e) {
    SC_ASSERT_MAIN_THREAD();
    if (auto next = nextResponder()) next->motionCancelled(m, e);
}

}  // namespace platform
