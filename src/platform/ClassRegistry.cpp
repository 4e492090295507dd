/*
 * Maps class names to factories and superclass names, so that objects can be made by name and a
 * "Custom" class can take the place of a built-in one. resolve picks a registered name, create
 * runs its factory, and createOverridden chains the two. One mutex guards the map, and generation_
 * goes up with each call that registers or unregisters.
 */
#include "platform/ClassRegistry.h"
#include "platform/Mutex.h"

namespace platform {

ClassRegistry& ClassRegistry::shared() {
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::registerClass(const std::string& name, Factory factory, const std::string& superclass) {
    platform::MutexLock lock(mutex_);
    // A second registration under the same name replaces the first.
    classes_[name] = Entry{std::move(factory), superclass};
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

void ClassRegistry::unregisterClass(const std::string& name) {
    platform::MutexLock lock(mutex_);
    classes_.erase(name);
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

bool ClassRegistry::hasClass(const std::string& name) const {
    platform::MutexLock lock(mutex_);
    return classes_.count(name) != 0;
}

std::shared_ptr<Object> ClassRegistry::create(const std::string& name) const {
    Factory factory;
    {
        platform::MutexLock lock(mutex_);
        auto it = classes_.find(name);
        if (it == classes_.end()) return nullptr;
        // Copied so that it can run after the lock is released; a factory may then use the
        // registry itself.
        factory = it->second.factory;
    }
    return factory ? factory() : nullptr;
}

std::string ClassRegistry::resolve(const std::string& name, DeviceKind device) const {
    const std::string suffix = device == DeviceKind::Tablet ? "IPad" : "IPhone";
    // For "Cart" on a tablet: "CustomCartIPad", "CartIPad", "CustomCart", "Cart". A device's own
    // class thus comes before a general custom one.
    const std::string candidates[] = {"Custom" + name + suffix, name + suffix, "Custom" + name, name};
    platform::MutexLock lock(mutex_);
    for (const auto& c : candidates)
        if (classes_.count(c)) return c;
    return {};
}

std::shared_ptr<Object> ClassRegistry::createOverridden(const std::string& name) const {
    std::string picked = resolve(name);
    return picked.empty() ? nullptr : create(picked);
}

std::string ClassRegistry::superclassOf(const std::string& name) const {
    platform::MutexLock lock(mutex_);
    auto it = classes_.find(name);
    return it == classes_.end() ? std::string() : it->second.superclass;
}

bool ClassRegistry::isSubclass(const std::string& name, const std::string& base) const {
    platform::MutexLock lock(mutex_);
    std::string current = name;
    // The limit of 256 steps ends the walk if superclass names form a circle. A name counts as a
    // subclass of itself, registered or not.
    for (size_t guard = 0; guard < 256 && !current.empty(); ++guard) {
        if (current == base) return true;
        auto it = classes_.find(current);
        if (it == classes_.end()) return false;
        current = it->second.superclass;
    }
    return false;
}

}  // namespace platform
