#include <gtest/gtest.h>
#include "PictureDecodeWait.h"
#include "UiTestSupport.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageDecodeQueue.h"
#include "support/LogCapture.h"

namespace {

// PNG bytes of one colour; `seed` makes each picture's bytes (and so its cache key) its own.
std::vector<uint8_t> decodeQueuePng(int side, uint32_t seed) {
    platform::Bitmap bitmap;
    bitmap.width = bitmap.height = side;
    bitmap.pixels.assign(size_t(side) * size_t(side), 0xFF000000u | (seed & 0xFFFFFFu));
    return platform::UIImage::imageWithBitmap(std::move(bitmap))->pngData();
}

class ImageDecodeQueueTest : public uitest::UiTest {
protected:
    static void awaitDecodes() { ASSERT_TRUE(uitest::awaitPictureDecodes()); }
};

TEST_F(ImageDecodeQueueTest, APictureAskedForManyTimesIsDecodedOnceOffTheMainThreadAtItsSize) {
    using platform::UIImageDecodeQueue;
    platform::UIImage::clearDecodedCache();
    const auto bytes = decodeQueuePng(400, 0x336699);
    const uint64_t before = UIImageDecodeQueue::decodesRun();
    std::vector<platform::UIImagePtr> heard(3);
    std::vector<UIImageDecodeQueue::TicketPtr> tickets;
    for (size_t i = 0; i < heard.size(); ++i) {
        auto answer = UIImageDecodeQueue::decode(bytes, 2, {100, 100}, [&heard, i](const platform::UIImagePtr& image) {
            heard[i] = image;
        });
        if (i > 0 && answer.known) {
            // The worker finished while this thread was away (a loaded machine): the later asks read the cache.
            heard[i] = answer.image;
            continue;
        }
        ASSERT_FALSE(answer.known);
        ASSERT_TRUE(answer.ticket);
        tickets.push_back(answer.ticket);
    }
    EXPECT_EQ(heard[0], nullptr) << "never answered before the main loop turns";
    awaitDecodes();
    EXPECT_EQ(UIImageDecodeQueue::decodesRun() - before, 1u);
    ASSERT_TRUE(heard[0]);
    EXPECT_EQ(heard[1], heard[0]);
    EXPECT_EQ(heard[2], heard[0]);
    EXPECT_EQ(heard[0]->bitmap().width, 100);
    EXPECT_EQ(heard[0]->scale(), 2);

    // Asked again: known at once from the cache, nothing to wait for.
    auto again = UIImageDecodeQueue::decode(bytes, 2, {100, 100}, [](const platform::UIImagePtr&) { FAIL(); });
    EXPECT_TRUE(again.known);
    EXPECT_EQ(again.image, heard[0]);
    EXPECT_FALSE(again.ticket);
}

TEST_F(ImageDecodeQueueTest, DroppedTicketsAreNeverAnsweredAndTheirPicturesMostlyNeverDecoded) {
    using platform::UIImageDecodeQueue;
    platform::UIImage::clearDecodedCache();
    const uint64_t before = UIImageDecodeQueue::decodesRun();
    constexpr int kPictures = 40;
    int answered = 0;
    // The pictures are made before any is asked for: making one takes longer than decoding it, so asking while
    // making them let the decoders keep up with every ask on a loaded machine.
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < kPictures; ++i) pictures.push_back(decodeQueuePng(600, uint32_t(i + 1)));
    {
        std::vector<UIImageDecodeQueue::TicketPtr> tickets;
        for (auto& bytes : pictures)
            tickets.push_back(UIImageDecodeQueue::decode(std::move(bytes), 1, {50, 50},
                                                         [&answered](const platform::UIImagePtr&) { ++answered; })
                                  .ticket);
        // The rows scrolled away before their pictures came.
    }
    awaitDecodes();
    EXPECT_EQ(answered, 0);
    EXPECT_LT(UIImageDecodeQueue::decodesRun() - before, uint64_t(kPictures)) << "pictures no one waits for are dropped";
}

TEST_F(ImageDecodeQueueTest, APictureThatCannotBeDecodedIsAnsweredEmptyAndThenKnownAsFailed) {
    using platform::UIImageDecodeQueue;
    platform::UIImage::clearDecodedCache();
    testsupport::LogCapture log;
    const std::vector<uint8_t> garbage(64, 0x42);
    bool answered = false;
    platform::UIImagePtr image = platform::UIImage::imageWithBitmap(platform::Bitmap{});
    auto answer = UIImageDecodeQueue::decode(garbage, 2, {50, 50}, [&](const platform::UIImagePtr& decoded) {
        answered = true;
        image = decoded;
    });
    awaitDecodes();
    EXPECT_TRUE(answered);
    EXPECT_EQ(image, nullptr);
    auto again = UIImageDecodeQueue::decode(garbage, 2, {50, 50}, [](const platform::UIImagePtr&) { FAIL(); });
    EXPECT_TRUE(again.known);
    EXPECT_EQ(again.image, nullptr);
}

}  // namespace
