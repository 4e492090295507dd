#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include "engine/http/ZDRHTTPServable.h"
#include "foundation/ZDRData.h"
#include "model/ModelRecord.h"
#include "config/ConfiguredDataObject.h"
#include "platform/Object.h"
#include "platform/ui/UIImage.h"
#include "platform/Mutex.h"

// Image and icon bytes (resources 7 and 18): every byte of the record, no length prefix, written back
// unchanged, servable by the local HTTP server. The image is decoded (PNG or JPEG, by the platform's UIImage)
// on use, at the main screen's scale and at most the screen's size, under the record's lock: records
// are shared between threads, and callers get the one decoded image while anyone holds it (the record holds
// it weakly; the process's decoded-picture cache bounds what stays decoded).
//
// It is what an image element of a configured cell shows when its key path reaches an image record (an
// aggregate's "icon" or "image"); key-value reading answers "width" and "height" (see size).
class RImage : public ModelRecord, public ZDRHTTPServable, public platform::Object, public config::ConfiguredImageHolder {
public:
    // Throws (std::runtime_error) for bytes that are no picture (neither PNG nor JPEG, or cut short): a stored
    // record that fails so is set aside by the file store and fetched again.
    explicit RImage(ZDRReader& reader);
    explicit RImage(ZDRData bytes) : bytes_(std::move(bytes)) {}

    const ZDRData& bytes() const { return bytes_; }
    // What identifies the bytes in the decoded-picture cache, worked out over them on first use and kept: the
    // bytes never change, so every later ask for the record's picture is a lookup. Any thread.
    const platform::UIImage::Fingerprint& fingerprint() const;
    // The decoded image, or none when the bytes are no image the platform can read (a damaged one is
    // logged by the decoder, never thrown).
    platform::UIImagePtr image() const;
    // Width and height as the record reports them: the decoded image's size in points divided by the screen
    // scale once more (a 200 x 100 pixel image decoded at scale 2 gives 50 x 25); 0 x 0 before decoding and
    // when decoding failed.
    std::pair<float, float> size() const;

    std::optional<std::string> mimeTypeWithIdentifier(const std::string& identifier) const override;
    void writeHTTPData(ZDRHTTPOutput& output) const override;
    void writeToWriter(ZDRWriter& writer) const override;

    platform::UIImagePtr configuredImage() const override { return image(); }
    platform::Value valueForKey(std::string_view key) const override;

private:
    ZDRData bytes_;
    mutable std::once_flag fingerprinted_;
    mutable platform::UIImage::Fingerprint fingerprint_;
    mutable platform::Mutex mutex_;
    mutable bool decoded_ SC_GUARDED_BY(mutex_) = false;
    mutable std::weak_ptr<const platform::UIImage> image_ SC_GUARDED_BY(mutex_);
    mutable std::pair<float, float> size_ SC_GUARDED_BY(mutex_){0.0f, 0.0f};
};
