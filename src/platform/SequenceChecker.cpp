#include "platform/SequenceChecker.h"

namespace platform {

SequenceChecker SequenceChecker::boundToCurrentThread() {
    SequenceChecker checker;
    checker.owner_.store(std::this_thread::get_id());
    return checker;
}

bool SequenceChecker::calledOnValidSequence() const {
    const std::thread::id current = std::this_thread::get_id();
    std::thread::id expected{};
    // Binds an unbound checker; otherwise `expected` now holds the owner.
    if (owner_.compare_exchange_strong(expected, current)) return true;
    return expected == current;
}

}  // namespace platform
