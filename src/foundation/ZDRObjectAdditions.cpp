/*
 * Picks the class name to use through the registry, creates instances by it, and probes key paths
 * by trying to read them.
 */
#include "foundation/ZDRObjectAdditions.h"
#include "platform/ClassRegistry.h"
#include "platform/DeviceProfile.h"
#include "platform/Object.h"

namespace ZDRAdditions {

std::string zdrClass(const std::string& className, platform::DeviceKind device) {
    std::string picked = platform::ClassRegistry::shared().resolve(className, device);
    // An empty answer means that no candidate is registered; the name then goes back unchanged.
    return picked.empty() ? className : picked;
}

std::string zdrClass(const std::string& className) {
    return zdrClass(className, platform::DeviceProfile::current().kind);
}

std::shared_ptr<platform::Object> allocZDR(const std::string& className) {
    return platform::ClassRegistry::shared().create(zdrClass(className));
}

bool respondsToKeyPath(const platform::Object& object, std::string_view keyPath) {
    try {
        // The value read is dropped; only whether the read throws a std::exception counts.
        if (keyPath.find('.') == std::string_view::npos) object.valueForKey(keyPath);
        else object.valueForKeyPath(keyPath);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace ZDRAdditions
