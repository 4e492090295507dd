#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Object;
enum class DeviceKind;
}  // namespace platform

// Object additions (NSObject(ZDRAdditions)): the class-override lookup and key-path probing. The lookup sits on
// platform::ClassRegistry, which holds every class that can be created by name (generic and customer).
namespace ZDRAdditions {

// zdrClass: the first registered of "Custom"+X+device, X+device, "Custom"+X and X, the device suffix being
// "IPad" on a tablet and "IPhone" on a phone (the current DeviceProfile). Never fails: X is the last
// candidate (also when X itself is not registered). Only these four names are tried, and not again on the
// result.
std::string zdrClass(const std::string& className);
std::string zdrClass(const std::string& className, platform::DeviceKind device);
// allocZDR: a new instance of zdrClass(X) (default-constructed; the caller then initialises it as an X), or
// null when no candidate is registered.
std::shared_ptr<platform::Object> allocZDR(const std::string& className);
template <class T>
std::shared_ptr<T> allocZDRAs(const std::string& className) {
    return std::dynamic_pointer_cast<T>(allocZDR(className));
}
// Whether the key path can be read from the object: a key without "." by whether the object answers the
// key (valueForKey), a path with "." by whether valueForKeyPath returns without raising.
bool respondsToKeyPath(const platform::Object& object, std::string_view keyPath);

}  // namespace ZDRAdditions
