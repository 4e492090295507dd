/*
 * Keeps one process-wide copy of the settings behind a mutex: the first read fills it from the
 * bundle, and later reads get copies of it until it is replaced or cleared.
 */
#include "model/ResourceAccessSettings.h"
#include <optional>
#include "platform/Bundle.h"
#include "platform/Mutex.h"

namespace {
platform::Mutex& settingsMutex() {
    static platform::Mutex m;
    return m;
}
// Empty means not read yet. Callers must hold settingsMutex() while they use the reference, which
// carries no lock of its own.
std::optional<ResourceAccessSettings>& cached() {
    static std::optional<ResourceAccessSettings> s;
    return s;
}
}  // namespace

ResourceAccessSettings ResourceAccessSettings::current() {
    platform::MutexLock lock(settingsMutex());
    if (!cached()) {
        ResourceAccessSettings s;
        if (auto bundle = platform::Bundle::main()) {
            const auto& key = bundle->objectForInfoDictionaryKey("UserFileKey");
            // A missing, non-text or empty entry keeps the default, for each key separately.
            if (key.isString() && !key.toString().empty()) s.userFileKey = key.toString();
            const auto& seed = bundle->objectForInfoDictionaryKey("AccessStringSeed");
            if (seed.isString() && !seed.toString().empty()) s.accessStringSeed = seed.toString();
        }
        cached() = std::move(s);
    }
    return *cached();
}

void ResourceAccessSettings::set(const ResourceAccessSettings& settings) {
    platform::MutexLock lock(settingsMutex());
    cached() = settings;
}

void ResourceAccessSettings::reset() {
    platform::MutexLock lock(settingsMutex());
    cached().reset();
}
