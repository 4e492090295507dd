/*
 * Keeps a single replaceable maker in a function-local static and runs it for the page that asks;
 * an empty maker gives null.
 */
#include "screens/common/DeveloperGestureHook.h"

namespace developergestures {

namespace {
Maker& maker() {
    static Maker m;
    return m;
}
}  // namespace

void setMaker(Maker m) { maker() = std::move(m); }

std::shared_ptr<void> install(const std::shared_ptr<platform::UIViewController>& page) {
    return maker() ? maker()(page) : nullptr;
}

}  // namespace developergestures
