/*
 * Fetches the stores through the resource access and spreads the outcome to the listeners. reload
 * hands over a StoresReceiver, which posts the answer to the main loop; a good answer goes
 * straight to deliver, a failed one empties the set through deliver and then tells of the failure.
 * stores_ changes in deliver alone, so a held set is withdrawn before another takes its place.
 */
#include "screens/info/PhysicalStoreDatasource.h"
#include "model/ResourceAccess.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "toolkit/services/ScreenPartServices.h"

using namespace platform;

namespace {

// The receiver handed to the resource access: it outlives nothing but the load, and moves the answer to the
// main loop, where the source (if it still exists) takes it.
class StoresReceiver : public AllPhysicalStoresReceiver {
public:
    explicit StoresReceiver(std::weak_ptr<PhysicalStoreDatasource> source) : source_(std::move(source)) {}
    // The set is copied into the task, because the reference need not last until the main loop
    // runs it.
    void setAllPhysicalStores(const RecordsById<RPhysicalStore>& stores) override {
        MainLoop::post(source_, [stores](PhysicalStoreDatasource& source) { source.setAllPhysicalStores(stores); });
    }
    void loadAllPhysicalStoresError(const ErrorPtr& error) override {
        MainLoop::post(source_, [error](PhysicalStoreDatasource& source) { source.loadAllPhysicalStoresError(error); });
    }

private:
    std::weak_ptr<PhysicalStoreDatasource> source_;
};

}  // namespace

PhysicalStoreDatasource::PhysicalStoreDatasource(std::shared_ptr<ResourceAccess> resourceAccess)
    : resourceAccess_(std::move(resourceAccess)) {
    listeners_.reserve(3);
}

std::shared_ptr<PhysicalStoreDatasource> PhysicalStoreDatasource::make(std::shared_ptr<ResourceAccess> resourceAccess) {
    // The constructor is private, which make_shared cannot reach. Shared ownership is needed:
    // without it weak_from_this gives an empty pointer and answers find no source.
    return std::shared_ptr<PhysicalStoreDatasource>(new PhysicalStoreDatasource(std::move(resourceAccess)));
}

std::shared_ptr<PhysicalStoreDatasource> PhysicalStoreDatasource::of(const ScreenServices& services) {
    auto parts = services.parts();
    return parts ? std::dynamic_pointer_cast<PhysicalStoreDatasource>(parts->physicalStoreDatasource()) : nullptr;
}

void PhysicalStoreDatasource::reload() {
    SC_ASSERT_MAIN_THREAD();
    if (resourceAccess_) resourceAccess_->loadAllPhysicalStores(std::make_shared<StoresReceiver>(weak_from_this()));
}

Subscription PhysicalStoreDatasource::addListener(const std::shared_ptr<PhysicalStoreDatasourceListener>& listener) {
    SC_ASSERT_MAIN_THREAD();
    if (!listener) return {};
    const uint64_t id = nextId_++;
    listeners_.push_back({id, listener});
    if (stores_)
        listener->physicalStoresDidBecomeAvailable(*stores_);
    else
        reload();
    std::weak_ptr<PhysicalStoreDatasource> weak = weak_from_this();
    return Subscription([weak, id] {
        auto self = weak.lock();
        if (!self) return;
        auto& list = self->listeners_;
        // Sought by id, since positions shift as other entries go: with ids 1, 2 and 3, dropping 1
        // moves 3 to position 1.
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->id == id) {
                list.erase(it);
                break;
            }
    });
}

size_t PhysicalStoreDatasource::listenerCount() const {
    size_t n = 0;
    // An entry whose listener is gone stays listed until its handle removes it, so it is left out
    // here.
    for (const auto& entry : listeners_) n += entry.listener.expired() ? 0 : 1;
    return n;
}

void PhysicalStoreDatasource::setAllPhysicalStores(const Stores& stores) {
    if (!RunLoop::isMainThread()) {
        MainLoop::post(weak_from_this(), [stores](PhysicalStoreDatasource& self) { self.setAllPhysicalStores(stores); });
        return;
    }
    deliver(stores);
}

void PhysicalStoreDatasource::loadAllPhysicalStoresError(const ErrorPtr& error) {
    if (!RunLoop::isMainThread()) {
        MainLoop::post(weak_from_this(), [error](PhysicalStoreDatasource& self) { self.loadAllPhysicalStoresError(error); });
        return;
    }
    deliver(std::nullopt);
    tellEach([](PhysicalStoreDatasourceListener& l) { l.physicalStoresCouldNotBeLoaded(); });
}

template <class F>
void PhysicalStoreDatasource::tellEach(F call) {
    // A copy: a listener may add or drop listeners while it is told.
    auto list = listeners_;
    // lock keeps the listener alive during its call. One added during the round is not in the copy
    // and misses that round.
    for (const auto& entry : list)
        if (auto listener = entry.listener.lock()) call(*listener);
}

void PhysicalStoreDatasource::deliver(std::optional<Stores> stores) {
    // stores_ still holds the old set while the withdrawal is told.
    if (stores_) tellEach([](PhysicalStoreDatasourceListener& l) { l.physicalStoresDidBecomeUnavailable(); });
    stores_ = std::move(stores);
    if (stores_) {
        // A copy, so the reference handed out stays valid if a listener causes another delivery
        // that replaces stores_.
        auto held = *stores_;
        tellEach([&held](PhysicalStoreDatasourceListener& l) { l.physicalStoresDidBecomeAvailable(held); });
    }
}
