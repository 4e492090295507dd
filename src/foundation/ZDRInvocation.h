#pragma once
#include <functional>
#include <memory>

// A bound call whose target can be replaced while the call and its arguments stay (a listener list runs one
// call on every listener this way). The arguments live in the callable; the target is retained until the
// call is destroyed or retargeted. With no target, invoke() does nothing.
template <class T>
class ZDRInvocation {
public:
    ZDRInvocation(std::shared_ptr<T> target, std::function<void(T&)> call)
        : target_(std::move(target)), call_(std::move(call)) {}
    static std::shared_ptr<ZDRInvocation> invocationWithTarget(std::shared_ptr<T> target,
                                                                std::function<void(T&)> call) {
        return std::make_shared<ZDRInvocation>(std::move(target), std::move(call));
    }

    void invoke() const {
        if (target_ && call_) call_(*target_);
    }
    void setTarget(std::shared_ptr<T> target) { target_ = std::move(target); }
    const std::shared_ptr<T>& target() const { return target_; }

private:
    std::shared_ptr<T> target_;
    std::function<void(T&)> call_;
};
