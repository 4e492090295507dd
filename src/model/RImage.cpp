#include "model/RImage.h"
#include <algorithm>
#include <stdexcept>
#include <string_view>
#include "foundation/ZDRDevice.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

namespace {
// Why the bytes can be no picture the platform draws: neither PNG nor JPEG, or cut short (no end marker). The
// end of a JPEG may be followed by a few bytes of padding.
std::optional<std::string> pictureDamage(const ZDRData& bytes) {
    static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    const uint8_t* b = bytes.data();
    size_t n = bytes.size();
    if (n >= sizeof kPng && std::equal(kPng, kPng + sizeof kPng, b)) {
        if (n >= sizeof kPng + 12 && std::string_view(reinterpret_cast<const char*>(b) + n - 8, 4) == "IEND") return std::nullopt;
        return "a PNG picture cut short (" + std::to_string(n) + " bytes)";
    }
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

platform::UIImagePtr RImage::image() const {
    platform::MutexLock lock(mutex_);
    if (auto alive = image_.lock()) return alive;
    if (decoded_ && size_ == std::pair<float, float>{0, 0}) return nullptr;  // failed before
    decoded_ = true;
    double scale = ZDROSCompatibility::mainScreenScale();
    // Held weakly: the process's decoded-picture cache and whoever shows it keep it; once neither does, the
    // next use decodes again instead of every record keeping its bitmap for ever.
    auto image = platform::UIImage::imageWithData(std::vector<uint8_t>(bytes_.begin(), bytes_.end()), scale,
                                                  platform::UIImage::screenDecodeBounds());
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
