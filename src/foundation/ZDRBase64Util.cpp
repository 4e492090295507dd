#include "foundation/ZDRBase64Util.h"
#include <cstring>
#include "platform/Base64.h"

// The codec is the platform's; this class keeps the record layer's names and its lenient reading.

std::string ZDRBase64Util::encodeBase64WithBytes(const void* bytes, size_t length) {
    return platform::base64::encode(static_cast<const uint8_t*>(bytes), length);
}

std::optional<ZDRData> ZDRBase64Util::decodeBase64WithString(std::string_view text) {
    if (const void* zero = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size()))
        text = text.substr(0, static_cast<const char*>(zero) - text.data());
    // Characters outside ASCII are outside the alphabet, so the decoder refuses them too.
    auto bytes = platform::base64::decode(text, platform::base64::Padding::Skipped);
    if (!bytes || bytes->empty()) return std::nullopt;
    return ZDRData::copyOf(*bytes);
}

std::vector<uint8_t> ZDRBase64Util::decodeBase64ToNSDataWithString(std::string_view text) {
    auto data = decodeBase64WithString(text);
    return data ? data->toVector() : std::vector<uint8_t>();
}
