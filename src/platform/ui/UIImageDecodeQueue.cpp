#include "platform/ui/UIImageDecodeQueue.h"
#include <atomic>
#include <map>
#include <span>
#include <string>
#include "platform/Mutex.h"
#include "platform/MainLoop.h"
#include "platform/Thread.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {

// Two workers: a screenful of large pictures comes in about half the time, and at most two pictures are being
// decoded at once (each a row at a time, so a decode holds little beyond its result).
constexpr size_t kPictureWorkers = 2;

struct DecodeJob {
    std::string key;
    std::vector<uint8_t> bytes;
    double scale = 1;
    CGSize bounds;
    uint64_t order = 0;
    // Guarded by the queue's mutex.
    std::vector<std::weak_ptr<UIImageDecodeQueue::Ticket>> waiters;
    bool started = false;
};

bool anyoneWaits(const DecodeJob& job) {
    // expired() only: a worker never takes a ticket, so a ticket never ends on a worker.
    for (const auto& waiter : job.waiters)
        if (!waiter.expired()) return true;
    return false;
}

class DecodeQueueState {
public:
    // `copy` gives the bytes to decode; it is called only when a decode is queued (not for a picture the cache
    // knows or one already on its way).
    template <class Copy>
    UIImageDecodeQueue::Answer decode(const UIImage::Fingerprint& fingerprint, Copy&& copy, double scale,
                                      CGSize maxPixels, UIImageDecodeQueue::Done done) {
        SC_ASSERT_MAIN_THREAD();
        if (!(scale > 0)) scale = 1;
        std::string key = UIImage::decodedCacheKey(fingerprint, scale, maxPixels);
        if (auto known = UIImage::lookUpDecoded(key)) return {*known, true, nullptr};
        auto ticket = std::make_shared<UIImageDecodeQueue::Ticket>(std::move(done));
        {
            MutexLock lock(mutex_);
            auto it = jobs_.find(key);
            if (it != jobs_.end()) {
                // Being decoded or about to be: one decode, one more to tell.
                it->second->waiters.push_back(ticket);
                it->second->order = ++order_;
                return {nullptr, false, ticket};
            }
            auto job = std::make_shared<DecodeJob>();
            job->key = key;
            job->bytes = copy();
            job->scale = scale;
            job->bounds = maxPixels;
            job->order = ++order_;
            job->waiters.push_back(ticket);
            jobs_.emplace(std::move(key), std::move(job));
        }
        startWorkers();
        auto loop = workers_[nextWorker_++ % workers_.size()]->runLoop();
        if (loop) loop->post([this] { decodeOne(); });
        return {nullptr, false, ticket};
    }

    size_t pending() {
        MutexLock lock(mutex_);
        return jobs_.size();
    }

    uint64_t decodesRun() const { return decodesRun_.load(); }

private:
    void startWorkers() {
        if (!workers_.empty()) return;
        for (size_t i = 0; i < kPictureWorkers; ++i) {
            auto worker = std::make_unique<Thread>("picture decoder " + std::to_string(i + 1), 0.3);
            worker->start();
            workers_.push_back(std::move(worker));
        }
    }

    // One task per job asked for: takes the newest job someone still waits for; jobs no one waits for any more
    // are dropped on the way, never decoded.
    void decodeOne() {
        std::shared_ptr<DecodeJob> job;
        {
            MutexLock lock(mutex_);
            for (auto it = jobs_.begin(); it != jobs_.end();) {
                auto& candidate = it->second;
                if (!candidate->started && !anyoneWaits(*candidate)) {
                    it = jobs_.erase(it);
                    continue;
                }
                if (!candidate->started && (!job || candidate->order > job->order)) job = candidate;
                ++it;
            }
            if (!job) return;
            job->started = true;
        }
        // The job's fields other than waiters are written only before it is queued: no lock while decoding.
        UIImagePtr image = UIImage::imageWithData(job->key, job->bytes, job->scale, job->bounds);
        ++decodesRun_;
        std::vector<uint8_t>().swap(job->bytes);
        MainLoop::post([this, job, image] { deliver(job, image); });
    }

    void deliver(const std::shared_ptr<DecodeJob>& job, const UIImagePtr& image) {
        std::vector<std::weak_ptr<UIImageDecodeQueue::Ticket>> waiters;
        {
            MutexLock lock(mutex_);
            waiters.swap(job->waiters);
            auto it = jobs_.find(job->key);
            if (it != jobs_.end() && it->second == job) jobs_.erase(it);
        }
        for (const auto& waiter : waiters) {
            auto ticket = waiter.lock();
            // Taken out first: the call may drop the ticket it belongs to.
            if (auto done = ticket ? ticket->take() : nullptr) done(image);
        }
    }

    Mutex mutex_;
    std::map<std::string, std::shared_ptr<DecodeJob>> jobs_ SC_GUARDED_BY(mutex_);
    uint64_t order_ SC_GUARDED_BY(mutex_) = 0;
    std::atomic<uint64_t> decodesRun_{0};
    // Main thread only.
    std::vector<std::unique_ptr<Thread>> workers_;
    size_t nextWorker_ = 0;
};

DecodeQueueState& decodeQueueState() {
    static auto* queue = new DecodeQueueState;  // its workers outlive every screen released at exit
    return *queue;
}

}  // namespace

UIImageDecodeQueue::Answer UIImageDecodeQueue::decode(std::vector<uint8_t> bytes, double scale, CGSize maxPixels,
                                                      Done done) {
    const auto fingerprint = UIImage::Fingerprint::of(bytes);
    return decodeQueueState().decode(
        fingerprint, [&bytes] { return std::move(bytes); }, scale, maxPixels, std::move(done));
}

UIImageDecodeQueue::Answer UIImageDecodeQueue::decode(std::span<const uint8_t> bytes, double scale, CGSize maxPixels,
                                                      Done done) {
    return decode(bytes, UIImage::Fingerprint::of(bytes), scale, maxPixels, std::move(done));
}

UIImageDecodeQueue::Answer UIImageDecodeQueue::decode(std::span<const uint8_t> bytes,
                                                      const UIImage::Fingerprint& fingerprint, double scale,
                                                      CGSize maxPixels, Done done) {
    return decodeQueueState().decode(
        fingerprint, [bytes] { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }, scale, maxPixels,
        std::move(done));
}

size_t UIImageDecodeQueue::pending() { return decodeQueueState().pending(); }
uint64_t UIImageDecodeQueue::decodesRun() { return decodeQueueState().decodesRun(); }

}  // namespace platform
