#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include "model/RecordTypes.h"
#include "platform/Locale.h"
#include "platform/SharedSlot.h"

class Basket;
class ResourceAccess;
namespace config {
class ZDRApplicationConfig;
class ZDRShopConfig;
}  // namespace config

// The long-lived objects of the application as the domain model reaches them: the resource access, the
// configurations, the local and the remote user, the current shop record, the basket and the language. The
// application delegate owns those objects and lives in the shell, above the model; it implements this
// interface and installs itself with setShared() at launch, so that the model neither waits for the shell
// nor links against it. Tests install a small implementation of their own.
//
// The record classes are named as RecordTypes.h names them (the resource table's classes), so this interface
// follows the table when a record class is switched on there.
//
// Threads: the model calls ra(), config(), lUser(), rUser(), rshop() and basket() from the main thread and
// from the engine's store thread (aggregates compute what their cells show where the records arrive), so an
// implementation answers them from any thread without blocking on the main thread. Every other call comes
// on the main thread. A service the application does not have (yet) answers null; the model treats that as
// "nothing there" (no request is sent, no user is logged in, the basket is empty).
class UserListServices;

class ModelServices {
public:
    virtual ~ModelServices() = default;

    // The resource access; null before it is made and after it was shut down for a reset.
    virtual std::shared_ptr<ResourceAccess> ra() { return nullptr; }
    // The scoped shop configuration and the application configuration (environments, service URLs).
    virtual std::shared_ptr<config::ZDRShopConfig> config() { return nullptr; }
    virtual std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() { return nullptr; }
    // The local user profile.
    virtual std::shared_ptr<User> lUser() { return nullptr; }
    // The remote user. Null until its first load has finished: the first call starts that load in the
    // background (one at a time) and answers null meanwhile; callers cope with null.
    virtual std::shared_ptr<RUser> rUser() { return nullptr; }
    // The record of the current shop (warehouses, currencies, delivery states); null before the first sync.
    virtual std::shared_ptr<const RShop> rshop() { return nullptr; }
    // The basket.
    virtual std::shared_ptr<Basket> basket() { return nullptr; }
    // The user-side lists with their listener lists (main thread).
    virtual std::shared_ptr<UserListServices> userListServices() { return nullptr; }

    // The version of the stored formats kept in the user defaults ("serializationVersionMajor" and
    // "serializationVersionMinor"), each -1 when absent.
    virtual std::pair<int64_t, int64_t> serializationVersion() { return {-1, -1}; }
    // Whether the shop's resource configuration synchronises the user's data both ways (it does not in this
    // system); a logout then deletes the stored user instead of clearing its login fields.
    virtual bool isBidiSynchronized() { return false; }
    // The language chosen in the application (the local user's), and the locale that formats for it.
    virtual std::string language() { return {}; }
    virtual platform::Locale locale() { return platform::Locale(); }

    // The process-wide instance; null while none is installed. Safe from any thread: a caller keeps the
    // instance it got alive for as long as it holds the pointer.
    static std::shared_ptr<ModelServices> shared();
    // Installs (or, with null, removes) the process-wide instance. The application delegate calls it once at
    // launch; tests install their own and remove it at the end.
    static void setShared(std::shared_ptr<ModelServices> services);
};

// Installs a ModelServices for the lifetime of a scope and restores the one before (tests).
using ScopedModelServices = platform::ScopedShared<ModelServices>;
