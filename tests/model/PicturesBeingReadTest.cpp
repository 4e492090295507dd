// Icon and image loads of the resource access are counted while they are out, over the real engine and the
// demo server on loopback: a driver waits for the count to reach zero before it takes a picture of a screen,
// so the count must not reach zero before the main loop has run what the answer posted there.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ModelTestSupport.h"
#include "model/ResourceAccessImpl.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"

namespace {

// Takes icon, image and stock answers on the engine thread; each answer posts a task to the main loop that
// notes how many picture reads the resource access counted when the task ran.
class PictureReadWatcher : public IconReceiver, public ImageReceiver, public StockReceiver {
public:
    void setIcon(const RecordPtr<RImage>&, uint32_t id, bool) override { answered("icon " + std::to_string(id)); }
    void loadIconError(const platform::ErrorPtr&, uint32_t id) override { answered("icon " + std::to_string(id) + " error"); }
    void setImage(const RecordPtr<RImage>&, uint32_t id, bool) override { answered("image " + std::to_string(id)); }
    void loadImageError(const platform::ErrorPtr&, uint32_t id) override { answered("image " + std::to_string(id) + " error"); }
    void setStock(const RecordPtr<RStock>&, uint32_t id, bool) override { answered("stock " + std::to_string(id)); }
    void loadStockError(const platform::ErrorPtr&, uint32_t id) override { answered("stock " + std::to_string(id) + " error"); }

    bool waitForAnswers(size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return answers_.size() >= n; });
    }
    std::vector<std::string> answers() const {
        std::lock_guard lock(mutex_);
        return answers_;
    }
    // What each main-loop task saw, in the order they ran: the answer and the count then.
    std::vector<std::pair<std::string, size_t>> countsSeenOnMain() const {
        std::lock_guard lock(mutex_);
        return seenOnMain_;
    }

private:
    // Posts before it tells the answer, so that a test which saw every answer also finds every task posted.
    void answered(std::string what) {
        platform::MainLoop::post([this, what] {
            std::lock_guard lock(mutex_);
            seenOnMain_.emplace_back(what, ResourceAccessImpl::picturesBeingRead());
        });
        {
            std::lock_guard lock(mutex_);
            answers_.push_back(what);
        }
        cv_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> answers_;
    std::vector<std::pair<std::string, size_t>> seenOnMain_;
};

// Runs the main loop until the picture count is back at `count`, for at most ten seconds.
bool mainLoopRunsUntilPicturesRead(size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ResourceAccessImpl::picturesBeingRead() != count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        platform::RunLoop::main()->runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

TEST(PicturesBeingReadTest, AnIconOrImageCountsUntilTheMainLoopHasRunWhatItsAnswerPosted) {
    modeltest::ModelEnvironment env;
    modeltest::DemoShop shop;
    auto a = shop.open(nullptr, demo::kDemoShopId);
    platform::RunLoop::main()->runPending();
    const size_t before = ResourceAccessImpl::picturesBeingRead();

    auto watcher = std::make_shared<PictureReadWatcher>();
    // Fetched from the demo server: an icon that exists, one that does not, an image; a stock is no picture.
    a.ra->loadIcon(ZDRIdent32WithArgs::make(3, {{"x", "100"}, {"y", "100"}}), watcher);
    a.ra->loadIcon(ZDRIdent32WithArgs::make(999999, {{"x", "100"}, {"y", "100"}}), watcher);
    a.ra->loadImage(ZDRIdent32::make(2), watcher);
    a.ra->loadStock(ZDRIdent32::make(5), watcher);
    EXPECT_EQ(ResourceAccessImpl::picturesBeingRead(), before + 3);

    ASSERT_TRUE(watcher->waitForAnswers(4)) << testing::PrintToString(watcher->answers());
    // Answered on the engine thread, but what the answers posted has not run: still counted.
    EXPECT_EQ(ResourceAccessImpl::picturesBeingRead(), before + 3) << testing::PrintToString(watcher->answers());

    ASSERT_TRUE(mainLoopRunsUntilPicturesRead(before));
    // Each picture's count goes down behind its answer's task, so the i-th picture task to run has seen at
    // most i reads end before it.
    auto seen = watcher->countsSeenOnMain();
    ASSERT_EQ(seen.size(), 4u);
    size_t pictureTasks = 0;
    for (const auto& [what, count] : seen) {
        if (what.rfind("stock", 0) == 0) continue;
        EXPECT_GE(count, before + 3 - pictureTasks) << what << " in " << testing::PrintToString(seen);
        ++pictureTasks;
    }
    EXPECT_EQ(pictureTasks, 3u);
    a.ra->shutDown();
}
