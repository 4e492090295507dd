// What the sync benchmarks share: a catalogue of 100,000 articles (key-value store) and, in a second domain,
// the same articles with an article detail each (one file per object), served by an in-process demo sync
// server on loopback; a delegate that waits for the end of a sync (bounded); the anchor that puts the same
// records straight into the stores; and the median of timed iterations, so that each benchmark can print its
// ratio against the anchor measured before it in the same run.
#pragma once
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DemoServer.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "engine/storage/ZDRTCKVStore.h"
#include "engine/sync/ZDRFacadeSyncStorage.h"
#include "engine/sync/ZDRSync.h"
#include "platform/Log.h"

namespace syncbench {

constexpr uint32_t kRecords = 100000;
constexpr size_t kRecordSize = 200;
constexpr size_t kDetailSize = 400;
constexpr uint32_t kArticle = 1, kDetail = 5;
constexpr uint32_t kArticlesDomain = 1;  // articles only
constexpr uint32_t kCatalogueDomain = 2;  // articles and their details

inline std::string recordBytes(uint32_t i, size_t size = kRecordSize) {
    std::string s = "article " + std::to_string(i) + "|";
    while (s.size() < size) s += char('a' + (s.size() + i) % 26);
    return s;
}

inline std::string freshDirectory() {
    std::string templ = (std::filesystem::temp_directory_path() / "bench-sync-XXXXXX").string();
    return mkdtemp(templ.data());
}

inline std::shared_ptr<ZDRResource> articleResource() {
    auto r = std::make_shared<ZDRResource>(
        kArticle, "article", ZDRIdent32::keyClass(),
        std::make_shared<ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeKeyValue, kArticle), ZDRValueClass::data());
    r->setInitSyncStrategy(ZDRResourceSyncStrategy::full(), ZDRResourceSyncStrategy::diff());
    return r;
}

inline std::shared_ptr<ZDRResource> detailResource() {
    auto r = std::make_shared<ZDRResource>(
        kDetail, "articledetail", ZDRIdent32::keyClass(),
        std::make_shared<ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeFile, kDetail), ZDRValueClass::data());
    r->setInitSyncStrategy(ZDRResourceSyncStrategy::clear(), ZDRResourceSyncStrategy::diff());
    return r;
}

// Made on first use (after a benchmark that pins the process has done so, so its threads follow).
inline demo::DemoServer& server() {
    static demo::DemoServer* s = [] {
        demo::DemoCatalogue c;
        c.addResource(kArticlesDomain, "article", demo::KeyKind::Ident32);
        c.addResource(kCatalogueDomain, "article", demo::KeyKind::Ident32);
        c.addResource(kCatalogueDomain, "articledetail", demo::KeyKind::Ident32);
        for (uint32_t i = 1; i <= kRecords; ++i) {
            c.putRecord(kArticlesDomain, "article", ZDRIdent32::make(i), {{"", recordBytes(i)}}, 5);
            c.putRecord(kCatalogueDomain, "article", ZDRIdent32::make(i), {{"", recordBytes(i)}}, 5);
            c.putRecord(kCatalogueDomain, "articledetail", ZDRIdent32::make(i), {{"", recordBytes(i, kDetailSize)}}, 5);
        }
        auto* server = new demo::DemoServer(std::move(c));
        // Chunked, as a streaming sync server answers: the answer is written while it is sent, with no pass
        // that counts its length first, so the first byte leaves at once and the time measured is the client's.
        demo::ServerOptions options;
        options.transport = demo::Transport::Chunked;
        server->setOptions(options);
        server->start(0);
        return server;
    }();
    return *s;
}

class Waiter : public ZDRSyncDelegate {
public:
    void willSyncWithType(int, const std::vector<uint32_t>&, int) override {}
    // The answer's head has been read: the server has counted its answer's length and started sending it.
    void doesSyncWithType(int, const std::vector<uint32_t>&, uint32_t) override {
        std::lock_guard lock(mutex_);
        answered_ = std::chrono::steady_clock::now();
    }
    std::chrono::steady_clock::time_point answered() {
        std::lock_guard lock(mutex_);
        return answered_;
    }
    void setSyncProgress(float, const std::vector<uint32_t>&) override {}
    void syncDataAvailable(const std::vector<uint32_t>&) override {}
    void syncFinished(const std::vector<uint32_t>&) override { end(true); }
    void syncFailedWithError(const platform::ErrorPtr&, const std::vector<uint32_t>&) override { end(false); }
    enum class Outcome { Finished, Failed, TimedOut };
    Outcome wait(std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, timeout, [&] { return ended_; })) return Outcome::TimedOut;
        return ok_ ? Outcome::Finished : Outcome::Failed;
    }
    void waitForEnd() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return ended_; });
    }

private:
    void end(bool ok) {
        std::lock_guard lock(mutex_);
        ok_ = ok;
        ended_ = true;
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ended_ = false, ok_ = false;
    std::chrono::steady_clock::time_point answered_;
};

inline std::chrono::seconds syncTimeout() {
    const char* value = std::getenv("SYNCBENCH_TIMEOUT");
    return std::chrono::seconds(value ? std::strtol(value, nullptr, 10) : 300);
}

// One timed iteration: its seconds, and (for a sync) the seconds until the answer's head arrived.
struct Timed {
    double seconds = 0;
    double answerHead = -1;
};

// One full sync of a domain through the storage facade into a fresh data directory: answers the seconds it
// took, or none after reporting the failure (a sync that fails or does not end in time).
struct FacadeSync {
    explicit FacadeSync(uint32_t domainId) : domainId_(domainId) {
        dir_ = freshDirectory();
        delegate_ = std::make_shared<Waiter>();
        config_ = std::make_shared<ZDRCoreConfig>(0, 20, server().syncURL(), delegate_,
                                                  std::make_shared<ZDRCorePathConfig>(dir_));
        config_->registerResource(articleResource());
        config_->registerResource(detailResource());
        config_->registerDomain(std::make_shared<ZDRDomain>(kArticlesDomain, std::vector<uint32_t>{kArticle}));
        config_->registerDomain(std::make_shared<ZDRDomain>(kCatalogueDomain, std::vector<uint32_t>{kArticle, kDetail}));
        auto facade = ZDRStorage::make(config_);
        gone_ = facade->destructionSignal();
        storage_ = std::make_shared<ZDRFacadeSyncStorage>(facade);
        ZDRSyncSettings settings;
        settings.pruneDelaySeconds = 0;
        sync_ = std::make_shared<ZDRSync>(config_, storage_, nullptr, settings);
    }
    ~FacadeSync() {
        sync_.reset();
        storage_.reset();
        gone_->wait();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // Starts the sync and waits for its end; `firstAnswer` gets the seconds until the answer's head was read.
    bool run(std::string& failure, double* firstAnswer = nullptr) {
        auto start = std::chrono::steady_clock::now();
        if (!sync_->syncDomains({domainId_})) return failure = "the sync did not start", false;
        struct Note {
            Waiter& waiter;
            std::chrono::steady_clock::time_point start;
            double* out;
            ~Note() {
                if (out) *out = std::chrono::duration<double>(waiter.answered() - start).count();
            }
        } note{*delegate_, start, firstAnswer};
        switch (delegate_->wait(syncTimeout())) {
            case Waiter::Outcome::Finished: return true;
            case Waiter::Outcome::Failed: return failure = "the sync failed", false;
            case Waiter::Outcome::TimedOut:
                sync_->cancelAll();
                delegate_->waitForEnd();
                return failure = "the sync did not end in time (SYNCBENCH_TIMEOUT)", false;
        }
        return false;
    }
    // The sync, timed, and then a count of what each resource stored (`expected` of each).
    Timed timed(std::string& failure, const std::vector<uint32_t>& resourceIds, size_t expected);
    // Counts what was stored, without reading the records.
    size_t stored(uint32_t resourceId) {
        auto keys = std::make_shared<ZDRStorageCommandLoadAllKeys>(domainId_, config_->resourceForId(resourceId));
        storage_->synchronousSend(keys);
        return keys->isAckedOK() ? keys->keys().size() : 0;
    }

    uint32_t domainId_;
    std::string dir_;
    std::shared_ptr<Waiter> delegate_;
    std::shared_ptr<ZDRCoreConfig> config_;
    std::shared_ptr<ZDRDestructionSignal> gone_;
    std::shared_ptr<ZDRSyncStorage> storage_;
    std::shared_ptr<ZDRSync> sync_;
};

inline Timed FacadeSync::timed(std::string& failure, const std::vector<uint32_t>& resourceIds, size_t expected) {
    Timed t;
    auto start = std::chrono::steady_clock::now();
    bool ok = run(failure, &t.answerHead);
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (uint32_t id : resourceIds)
        if (ok && stored(id) != expected) failure = "records missing";
    return t;
}

// The anchor: the same records put straight into the stores, with no protocol or batching: the articles in one
// bulk store inside one transaction of the key-value store, the details (when `details`) as plain files in the
// file store's layout (each bucket directory made once), written by as many threads as the file store has
// (two), beside the articles' put, as the sync's stores work beside each other.
inline constexpr int kFileWriters = 2;

inline double bulkPut(const ZDRDataByKey& articles, const std::vector<std::pair<std::string, std::string>>& details,
                      std::string& failure) {
    std::string dir = freshDirectory();
    auto paths = std::make_shared<ZDRCorePathConfig>(dir);
    auto resource = articleResource();
    auto store = std::make_unique<ZDRTCKVStore>(std::weak_ptr<ZDRActorProtocol>(), paths);
    auto bulk = std::make_shared<ZDRStorageCommandStoreBulk>(articles, kCatalogueDomain, resource);
    bulk->setTrackChanges(false);
    const std::string storeDir = paths->storeDirPathForDomain(kCatalogueDomain, kDetail);

    auto start = std::chrono::steady_clock::now();
    std::atomic<bool> writeFailed{false};
    std::vector<std::thread> writers;
    std::vector<std::string> files;  // outlives the writers
    if (!details.empty()) {
        files.reserve(details.size());
        std::set<std::string> made;
        for (const auto& detail : details) {
            files.push_back(ZDRObjectFiles::pathFor(storeDir, {detail.first, detail.first, true}, false));
            std::string parent = files.back().substr(0, files.back().rfind('/'));
            if (made.insert(parent).second) std::filesystem::create_directories(parent);
        }
        for (int w = 0; w < kFileWriters; ++w)
            writers.emplace_back([&, w] {
                for (size_t i = size_t(w); i < details.size(); i += kFileWriters) {
                    const std::string& bytes = details[i].second;
                    int fd = ::open(files[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
                        if (!writeFailed.exchange(true)) std::perror(files[i].c_str());
                    }
                    if (fd >= 0) ::close(fd);
                }
            });
    }
    ZDRStorageCommand begin(kZDRStorageCommandTransactionBegin, kCatalogueDomain, resource);
    store->doProcess(begin);
    store->doProcess(*bulk);
    ZDRStorageCommand commit(kZDRStorageCommandTransactionCommit, kCatalogueDomain, resource);
    store->doProcess(commit);
    if (!bulk->isAckedOK() || !commit.isAckedOK()) failure = "the bulk store failed";
    for (auto& writer : writers) writer.join();
    if (writeFailed) failure = "a file write failed";
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    store.reset();
    std::filesystem::remove_all(dir);
    return seconds;
}

inline ZDRDataByKey articleRecords() {
    ZDRDataByKey data;
    for (uint32_t i = 1; i <= kRecords; ++i) data.set(ZDRIdent32::make(i), ZDRData::copyOf(std::string_view(recordBytes(i))));
    return data;
}

inline std::vector<std::pair<std::string, std::string>> detailRecords() {
    std::vector<std::pair<std::string, std::string>> details;
    for (uint32_t i = 1; i <= kRecords; ++i) details.emplace_back(std::to_string(i), recordBytes(i, kDetailSize));
    return details;
}

// Medians of the benchmarks run so far, by name, for the ratios.
inline std::map<std::string, double>& medians() {
    static std::map<std::string, double> m;
    return m;
}

inline double median(std::vector<double> seconds) {
    if (seconds.empty()) return 0;
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    return seconds[seconds.size() / 2];
}

// Notes this benchmark's median and, when its anchor has run, prints the ratio to it. With the times until
// the answer's head arrived (`answers`, one per iteration), also the median and ratio of what the client
// spent after that ("client_s", "client_x_<anchor>"): the time before the head is the request's way to the
// server and the server's start (its writing of the answer then runs beside the client's reading).
inline void report(benchmark::State& state, const std::string& name, const std::vector<double>& seconds,
                   const std::string& anchor = "", const std::vector<double>& answers = {}) {
    if (seconds.empty()) return;
    double m = median(seconds);
    medians()[name] = m;
    state.counters["median_s"] = m;
    auto it = anchor.empty() ? medians().end() : medians().find(anchor);
    const bool anchored = it != medians().end() && it->second > 0;
    if (anchored) state.counters["x_" + anchor] = m / it->second;
    if (answers.size() != seconds.size()) return;
    std::vector<double> client;
    for (size_t i = 0; i < seconds.size(); ++i) client.push_back(seconds[i] - answers[i]);
    double c = median(client);
    state.counters["answer_head_s"] = median(answers);
    state.counters["client_s"] = c;
    if (anchored) state.counters["client_x_" + anchor] = c / it->second;
}

// Runs the benchmark's iterations, each made by `once` (which fills `failure` when it fails: the benchmark
// then ends with that error), and reports them under `name` against `anchor`. With a `pairedAnchor` (the
// anchor's own work, answering its seconds), the anchor also runs right before each iteration, and
// "x_<anchor>_paired" is the median of the iterations' ratios to those runs: a machine whose load drifts
// between the anchor's benchmark and this one skews "x_<anchor>", while the pairs compare runs moments apart.
template <class Once>
void runPairedIterations(benchmark::State& state, const std::string& name, const std::string& anchor, Once once,
                         const std::function<double(std::string&)>& pairedAnchor) {
    std::vector<double> seconds, answers, ratios;
    for (auto _ : state) {
        std::string failure;
        double before = 0;
        if (pairedAnchor) {
            state.PauseTiming();
            before = pairedAnchor(failure);
            state.ResumeTiming();
        }
        Timed t = failure.empty() ? once(failure) : Timed{};
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        state.SetIterationTime(t.seconds);
        seconds.push_back(t.seconds);
        if (before > 0) ratios.push_back(t.seconds / before);
        if (t.answerHead >= 0) answers.push_back(t.answerHead);
    }
    report(state, name, seconds, anchor, answers);
    if (!ratios.empty() && ratios.size() == seconds.size()) state.counters["x_" + anchor + "_paired"] = median(ratios);
}

// The same without a paired anchor.
template <class Once>
void runIterations(benchmark::State& state, const std::string& name, const std::string& anchor, Once once) {
    runPairedIterations(state, name, anchor, once, nullptr);
}

}  // namespace syncbench
