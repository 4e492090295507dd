#include <gtest/gtest.h>
#include <algorithm>
#include <utility>
#include <span>
#include <vector>
#include "foundation/ZDRData.h"
#include "model/RImage.h"
#include "platform/ui/PictureDecodeWait.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/ui/UIImage.h"
#include "toolkit/AsyncImageSlot.h"

namespace {

// An icon record of side x side pixels of one colour.
RecordPtr<RImage> slotIconRecord(int side, uint32_t argb) {
    platform::Bitmap bitmap{side, side, std::vector<uint32_t>(size_t(side) * size_t(side), argb)};
    auto bytes = platform::UIImagePNGRepresentation(platform::UIImage::imageWithBitmap(std::move(bitmap)));
    return std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(bytes)));
}

class AsyncImageSlotTest : public uitest::UiTest {
protected:
    static void awaitSlotDecodes() { ASSERT_TRUE(uitest::awaitPictureDecodes()); }
};

TEST_F(AsyncImageSlotTest, ARowGetsItsIconAtTheSizeShownOnceDecodedAndForgetsTheRecordItLeft) {
    platform::UIImage::clearDecodedCache();
    AsyncImageSlot slot;
    int redrawn = 0;
    auto redraw = [&redrawn] { ++redrawn; };
    auto large = slotIconRecord(1000, 0xFF336699u);
    // Drawn first without the picture: it is decoded off the main thread, and the row is told once it is in.
    EXPECT_EQ(slot.picture(large, {50, 50}, redraw), nullptr);
    EXPECT_EQ(slot.picture(large, {50, 50}, redraw), nullptr) << "asked once per record";
    awaitSlotDecodes();
    EXPECT_EQ(redrawn, 1);
    auto shown = slot.picture(large, {50, 50}, redraw);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->bitmap().width, 100) << "50 points at the phone's scale 2, not the picture's 1000 pixels";
    EXPECT_EQ(shown->size(), platform::CGSizeMake(50, 50));

    // The row is reused for another record before that one's picture comes: the old wait is dropped, the new
    // picture arrives; a row that shows no record has none.
    auto other = slotIconRecord(800, 0xFF00FF00u);
    EXPECT_EQ(slot.picture(other, {50, 50}, redraw), nullptr);
    awaitSlotDecodes();
    EXPECT_EQ(redrawn, 2);
    ASSERT_TRUE(slot.picture(other, {50, 50}, redraw));
    EXPECT_EQ(slot.picture(other, {50, 50}, redraw)->bitmap().rgbaAt(10, 10).g, 255);
    EXPECT_EQ(slot.picture(nullptr, {50, 50}, redraw), nullptr);

    // Back to the first record: decoded before, so it is there at once without a redraw.
    EXPECT_EQ(slot.picture(large, {50, 50}, redraw), shown);
    EXPECT_EQ(redrawn, 2);

    // A record that holds no picture stays empty, and the row is not drawn again for it.
    const std::vector<uint8_t> garbage(32, 0x17);
    auto broken = std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(garbage)));
    EXPECT_EQ(slot.picture(broken, {50, 50}, redraw), nullptr);
    awaitSlotDecodes();
    EXPECT_EQ(slot.picture(broken, {50, 50}, redraw), nullptr);
    EXPECT_EQ(redrawn, 2);
}

TEST_F(AsyncImageSlotTest, AStoredPictureFetchedAgainWithOtherBytesOfTheSameLengthShowsTheNewPicture) {
    // A record keeps the hash of its bytes for the cache's key. A picture stored again with other bytes (here of
    // the same length) is a new record, keyed by its own bytes: never the picture decoded for the old one.
    platform::UIImage::clearDecodedCache();
    auto bytesOf = [](uint32_t argb) {
        platform::Bitmap bitmap{300, 300, std::vector<uint32_t>(300 * 300, argb)};
        return platform::UIImagePNGRepresentation(platform::UIImage::imageWithBitmap(std::move(bitmap)));
    };
    auto red = bytesOf(0xFFFF0000u), green = bytesOf(0xFF00FF00u);
    const size_t length = std::max(red.size(), green.size());
    red.resize(length, 0);  // what follows a PNG's end is not read
    green.resize(length, 0);
    int redrawn = 0;
    for (const auto& [bytes, isRed] : {std::pair{red, true}, std::pair{green, false}}) {
        auto record = std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(bytes)));
        EXPECT_EQ(record->fingerprint(), platform::UIImage::Fingerprint::of(std::span<const uint8_t>(bytes)));
        AsyncImageSlot slot;
        slot.picture(record, {50, 50}, [&redrawn] { ++redrawn; });
        awaitSlotDecodes();
        auto shown = slot.picture(record, {50, 50}, nullptr);
        ASSERT_TRUE(shown) << isRed;
        EXPECT_EQ(shown->bitmap().rgbaAt(10, 10).r, isRed ? 255 : 0);
        EXPECT_EQ(shown->bitmap().rgbaAt(10, 10).g, isRed ? 0 : 255);
        auto whole = record->image();
        ASSERT_TRUE(whole) << isRed;
        EXPECT_EQ(whole->bitmap().rgbaAt(10, 10).g, isRed ? 0 : 255);
    }
    EXPECT_EQ(redrawn, 2) << "each record's picture decoded and shown";
}

TEST_F(AsyncImageSlotTest, ARowThatLeavesBeforeItsPictureComesIsNeverCalled) {
    platform::UIImage::clearDecodedCache();
    int redrawn = 0;
    {
        AsyncImageSlot slot;
        EXPECT_EQ(slot.picture(slotIconRecord(600, 0xFF112233u), {50, 50}, [&redrawn] { ++redrawn; }), nullptr);
    }
    awaitSlotDecodes();
    EXPECT_EQ(redrawn, 0);
}

}  // namespace
