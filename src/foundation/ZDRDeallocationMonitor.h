#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>
#include "platform/Mutex.h"

// An object that carries attached objects, released when it is destroyed (after its own destructor body has
// run). Objects that a ZDRDeallocationMonitor is to watch derive from it. The release is plain C++ destruction,
// so it happens in every build and under every memory checker; nothing needs checking at start-up.
class ZDRAttachable {
public:
    ZDRAttachable() = default;
    ZDRAttachable(const ZDRAttachable&) = delete;
    ZDRAttachable& operator=(const ZDRAttachable&) = delete;
    virtual ~ZDRAttachable();

    // Attaches `object` under `key`, replacing an earlier attachment of that key.
    void attachObject(const void* key, std::shared_ptr<void> object);
    std::shared_ptr<void> attachedObject(const void* key) const;
    void removeAttachedObject(const void* key);

private:
    mutable platform::Mutex mutex_;
    std::vector<std::pair<const void*, std::shared_ptr<void>>> attached_ SC_GUARDED_BY(mutex_);
};

// Lets a thread block until given objects have been destroyed: the engine's shut-down lets go of the storage
// and then waits here until the store threads have dropped their last references. Watched objects are keyed
// by their full address.
class ZDRDeallocationMonitor : public std::enable_shared_from_this<ZDRDeallocationMonitor> {
public:
    static std::shared_ptr<ZDRDeallocationMonitor> make();
    static std::shared_ptr<ZDRDeallocationMonitor> make(std::initializer_list<ZDRAttachable*> objects);

    // Starts watching the object. The object owns a reference to the monitor from then on, so the monitor
    // lives as long as anything it watches.
    void addObject(ZDRAttachable& object);
    void associateObject(ZDRAttachable& object) { addObject(object); }

    // For an object that cannot derive from ZDRAttachable: starts watching `address` and answers the token
    // whose destruction counts as the object's; the object keeps the token as a member.
    std::shared_ptr<void> watchToken(const void* address);

    // Called when a watched object has gone: forgets it and wakes the waiters.
    void deallocedPtr(uintptr_t address);

    // Blocks until the object at this address is no longer watched (it may already be gone).
    void awaitDeallocation(const void* address);
    // Blocks until nothing watched is left.
    void awaitAllDeallocated();
    // The same with a limit: false when something watched was still alive when it passed.
    bool awaitAllDeallocated(std::chrono::milliseconds timeout);

    size_t watchedCount() const;

private:
    ZDRDeallocationMonitor() = default;
    mutable platform::Mutex mutex_;
    std::condition_variable_any changed_;
    std::unordered_set<uintptr_t> ptrs_ SC_GUARDED_BY(mutex_);
};

