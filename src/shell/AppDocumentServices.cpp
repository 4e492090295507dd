#include "shell/AppDocumentServices.h"
#include "model/ModelServices.h"
#include "platform/ThreadChecker.h"
#include "shell/DelegateScreenServices.h"

std::shared_ptr<DocumentManager> AppDocumentServices::dm() {
    SC_ASSERT_MAIN_THREAD();
    const auto& make = screenServiceFactories().dm;
    if (!dm_ && make) dm_ = make([store = store_]() -> std::shared_ptr<ResourceAccess> {
        auto services = store.lock();
        return services ? services->ra() : nullptr;
    });
    return dm_;
}

ZDRKeyOrderedMap<std::shared_ptr<ZDRSerializable>> AppDocumentServices::informations() {
    SC_ASSERT_MAIN_THREAD();
    if (informations_) return *informations_;
    // Read with the shop record: asking for it asks for the read when nobody has for the registered shop.
    if (auto services = store_.lock()) services->rshop();
    return {};
}

void AppDocumentServices::takeInformations(ZDRKeyOrderedMap<std::shared_ptr<ZDRSerializable>> informations) {
    SC_ASSERT_MAIN_THREAD();
    informations_ = std::move(informations);
}
