#include "model/ResourceAccessCalls.h"
#include <thread>
#include "engine/ZDRResourceManager.h"
#include "model/ResourceAccess.h"
#include "platform/Log.h"
#include "platform/Thread.h"

// Shared with the thread, which may outlive the object when the last owner of the access lets it go on the
// thread itself (a call held the access).
struct ResourceAccessCalls::State {
    explicit State(std::weak_ptr<ResourceAccess> a) : access(std::move(a)) {}
    const std::weak_ptr<ResourceAccess> access;
    mutable platform::Mutex mutex;
    std::condition_variable_any changed;
    // Each call holds the access it runs against: an access let go with calls queued still runs them.
    std::deque<std::pair<std::shared_ptr<ResourceAccess>, Work>> queue SC_GUARDED_BY(mutex);
    uint64_t queued SC_GUARDED_BY(mutex) = 0;
    uint64_t finished SC_GUARDED_BY(mutex) = 0;
    bool ending SC_GUARDED_BY(mutex) = false;
    std::thread::id id SC_GUARDED_BY(mutex);
    std::thread thread;

    static void body(const std::shared_ptr<State>& state) {
        platform::Thread::setCurrentName("StoreCalls");
        for (;;) {
            std::pair<std::shared_ptr<ResourceAccess>, Work> call;
            {
                platform::MutexLock lock(state->mutex);
                state->changed.wait(lock, [&]() SC_REQUIRES(state->mutex) { return state->ending || !state->queue.empty(); });
                if (state->queue.empty()) return;  // ending, and nothing left
                call = std::move(state->queue.front());
                state->queue.pop_front();
            }
            try {
                call.second(*call.first);
            } catch (const std::exception& e) {
                SC_LOG_ERR(std::string("A store call failed: ") + e.what());
            }
            // What the call held is let go here, before it counts as done; the access too, when the call held it
            // last (its calls then end with it, and this thread with them).
            call = {};
            platform::MutexLock lock(state->mutex);
            ++state->finished;
            state->changed.notify_all();
        }
    }
};

ResourceAccessCalls::ResourceAccessCalls(std::weak_ptr<ResourceAccess> access)
    : state_(std::make_shared<State>(std::move(access))) {
    state_->thread = std::thread([state = state_] { State::body(state); });
    platform::MutexLock lock(state_->mutex);
    state_->id = state_->thread.get_id();
}

ResourceAccessCalls::~ResourceAccessCalls() {
    {
        platform::MutexLock lock(state_->mutex);
        state_->ending = true;
        state_->changed.notify_all();
    }
    if (isCallThread()) state_->thread.detach();
    else state_->thread.join();
}

void ResourceAccessCalls::run(Work work) {
    auto access = state_->access.lock();
    if (!access) return;
    platform::MutexLock lock(state_->mutex);
    if (state_->ending) return;
    state_->queue.emplace_back(std::move(access), std::move(work));
    ++state_->queued;
    state_->changed.notify_all();
}

void ResourceAccessCalls::drain() {
    if (isCallThread()) return;  // what is queued behind the running call cannot run while it waits
    platform::MutexLock lock(state_->mutex);
    const uint64_t target = state_->queued;
    state_->changed.wait(lock, [&]() SC_REQUIRES(state_->mutex) { return state_->finished >= target; });
}

uint64_t ResourceAccessCalls::pending() const {
    platform::MutexLock lock(state_->mutex);
    return state_->queued - state_->finished;
}

bool ResourceAccessCalls::isCallThread() const {
    platform::MutexLock lock(state_->mutex);
    return state_->id == std::this_thread::get_id();
}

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
