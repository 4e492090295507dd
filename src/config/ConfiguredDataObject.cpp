/*
 * Reads identity and values from data objects with a fallback for each: an address text for an
 * object without an identity, an empty value for a null object or an unknown key path.
 */
#include "config/ConfiguredDataObject.h"
#include <cstdio>
#include <set>
#include "platform/Log.h"
#include "platform/Mutex.h"

namespace config {

std::string configuredIdentOf(const platform::Object& object) {
    if (auto data = dynamic_cast<const ConfiguredDataObject*>(&object)) return data->configuredIdent();
    char text[32];
    // An address identifies the object only while it lives; a later object at the same address
    // gets the same text.
    std::snprintf(text, sizeof text, "@%p", static_cast<const void*>(&object));
    return text;
}

platform::Value configuredValue(const platform::Object* object, const std::string& keyPath) {
    if (!object) return {};
    try {
        return object->valueForKeyPath(keyPath);
    } catch (const std::exception& e) {
        // Only an unknown key becomes an empty value; other exceptions go on to the caller.
        if (!platform::Object::isUnknownKey(e)) throw;
        static platform::Mutex mutex;
        static std::set<std::string> reported;
        std::string what = object->className() + " " + keyPath;
        platform::MutexLock lock(mutex);
        if (reported.insert(what).second)
            SC_LOG_WNG("configured element: " + object->className() + " has no value for the key path \"" + keyPath +
                       "\"");
        return {};
    }
}

}  // namespace config
