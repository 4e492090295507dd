/*
 * Holds a command's answer and the bounded stack of delegates it returns through. Stack operations
 * take the stack lock, while the answer's result and error are written without it.
 */
#include "engine/actors/ZDRCommand.h"
#include <mutex>
#include <vector>
#include "platform/Exception.h"

ZDRCommand::~ZDRCommand() {
    // Top first, as they were pushed.
    while (delegateStackIndex_ > 0) delegateStack_[--delegateStackIndex_].reset();
}

void ZDRCommand::ackNOK(platform::ErrorPtr error) {
    result_ = kAckedNOK;
    error_ = std::move(error);
}

void ZDRCommand::reset() {
    result_ = kNotAcked;
    error_.reset();
}

void ZDRCommand::pushDelegate(Delegate delegate) {
    std::lock_guard lock(stackLock_);
    // Checked before the write, so a full stack is left unchanged by the throw.
    if (delegateStackIndex_ >= kMaxDelegates)
        throw platform::Exception("ZDRCommand", "Delegate stack full: a command carries at most 20 delegates (type " +
                                                    std::to_string(type()) + ", id " + std::to_string(id()) + ")");
    delegateStack_[delegateStackIndex_++] = std::move(delegate);
}

ZDRCommand::Delegate ZDRCommand::popDelegate() {
    // An empty stack yields a default Delegate, not an error.
    Delegate top;
    std::lock_guard lock(stackLock_);
    if (delegateStackIndex_ > 0) top = std::move(delegateStack_[--delegateStackIndex_]);
    return top;
}

ZDRCommand::Delegate ZDRCommand::peekDelegate() const {
    std::lock_guard lock(stackLock_);
    return delegateStackIndex_ > 0 ? delegateStack_[delegateStackIndex_ - 1] : Delegate();
}

uint32_t ZDRCommand::delegateCount() const {
    std::lock_guard lock(stackLock_);
    return delegateStackIndex_;
}

void ZDRCommand::pushDelegatesToCommand(ZDRCommand& other) const {
    // Copied first, so the two stack locks are never held together and commands copying to each
    // other cannot deadlock.
    std::vector<Delegate> copy;
    {
        std::lock_guard lock(stackLock_);
        copy.assign(delegateStack_.begin(), delegateStack_.begin() + delegateStackIndex_);
    }
    // Bottom first, which keeps the order on top of the other's entries. With 2 to add to 19, the
    // first fits and the second throws, leaving 20 there.
    for (auto& delegate : copy) other.pushDelegate(std::move(delegate));
}
