#include "model/RemoteUserHolder.h"
#include <future>
#include <thread>
#include "engine/core/ZDRStorageError.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "platform/ThreadChecker.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Mutex.h"

RemoteUserHolder::Loader RemoteUserHolder::storedUserLoader(std::weak_ptr<ModelServices> store) {
    return [store = std::move(store)](platform::ErrorPtr* error) -> std::shared_ptr<RUser> {
        auto services = store.lock();
        auto ra = services ? services->ra() : nullptr;
        return ra ? loadBehindWrites(*ra, error) : nullptr;
    };
}

std::shared_ptr<RUser> RemoteUserHolder::loadBehindWrites(ResourceAccess& access, platform::ErrorPtr* error) {
    auto& calls = access.calls();
    if (calls.isCallThread()) return access.loadUserSynchronously(error);
    SC_ASSERT_MAY_WAIT();
    // Only the queued call holds the promise: a call the access drops (it is going) breaks it.
    using Answer = std::pair<std::shared_ptr<RUser>, platform::ErrorPtr>;
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answer = promise->get_future();
    calls.run([promise = std::move(promise)](ResourceAccess& store) {
        platform::ErrorPtr failure;
        auto user = store.loadUserSynchronously(&failure);
        promise->set_value({std::move(user), std::move(failure)});
    });
    try {
        auto [user, failure] = answer.get();
        if (error) *error = user ? nullptr : failure;
        return user;
    } catch (const std::future_error&) {
        if (error) *error = storageFailure("The store calls ended before the user was read.");
        return nullptr;
    }
}

std::shared_ptr<RemoteUserHolder> RemoteUserHolder::make(Loader loader, std::function<void()> loaded,
                                                         std::weak_ptr<ModelServices> store) {
    return std::shared_ptr<RemoteUserHolder>(new RemoteUserHolder(std::move(loader), std::move(loaded), std::move(store)));
}

std::shared_ptr<RUser> RemoteUserHolder::rUser() {
    platform::MutexLock lock(mutex_);
    if (!user_ && !backgroundLoad_) startBackgroundLoad();
    return user_;
}

void RemoteUserHolder::startBackgroundLoad() {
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
        bool waited = false;
        {
            platform::MutexLock lock(self->mutex_);
            self->backgroundLoad_ = false;
            self->loadingThread_ = {};
            waited = !self->waiting_.empty();
        }
        self->idle_.notify_all();
        if (waited) self->postDelivery();
    }).detach();
}

void RemoteUserHolder::withUser(UserCall then) {
    SC_ASSERT_MAIN_THREAD();
    if (!then) return;
    std::shared_ptr<RUser> user;
    {
        platform::MutexLock lock(mutex_);
        // A background load still running would store what it read over what the call changes: the calls
        // come once it has ended (it posts the delivery), as a wait for it would have had them.
        if (!user_ || backgroundLoad_ || !waiting_.empty()) {
            waiting_.push_back(std::move(then));
            if (!user_ && !backgroundLoad_) startBackgroundLoad();
            if (!user_ || backgroundLoad_) return;
        } else {
            user = user_;
        }
    }
    if (user) then(user);
    else postDelivery();
}

void RemoteUserHolder::postDelivery() {
    platform::MainLoop::post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->deliverToWaiting();
    });
}

void RemoteUserHolder::deliverToWaiting() {
    SC_ASSERT_MAIN_THREAD();
    for (;;) {
        UserCall next;
        std::shared_ptr<RUser> user;
        {
            platform::MutexLock lock(mutex_);
            if (!user_ || backgroundLoad_ || waiting_.empty()) return;
            next = std::move(waiting_.front());
            waiting_.pop_front();
            user = user_;
        }
        next(user);
    }
}

std::shared_ptr<RUser> RemoteUserHolder::loadRUser() {
    platform::ErrorPtr error;
    auto loaded = loader_ ? loader_(&error) : nullptr;
    return takeLoaded(std::move(loaded), std::move(error));
}

std::shared_ptr<RUser> RemoteUserHolder::takeLoaded(std::shared_ptr<RUser> loaded, platform::ErrorPtr error) {
    // Only "not found" says that no user is stored; any other failure leaves the held user (and, through its
    // next save, the stored record) as it is rather than putting a logged-out default in its place.
    bool readFailed = !loaded && error && !isStorageNotFound(error);
    if (!loaded) loaded = std::make_shared<RUser>();
    loaded->setStore(store_);
    // A new user held in place of one that could not be read must not be saved over it. The record its save
    // wrote goes to that user itself, not to whichever user is held by the time the main loop turns.
    if (readFailed)
        loaded->markStoredUnknown([weak = std::weak_ptr<RUser>(loaded)](std::shared_ptr<const RUser> written) {
            platform::MainLoop::post([weak, written = std::move(written)] {
                if (auto user = weak.lock()) user->takeStored(*written);
            });
        });
    std::shared_ptr<RUser> held;
    bool waited = false;
    {
        platform::MutexLock lock(mutex_);
        if (user_) held = user_;
        else user_ = loaded;
        waited = !waiting_.empty();
    }
    if (readFailed)
        SC_LOG_ERR("The stored user could not be read (" + error->description() + "); " +
                   (held ? "the user in use is kept" : "a new user is used, not saved over the stored one"));
    // The copy notifies the user's listeners: outside the lock, so that they may ask for the user. A held
    // user whose stored record was not known keeps what was changed in it meanwhile (a login).
    if (held && !readFailed && !held->takeStored(*loaded)) held->updateWithRUser(*loaded);
    if (loaded_) loaded_();
    // Those who asked for the user on the main thread hear of it there, on a later turn.
    if (waited) postDelivery();
    platform::MutexLock lock(mutex_);
    return user_;
}

std::shared_ptr<RUser> RemoteUserHolder::takeLoadedUnlessChanged(std::shared_ptr<RUser> loaded, uint64_t changesWhenAsked,
                                                                  platform::ErrorPtr error) {
    if (localChanges() != changesWhenAsked && heldRUser()) return heldRUser();
    return takeLoaded(std::move(loaded), std::move(error));
}

std::shared_ptr<RUser> RemoteUserHolder::heldRUser() {
    platform::MutexLock lock(mutex_);
    return user_;
}

void RemoteUserHolder::setRUser(std::shared_ptr<RUser> user) {
    if (user) user->setStore(store_);
    bool waited = false;
    {
        platform::MutexLock lock(mutex_);
        user_ = std::move(user);
        waited = user_ && !waiting_.empty();
    }
    if (waited) postDelivery();
}

void RemoteUserHolder::waitForBackgroundLoad() {
    SC_ASSERT_MAY_WAIT();
    platform::MutexLock lock(mutex_);
    if (loadingThread_ == std::this_thread::get_id()) return;
    while (backgroundLoad_) idle_.wait(lock);
}
