/*
 * Reads, writes and deletes small binary items through a key chain that can be swapped at run
 * time. Each operation fetches the current chain and resolves the optional application id to a
 * service name, so load, store and remove must be given the same id and key to reach the same
 * item. The override pointer is shared state guarded by a mutex; the key-chain operations run
 * outside that lock.
 */
#include "foundation/ZDRKeyChainUtil.h"
#include "platform/Mutex.h"
#include "platform/Bundle.h"
#include "platform/KeyChain.h"
#include "platform/Log.h"

namespace {
platform::Mutex& keyChainMutex() {
    static platform::Mutex m;
    return m;
}
// Hands out a reference, so callers hold keyChainMutex() for as long as they use it.
std::shared_ptr<platform::KeyChain>& keyChainOverride() {
    static std::shared_ptr<platform::KeyChain> k;
    return k;
}
}  // namespace

void ZDRKeyChainUtil::setKeyChain(std::shared_ptr<platform::KeyChain> keyChain) {
    platform::MutexLock lock(keyChainMutex());
    keyChainOverride() = std::move(keyChain);
}

std::shared_ptr<platform::KeyChain> ZDRKeyChainUtil::keyChain() {
    {
        platform::MutexLock lock(keyChainMutex());
        // The pointer is copied under the lock, so the caller's chain stays alive even if
        // setKeyChain replaces it meanwhile.
        if (keyChainOverride()) return keyChainOverride();
    }
    return platform::KeyChain::standard();
}

std::string ZDRKeyChainUtil::serviceForAppId(const std::optional<std::string>& appId) {
    if (appId) return *appId;
    return platform::Bundle::main()->bundleIdentifier();
}

std::optional<ZDRData> ZDRKeyChainUtil::loadDataWithAppId(const std::optional<std::string>& appId,
                                                          std::string_view key) {
    platform::KeyChainItem item;
    // A missing item and a failed read both end as none.
    if (keyChain()->find(serviceForAppId(appId), key, &item) != platform::KeyChainStatus::Success)
        return std::nullopt;
    return ZDRData::copyOf(item.value.data(), item.value.size());
}

bool ZDRKeyChainUtil::storeData(const ZDRData& data, const std::optional<std::string>& appId, std::string_view key) {
    // One chain serves both add and update, so a swap between them cannot split the store.
    auto chain = keyChain();
    platform::KeyChainItem item;
    item.service = serviceForAppId(appId);
    item.account = std::string(key);
    item.value.assign(data.begin(), data.end());
    item.accessibility = platform::KeyChainAccessibility::WhenUnlocked;
    if (chain->add(item) == platform::KeyChainStatus::Success) return true;
    platform::KeyChainChanges changes;
    // The value is moved out of the item; only its service and account are used from here on.
    changes.value = std::move(item.value);
    changes.accessibility = platform::KeyChainAccessibility::WhenUnlocked;
    platform::KeyChainStatus status = chain->update(item.service, item.account, changes);
    if (status == platform::KeyChainStatus::Success) return true;
    // A key chain that cannot be read or written has said so itself, once. The account names the item; the value
    // never appears in the log.
    if (status != platform::KeyChainStatus::IOError)
        SC_LOG_WNG("cannot store the key-chain item \"" + item.account + "\": " + platform::keyChainStatusText(status));
    return false;
}

bool ZDRKeyChainUtil::removeDataForAppId(const std::optional<std::string>& appId, std::string_view key) {
    return keyChain()->remove(serviceForAppId(appId), key) == platform::KeyChainStatus::Success;
}
