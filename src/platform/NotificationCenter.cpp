#include "platform/NotificationCenter.h"
#include "platform/ThreadChecker.h"
#include <algorithm>
#include <condition_variable>
#include "platform/Mutex.h"
#include "platform/RunLoop.h"

namespace platform {

struct NotificationCenter::Entry {
    uint64_t id;
    std::string name;
    const Object* sender;
    std::shared_ptr<RunLoop> loop;  // none: called on the poster's thread
    Callback callback;
    bool removed = false;
    int runningCalls = 0;  // guarded by the core's mutex
};

struct NotificationCenter::Core {
    mutable platform::Mutex mutex;
    std::condition_variable_any callsDone;
    uint64_t nextId SC_GUARDED_BY(mutex) = 1;
    std::vector<std::shared_ptr<Entry>> entries SC_GUARDED_BY(mutex);

    void removeById(uint64_t id);
    // Calls the entry's callback unless it has been removed, counted as a running call.
    void call(Entry& entry, const Notification& notification);
};

namespace {
// How many observer calls the current thread is inside of, across all centres.
thread_local int tCallDepth = 0;
}  // namespace

NotificationCenter::NotificationCenter() : core_(std::make_shared<Core>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may be removed while statics of other files are being destroyed.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

Subscription NotificationCenter::addObserver(std::string name, const Object* sender, std::shared_ptr<RunLoop> loop,
                                             Callback callback) {
    if (!callback) return {};
    uint64_t id;
    {
        platform::MutexLock lock(core_->mutex);
        id = core_->nextId++;
        core_->entries.push_back(
            std::make_shared<Entry>(Entry{id, std::move(name), sender, std::move(loop), std::move(callback)}));
    }
    return Subscription([core = std::weak_ptr<Core>(core_), id] {
        if (auto strong = core.lock()) strong->removeById(id);
    });
}

void NotificationCenter::Core::removeById(uint64_t id) {
    std::shared_ptr<Entry> removed;
    platform::MutexLock lock(mutex);
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->id == id; });
    if (it == entries.end()) return;
    removed = *it;
    entries.erase(it);
    removed->removed = true;
    // The wait holds the remover while another thread is inside this observer, as long as its call lasts: the
    // main thread does not wait so (its observers are called on its loop, and a removal there never meets a
    // call on another thread). The check stands at the wait itself: most removals, every screen's among them,
    // find no call running and wait for nothing.
    if (tCallDepth == 0 && removed->runningCalls != 0) {
        SC_ASSERT_MAY_WAIT();
        while (removed->runningCalls != 0) callsDone.wait(lock);
    }
    lock.unlock();
    // The callback (and what it captured) is released here, outside the lock, when this held the last
    // reference; a post under way (or a task queued on an observer's loop) may still hold its own.
}

void NotificationCenter::Core::call(Entry& entry, const Notification& notification) {
    SC_ASSERT_THREAD(!entry.loop || entry.loop->isCurrent());
    {
        platform::MutexLock lock(mutex);
        if (entry.removed) return;
        ++entry.runningCalls;
    }
    struct CallScope {
        Core& core;
        Entry& entry;
        CallScope(Core& c, Entry& en) : core(c), entry(en) { ++tCallDepth; }
        ~CallScope() {
            --tCallDepth;
            {
                platform::MutexLock lock(core.mutex);
                --entry.runningCalls;
            }
            core.callsDone.notify_all();
        }
    } scope(*this, entry);
    entry.callback(notification);
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        platform::MutexLock lock(core_->mutex);
        for (const auto& e : core_->entries)
            if ((e->name.empty() || e->name == notification.name) && (!e->sender || e->sender == notification.sender))
                matching.push_back(e);
    }
    for (const auto& e : matching) {
        if (e->loop && !e->loop->isCurrent()) {
            // The observer lives on its loop: the notification travels there, and whether the observer is
            // still registered is asked there, when the task runs.
            Notification copy{notification.name, nullptr, notification.userInfo};
            e->loop->post([core = core_, e, copy = std::move(copy)] { core->call(*e, copy); });
            continue;
        }
        core_->call(*e, notification);
    }
}

size_t NotificationCenter::observerCount() const {
    platform::MutexLock lock(core_->mutex);
    return core_->entries.size();
}

}  // namespace platform
