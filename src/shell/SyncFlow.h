#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/Shop.h"

namespace platform {
class UINavigationController;
}

// What the screens of the shop, login and sync flow (shop and language choice, login, sync) ask of the
// flow's processor and of the application around them. The sync processor is the processor; the application
// delegate stands behind the services (AppDelegateSyncFlowServices). Tests install their own. Main thread only.

inline constexpr uint32_t kNoShopId = 0xFFFFFFFFu;

// The login step's model: the shop to log in to.
class LoginModel {
public:
    virtual ~LoginModel() = default;
    virtual uint32_t shopId() = 0;
};

// A flow that screens move on: the next step, back, or the end. The transition type says why; the sync flow
// does not use it.
class FlowProcessor {
public:
    virtual ~FlowProcessor() = default;
    virtual void nextWithTransitionType(uint32_t type) = 0;
    virtual void backWithTransitionType(uint32_t type) = 0;
    virtual void abortWithTransitionType(uint32_t type) = 0;
    virtual void abort() = 0;
    // The current state; kNoShopId's value (-1) when no flow runs.
    virtual uint32_t state() = 0;
};

// The sync flow as its screens see it: a flow with the shop it works on, which screens outside the flow (the
// sync tab, the shop choice of the information menu) start.
class SyncFlow : public FlowProcessor, public LoginModel {
public:
    virtual void setShopId(uint32_t shopId) = 0;
    // Why a flow starts.
    enum StartType : uint32_t {
        kStartFirstOther = 1,
        kStartLogin = 3,
        kStartLogout = 5,
        kStartSync = 6,
        kStartSyncAfterStartUp = 7,
        kStartShopChange = 8,
        kStartFirstStart = 9,
    };
    // Starts the flow of the type (kStartSync, or kStartShopChange on the navigation controller given); nothing
    // while a flow runs.
    virtual void startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController> navigation) = 0;

    static constexpr uint32_t kStateShopChoice = 1;
    static constexpr uint32_t kStateLogin = 3;
    static constexpr uint32_t kStateSync = 5;
    static constexpr uint32_t kStateShopChangeAfterConfigChange = 6;

    // The sync processor of the process (made on first use by the installed source); none without one.
    static std::shared_ptr<SyncFlow> current();
    // Installs the source of current(): the sync processor registers its instance; tests their own.
    static void setSource(std::function<std::shared_ptr<SyncFlow>()> source);
};

// The application's side of the flow.
class SyncFlowServices {
public:
    virtual ~SyncFlowServices() = default;

    // The selected shop, kNoShopId when none.
    virtual uint32_t shopId() = 0;
    virtual bool loggedIn() = 0;
    // The shops the user may choose, in order, and one of them by id.
    virtual std::vector<Shop> selectableShops() = 0;
    virtual std::optional<Shop> selectableShopForId(uint32_t shopId);
    // The automatic choice among the selectable shops from the device's language and country; kNoShopId
    // when there is none.
    virtual uint32_t shopIdFromSelectableShops() = 0;
    // Reads the shop list again after a sync; true when it changed (the flow then asks whether to choose
    // another shop).
    virtual bool updateShopsIfRequired() = 0;
    // Language and configuration of a shop, before its screens are shown.
    virtual void setLanguageWithShopId(uint32_t shopId) = 0;
    // Marks the synchronisation of this run as cancelled (a failed or cancelled update), so that start-up
    // does not force the same sync again at once.
    virtual void setCancelSynchronization(bool cancelled) = 0;
    // Whether a complete catalogue from an earlier sync is there (the last sync's state "committed").
    virtual bool hasCompleteCatalogue() = 0;
    // The user name typed lately (kept for a short while) and the login record.
    virtual std::optional<std::string> lastUsername() = 0;
    virtual void setLastUsername(const std::optional<std::string>& username) = 0;
    virtual void didLoginUsername(const std::string& username, const std::string& password) = 0;
    virtual void didLogout() = 0;
    // Rebuilds the whole interface (the start-up flow runs again).
    virtual void reloadUI() = 0;
    // The flow ends and keeps the interface as it is: a sync it ran prepared no rebuild, so a rebuild later in
    // the run (another language) must not take that sync for its own and skip an expired catalogue's sync.
    virtual void flowEndedWithoutRebuild() = 0;
    // Switches the sync strategies of a resource (full first sync, diff updates); false when it is unknown.
    virtual bool useFullThenDiffStrategies(uint32_t resourceId) = 0;

    // The installed services, else the application delegate's.
    static std::shared_ptr<SyncFlowServices> shared();
    static void setShared(std::shared_ptr<SyncFlowServices> services);
};
