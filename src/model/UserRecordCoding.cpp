/*
 * Turns optional values into text for diagnostics, copies bytes between vectors and ZDRData, and
 * draws short random ids.
 */
#include "model/UserRecordCoding.h"
#include <random>
#include "foundation/ZDRBase64Util.h"

namespace usercoding {

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

std::string base64OrNull(const std::optional<ZDRData>& data) {
    if (!data) return "(null)";
    return ZDRBase64Util::encodeBase64WithBytes(data->data(), data->size());
}

ZDRData dataOf(const std::vector<uint8_t>& bytes) { return ZDRData::copyOf(std::span<const uint8_t>(bytes)); }

std::vector<uint8_t> bytesOf(const ZDRData& data) { return {data.data(), data.data() + data.size()}; }

ZDRData randomId4() {
    // Each thread seeds its own engine on its first call and keeps it afterwards, so concurrent
    // callers share no state and need no lock.
    static thread_local std::mt19937 engine{std::random_device{}()};
    uint32_t v = engine();
    uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return ZDRData::copyOf(bytes, 4);
}

}  // namespace usercoding
