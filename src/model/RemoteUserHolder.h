#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include "model/RUser.h"
#include "platform/Error.h"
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
    // Loads the stored user; none when nothing is stored (a new user is then held), or none with the failure
    // in `error` when the store could not be read (a held user is then kept as it is).
    using Loader = std::function<std::shared_ptr<RUser>(platform::ErrorPtr* error)>;
    // A loader over the store services' resource access (asked at each load; held weakly): none stored, or
    // no services or resource access, loads none.
    static Loader storedUserLoader(std::weak_ptr<ModelServices> store);
    // The stored user, read on the access's store calls behind every write queued before (a user saved just
    // now is the one read); a caller other than the store calls waits for the answer there. A read that
    // failed, or that the store calls dropped, answers none with the failure in `error`.
    static std::shared_ptr<RUser> loadBehindWrites(ResourceAccess& access, platform::ErrorPtr* error = nullptr);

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
    // (the main thread for a load that answered there); answers the held user. None with a failure other than
    // "not found" (the store busy, a read error, a record that cannot be read) says nothing of the stored
    // user: a held user stays as it is (the failure is logged); with none held a new user is held.
    std::shared_ptr<RUser> takeLoaded(std::shared_ptr<RUser> loaded, platform::ErrorPtr error = nullptr);
    // Replaces the held user.
    void setRUser(std::shared_ptr<RUser> user);
    // Changes made to the held user on the main thread (a login, a logout), counted so that a read asked for
    // before one of them is not stored over it: takeLoadedUnlessChanged drops such an answer (the change's
    // own save is queued behind that read, and the next read sees it).
    void noteLocalChange() { localChanges_.fetch_add(1); }
    uint64_t localChanges() const { return localChanges_.load(); }
    std::shared_ptr<RUser> takeLoadedUnlessChanged(std::shared_ptr<RUser> loaded, uint64_t changesWhenAsked,
                                                   platform::ErrorPtr error = nullptr);
    // Blocks until no background load runs (tests; shutting the application down). On the loading thread
    // itself (its owner released from `loaded`) it returns at once: that load cannot end while it waits. It is
    // a wait: the main thread never calls it (SC_ASSERT_MAY_WAIT), and uses withUser instead.
    void waitForBackgroundLoad();
    // Main thread: `then` gets the held user at once; while none is held or the background load runs, on a
    // later turn of the main loop once a user is held and that load has ended (it is started unless one runs),
    // so that what it read is not stored over what the call changes. The calls come in the order they were
    // asked for: one asked for while earlier ones wait comes after them.
    using UserCall = std::function<void(const std::shared_ptr<RUser>&)>;
    void withUser(UserCall then);

private:
    RemoteUserHolder(Loader loader, std::function<void()> loaded, std::weak_ptr<ModelServices> store)
        : loader_(std::move(loader)), loaded_(std::move(loaded)), store_(std::move(store)) {}

    void startBackgroundLoad() SC_REQUIRES(mutex_);
    // Runs the waiting calls while a user is held (main thread).
    void deliverToWaiting();
    void postDelivery();

    const Loader loader_;
    const std::function<void()> loaded_;
    const std::weak_ptr<ModelServices> store_;
    platform::Mutex mutex_;
    std::condition_variable_any idle_;
    std::shared_ptr<RUser> user_ SC_GUARDED_BY(mutex_);
    bool backgroundLoad_ SC_GUARDED_BY(mutex_) = false;
    std::thread::id loadingThread_ SC_GUARDED_BY(mutex_);
    std::deque<UserCall> waiting_ SC_GUARDED_BY(mutex_);
    std::atomic<uint64_t> localChanges_{0};
};
