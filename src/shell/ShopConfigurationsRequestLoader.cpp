/*
 * Asks the resource access for the shop configurations and turns its answer into one call to
 * onPostExecute or onError. Both receiver methods hop to the main thread through onMain before
 * they end the run. The loader passes itself on as a shared pointer, so a shared_ptr must already
 * own it when onPreExecute runs.
 */
#include "shell/ShopConfigurationsRequestLoader.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/StartSteps.h"
#include "shell/RShopConfiguration.h"

namespace {

constexpr const char* kLoaderErrorDomain = "ShopConfigurations";
// Differs from code 1, used for a missing resource access, so isUnreadableListError can tell the
// two apart.
constexpr long kUnreadableList = 2;

// Runs the task at once when already on the main thread, otherwise queues it.
void onMain(std::function<void()> task) {
    if (platform::RunLoop::isMainThread())
        task();
    else
        platform::MainLoop::post(std::move(task));
}

}  // namespace

std::shared_ptr<ShopConfigurationsRequestLoader> ShopConfigurationsRequestLoader::wrappedLoaderWithResponseHandler(
    const std::shared_ptr<webservice::ResponseHandler>& handler) {
    return std::make_shared<ShopConfigurationsRequestLoader>(handler);
}

bool ShopConfigurationsRequestLoader::isUnreadableListError(const platform::ErrorPtr& error) {
    return error && error->domain() == kLoaderErrorDomain && error->code() == kUnreadableList;
}

void ShopConfigurationsRequestLoader::onPreExecute() {
    platform::noteStartStep("shop list asked");
    auto services = ModelServices::shared();
    auto access = services ? services->ra() : nullptr;
    auto self = std::dynamic_pointer_cast<ShopConfigurationsRequestLoader>(shared_from_this());
    if (access) {
        access->loadShopConfigurations(self);
    } else {
        // Queued instead of called here, so that the base class's onPreExecute below runs before
        // the error ends the run.
        platform::MainLoop::post([self] {
            self->onError(platform::makeError(kLoaderErrorDomain, 1, "no resource access"));
        });
    }
    AsyncLoader::onPreExecute();
}

void ShopConfigurationsRequestLoader::setShopConfigurations(const RecordPtr<RShopConfigurations>& configurations) {
    // Decoding happens on the calling thread; the main thread only receives the result, which is
    // null for an unreadable record.
    auto record = RShopConfigurationList::fromRecord(configurations.get());
    auto self = std::dynamic_pointer_cast<ShopConfigurationsRequestLoader>(shared_from_this());
    onMain([self, record] {
        platform::noteStartStep("shop list read");
        if (record)
            self->onPostExecute(record);
        else
            self->onError(platform::makeError(kLoaderErrorDomain, kUnreadableList, "the shop configurations record is not readable"));
    });
}

void ShopConfigurationsRequestLoader::loadShopConfigurationsError(const platform::ErrorPtr& error) {
    auto self = std::dynamic_pointer_cast<ShopConfigurationsRequestLoader>(shared_from_this());
    // The captured self keeps the loader alive until the queued task has run.
    onMain([self, error] { self->onError(error); });
}
