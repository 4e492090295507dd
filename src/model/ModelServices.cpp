#include "model/ModelServices.h"
#include <mutex>

namespace {
std::mutex& modelServicesMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<ModelServices>& modelServicesInstance() {
    static std::shared_ptr<ModelServices> instance;
    return instance;
}
}  // namespace

std::shared_ptr<ModelServices> ModelServices::shared() {
    std::lock_guard lock(modelServicesMutex());
    return modelServicesInstance();
}

void ModelServices::setShared(std::shared_ptr<ModelServices> services) {
    std::shared_ptr<ModelServices> old;
    {
        std::lock_guard lock(modelServicesMutex());
        old = std::exchange(modelServicesInstance(), std::move(services));
    }
    // The old instance (if this was its last holder) goes outside the lock.
}
