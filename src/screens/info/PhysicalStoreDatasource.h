#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include "model/Receivers.h"
#include "platform/Subscription.h"
#include "shell/DelegateScreenServices.h"
#include "toolkit/services/ScreenServices.h"

class ResourceAccess;

// Hears of the shop's stores: a new set (the whole set, each time) and its withdrawal. Main thread.
class PhysicalStoreDatasourceListener {
public:
    virtual ~PhysicalStoreDatasourceListener() = default;
    virtual void physicalStoresDidBecomeAvailable(const RecordsById<RPhysicalStore>& stores) = 0;
    virtual void physicalStoresDidBecomeUnavailable() = 0;
    // A load failed (after the withdrawal of a set held, if any): a screen still waiting for its first set
    // stops waiting for it and says so.
    virtual void physicalStoresCouldNotBeLoaded() {}
};

// The application's holder of the shop's physical stores: loads them all through the resource access, keeps
// the last set and tells its listeners, in the order they came, when a set arrives (after the withdrawal of the
// one before) or is withdrawn by a failed load, and that a load failed (also when no set was held). The application delegate makes it on first use and reloads it
// after every successful sync.
//
// Listeners are held weakly, each by the handle addListener answers: a screen stops listening by dropping its
// handle (or by going away), and the source never keeps a screen alive.
//
// Lives on the main thread; the resource access's answers arrive on an engine thread and are moved to the main
// loop before they touch anything here.
class PhysicalStoreDatasource : public PhysicalStoreSource, public std::enable_shared_from_this<PhysicalStoreDatasource> {
public:
    using Stores = RecordsById<RPhysicalStore>;

    static std::shared_ptr<PhysicalStoreDatasource> make(std::shared_ptr<ResourceAccess> resourceAccess);
    // The application delegate's source (none before the delegate is made or without a resource access).
    static std::shared_ptr<PhysicalStoreDatasource> of(const ScreenServices& services);

    // Starts a load of all stores.
    void reload() override;
    // Appends the listener. With stores held, that listener alone hears them at once; otherwise a load starts.
    [[nodiscard]] platform::Subscription addListener(const std::shared_ptr<PhysicalStoreDatasourceListener>& listener);
    size_t listenerCount() const;

    // The last set; none before the first and after a failure.
    const std::optional<Stores>& physicalStores() const { return stores_; }

    // The resource access's answers (any thread).
    void setAllPhysicalStores(const Stores& stores);
    void loadAllPhysicalStoresError(const platform::ErrorPtr& error);

private:
    explicit PhysicalStoreDatasource(std::shared_ptr<ResourceAccess> resourceAccess);
    void deliver(std::optional<Stores> stores);
    template <class F>
    void tellEach(F call);

    struct Entry {
        uint64_t id;
        std::weak_ptr<PhysicalStoreDatasourceListener> listener;
    };
    std::shared_ptr<ResourceAccess> resourceAccess_;
    std::vector<Entry> listeners_;
    uint64_t nextId_ = 1;
    std::optional<Stores> stores_;
};
