/*
 * Drives one image loader from both ends: a recording delegate and a request callback note what it
 * says and asks for, while the cases hand it pictures and errors directly. A typical case builds a
 * loader, delivers a record from a second thread, calls turn(), waits for the decode workers and
 * then compares the recorded lines. Requests and delegate lines are kept in separate lists, so a
 * start that asked for a picture can be told from one that did not.
 */
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <thread>
#include <vector>
#include "foundation/ZDRData.h"
#include "model/RImage.h"
#include "model/ResourceIds.h"
#include "platform/RunLoop.h"
#include "platform/ui/PictureDecodeWait.h"
#include "platform/ui/UIImageDecodeQueue.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/ui/UIImage.h"
#include "toolkit/AsyncImage.h"

namespace {

// Encodes a one-coloured 2 by 2 bitmap as PNG and wraps the bytes in a new record. Separate calls
// give separate records with equal content, which lets the decode count below show sharing by
// content.
RecordPtr<RImage> picture() {
    auto image = platform::UIImage::imageWithBitmap(platform::Bitmap{2, 2, std::vector<uint32_t>(4, 0xff3366ccu)});
    auto bytes = platform::UIImagePNGRepresentation(image);
    return std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(bytes)));
}

class Log : public AsyncImageDelegate {
public:
    void willStartLoading(AsyncImage&) override { lines.push_back("will"); }
    void didStartLoading(AsyncImage&) override { lines.push_back("did"); }
    void didLoadImage(const platform::UIImagePtr& image, uint32_t id, AsyncImage&) override {
        // A missing picture is marked, so a plain "loaded 42" also proves the image was not null.
        lines.push_back("loaded " + std::to_string(id) + (image ? "" : " null"));
    }
    void didFailLoadImageWithId(uint32_t id, const platform::ErrorPtr& e, AsyncImage&) override {
        lines.push_back("failed " + std::to_string(id) + " " + std::to_string(e ? e->code() : 0));
    }
    // The status is read during the call, so the number shows what the loader already holds when
    // it reports: 0 while a follow-up is due, 2 when loaded, 3 when failed.
    void didFinishLoading(AsyncImage& image) override { lines.push_back("finished " + std::to_string(image.status())); }
    // Empties the log as it hands the lines over, so a check sees just what came since the last
    // take.
    std::vector<std::string> take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

class AsyncImageTest : public uitest::UiTest {
protected:
    // Loading starts inside this call: the start lines and the request are already recorded when
    // it returns. The callback captures the fixture, which must therefore outlive the loader's
    // requests.
    std::shared_ptr<AsyncImage> make(uint32_t resource, uint32_t id) {
        return AsyncImage::make(log, resource, id, {{"x", "60"}},
                                [this](uint32_t r, const ZDRIdentPtr& key, const std::shared_ptr<AsyncImage>&) {
                                    requests.push_back(std::to_string(r) + ":" + key->identifier());
                                });
    }
    // ASSERT_TRUE needs a function returning void. A failure leaves this helper, not the case that
    // called it.
    static void awaitDecodes() { ASSERT_TRUE(uitest::awaitPictureDecodes()); }
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::vector<std::string> requests;
};

TEST_F(AsyncImageTest, AnIdOfZeroLoadsNothingAndAnUnknownResourceAsksNothing) {
    auto none = make(kResourceImage, 0);
    EXPECT_TRUE(log->take().empty());
    EXPECT_TRUE(requests.empty());
    auto other = make(5, 12);
    EXPECT_EQ(log->take(), (Lines{"will", "did"}));
    EXPECT_TRUE(requests.empty());
}

TEST_F(AsyncImageTest, APictureWithAFollowUpIsReportedTwiceAndEndsLoaded) {
    platform::UIImage::clearDecodedCache();
    auto image = make(kResourceIcon, 42);
    ASSERT_EQ(requests.size(), 1u);
    // Matches at position 0 alone: the resource number is fixed and the identifier after it is
    // left open.
    EXPECT_EQ(requests[0].rfind("18:", 0), 0u);
    EXPECT_EQ(log->take(), (Lines{"will", "did"}));
    // Deliveries come on an engine thread, are decoded on the picture workers and reported on the main thread.
    std::thread([&] { image->setIcon(picture(), 42, true); }).join();
    EXPECT_TRUE(log->lines.empty());
    turn();
    awaitDecodes();
    EXPECT_EQ(log->take(), (Lines{"loaded 42", "finished 0"}));
    std::thread([&] { image->setIcon(picture(), 42, false); }).join();
    turn();
    awaitDecodes();
    EXPECT_EQ(log->take(), (Lines{"loaded 42", "finished 2"}));
    EXPECT_EQ(image->status(), AsyncImage::kLoaded);
    ASSERT_TRUE(image->image());
    // Loading again reports the end at once: the status is final.
    image->setId(43);
    EXPECT_EQ(log->take(), (Lines{"will", "finished 2", "did"}));
    EXPECT_EQ(requests.size(), 2u);
    image->setImageId(44);
    // This setter makes no request, whereas setId(43) raised the count from one to two.
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(AsyncImageTest, TheFinalPictureArrivingBeforeTheFirstIsDecodedReplacesIt) {
    platform::UIImage::clearDecodedCache();
    auto image = make(kResourceIcon, 42);
    log->take();
    // The counter is static and keeps running, so the case measures a difference.
    const uint64_t decodesBefore = platform::UIImageDecodeQueue::decodesRun();
    std::thread([&] {
        image->setIcon(picture(), 42, true);
        image->setIcon(picture(), 42, false);
    }).join();
    turn();
    awaitDecodes();
    EXPECT_EQ(log->take(), (Lines{"loaded 42", "finished 2"}));
    EXPECT_EQ(platform::UIImageDecodeQueue::decodesRun() - decodesBefore, 1u) << "the same bytes, decoded once";
    EXPECT_EQ(image->status(), AsyncImage::kLoaded);
}

TEST_F(AsyncImageTest, ALoaderDroppedWhileItsPictureIsDecodedTellsNoOne) {
    platform::UIImage::clearDecodedCache();
    auto image = make(kResourceImage, 5);
    log->take();
    std::thread([&] { image->setImage(picture(), 5, false); }).join();
    turn();
    // Dropped after the turn and before the wait, so the decode finishes with its loader gone.
    image.reset();
    awaitDecodes();
    EXPECT_TRUE(log->take().empty());
}

TEST_F(AsyncImageTest, AfterAFailureALaterPictureIsStoredButTheStatusStaysFailed) {
    auto image = make(kResourceImage, 7);
    log->take();
    image->loadImageError(platform::makeError("Storage", 100000, "not found"), 7);
    turn();
    EXPECT_EQ(log->take(), (Lines{"finished 3", "failed 7 100000"}));
    image->setImage(picture(), 7, false);
    turn();
    awaitDecodes();
    EXPECT_EQ(log->take(), (Lines{"loaded 7", "finished 3"}));
    EXPECT_TRUE(image->image());
    EXPECT_EQ(image->status(), AsyncImage::kFailed);

    // A record without a readable picture fails; a vanished delegate hears nothing.
    auto broken = make(kResourceImage, 8);
    log->take();
    // The record itself is not null, but holds no bytes. Its failure carries code 3, while the
    // storage error above kept its own code.
    broken->setImage(std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>())), 8, false);
    turn();
    awaitDecodes();
    EXPECT_EQ(log->take(), (Lines{"finished 3", "failed 8 3"}));
    log.reset();
    broken->setId(9);
}

}  // namespace
