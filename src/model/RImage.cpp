#include "model/RImage.h"
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include "foundation/ZDRDevice.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

namespace {
// The CRC-32 a PNG chunk ends with (ISO 3309, reflected, as zlib computes it).
uint32_t crc32(const uint8_t* bytes, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Walks a PNG's chunks from its signature to "IEND": a chunk that runs past the end is a picture cut short, one
// whose CRC does not match its bytes was damaged (on the disk, or on its way) and would decode to nothing.
std::optional<std::string> pngDamage(const uint8_t* b, size_t n, size_t start) {
    size_t at = start;
    while (at + 12 <= n) {
        const size_t length = bigEndian32(b + at);
        if (length > n - at - 12) break;
        const uint8_t* type = b + at + 4;
        if (crc32(type, length + 4) != bigEndian32(type + 4 + length))
            return "a PNG picture with damaged bytes (chunk \"" + std::string(reinterpret_cast<const char*>(type), 4) +
                   "\" at byte " + std::to_string(at) + " of " + std::to_string(n) + ")";
        if (std::string_view(reinterpret_cast<const char*>(type), 4) == "IEND") return std::nullopt;
        at += 12 + length;
    }
    return "a PNG picture cut short (" + std::to_string(n) + " bytes)";
}

// Why the bytes can be no picture the platform draws: neither PNG nor JPEG, cut short (no end marker), or a PNG
// whose chunks do not match their checksums. The end of a JPEG may be followed by a few bytes of padding.
std::optional<std::string> pictureDamage(const ZDRData& bytes) {
    static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    const uint8_t* b = bytes.data();
    size_t n = bytes.size();
    if (n >= sizeof kPng && std::equal(kPng, kPng + sizeof kPng, b)) return pngDamage(b, n, sizeof kPng);
    if (n >= 4 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) {
        for (size_t i = n - 1; i > 2 && i + 1024 > n; --i)
            if (b[i - 1] == 0xff && b[i] == 0xd9) return std::nullopt;
        return "a JPEG picture cut short (" + std::to_string(n) + " bytes)";
    }
    return "neither PNG nor JPEG (" + std::to_string(n) + " bytes)";
}
}  // namespace

// A record that is no picture is damaged: reading it fails, so that a stored one is set aside and fetched again
// (the file store does so for every record it cannot read) instead of being shown blank for ever.
RImage::RImage(ZDRReader& reader) : bytes_(reader.readAllBytes()) {
    if (auto damage = pictureDamage(bytes_)) throw std::runtime_error("image record: " + *damage);
}

const platform::UIImage::Fingerprint& RImage::fingerprint() const {
    std::call_once(fingerprinted_, [this] { fingerprint_ = platform::UIImage::Fingerprint::of(bytes_.span()); });
    return fingerprint_;
}

platform::UIImagePtr RImage::image() const {
    platform::MutexLock lock(mutex_);
    if (auto alive = image_.lock()) return alive;
    if (decoded_ && size_ == std::pair<float, float>{0, 0}) return nullptr;  // failed before
    decoded_ = true;
    double scale = ZDROSCompatibility::mainScreenScale();
    // Held weakly: the process's decoded-picture cache and whoever shows it keep it; once neither does, the
    // next use decodes again instead of every record keeping its bitmap for ever. The bytes are copied only
    // for a decode: the cache may know the picture.
    const auto bounds = platform::UIImage::screenDecodeBounds();
    const std::string key = platform::UIImage::decodedCacheKey(fingerprint(), scale, bounds);
    auto known = platform::UIImage::lookUpDecoded(key);
    auto image = known ? *known
                       : platform::UIImage::imageWithData(key, std::vector<uint8_t>(bytes_.begin(), bytes_.end()),
                                                          scale, bounds);
    image_ = image;
    if (image) {
        auto points = image->size();
        size_ = {float(points.width / scale), float(points.height / scale)};
    }
    return image;
}

std::pair<float, float> RImage::size() const {
    platform::MutexLock lock(mutex_);
    return size_;
}

std::optional<std::string> RImage::mimeTypeWithIdentifier(const std::string&) const {
    if (bytes_.size() <= 3) return std::nullopt;
    const uint8_t* p = bytes_.data();
    if (p[0] == 0x47 && p[1] == 0x49 && p[2] == 0x46) return "image/gif";
    if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return "image/jpeg";
    if (p[0] == 0x89 && p[1] == 0x50 && p[2] == 0x4E && p[3] == 0x47) return "image/png";
    if (p[0] == 0x25 && p[1] == 0x50 && p[2] == 0x44 && p[3] == 0x46) return "application/pdf";
    return std::nullopt;
}

void RImage::writeHTTPData(ZDRHTTPOutput& output) const { output.write(bytes_.data(), bytes_.size()); }

void RImage::writeToWriter(ZDRWriter& writer) const { writer.writeBytes(bytes_.data(), bytes_.size()); }

platform::Value RImage::valueForKey(std::string_view key) const {
    if (key == "width" || key == "height") {
        image();  // decoded first: the size is known from then on
        auto [width, height] = size();
        return key == "width" ? width : height;
    }
    return platform::Object::valueForKey(key);
}
