#include "model/RImage.h"
#include <atomic>
#include <cstring>
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

namespace {
std::atomic<float> gScreenScale{1.0f};

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The pixel size from the header; every read is checked against the bytes there are.
std::optional<std::pair<uint32_t, uint32_t>> headerSize(const ZDRData& data) {
    const uint8_t* p = data.data();
    uint32_t n = data.size();
    if (n >= 24 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0)
        return std::make_pair(be32(p + 16), be32(p + 20));
    if (n >= 10 && std::memcmp(p, "GIF8", 4) == 0) return std::make_pair<uint32_t, uint32_t>(le16(p + 6), le16(p + 8));
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        uint32_t at = 2;
        while (at + 4 <= n) {
            if (p[at] != 0xFF) return std::nullopt;
            uint8_t marker = p[at + 1];
            if (marker == 0xFF) { ++at; continue; }
            uint16_t length = be16(p + at + 2);
            if (length < 2) return std::nullopt;
            bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                if (at + 9 > n) return std::nullopt;
                return std::make_pair<uint32_t, uint32_t>(be16(p + at + 7), be16(p + at + 5));
            }
            at += 2 + length;
        }
    }
    return std::nullopt;
}
}  // namespace

RImage::RImage(ZDRReader& reader) : bytes_(reader.readAllBytes()) {}

void RImage::setScreenScale(float scale) { gScreenScale = scale > 0 ? scale : 1.0f; }
float RImage::screenScale() { return gScreenScale; }

std::shared_ptr<const RDecodedImage> RImage::image() const {
    std::lock_guard lock(mutex_);
    if (decoded_) return image_;
    decoded_ = true;
    float scale = screenScale();
    if (auto px = headerSize(bytes_); px && px->first > 0 && px->second > 0) {
        image_ = std::make_shared<const RDecodedImage>(RDecodedImage{px->first, px->second, scale});
        size_ = {float(px->first) / scale / scale, float(px->second) / scale / scale};
    }
    return image_;
}

std::pair<float, float> RImage::size() const {
    std::lock_guard lock(mutex_);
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
