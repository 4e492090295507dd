#include "model/RemoteUserHolder.h"
#include <thread>
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "platform/Log.h"
#include "platform/Mutex.h"

RemoteUserHolder::Loader RemoteUserHolder::storedUserLoader(std::weak_ptr<ModelServices> store) {
    return [store = std::move(store)]() -> std::shared_ptr<RUser> {
        auto services = store.lock();
        auto ra = services ? services->ra() : nullptr;
        return ra ? ra->loadUserSynchronously() : nullptr;
    };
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

std::shared_ptr<RUser> RemoteUserHolder::loadRUser() {
    std::shared_ptr<RUser> loaded = loader_ ? loader_() : nullptr;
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
