#include "platform/NotificationCenter.h"
#include <algorithm>

namespace platform {

struct NotificationCenter::Entry {
    uint64_t id;
    const void* observer;
    std::string name;
    const Object* sender;
    Callback callback;
    bool removed = false;
    int runningCalls = 0;  // guarded by the centre's mutex
};

namespace {
// How many observer calls the current thread is inside of, across all centres.
thread_local int tCallDepth = 0;
}  // namespace

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may be removed while statics of other files are being destroyed.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(const void* observer, std::string name, const Object* sender,
                                              Callback callback) {
    if (!callback) return {};
    std::lock_guard lock(mutex_);
    auto entry = std::make_shared<Entry>(Entry{nextId_++, observer, std::move(name), sender, std::move(callback)});
    entries_.push_back(entry);
    return ObserverToken{entry->id};
}

void NotificationCenter::removeObserver(ObserverToken token) {
    if (!token) return;
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->id == token.id; });
        if (it == entries_.end()) return;
        removed.push_back(*it);
        entries_.erase(it);
    }
    removeEntries(std::move(removed));
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name, const Object* sender) {
    if (!observer) return;
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
            bool match = e->observer == observer && (name.empty() || e->name == name) &&
                         (!sender || e->sender == sender);
            if (match) removed.push_back(e);
            return match;
        });
    }
    removeEntries(std::move(removed));
}

void NotificationCenter::removeEntries(std::vector<std::shared_ptr<Entry>> removed) {
    if (removed.empty()) return;
    std::unique_lock lock(mutex_);
    for (auto& e : removed) e->removed = true;
    if (tCallDepth == 0) {
        callsDone_.wait(lock, [&] {
            return std::all_of(removed.begin(), removed.end(), [](const auto& e) { return e->runningCalls == 0; });
        });
    }
    lock.unlock();
    // The callbacks (and what they captured) are released here, outside the lock, when this held the last
    // reference; a post under way may still hold its own.
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_)
            if ((e->name.empty() || e->name == notification.name) && (!e->sender || e->sender == notification.sender))
                matching.push_back(e);
    }
    for (const auto& e : matching) {
        {
            std::lock_guard lock(mutex_);
            if (e->removed) continue;
            ++e->runningCalls;
        }
        struct CallScope {
            NotificationCenter& center;
            Entry& entry;
            CallScope(NotificationCenter& c, Entry& en) : center(c), entry(en) { ++tCallDepth; }
            ~CallScope() {
                --tCallDepth;
                {
                    std::lock_guard lock(center.mutex_);
                    --entry.runningCalls;
                }
                center.callsDone_.notify_all();
            }
        } scope(*this, *e);
        e->callback(notification);
    }
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace platform
