#include "SyncRun.h"
#include "Startup.h"
#include "Teardown.h"
#include <condition_variable>
#include <mutex>
#include <ostream>
#include "config/ZDRApplicationConfig.h"
#include "engine/ZDRResourceManager.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/sync/ZDRSynchronizer.h"
#include "model/ResourceAccess.h"
#include "model/ResourceIds.h"
#include "model/SyncNotifications.h"
#include "model/User.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "shell/LastSyncRun.h"
#include "shell/ShopConfigurationModel.h"

namespace {

// A sync server answers with its protocol or with one of the few statuses that have errors of their own (codes
// below 300); the synchroniser reports any other HTTP status as its code, and that comes from something else
// listening where the sync server was looked for (a wrong --sync-port, a web server).
std::string notASyncServer(const platform::Error& error, uint16_t port) {
    const long status = error.code();
    if (error.domain() != ZDRSynchronizer::kErrorDomain || status < 300 || status > 599) return {};
    return " (the server answered HTTP " + std::to_string(status) + ": it is not a sync server" +
           (port ? ", or not the one on port " + std::to_string(port) + " this shop syncs from)" : ")");
}

// What the resource access reports of the sync, from the sync's own threads.
class SyncWatch {
public:
    explicit SyncWatch(std::ostream& out) : out_(out) {
        using namespace SyncNotification;
        auto& center = platform::NotificationCenter::defaultCenter();
        tokens_.push_back(center.addObserver(kWillSync, nullptr, [this](const platform::Notification& n) {
            std::lock_guard lock(mutex_);
            out_ << (n.userInfo[kSyncTypeKey].toInt(0) == 1 ? "full sync" : "update") << "\n";
        }));
        tokens_.push_back(center.addObserver(kDoesSync, nullptr, [this](const platform::Notification& n) {
            std::lock_guard lock(mutex_);
            out_ << "server sends " << n.userInfo[kChangeCountKey].toInt(0) << " changes\n";
        }));
        tokens_.push_back(center.addObserver(kSyncFinished, nullptr, [this](const platform::Notification&) { end(nullptr); }));
        tokens_.push_back(center.addObserver(kSyncFailed, nullptr, [this](const platform::Notification& n) {
            auto error = n.userInfo[kErrorKey].error();
            end(error ? error : platform::makeError("sync", 0, "the sync failed"));
        }));
    }
    bool wait(std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, timeout, [this] { return done_; });
    }
    platform::ErrorPtr error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    void end(platform::ErrorPtr error) {
        std::lock_guard lock(mutex_);
        error_ = std::move(error);
        done_ = true;
        ended_.notify_all();
    }
    std::ostream& out_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    platform::ErrorPtr error_;
    // Last, so that they end first: a sync thread's call under way is waited for before the members go.
    std::vector<platform::Subscription> tokens_;
};

uint32_t chooseShop(AppDelegate& delegate) {
    auto model = delegate.shopConfigurationModel();
    model->updateIfRequired();  // the selectable shops of the stored (seeded or last loaded) record
    uint32_t shop = delegate.shopId();
    if (shop != User::kNoShop) return shop;
    shop = model->shopIdFromSelectableShops();
    if (shop != User::kNoShop) return shop;
    auto shops = model->selectableShops();
    return shops.empty() ? User::kNoShop : shops.front().shopId;
}

}  // namespace

int runSync(const SyncRun& run, std::ostream& out, std::ostream& err) {
    // The sync job shows no screen: its first thread prepares the stores, waits for the sync and counts what was
    // stored, as the store calls' thread does in the application.
    platform::threadcheck::MainThreadWaitAllowance syncJob("the sync job: no screens, its thread is a store caller");
    if (auto refusal = refusalToStart()) {
        err << "shopclient: " << *refusal << "\n";
        return 1;
    }
    auto delegate = std::make_shared<AppDelegate>(&platform::URLNavigator::shared());
    auto config = delegate->applicationConfig();
    config->setLoopbackPort(run.port);
    if (auto error = config->updateLocalConfig()) {
        err << "shopclient: " << error->description() << "\n";
        return 1;
    }
    auto syncURL = config->syncurl();
    if (!syncURL) {
        err << "shopclient: the application configuration names no sync server\n";
        return 1;
    }
    out << "sync server: " << *syncURL << "\n"
        << "login service: " << config->loginurl().value_or("(none)") << "\n"
        << "checkout service: " << config->checkouturl().value_or("(none)") << "\n";

    delegate->applicationDidFinishLaunching();
    // What the start-up flow does first: the stores checked, migrated or seeded.
    delegate->prepareResourceAccess();
    int result = 1;
    uint32_t shop = chooseShop(*delegate);
    auto access = delegate->ra();
    if (shop == User::kNoShop || !access) {
        out << "no shop to sync\n";
    } else {
        // The shop's language and settings for its sync; it becomes the selected shop only once its sync has
        // finished (syncDidFinishSuccessfullyWithShopId), so a failed first sync leaves the choice to the user.
        delegate->setLanguageWithShopId(shop);
        access->updateDomainsWithShopId(shop);
        auto selectable = delegate->shopConfigurationModel()->selectableShopForId(shop);
        out << "shop " << shop << (selectable ? " (" + selectable->name + ")" : std::string()) << "\n";
        SyncWatch watch(out);
        if (!access->syncWithShopId(shop)) {
            out << "sync could not start\n";
        } else {
            bool ended = watch.wait(run.timeout);
            if (!ended) {
                out << "sync took too long: cancelled\n";
                access->cancelSync();
                ended = watch.wait(run.cancelTimeout);
            }
            if (!ended) {
                // Neither finished nor failed: what the engine holds of it is not a synced catalogue.
                out << "sync failed: it did not end within " << run.cancelTimeout.count() << " s of its cancel\n";
            } else if (auto error = watch.error()) {
                out << "sync failed: " << error->description() << notASyncServer(*error, run.port) << "\n";
            } else {
                delegate->syncDidFinishSuccessfullyWithShopId(shop);
                // As the sync screen records it: the account's sync row tells when the data was last synced.
                recordSyncRun(platform::Date::now());
                out << "sync finished: shop " << shop << "\n";
                auto manager = access->resourceManager();
                const std::pair<uint32_t, const char*> kinds[] = {
                    {kResourceDepartment, "departments"}, {kResourceArticle, "articles"}, {kResourcePrice, "prices"},
                    {kResourceStock, "stocks"}};
                for (const auto& [id, name] : kinds) {
                    // Counted by their keys: the records themselves are not read.
                    auto facade = manager ? manager->storageFacade() : nullptr;
                    auto keys = facade ? facade->loadAllInstanceKeysSynchronously(id, access->domainIdForResourceId(id))
                                       : std::nullopt;
                    out << "  " << name << ": " << (keys ? keys->size() : 0) << " stored\n";
                }
                result = 0;
            }
        }
    }
    endRequestsUnderWay();
    delegate->applicationWillTerminate();
    tearDownApplication(delegate);
    return result;
}
