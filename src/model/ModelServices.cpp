/*
 * Holds the installed ModelServices in a function-local static slot, which is built on first use
 * and therefore ready even during static initialisation.
 */
#include "model/ModelServices.h"
#include <memory>
#include <utility>
#include "platform/SharedSlot.h"

namespace {
platform::SharedSlot<ModelServices>& sharedModelServices() {
    static platform::SharedSlot<ModelServices> shared;
    return shared;
}
}  // namespace

std::shared_ptr<ModelServices> ModelServices::shared() { return sharedModelServices().get(); }

void ModelServices::setShared(std::shared_ptr<ModelServices> services) { sharedModelServices().set(std::move(services)); }
