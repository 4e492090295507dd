#include "model/RemoteUserHolder.h"
#include <future>
#include <thread>
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "platform/ThreadChecker.h"
#include "platform/Log.h"
#include "platform/Mutex.h"

RemoteUserHolder::Loader RemoteUserHolder::storedUserLoader(std::weak_ptr<ModelServices> store) {
    return [store = std::move(store)]() -> std::shared_ptr<RUser> {
        auto services = store.lock();
        auto ra = services ? services->ra() : nullptr;
        return ra ? loadBehindWrites(*ra) : nullptr;
    };
}

std::shared_ptr<RUser> RemoteUserHolder::loadBehindWrites(ResourceAccess& access) {
    auto& calls = access.calls();
    if (calls.isCallThread()) return access.loadUserSynchronously();
    SC_ASSERT_MAY_WAIT();
    // Only the queued call holds the promise: a call the access drops (it is going) breaks it.
    auto promise = std::make_shared<std::promise<std::shared_ptr<RUser>>>();
    auto answer = promise->get_future();
    calls.run([promise = std::move(promise)](ResourceAccess& store) { promise->set_value(store.loadUserSynchronously()); });
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return nullptr;
    }
}

std::shared_ptr<RemoteUserHolder> RemoteUserHolder::make(Loader loader, std::function<void()> loaded,
                                                         std::weak_ptr<ModelServices> store) {
    return std::shared_ptr<RemoteUserHolder>(new RemoteUserHolder(std::move(loader), std::move(loaded), std::move(store)));
}

std::shared_ptr<RUser> RemoteUserHolder::rUser() {
    platform::MutexLock lock(mutex_);
    if (!user_ && !backgroundLoad_) {
        backgroundLoad_ = true;
        // The thread keeps the holder alive until it has stored its result.
        std::thread([self = shared_from_this()] {
            {
                platform::MutexLock lock(self->mutex_);
                self->loadingThread_ = std::this_thread::get_id();
            }
            try {
                self->loadRUser();
            } catch (const std::exception& e) {
                SC_LOG_ERR(std::string("Loading the remote user failed: ") + e.what());
            }
            platform::MutexLock lock(self->mutex_);
            self->backgroundLoad_ = false;
            self->loadingThread_ = {};
            self->idle_.notify_all();
        }).detach();
    }
    return user_;
}

std::shared_ptr<RUser> RemoteUserHolder::loadRUser() { return takeLoaded(loader_ ? loader_() : nullptr); }

std::shared_ptr<RUser> RemoteUserHolder::takeLoaded(std::shared_ptr<RUser> loaded) {
    if (!loaded) loaded = std::make_shared<RUser>();
    loaded->setStore(store_);
    std::shared_ptr<RUser> held;
    {
        platform::MutexLock lock(mutex_);
        if (user_) held = user_;
        else user_ = loaded;
    }
    // The copy notifies the user's listeners: outside the lock, so that they may ask for the user.
    if (held) held->updateWithRUser(*loaded);
    if (loaded_) loaded_();
    platform::MutexLock lock(mutex_);
    return user_;
}

std::shared_ptr<RUser> RemoteUserHolder::heldRUser() {
    platform::MutexLock lock(mutex_);
    return user_;
}

void RemoteUserHolder::setRUser(std::shared_ptr<RUser> user) {
    if (user) user->setStore(store_);
    platform::MutexLock lock(mutex_);
    user_ = std::move(user);
}

void RemoteUserHolder::waitForBackgroundLoad() {
    platform::MutexLock lock(mutex_);
    if (loadingThread_ == std::this_thread::get_id()) return;
    while (backgroundLoad_) idle_.wait(lock);
}
