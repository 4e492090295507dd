#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include "platform/Mutex.h"

// Last release on a thread of its own.
//
// Engine objects that own threads (actors, the storage facade) must never be destroyed on one of their own
// threads, and the thread that drops them (often that very thread leaving its loop, or a thread that is
// shutting the engine down) must not block on their destruction. Such an object is held through a shared_ptr
// whose deleter is ZDRBgReleaseDeleter: when the last reference goes on a thread not named "bgrelease", a new
// thread named "bgrelease" is started for that one destruction and the dropping call returns at once; on a
// "bgrelease" thread the object is destroyed at once (so a destructor that drops further such objects
// destroys them in turn on the same thread).
//
// Whoever must wait for the destruction (the engine's shut-down) takes the object's destruction signal
// before letting go of its reference and waits on it; nobody waits on reference counts.

// A one-shot event: set once, never reset. Waiters may wait before or after it is set.
class ZDRDestructionSignal {
public:
    void signal();
    bool isSignalled() const;
    void wait() const;
    // False when the time passed before the signal came.
    bool waitFor(std::chrono::milliseconds timeout) const;

private:
    mutable platform::Mutex mutex_;
    mutable std::condition_variable_any cv_;
    bool signalled_ SC_GUARDED_BY(mutex_) = false;
};

// Base of objects whose destruction others can wait for. The signal is set when the object is gone: the base
// destructor runs after every subclass destructor (and so after an actor has joined its threads).
class ZDRBgReleasable {
public:
    ZDRBgReleasable() : destructionSignal_(std::make_shared<ZDRDestructionSignal>()) {}
    virtual ~ZDRBgReleasable() { destructionSignal_->signal(); }
    ZDRBgReleasable(const ZDRBgReleasable&) = delete;
    ZDRBgReleasable& operator=(const ZDRBgReleasable&) = delete;

    // Take it before dropping the last reference; it stays valid after the object has gone.
    std::shared_ptr<ZDRDestructionSignal> destructionSignal() const { return destructionSignal_; }

private:
    const std::shared_ptr<ZDRDestructionSignal> destructionSignal_;
};

// The name of the threads that perform last releases.
inline constexpr const char* kZDRBgReleaseThreadName = "bgrelease";

// True on a "bgrelease" thread.
bool isBgReleaseThread();

// Runs `release` at once on a "bgrelease" thread, otherwise on a new thread named "bgrelease" (a new one every
// time) and returns without waiting. A failure of the release is logged, never thrown. When no thread can be
// started the release runs on the calling thread, with an error in the log.
void performBgRelease(std::function<void()> release);

// shared_ptr deleter that performs the destruction through performBgRelease.
struct ZDRBgReleaseDeleter {
    template <class T>
    void operator()(T* object) const {
        performBgRelease([object] { delete object; });
    }
};

// Takes ownership of a new object and answers the shared_ptr whose last release happens on "bgrelease".
template <class T>
std::shared_ptr<T> makeBgReleased(T* object) {
    return std::shared_ptr<T>(object, ZDRBgReleaseDeleter{});
}

// Lets go of `held` where it can never be the thread its object joins: at once on the main thread (nothing
// joins it) or on a "bgrelease" thread, through performBgRelease anywhere else.
void releaseOffWorker(std::shared_ptr<const void> held);

// Shares an object made elsewhere (a plain shared_ptr, an object of a test or a customer) through a reference
// count of its own whose last release, on whichever thread it comes, goes through releaseOffWorker. The jobs of
// the object's own threads may then hold this share, or lock a weak reference to it, without the object ever
// being destroyed on one of them (where its destructor would join the thread running it).
template <class T>
std::shared_ptr<T> shareReleasedOffWorkers(std::shared_ptr<T> object) {
    T* raw = object.get();
    if (!raw) return nullptr;
    return std::shared_ptr<T>(raw, [held = std::move(object)](T*) mutable { releaseOffWorker(std::move(held)); });
}
