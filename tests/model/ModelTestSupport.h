#pragma once
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DemoServer.h"
#include "DemoShopCatalogue.h"
#include "engine/core/ZDRCorePathConfig.h"
#include "foundation/ZDRUserIdUtil.h"
#include "model/DefaultShopDomainModel.h"
#include "model/ModelClasses.h"
#include "model/RecordClasses.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessSettings.h"
#include "model/SyncNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/KeyChain.h"
#include "platform/UserDefaults.h"
#include "support/TempDir.h"

namespace modeltest {

using namespace std::chrono_literals;

// A fresh data directory (documents, caches, key chain, user defaults) and fresh process-wide caches.
class ModelEnvironment {
public:
    // A fixed installation id, so that what a key decrypts does not vary from run to run (a wrong key passes
    // the cipher's padding check now and then).
    static constexpr const char* kInstallationId = "00112233445566778899aabbccddeeff";

    ModelEnvironment() {
        reset();
        registerModelClasses();
        ZDRUserIdUtil::storeUserId(kInstallationId, std::nullopt);
        ZDRUserIdUtil::resetCache();
    }
    ~ModelEnvironment() { reset(); }
    const std::string& path() const { return dir_.path(); }

private:
    static void reset() {
        ZDRUserIdUtil::resetCache();
        platform::KeyChain::resetStandard();
        platform::UserDefaults::resetStandard();
        ResourceAccessSettings::reset();
        RecordClasses::resetToDefaults();
    }
    testsupport::TempDataDirectory dir_{"shopclient-model"};
};

// The demo shop's server on loopback, and resource accesses over it.
class DemoShop {
public:
    DemoShop() : server(demo::DemoCatalogue::builtIn()) { port = server.start(0); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

    struct Access {
        std::shared_ptr<DefaultShopDomainModel> domains;
        std::shared_ptr<ResourceAccess> ra;
    };
    // A resource access as the application makes it: domains initialised; with a shop, that shop current
    // (the shared domain known, as the shop configurations record names it).
    Access open(std::shared_ptr<ResourceManagerBinding> binding = nullptr, uint32_t shopId = UINT32_MAX) {
        Access a;
        a.domains = std::make_shared<DefaultShopDomainModel>(makeResourceAccessConfig());
        auto [single, bulk] = ResourceAccess::resourceURLTemplates(base() + "/local/resource?");
        ResourceAccess::Options options;
        options.binding = std::move(binding);
        ZDRSyncSettings settings;
        settings.pruneDelaySeconds = 0;
        options.syncSettings = settings;
        a.ra = ResourceAccess::make(base() + "/sync?", single, bulk, 20, a.domains, options);
        a.ra->initializeDomains();
        if (shopId != UINT32_MAX) {
            a.domains->setSharedSyncDomainId(demo::kDemoSharedDomainId);
            a.domains->setCurrentShopId(shopId);
            a.ra->updateDomainsWithShopId(shopId);
        }
        return a;
    }

    demo::DemoServer server;
    int port = -1;
};

// Collects sync notifications (name and user info) in order.
class NotificationLog {
public:
    NotificationLog() {
        using namespace SyncNotification;
        for (const char* name : {kWillSync, kDoesSync, kSyncProgress, kSyncDataAvailable, kSyncFinished, kSyncFailed}) {
            observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const platform::Notification& n) {
                    std::lock_guard lock(mutex_);
                    entries_.push_back({n.name, n.userInfo});
                    if (n.name == kSyncFinished || n.name == kSyncFailed) ended_ = true;
                    cv_.notify_all();
                }));
        }
    }
    struct Entry {
        std::string name;
        platform::Value userInfo;
    };
    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // Waits (bounded) until "syncFinished" or "syncFailed" has come.
    bool waitForEnd(std::chrono::seconds limit = 20s) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return ended_; });
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        ended_ = false;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Entry> entries_;
    bool ended_ = false;
    std::vector<platform::Subscription> observers_;  // last: they end first
};

}  // namespace modeltest
