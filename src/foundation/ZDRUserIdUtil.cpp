#include "foundation/ZDRUserIdUtil.h"
#include <openssl/rand.h>
#include <map>
#include <stdexcept>
#include "foundation/ZDRKeyChainUtil.h"
#include "platform/Log.h"
#include "platform/Mutex.h"

namespace {
constexpr const char* kUserIdAccount = "userId";

platform::Mutex& idMutex() {
    static platform::Mutex m;
    return m;
}
// The id of each service, once known in this process.
std::map<std::string, std::string>& idCache() {
    static std::map<std::string, std::string> cache;
    return cache;
}

bool isAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c > 0x7f) return false;
    return true;
}

bool isUserIdText(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
}  // namespace

std::string ZDRUserIdUtil::createUserId() {
    uint8_t uuid[16];
    if (RAND_bytes(uuid, sizeof uuid) != 1) throw std::runtime_error("no random bytes for a user id");
    uuid[6] = uint8_t((uuid[6] & 0x0f) | 0x40);  // version 4
    uuid[8] = uint8_t((uuid[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return ZDRData::copyOf(uuid, sizeof uuid).hexString();
}

bool ZDRUserIdUtil::storeUserId(const std::string& userId, const std::optional<std::string>& appId) {
    if (!isAscii(userId)) return false;
    return ZDRKeyChainUtil::storeData(ZDRData::copyOf(std::string_view(userId)), appId, kUserIdAccount);
}

std::optional<std::string> ZDRUserIdUtil::getUserIdForAppId(const std::optional<std::string>& appId) {
    auto data = ZDRKeyChainUtil::loadDataWithAppId(appId, kUserIdAccount);
    if (!data) return std::nullopt;
    return std::string(data->view());
}

std::string ZDRUserIdUtil::getOrCreateUserIdForAppId(const std::optional<std::string>& appId, bool* stored) {
    std::string service = ZDRKeyChainUtil::serviceForAppId(appId);
    // One lock around read-or-make-and-store: two first calls at once make one id.
    platform::MutexLock lock(idMutex());
    auto& cache = idCache();
    if (auto fromChain = getUserIdForAppId(appId)) {
        if (stored) *stored = true;
        cache[service] = *fromChain;
        return *fromChain;
    }
    // Absent or unreadable: keep the id this process already has, else make one; and (again) try to store it.
    auto it = cache.find(service);
    std::string id = it != cache.end() ? it->second : createUserId();
    cache[service] = id;
    bool ok = storeUserId(id, appId);
    // Not logged here: a key chain that cannot be used says so itself, once, however often this is called. The
    // id is a secret, so it is kept in this process's memory only.
    if (stored) *stored = ok;
    return id;
}

ZDRData ZDRUserIdUtil::getOrCreateRawUserIdForAppId(const std::optional<std::string>& appId) {
    std::string id = getOrCreateUserIdForAppId(appId);
    if (!isUserIdText(id)) SC_LOG_WNG("the stored installation id is not 32 hexadecimal characters");
    return ZDRData::fromHexString(id);
}

ZDRData ZDRUserIdUtil::hashData(const ZDRData& data, const std::optional<std::string>& appId) {
    std::string id = getOrCreateUserIdForAppId(appId);
    return data.HMACSHA256WithKey(ZDRData::copyOf(std::string_view(id)));
}

void ZDRUserIdUtil::resetCache() {
    platform::MutexLock lock(idMutex());
    idCache().clear();
}
