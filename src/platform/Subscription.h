#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// The handle of one registration: an observer of a notification centre, a listener of a list, a target of a
// control, a clock's listener. Whoever subscribes keeps the handle; destroying or resetting it unsubscribes, so
// nobody has to remember to remove an observer in a destructor, and an object that goes away stops listening
// with its members. The type is [[nodiscard]]: a function that answers a handle cannot be called for its side
// effect alone (the registration would end at once), and the build fails on an ignored handle.
//
// A handle is move-only and owned by one object at a time. The source it came from may go first: the handle then
// holds nothing that dangles and unsubscribing does nothing. Reset it on the thread its owner lives on; what the
// source does on a concurrent delivery is the source's own contract (NotificationCenter, ZDRListeners).
class [[nodiscard]] Subscription {
public:
    // No registration.
    Subscription() noexcept = default;
    // A registration that `unsubscribe` ends; it is called once, at the first reset or at destruction.
    explicit Subscription(std::function<void()> unsubscribe) noexcept : unsubscribe_(std::move(unsubscribe)) {}
    ~Subscription() { reset(); }

    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : unsubscribe_(std::move(other.unsubscribe_)) {
        other.unsubscribe_ = nullptr;
    }
    // Ends this handle's registration, then takes over the other's.
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            unsubscribe_ = std::move(other.unsubscribe_);
            other.unsubscribe_ = nullptr;
        }
        return *this;
    }

    // Ends the registration now; afterwards the handle holds none. A second call does nothing.
    void reset() {
        auto unsubscribe = std::move(unsubscribe_);
        unsubscribe_ = nullptr;
        if (unsubscribe) unsubscribe();
    }

    // True while the handle holds a registration (it may still have ended at the source's side, when the source
    // went first).
    explicit operator bool() const noexcept { return static_cast<bool>(unsubscribe_); }

private:
    std::function<void()> unsubscribe_;
};

// One handle for several registrations, made and ended together: resetting it ends them all.
inline Subscription joined(std::vector<Subscription> parts) {
    auto held = std::make_shared<std::vector<Subscription>>(std::move(parts));
    return Subscription([held] { held->clear(); });
}
template <class... More>
Subscription joined(Subscription first, More&&... more) {
    std::vector<Subscription> parts;
    parts.push_back(std::move(first));
    (parts.push_back(std::forward<More>(more)), ...);
    return joined(std::move(parts));
}

}  // namespace platform
