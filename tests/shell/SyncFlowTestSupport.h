/*
 * Stands in for both sides of the sync flow so a test can drive screens without the real
 * application. A ScopedFlow installs one services double and one flow double through static
 * setters and clears them when it ends. Tests set the doubles' public fields to choose the
 * answers, run the code, then read back the strings logged in events and moves, which keep call
 * order within each list.
 */
#pragma once
// Doubles for the shop, login and sync flow: the application's side (shops, login state, what the screens
// told it) and a flow that records the moves its screens ask for.
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "shell/SyncFlow.h"

namespace synctest {

struct FakeServices : SyncFlowServices {
    uint32_t currentShop = kNoShopId;
    bool loggedIn_ = false;
    bool completeCatalogue = false;
    bool shopsChanged = false;
    uint32_t automaticShop = kNoShopId;
    std::vector<Shop> shops;
    std::optional<std::string> lastUsername_;
    std::vector<std::string> events;

    uint32_t shopId() override { return currentShop; }
    bool loggedIn() override { return loggedIn_; }
    std::vector<Shop> selectableShops() override { return shops; }
    uint32_t shopIdFromSelectableShops() override { return automaticShop; }
    bool updateShopsIfRequired() override { return shopsChanged; }
    void setLanguageWithShopId(uint32_t shopId) override { events.push_back("language " + std::to_string(shopId)); }
    void setCancelSynchronization(bool cancelled) override { events.push_back(cancelled ? "cancelSync" : "uncancelSync"); }
    bool hasCompleteCatalogue() override { return completeCatalogue; }
    std::optional<std::string> lastUsername() override { return lastUsername_; }
    void setLastUsername(const std::optional<std::string>& username) override { lastUsername_ = username; }
    // Logs only the username and ignores the second argument. From here loggedIn() answers true
    // until didLogout(); lastUsername_ is left alone and changes only through setLastUsername() or
    // the test.
    void didLoginUsername(const std::string& username, const std::string&) override {
        events.push_back("didLogin " + username);
        loggedIn_ = true;
    }
    void didLogout() override {
        events.push_back("didLogout");
        loggedIn_ = false;
    }
    void reloadUI() override { events.push_back("reloadUI"); }
    void flowEndedWithoutRebuild() override { endedWithoutRebuild++; }
    // Counted apart from events, so a test comparing the whole event list won't see these calls.
    int endedWithoutRebuild = 0;
    bool useFullThenDiffStrategies(uint32_t resourceId) override {
        events.push_back("strategies " + std::to_string(resourceId));
        return true;
    }
};

struct FakeFlow : SyncFlow {
    // Independent of currentShop in FakeServices: setShopId() changes only this field, so a test
    // needing both to agree must set both.
    uint32_t shop = 7;
    uint32_t state_ = kStateSync;
    std::vector<std::string> moves;
    uint32_t shopId() override { return shop; }
    void setShopId(uint32_t shopId) override {
        shop = shopId;
        moves.push_back("shop " + std::to_string(shopId));
    }
    // Entries are the verb and the decimal type, so type 3 gives "next 3"; abort() without a type
    // logs a bare "abort".
    void nextWithTransitionType(uint32_t type) override { moves.push_back("next " + std::to_string(type)); }
    void backWithTransitionType(uint32_t type) override { moves.push_back("back " + std::to_string(type)); }
    void abortWithTransitionType(uint32_t type) override { moves.push_back("abort " + std::to_string(type)); }
    void abort() override { moves.push_back("abort"); }
    uint32_t state() override { return state_; }
    // Records the type and whether a navigation controller was given; a shop choice (8) or a sync (6) moves
    // an idle flow into its first state.
    void startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController> navigation) override {
        // Must read navigation before the next line moves it away, or the suffix would never
        // appear.
        moves.push_back("start " + std::to_string(type) + (navigation ? " on navigation" : ""));
        startedOn = std::move(navigation);
        if (state_ == kNoShopId && type == 8) state_ = kStateShopChoice;
        if (state_ == kNoShopId && type == 6) state_ = kStateSync;
    }
    std::shared_ptr<platform::UINavigationController> startedOn;
};

// Installs the doubles for a scope.
class ScopedFlow {
public:
    ScopedFlow() {
        SyncFlowServices::setShared(services);
        // The lambda holds its own shared pointer, so each call hands out this same flow and keeps
        // it alive while the source is installed.
        SyncFlow::setSource([f = flow] { return std::static_pointer_cast<SyncFlow>(f); });
    }
    ~ScopedFlow() {
        // Clears to null and does not restore earlier values, so an inner scope would leave an
        // outer one without its doubles.
        SyncFlowServices::setShared(nullptr);
        SyncFlow::setSource(nullptr);
    }
    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
    std::shared_ptr<FakeFlow> flow = std::make_shared<FakeFlow>();
};

}  // namespace synctest
