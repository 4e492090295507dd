#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "platform/Value.h"

namespace platform {

class Object;

// One posted notification: its name, the object that posted it (not owned; valid for the call) and user info.
struct Notification {
    std::string name;
    Object* sender = nullptr;
    Value userInfo;
};

// Names one registration for removal; the default token names none.
struct ObserverToken {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const ObserverToken&) const = default;
};

// Delivers notifications to the observers registered for their name and sender. Posting calls the observers
// synchronously on the poster's thread, in the order they registered. Registering and removing work from any
// thread, also from within an observer while a post is under way:
// - an observer removed during a post is not called after its removal, not even by that post;
// - an observer added during a post is first called by the next post;
// - removing, from outside any observer, an observer that another thread is calling at that moment waits
//   until that call has returned, so the caller may destroy what the observer uses. From within an observer
//   it does not wait (that could wait on itself or on a thread that waits for us).
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's default centre.
    static NotificationCenter& defaultCenter();

    // Registers a callback for notifications with this name (empty: every name) from this sender (none: any
    // sender; compared by identity). The observer pointer, when given, groups registrations for
    // removeObserver(observer).
    ObserverToken addObserver(const void* observer, std::string name, const Object* sender, Callback callback);
    ObserverToken addObserver(std::string name, const Object* sender, Callback callback) {
        return addObserver(nullptr, std::move(name), sender, std::move(callback));
    }

    void removeObserver(ObserverToken token);
    // Every registration of the observer; with a name (and sender), only those that match them.
    void removeObserver(const void* observer, const std::string& name = {}, const Object* sender = nullptr);

    void post(const Notification& notification);
    void post(std::string name, Object* sender = nullptr, Value userInfo = {}) {
        post(Notification{std::move(name), sender, std::move(userInfo)});
    }

    size_t observerCount() const;

private:
    struct Entry;
    void removeEntries(std::vector<std::shared_ptr<Entry>> removed);

    mutable std::mutex mutex_;
    std::condition_variable callsDone_;
    uint64_t nextId_ = 1;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace platform
