#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include "engine/http/ZDRHTTPServable.h"
#include "foundation/ZDRData.h"
#include "model/ModelRecord.h"

// What decoding an image record tells: its pixel size as read from the image's own header (PNG, GIF, JPEG)
// and the screen scale it was decoded for. Drawing code turns the bytes into pixels itself.
struct RDecodedImage {
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;
    float scale = 1.0f;
};

// Image and icon bytes (resources 7 and 18): every byte of the record, no length prefix, written back
// unchanged, servable by the local HTTP server. The image is decoded once, on first use, under the
// record's lock.
class RImage : public ModelRecord, public ZDRHTTPServable {
public:
    explicit RImage(ZDRReader& reader);
    explicit RImage(ZDRData bytes) : bytes_(std::move(bytes)) {}

    const ZDRData& bytes() const { return bytes_; }
    // The decoded image, or none when the bytes are no image this build can read.
    std::shared_ptr<const RDecodedImage> image() const;
    // Width and height in points: the pixel size divided by the screen scale twice (as the image is decoded
    // at that scale); 0 x 0 before decoding and when decoding failed.
    std::pair<float, float> size() const;

    // The main screen's scale used for decoding (1.0 unless the shell sets it).
    static void setScreenScale(float scale);
    static float screenScale();

    std::optional<std::string> mimeTypeWithIdentifier(const std::string& identifier) const override;
    void writeHTTPData(ZDRHTTPOutput& output) const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    ZDRData bytes_;
    mutable std::mutex mutex_;
    mutable bool decoded_ = false;
    mutable std::shared_ptr<const RDecodedImage> image_;
    mutable std::pair<float, float> size_{0.0f, 0.0f};
};
