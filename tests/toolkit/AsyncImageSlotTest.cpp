#include <gtest/gtest.h>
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
