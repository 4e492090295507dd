#pragma once
#include <atomic>
#include <thread>

// Members that one thread owns without a lock ("Reader thread only") keep a SequenceChecker beside them, and
// each member function that touches them checks it with SC_ASSERT_SEQUENCE (platform/ThreadChecker.h). The
// checker itself is cheap and always there; the checks compile to nothing where thread checks are off.

namespace platform {

// A sequence is the run of calls that one object may take without locks. Every run loop here is served by one
// thread, so a sequence is a thread: the checker binds to the first thread that checks it (or the one it was
// made on, for `SequenceChecker::boundToCurrentThread()`), and detach() lets the next checking thread take it
// over (an object made on one thread and handed to another for good).
class SequenceChecker {
public:
    SequenceChecker() = default;
    static SequenceChecker boundToCurrentThread();
    SequenceChecker(const SequenceChecker&) = delete;
    SequenceChecker& operator=(const SequenceChecker&) = delete;
    SequenceChecker(SequenceChecker&& other) noexcept : owner_(other.owner_.load()) {}

    // True on the owning thread; an unbound checker binds to the calling thread and answers true.
    bool calledOnValidSequence() const;
    // Forgets the owner: the next thread that checks becomes it.
    void detach() { owner_.store(std::thread::id()); }

private:
    mutable std::atomic<std::thread::id> owner_{};
};

}  // namespace platform
