#include "platform/NotificationCenter.h"
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include "platform/RunLoop.h"

namespace platform {

struct NotificationCenter::Entry {
    uint64_t id;
    const void* observer;
    std::string name;
    const Object* sender;
    std::shared_ptr<RunLoop> loop;  // none: called on the poster's thread
    Callback callback;
    bool removed = false;
    int runningCalls = 0;  // guarded by the core's mutex
};

struct NotificationCenter::Core {
    mutable std::mutex mutex;
    std::condition_variable callsDone;
    uint64_t nextId = 1;
    std::vector<std::shared_ptr<Entry>> entries;

    void removeEntries(std::vector<std::shared_ptr<Entry>> removed);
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

ObserverToken NotificationCenter::add(const void* observer, std::string name, const Object* sender,
                                      std::shared_ptr<RunLoop> loop, Callback callback) {
    if (!callback) return {};
    std::lock_guard lock(core_->mutex);
    auto entry = std::make_shared<Entry>(
        Entry{core_->nextId++, observer, std::move(name), sender, std::move(loop), std::move(callback)});
    core_->entries.push_back(entry);
    return ObserverToken{entry->id};
}

ObserverToken NotificationCenter::addObserver(const void* observer, std::string name, const Object* sender,
                                              Callback callback) {
    return add(observer, std::move(name), sender, nullptr, std::move(callback));
}

Subscription NotificationCenter::addObserver(std::string name, const Object* sender, std::shared_ptr<RunLoop> loop,
                                             Callback callback) {
    ObserverToken token = add(nullptr, std::move(name), sender, std::move(loop), std::move(callback));
    if (!token) return {};
    return Subscription([core = std::weak_ptr<Core>(core_), id = token.id] {
        if (auto strong = core.lock()) strong->removeById(id);
    });
}

void NotificationCenter::removeObserver(ObserverToken token) {
    if (token) core_->removeById(token.id);
}

void NotificationCenter::Core::removeById(uint64_t id) {
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock(mutex);
        auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->id == id; });
        if (it == entries.end()) return;
        removed.push_back(*it);
        entries.erase(it);
    }
    removeEntries(std::move(removed));
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name, const Object* sender) {
    if (!observer) return;
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock(core_->mutex);
        std::erase_if(core_->entries, [&](const std::shared_ptr<Entry>& e) {
            bool match = e->observer == observer && (name.empty() || e->name == name) &&
                         (!sender || e->sender == sender);
            if (match) removed.push_back(e);
            return match;
        });
    }
    core_->removeEntries(std::move(removed));
}

void NotificationCenter::Core::removeEntries(std::vector<std::shared_ptr<Entry>> removed) {
    if (removed.empty()) return;
    std::unique_lock lock(mutex);
    for (auto& e : removed) e->removed = true;
    if (tCallDepth == 0) {
        callsDone.wait(lock, [&] {
            return std::all_of(removed.begin(), removed.end(), [](const auto& e) { return e->runningCalls == 0; });
        });
    }
    lock.unlock();
    // The callbacks (and what they captured) are released here, outside the lock, when this held the last
    // reference; a post under way (or a task queued on an observer's loop) may still hold its own.
}

void NotificationCenter::Core::call(Entry& entry, const Notification& notification) {
    {
        std::lock_guard lock(mutex);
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
                std::lock_guard lock(core.mutex);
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
        std::lock_guard lock(core_->mutex);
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
    std::lock_guard lock(core_->mutex);
    return core_->entries.size();
}

}  // namespace platform
