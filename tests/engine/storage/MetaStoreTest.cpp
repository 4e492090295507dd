#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <set>

#include "StoreTestSupport.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRMetaStore.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "foundation/ZDRFileUtil.h"
#include "support/LogCapture.h"

using namespace storagetest;

namespace {
class MetaStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        main = ZDRActor::create<FakeMainStore>();
        start();
    }
    void TearDown() override {
        stop();
        auto gone = main->destructionSignal();
        main->quit();
        // Deletions and results the fake main store keeps carry it on their delegate stack: it goes only once
        // they are let go. Its thread may still record the message it was taking when it quit (a deletion a
        // prune's sender got in just before), after the records were cleared; so they are cleared until the
        // store is gone.
        std::weak_ptr<FakeMainStore> weak = main;
        main.reset();
        bool destroyed = false;
        for (int round = 0; round < 500 && !destroyed; ++round) {
            if (auto fake = weak.lock()) {
                fake->requests.clear();
                fake->results.clear();
            }
            destroyed = gone->waitFor(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(destroyed);
    }
    void start() {
        meta = ZDRActor::create<ZDRMetaStore>(std::weak_ptr<ZDRMultiDelegateActor>(main), paths, dir / "docs/meta.dat",
                                              clock);
    }
    void stop() {
        if (!meta) return;
        auto gone = meta->destructionSignal();
        meta->quit();
        meta.reset();
        ASSERT_TRUE(gone->waitFor(std::chrono::seconds(5)));
    }
    // Copies of results: nothing comes back for them.
    void copy(std::shared_ptr<ZDRStorageCommand> command) {
        command->ackOK();
        meta->send(command);
    }
    // Commands that come back.
    template <class C>
    std::shared_ptr<C> run(std::shared_ptr<C> command) {
        meta->send(command);
        // Generous: a loaded machine may take seconds over 20,000 records; a failing test still ends.
        auto back = main->results.next(std::chrono::seconds(30));
        EXPECT_EQ(back, command);
        return command;
    }
    void stored(const ZDRResourcePtr& r, std::vector<uint32_t> ids, bool local = true) {
        ZDRDataByKey data;
        for (auto id : ids) data.set(ZDRIdent32::make(id), bytes("x"));
        auto c = std::make_shared<ZDRStorageCommandStoreBulk>(std::move(data), kDomain, r);
        c->setTrackChanges(local);
        copy(c);
        settle();  // the store reads the clock when it handles the command
    }
    void deleted(const ZDRResourcePtr& r, uint32_t id, bool local = true) {
        auto c = std::make_shared<ZDRStorageCommandDelete>(ZDRIdent32::make(id), kDomain, r);
        c->setTrackChanges(local);
        copy(c);
    }
    std::vector<uint32_t> sortedKeys(const ZDRResourcePtr& r, std::vector<uint32_t> ids) {
        auto c = std::make_shared<ZDRStorageCommandLoadAllKeys>(kDomain, r);
        std::vector<ZDRIdentPtr> keys;
        for (auto id : ids) keys.push_back(ZDRIdent32::make(id));
        c->ackOKWithKeys(keys);
        c->reset();
        run(c);
        std::vector<uint32_t> out;
        for (auto& k : c->keys()) out.push_back(static_cast<const ZDRIdent32&>(*k).id32());
        return out;
    }
    // Everything sent before has been handled when this comes back (one thread, one queue).
    void settle() { sortedKeys(ordered, {}); }
    std::string state(const ZDRResourcePtr& r, uint32_t id) {
        settle();
        return meta->stateStringForIdent(*ZDRIdent32::make(id), kDomain, *r);
    }
    std::shared_ptr<const ZDRCoreConfig::ResourceMap> resourceMap() {
        auto map = std::make_shared<ZDRCoreConfig::ResourceMap>();
        for (auto& r : {limited, ordered, aged})
            (*map)[r->id()] = std::const_pointer_cast<ZDRResource>(r);
        return map;
    }
    static std::string run_(const std::string& command) { return storagetest::run(command); }
    std::vector<uint32_t> prunedIds(size_t expected) {
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < expected; ++i) {
            auto c = std::dynamic_pointer_cast<ZDRStorageCommandDelete>(main->requests.next());
            if (!c) break;
            // Pruning is no change of the user's: a two-way synced resource must not upload it as a deletion.
            EXPECT_FALSE(c->trackChanges());
            ids.push_back(static_cast<const ZDRIdent32&>(*c->key()).id32());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static constexpr uint32_t kDomain = 3;
    TempDir dir;
    FileCheckClock fileClock;
    std::shared_ptr<ZDRCorePathConfig> paths = std::make_shared<ZDRCorePathConfig>(dir.path());
    std::shared_ptr<FakeMainStore> main;
    std::shared_ptr<ZDRMetaStore> meta;
    // The store's clock, read on its thread; wall time in seconds since 1970.
    std::shared_ptr<platform::ManualClock> clock = [] {
        auto c = std::make_shared<platform::ManualClock>();
        c->setSecondsSince1970(100000);
        return c;
    }();
    ZDRResourcePtr limited = makeResource(1, ZDRIdent32::keyClass(), 1, 1,
                                          std::vector{ZDRStorageSizeLimit::withMaxElements(1000)});
    ZDRResourcePtr aged = makeResource(2, ZDRIdent32::keyClass(), 1, 2,
                                       std::vector{ZDRStorageSizeLimit::withMaxAccessAge(100)});
    ZDRResourcePtr ordered = makeResource(3, ZDRIdent32::keyClass(), 1, 3, std::nullopt, [](ZDRResource& r) {
        r.setBidiSyncMode(1);
        r.setMaintainInsertionOrderEnabled();
    });
};
}  // namespace

TEST_F(MetaStoreTest, AccessRecordsAreMadeByStoresAndRefreshedByLoads) {
    stored(limited, {1});
    clock->advanceSeconds(10);
    auto load = std::make_shared<ZDRStorageCommandLoad>(ZDRIdent32::make(1), kDomain, limited);
    copy(load);
    auto other = std::make_shared<ZDRStorageCommandLoad>(ZDRIdent32::make(2), kDomain, limited);
    copy(other);
    settle();
    auto access = paths->resourcesFilePathForDomainWithFormat(kDomain, "access.dat");
    std::string listing = run_("tchmgr list -pv -px '" + access + "'");
    // One record (resource 1, key 1) with the time of the load; none for the object loaded without one.
    EXPECT_EQ(listing, "01 00 00 00 01 00 00 00\tAA 86 01 00\n");
}

TEST_F(MetaStoreTest, AccessRecordsFollowBulkLoadsDeletesAndDeleteAll) {
    auto other = makeResource(4, ZDRIdent32::keyClass(), 1, 4, std::vector{ZDRStorageSizeLimit::withMaxElements(5)});
    stored(limited, {1, 2, 3});
    stored(other, {1});
    clock->advanceSeconds(5);
    auto bulk = std::make_shared<ZDRStorageCommandLoadBulk>(std::vector<ZDRIdentPtr>{}, kDomain, limited);
    bulk->addData(bytes("x"), ZDRIdent32::make(1), 0, clock->secondsSince1970());
    copy(bulk);
    deleted(limited, 2);
    settle();
    auto access = paths->resourcesFilePathForDomainWithFormat(kDomain, "access.dat");
    EXPECT_EQ(run_("tchmgr list -pv -px '" + access + "' | sort"),
              "01 00 00 00 01 00 00 00\tA5 86 01 00\n"    // loaded in bulk: the newer time
              "01 00 00 00 03 00 00 00\tA0 86 01 00\n"
              "04 00 00 00 01 00 00 00\tA0 86 01 00\n");  // the other resource's
    auto all = std::make_shared<ZDRStorageCommandDeleteAll>(kDomain, limited);
    all->ackOKWithKeys({});
    copy(all);
    settle();
    EXPECT_EQ(run_("tchmgr list -px '" + access + "'"), "04 00 00 00 01 00 00 00\n");
}

TEST_F(MetaStoreTest, PruneKeepsTheMostRecentlyAccessedObjects) {
    for (uint32_t batch = 0; batch < 12; ++batch) {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < 100; ++i) ids.push_back(batch * 100 + i);
        stored(limited, ids);
        clock->advanceSeconds(1);
    }
    meta->send(std::make_shared<ZDRStorageCommandPrune>(resourceMap(), kDomain));
    auto ids = prunedIds(200);
    ASSERT_EQ(ids.size(), 200u);
    EXPECT_EQ(ids.front(), 0u);
    EXPECT_EQ(ids.back(), 199u);
    EXPECT_FALSE(main->requests.next(std::chrono::milliseconds(100)));  // nothing more
}

TEST_F(MetaStoreTest, PruneByAgeLeavesRecentAndFutureAccessTimes) {
    clock->setSecondsSince1970(1000);
    stored(aged, {1});   // 300 s old at the prune
    clock->setSecondsSince1970(1250);
    stored(aged, {2});   // 50 s old
    clock->setSecondsSince1970(2000);
    stored(aged, {3});   // in the future
    clock->setSecondsSince1970(1300);
    meta->send(std::make_shared<ZDRStorageCommandPrune>(resourceMap(), kDomain));
    EXPECT_EQ(prunedIds(1), std::vector<uint32_t>{1});
    EXPECT_FALSE(main->requests.next(std::chrono::milliseconds(100)));
}

// An object file deleted outside the application is absent: its access record went with it at the next prune.
// Left, it counted against the element limit (an object still on the device was pruned in its place) and was
// "deleted" again at every prune by age. Named once in the log, per resource.
TEST_F(MetaStoreTest, PruneForgetsObjectFilesThatAreGone) {
    auto files = makeResource(5, ZDRIdent32::keyClass(), 0, 5, std::vector{ZDRStorageSizeLimit::withMaxElements(2)},
                              [](ZDRResource& r) { r.setURL("http://127.0.0.1:1/%@"); });
    auto oldFiles = makeResource(6, ZDRIdent32::keyClass(), 0, 6, std::vector{ZDRStorageSizeLimit::withMaxAccessAge(100)});
    auto resources = std::make_shared<ZDRCoreConfig::ResourceMap>();
    for (auto& r : {files, oldFiles}) (*resources)[r->id()] = std::const_pointer_cast<ZDRResource>(r);
    ZDRObjectFiles objects;
    auto put = [&](const ZDRResourcePtr& r, uint32_t id) {
        ASSERT_TRUE(objects.store(paths->storeDirPathForDomain(kDomain, r->storageDescriptor()->storeId()),
                                  storekeys::fileKey(*ZDRIdent32::make(id)), false, false, bytes("x")));
        stored(r, {id});
    };
    clock->setSecondsSince1970(1000);
    put(oldFiles, 7);  // old enough to go by age; its file deleted below
    put(files, 1);
    clock->advanceSeconds(1);
    put(files, 2);
    clock->advanceSeconds(1);
    put(files, 3);  // the newest, deleted below: two objects left on the device, within the limit of two
    for (auto [r, id] : {std::pair{files, 3u}, std::pair{oldFiles, 7u}})
        std::filesystem::remove(ZDRObjectFiles::pathFor(paths->storeDirPathForDomain(kDomain, r->storageDescriptor()->storeId()),
                                                        storekeys::fileKey(*ZDRIdent32::make(id)), false));
    clock->setSecondsSince1970(2000);

    testsupport::LogCapture log;
    meta->send(std::make_shared<ZDRStorageCommandPrune>(resources, kDomain));
    settle();
    EXPECT_FALSE(main->requests.next(std::chrono::milliseconds(100)));  // nothing on the device pruned, nothing gone deleted
    auto access = paths->resourcesFilePathForDomainWithFormat(kDomain, "access.dat");
    EXPECT_EQ(run_("tchmgr list -px '" + access + "' | sort"), "05 00 00 00 01 00 00 00\n05 00 00 00 02 00 00 00\n");
    auto named = [&log](const std::string& text) {
        auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(named("1 object file of r5 gone from "), 1);
    EXPECT_EQ(named("(3): counted absent, fetched again when asked for"), 1);
    EXPECT_EQ(named("1 object file of r6 gone from "), 1);

    meta->send(std::make_shared<ZDRStorageCommandPrune>(resources, kDomain));
    settle();
    EXPECT_EQ(named("gone from"), 2);  // said once
}

TEST_F(MetaStoreTest, LocalObjectsBecomeGlobalInOrderWhenCommitted) {
    stored(ordered, {30});
    stored(ordered, {10});
    stored(ordered, {20});
    EXPECT_EQ(state(ordered, 10), "Lu");
    EXPECT_EQ(sortedKeys(ordered, {10, 20, 30, 99}), (std::vector<uint32_t>{99, 30, 10, 20}));

    auto modified = run(std::make_shared<ZDRStorageCommandLoadModified>(resourceMap(), kDomain));
    ASSERT_TRUE(modified->isAckedOK());
    std::vector<uint32_t> updated;
    for (auto& k : modified->updates().at(ordered->id())) updated.push_back(static_cast<const ZDRIdent32&>(*k).id32());
    EXPECT_EQ(updated, (std::vector<uint32_t>{30, 10, 20}));

    uint64_t before = meta->version();
    ASSERT_TRUE(run(std::make_shared<ZDRStorageCommandCommitModified>(resourceMap(), kDomain))->isAckedOK());
    EXPECT_EQ(state(ordered, 30), "G_");
    EXPECT_GT(meta->version(), before);
    EXPECT_EQ(sortedKeys(ordered, {20, 10, 30}), (std::vector<uint32_t>{30, 10, 20}));

    auto again = run(std::make_shared<ZDRStorageCommandCommitModified>(resourceMap(), kDomain));
    ASSERT_FALSE(again->isAckedOK());
    EXPECT_EQ(again->error()->message(), "No modification timestamp found (commitModified).");
}

TEST_F(MetaStoreTest, DeletesOfLocalObjectsAndChangesFromTheSync) {
    stored(ordered, {1, 2});
    deleted(ordered, 1);  // no upload pending: the creation record goes
    EXPECT_EQ(state(ordered, 1), "_d");
    run(std::make_shared<ZDRStorageCommandLoadModified>(resourceMap(), kDomain));
    deleted(ordered, 2);  // upload pending: it stays local until the commit
    EXPECT_EQ(state(ordered, 2), "Ld");
    stored(ordered, {2}, /*local=*/false);  // the sync's change replaces the local one
    EXPECT_EQ(state(ordered, 2), "G_");
}

TEST_F(MetaStoreTest, DeletingAllStoresEmptiesTheDomainFiles) {
    stored(limited, {1});
    stored(ordered, {1});
    ASSERT_TRUE(run(std::make_shared<ZDRStorageCommandDeleteStores>(kDomain))->isAckedOK());
    for (std::string name : {"access.dat", "changes.dat", "order.dat"}) {
        std::string path = paths->resourcesFilePathForDomainWithFormat(kDomain, name);
        EXPECT_EQ(run_("tchmgr list '" + path + "'"), "") << name;
    }
    EXPECT_EQ(state(ordered, 1), "__");
}

// Mended fault: a meta file deleted while the store had it open (by hand, a cleaning tool, the domain's folder
// removed) went with its handle when the store closed: local changes not yet sent, the creation order, the access
// times and the version counter were gone at the next start, those recorded before the deletion and after. The
// store writes each such file back from the one it has open, at its first command once the file check's interval
// has passed, or when it closes.
TEST_F(MetaStoreTest, AFileDeletedWhileOpenIsWrittenBackWithEveryRecord) {
    namespace fs = std::filesystem;
    const fs::path domainDir = paths->resourcesDirPathForDomain(kDomain);
    const fs::path access = paths->resourcesFilePathForDomainWithFormat(kDomain, "access.dat");
    const struct {
        const char* name;
        fs::path removed;
        bool writeAfter;  // else the store closes next
        size_t files;     // written back
    } cases[] = {
        {"changes.dat, then a write", paths->resourcesFilePathForDomainWithFormat(kDomain, "changes.dat"), true, 1},
        {"meta.dat, then a write", dir / "docs/meta.dat", true, 1},
        {"the domain's folder, then a write", domainDir, true, 3},
        {"the domain's folder, then the store closes", domainDir, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stop();
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        start();
        stored(limited, {1});
        stored(ordered, {1});
        settle();
        fs::remove_all(c.removed);
        testsupport::LogCapture log;
        if (c.writeAfter) {
            fileClock.passInterval();
            stored(limited, {2});
            stored(ordered, {2});
            deleted(ordered, 1);  // no upload pending: its creation record goes, its deletion is recorded
            settle();
            EXPECT_TRUE(fs::exists(c.removed));
        }
        const uint64_t version = meta->version();
        stop();
        size_t named = 0;
        for (const auto& line : log.lines()) named += line.find("deleted while open; written back") != std::string::npos;
        EXPECT_EQ(named, c.files) << testing::PrintToString(log.lines());
        start();
        EXPECT_EQ(meta->version(), version);  // read from meta.dat alone, before a domain file is opened
        EXPECT_EQ(state(ordered, 1), c.writeAfter ? "_d" : "Lu");
        if (c.writeAfter) {
            EXPECT_EQ(state(ordered, 2), "Lu");
        }
        const std::string listing = run_("tchmgr list '" + access.string() + "'");
        EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), c.writeAfter ? 2 : 1) << listing;
    }
}

// Mended fault: the app ended while it wrote back a meta file deleted while open, its copy "<file>.back" whole but not
// yet renamed into place: the next start made the file anew, and the local changes not yet sent that the copy held
// were gone. The copy is put in place before the file is opened.
TEST_F(MetaStoreTest, AWholeCopyLeftByAWriteBackCutOffIsPutInPlace) {
    namespace fs = std::filesystem;
    const fs::path changes = paths->resourcesFilePathForDomainWithFormat(kDomain, "changes.dat");
    stored(ordered, {1});
    stop();
    fs::rename(changes, changes.string() + ".back");
    start();
    EXPECT_EQ(state(ordered, 1), "Lu");
    EXPECT_TRUE(fs::exists(changes));
    EXPECT_FALSE(fs::exists(changes.string() + ".back"));
}

// Mended fault: a meta file cut short while the store had it open (by another program) ended the process with SIGBUS
// at the store's next read of it. The store sees the cut before a command once the file check's interval has
// passed; a command that meets the part cut off before that fails its write, which is kept and written to the new
// file. Either way the file is set aside as damaged and its domain marked for a full sync; "meta.dat" is made anew
// with the counter where it was.
TEST_F(MetaStoreTest, AFileCutShortWhileOpenIsSetAsideWithoutACrash) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::string path;
        bool domainFile;
        bool checked;  // else the command meets the cut before the check
    } files[] = {
        {"changes", paths->resourcesFilePathForDomainWithFormat(kDomain, "changes.dat"), true, true},
        {"meta", dir / "docs/meta.dat", false, true},
        {"changes, before the check", paths->resourcesFilePathForDomainWithFormat(kDomain, "changes.dat"), true, false},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        stop();
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        start();
        stored(ordered, {1, 2});
        const uint64_t version = meta->version();
        fs::resize_file(file.path, 200);  // into its header
        testsupport::LogCapture log;
        if (file.checked) fileClock.passInterval();
        stored(ordered, {3});
        EXPECT_EQ(state(ordered, 3), "Lu");
        EXPECT_GT(meta->version(), version);  // never back
        size_t named = 0;
        for (const auto& line : log.lines()) named += line.find("cut short while open") != std::string::npos;
        EXPECT_EQ(named, 1u) << testing::PrintToString(log.lines());
        EXPECT_EQ(ZDRDomainRepair::fullSyncMark(*paths, kDomain).has_value(), file.domainFile);
        if (!file.domainFile) continue;
        // The mark says the unsent changes were lost, and a later mark for another cause keeps saying it.
        EXPECT_TRUE(ZDRDomainRepair::marksLostChanges(*ZDRDomainRepair::fullSyncMark(*paths, kDomain)));
        ZDRDomainRepair::markForFullSync(*paths, kDomain, "a store was damaged");
        EXPECT_TRUE(ZDRDomainRepair::marksLostChanges(*ZDRDomainRepair::fullSyncMark(*paths, kDomain)));
    }
}

// The files of a domain whose stores are deleted are closed first; deleted then, they stay deleted when the store
// closes.
TEST_F(MetaStoreTest, TheFilesOfDeletedStoresStayDeleted) {
    stored(limited, {1});
    stored(ordered, {1});
    ASSERT_TRUE(run(std::make_shared<ZDRStorageCommandDeleteStores>(kDomain))->isAckedOK());
    const std::string domainDir = paths->resourcesDirPathForDomain(kDomain);
    std::filesystem::remove_all(domainDir);
    stop();
    EXPECT_FALSE(std::filesystem::exists(domainDir));
}

// The disk has no room for any file to grow while it lives (the library's reservations are refused, as on a full
// disk); room is back when it goes.
struct FullDisk {
    FullDisk() { *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; }; }
    ~FullDisk() { *ZDRHashDatabase::reservationHook() = nullptr; }
};

std::vector<uint32_t> idsFrom(uint32_t first, uint32_t count) {
    std::vector<uint32_t> ids(count);
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

// Mended fault: after a write the full disk had no room for, the library refused every later write on the meta
// file's handle for the rest of the run, and nothing said so: local changes stored once room was back were never
// recorded for upload. A handle that refuses writes is closed and opened again; what found no room is kept and
// written once there is room, and until then the domain's upload is refused, naming the full disk.
TEST_F(MetaStoreTest, ChangesTheFullDiskRefusedAreRecordedOnceThereIsRoom) {
    stored(ordered, {1});
    {
        FullDisk full;
        stored(ordered, idsFrom(2, 5000));  // more than the files have room for
        auto load = run(std::make_shared<ZDRStorageCommandLoadModified>(resourceMap(), kDomain));
        ASSERT_FALSE(load->isAckedOK());
        EXPECT_TRUE(isDiskFull(load->error())) << load->error()->description();
    }
    stored(ordered, {9000});
    for (uint32_t id : {1u, 2u, 5001u, 9000u}) EXPECT_EQ(state(ordered, id), "Lu") << id;
    auto load = run(std::make_shared<ZDRStorageCommandLoadModified>(resourceMap(), kDomain));
    ASSERT_TRUE(load->isAckedOK());
    EXPECT_EQ(load->updates().at(ordered->id()).size(), 5002u);
    stop();
    start();  // in the files, not only in memory
    for (uint32_t id : {1u, 5001u, 9000u}) EXPECT_EQ(state(ordered, id), "Lu") << id;
}

// Mended fault: the version an upload was loaded at outlived the sync that loaded it. A sync that failed (its server
// never reached) left it, the next sync's load of its upload failed (a full disk) and that sync went up with nothing,
// yet its commit took the older version for what it had sent: change 1, never sent, was recorded as uploaded and
// lost. A load that fails now leaves no version behind, so the commit records nothing and change 1 waits.
TEST_F(MetaStoreTest, AFailedLoadOfTheUploadLeavesNothingForTheCommitToRecord) {
    stored(ordered, {1});
    ASSERT_TRUE(run(std::make_shared<ZDRStorageCommandLoadModified>(resourceMap(), kDomain))->isAckedOK());
    {
        FullDisk full;
        stored(ordered, idsFrom(2, 5000));  // more than the files have room for
        ASSERT_FALSE(run(std::make_shared<ZDRStorageCommandLoadModified>(resourceMap(), kDomain))->isAckedOK());
    }
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    run(std::make_shared<ZDRStorageCommandCommitModified>(resourceMap(), kDomain));
    platform::log::setSink(quiet);
    auto load = run(std::make_shared<ZDRStorageCommandLoadModified>(resourceMap(), kDomain));
    ASSERT_TRUE(load->isAckedOK());
    std::set<uint32_t> pending;
    for (auto& k : load->updates().at(ordered->id())) pending.insert(static_cast<const ZDRIdent32&>(*k).id32());
    EXPECT_TRUE(pending.count(1)) << "change 1 recorded as uploaded";
    EXPECT_EQ(pending.size(), 5001u);
    EXPECT_EQ(state(ordered, 1), "Lu");
}

// Mended fault: a walk of a meta file that met a broken record ended as one that had listed every record: the upload
// was loaded from a part of the local changes, as if complete. The load fails now, named, and not as a full disk;
// the file goes aside as damaged (its loss told, the domain marked for a full sync) and the next load answers.
TEST_F(MetaStoreTest, AChangesFileWhoseRecordsCannotAllBeListedFailsTheLoadOfTheUpload) {
    std::vector<uint32_t> ids = idsFrom(1, 100);
    ids.push_back(0x7a6b5c4d);
    for (uint32_t id : idsFrom(200, 100)) ids.push_back(id);
    stored(ordered, ids);
    settle();
    stop();
    const std::string changes = paths->resourcesFilePathForDomainWithFormat(kDomain, "changes.dat");
    {
        std::string bytes;
        {
            std::ifstream in(changes, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // The record's head, from its mark (0xc8) to its key, zeroed: the header still matches the file.
        const auto at = bytes.find(std::string("\x03\0\0\0\x4d\x5c\x6b\x7a", 8));
        ASSERT_NE(at, std::string::npos);
        const auto head = bytes.rfind('\xc8', at);
        ASSERT_TRUE(head != std::string::npos && at - head <= 22);
        std::fstream out(changes, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(std::streamoff(head));
        out << std::string(at - head, '\0');
    }
    testsupport::LogCapture log;
    start();
    auto load = run(std::make_shared<ZDRStorageCommandLoadModified>(resourceMap(), kDomain));
    ASSERT_FALSE(load->isAckedOK()) << "answered with part of the changes";
    ASSERT_TRUE(load->error());
    EXPECT_FALSE(isDiskFull(load->error()));
    EXPECT_NE(load->error()->description().find("changes.dat"), std::string::npos) << load->error()->description();
    settle();
    EXPECT_TRUE(log.contains("not yet sent to the server are lost"));
    EXPECT_TRUE(ZDRDomainRepair::fullSyncMark(*paths, kDomain));
    EXPECT_TRUE(run(std::make_shared<ZDRStorageCommandLoadModified>(resourceMap(), kDomain))->isAckedOK());
}

TEST_F(MetaStoreTest, TheVersionCounterSurvivesARestart) {
    stored(ordered, {1, 2});
    settle();
    uint64_t version = meta->version();
    EXPECT_GT(version, 0u);
    stop();
    start();
    EXPECT_EQ(meta->version(), version);
}

TEST_F(MetaStoreTest, QuittingDuringAPruneEndsPromptly) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 20000; ++i) ids.push_back(i);
    clock->setSecondsSince1970(1);
    stored(aged, ids);
    clock->setSecondsSince1970(100000);
    meta->send(std::make_shared<ZDRStorageCommandPrune>(resourceMap(), kDomain));
    ASSERT_TRUE(main->requests.next(std::chrono::seconds(30)));  // the deletions have started
    stop();  // returns, and the store is gone, within the bound of stop()
}

TEST_F(MetaStoreTest, DamagedFilesAreSetAsideAndTheNextStartRuns) {
    // Mended faults: the meta files were opened without a check, so a cut-off file gave SIGBUS on every start,
    // a zeroed one the library's fatal out-of-memory exit and garbage an open error on every start. Now each
    // damaged file is moved aside and made anew; a domain file's domain is marked for a full sync; the
    // version counter never goes back.
    namespace fs = std::filesystem;
    std::mt19937 random(7);
    struct File {
        const char* name;
        std::string path;
        bool domainFile;
    };
    const File files[] = {
        {"meta", dir / "docs/meta.dat", false},
        {"access", paths->resourcesFilePathForDomainWithFormat(kDomain, "access.dat"), true},
        {"changes", paths->resourcesFilePathForDomainWithFormat(kDomain, "changes.dat"), true},
        {"order", paths->resourcesFilePathForDomainWithFormat(kDomain, "order.dat"), true},
    };
    struct Damage {
        const char* name;
        std::function<void(const std::string&)> apply;
    };
    const Damage damages[] = {
        {"cut in half", [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }},
        {"zeroed", [](const std::string& path) {
             auto size = fs::file_size(path);
             std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
         }},
        {"garbage after the header", [&](const std::string& path) {
             std::string bytes(fs::file_size(path) - 256, '\0');
             for (char& c : bytes) c = char(random());
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(256);
             f.write(bytes.data(), std::streamsize(bytes.size()));
         }},
    };
    auto setAsideBeside = [](const std::string& path) {
        int count = 0;
        for (auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
            count += entry.path().filename().string().rfind(fs::path(path).filename().string() + ".damaged-", 0) == 0;
        return count;
    };
    for (const auto& file : files) {
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(file.name) + ", " + damage.name);
            stop();
            fs::remove_all(std::string(dir / "docs"));
            fs::remove_all(fs::path(files[1].path).parent_path());
            ZDRFileUtil::deleteFileAtPath(paths->syncStatePathForDomain(kDomain) + ".full");
            start();
            stored(limited, {1, 2});
            stored(ordered, {1, 2, 3});
            deleted(ordered, 3);
            settle();
            const uint64_t before = meta->version();
            stop();
            damage.apply(file.path);

            testsupport::LogCapture log;
            start();
            // Every file is read: the access times, the creation order and the changes.
            copy(std::make_shared<ZDRStorageCommandLoad>(ZDRIdent32::make(1), kDomain, limited));
            settle();
            auto modified = run(std::make_shared<ZDRStorageCommandLoadModified>(resourceMap(), kDomain));
            EXPECT_TRUE(modified->isAckedOK());
            settle();

            EXPECT_EQ(setAsideBeside(file.path), 1);
            EXPECT_EQ(ZDRDomainRepair::fullSyncMark(*paths, kDomain).has_value(), file.domainFile);
            EXPECT_EQ(log.contains("not yet sent to the server are lost"), std::string(file.name) == "changes");
            EXPECT_GE(meta->version(), before);  // never back: carried on from the domain's records
            // The store works on: a new local object takes a version after every earlier one.
            stored(ordered, {9});
            EXPECT_EQ(state(ordered, 9), "Lu");
            EXPECT_GT(meta->version(), before);
            if (std::string(file.name) != "order") {
                EXPECT_EQ(sortedKeys(ordered, {9, 2, 1}), (std::vector<uint32_t>{1, 2, 9}));
            }
        }
    }
}
