#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include "SyncTestSupport.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/sync/ZDRFacadeSyncStorage.h"
#include "engine/sync/ZDRKVSyncStorage.h"
#include "engine/sync/ZDRSync.h"
#include "foundation/ZDRFileUtil.h"
#include "platform/Log.h"
#include "support/LogCapture.h"

using namespace synctest;

namespace {

class RecordingSyncDelegate : public SyncEndDelegate {
public:
    void willSyncWithType(int type, const std::vector<uint32_t>& ids, int reason) override {
        std::lock_guard lock(mutex_);
        will.push_back({type, reason});
        if (onWill) synchronizer = onWill(ids);
    }
    void doesSyncWithType(int, const std::vector<uint32_t>&, uint32_t changes) override { changeCount = changes; }
    void syncDataAvailable(const std::vector<uint32_t>&) override {
        ++dataAvailable;
        if (onDataAvailable) onDataAvailable();
    }

    // The end, and then the end of the exchange's threads.
    bool wait() {
        if (!SyncEndDelegate::wait()) return false;
        std::unique_lock lock(mutex_);
        auto s = synchronizer;
        lock.unlock();
        return !s || threadsEnded(*s);
    }
    std::vector<std::pair<int, int>> will;
    std::atomic<uint32_t> changeCount{0};
    std::atomic<int> dataAvailable{0};
    std::function<std::shared_ptr<ZDRSynchronizer>(const std::vector<uint32_t>&)> onWill;
    std::function<void()> onDataAvailable;  // on the sync's thread, just before the domain commits
    std::shared_ptr<ZDRSynchronizer> synchronizer;

private:
    std::mutex mutex_;
};

// Passes everything on and counts the prunes.
class PruneCounter : public ForwardingStorage {
public:
    using ForwardingStorage::ForwardingStorage;
    void pruneDomain(uint32_t d) override {
        ++prunes[d];
        ForwardingStorage::pruneDomain(d);
    }
    std::map<uint32_t, std::atomic<int>> prunes;
};

// Holds the commands handed to it while it holds, and notes a rollback that comes while it holds one.
class HoldingStorage : public ForwardingStorage {
public:
    using ForwardingStorage::ForwardingStorage;
    void asynchronousSend(std::shared_ptr<ZDRCommand> c, std::shared_ptr<platform::Object> s) override {
        std::unique_lock lock(mutex);
        if (!holding) {
            lock.unlock();
            ForwardingStorage::asynchronousSend(std::move(c), std::move(s));
            return;
        }
        held.emplace_back(std::move(c), std::move(s));
        changed.notify_all();
        lock.unlock();
        if (onHeld) onHeld();
    }
    void transactionRollbackSynchronously(const ResourceIds& r, uint32_t d) override {
        {
            std::lock_guard lock(mutex);
            rolledBack = true;
            overtook = overtook || !held.empty();
            changed.notify_all();
        }
        if (releaseAtRollback) release();
        ForwardingStorage::transactionRollbackSynchronously(r, d);
    }
    void release() {
        std::vector<std::pair<std::shared_ptr<ZDRCommand>, std::shared_ptr<platform::Object>>> out;
        {
            std::lock_guard lock(mutex);
            holding = false;
            out.swap(held);
        }
        for (auto& [c, s] : out) ForwardingStorage::asynchronousSend(c, s);
    }

    std::function<void()> onHeld;  // on the thread that handed the command over
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = true, rolledBack = false, overtook = false;
    bool releaseAtRollback = true;  // else the held commands stay held until release()
    std::vector<std::pair<std::shared_ptr<ZDRCommand>, std::shared_ptr<platform::Object>>> held;
};

// Commits the first resource of a domain and then fails, as a full disk does to a commit between two stores.
class CommitFailingPartWay : public ForwardingStorage {
public:
    using ForwardingStorage::ForwardingStorage;
    bool transactionCommitSynchronously(const ResourceIds& r, uint32_t d, platform::ErrorPtr* e) override {
        if (!failing || !r || r->size() < 2) return ForwardingStorage::transactionCommitSynchronously(r, d, e);
        if (!ForwardingStorage::transactionCommitSynchronously(std::vector<uint32_t>{r->front()}, d, e)) return false;
        if (e) *e = makeStorageError(kZDRStorageErrorFailure, "disk full");
        return false;
    }
    bool failing = true;
};

// Commits, and then does what `afterCommit` says (once), as a disk that fills while the stores commit.
class AfterCommit : public ForwardingStorage {
public:
    using ForwardingStorage::ForwardingStorage;
    bool transactionCommitSynchronously(const ResourceIds& r, uint32_t d, platform::ErrorPtr* e) override {
        bool committed = ForwardingStorage::transactionCommitSynchronously(r, d, e);
        if (committed && afterCommit) std::exchange(afterCommit, nullptr)();
        return committed;
    }
    std::function<void()> afterCommit;
};

// A list of local changes that cannot be read, as a meta store that cannot open or walk its file gives.
class ChangesUnreadable : public ForwardingStorage {
public:
    using ForwardingStorage::ForwardingStorage;
    std::shared_ptr<ZDRStorageCommandLoadModified> loadModifiedSynchronously(uint32_t d) override {
        if (!failing) return ForwardingStorage::loadModifiedSynchronously(d);
        auto command = std::make_shared<ZDRStorageCommandLoadModified>(nullptr, d);
        command->ackNOK(storageFailure("Cannot list the records of changes", diskFull));
        return command;
    }
    bool failing = true, diskFull = false;
};

// Runs against the key-value storage of the sync and against the storage facade with its store tree.
class SyncCoordinatorTest : public ::testing::TestWithParam<bool> {
protected:
    SyncCoordinatorTest() : server(catalogue()) {
        server.start(0);
        paths = std::make_shared<ZDRCorePathConfig>(tmp.path());
        config = std::make_shared<ZDRCoreConfig>(0, 20, server.syncURL(), delegate, paths);
        config->registerResource(makeResource(1, "article"));
        config->registerResource(makeResource(2, "price"));
        config->registerDomain(std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1, 2}));
        auto second = std::make_shared<ZDRDomain>(2, std::vector<uint32_t>{3});
        config->registerResource(makeResource(3, "note"));
        config->registerDomain(second);
        if (GetParam()) {
            auto facade = ZDRStorage::make(config);
            gone = facade->destructionSignal();
            storage = std::make_shared<ZDRFacadeSyncStorage>(facade);
        } else {
            storage = std::make_shared<ZDRKVSyncStorage>(config);
        }
        prunes = std::make_shared<PruneCounter>(storage);
        prunes->prunes[1];
        prunes->prunes[2];
        syncOver(prunes);
        delegate->onWill = [this](const std::vector<uint32_t>& ids) { return sync->synchronizerForDomain(ids[0]); };
    }

    ~SyncCoordinatorTest() override {
        delegate->onWill = nullptr;
        delegate->synchronizer.reset();  // it holds its exchange's forwarder, and so the storage
        sync.reset();
        storage.reset();
        prunes.reset();
        if (gone) {
            EXPECT_TRUE(gone->waitFor(std::chrono::seconds(10)));
        }
    }

    static demo::DemoCatalogue catalogue() {
        demo::DemoCatalogue c;
        c.addResource(1, "article", demo::KeyKind::Ident32);
        c.addResource(1, "price", demo::KeyKind::Ident32);
        c.addResource(2, "note", demo::KeyKind::Ident32);
        c.putRecord(1, "article", ZDRIdent32::make(1), {{"", "a1"}}, 10);
        c.putRecord(1, "article", ZDRIdent32::make(2), {{"", "a2"}}, 11);
        c.putRecord(1, "price", ZDRIdent32::make(1), {{"", "p1"}}, 12);
        c.putRecord(2, "note", ZDRIdent32::make(9), {{"", "n9"}}, 5);
        return c;
    }

    std::map<std::string, std::string> stored(uint32_t resourceId, uint32_t domainId = 1) {
        std::map<std::string, std::string> out;
        if (auto all = storage->loadAllDataSynchronously(resourceId, domainId))
            for (auto& [key, data] : *all) out[key->identifier()] = text(data);
        return out;
    }

    bool run(std::vector<uint32_t> ids = {1}) {
        if (!sync->syncDomains(ids)) return false;
        return delegate->wait();
    }

    // Ends the storage (its files closed, as at the application's end), runs `between`, and starts a new one.
    void restart(const std::function<void()>& between) {
        delegate->synchronizer.reset();
        sync.reset();
        storage.reset();
        prunes.reset();
        ASSERT_TRUE(gone->waitFor(std::chrono::seconds(10)));
        between();
        auto facade = ZDRStorage::make(config);
        gone = facade->destructionSignal();
        syncOver(std::make_shared<ZDRFacadeSyncStorage>(facade));
    }

    // A new coordinator over `over` (the storage, or a wrapper of it that misbehaves), pruning at once.
    void syncOver(std::shared_ptr<ZDRSyncStorage> over) {
        storage = std::move(over);
        ZDRSyncSettings settings;
        settings.pruneDelaySeconds = 0;
        sync = std::make_shared<ZDRSync>(config, storage, nullptr, settings);
    }

    // Domain 4 holds "memo" (resource 6), synced both ways, with the server's record 2.
    void registerMemos() {
        auto memo = makeResource(6, "memo");
        memo->setBidiSyncMode(1);
        config->registerResource(memo);
        config->registerDomain(std::make_shared<ZDRDomain>(4, std::vector<uint32_t>{6}));
        server.withCatalogue([](demo::DemoCatalogue& c) {
            c.addResource(4, "memo", demo::KeyKind::Ident32);
            c.putRecord(4, "memo", ZDRIdent32::make(2), {{"", "from the server"}}, 7);
        });
    }

    // The memos synced once, then the user's own memo stored on the device and not yet sent.
    void syncWithMyMemoPending() {
        registerMemos();
        ASSERT_TRUE(run({4}));
        storeMyMemo();
    }

    // The user's own memo 1, "mine", stored on the device.
    void storeMyMemo() {
        auto memo = config->resourceForId(6);
        auto local = std::make_shared<ZDRStorageCommandStore>(ZDRIdent32::make(1), ZDRData::copyOf(std::string_view("mine")),
                                                              4, memo);
        local->setAutocommit(true);
        storage->synchronousSend(local);
        ASSERT_TRUE(local->isAckedOK());
    }

    TempHome tmp;
    demo::DemoServer server;
    std::shared_ptr<RecordingSyncDelegate> delegate = std::make_shared<RecordingSyncDelegate>();
    std::shared_ptr<ZDRCorePathConfig> paths;
    std::shared_ptr<ZDRCoreConfig> config;
    std::shared_ptr<ZDRSyncStorage> storage;
    std::shared_ptr<ZDRDestructionSignal> gone;
    std::shared_ptr<PruneCounter> prunes;
    std::shared_ptr<ZDRSync> sync;
};

using Objects = std::map<std::string, std::string>;

TEST_P(SyncCoordinatorTest, FirstFullSyncThenDiffSyncWithDeletions) {
    ASSERT_TRUE(run());
    EXPECT_FALSE(delegate->error);
    EXPECT_EQ(delegate->will.back(), std::make_pair(1, 2));  // no state file: full, reason 2
    EXPECT_EQ(delegate->endedIds, std::vector<uint32_t>{1});
    EXPECT_EQ(delegate->dataAvailable, 1);
    EXPECT_EQ(stored(1), (Objects{{"1", "a1"}, {"2", "a2"}}));
    EXPECT_EQ(stored(2), (Objects{{"1", "p1"}}));
    EXPECT_EQ(sync->readSyncInfo(1), (ZDRSyncInfo{12, ZDRSyncInfo::kCommitted, 20}));

    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(1, "article", ZDRIdent32::make(3), {{"", "a3"}}, 20);
        c.deleteRecord(1, "article", *ZDRIdent32::make(1), 21);
    });
    ASSERT_TRUE(run());
    EXPECT_FALSE(delegate->error);
    EXPECT_EQ(delegate->will.back(), std::make_pair(0, 0));
    EXPECT_EQ(server.lastRequest()->domains[0].stamp, 12u);
    EXPECT_EQ(stored(1), (Objects{{"2", "a2"}, {"3", "a3"}}));
    EXPECT_EQ(sync->readSyncInfo(1).syncStamp, 21u);
    EXPECT_EQ(sync->lastSuccessfulSyncTime(1).seconds, 0.0);  // 21 ms after 1970
}

TEST_P(SyncCoordinatorTest, EachDomainIsPrunedOnceAfterItsFirstFinishedSync) {
    ASSERT_TRUE(run({1}));
    auto prunedOnce = [&] {
        for (int i = 0; i < 2000 && prunes->prunes[1] == 0; ++i) std::this_thread::sleep_for(5ms);
        return prunes->prunes[1] == 1;
    };
    EXPECT_TRUE(prunedOnce());
    ASSERT_TRUE(run({1, 2}));
    EXPECT_TRUE(prunedOnce());
    for (int i = 0; i < 2000 && prunes->prunes[2] == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(prunes->prunes[2], 1);
    EXPECT_EQ(prunes->prunes[1], 1);
}

TEST_P(SyncCoordinatorTest, ClearedResourcesAreReplacedOrEmptied) {
    ASSERT_TRUE(run());
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.domain(1).resource("article")->clear = true;  // sent whole again: cleared before it arrives
        c.putRecord(1, "article", ZDRIdent32::make(7), {{"", "a7"}}, 30);
        c.deleteRecord(1, "article", *ZDRIdent32::make(1), 31);
        c.domain(1).resource("price")->clear = true;  // nothing left: emptied at the commit
        c.deleteRecord(1, "price", *ZDRIdent32::make(1), 32);
    });
    ASSERT_TRUE(run());
    EXPECT_FALSE(delegate->error) << delegate->error->description();
    EXPECT_EQ(stored(1), (Objects{{"2", "a2"}, {"7", "a7"}}));
    EXPECT_EQ(stored(2), Objects{});
}

TEST_P(SyncCoordinatorTest, AFullSyncThatFailsLeavesThePreviousSyncAsItWas) {
    ASSERT_TRUE(run());
    const auto before = stored(1);
    const auto state = sync->readSyncInfo(1);
    size_t total = 0;
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.domain(1).forceFull = true;
        c.deleteRecord(1, "article", *ZDRIdent32::make(1), 40);
        c.putRecord(1, "article", ZDRIdent32::make(5), {{"", "a5"}}, 41);
    });
    server.setLog([&](const std::string& line) { total = std::stoul(line.substr(line.rfind(", ") + 2)); });
    auto options = server.options();
    options.transport = demo::Transport::CutChunked;
    options.cutAfter = 1000000;  // whole, to learn the length: then cut at every few bytes
    server.setOptions(options);
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    delegate->onWill = nullptr;
    for (size_t cut = 60; cut + 1 < 200; cut += 5) {
        options.cutAfter = cut;
        server.setOptions(options);
        ASSERT_TRUE(run());
        if (cut >= total) break;
        ASSERT_TRUE(delegate->error) << cut;
        EXPECT_EQ(delegate->endedIds, std::vector<uint32_t>{1});
        EXPECT_EQ(stored(1), before) << cut;
        EXPECT_EQ(sync->readSyncInfo(1), state) << cut;
    }
    platform::log::setSink(quiet);
    ASSERT_GT(total, 60u);
    // Committed, the full sync replaces everything.
    options.transport = demo::Transport::Normal;
    server.setOptions(options);
    ASSERT_TRUE(run());
    EXPECT_FALSE(delegate->error);
    EXPECT_EQ(stored(1), (Objects{{"2", "a2"}, {"5", "a5"}}));
    EXPECT_EQ(sync->readSyncInfo(1).syncStamp, 41u);
}

// Mended fault: a sync state that could not be written as "committing" (a full disk) went unnoticed and the
// stores committed anyway, so a commit cut off part of the way left a mixed catalogue under the old state,
// which no start repaired. Now that sync fails, names it, commits nothing, and the next sync recovers.
TEST_P(SyncCoordinatorTest, AStateThatCannotBeWrittenFailsTheSyncBeforeItCommits) {
    ASSERT_TRUE(run());
    const auto before = stored(1);
    const auto state = sync->readSyncInfo(1);
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(1, "article", ZDRIdent32::make(6), {{"", "a6"}}, 50);
    });
    // The state's folder leads into a file system where nothing can be made (not even by root), until it is put
    // back.
    const std::string folder = std::filesystem::path(paths->syncStatePathForDomain(1)).parent_path().string();
    const std::string keep = folder + ".kept";
    delegate->onDataAvailable = [&] {
        std::filesystem::rename(folder, keep);
        std::filesystem::create_directory_symlink("/proc/self", folder);
    };
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    ASSERT_TRUE(run());
    platform::log::setSink(quiet);
    delegate->onDataAvailable = nullptr;
    ASSERT_TRUE(delegate->error);
    EXPECT_NE(delegate->error->description().find("sync state"), std::string::npos) << delegate->error->description();
    std::filesystem::remove(folder);
    std::filesystem::rename(keep, folder);
    EXPECT_EQ(stored(1), before);
    EXPECT_EQ(sync->readSyncInfo(1), state);

    ASSERT_TRUE(run());
    EXPECT_FALSE(delegate->error);
    EXPECT_EQ(stored(1).at("6"), "a6");
    EXPECT_EQ(sync->readSyncInfo(1).syncStamp, 50u);
}

// Mended fault: a sync whose stores committed but whose state could then not be written (the disk filled during the
// commit) was reported as finished while its state still said "committing": the next start emptied the catalogue
// the user had just been told was up to date. Now the domain's sync fails, naming the state, the domain does not
// count as complete, and its next sync is a full one that records its state.
TEST_P(SyncCoordinatorTest, AStateNotWrittenAfterTheCommitIsNoFinishedSync) {
    ASSERT_TRUE(run());
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(1, "article", ZDRIdent32::make(6), {{"", "a6"}}, 50);
    });
    auto after = std::make_shared<AfterCommit>(storage);
    syncOver(after);
    // After the commit the state's folder leads where nothing can be made (not even by root).
    const std::string folder = std::filesystem::path(paths->syncStatePathForDomain(1)).parent_path().string();
    const std::string keep = folder + ".kept";
    after->afterCommit = [&] {
        std::filesystem::rename(folder, keep);
        std::filesystem::create_directory_symlink("/proc/self", folder);
    };
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    ASSERT_TRUE(run());
    platform::log::setSink(quiet);
    std::filesystem::remove(folder);
    std::filesystem::rename(keep, folder);
    ASSERT_TRUE(delegate->error) << "reported as finished";
    EXPECT_NE(delegate->error->description().find("sync state"), std::string::npos) << delegate->error->description();
    EXPECT_EQ(delegate->endedIds, std::vector<uint32_t>{1});
    EXPECT_EQ(sync->readSyncInfo(1).state, ZDRSyncInfo::kCommitting);
    EXPECT_FALSE(sync->isDomainComplete(1));

    ASSERT_TRUE(run());
    ASSERT_FALSE(delegate->error) << delegate->error->description();
    EXPECT_EQ(delegate->will.back(), std::make_pair(1, 1));  // the unrecorded commit makes it a full sync
    EXPECT_EQ(stored(1), (Objects{{"1", "a1"}, {"2", "a2"}, {"6", "a6"}}));
    EXPECT_EQ(sync->readSyncInfo(1), (ZDRSyncInfo{50, ZDRSyncInfo::kCommitted, 20}));
    EXPECT_TRUE(sync->isDomainComplete(1));
}

// Mended fault: a file where the sync states' folder (or the domain's folder in it) belongs refused every later
// state, so no update committed again, after a restart neither; the user was asked to restart. It is set aside.
TEST_P(SyncCoordinatorTest, AFileWhereTheStateFoldersBelongIsSetAsideAndTheSyncCommits) {
    const std::string domainFolder = std::filesystem::path(paths->syncStatePathForDomain(1)).parent_path().string();
    const std::string statesFolder = std::filesystem::path(domainFolder).parent_path().string();
    uint64_t stamp = 60;
    for (const std::string& folder : {statesFolder, domainFolder}) {
        ASSERT_TRUE(run());
        server.withCatalogue([&](demo::DemoCatalogue& c) {
            c.putRecord(1, "article", ZDRIdent32::make(uint32_t(stamp)), {{"", "new"}}, stamp);
        });
        delegate->onDataAvailable = [&] {
            std::filesystem::remove_all(folder);
            std::ofstream(folder) << "not a folder";
        };
        testsupport::LogCapture log;
        ASSERT_TRUE(run());
        delegate->onDataAvailable = nullptr;
        EXPECT_FALSE(delegate->error) << folder << ": " << delegate->error->description();
        EXPECT_EQ(stored(1).at(std::to_string(stamp)), "new") << folder;
        EXPECT_EQ(sync->readSyncInfo(1).syncStamp, stamp) << folder;
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
        EXPECT_TRUE(log.contains("Something other than a folder of the sync states at " + folder + " moved to")) << folder;
        ++stamp;
    }
}

TEST_P(SyncCoordinatorTest, BrokenDiffAnswersLeaveTheStoreAndStateUnchanged) {
    ASSERT_TRUE(run());
    const auto articles = stored(1);
    const auto prices = stored(2);
    const auto state = sync->readSyncInfo(1);
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(1, "article", ZDRIdent32::make(2), {{"", "changed"}}, 50);
        c.deleteRecord(1, "article", *ZDRIdent32::make(1), 51);
        c.putRecord(1, "price", ZDRIdent32::make(8), {{"", "p8"}}, 52);
    });
    delegate->onWill = nullptr;
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    using F = demo::AnswerFault;
    struct Case {
        F fault;
        demo::Transport transport;
        size_t cut;
        long code;
    };
    const Case cases[] = {
        {F::WrongMagic, demo::Transport::Normal, 0, 9},
        {F::WrongDomain, demo::Transport::Normal, 0, 9},
        {F::WrongResourceCount, demo::Transport::Normal, 0, 9},
        {F::WrongResourceName, demo::Transport::Normal, 0, 9},
        {F::WrongVariantCount, demo::Transport::Normal, 0, 9},
        {F::HugeRecord, demo::Transport::Normal, 0, 9},
        {F::MoreDomains, demo::Transport::Normal, 0, 9},
        {F::None, demo::Transport::CutChunked, 100, 9},   // in the first resource's records
        {F::None, demo::Transport::CutChunked, 130, 9},   // in the second resource
        {F::None, demo::Transport::CutAfter, 130, 1},     // the connection drops
    };
    for (auto& c : cases) {
        auto options = server.options();
        options.answer.fault = c.fault;
        options.transport = c.transport;
        options.cutAfter = c.cut;
        server.setOptions(options);
        ASSERT_TRUE(run());
        ASSERT_TRUE(delegate->error) << int(c.fault) << " " << c.cut;
        EXPECT_EQ(delegate->error->code(), c.code) << int(c.fault) << " " << c.cut;
        EXPECT_EQ(stored(1), articles) << int(c.fault) << " " << c.cut;
        EXPECT_EQ(stored(2), prices) << int(c.fault) << " " << c.cut;
        EXPECT_EQ(sync->readSyncInfo(1), state);
    }
    platform::log::setSink(quiet);
    server.setOptions({});
    ASSERT_TRUE(run());
    EXPECT_FALSE(delegate->error);
    EXPECT_EQ(stored(1), (Objects{{"2", "changed"}}));
    EXPECT_EQ(stored(2), (Objects{{"1", "p1"}, {"8", "p8"}}));
}

TEST_P(SyncCoordinatorTest, LargeObjectsEndUpInTheFileStore) {
    if (!GetParam()) GTEST_SKIP() << "the key-value storage keeps no files";
    config->registerResource(makeResource(4, "media", ZDRIdent::keyClass(), true));
    config->registerDomain(std::make_shared<ZDRDomain>(3, std::vector<uint32_t>{4}));
    const std::string big(70000, 'm');
    server.withCatalogue([&](demo::DemoCatalogue& c) {
        c.addResource(3, "media", demo::KeyKind::Ident);
        c.putRecord(3, "media", ZDRIdent::make("../../escape"), {{"", big}}, 3);
        c.putRecord(3, "media", ZDRIdent::make("leaflet.pdf"), {{"", "%PDF"}}, 4);
    });
    ASSERT_TRUE(run({3}));
    ASSERT_FALSE(delegate->error) << delegate->error->description();
    platform::ErrorPtr error;
    auto data = storage->loadDataSynchronously(4, 3, ZDRIdent::make("../../escape"), &error);
    ASSERT_TRUE(data) << (error ? error->description() : "");
    ZDRInMemoryBuffer reader(*data);
    std::string path = ZDRRLargeObjectRef(reader).filePath();
    auto stored = ZDRFileUtil::readFileAtPath(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(text(*stored), big);
    auto rel = std::filesystem::path(path).lexically_normal().lexically_relative(
        std::filesystem::path(paths->resourcesDirPathForDomain(3)).lexically_normal());
    EXPECT_NE(rel.begin()->string(), "..") << path;
    EXPECT_FALSE(std::filesystem::exists(paths->resourcesTempDirPathForDomain(3)));
}

// A sync cancelled while a command of its records is still in the storage rolls back only once the storage
// has given the command back: the file store runs two threads, and a command taken after the rollback would
// write records of a sync that never committed into the store (or into the next sync's transaction). The
// storage holds the first command and the sync is cancelled right then, on its own thread.
TEST_P(SyncCoordinatorTest, AFailedSyncRollsBackOnlyAfterItsCommandsLeftTheStorage) {
    auto holding = std::make_shared<HoldingStorage>(storage);
    storage = holding;
    ZDRSyncSettings settings;
    settings.pruneDelaySeconds = 0;
    settings.maxObjectsPerCommand = 1;  // the first record goes to the storage at once
    sync = std::make_shared<ZDRSync>(config, storage, nullptr, settings);
    holding->onHeld = [this] { sync->cancelSync(1); };
    // Whatever happens, nothing stays held when the test ends.
    struct Release {
        std::shared_ptr<HoldingStorage> storage;
        ~Release() { storage->release(); }
    } release{holding};

    ASSERT_TRUE(sync->syncDomains({1}));
    {
        std::unique_lock lock(holding->mutex);
        ASSERT_TRUE(holding->changed.wait_for(lock, 20s, [&] { return !holding->held.empty(); }));
        // The sync has been cancelled: a rollback now would overtake the held command. Nothing signals that
        // it did not come, so this waits a little for it.
        holding->changed.wait_for(lock, 500ms, [&] { return holding->rolledBack; });
        EXPECT_FALSE(holding->overtook);
    }
    holding->release();
    ASSERT_TRUE(delegate->wait());
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code(), ZDRSynchronizer::kCancelled);
    EXPECT_TRUE(holding->rolledBack);
    EXPECT_FALSE(holding->overtook);
    EXPECT_EQ(stored(1), Objects{});  // nothing of the cancelled first sync stays
}

// Mended fault: when the storage had not given back the commands of a domain by the end of the domain-end
// time-out, the domain rolled back and kept its old state, yet the commands went on and wrote records of the
// failed sync after the rollback: a store no sync committed, counted complete. Now such a domain is marked,
// so it no longer counts as complete and its next sync is a full one. The storage holds the sync's commands
// past the rollback; the time-out is short, since it is what is tested.
TEST_P(SyncCoordinatorTest, CommandsOutlivingATimedOutCommitLeaveTheDomainIncomplete) {
    ASSERT_TRUE(run());
    ASSERT_TRUE(sync->isDomainComplete(1));
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(1, "article", ZDRIdent32::make(6), {{"", "a6"}}, 50);
    });
    auto holding = std::make_shared<HoldingStorage>(storage);
    holding->releaseAtRollback = false;
    storage = holding;
    ZDRSyncSettings settings;
    settings.pruneDelaySeconds = 0;
    settings.maxObjectsPerCommand = 1;
    settings.domainEndTimeout = 50ms;
    sync = std::make_shared<ZDRSync>(config, storage, nullptr, settings);
    struct Release {
        std::shared_ptr<HoldingStorage> storage;
        ~Release() { storage->release(); }
    } release{holding};

    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    ASSERT_TRUE(run());
    platform::log::setSink(quiet);
    ASSERT_TRUE(delegate->error);
    EXPECT_NE(delegate->error->description().find("timeout"), std::string::npos) << delegate->error->description();
    EXPECT_TRUE(holding->rolledBack);
    EXPECT_TRUE(holding->overtook);
    holding->release();  // the late command goes on after the rollback
    EXPECT_EQ(sync->readSyncInfo(1).syncStamp, 12u);
    EXPECT_FALSE(sync->isDomainComplete(1));

    ASSERT_TRUE(run());
    ASSERT_FALSE(delegate->error) << delegate->error->description();
    EXPECT_EQ(delegate->will.back(), std::make_pair(1, 2));  // a full sync replaces what the late command wrote
    EXPECT_EQ(stored(1), (Objects{{"1", "a1"}, {"2", "a2"}, {"6", "a6"}}));
    EXPECT_TRUE(sync->isDomainComplete(1));
}

// A commit that fails after one of the domain's stores has committed: the failure is named, the domain does not
// count as complete (its stores hold two syncs), and its next sync is a full one that makes it whole.
TEST_P(SyncCoordinatorTest, ACommitFailingPartWayLeavesTheDomainIncompleteUntilAFullSync) {
    ASSERT_TRUE(run());
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(1, "article", ZDRIdent32::make(6), {{"", "a6"}}, 50);
        c.putRecord(1, "price", ZDRIdent32::make(6), {{"", "p6"}}, 51);
    });
    auto failing = std::make_shared<CommitFailingPartWay>(storage);
    syncOver(failing);

    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    ASSERT_TRUE(run());
    platform::log::setSink(quiet);
    ASSERT_TRUE(delegate->error);
    EXPECT_NE(delegate->error->description().find("disk full"), std::string::npos) << delegate->error->description();
    EXPECT_EQ(delegate->endedIds, std::vector<uint32_t>{1});
    EXPECT_EQ(sync->readSyncInfo(1).state, ZDRSyncInfo::kCommitting);
    EXPECT_FALSE(sync->isDomainComplete(1));

    failing->failing = false;
    ASSERT_TRUE(run());
    ASSERT_FALSE(delegate->error) << delegate->error->description();
    EXPECT_EQ(delegate->will.back(), std::make_pair(1, 1));  // the interrupted commit makes it a full sync
    EXPECT_EQ(stored(1), (Objects{{"1", "a1"}, {"2", "a2"}, {"6", "a6"}}));
    EXPECT_EQ(stored(2), (Objects{{"1", "p1"}, {"6", "p6"}}));
    EXPECT_EQ(sync->readSyncInfo(1), (ZDRSyncInfo{51, ZDRSyncInfo::kCommitted, 20}));
    EXPECT_TRUE(sync->isDomainComplete(1));
}

// The user's cancel while the last domain commits: the commit, under way, goes through whole, and with every
// domain committed the sync is reported finished. (Mended fault: it was reported as a failure naming no domain,
// and the sync screen, waiting for its shop's end, waited for ever.) The next sync goes on from the committed stamp.
TEST_P(SyncCoordinatorTest, ACancelDuringTheCommitLeavesTheDomainWhole) {
    ASSERT_TRUE(run());
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(1, "article", ZDRIdent32::make(6), {{"", "a6"}}, 50);
    });
    delegate->onDataAvailable = [&] { EXPECT_TRUE(sync->cancelSync(1)); };
    ASSERT_TRUE(run());
    delegate->onDataAvailable = nullptr;
    EXPECT_FALSE(delegate->error);
    EXPECT_EQ(delegate->endedIds, std::vector<uint32_t>{1});
    EXPECT_EQ(stored(1), (Objects{{"1", "a1"}, {"2", "a2"}, {"6", "a6"}}));
    EXPECT_EQ(sync->readSyncInfo(1), (ZDRSyncInfo{50, ZDRSyncInfo::kCommitted, 20}));
    EXPECT_TRUE(sync->isDomainComplete(1));
    ASSERT_TRUE(run());
    EXPECT_FALSE(delegate->error);
    EXPECT_EQ(server.lastRequest()->domains[0].stamp, 50u);
}

TEST_P(SyncCoordinatorTest, AFailedFullSyncKeepsTheObjectsKeptInFiles) {
    if (!GetParam()) GTEST_SKIP() << "the key-value storage keeps no files";
    config->registerResource(makeResource(4, "media", ZDRIdent::keyClass(), true));
    config->registerDomain(std::make_shared<ZDRDomain>(3, std::vector<uint32_t>{4}));
    server.withCatalogue([&](demo::DemoCatalogue& c) {
        c.addResource(3, "media", demo::KeyKind::Ident);
        c.putRecord(3, "media", ZDRIdent::make("one"), {{"", std::string(3000, '1')}}, 3);
        c.putRecord(3, "media", ZDRIdent::make("two"), {{"", std::string(3000, '2')}}, 4);
    });
    ASSERT_TRUE(run({3}));
    ASSERT_FALSE(delegate->error);
    auto keys = [&] {
        std::set<std::string> out;
        if (auto all = storage->loadAllDataSynchronously(4, 3))
            for (auto& [key, data] : *all) out.insert(key->identifier());
        return out;
    };
    ASSERT_EQ(keys(), (std::set<std::string>{"one", "two"}));

    server.withCatalogue([&](demo::DemoCatalogue& c) {
        c.domain(3).forceFull = true;
        c.deleteRecord(3, "media", *ZDRIdent::make("two"), 5);
        c.putRecord(3, "media", ZDRIdent::make("three"), {{"", std::string(3000, '3')}}, 6);
    });
    auto options = server.options();
    options.transport = demo::Transport::CutChunked;
    options.cutAfter = 3200;  // within the second object
    server.setOptions(options);
    const std::string staging = ZDRObjectFiles::stagingPathFor(paths->storeDirPathForDomain(3, 4));
    ASSERT_TRUE(run({3}));
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(keys(), (std::set<std::string>{"one", "two"}));
    EXPECT_FALSE(std::filesystem::exists(staging));  // the new files were staged, and dropped

    server.setOptions({});
    ASSERT_TRUE(run({3}));
    ASSERT_FALSE(delegate->error) << delegate->error->description();
    EXPECT_EQ(keys(), (std::set<std::string>{"one", "three"}));
    EXPECT_FALSE(std::filesystem::exists(staging));  // put in place whole
}

// The details of a catalogue lie in the file store, one file per object, beside its records in the key-value
// stores. A diff sync that fails part of the way (an answer cut off, a full disk) rolls the records back; the
// files it had written go back too, or the catalogue would hold new details beside old records. The next sync
// brings the whole diff.
TEST_P(SyncCoordinatorTest, AFailedDiffSyncLeavesTheFilesAsTheyWere) {
    if (!GetParam()) GTEST_SKIP() << "the key-value storage keeps no files";
    auto detail = std::make_shared<ZDRResource>(
        4, "detail", ZDRIdent32::keyClass(),
        std::make_shared<ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeFile, 4), ZDRValueClass::data());
    detail->setInitSyncStrategy(ZDRResourceSyncStrategy::full(), ZDRResourceSyncStrategy::diff());
    config->registerResource(detail);
    config->registerResource(makeResource(5, "item"));
    config->registerDomain(std::make_shared<ZDRDomain>(3, std::vector<uint32_t>{4, 5}));
    server.withCatalogue([&](demo::DemoCatalogue& c) {
        c.addResource(3, "detail", demo::KeyKind::Ident32);
        c.addResource(3, "item", demo::KeyKind::Ident32);
        c.putRecord(3, "detail", ZDRIdent32::make(1), {{"", "d1"}}, 3);
        c.putRecord(3, "detail", ZDRIdent32::make(2), {{"", "d2"}}, 4);
        c.putRecord(3, "item", ZDRIdent32::make(1), {{"", "i1"}}, 5);
    });
    ASSERT_TRUE(run({3}));
    ASSERT_FALSE(delegate->error);
    const auto details = stored(4, 3);
    const auto items = stored(5, 3);
    ASSERT_EQ(details, (Objects{{"1", "d1"}, {"2", "d2"}}));
    const auto state = sync->readSyncInfo(3);
    const std::string staging = ZDRObjectFiles::stagingPathFor(paths->storeDirPathForDomain(3, 4));

    // The diff changes a detail, removes one, adds one, and then grows the item store: the details have all
    // been written when the answer is cut in the item, or the item store finds the disk full.
    uint32_t stamp = 10;
    server.withCatalogue([&](demo::DemoCatalogue& c) {
        c.putRecord(3, "detail", ZDRIdent32::make(1), {{"", "d1 new"}}, stamp++);
        c.deleteRecord(3, "detail", *ZDRIdent32::make(2), stamp++);
        c.putRecord(3, "detail", ZDRIdent32::make(3), {{"", "d3"}}, stamp++);
        for (uint32_t id = 1; id < 60; ++id)
            c.putRecord(3, "item", ZDRIdent32::make(id), {{"", std::string(4000, char('a' + id % 26))}}, stamp++);
    });
    delegate->onWill = nullptr;
    auto* reservation = ZDRHashDatabase::reservationHook();
    struct RestoreReservation {
        std::function<int(int, int64_t, int64_t)>* hook;
        ~RestoreReservation() { *hook = nullptr; }
    } restore{reservation};
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    for (const char* failure : {"cut", "disk full"}) {
        auto options = server.options();
        if (std::string(failure) == "cut") {
            options.transport = demo::Transport::CutChunked;
            options.cutAfter = 2000;  // inside the items
        } else {
            *reservation = [](int, int64_t, int64_t) { return ENOSPC; };
        }
        server.setOptions(options);
        ASSERT_TRUE(run({3}));
        *reservation = nullptr;
        server.setOptions({});
        ASSERT_TRUE(delegate->error) << failure;
        if (std::string(failure) == "disk full") {
            EXPECT_NE(delegate->error->description().find("disk full"), std::string::npos)
                << delegate->error->description();
            EXPECT_TRUE(isDiskFull(delegate->error)) << delegate->error->description();  // what the user is told
        }
        EXPECT_EQ(stored(4, 3), details) << failure;
        EXPECT_EQ(stored(5, 3), items) << failure;
        EXPECT_EQ(sync->readSyncInfo(3), state) << failure;
        EXPECT_FALSE(std::filesystem::exists(staging)) << failure;
    }
    platform::log::setSink(quiet);

    ASSERT_TRUE(run({3}));
    ASSERT_FALSE(delegate->error) << delegate->error->description();
    EXPECT_EQ(stored(4, 3), (Objects{{"1", "d1 new"}, {"3", "d3"}}));
    EXPECT_EQ(stored(5, 3).size(), 59u);
    EXPECT_FALSE(std::filesystem::exists(staging));
}

TEST_P(SyncCoordinatorTest, LocalChangesAreUploadedOnceAndTheServerObjectsStored) {
    if (!GetParam()) GTEST_SKIP() << "the key-value storage tracks no local changes";
    registerMemos();
    ASSERT_TRUE(run({4}));  // the first sync is a full one, which replaces everything
    EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 0u);

    storeMyMemo();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(run({4}));
    ASSERT_FALSE(delegate->error) << delegate->error->description();
    EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 1u);
    EXPECT_EQ(stored(6, 4), (Objects{{"1", "mine"}, {"2", "from the server"}}));
    ASSERT_TRUE(run({4}));
    EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 0u);  // committed with the domain
}

// A connection that drops while the answer arrives, and again at the retry, keeps the user's change on the
// device and pending; the next sync that goes through uploads it once and keeps it.
TEST_P(SyncCoordinatorTest, LocalChangesOutliveAnswersCutOffAgainAndAgain) {
    if (!GetParam()) GTEST_SKIP() << "the key-value storage tracks no local changes";
    syncWithMyMemoPending();
    if (HasFatalFailure()) return;
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(4, "memo", ZDRIdent32::make(3), {{"", "also from the server"}}, 8);
    });

    auto options = server.options();
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    for (auto transport : {demo::Transport::CutAfter, demo::Transport::CutChunked}) {
        for (size_t cut : {30u, 70u, 110u}) {
            options.transport = transport;
            options.cutAfter = cut;
            server.setOptions(options);
            ASSERT_TRUE(run({4}));
            ASSERT_TRUE(delegate->error) << cut;
            EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 1u) << cut;
            EXPECT_EQ(stored(6, 4), (Objects{{"1", "mine"}, {"2", "from the server"}})) << cut;
        }
    }
    platform::log::setSink(quiet);
    server.setOptions({});
    ASSERT_TRUE(run({4}));
    ASSERT_FALSE(delegate->error) << delegate->error->description();
    EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 1u);
    EXPECT_EQ(stored(6, 4), (Objects{{"1", "mine"}, {"2", "from the server"}, {"3", "also from the server"}}));
    ASSERT_TRUE(run({4}));
    EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 0u);
}

// An answer cut off at every place of a two-way domain's answer: wherever it ends, the user's change stays on the
// device and stays pending (sent again by the next sync), and the first answer that arrives whole records it as
// uploaded, so the sync after it sends nothing.
TEST_P(SyncCoordinatorTest, LocalChangesOutliveAnAnswerCutAtEveryPlace) {
    if (!GetParam()) GTEST_SKIP() << "the key-value storage tracks no local changes";
    syncWithMyMemoPending();
    if (HasFatalFailure()) return;
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(4, "memo", ZDRIdent32::make(3), {{"", "also from the server"}}, 8);
    });
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    auto options = server.options();
    // Cut with the whole answer's length announced, and ended cleanly without a length.
    for (auto transport : {demo::Transport::CutAfter, demo::Transport::CutChunked}) {
        const bool lengthAnnounced = transport == demo::Transport::CutAfter;
        SCOPED_TRACE(lengthAnnounced ? "length announced" : "no length");
        options.transport = transport;
        const auto before = stored(6, 4);
        size_t cut = 1;
        for (; cut < 4096; ++cut) {
            options.cutAfter = cut;
            server.setOptions(options);
            ASSERT_TRUE(run({4})) << cut;
            ASSERT_EQ(server.lastRequest()->domains[0].uploadedObjects, 1u) << cut;  // still pending
            if (!delegate->error) break;  // the whole answer came
            ASSERT_EQ(stored(6, 4), before) << cut;  // the user's change kept, nothing of a cut answer
        }
        ASSERT_LT(cut, 4096u);
        EXPECT_GT(cut, 40u);  // the cuts went through the domain's records
        auto after = before;
        after["3"] = lengthAnnounced ? "also from the server" : "again";
        EXPECT_EQ(stored(6, 4), after);
        server.setOptions({});
        ASSERT_TRUE(run({4}));
        ASSERT_FALSE(delegate->error) << delegate->error->description();
        EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 0u);
        storeMyMemo();  // changed again, for the next transport
        if (HasFatalFailure()) return;
        server.withCatalogue([](demo::DemoCatalogue& c) { c.putRecord(4, "memo", ZDRIdent32::make(3), {{"", "again"}}); });
    }
    platform::log::setSink(quiet);
}

// A sync that cannot read the changes it must upload fails and keeps them; were it to go ahead as a full sync, it
// would empty the two-way resource and the change would never reach the server. A domain with nothing synced both
// ways syncs as before.
TEST_P(SyncCoordinatorTest, ChangesThatCannotBeReadFailTheSyncAndAreKept) {
    if (!GetParam()) GTEST_SKIP() << "the key-value storage tracks no local changes";
    syncWithMyMemoPending();
    if (HasFatalFailure()) return;
    auto failing = std::make_shared<ChangesUnreadable>(storage);
    syncOver(failing);

    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    for (bool diskFull : {false, true}) {
        failing->diskFull = diskFull;
        sync->resetSyncInfoForDomain(4);  // a full sync
        size_t requests = server.requestCount();
        EXPECT_FALSE(sync->syncDomains({4}));
        ASSERT_TRUE(delegate->wait());
        ASSERT_TRUE(delegate->error) << diskFull;
        EXPECT_NE(delegate->error->description().find("local changes"), std::string::npos)
            << delegate->error->description();
        EXPECT_EQ(isDiskFull(delegate->error), diskFull);
        EXPECT_EQ(server.requestCount(), requests);
        EXPECT_EQ(stored(6, 4), (Objects{{"1", "mine"}, {"2", "from the server"}})) << diskFull;
    }
    ASSERT_TRUE(run({1}));  // nothing to upload there
    EXPECT_FALSE(delegate->error) << delegate->error->description();
    platform::log::setSink(quiet);

    failing->failing = false;
    ASSERT_TRUE(run({4}));
    ASSERT_FALSE(delegate->error) << delegate->error->description();
    EXPECT_EQ(delegate->will.back(), std::make_pair(1, 2));
    EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 1u);  // sent with the full sync, which then replaces
    ASSERT_TRUE(run({4}));
    EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 0u);
}


// Mended faults: a full sync empties a two-way resource and stores what the server answers, so an object of the
// user's that the upload did not name was gone from the device without ever reaching the server. That was the
// case whenever the record of the changes was lost between runs: a changes file found damaged (set aside, the
// domain marked) went on to an update that sent nothing, and the next sync, full, deleted the user's memo; one
// deleted went unnoticed, so the memo was never sent and the next full sync deleted it. Now either makes the start's
// sync the full one, and a full sync uploads every object the device holds of its two-way resources; an object
// the server holds is sent under its own key again.
TEST_P(SyncCoordinatorTest, AFullSyncUploadsEveryObjectOfTheUsersItEmpties) {
    if (!GetParam()) GTEST_SKIP() << "the key-value storage tracks no local changes";
    registerMemos();
    const std::string changes = paths->resourcesFilePathForDomainWithFormat(4, "changes.dat");
    const std::pair<const char*, std::function<void()>> losses[] = {
        {"header zeroed",
         [&] { std::ofstream(changes, std::ios::in | std::ios::binary) << std::string(64, '\0'); }},
        {"deleted", [&] { std::filesystem::remove(changes); }},
    };
    for (const auto& [loss, make] : losses) {
        SCOPED_TRACE(loss);
        ASSERT_TRUE(run({4}));
        storeMyMemo();
        if (HasFatalFailure()) return;
        restart(make);
        if (HasFatalFailure()) return;

        auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
        ASSERT_TRUE(run({4}));
        platform::log::setSink(quiet);
        ASSERT_FALSE(delegate->error) << delegate->error->description();
        EXPECT_EQ(delegate->will.back(), std::make_pair(1, 2));  // the full sync of the repair
        EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 2u) << "the memo was not sent";
        ASSERT_TRUE(run({4}));
        EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 0u);  // an update sends the changes alone
    }

    // A full sync for another cause (a store found damaged) sends the changes alone: the device's copy of the
    // server's object would overwrite what others changed there since.
    storeMyMemo();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ZDRDomainRepair::markForFullSync(*paths, 4, "a store was damaged"));
    ASSERT_TRUE(run({4}));
    EXPECT_EQ(delegate->will.back(), std::make_pair(1, 2));
    EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 1u) << "more than the changed memo was sent";
}

// The record of an upload that cannot be written after its domain committed (a changes file that refuses it)
// leaves the changes pending: the next sync sends them once more, whole and under their own keys, so the server
// stores the same object again and the device holds it once; the commit of that sync records them.
class UploadNotRecorded : public ForwardingStorage {
public:
    using ForwardingStorage::ForwardingStorage;
    bool commitModifiedSynchronously(uint32_t d, platform::ErrorPtr* e) override {
        if (!failing) return ForwardingStorage::commitModifiedSynchronously(d, e);
        failing = false;
        if (e) *e = storageFailure("Cannot write the changes file", false);
        return false;
    }
    bool failing = true;
};

TEST_P(SyncCoordinatorTest, AnUploadNotRecordedIsSentOnceMoreAndNothingDoubles) {
    if (!GetParam()) GTEST_SKIP() << "the key-value storage tracks no local changes";
    syncWithMyMemoPending();
    if (HasFatalFailure()) return;
    syncOver(std::make_shared<UploadNotRecorded>(storage));

    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    ASSERT_TRUE(run({4}));
    platform::log::setSink(quiet);
    ASSERT_FALSE(delegate->error) << delegate->error->description();
    EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 1u);
    ASSERT_TRUE(run({4}));
    EXPECT_EQ(delegate->will.back(), std::make_pair(0, 0));
    EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 1u);  // the memo once more, one object
    EXPECT_EQ(stored(6, 4), (Objects{{"1", "mine"}, {"2", "from the server"}}));
    ASSERT_TRUE(run({4}));
    EXPECT_EQ(server.lastRequest()->domains[0].uploadedObjects, 0u);
}

TEST_P(SyncCoordinatorTest, VariantsAreStoredUnderTheirKeys) {
    config->registerResource(makeResource(7, "offer", ZDRIdent32WithArgs::keyClass()));
    auto domain = std::make_shared<ZDRDomain>(6, std::vector<uint32_t>{7});
    domain->setSyncedVariants({"w=1", "w=2"}, 7);
    config->registerDomain(domain);
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.addResource(6, "offer", demo::KeyKind::Ident32WithArgs);
        c.putRecord(6, "offer", ZDRIdent32WithArgs::make(5), {{"w=1", "five one"}, {"w=2", "five two"}}, 3);
    });
    ASSERT_TRUE(run({6}));
    ASSERT_FALSE(delegate->error) << delegate->error->description();
    EXPECT_EQ(stored(7, 6), (Objects{{"5_w=1", "five one"}, {"5_w=2", "five two"}}));
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(6, "offer", ZDRIdent32WithArgs::make(5), {{"w=1", "new one"}, {"w=2", "new two"}}, 4);
    });
    ASSERT_TRUE(run({6}));
    EXPECT_EQ(stored(7, 6), (Objects{{"5_w=1", "new one"}, {"5_w=2", "new two"}}));
}

TEST_P(SyncCoordinatorTest, StateFilesDecideStampsAndTheReport) {
    EXPECT_FALSE(sync->syncDomains({}));
    EXPECT_FALSE(sync->syncDomains({77}));  // not registered
    EXPECT_TRUE(delegate->will.empty());
    // A domain naming a resource that is not registered: no request can be written.
    config->registerDomain(std::make_shared<ZDRDomain>(5, std::vector<uint32_t>{99}));
    EXPECT_FALSE(sync->syncDomains({5}));
    EXPECT_TRUE(delegate->wait());  // the failure was reported at once
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->message(), "Unable to start the sync.");
    EXPECT_FALSE(sync->synchronizerForDomain(5));

    sync->writeSyncInfo({500, ZDRSyncInfo::kCommitting, 20}, 1);
    sync->writeSyncInfo({0, ZDRSyncInfo::kReset, 0}, 2);
    ASSERT_TRUE(run({1, 2}));
    EXPECT_EQ(delegate->will.back(), std::make_pair(1, 1));  // a commit was interrupted
    EXPECT_EQ(server.lastRequest()->domains[0].stamp, 0u);

    sync->writeSyncInfo({1394000000000, 3, 20}, 1);  // state 3 counts as committed
    ASSERT_TRUE(run({1}));
    EXPECT_EQ(delegate->will.back(), std::make_pair(0, 0));
    EXPECT_EQ(server.lastRequest()->domains[0].stamp, 1394000000000u);
    sync->writeSyncInfo({1394000000000, 2, 20}, 1);
    EXPECT_EQ(sync->lastSuccessfulSyncTime(1).seconds, 1394000000.0);

    // A damaged (short) state file reads as no sync yet; a reset keeps a reset file as it is.
    std::string path = paths->syncStatePathForDomain(1);
    ASSERT_TRUE(ZDRFileUtil::writeFileAtPath(path, ZDRData::copyOf(std::string_view("\x05\x00\x00", 3))));
    EXPECT_EQ(sync->readSyncInfo(1), ZDRSyncInfo{});
    ASSERT_TRUE(run({1}));
    EXPECT_EQ(delegate->will.back(), std::make_pair(1, 2));
    EXPECT_EQ(server.lastRequest()->domains[0].stamp, 0u);
    sync->resetSyncInfoForDomain(1);
    EXPECT_EQ(sync->readSyncInfo(1), ZDRSyncInfo{});
}

TEST_P(SyncCoordinatorTest, OneExchangePerDomainAndCancel) {
    ASSERT_TRUE(run());
    const auto state = sync->readSyncInfo(1);
    auto options = server.options();
    options.transport = demo::Transport::Drip;
    options.dripPauseMs = 50;
    server.setOptions(options);
    ASSERT_TRUE(sync->syncDomains({1}));
    EXPECT_FALSE(sync->syncDomains({2, 1}));
    EXPECT_FALSE(sync->synchronizerForDomain(2));
    EXPECT_TRUE(sync->cancelSync(1));
    ASSERT_TRUE(delegate->wait());
    EXPECT_EQ(delegate->error->code(), 2);
    EXPECT_FALSE(sync->cancelSync(1));
    EXPECT_EQ(sync->readSyncInfo(1), state);
    EXPECT_FALSE(sync->synchronizerForDomain(1));
}

TEST_P(SyncCoordinatorTest, ServerRefusalsAndMissingDomainsAreReportedAsFailures) {
    auto options = server.options();
    options.answer.serverState = 1;
    server.setOptions(options);
    ASSERT_TRUE(run({1, 2}));
    EXPECT_EQ(delegate->error->code(), 7);
    EXPECT_EQ(delegate->endedIds, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(sync->readSyncInfo(1), ZDRSyncInfo{});

    options.answer.serverState = 0;
    options.answer.fault = demo::AnswerFault::FewerDomains;
    server.setOptions(options);
    ASSERT_TRUE(run({1, 2}));
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code(), 9);
    EXPECT_EQ(delegate->endedIds, std::vector<uint32_t>{2});  // domain 1 came and was committed
    EXPECT_EQ(sync->readSyncInfo(1).state, ZDRSyncInfo::kCommitted);
    EXPECT_EQ(sync->readSyncInfo(2).state, ZDRSyncInfo::kReset);
}

INSTANTIATE_TEST_SUITE_P(Stores, SyncCoordinatorTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Facade" : "KeyValue"; });

}  // namespace
