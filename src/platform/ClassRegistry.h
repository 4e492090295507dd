#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/DeviceProfile.h"
#include "platform/Object.h"

namespace platform {

// Creation of objects by class name, and the override lookup by which customer classes replace generic
// ones: for a name N the first registered of "Custom"+N+device, N+device, "Custom"+N and N wins, the device
// suffix being "IPad" or "IPhone". Libraries register their classes from one function each at start-up.
class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    static ClassRegistry& shared();

    // Registers (or replaces) a class. `superclass` names its registered base, for isSubclass.
    void registerClass(const std::string& name, Factory factory, const std::string& superclass = {});
    template <class T>
    void add(const std::string& name, const std::string& superclass = {}) {
        registerClass(name, [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); }, superclass);
    }
    void unregisterClass(const std::string& name);

    bool hasClass(const std::string& name) const;
    // A new object of the class, or null when no class of that name is registered.
    std::shared_ptr<Object> create(const std::string& name) const;
    template <class T>
    std::shared_ptr<T> createAs(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(create(name));
    }

    // The class that the override lookup picks for `name`; empty when none of the candidates exists.
    std::string resolve(const std::string& name, DeviceKind device) const;
    std::string resolve(const std::string& name) const { return resolve(name, DeviceProfile::current().kind); }
    // An object of the class that the override lookup picks, or null.
    std::shared_ptr<Object> createOverridden(const std::string& name) const;

    // True when `name` is `base` or registered as derived from it (directly or through other classes).
    bool isSubclass(const std::string& name, const std::string& base) const;
    std::string superclassOf(const std::string& name) const;

private:
    struct Entry {
        Factory factory;
        std::string superclass;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> classes_;
};

}  // namespace platform
