#include "model/ModelServices.h"
#include <mutex>

namespace {
std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<ModelServices>& sharedInstance() {
    static std::shared_ptr<ModelServices> instance;
    return instance;
}
}  // namespace

std::shared_ptr<ModelServices> ModelServices::shared() {
    std::lock_guard lock(sharedMutex());
    return sharedInstance();
}

void ModelServices::setShared(std::shared_ptr<ModelServices> services) {
    std::shared_ptr<ModelServices> old;
    {
        std::lock_guard lock(sharedMutex());
        old = std::exchange(sharedInstance(), std::move(services));
    }
    // The old instance (if this was its last holder) goes outside the lock.
}
