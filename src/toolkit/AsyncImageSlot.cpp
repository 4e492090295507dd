/*
 * Turns an image record into a picture sized for a view. The slot compares the record and pixel
 * size with its last request and only on a change goes to decodeRecordPicture, which turns away
 * empty records and passes the rest to the decode queue. The picture comes with the answer or
 * later through the ticket's callback, which fills the same slot.
 */
#include "toolkit/AsyncImageSlot.h"
#include <cmath>
#include <span>
#include "model/RImage.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIScreen.h"

platform::UIImagePtr AsyncImageSlot::picture(const RecordPtr<RImage>& record, platform::CGSize points,
                                             std::function<void()> ready) {
    SC_ASSERT_MAIN_THREAD();
    const double scale = platform::UIScreen::mainScreen()->scale();
    // Rounded up to whole pixels: 33.3 points at scale 2 are 66.6, so 67.
    const platform::CGSize pixels{std::ceil(points.width * scale), std::ceil(points.height * scale)};
    // Also returns none while the decode is running or after it failed, so redrawing starts no
    // second one. The `ready` of such a repeated call is dropped; the first stays in force.
    if (record == record_ && pixels.width == pixels_.width && pixels.height == pixels_.height) return picture_;
    // Dropping the old ticket first keeps a late decode from putting the previous record's image
    // into this slot.
    clear();
    if (!record || record->bytes().size() == 0) return nullptr;
    record_ = record;
    pixels_ = pixels;
    auto answer = decodeRecordPicture(record, scale, pixels, [this, ready](const platform::UIImagePtr& image) {
                                                           // Runs only while ticket_ lives, so `this` does.
                                                           picture_ = image;
                                                           ticket_.reset();
                                                           // A failed decode does not call `ready`, and the
                                                           // record and size stay stored, so the same request
                                                           // is not tried again before clear().
                                                           if (image && ready) ready();
                                                       });
    // `ready` is not run for an immediate answer, as the caller gets the picture as the return
    // value.
    picture_ = answer.image;
    ticket_ = answer.ticket;
    return picture_;
}

platform::UIImageDecodeQueue::Answer decodeRecordPicture(const RecordPtr<RImage>& record, double scale,
                                                         platform::CGSize maxPixels,
                                                         platform::UIImageDecodeQueue::Done done) {
    if (!record || record->bytes().size() == 0) return {nullptr, true, nullptr};
    // The record's bytes are copied only for a real decode, and hashed once in the record's life: a picture
    // decoded before comes from the cache for the price of a lookup.
    const auto& bytes = record->bytes();
    return platform::UIImageDecodeQueue::decode(std::span<const uint8_t>(bytes.data(), bytes.size()),
                                                record->fingerprint(), scale, maxPixels, std::move(done));
}

void AsyncImageSlot::clear() {
    SC_ASSERT_MAIN_THREAD();
    record_.reset();
    pixels_ = {};
    picture_.reset();
    ticket_.reset();
}
