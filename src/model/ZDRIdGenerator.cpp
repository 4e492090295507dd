/*
 * Hands out one shared id generator, created on first use under a lock, and builds ids with it. A
 * local id is a fixed tag, four random bytes that are not all zero, then the caller's data;
 * isLocalId recognises an id by the first two parts and ignores the rest. Position ids have no
 * random part: they repeat the key's bytes or text.
 */
#include "model/ZDRIdGenerator.h"
#include <openssl/rand.h>
#include <cstring>
#include <string>
#include "platform/ClassRegistry.h"
#include "platform/Exception.h"
#include "platform/Mutex.h"

namespace {

platform::Mutex& instanceMutex() {
    static platform::Mutex m;
    return m;
}

std::shared_ptr<ZDRIdGenerator>& sharedInstance() {
    static std::shared_ptr<ZDRIdGenerator> generator;
    return generator;
}

}  // namespace

std::shared_ptr<ZDRIdGenerator> ZDRIdGenerator::instance() {
    platform::MutexLock lock(instanceMutex());
    auto& shared = sharedInstance();
    if (!shared) {
        auto& registry = platform::ClassRegistry::shared();
        if (registry.hasClass("CustomIdGenerator")) shared = registry.createAs<ZDRIdGenerator>("CustomIdGenerator");
        // Also covers a registered class that yields no generator, so the caller still gets the
        // plain one.
        if (!shared) shared = std::make_shared<ZDRIdGenerator>();
    }
    return shared;
}

void ZDRIdGenerator::resetInstance() {
    platform::MutexLock lock(instanceMutex());
    // Callers holding the old generator keep it alive; the next instance() call asks the registry
    // again.
    sharedInstance().reset();
}

std::shared_ptr<const ZDRIdentByteArray> ZDRIdGenerator::generatePositionId(const ZDRIdentPtr& key) const {
    if (!key) return ZDRIdentByteArray::make(nullptr, 0);
    if (auto* bytes = dynamic_cast<const ZDRIdentByteArray*>(key.get()))
        return ZDRIdentByteArray::make(ZDRData::copyOf(bytes->data().span()));
    const std::string& text = key->identifier();
    return ZDRIdentByteArray::make(text.data(), uint32_t(text.size()));
}

ZDRData ZDRIdGenerator::generateShoppingListId(uint32_t number) const { return localIdFromUInteger(number); }

ZDRData ZDRIdGenerator::localIdFromUInteger(uint32_t number) const {
    // Most significant byte first: 258 becomes 00 00 01 02, placed after the random part.
    const uint8_t bytes[4] = {uint8_t(number >> 24), uint8_t(number >> 16), uint8_t(number >> 8), uint8_t(number)};
    return localIdFromData(ZDRData::copyOf(bytes, sizeof bytes));
}

ZDRData ZDRIdGenerator::localIdFromData(const ZDRData& data) const {
    uint32_t r = randomWord();
    std::string id(reinterpret_cast<const char*>(kLocalTag), sizeof kLocalTag);
    for (int i = 0; i < 4; ++i) id.push_back(char(uint8_t(r >> (8 * i))));
    id.append(data.view());
    return ZDRData::copyOf(std::string_view(id));
}

bool ZDRIdGenerator::isLocalId(const ZDRData& id) {
    if (id.size() < kLocalPrefixSize) return false;
    auto bytes = id.span();
    if (std::memcmp(bytes.data(), kLocalTag, sizeof kLocalTag) != 0) return false;
    return bytes[4] || bytes[5] || bytes[6] || bytes[7];
}

uint32_t ZDRIdGenerator::randomWord() const {
    uint32_t r = 0;
    // Zero is drawn again, because isLocalId would not recognise an id whose random part is zero.
    while (r == 0) {
        unsigned char bytes[4];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw platform::Exception(platform::kInternalInconsistencyException, "no random bytes for a local id");
        r = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    }
    return r;
}
