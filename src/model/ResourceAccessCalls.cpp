#include "model/ResourceAccessCalls.h"
#include <atomic>
#include "engine/ZDRResourceManager.h"
#include "model/ResourceAccess.h"
#include "platform/Log.h"
#include "platform/Thread.h"
#include "platform/ThreadChecker.h"

// The calls run on a platform thread's loop, in the order posted. Each call holds the access it runs against, so
// the access (and with it this object) can only end when no call is queued: when the running call held it last,
// it ends on that thread, whose destruction then detaches it.
struct ResourceAccessCalls::State {
    explicit State(std::weak_ptr<ResourceAccess> a) : access(std::move(a)), thread("StoreCalls") {}
    const std::weak_ptr<ResourceAccess> access;
    platform::Thread thread;
    // Shared with the queued calls: the last one may end the access, and this with it, while it runs.
    const std::shared_ptr<std::atomic<uint64_t>> pending = std::make_shared<std::atomic<uint64_t>>(0);
};

ResourceAccessCalls::ResourceAccessCalls(std::weak_ptr<ResourceAccess> access)
    : state_(std::make_unique<State>(std::move(access))) {
    state_->thread.start();
}

ResourceAccessCalls::~ResourceAccessCalls() {
    // The access's end: after its shutDown() (the wait that counts) nothing is queued any more; an access
    // dropped without it writes what is left before it goes.
    platform::threadcheck::MainThreadWaitAllowance ending("the store calls' end");
    drain();
    state_->thread.stop();
}

void ResourceAccessCalls::run(Work work) {
    auto access = state_->access.lock();
    if (!access) return;
    auto pending = state_->pending;
    ++*pending;
    bool posted = state_->thread.runLoop()->post([access = std::move(access), work = std::move(work), pending]() mutable {
        try {
            work(*access);
        } catch (const std::exception& e) {
            SC_LOG_ERR(std::string("A store call failed: ") + e.what());
        }
        // What the call held is let go before it counts as done; the access too, when the call held it last.
        work = nullptr;
        access.reset();
        --*pending;
    });
    if (!posted) --*state_->pending;
}

void ResourceAccessCalls::drain() {
    if (isCallThread()) return;  // what is queued behind the running call cannot run while it waits
    SC_ASSERT_MAY_WAIT();
    state_->thread.runLoop()->postAndWait([] {});
}

uint64_t ResourceAccessCalls::pending() const { return state_->pending->load(); }

bool ResourceAccessCalls::isCallThread() const { return state_->thread.isCurrent(); }

std::shared_ptr<ZDRSerializable> ResourceAccessCalls::copyRecord(ResourceAccess& access, uint32_t resourceId,
                                                                const ZDRSerializable& record) {
    auto manager = access.resourceManager();
    auto resource = manager ? manager->resourceForId(resourceId) : nullptr;
    if (!resource) return nullptr;
    try {
        return ZDRStorage::decode(*resource, ZDRStorage::serialize(record));
    } catch (const std::exception& e) {
        SC_LOG_WNG(std::string("A record could not be copied for its write: ") + e.what());
        return nullptr;
    }
}
