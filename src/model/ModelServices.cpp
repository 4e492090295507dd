#include "model/ModelServices.h"
#include <memory>
#include <utility>
#include "platform/Mutex.h"

namespace {
// The instance with its lock, in one object so the compiler checks that the instance is used under the lock.
struct SharedModelServices {
    platform::Mutex mutex;
    std::shared_ptr<ModelServices> instance SC_GUARDED_BY(mutex);
};
SharedModelServices& sharedModelServices() {
    static SharedModelServices shared;
    return shared;
}
}  // namespace

std::shared_ptr<ModelServices> ModelServices::shared() {
    auto& shared = sharedModelServices();
    platform::MutexLock lock(shared.mutex);
    return shared.instance;
}

void ModelServices::setShared(std::shared_ptr<ModelServices> services) {
    std::shared_ptr<ModelServices> old;
    {
        auto& shared = sharedModelServices();
        platform::MutexLock lock(shared.mutex);
        old = std::exchange(shared.instance, std::move(services));
    }
    // The old instance (if this was its last holder) goes outside the lock.
}
