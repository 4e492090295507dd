#pragma once
#include <memory>
#include "model/Receivers.h"
#include "webservice/AsyncLoader.h"

// Loads the shop configurations record through the resource access (from the engine's stores, fetched from
// the resource server when missing or old) with the usual waiting overlay, and hands the decoded record
// (RShopConfigurationList) to its response handler, or the error. A record that cannot be read ends the run
// with an error. The receiver calls arrive on the engine's store thread and move to the main thread without
// waiting.
class ShopConfigurationsRequestLoader : public webservice::AsyncLoader, public ShopConfigurationsReceiver {
public:
    explicit ShopConfigurationsRequestLoader(std::weak_ptr<webservice::ResponseHandler> handler = {})
        : AsyncLoader(std::move(handler)) {}
    // A new loader for the handler (no re-login wrapper is involved).
    static std::shared_ptr<ShopConfigurationsRequestLoader> wrappedLoaderWithResponseHandler(
        const std::shared_ptr<webservice::ResponseHandler>& handler);

    // Whether the error is this loader's "the record cannot be read" (the record came, but is no list).
    static bool isUnreadableListError(const platform::ErrorPtr& error);

    void onPreExecute() override;
    void setShopConfigurations(const RecordPtr<RShopConfigurations>& configurations) override;
    void loadShopConfigurationsError(const platform::ErrorPtr& error) override;
};
