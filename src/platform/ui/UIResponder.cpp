#include "platform/ui/UIResponder.h"

namespace platform {

namespace {
std::weak_ptr<UIResponder>& first() {
    static std::weak_ptr<UIResponder> r;
    return r;
}
}  // namespace

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() { return first().lock(); }

bool UIResponder::isFirstResponder() const { return first().lock().get() == this; }

bool UIResponder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto current = first().lock())
        if (!current->resignFirstResponder()) return false;
    first() = std::static_pointer_cast<UIResponder>(shared_from_this());
    return true;
}

bool UIResponder::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (!canResignFirstResponder()) return false;
    first().reset();
    return true;
}

void UIResponder::clearFirstResponder() { first().reset(); }

void UIResponder::touchesBegan(const UITouchSet& t, const UIEvent* e) {
    if (auto next = nextResponder()) next->touchesBegan(t, e);
}
void UIResponder::touchesMoved(const UITouchSet& t, const UIEvent* e) {
    if (auto next = nextResponder()) next->touchesMoved(t, e);
}
void UIResponder::touchesEnded(const UITouchSet& t, const UIEvent* e) {
    if (auto next = nextResponder()) next->touchesEnded(t, e);
}
void UIResponder::touchesCancelled(const UITouchSet& t, const UIEvent* e) {
    if (auto next = nextResponder()) next->touchesCancelled(t, e);
}
void UIResponder::motionBegan(UIEventSubtype m, const UIEvent* e) {
    if (auto next = nextResponder()) next->motionBegan(m, e);
}
void UIResponder::motionEnded(UIEventSubtype m, const UIEvent* e) {
    if (auto next = nextResponder()) next->motionEnded(m, e);
}
void UIResponder::motionCancelled(UIEventSubtype m, const UIEvent* e) {
    if (auto next = nextResponder()) next->motionCancelled(m, e);
}

}  // namespace platform
