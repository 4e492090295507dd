#pragma once
#include <memory>
#include <mutex>
#include "engine/ZDRResourceManager.h"
#include "platform/Mutex.h"

// What long-lived holders of the engine (the basket, the favourite list) keep instead of the resource
// manager itself, so that a reset of the stores can move them to the new engine: the resource access binds
// it to its manager, unbinds it when it shuts its engine down, and a new resource access made with the same
// binding binds it to the new one. While unbound, holders get none and their operations fail (answering NO),
// instead of writing through an engine whose files are being deleted.
class ResourceManagerBinding {
public:
    std::shared_ptr<ZDRResourceManager> manager() const {
        platform::MutexLock lock(mutex_);
        return manager_;
    }
    void bind(std::shared_ptr<ZDRResourceManager> manager) {
        platform::MutexLock lock(mutex_);
        manager_ = std::move(manager);
    }
    void unbind() { bind(nullptr); }

private:
    mutable platform::Mutex mutex_;
    std::shared_ptr<ZDRResourceManager> manager_ SC_GUARDED_BY(mutex_);
};
