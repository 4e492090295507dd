/*
 * Tests the loader that fills a list of image indices from requested records, and the table cell
 * that redraws for the element bound to it. The loader's request function merely notes what was
 * asked, and the tests then deliver records or errors by hand from another thread. A log kept as
 * the loader's delegate turns the callbacks into short lines, so that their order can be compared
 * as a whole. Deliveries and refreshes from other threads take effect once the main loop has
 * turned, and pictures also need their decoding awaited.
 */
#include <gtest/gtest.h>
#include <thread>
#include "ListScreenSupport.h"
#include "foundation/ZDRData.h"
#include "model/ResourceIds.h"
#include "platform/RunLoop.h"
#include "platform/ui/PictureDecodeWait.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/ui/UIImage.h"
#include "toolkit/AsyncImageLoader.h"
#include "toolkit/ZDRFastScrollingTableViewCell.h"

using namespace listtest;

namespace {

// PNG bytes of a small picture.
std::vector<uint8_t> loaderPngBytes() {
    auto image = platform::UIImage::imageWithBitmap(platform::Bitmap{2, 2, std::vector<uint32_t>(4, 0xff3366ccu)});
    return platform::UIImagePNGRepresentation(image);
}

RecordPtr<RImage> record(const std::vector<uint8_t>& bytes) {
    return std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(bytes)));
}

// Writes callbacks as text: "loaded 5@2" is id 5 at index 2, and "failed 7@1 100000" adds the
// error's code. A missing image adds " null" and a missing error gives -1.
class LoaderLog : public AsyncImageLoaderDelegate {
public:
    void willStartLoading(AsyncImageLoader&) override { add("will"); }
    void didStartLoading(AsyncImageLoader&) override { add("did"); }
    void didLoadImage(const platform::UIImagePtr& image, uint32_t id, size_t index, AsyncImageLoader&) override {
        add("loaded " + std::to_string(id) + "@" + std::to_string(index) + (image ? "" : " null"));
    }
    void didFailLoadImage(uint32_t id, const platform::ErrorPtr& error, size_t index, AsyncImageLoader&) override {
        add("failed " + std::to_string(id) + "@" + std::to_string(index) + " " + std::to_string(error ? error->code() : -1));
    }
    void didFinishLoading(AsyncImageLoader&) override { add("finished"); }
    // Hands out the lines since the last call and empties the log, so a check sees just the events
    // of its own step. The clear() matters because a moved-from vector has no promised content.
    std::vector<std::string> take() {
        auto out = std::move(lines);
        lines.clear();
        return out;
    }
    std::vector<std::string> lines;
    // Stays true after a single callback off the main thread, so one check at the end covers the
    // whole run.
    bool offMain = false;

private:
    void add(std::string line) {
        if (!platform::RunLoop::isMainThread()) offMain = true;
        lines.push_back(std::move(line));
    }
};

using Lines = std::vector<std::string>;

class AsyncImageLoaderTest : public uitest::UiTest {
protected:
    // Nothing is fetched here: requests are noted as "resource:key", and the size parameters
    // become part of the key, as in "18:5_x=40&y=40".
    std::shared_ptr<AsyncImageLoader> load(uint32_t resource, std::vector<uint32_t> ids) {
        return AsyncImageLoader::make(log, resource, std::move(ids), {{"x", "40"}, {"y", "40"}},
                                      [this](uint32_t r, const ZDRIdentPtr& key, const std::shared_ptr<AsyncImageLoader>&) {
                                          requests.push_back(std::to_string(r) + ":" + key->identifier());
                                      });
    }
    // Delivers from an engine thread, then lets the main loop take it and the picture workers decode it.
    void onEngine(const std::function<void()>& delivery) {
        // The join ends the delivery before the main loop turns, so what it posted is already
        // waiting. A failed assertion below leaves this helper but not the calling test.
        std::thread(delivery).join();
        turn();
        ASSERT_TRUE(uitest::awaitPictureDecodes());
    }
    std::shared_ptr<LoaderLog> log = std::make_shared<LoaderLog>();
    std::vector<std::string> requests;
};

TEST_F(AsyncImageLoaderTest, EachIdIsAskedOnceAndFillsAllItsIndices) {
    // Id 5 stands at indices 0 and 2, so three indices lead to two requests.
    auto loader = load(kResourceIcon, {5, 7, 5});
    EXPECT_EQ(requests, (Lines{"18:5_x=40&y=40", "18:7_x=40&y=40"}));
    EXPECT_EQ(log->take(), (Lines{"will", "did"}));
    ASSERT_TRUE(loader->indicesForId(5));
    // The later index comes first, which is why the log below reports 5@2 before 5@0.
    EXPECT_EQ(*loader->indicesForId(5), (std::vector<size_t>{2, 0}));
    auto bytes = loaderPngBytes();
    onEngine([&] { loader->setIcon(record(bytes), 5, false); });
    EXPECT_EQ(log->take(), (Lines{"loaded 5@2", "loaded 5@0"}));
    EXPECT_TRUE(loader->imageAtIndex(0));
    // Index 1 still waits for id 7. Index 3 is past the end of the three ids and gives no image
    // instead of failing.
    EXPECT_FALSE(loader->imageAtIndex(1));
    EXPECT_FALSE(loader->imageAtIndex(3));
    onEngine([&] { loader->loadIconError(platform::makeError("test", 100000), 7); });
    // This settles the last waiting index, so the end is reported although one index failed.
    EXPECT_EQ(log->take(), (Lines{"failed 7@1 100000", "finished"}));
    // Counts indices, not ids: the one record for id 5 filled two of them.
    EXPECT_EQ(loader->successCount(), 2u);
    EXPECT_EQ(loader->failCount(), 1u);
    EXPECT_FALSE(log->offMain);
}

TEST_F(AsyncImageLoaderTest, AFollowUpLeavesTheIndexWaitingUntilTheFinalDelivery) {
    auto loader = load(kResourceImage, {3});
    EXPECT_EQ(requests, (Lines{"7:3_x=40&y=40"}));
    log->take();
    auto bytes = loaderPngBytes();
    // The last argument announces another delivery: the picture is reported, yet the index keeps
    // waiting and "finished" does not come.
    onEngine([&] { loader->setImage(record(bytes), 3, true); });
    EXPECT_EQ(log->take(), (Lines{"loaded 3@0"}));
    EXPECT_EQ(loader->statusAtIndex(0), AsyncImageLoader::kWaiting);
    onEngine([&] { loader->setImage(record(bytes), 3, false); });
    EXPECT_EQ(log->take(), (Lines{"loaded 3@0", "finished"}));
    // A completed index never changes; another status request reports the end again, the same one does not.
    loader->setStatus(AsyncImageLoader::kLoaded, 0);
    EXPECT_EQ(log->take(), Lines{});
    loader->setStatus(AsyncImageLoader::kFailed, 0);
    EXPECT_EQ(log->take(), (Lines{"finished"}));
    EXPECT_EQ(loader->statusAtIndex(0), AsyncImageLoader::kLoaded);
}

TEST_F(AsyncImageLoaderTest, IndicesThatCannotLoadFailSoThatTheEndComes) {
    // An id 0 is never asked for and fails at once.
    auto loader = load(kResourceIcon, {0, 4});
    EXPECT_EQ(requests, (Lines{"18:4_x=40&y=40"}));
    // Logged before the main loop turns, so the failure is reported while the loader is being
    // made. Without it index 0 would wait for good and the end would never come.
    EXPECT_EQ(log->take(), (Lines{"will", "did", "failed 0@0 1"}));
    // A record without a readable image is not stored: its index fails.
    onEngine([&] { loader->setIcon(record({1, 2, 3}), 4, false); });
    // Three bytes are no picture. The code 3 differs from the 1 for an id 0 and the 2 for an
    // unsupported resource, so the log shows which case was met.
    EXPECT_EQ(log->take(), (Lines{"failed 4@1 3", "finished"}));
    EXPECT_FALSE(loader->imageAtIndex(1));
    // A resource that is neither icons nor images asks nothing and fails every index.
    requests.clear();
    auto other = load(3, {8, 9});
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(log->take(), (Lines{"will", "did", "failed 8@0 2", "failed 9@1 2", "finished"}));
    // An empty list has nothing to wait for.
    EXPECT_EQ(load(kResourceIcon, {})->count(), 0u);
    // With no index to settle, the end follows the start directly, before load() returns.
    EXPECT_EQ(log->take(), (Lines{"will", "did", "finished"}));
}


class AsyncTableViewCellTest : public uitest::UiTest {};

TEST_F(AsyncTableViewCellTest, BindingRefreshesOnlyForAnotherElement) {
    auto cell = std::make_shared<TestCell>();
    auto e = element(1);
    cell->setAggregateObject(e, 3);
    EXPECT_EQ(cell->updates, 1);
    EXPECT_EQ(cell->rowIndex(), 3u);
    EXPECT_TRUE(cell->contentDrawingView()->needsDisplay());
    // Lets the pending drawing happen, which clears needsDisplay; otherwise the check below could
    // not tell whether the second binding asked for a redraw.
    turn();
    cell->setAggregateObject(e, 9);  // the same element: nothing, the row included
    EXPECT_EQ(cell->updates, 1);
    EXPECT_EQ(cell->rowIndex(), 3u);
    EXPECT_FALSE(cell->contentDrawingView()->needsDisplay());
    // The cell compares objects and not keys: element(1) gives a new object here, so it refreshes.
    cell->setAggregateObject(element(1), 4);  // another object, even with the same key
    EXPECT_EQ(cell->updates, 2);
    cell->prepareForReuse();
    // A cell waiting for reuse no longer refers to the element it showed.
    EXPECT_FALSE(cell->object());
}

TEST_F(AsyncTableViewCellTest, ARefreshFromAnotherThreadRunsOnTheMainThread) {
    auto cell = std::make_shared<TestCell>();
    std::thread([&] {
        cell->setAggregateObject(element(2), 0);
        cell->setNeedsRefresh();
    }).join();
    // The thread has ended, yet nothing was updated: both calls left their work to the main loop.
    EXPECT_EQ(cell->updates, 0);
    turn();
    // Binding and explicit refresh count separately; they are not merged into one update.
    EXPECT_EQ(cell->updates, 2);
    EXPECT_TRUE(cell->contentDrawingView()->needsDisplay());
}

TEST_F(AsyncTableViewCellTest, TheFastScrollingCellHasNoAccessory) {
    ZDRFastScrollingTableViewCell cell(platform::UITableViewCellStyle::Default, "x");
    EXPECT_EQ(cell.accessoryType(), platform::UITableViewCellAccessoryType::None);
    EXPECT_EQ(cell.reuseIdentifier(), "x");
}

}  // namespace
