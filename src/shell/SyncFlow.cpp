#include "shell/SyncFlow.h"
#include <chrono>
#include <mutex>
#include "engine/ZDRResourceManager.h"
#include "engine/core/ZDRResource.h"
#include "engine/core/ZDRResourceSyncStrategy.h"
#include "model/ResourceAccess.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "shell/AppDelegate.h"
#include "webservice/LoaderHost.h"

namespace {

std::function<std::shared_ptr<SyncFlow>()>& flowSource() {
    static std::function<std::shared_ptr<SyncFlow>()> source;
    return source;
}

std::shared_ptr<SyncFlowServices>& installedServices() {
    static std::shared_ptr<SyncFlowServices> services;
    return services;
}

// The flow's services over the application delegate installed for the process.
class AppDelegateSyncFlowServices : public SyncFlowServices {
public:
    uint32_t shopId() override {
        auto delegate = AppDelegate::shared();
        return delegate ? delegate->shopId() : kNoShopId;
    }
    bool loggedIn() override { return webservice::LoaderHost::shared()->loggedIn(); }
    std::vector<Shop> selectableShops() override { return {}; }
    uint32_t shopIdFromSelectableShops() override { return kNoShopId; }
    bool updateShopsIfRequired() override { return false; }
    void setLanguageWithShopId(uint32_t shopId) override {
        if (auto delegate = AppDelegate::shared()) delegate->setLanguageWithShopId(shopId);
    }
    void setCancelSynchronization(bool cancelled) override { cancelled_ = cancelled; }
    bool hasCompleteCatalogue() override {
        auto delegate = AppDelegate::shared();
        auto access = delegate ? delegate->ra() : nullptr;
        return access && access->lastSyncInfo().state == ZDRSyncInfo::kCommitted;
    }
    std::optional<std::string> lastUsername() override {
        // A name typed within the last 300 seconds.
        if (!lastUsername_ || platform::RunLoop::main()->clock()->now() - typedAt_ > std::chrono::seconds(300)) return std::nullopt;
        return lastUsername_;
    }
    void setLastUsername(const std::optional<std::string>& username) override {
        lastUsername_ = username;
        typedAt_ = platform::RunLoop::main()->clock()->now();
    }
    void didLoginUsername(const std::string& username, const std::string& password) override {
        webservice::LoaderHost::shared()->didLoginUsername(username, password);
    }
    void didLogout() override {
        if (auto delegate = AppDelegate::shared()) delegate->didLogout();
    }
    void reloadUI() override {
        if (auto delegate = AppDelegate::shared()) delegate->reloadUI();
    }
    bool useFullThenDiffStrategies(uint32_t resourceId) override {
        auto delegate = AppDelegate::shared();
        auto access = delegate ? delegate->ra() : nullptr;
        auto manager = access ? access->resourceManager() : nullptr;
        auto resource = manager ? manager->resourceForId(resourceId) : nullptr;
        if (!resource) return false;
        resource->setInitSyncStrategy(ZDRResourceSyncStrategy::full(), ZDRResourceSyncStrategy::diff());
        return true;
    }

private:
    bool cancelled_ = false;
    std::optional<std::string> lastUsername_;
    platform::Clock::TimePoint typedAt_{};
};

}  // namespace

std::shared_ptr<SyncFlow> SyncFlow::current() {
    auto& source = flowSource();
    return source ? source() : nullptr;
}

void SyncFlow::setSource(std::function<std::shared_ptr<SyncFlow>()> source) { flowSource() = std::move(source); }

std::optional<Shop> SyncFlowServices::selectableShopForId(uint32_t shopId) {
    for (auto& shop : selectableShops())
        if (shop.shopId == shopId) return shop;
    return std::nullopt;
}

std::shared_ptr<SyncFlowServices> SyncFlowServices::shared() {
    SC_ASSERT_MAIN_THREAD();
    auto& services = installedServices();
    if (!services) services = std::make_shared<AppDelegateSyncFlowServices>();
    return services;
}

void SyncFlowServices::setShared(std::shared_ptr<SyncFlowServices> services) {
    installedServices() = std::move(services);
}
