#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/Subscription.h"
#include "platform/Value.h"

namespace platform {

class Object;
class RunLoop;

// One posted notification: its name, the object that posted it (not owned; valid for the call) and user info.
struct Notification {
    std::string name;
    Object* sender = nullptr;
    Value userInfo;
};

// Delivers notifications to the observers registered for their name and sender. Posting calls the observers
// synchronously on the poster's thread, in the order they registered, except those registered with a run loop:
// a post on another thread hands them the notification as a task of their loop (without its sender, which may
// be gone by then), so an object that lives on that loop is only ever called there. Registering answers a
// handle; resetting or destroying it removes the observer. Both work from any thread, also from within an
// observer while a post is under way:
// - an observer removed during a post is not called after its removal, not even by that post;
// - an observer added during a post is first called by the next post;
// - removing, from outside any observer, an observer that another thread is calling at that moment waits
//   until that call has returned, so the caller may destroy what the observer uses. From within an observer
//   it does not wait (that could wait on itself or on a thread that waits for us);
// - an observer with a run loop whose handle is reset on that loop's thread gets none of the notifications
//   still queued for it.
// The centre may go before the handles of its observers; resetting them then does nothing.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's default centre.
    static NotificationCenter& defaultCenter();

    // Registers a callback for notifications with this name (empty: every name) from this sender (none: any
    // sender; compared by identity), called on the poster's thread. An empty callback registers nothing.
    [[nodiscard]] Subscription addObserver(std::string name, const Object* sender, Callback callback) {
        return addObserver(std::move(name), sender, nullptr, std::move(callback));
    }
    // The same, called on `loop` (see above); no loop: on the poster's thread.
    [[nodiscard]] Subscription addObserver(std::string name, const Object* sender, std::shared_ptr<RunLoop> loop,
                                           Callback callback);

    void post(const Notification& notification);
    void post(std::string name, Object* sender = nullptr, Value userInfo = {}) {
        post(Notification{std::move(name), sender, std::move(userInfo)});
    }

    size_t observerCount() const;

private:
    struct Entry;
    struct Core;
    // Shared with the handles and with the tasks queued for observers on a loop, which may outlive the centre.
    std::shared_ptr<Core> core_;
};

}  // namespace platform
