#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <thread>
#include "model/RUser.h"
#include "platform/Mutex.h"

class ModelServices;
class ResourceAccess;

// Holds the application's one remote user, as the application delegate hands it out: the first ask starts
// loading the stored user on a background thread and answers none until that load has finished. At most one
// background load runs at a time (asks while it runs start nothing), and a load stores its result under the
// holder's lock: when a user is held already, the loaded one is copied into it (updateWithRUser), so every
// reference handed out stays the user of the application; otherwise the loaded one becomes the held one.
//
// Any thread may ask. The loader runs on the thread of the load and blocks it (a synchronous engine load),
// so rUser() never waits for it; loadRUser() does. `loaded` is called after every load on the loading thread,
// outside the lock (the delegate tells its consignments-and-buildings listeners there). The background thread
// keeps the holder alive, not whoever made it: a loader and a `loaded` that need their owner hold it weakly.
class RemoteUserHolder : public std::enable_shared_from_this<RemoteUserHolder> {
public:
    // Loads the stored user; none when nothing is stored (a new user is then held).
    using Loader = std::function<std::shared_ptr<RUser>()>;
    // A loader over the store services' resource access (asked at each load; held weakly): none stored, or
    // no services or resource access, loads none.
    static Loader storedUserLoader(std::weak_ptr<ModelServices> store);
    // The stored user, read on the access's store calls behind every write queued before (a user saved just
    // now is the one read); a caller other than the store calls waits for the answer there.
    static std::shared_ptr<RUser> loadBehindWrites(ResourceAccess& access);

    // store: the store services every user the holder holds gets handed (RUser::setStore).
    static std::shared_ptr<RemoteUserHolder> make(Loader loader, std::function<void()> loaded = {},
                                                  std::weak_ptr<ModelServices> store = {});

    // The held user, or none; with none held, starts the background load unless one runs.
    std::shared_ptr<RUser> rUser();
    // The held user, or none; starts nothing.
    std::shared_ptr<RUser> heldRUser();
    // Loads on the calling thread and stores the result (see above); answers the held user.
    std::shared_ptr<RUser> loadRUser();
    // Stores a user loaded elsewhere (none: nothing stored) as loadRUser stores its own, on the calling thread
    // (the main thread for a load that answered there); answers the held user.
    std::shared_ptr<RUser> takeLoaded(std::shared_ptr<RUser> loaded);
    // Replaces the held user.
    void setRUser(std::shared_ptr<RUser> user);
    // Blocks until no background load runs (tests; shutting the application down). On the loading thread
    // itself (its owner released from `loaded`) it returns at once: that load cannot end while it waits.
    void waitForBackgroundLoad();

private:
    RemoteUserHolder(Loader loader, std::function<void()> loaded, std::weak_ptr<ModelServices> store)
        : loader_(std::move(loader)), loaded_(std::move(loaded)), store_(std::move(store)) {}

    const Loader loader_;
    const std::function<void()> loaded_;
    const std::weak_ptr<ModelServices> store_;
    platform::Mutex mutex_;
    std::condition_variable_any idle_;
    std::shared_ptr<RUser> user_ SC_GUARDED_BY(mutex_);
    bool backgroundLoad_ SC_GUARDED_BY(mutex_) = false;
    std::thread::id loadingThread_ SC_GUARDED_BY(mutex_);
};
