#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "foundation/ZDRData.h"

namespace platform {
class KeyChain;
}

// Small secrets in the key chain: generic-password items found by a service (the caller's application id, or
// the bundle identifier when none is given) and an account (the caller's key). Values are never logged.
// Failures answer false or none; nothing raises.
class ZDRKeyChainUtil {
public:
    static std::optional<ZDRData> loadDataWithAppId(const std::optional<std::string>& appId, std::string_view key);
    // Adds the item or, when that fails (mostly because it exists), updates the item of that service and
    // account. True when the item now holds the data.
    static bool storeData(const ZDRData& data, const std::optional<std::string>& appId, std::string_view key);
    // False also when there was no such item.
    static bool removeDataForAppId(const std::optional<std::string>& appId, std::string_view key);

    // The service for an application id: the id, else the main bundle's identifier.
    static std::string serviceForAppId(const std::optional<std::string>& appId);
    // The key chain used; the process's standard one unless set (tests). None goes back to the standard one.
    static void setKeyChain(std::shared_ptr<platform::KeyChain> keyChain);
    static std::shared_ptr<platform::KeyChain> keyChain();
};
