#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>
#include "platform/DeviceProfile.h"
#include "platform/Mutex.h"
#include "platform/Object.h"

namespace platform {

// Creation of objects by class name, and the override lookup by which customer classes replace generic
// ones: for a name N the first registered of "Custom"+N+device, N+device, "Custom"+N and N wins, the device
// suffix being "IPad" or "IPhone". Libraries register their classes from one function each at start-up.
//
// A class is registered from its type, so its name is typed once and its registered superclass is checked by
// the compiler:
//
//     registry.add<LoginViewController, platform::UIViewController>();   // "LoginViewController" < "UIViewController"
//     registry.add<ShopNavigator>();                                      // no registered superclass
//
// The name is the type's name without namespaces, the one Object::className() answers. Stand-ins that take
// another class's place under its name (tests, a customer class picked by a configured name) use the form
// with the name written out.
//
// Any thread; registration happens at start-up on the main thread, lookups come from every thread.
class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    static ClassRegistry& shared();

    // Registers (or replaces) a class. `superclass` names its registered base, for isSubclass.
    void registerClass(const std::string& name, Factory factory, const std::string& superclass = {});

    // Registers T under its own name, made with its default constructor (or by `make`); with `Base`, as
    // derived from Base, which T must be.
    template <class T, class Base = void>
    void add() {
        add<T, Base>([] { return std::make_shared<T>(); });
    }
    template <class T, class Base = void>
    void add(std::function<std::shared_ptr<T>()> make) {
        static_assert(std::is_base_of_v<Object, T>, "a registered class derives from platform::Object");
        static_assert(std::is_void_v<Base> || (std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>),
                      "the registered superclass must be a base class of the class");
        std::string superclass;
        if constexpr (!std::is_void_v<Base>) superclass = demangledClassName(typeid(Base));
        registerClass(demangledClassName(typeid(T)),
                      [make = std::move(make)] { return std::static_pointer_cast<Object>(make()); }, superclass);
    }
    // Registers T under another name: a stand-in for the class of that name.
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

    // Moves on with every registration and removal: a caller that keeps what it looked up asks again when
    // this differs from the value it saw then.
    uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

    // True when `name` is `base` or registered as derived from it (directly or through other classes).
    bool isSubclass(const std::string& name, const std::string& base) const;
    std::string superclassOf(const std::string& name) const;

private:
    struct Entry {
        Factory factory;
        std::string superclass;
    };
    mutable platform::Mutex mutex_;
    std::unordered_map<std::string, Entry> classes_ SC_GUARDED_BY(mutex_);
    std::atomic<uint64_t> generation_{0};
};

}  // namespace platform
