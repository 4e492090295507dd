/*
 * Connects the flow's screens with the process around them through two replaceable slots, one for
 * the source of the running SyncFlow and one for the SyncFlowServices. Unless other services are
 * installed, the first request makes a set that forwards to the application delegate. That set
 * keeps no state: it looks up AppDelegate::shared() on every call, and without a delegate queries
 * give an empty, false or kNoShopId answer while commands do nothing. Callers therefore need no
 * check of their own for a missing delegate.
 */
#include "shell/SyncFlow.h"
#include <mutex>
#include "engine/ZDRResourceManager.h"
#include "engine/core/ZDRResource.h"
#include "engine/core/ZDRResourceSyncStrategy.h"
#include "model/ResourceAccess.h"
#include "platform/ThreadChecker.h"
#include "shell/AppDelegate.h"
#include "shell/RememberedLogin.h"
#include "shell/ShopConfigurationModel.h"

namespace {

// The static lives inside the function, so it is constructed on first use and a source may be
// registered during static initialisation of another file. Returning a reference lets setSource
// and current() work on the same slot.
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
    bool loggedIn() override {
        auto delegate = AppDelegate::shared();
        return delegate && delegate->loggedIn();
    }
    std::vector<Shop> selectableShops() override {
        auto model = shops();
        return model ? model->selectableShops() : std::vector<Shop>{};
    }
    // Asks the model directly instead of using the base class's search through the whole list.
    std::optional<Shop> selectableShopForId(uint32_t shopId) override {
        auto model = shops();
        return model ? model->selectableShopForId(shopId) : std::nullopt;
    }
    uint32_t shopIdFromSelectableShops() override {
        auto model = shops();
        return model ? model->shopIdFromSelectableShops() : kNoShopId;
    }
    bool updateShopsIfRequired() override {
        auto model = shops();
        return model && model->updateIfRequired();
    }
    void setLanguageWithShopId(uint32_t shopId) override {
        if (auto delegate = AppDelegate::shared()) delegate->setLanguageWithShopId(shopId);
    }
    void setCancelSynchronization(bool cancelled) override {
        if (auto delegate = AppDelegate::shared()) delegate->setCancelSynchronization(cancelled);
    }
    // Only the committed state counts. False also covers a missing delegate or resource access,
    // and the sync screen then offers a retry instead of leaving with the earlier catalogue.
    bool hasCompleteCatalogue() override {
        auto delegate = AppDelegate::shared();
        auto access = delegate ? delegate->ra() : nullptr;
        return access && access->lastSyncInfo().state == ZDRSyncInfo::kCommitted;
    }
    std::optional<std::string> lastUsername() override {
        auto delegate = AppDelegate::shared();
        return delegate ? delegate->account().login().lastUsername() : std::nullopt;
    }
    void setLastUsername(const std::optional<std::string>& username) override {
        if (auto delegate = AppDelegate::shared()) delegate->account().login().setLastUsername(username);
    }
    void didLoginUsername(const std::string& username, const std::string& password) override {
        if (auto delegate = AppDelegate::shared()) delegate->didLoginUsername(username, password);
    }
    void didLogout() override {
        if (auto delegate = AppDelegate::shared()) delegate->didLogout();
    }
    void reloadUI() override {
        if (auto delegate = AppDelegate::shared()) delegate->reloadUI();
    }
    void flowEndedWithoutRebuild() override {
        if (auto delegate = AppDelegate::shared()) delegate->forgetFinishedSync();
    }
    // Each link of the chain may be null, and the first one missing ends in false with no strategy
    // changed. The order of the two arguments matters: the first sync's strategy, then the
    // updates'.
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
    static std::shared_ptr<ShopConfigurationModel> shops() {
        auto delegate = AppDelegate::shared();
        return delegate ? delegate->shopConfigurationModel() : nullptr;
    }
};

}  // namespace

std::shared_ptr<SyncFlow> SyncFlow::current() {
    auto& source = flowSource();
    // Calling an empty std::function would throw, so an uninstalled source gives null, which
    // callers have to check.
    return source ? source() : nullptr;
}

void SyncFlow::setSource(std::function<std::shared_ptr<SyncFlow>()> source) { flowSource() = std::move(source); }

std::optional<Shop> SyncFlowServices::selectableShopForId(uint32_t shopId) {
    // The list is returned by value and lives until the loop ends, so the match is handed out as a
    // copy. With duplicate ids the first shop wins.
    for (auto& shop : selectableShops())
        if (shop.shopId == shopId) return shop;
    return std::nullopt;
}

std::shared_ptr<SyncFlowServices> SyncFlowServices::shared() {
    SC_ASSERT_MAIN_THREAD();
    auto& services = installedServices();
    // Made once and then kept, so services passed to setShared beforehand are never replaced here.
    // After setShared(nullptr) the next call makes the delegate's services anew.
    if (!services) services = std::make_shared<AppDelegateSyncFlowServices>();
    return services;
}

void SyncFlowServices::setShared(std::shared_ptr<SyncFlowServices> services) {
    installedServices() = std::move(services);
}
