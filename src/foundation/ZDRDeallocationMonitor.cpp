#include "foundation/ZDRDeallocationMonitor.h"
#include <algorithm>
#include "platform/Mutex.h"
#include "platform/ThreadChecker.h"

ZDRAttachable::~ZDRAttachable() {
    // Released outside the lock: a reference's destruction calls into its monitor.
    std::vector<std::pair<const void*, std::shared_ptr<void>>> attached;
    {
        platform::MutexLock lock(mutex_);
        attached.swap(attached_);
    }
}

void ZDRAttachable::attachObject(const void* key, std::shared_ptr<void> object) {
    std::shared_ptr<void> old;
    {
        platform::MutexLock lock(mutex_);
        auto it = std::find_if(attached_.begin(), attached_.end(), [&](const auto& e) { return e.first == key; });
        if (it != attached_.end()) {
            old = std::move(it->second);
            it->second = std::move(object);
        } else {
            attached_.emplace_back(key, std::move(object));
        }
    }
}

std::shared_ptr<void> ZDRAttachable::attachedObject(const void* key) const {
    platform::MutexLock lock(mutex_);
    for (const auto& e : attached_)
        if (e.first == key) return e.second;
    return nullptr;
}

void ZDRAttachable::removeAttachedObject(const void* key) {
    std::shared_ptr<void> old;
    {
        platform::MutexLock lock(mutex_);
        auto it = std::find_if(attached_.begin(), attached_.end(), [&](const auto& e) { return e.first == key; });
        if (it == attached_.end()) return;
        old = std::move(it->second);
        attached_.erase(it);
    }
}

namespace {
// Attached to a watched object; its destruction, which follows the object's, tells the monitor.
class ZDRDeallocationMonitorRef {
public:
    ZDRDeallocationMonitorRef(std::shared_ptr<ZDRDeallocationMonitor> monitor, uintptr_t ptr)
        : monitor_(std::move(monitor)), ptr_(ptr) {}
    ~ZDRDeallocationMonitorRef() { monitor_->deallocedPtr(ptr_); }

private:
    std::shared_ptr<ZDRDeallocationMonitor> monitor_;
    uintptr_t ptr_;
};
}  // namespace

std::shared_ptr<ZDRDeallocationMonitor> ZDRDeallocationMonitor::make() {
    return std::shared_ptr<ZDRDeallocationMonitor>(new ZDRDeallocationMonitor());
}

std::shared_ptr<ZDRDeallocationMonitor> ZDRDeallocationMonitor::make(std::initializer_list<ZDRAttachable*> objects) {
    auto monitor = make();
    for (ZDRAttachable* object : objects)
        if (object) monitor->addObject(*object);
    return monitor;
}

std::shared_ptr<void> ZDRDeallocationMonitor::watchToken(const void* address) {
    auto ptr = reinterpret_cast<uintptr_t>(address);
    {
        platform::MutexLock lock(mutex_);
        ptrs_.insert(ptr);
    }
    return std::make_shared<ZDRDeallocationMonitorRef>(shared_from_this(), ptr);
}

void ZDRDeallocationMonitor::addObject(ZDRAttachable& object) {
    // One reference per monitor and object, under the monitor's own address as key; watching an object twice
    // changes nothing (replacing the reference would count as the object's end).
    if (object.attachedObject(this)) return;
    object.attachObject(this, watchToken(&object));
}

void ZDRDeallocationMonitor::deallocedPtr(uintptr_t address) {
    platform::MutexLock lock(mutex_);
    ptrs_.erase(address);
    changed_.notify_all();
}

// Each await holds its caller until other threads (the store threads, as they wind down) let go of what is
// watched: a wait like any other, so the main thread does not await here.
void ZDRDeallocationMonitor::awaitDeallocation(const void* address) {
    SC_ASSERT_MAY_WAIT();
    auto ptr = reinterpret_cast<uintptr_t>(address);
    platform::MutexLock lock(mutex_);
    while (ptrs_.count(ptr) != 0) changed_.wait(lock);
}

void ZDRDeallocationMonitor::awaitAllDeallocated() {
    SC_ASSERT_MAY_WAIT();
    platform::MutexLock lock(mutex_);
    while (!ptrs_.empty()) changed_.wait(lock);
}

bool ZDRDeallocationMonitor::awaitAllDeallocated(std::chrono::milliseconds timeout) {
    SC_ASSERT_MAY_WAIT();
    platform::MutexLock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&]() SC_REQUIRES(mutex_) { return ptrs_.empty(); });
}

size_t ZDRDeallocationMonitor::watchedCount() const {
    platform::MutexLock lock(mutex_);
    return ptrs_.size();
}

