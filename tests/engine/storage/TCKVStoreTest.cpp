#include <gtest/gtest.h>
#include "support/LogCapture.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>

#include "StoreTestSupport.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRTCKVStore.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRSerializable.h"
#include "foundation/ZDRFileUtil.h"

using namespace storagetest;

namespace {
// Damages the store's file at `file` as a cut at the end does, for the next opening to find.
void cutTheEnd(const std::filesystem::path& file) { std::filesystem::resize_file(file, std::filesystem::file_size(file) - 5); }

// Whether `fd` is the new file a salvage writes (beside the store, named "<store>.salvage").
bool onSalvageTemporary(int fd) {
    const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd));
    return target.extension() == ".salvage";
}

class TCKVStoreTest : public SingleStoreTest<ZDRTCKVStore> {
protected:
    // The stopped store's file cut at its end, opened by a run with room for all but its salvage (so its copy is
    // kept aside, and may merge copies waiting from before), and a new run started.
    void startAfterARunWithoutRoomForTheSalvage(const std::filesystem::path& file) {
        cutTheEnd(file);
        *ZDRHashDatabase::reservationHook() = [](int fd, int64_t, int64_t) { return onSalvageTemporary(fd) ? ENOSPC : 0; };
        start();
        (void)get(numeric, ZDRIdent32::make(3));
        *ZDRHashDatabase::reservationHook() = nullptr;
        stop();
        start();
    }
    // A run whose store of "old 1" to "old 10" (and a last record, 31, which the cut takes) was found cut short
    // without room for its salvage: the copy kept aside, and room again for the rest of the run.
    void startWithACopyKeptAside(const std::filesystem::path& file) {
        startEmptyWith(10, "old ");
        ASSERT_TRUE(put(numeric, ZDRIdent32::make(31), std::string(200, 'x'))->isAckedOK());
        stop();
        cutTheEnd(file);
        *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
        start();
        EXPECT_EQ(get(numeric, ZDRIdent32::make(2)), std::nullopt);  // kept aside
        *ZDRHashDatabase::reservationHook() = nullptr;
    }
    std::shared_ptr<ZDRStorageCommandDelete> erase(uint32_t id) {
        return run(std::make_shared<ZDRStorageCommandDelete>(ZDRIdent32::make(id), kDomain, numeric));
    }
    TCKVStoreTest() : SingleStoreTest(kDomain) {}
    void start() override {
        store = ZDRActor::create<ZDRTCKVStore>(std::weak_ptr<ZDRActorProtocol>(collector), paths, clock);
    }
    // Straight to the store; it answers its single delegate, the collector.
    void exchange(const std::shared_ptr<ZDRCommand>& command) override {
        store->send(command);
        auto back = collector->next();
        EXPECT_EQ(back, command);
    }
    std::shared_ptr<ZDRStorageCommandStore> put(const ZDRResourcePtr& r, ZDRIdentPtr key, const std::string& value,
                                                bool local = true) {
        auto c = std::make_shared<ZDRStorageCommandStore>(std::move(key), bytes(value), kDomain, r);
        c->setTrackChanges(local);
        c->setAutocommit(local);
        return run(c);
    }
    // A new run of the store over an empty folder, holding `count` records of `numeric` ("<prefix><id>").
    void startEmptyWith(uint32_t count, const std::string& prefix) {
        stop();
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(entry.path());
        start();
        for (uint32_t id = 1; id <= count; ++id)
            ASSERT_TRUE(put(numeric, ZDRIdent32::make(id), prefix + std::to_string(id))->isAckedOK());
    }
    std::shared_ptr<ZDRStorageCommand> transaction(uint32_t type, const ZDRResourcePtr& r) {
        return run(std::make_shared<ZDRStorageCommand>(type, kDomain, r));
    }

    static constexpr uint32_t kDomain = 4;
    FileCheckClock fileClock;
    std::shared_ptr<Collector> collector = std::make_shared<Collector>();
    std::shared_ptr<platform::ManualClock> clock = [] {
        auto c = std::make_shared<platform::ManualClock>();
        c->setSecondsSince1970(1000);
        return c;
    }();
    ZDRResourcePtr numeric = makeResource(1, ZDRIdent32::keyClass(), 1, 1);
    ZDRResourcePtr text_ = makeResource(2, ZDRIdent::keyClass(), 1, 2);
    ZDRResourcePtr images = makeResource(3, ZDRIdent32WithArgs::keyClass(), 1, 3);
};

ZDRIdentPtr id32(uint32_t id) { return ZDRIdent32::make(id); }
}  // namespace

TEST_F(TCKVStoreTest, StoreLoadStateAndDeleteOneObject) {
    EXPECT_TRUE(put(numeric, id32(7), "seven")->isAckedOK());
    auto load = run(std::make_shared<ZDRStorageCommandLoad>(id32(7), kDomain, numeric));
    ASSERT_TRUE(load->isAckedOK());
    EXPECT_EQ(text(load->data()), "seven");
    EXPECT_EQ(load->modificationTime(), 1000u);

    auto state = run(std::make_shared<ZDRStorageCommandLoadState>(id32(7), kDomain, numeric));
    EXPECT_EQ(state->state(), (ZDRResourceState{0, 1000}));

    EXPECT_TRUE(run(std::make_shared<ZDRStorageCommandDelete>(id32(7), kDomain, numeric))->isAckedOK());
    auto missing = run(std::make_shared<ZDRStorageCommandLoad>(id32(7), kDomain, numeric));
    ASSERT_FALSE(missing->isAckedOK());
    EXPECT_EQ(missing->error()->code(), kZDRStorageErrorNotFound);
    EXPECT_EQ(missing->error()->message(), "Resource not found");
    EXPECT_EQ(run(std::make_shared<ZDRStorageCommandLoadState>(id32(7), kDomain, numeric))->state(),
              (ZDRResourceState{1, 0}));
    // Deleting what is not there is no error.
    EXPECT_TRUE(run(std::make_shared<ZDRStorageCommandDelete>(id32(7), kDomain, numeric))->isAckedOK());
}

TEST_F(TCKVStoreTest, TheResourceKeyClassDecidesTheStoredForm) {
    // A numeric resource stores the 4-byte id, whatever class the key object at hand has.
    put(numeric, ident("7"), "by text");
    EXPECT_EQ(get(numeric, id32(7)), "by text");
    EXPECT_EQ(allKeys(numeric), std::vector<std::string>{"7"});
    auto bad = put(numeric, ident("seven"), "no number");
    ASSERT_FALSE(bad->isAckedOK());
    EXPECT_EQ(bad->error()->code(), kZDRStorageErrorFailure);
}

TEST_F(TCKVStoreTest, BulkCommandsAndListings) {
    ZDRDataByKey data;
    for (uint32_t i = 1; i <= 3; ++i) data.set(id32(i), bytes("v" + std::to_string(i)));
    auto bulk = std::make_shared<ZDRStorageCommandStoreBulk>(std::move(data), kDomain, numeric);
    bulk->setAutocommit(true);
    EXPECT_TRUE(run(bulk)->isAckedOK());

    auto load = run(std::make_shared<ZDRStorageCommandLoadBulk>(std::vector<ZDRIdentPtr>{id32(1), id32(9)}, kDomain,
                                                               numeric));
    ASSERT_TRUE(load->isAckedOK());
    ASSERT_TRUE(load->data().find(id32(1)));
    EXPECT_EQ(text(*load->data().find(id32(1))), "v1");
    ASSERT_TRUE(load->keyErrors().find(id32(9)));
    EXPECT_EQ((*load->keyErrors().find(id32(9)))->code(), kZDRStorageErrorNotFound);

    auto all = run(std::make_shared<ZDRStorageCommandLoadAll>(kDomain, numeric));
    ASSERT_TRUE(all->isAckedOK());
    EXPECT_EQ(all->data().size(), 3u);
    EXPECT_EQ(allKeys(numeric), (std::vector<std::string>{"1", "2", "3"}));

    EXPECT_TRUE(run(std::make_shared<ZDRStorageCommandDeleteBulk>(std::vector<ZDRIdentPtr>{id32(1), id32(5)}, kDomain,
                                                                 numeric))->isAckedOK());
    auto deleteAll = run(std::make_shared<ZDRStorageCommandDeleteAll>(kDomain, numeric));
    ASSERT_TRUE(deleteAll->isAckedOK());
    EXPECT_EQ(deleteAll->keys().size(), 2u);
    EXPECT_TRUE(allKeys(numeric).empty());
}

TEST_F(TCKVStoreTest, VariantsAreListedWithoutTheirIndexAndDeletedWithTheirBase) {
    put(images, image("5_w=1"), "small");
    put(images, image("5_w=2"), "big");
    EXPECT_EQ(allKeys(images), (std::vector<std::string>{"5_w=1", "5_w=2"}));
    auto replace = std::make_shared<ZDRStorageCommandStore>(image("5_w=3"), bytes("new"), kDomain, images);
    replace->setDeleteVariants(true);
    run(replace);
    EXPECT_EQ(allKeys(images), std::vector<std::string>{"5_w=3"});
    run(std::make_shared<ZDRStorageCommandDelete>(image("5"), kDomain, images));
    auto deleteAll = run(std::make_shared<ZDRStorageCommandDeleteAll>(kDomain, images));
    EXPECT_TRUE(deleteAll->keys().empty());  // the base took its variants and its index record with it
}

TEST_F(TCKVStoreTest, IdentifiersOutsideLatin9DoNotCollide) {
    put(text_, ident("\xE4\xB8\xAD"), "middle");   // U+4E2D
    put(text_, ident("\xE6\x97\xA5"), "sun");      // U+65E5
    put(text_, ident("\xE2\x82\xAC"), "euro");     // in Latin-9
    EXPECT_EQ(get(text_, ident("\xE4\xB8\xAD")), "middle");
    EXPECT_EQ(get(text_, ident("\xE6\x97\xA5")), "sun");
    EXPECT_EQ(allKeys(text_), (std::vector<std::string>{"\xE2\x82\xAC", "\xE4\xB8\xAD", "\xE6\x97\xA5"}));
}

TEST_F(TCKVStoreTest, LocalChangesSurviveARolledBackSync) {
    put(text_, ident("basket"), "before");
    ASSERT_TRUE(transaction(kZDRStorageCommandTransactionBegin, text_)->isAckedOK());
    // The sync writes without tracking changes and without autocommit...
    ZDRDataByKey synced;
    synced.set(ident("article"), bytes("from sync"));
    auto sync = std::make_shared<ZDRStorageCommandStoreBulk>(std::move(synced), kDomain, text_);
    sync->setTrackChanges(false);
    ASSERT_TRUE(run(sync)->isAckedOK());
    // ...while the user changes the basket, and an autocommit bulk store of the user's joins without committing.
    put(text_, ident("basket"), "after");
    ZDRDataByKey lists;
    lists.set(ident("list"), bytes("mine"));
    auto local = std::make_shared<ZDRStorageCommandStoreBulk>(std::move(lists), kDomain, text_);
    local->setAutocommit(true);
    ASSERT_TRUE(run(local)->isAckedOK());
    run(std::make_shared<ZDRStorageCommandDelete>(ident("gone"), kDomain, text_));

    ASSERT_TRUE(transaction(kZDRStorageCommandTransactionRollback, text_)->isAckedOK());
    EXPECT_FALSE(get(text_, ident("article")));  // the sync's write went with the rollback
    EXPECT_EQ(get(text_, ident("basket")), "after");
    EXPECT_EQ(get(text_, ident("list")), "mine");

    // A committed sync keeps both.
    transaction(kZDRStorageCommandTransactionBegin, text_);
    put(text_, ident("article"), "synced", false);
    put(text_, ident("basket"), "again");
    ASSERT_TRUE(transaction(kZDRStorageCommandTransactionCommit, text_)->isAckedOK());
    EXPECT_EQ(get(text_, ident("article")), "synced");
    EXPECT_EQ(get(text_, ident("basket")), "again");
}

TEST_F(TCKVStoreTest, AFailingWriteRollsBackItsAutocommitBulkStore) {
    ZDRDataByKey data;
    data.set(id32(1), bytes("fine"));
    data.set(ident("not a number"), bytes("cannot be keyed"));
    auto bulk = std::make_shared<ZDRStorageCommandStoreBulk>(std::move(data), kDomain, numeric);
    bulk->setAutocommit(true);
    run(bulk);
    ASSERT_FALSE(bulk->isAckedOK());
    EXPECT_EQ(bulk->error()->code(), kZDRStorageErrorFailure);
    EXPECT_FALSE(get(numeric, id32(1)));
}

TEST_F(TCKVStoreTest, StoreIdsSharedByResourcesRefuseWholeStoreCommands) {
    auto other = makeResource(9, ZDRIdent32::keyClass(), 1, /*storeId=*/1);  // the store of `numeric`
    put(numeric, id32(1), "mine");
    put(other, id32(2), "theirs");
    for (auto command : std::vector<std::shared_ptr<ZDRStorageCommand>>{
             std::make_shared<ZDRStorageCommandLoadAll>(kDomain, numeric),
             std::make_shared<ZDRStorageCommandLoadAllKeys>(kDomain, other),
             std::make_shared<ZDRStorageCommandDeleteAll>(kDomain, numeric)}) {
        run(command);
        ASSERT_FALSE(command->isAckedOK()) << command->type();
        EXPECT_EQ(command->error()->code(), kZDRStorageErrorFailure);
    }
    EXPECT_EQ(get(other, id32(2)), "theirs");  // nothing was deleted
}

TEST_F(TCKVStoreTest, SurvivesAReopen) {
    put(numeric, id32(1), "kept");
    stop();
    start();
    EXPECT_EQ(get(numeric, id32(1)), "kept");
}

TEST_F(TCKVStoreTest, CommandsFailWhenTheDatabaseCannotBeMade) {
    // The domain's directory is a file: the store directory cannot be created.
    auto blocked = std::make_shared<ZDRCorePathConfig>(dir / "plain-file");
    { std::FILE* f = std::fopen((dir / "plain-file").c_str(), "w"); std::fclose(f); }
    stop();
    store = ZDRActor::create<ZDRTCKVStore>(std::weak_ptr<ZDRActorProtocol>(collector), blocked);
    EXPECT_FALSE(put(numeric, id32(1), "x")->isAckedOK());
    auto load = run(std::make_shared<ZDRStorageCommandLoad>(id32(1), kDomain, numeric));
    ASSERT_FALSE(load->isAckedOK());
    EXPECT_EQ(load->error()->code(), kZDRStorageErrorFailure);
}

// Mended faults: a store was listed in "stores.made" before its file was made, so a store whose file could not be
// made was taken at the next start for one deleted from the device's own data (a loss told to the user that never
// happened); and a list that could not be written went unnoticed. A store is listed once its file is made; a list
// that cannot be written is named, and the store is listed when it is next opened.
TEST_F(TCKVStoreTest, AStoreIsListedAsMadeOnlyOnceItsFileIsMade) {
    namespace fs = std::filesystem;
    const fs::path storeDir = fs::path(paths->storeFilePathForDomain(kDomain, 1, "1.dat")).parent_path();
    const fs::path domainDir = storeDir.parent_path();
    const fs::path made = domainDir / "stores.made";
    // The store's folder cannot be made: a file stands in its place.
    fs::create_directories(domainDir);
    std::ofstream(storeDir) << "in the way";
    EXPECT_FALSE(put(numeric, id32(1), "x")->isAckedOK());
    EXPECT_TRUE(ZDRDomainRepair::madeStores(domainDir.string()).empty());
    // The next run makes it: nothing was lost.
    stop();
    fs::remove(storeDir);
    ZDRDomainRepair::forgetDeviceDataLosses();
    start();
    ASSERT_TRUE(put(numeric, id32(1), "kept")->isAckedOK());
    EXPECT_TRUE(ZDRDomainRepair::deviceDataLosses().empty());
    EXPECT_EQ(ZDRDomainRepair::madeStores(domainDir.string()), std::vector<std::string>{"1/1.dat"});

    // The list cannot be written (a folder in its place): named, and the stores work on.
    stop();
    fs::remove(made);
    fs::create_directories(made);
    {
        testsupport::LogCapture log;
        start();
        ASSERT_TRUE(put(text_, ZDRIdent::make("a"), "also kept")->isAckedOK());
        EXPECT_EQ(get(numeric, id32(1)), "kept");
        size_t named = 0;
        for (const auto& line : log.lines()) named += line.find("Cannot list the store") != std::string::npos;
        EXPECT_EQ(named, 2u) << testing::PrintToString(log.lines());
    }
    // Listed at their next opening, once the list can be written.
    stop();
    fs::remove_all(made);
    start();
    EXPECT_EQ(get(numeric, id32(1)), "kept");
    EXPECT_EQ(get(text_, ZDRIdent::make("a")), "also kept");
    EXPECT_EQ(ZDRDomainRepair::madeStores(domainDir.string()), (std::vector<std::string>{"1/1.dat", "2/2.dat"}));
    EXPECT_TRUE(ZDRDomainRepair::deviceDataLosses().empty());
}

// Mended fault: a mark for a full sync that could not be written was only logged, so the domain of a damaged store
// stayed short with no full sync coming. It counts for the rest of the run all the same (the sync asks for it), is
// written once it can be, and a full sync that noted it clears it; a newer mark outlives the clearing of an older.
TEST_F(TCKVStoreTest, AFullSyncMarkThatCannotBeWrittenCountsAllTheSame) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(put(numeric, id32(1), "lost with the damage")->isAckedOK());
    stop();
    fs::resize_file(paths->storeFilePathForDomain(kDomain, 1, "1.dat"), 0);
    const fs::path mark = paths->syncStatePathForDomain(kDomain) + ".full";
    fs::create_directories(mark / "in the way");
    {
        testsupport::LogCapture log;
        start();
        EXPECT_FALSE(get(numeric, id32(1)));
        size_t named = 0;
        for (const auto& line : log.lines()) named += line.find("Cannot mark domain 4 for a full sync") != std::string::npos;
        EXPECT_EQ(named, 1u) << testing::PrintToString(log.lines());
    }
    const auto token = ZDRDomainRepair::fullSyncMark(*paths, kDomain);
    ASSERT_TRUE(token);
    EXPECT_EQ(ZDRDomainRepair::fullSyncMark(*paths, kDomain), token);
    fs::remove_all(mark);
    EXPECT_EQ(ZDRDomainRepair::fullSyncMark(*paths, kDomain), token);
    EXPECT_TRUE(fs::is_regular_file(mark));

    fs::remove(mark);
    fs::create_directories(mark / "in the way");
    EXPECT_FALSE(ZDRDomainRepair::markForFullSync(*paths, kDomain, "a test"));
    const auto newer = ZDRDomainRepair::fullSyncMark(*paths, kDomain);
    ASSERT_TRUE(newer);
    EXPECT_NE(newer, token);
    ZDRDomainRepair::clearFullSyncMark(*paths, kDomain, *token);
    EXPECT_EQ(ZDRDomainRepair::fullSyncMark(*paths, kDomain), newer);
    ZDRDomainRepair::clearFullSyncMark(*paths, kDomain, *newer);
    EXPECT_FALSE(ZDRDomainRepair::fullSyncMark(*paths, kDomain));

    // Mended fault: a mark damaged into something unreadable (a folder) was no mark to the sync, while the start saw
    // one and synced every time, without a full sync ever clearing it. It counts, and the full sync clears it.
    fs::create_directories(mark / "in the way");
    const auto damaged = ZDRDomainRepair::fullSyncMark(*paths, kDomain);
    ASSERT_TRUE(damaged);
    ZDRDomainRepair::clearFullSyncMark(*paths, kDomain, *damaged);
    EXPECT_FALSE(fs::exists(mark));
    EXPECT_FALSE(ZDRDomainRepair::fullSyncMark(*paths, kDomain));
}

// Mended fault: a mark held in memory only was lost with the process. The application's end writes it once it can
// be, and names one it still cannot write.
TEST_F(TCKVStoreTest, HeldFullSyncMarksAreWrittenWhenAsked) {
    namespace fs = std::filesystem;
    const fs::path mark = paths->syncStatePathForDomain(kDomain) + ".full";
    fs::create_directories(mark / "in the way");
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(ZDRDomainRepair::markForFullSync(*paths, kDomain, "a test"));
        EXPECT_FALSE(ZDRDomainRepair::writeHeldMarks());
        size_t named = 0;
        for (const auto& line : log.lines()) named += line.find("Cannot write the mark for a full sync") != std::string::npos;
        EXPECT_EQ(named, 1u) << testing::PrintToString(log.lines());
    }
    fs::remove_all(mark);
    EXPECT_TRUE(ZDRDomainRepair::writeHeldMarks());
    ASSERT_TRUE(fs::is_regular_file(mark));
    const auto token = ZDRDomainRepair::fullSyncMark(*paths, kDomain);
    ASSERT_TRUE(token);
    fs::remove(mark);  // no longer held: gone from the disk is gone
    EXPECT_FALSE(ZDRDomainRepair::fullSyncMark(*paths, kDomain));
}

TEST_F(TCKVStoreTest, DamagedDatabasesAreMovedAsideAndTheirDomainMarkedForAFullSync) {
    // Mended faults: a zeroed header made the library ask for an absurd allocation, a cut-off file failed every
    // write, random bytes gave garbage or errors for ever; the sync state still said "committed". Now the
    // damage is found on opening or by the first read that meets it; the file is moved aside, a new empty one
    // takes its place, the domain is marked for a full sync, and no garbage is answered. The same for a store
    // of large records, whose records past its small mapping are read from the file.
    namespace fs = std::filesystem;
    auto largeRecords = std::make_shared<ZDRResource>(
        9, "r9", ZDRIdent32::keyClass(),
        std::make_shared<const ZDRStorageDescriptor>(1, 9, std::nullopt, ZDRStorageDescriptor::RecordSize::Large),
        ZDRValueClass::data());
    struct DamagedStoreKind {
        const char* name;
        ZDRResourcePtr resource;
        size_t recordBytes;
    };
    // 50 records of 40 KB reach well past the large-record store's 1 MiB mapping.
    const DamagedStoreKind kinds[] = {{"small records", numeric, 0}, {"large records", largeRecords, 40000}};
    std::string path, dir;
    auto overwrite = [&](uint64_t at, const std::string& bytes) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(at));
        f.write(bytes.data(), std::streamsize(bytes.size()));
    };
    std::mt19937 random(5);
    auto randomBytes = [&](size_t n) {
        std::string out(n, '\0');
        for (char& c : out) c = char(random());
        return out;
    };
    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"zeroed header", [&] { overwrite(0, std::string(256, '\0')); }},
        {"cut off", [&] { fs::resize_file(path, fs::file_size(path) / 2); }},
        {"random bytes after the header", [&] { overwrite(256, randomBytes(size_t(fs::file_size(path)) - 256)); }},
        {"no database at all", [&] { std::ofstream(path, std::ios::trunc) << std::string(4096, '\x5a'); }},
        // Mended fault: an empty file was taken for a new store, so the domain stayed empty for ever.
        {"cut to 0 bytes", [&] { fs::resize_file(path, 0); }},
        {"a folder in its place", [&] {
             fs::remove(path);
             fs::create_directories(fs::path(path) / "inside");
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const uint32_t storeId = kind.resource->storageDescriptor()->storeId();
        const std::string fileName = std::to_string(storeId) + ".dat";
        path = paths->storeFilePathForDomain(kDomain, storeId, fileName);
        dir = fs::path(path).parent_path().string();
        auto valueOf = [&](uint32_t id) {
            std::string value = "value " + std::to_string(id);
            return value + std::string(kind.recordBytes, char('a' + id % 26));
        };
        for (const auto& damage : damages) {
            SCOPED_TRACE(damage.name);
            stop();
            fs::remove_all(dir);
            ZDRFileUtil::deleteFileAtPath(paths->syncStatePathForDomain(kDomain) + ".full");
            start();
            for (uint32_t id = 1; id <= 50; ++id) ASSERT_TRUE(put(kind.resource, id32(id), valueOf(id))->isAckedOK());
            stop();
            damage.apply();
            testsupport::LogCapture log;
            start();
            for (uint32_t id = 1; id <= 50; ++id) {
                auto value = get(kind.resource, id32(id));
                if (value) {
                    EXPECT_EQ(*value, valueOf(id));  // sound or nothing, never garbage
                }
            }
            // One line for the repair, naming the file and what was lost, and one for what was salvaged from it (the
            // domain was never synced: the records are the device's own).
            auto lines = log.lines();
            ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
            EXPECT_NE(lines[0].find("Damaged file " + path), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("lost: those of every"), std::string::npos) << lines[0];
            EXPECT_TRUE(lines[1].find("Salvaged " + path) != std::string::npos ||
                        lines[1].find("Nothing salvaged") != std::string::npos)
                << lines[1];
            int aside = 0;
            for (auto& entry : fs::directory_iterator(dir))
                aside += entry.path().filename().string().rfind(fileName + ".damaged-", 0) == 0;
            EXPECT_EQ(aside, 1);
            EXPECT_TRUE(ZDRDomainRepair::fullSyncMark(*paths, kDomain));
            // The new database works.
            EXPECT_TRUE(put(kind.resource, id32(1), "again")->isAckedOK());
            EXPECT_EQ(get(kind.resource, id32(1)), "again");
        }
    }
}

TEST_F(TCKVStoreTest, UnknownCommandsAndLargeObjectsAreAnsweredWithAnError) {
    auto prune = run(std::make_shared<ZDRStorageCommandPrune>(nullptr, kDomain));
    ASSERT_FALSE(prune->isAckedOK());
    EXPECT_EQ(prune->error()->code(), kZDRStorageErrorFailure);
    auto large = makeResource(8, ZDRIdent::keyClass(), 1, 8, std::nullopt, {},
                              std::make_shared<ZDRValueClass>("ZDRRLargeObjectRef", nullptr));
    EXPECT_FALSE(put(large, ident("x"), "ref")->isAckedOK());
}

namespace {
// A record class that reads only records starting with "ok".
class Checked : public ZDRSerializable {
public:
    explicit Checked(ZDRReader& reader) {
        auto all = reader.readAllBytes();
        if (all.size() < 2 || all.view().substr(0, 2) != "ok") throw std::runtime_error("not a checked record");
    }
    void writeToWriter(ZDRWriter&) const override {}
};
}  // namespace

TEST_F(TCKVStoreTest, AnUnreadableRecordOfAFetchedResourceIsRemovedOnceSoThatItIsFetchedAgain) {
    // Mended fault: a garbled picture record was logged by the decoder on every use and never fetched again.
    auto fetched = makeResource(9, ZDRIdent32::keyClass(), 1, 9, std::nullopt,
                                [](ZDRResource& r) { r.setURL("http://127.0.0.1:1/pictures?id="); },
                                ZDRValueClass::of<Checked>("Checked"));
    ASSERT_TRUE(put(fetched, id32(1), "ok, a picture")->isAckedOK());
    ASSERT_TRUE(put(fetched, id32(2), "garbage")->isAckedOK());
    EXPECT_EQ(get(fetched, id32(1)), "ok, a picture");
    testsupport::LogCapture log;
    auto load = run(std::make_shared<ZDRStorageCommandLoad>(id32(2), kDomain, fetched));
    ASSERT_FALSE(load->isAckedOK());
    EXPECT_EQ(load->error()->code(), kZDRStorageErrorNotFound);  // so the main store fetches it
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("not a checked record"), std::string::npos) << log.lines()[0];
    // The same bad bytes fetched again are answered as they are: once a run, not for ever.
    ASSERT_TRUE(put(fetched, id32(2), "garbage")->isAckedOK());
    EXPECT_EQ(get(fetched, id32(2)), "garbage");
    EXPECT_EQ(log.lines().size(), 1u);
}

namespace {
// Counts its readings, to show how often a record was decoded.
class CountedRead : public ZDRSerializable {
public:
    static inline int reads = 0;
    explicit CountedRead(ZDRReader& reader) : bytes(reader.readAllBytes().view()) { ++reads; }
    void writeToWriter(ZDRWriter&) const override {}
    std::string bytes;
};
}  // namespace

TEST_F(TCKVStoreTest, AReadableRecordOfAFetchedResourceComesWithTheObjectItsCheckRead) {
    // The store reads a fetched resource's record to see that it is sound; the caller takes that object instead
    // of decoding the same bytes a second time.
    auto fetched = makeResource(9, ZDRIdent32::keyClass(), 1, 9, std::nullopt,
                                [](ZDRResource& r) { r.setURL("http://127.0.0.1:1/pictures?id="); },
                                ZDRValueClass::of<CountedRead>("CountedRead"));
    ASSERT_TRUE(put(fetched, id32(1), "a picture")->isAckedOK());
    CountedRead::reads = 0;
    auto load = run(std::make_shared<ZDRStorageCommandLoad>(id32(1), kDomain, fetched));
    ASSERT_TRUE(load->isAckedOK());
    EXPECT_EQ(CountedRead::reads, 1);
    auto object = std::dynamic_pointer_cast<CountedRead>(load->takeDecoded());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->bytes, "a picture");
    EXPECT_FALSE(load->takeDecoded());  // taken once: no two callers share one object
    // A resource not fetched from an address is not checked, so the caller decodes it.
    auto local = makeResource(10, ZDRIdent32::keyClass(), 1, 10, std::nullopt, {},
                              ZDRValueClass::of<CountedRead>("CountedRead"));
    ASSERT_TRUE(put(local, id32(1), "local")->isAckedOK());
    auto plain = run(std::make_shared<ZDRStorageCommandLoad>(id32(1), kDomain, local));
    ASSERT_TRUE(plain->isAckedOK());
    EXPECT_FALSE(plain->takeDecoded());
    EXPECT_EQ(CountedRead::reads, 1);
}

// Mended fault: a store's file deleted while the store had it open (by hand, a cleaning tool, its folder removed, a folder put in its place)
// took every record with it when the store closed, those written before the deletion and those written after; the
// next start told the user of the loss. The store writes the file back from the one it has open, at its first
// command once the file check's interval has passed, or when it closes.
TEST_F(TCKVStoreTest, AFileDeletedWhileOpenIsWrittenBackWithEveryRecord) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    const struct {
        const char* name;
        fs::path removed;
        bool writeAfter;  // else the store closes next
        bool folderInItsPlace = false;
    } cases[] = {
        {"the file, then a write", file, true},
        {"the domain's folder, then a write", file.parent_path().parent_path(), true},
        {"the file, then the store closes", file, false},
        {"the file replaced by a folder, then a write", file, true, true},
        {"the file replaced by a folder, then the store closes", file, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stop();
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        ZDRDomainRepair::forgetDeviceDataLosses();
        start();
        ASSERT_TRUE(put(numeric, id32(1), "before")->isAckedOK());
        fs::remove_all(c.removed);
        if (c.folderInItsPlace) fs::create_directories(file / "inside");
        testsupport::LogCapture log;
        if (c.writeAfter) {
            ASSERT_TRUE(put(numeric, id32(2), "after")->isAckedOK());  // into the open file, unchecked
            EXPECT_FALSE(fs::is_regular_file(file));
            fileClock.passInterval();
            EXPECT_EQ(get(numeric, id32(2)), "after");  // checked: written back first
            EXPECT_TRUE(fs::is_regular_file(file));
        }
        stop();
        size_t named = 0;
        for (const auto& line : log.lines()) named += line.find("deleted while open; written back") != std::string::npos;
        EXPECT_EQ(named, 1u) << testing::PrintToString(log.lines());
        if (c.folderInItsPlace) {  // set aside, with what it held, and named
            size_t setAside = 0;
            for (const auto& entry : fs::directory_iterator(file.parent_path()))
                setAside += entry.is_directory() && fs::exists(entry.path() / "inside");
            EXPECT_EQ(setAside, 1u);
            const auto lines = log.lines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("moved to") != std::string::npos;
            })) << testing::PrintToString(lines);
        }
        start();
        EXPECT_EQ(get(numeric, id32(1)), "before");
        if (c.writeAfter) {
            EXPECT_EQ(get(numeric, id32(2)), "after");
        }
        EXPECT_TRUE(ZDRDomainRepair::deviceDataLosses().empty());
    }
}

// A file deleted while the sync's transaction is open holds records that are not yet the file's: it is written back
// at the first command after the transaction ends, whatever the file check's interval.
TEST_F(TCKVStoreTest, AFileDeletedDuringATransactionIsWrittenBackAfterIt) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    for (uint32_t end : {kZDRStorageCommandTransactionCommit, kZDRStorageCommandTransactionRollback}) {
        SCOPED_TRACE(end == kZDRStorageCommandTransactionCommit ? "commit" : "rollback");
        startEmptyWith(1, "before ");
        ASSERT_TRUE(transaction(kZDRStorageCommandTransactionBegin, numeric)->isAckedOK());
        ASSERT_TRUE(put(numeric, id32(2), "in the transaction", false)->isAckedOK());
        fs::remove(file);
        fileClock.passInterval();
        EXPECT_EQ(get(numeric, id32(1)), "before 1");
        EXPECT_FALSE(fs::exists(file));  // not while the transaction is open
        ASSERT_TRUE(transaction(end, numeric)->isAckedOK());
        EXPECT_EQ(get(numeric, id32(1)), "before 1");
        EXPECT_TRUE(fs::is_regular_file(file));
        stop();
        start();
        EXPECT_EQ(get(numeric, id32(2)),
                  end == kZDRStorageCommandTransactionCommit ? std::optional<std::string>("in the transaction")
                                                             : std::nullopt);
    }
}

// A file deleted while open that cannot be written back (no room) is named once; the store works on with the
// file it has open, and writes it back once there is room.
TEST_F(TCKVStoreTest, AFileDeletedWhileOpenIsWrittenBackOnceThereIsRoom) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    ASSERT_TRUE(put(numeric, id32(1), "before")->isAckedOK());
    fs::remove(file);
    testsupport::LogCapture log;
    *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
    for (int check = 0; check < 2; ++check) {
        fileClock.passInterval();
        EXPECT_EQ(get(numeric, id32(1)), "before");
    }
    *ZDRHashDatabase::reservationHook() = nullptr;
    EXPECT_FALSE(fs::exists(file));
    size_t refused = 0;
    for (const auto& line : log.lines()) refused += line.find("cannot be written back") != std::string::npos;
    EXPECT_EQ(refused, 1u) << testing::PrintToString(log.lines());
    ASSERT_TRUE(put(numeric, id32(2), "after")->isAckedOK());
    stop();
    start();
    EXPECT_EQ(get(numeric, id32(1)), "before");
    EXPECT_EQ(get(numeric, id32(2)), "after");
}

// Mended fault: a write of the device's own data (a basket line, a list) that the full disk refused closed the
// store and left it refusing every later write until a sync's transaction began, which never comes for data that is
// not synced: once room came, the basket and lists could not be changed for the rest of the run. The refused write
// names the full disk, what was stored stays, and the same write goes through once there is room; a bulk store
// alike.
TEST_F(TCKVStoreTest, AWriteRefusedForAFullDiskGoesThroughOnceThereIsRoom) {
    ASSERT_TRUE(put(numeric, id32(1), "stored before")->isAckedOK());
    struct Write {
        const char* name;
        std::function<std::shared_ptr<ZDRStorageCommand>()> make;
    };
    const std::string large(1 << 20, 'x');  // makes the file longer, which needs room
    const Write writes[] = {
        {"store", [&] { return put(numeric, id32(2), large); }},
        {"bulk store", [&] {
             ZDRDataByKey data;
             data.set(id32(3), bytes(large));
             auto bulk = std::make_shared<ZDRStorageCommandStoreBulk>(std::move(data), kDomain, numeric);
             bulk->setAutocommit(true);
             return run(bulk);
         }},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.name);
        {
            testsupport::LogCapture quiet;
            *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
            auto refused = write.make();
            ASSERT_FALSE(refused->isAckedOK());
            EXPECT_TRUE(isDiskFull(refused->error())) << refused->error()->message();
            EXPECT_EQ(get(numeric, id32(1)), "stored before");  // still read while the disk is full
            *ZDRHashDatabase::reservationHook() = nullptr;
        }
        EXPECT_EQ(get(numeric, id32(1)), "stored before");
        auto again = write.make();
        EXPECT_TRUE(again->isAckedOK()) << again->error()->message();
        EXPECT_TRUE(erase(1)->isAckedOK());
        ASSERT_TRUE(put(numeric, id32(1), "stored before")->isAckedOK());
    }
    stop();
    start();
    EXPECT_EQ(get(numeric, id32(1)), "stored before");
    EXPECT_EQ(get(numeric, id32(2)), large);
    EXPECT_EQ(get(numeric, id32(3)), large);
}

// A user's change made while the sync's transaction is open, and then a write of the sync refused by a full disk,
// which closes the store and rolls the transaction back: the user's change stays, on the disk too.
TEST_F(TCKVStoreTest, AUsersChangeOutlivesTheSyncsTransactionClosedByAFullDisk) {
    ASSERT_TRUE(put(numeric, id32(1), "stored before")->isAckedOK());
    ASSERT_TRUE(transaction(kZDRStorageCommandTransactionBegin, numeric)->isAckedOK());
    ASSERT_TRUE(put(numeric, id32(2), "from the sync", false)->isAckedOK());
    ASSERT_TRUE(put(numeric, id32(3), "the user's")->isAckedOK());
    {
        testsupport::LogCapture quiet;
        *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
        auto refused = put(numeric, id32(4), std::string(1 << 20, 'x'), false);
        *ZDRHashDatabase::reservationHook() = nullptr;
        ASSERT_FALSE(refused->isAckedOK());
        EXPECT_TRUE(isDiskFull(refused->error()));
    }
    EXPECT_TRUE(transaction(kZDRStorageCommandTransactionRollback, numeric)->isAckedOK());
    EXPECT_EQ(get(numeric, id32(1)), "stored before");
    EXPECT_EQ(get(numeric, id32(2)), std::nullopt);
    EXPECT_EQ(get(numeric, id32(3)), "the user's");
    stop();
    start();
    EXPECT_EQ(get(numeric, id32(3)), "the user's");
}

// A synced domain's store deleted while open is not written back (its sync state and search index are gone as often
// as not, and a catalogue back without them would be neither synced again nor searchable): its domain is marked
// for a full sync, which brings every record back.
TEST_F(TCKVStoreTest, ASyncedStoreDeletedWhileOpenMarksItsDomainForAFullSync) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    const fs::path state = paths->syncStatePathForDomain(kDomain);
    stop();
    fs::create_directories(state.parent_path());
    std::ofstream(state, std::ios::binary) << std::string(16, '\0');
    start();
    ASSERT_TRUE(put(numeric, id32(1), "synced")->isAckedOK());
    fs::remove(file);
    testsupport::LogCapture log;
    fileClock.passInterval();
    EXPECT_EQ(get(numeric, id32(1)), "synced");
    stop();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(state.string() + ".full"));
    size_t named = 0;
    for (const auto& line : log.lines()) named += line.find("deleted while open; the domain's next sync is a full one") != std::string::npos;
    EXPECT_EQ(named, 1u) << testing::PrintToString(log.lines());
}

// Mended fault: the app ended while it wrote back a file deleted while open (after its copy "<file>.back" was whole,
// before it was renamed into place) and the next start found no file: it made an empty store, told the user the
// records were lost, and left the copy that held every one of them unused for ever. A whole copy is now put in
// place before the store opens; one cut off part way, or one beside a store made since, is set aside and never
// opened.
TEST_F(TCKVStoreTest, AWriteBackCutOffByTheEndOfTheAppIsFinishedOrSetAsideAtTheNextStart) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    const fs::path copy = file.string() + ".back";
    auto zero = [&](uint64_t from, uint64_t to) {
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(from));
        const std::string zeros(size_t(to - from), '\0');
        f.write(zeros.data(), std::streamsize(zeros.size()));
    };
    enum class Outcome { CopyPutBack, LossTold, StoreMadeSinceKept };
    const struct {
        const char* name;
        std::function<void()> leave;  // what the ended write-back left, the store closed, from a copy of its file
        Outcome outcome;
    } cases[] = {
        {"a whole copy, no file", [&] { fs::remove(file); }, Outcome::CopyPutBack},
        {"a copy cut off before its header", [&] {
             fs::remove(file);
             zero(0, ZDRHashDatabase::kHeaderBytes);
         }, Outcome::LossTold},
        // Written in order from the start, as an earlier build did: a header, then records, then zeros.
        {"a copy cut off in its records", [&] {
             fs::remove(file);
             // The header's end of what is in use (at 56) and first record (at 64), in the library's byte order:
             // the one that gives numbers within the file.
             const uint64_t size = fs::file_size(copy);
             unsigned char bytes[16] = {};
             std::ifstream(copy, std::ios::binary).seekg(56).read(reinterpret_cast<char*>(bytes), 16);
             auto number = [&](int at) {
                 uint64_t big = 0, little = 0;
                 for (int i = 0; i < 8; ++i) {
                     big = big << 8 | bytes[at + i];
                     little = little << 8 | bytes[at + 7 - i];
                 }
                 return big <= size ? big : little;
             };
             const uint64_t end = number(0), records = number(8);
             ASSERT_LT(records, end);
             ASSERT_LE(end, size);
             zero((records + end) / 2, size);
         }, Outcome::LossTold},
        {"a copy beside a store made since", [] {}, Outcome::StoreMadeSinceKept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startEmptyWith(50, "in the copy ");
        stop();
        fs::copy_file(file, copy);
        c.leave();
        ZDRDomainRepair::forgetDeviceDataLosses();
        start();
        if (c.outcome == Outcome::StoreMadeSinceKept) {
            ASSERT_TRUE(put(numeric, id32(1), "made since")->isAckedOK());
            stop();
            start();
        }
        for (uint32_t id : {1u, 2u, 50u}) {
            SCOPED_TRACE(id);
            const std::string inTheCopy = "in the copy " + std::to_string(id);
            switch (c.outcome) {
                case Outcome::CopyPutBack: EXPECT_EQ(get(numeric, id32(id)), inTheCopy); break;
                case Outcome::LossTold: EXPECT_EQ(get(numeric, id32(id)), std::nullopt); break;
                case Outcome::StoreMadeSinceKept:
                    EXPECT_EQ(get(numeric, id32(id)), id == 1 ? "made since" : inTheCopy);
                    break;
            }
        }
        EXPECT_EQ(ZDRDomainRepair::deviceDataLosses().size(), c.outcome == Outcome::LossTold ? 1u : 0u);
        EXPECT_FALSE(fs::exists(copy));
        size_t aside = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            aside += entry.path().filename().string().rfind("1.dat.back.damaged-", 0) == 0;
        EXPECT_EQ(aside, c.outcome == Outcome::CopyPutBack ? 0u : 1u);
    }
}

// Mended fault: a store's file cut short while the store had it open (by another program, a disk tool) ended the
// process with SIGBUS at the first read of the part cut off, and at every start after that read the same record.
// The store sees the cut before a command once the file check's interval has passed; a command that meets the part
// cut off before that fails instead of ending the process. Either way the file is set aside as damaged, the loss of
// the device's own data told, and an empty store takes its place.
TEST_F(TCKVStoreTest, AFileCutShortWhileOpenIsSetAsideWithoutACrash) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    enum class Next { CheckedRead, ReadMeetingTheCut, Close };
    const struct {
        const char* name;
        std::function<uint64_t(uint64_t)> cutTo;
        Next next;
    } cases[] = {
        {"to half, then a read after the check", [](uint64_t size) { return size / 2; }, Next::CheckedRead},
        {"to nothing, then a read after the check", [](uint64_t) { return uint64_t(0); }, Next::CheckedRead},
        {"to half, then a read before the check", [](uint64_t size) { return size / 2; }, Next::ReadMeetingTheCut},
        {"to nothing, then a read before the check", [](uint64_t) { return uint64_t(0); }, Next::ReadMeetingTheCut},
        {"to half, then the store closes", [](uint64_t size) { return size / 2; }, Next::Close},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startEmptyWith(2000, "value ");
        ZDRDomainRepair::forgetDeviceDataLosses();
        fs::resize_file(file, c.cutTo(fs::file_size(file)));
        testsupport::LogCapture log;
        if (c.next != Next::Close) {
            if (c.next == Next::CheckedRead) fileClock.passInterval();
            // Set aside before the read (the empty store then has no such record), or by the read that met the cut.
            auto first = run(std::make_shared<ZDRStorageCommandLoad>(id32(1000), kDomain, numeric));
            ASSERT_FALSE(first->isAckedOK());
            EXPECT_EQ(first->error()->code(),
                      c.next == Next::CheckedRead ? kZDRStorageErrorNotFound : kZDRStorageErrorFailure);
            for (uint32_t id = 1; id <= 2000; id += 37) {
                EXPECT_EQ(get(numeric, id32(id)), std::nullopt);
            }
            ASSERT_TRUE(put(numeric, id32(1), "after")->isAckedOK());
        }
        stop();
        size_t named = 0;
        for (const auto& line : log.lines()) named += line.find("cut short while open") != std::string::npos;
        EXPECT_EQ(named, 1u) << testing::PrintToString(log.lines());
        EXPECT_EQ(ZDRDomainRepair::deviceDataLosses().size(), 1u);
        start();
        EXPECT_EQ(get(numeric, id32(1)), c.next == Next::Close ? std::nullopt : std::optional<std::string>("after"));
        EXPECT_EQ(get(numeric, id32(1999)), std::nullopt);
    }
}

// Mended fault: a store of the device's own data cut short between runs by only 20 bytes lost every record: set
// aside, a new empty store began. Its whole records now come back in the new store, equal to what was stored; only
// the record cut off is lost and told (as a partial loss), and the copy set aside stays as it was. A synced domain's
// store is only set aside, as before: its next, full sync brings it back.
TEST_F(TCKVStoreTest, AStoreOfTheDevicesOwnDataCutShortKeepsItsWholeRecords) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    for (const bool synced : {false, true}) {
        SCOPED_TRACE(synced ? "a synced domain" : "the device's own data");
        startEmptyWith(30, "list ");
        ASSERT_TRUE(put(numeric, id32(31), std::string(200, 'x'))->isAckedOK());  // the last record, cut off below
        stop();
        if (synced) {
            fs::create_directories(fs::path(paths->syncStatePathForDomain(kDomain)).parent_path());
            std::ofstream(paths->syncStatePathForDomain(kDomain), std::ios::binary) << std::string(16, '\0');
        }
        fs::resize_file(file, fs::file_size(file) - 20);
        const auto cutSize = fs::file_size(file);
        testsupport::LogCapture log;
        start();
        for (uint32_t id = 1; id <= 30; ++id) {
            EXPECT_EQ(get(numeric, id32(id)), synced ? std::nullopt : std::optional<std::string>("list " + std::to_string(id)))
                << id;
        }
        EXPECT_EQ(get(numeric, id32(31)), std::nullopt);
        const auto losses = ZDRDomainRepair::deviceDataLosses();
        if (synced) {
            EXPECT_TRUE(losses.empty());
        } else {
            ASSERT_EQ(losses.size(), 1u);
            EXPECT_TRUE(losses[0].partly);
            size_t told = 0;
            for (const auto& line : log.lines()) told += line.find("30 whole records kept, 1 lost") != std::string::npos;
            EXPECT_EQ(told, 1u) << testing::PrintToString(log.lines());
        }
        // The copy set aside is kept as it was.
        size_t asideAsItWas = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            asideAsItWas += entry.path().filename().string().rfind("1.dat.damaged-", 0) == 0 &&
                            fs::file_size(entry.path()) == cutSize;
        EXPECT_EQ(asideAsItWas, 1u);
        // The new store works on.
        ASSERT_TRUE(put(numeric, id32(32), "after")->isAckedOK());
        stop();
        start();
        EXPECT_EQ(get(numeric, id32(32)), "after");
        EXPECT_EQ(get(numeric, id32(2)), synced ? std::nullopt : std::optional<std::string>("list 2"));
    }
}

// Mended fault: a damaged store of the device's own data that could not be moved aside (a full disk can refuse even
// the rename) was deleted, every record with it, and a new empty store took its name. It now stays as it is, unopened
// for the rest of the run, its commands failing and naming it, nothing told lost; the next start with the way clear
// salvages it as usual.
TEST_F(TCKVStoreTest, ADamagedStoreOfTheDevicesOwnDataThatCannotBeMovedAsideIsKeptInPlace) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    startEmptyWith(30, "list ");
    ASSERT_TRUE(put(numeric, id32(31), std::string(200, 'x'))->isAckedOK());  // the last record, cut off below
    stop();
    fs::resize_file(file, fs::file_size(file) - 20);
    const auto cutSize = fs::file_size(file);
    // Every name the move could take in the next seconds is a folder, which a file cannot be renamed over.
    std::vector<fs::path> blocking;
    const auto now = std::time(nullptr);
    for (auto second = now - 1; second <= now + 9; ++second)
        for (int n = 0; n < 100; ++n)
            blocking.push_back(file.string() + ".damaged-" + std::to_string(second) + (n ? "-" + std::to_string(n) : ""));
    for (const auto& path : blocking) fs::create_directory(path);
    ZDRDomainRepair::forgetDeviceDataLosses();
    {
        testsupport::LogCapture log;
        start();
        auto load = run(std::make_shared<ZDRStorageCommandLoad>(id32(1), kDomain, numeric));
        ASSERT_FALSE(load->isAckedOK());
        EXPECT_NE(load->error()->code(), kZDRStorageErrorNotFound);
        auto write = put(numeric, id32(32), "refused");
        ASSERT_FALSE(write->isAckedOK());
        EXPECT_NE(write->error()->message().find("kept in place"), std::string::npos) << write->error()->message();
        EXPECT_TRUE(log.contains("cannot be moved aside")) << testing::PrintToString(log.lines());
        stop();
    }
    EXPECT_EQ(fs::file_size(file), cutSize);
    EXPECT_TRUE(ZDRDomainRepair::deviceDataLosses().empty());
    for (const auto& path : blocking) fs::remove(path);

    start();
    for (uint32_t id = 1; id <= 30; ++id) EXPECT_EQ(get(numeric, id32(id)), "list " + std::to_string(id)) << id;
    EXPECT_EQ(get(numeric, id32(32)), std::nullopt);
}

// Mended faults: a damaged store of the device's own data told nothing when the header it was salvaged from counted
// no more records than were kept (written before the last record, as a crash can leave it); a record damaged in
// the middle lost every record after it; and a transaction cut off by the end of the app whose log was cut too (a
// full disk, a power cut) was rolled back by the library only in part, which opened the store with the unfinished
// transaction's records among the committed ones and lost some of those silently. Now every whole record the user
// stored is back, equal to what was stored, none of an unfinished transaction stays, and the loss is told as partial.
TEST_F(TCKVStoreTest, ADamagedStoreOfTheDevicesOwnDataKeepsEveryWholeRecordAndTellsTheLoss) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    auto overwrite = [&](const fs::path& path, uint64_t at, const std::string& bytes) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(at));
        f.write(bytes.data(), std::streamsize(bytes.size()));
    };
    auto contents = [&](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const struct {
        const char* name;
        std::function<void()> damage;  // of the closed store holding "list 1" to "list 30"
        std::set<uint32_t> lost;
    } cases[] = {
        {"the last record cut off, the header counting one record fewer",
         [&] {
             std::string count = contents(file).substr(48, 8);  // the record count, in the library's byte order
             const bool bigEndian = count[7] == 30;
             count[bigEndian ? 7 : 0] = 29;
             overwrite(file, 48, count);
             fs::resize_file(file, contents(file).rfind("list 30") + 3);
         },
         {30}},
        {"a record in the middle damaged, the last cut off",
         [&] {
             // The key's last byte, just before the write time and the value: the record no longer matches its key.
             overwrite(file, contents(file).find("list 15") - 5, "\x55");
             fs::resize_file(file, contents(file).rfind("list 30") + 3);
         },
         {15, 30}},
        {"a transaction left open with its log cut off",
         [&] {
             // The state a kill leaves in a transaction: the file and its log as they are while it is open.
             std::unique_ptr<ZDRHashDatabase> db;
             ASSERT_EQ(ZDRHashDatabase::open(file, ZDRTCKVStore::tuningFor(ZDRStorageDescriptor::RecordSize::Small), db),
                       ZDRHashDatabase::OpenResult::Opened);
             ASSERT_TRUE(db->transactionBegin());
             for (int i = 0; i < 20; ++i) ASSERT_TRUE(db->put("uncommitted " + std::to_string(i), std::string(50, 'u')));
             fs::copy_file(file, file.string() + ".kill");
             fs::copy_file(file.string() + ".wal", file.string() + ".wal.kill");
             db.reset();
             fs::rename(file.string() + ".kill", file);
             fs::rename(file.string() + ".wal.kill", file.string() + ".wal");
             fs::resize_file(file.string() + ".wal", fs::file_size(file.string() + ".wal") - 10);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startEmptyWith(30, "list ");
        stop();
        c.damage();
        ZDRDomainRepair::forgetDeviceDataLosses();
        start();
        for (uint32_t id = 1; id <= 30; ++id) {
            EXPECT_EQ(get(numeric, id32(id)),
                      c.lost.count(id) ? std::nullopt : std::optional<std::string>("list " + std::to_string(id)))
                << id;
        }
        stop();
        // Nothing else in the store: no record of the unfinished transaction.
        std::unique_ptr<ZDRHashDatabase> db;
        ASSERT_EQ(ZDRHashDatabase::open(file, ZDRTCKVStore::tuningFor(ZDRStorageDescriptor::RecordSize::Small), db),
                  ZDRHashDatabase::OpenResult::Opened);
        size_t records = 0;
        EXPECT_TRUE(db->forEachKey([&](std::string_view) { return ++records, true; }));
        EXPECT_EQ(records, 30 - c.lost.size());
        db.reset();
        const auto losses = ZDRDomainRepair::deviceDataLosses();
        ASSERT_EQ(losses.size(), 1u);
        EXPECT_TRUE(losses[0].partly);
    }
}

// Mended fault: a store of the device's own data found damaged while the disk was full could not have its salvage
// written; the copy set aside held every whole record, but the user was told they were lost, and they never came
// back once there was room. The copy is now kept under a name that marks it (a kill cannot lose the mark), the user
// is told the records are kept, and the store's first opening in a later run with room brings them back: records
// stored since stay as they are, nothing is doubled, and the copy is set aside like any other once it is in.
TEST_F(TCKVStoreTest, ASalvageThatCannotBeWrittenIsBroughtBackAtALaterStart) {
    namespace fs = std::filesystem;
    using Records = ZDRDomainRepair::DeviceDataLoss::Records;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    auto copiesNamed = [&](const std::string& infix) {
        size_t copies = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            const std::string name = entry.path().filename().string();
            copies += name.rfind("1.dat" + infix, 0) == 0 && entry.path().extension() != ".wal";
        }
        return copies;
    };
    auto withoutRoom = [](bool full) {
        if (full) *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
        else *ZDRHashDatabase::reservationHook() = nullptr;
    };
    startEmptyWith(30, "list ");
    ASSERT_TRUE(put(numeric, id32(31), std::string(200, 'x'))->isAckedOK());  // the last record, cut off below
    stop();
    fs::resize_file(file, fs::file_size(file) - 20);
    ZDRDomainRepair::forgetDeviceDataLosses();
    {
        testsupport::LogCapture log;
        withoutRoom(true);
        start();
        EXPECT_EQ(get(numeric, id32(2)), std::nullopt);  // not yet back
        withoutRoom(false);
        const auto losses = ZDRDomainRepair::deviceDataLosses();
        ASSERT_EQ(losses.size(), 1u) << testing::PrintToString(log.lines());
        EXPECT_EQ(losses[0].records, Records::KeptAside);
        EXPECT_EQ(copiesNamed(".unsalvaged-"), 1u);
    }
    // Room again in the same run: the user changes one of the records kept aside and adds one.
    ASSERT_TRUE(put(numeric, id32(1), "changed since")->isAckedOK());
    ASSERT_TRUE(put(numeric, id32(40), "new since")->isAckedOK());
    stop();
    // A start still without room leaves the copy for a later one, telling nothing more.
    withoutRoom(true);
    start();
    EXPECT_EQ(get(numeric, id32(2)), std::nullopt);
    withoutRoom(false);
    EXPECT_EQ(get(numeric, id32(40)), "new since");
    EXPECT_TRUE(ZDRDomainRepair::deviceDataLosses().empty());
    EXPECT_EQ(copiesNamed(".unsalvaged-"), 1u);
    stop();
    start();
    EXPECT_EQ(get(numeric, id32(1)), "changed since");
    for (uint32_t id = 2; id <= 30; ++id) {
        EXPECT_EQ(get(numeric, id32(id)), "list " + std::to_string(id)) << id;
    }
    EXPECT_EQ(get(numeric, id32(31)), std::nullopt);  // cut off: lost, and told so
    EXPECT_EQ(get(numeric, id32(40)), "new since");
    auto losses = ZDRDomainRepair::deviceDataLosses();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].records, Records::Lost);
    EXPECT_TRUE(losses[0].partly);
    EXPECT_EQ(copiesNamed(".unsalvaged-"), 0u);
    EXPECT_EQ(copiesNamed(".damaged-"), 1u);
    // Once only: the next start brings nothing back again and tells nothing.
    stop();
    start();
    EXPECT_TRUE(ZDRDomainRepair::deviceDataLosses().empty());
    EXPECT_EQ(allKeys(numeric).size(), 31u);
}

// A copy kept aside whose records are all whole is told as brought back; one that gives no record (its header
// damaged since, or a stray file of that name) is logged, set aside as a damaged copy and never tried again; the older
// damaged copy kept for inspection stays. Mended fault: such a copy was dropped without a word, although the user had
// been told its records were kept and would come back: it is told as lost.
TEST_F(TCKVStoreTest, ACopyKeptAsideIsToldBackOrLostOnce) {
    namespace fs = std::filesystem;
    using Records = ZDRDomainRepair::DeviceDataLoss::Records;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    const std::string kept = file.string() + ".unsalvaged-1000";
    const std::string older = file.string() + ".damaged-5";
    const struct {
        const char* name;
        bool headerDamaged;
        std::optional<Records> told;
    } cases[] = {{"every record whole", false, Records::BroughtBack}, {"its header damaged", true, Records::Lost}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startEmptyWith(10, "list ");
        stop();
        fs::rename(file, kept);
        if (c.headerDamaged) std::fstream(kept, std::ios::in | std::ios::out | std::ios::binary) << std::string(256, '\0');
        std::ofstream(older) << "an older damaged copy";
        ZDRDomainRepair::forgetDeviceDataLosses();
        start();
        ASSERT_TRUE(put(numeric, id32(3), "stored since")->isAckedOK());
        EXPECT_EQ(get(numeric, id32(3)), "stored since");
        EXPECT_EQ(get(numeric, id32(4)), c.headerDamaged ? std::nullopt : std::optional<std::string>("list 4"));
        auto losses = ZDRDomainRepair::deviceDataLosses();
        ASSERT_EQ(losses.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(losses[0].records, *c.told);
            EXPECT_FALSE(losses[0].partly);
        }
        EXPECT_EQ(fs::exists(older), c.headerDamaged);
        fs::remove(older);
        EXPECT_FALSE(fs::exists(kept));
        stop();
        start();
        EXPECT_EQ(allKeys(numeric).size(), c.headerDamaged ? 1u : 10u);
        EXPECT_TRUE(ZDRDomainRepair::deviceDataLosses().empty());
    }
}

// Mended fault: an older copy kept aside waited while the opening that was to merge it found the store damaged
// again without room for its salvage, and kept a newer copy. The older copy was merged at once and the newer one a
// run later, where the records already back (the older values) stayed: a change the user made between the two was
// lost. Every copy waiting at the merge is now merged, the newest first.
TEST_F(TCKVStoreTest, ACopyKeptAtTheOpeningThatMergesAnOlderOneWinsOverIt) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    startEmptyWith(10, "old ");
    stop();
    cutTheEnd(file);
    *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
    start();
    EXPECT_EQ(get(numeric, id32(2)), std::nullopt);  // kept aside: the older copy
    *ZDRHashDatabase::reservationHook() = nullptr;
    ASSERT_TRUE(put(numeric, id32(1), "newer")->isAckedOK());
    ASSERT_TRUE(put(numeric, id32(50), "fifty")->isAckedOK());
    ASSERT_TRUE(put(numeric, id32(51), "the last, cut off below")->isAckedOK());
    stop();
    // The older copy named as if kept long ago, so that the two names sort by age whatever the clock says.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind("1.dat.unsalvaged-", 0) == 0)
            fs::rename(entry.path(), file.string() + ".unsalvaged-1000");
    startAfterARunWithoutRoomForTheSalvage(file);
    EXPECT_EQ(get(numeric, id32(1)), "newer");
    EXPECT_EQ(get(numeric, id32(2)), "old 2");
    EXPECT_EQ(get(numeric, id32(50)), "fifty");
}

// Mended fault: two copies kept aside within one second got one name, and the second rename silently replaced the
// first copy, with every record only it held. Copies of other records wait under every name the keep below may
// take (its set-aside time, give or take); each is brought back with the one kept.
TEST_F(TCKVStoreTest, ACopyKeptInTheSecondOfAnotherIsBroughtBackWithIt) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    const std::time_t now = std::time(nullptr);
    const std::time_t seconds[] = {now - 1, now, now + 1, now + 2, now + 3};
    std::vector<std::string> held;  // outside the store's folder, which each run below begins empty
    for (size_t i = 0; i < std::size(seconds); ++i) {
        startEmptyWith(0, "");
        ASSERT_TRUE(put(numeric, id32(uint32_t(60 + i)), "waiting " + std::to_string(i))->isAckedOK());
        stop();
        held.push_back(dir.path() + "-held-" + std::to_string(i));
        fs::copy_file(file, held.back(), fs::copy_options::overwrite_existing);
    }
    startEmptyWith(10, "old ");
    stop();
    for (size_t i = 0; i < std::size(seconds); ++i) {
        fs::copy_file(held[i], file.string() + ".unsalvaged-" + std::to_string(seconds[i]));
        fs::remove(held[i]);
    }
    startAfterARunWithoutRoomForTheSalvage(file);
    EXPECT_EQ(get(numeric, id32(2)), "old 2");
    for (size_t i = 0; i < std::size(seconds); ++i)
        EXPECT_EQ(get(numeric, id32(uint32_t(60 + i))), "waiting " + std::to_string(i)) << i;
}

// Mended fault: while a copy kept aside waited, a deletion of the store's file between runs was never told, even
// when the file had been made anew after the keep and held records the copy does not. It is told now; a file not
// opened since the keep (its records are all in the copy) is still not.
TEST_F(TCKVStoreTest, AStoreMadeAnewAfterAKeepAndDeletedIsTold) {
    namespace fs = std::filesystem;
    using Records = ZDRDomainRepair::DeviceDataLoss::Records;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    startEmptyWith(10, "old ");
    stop();
    cutTheEnd(file);
    *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
    start();
    EXPECT_EQ(get(numeric, id32(2)), std::nullopt);
    *ZDRHashDatabase::reservationHook() = nullptr;
    ASSERT_TRUE(put(numeric, id32(50), "stored since")->isAckedOK());
    stop();
    fs::remove(file);
    ZDRDomainRepair::forgetDeviceDataLosses();
    start();
    EXPECT_EQ(get(numeric, id32(2)), "old 2");
    EXPECT_EQ(get(numeric, id32(50)), std::nullopt);
    const auto losses = ZDRDomainRepair::deviceDataLosses();
    EXPECT_TRUE(std::any_of(losses.begin(), losses.end(), [](const auto& loss) {
        return loss.records == Records::Lost && !loss.partly;
    })) << losses.size();
    // Kept at the close, never opened again (its file gone under the copy's name): it loses nothing the copy does
    // not hold.
    stop();
    fs::rename(file, file.string() + ".unsalvaged-1000");
    ZDRDomainRepair::forgetDeviceDataLosses();
    start();
    EXPECT_EQ(get(numeric, id32(2)), "old 2");
    for (const auto& loss : ZDRDomainRepair::deviceDataLosses()) EXPECT_NE(loss.records, Records::Lost);
}

// Mended fault: a copy merged into the store was retired (renamed, its folder flushed) while the merged records
// were not yet on the disk: a power cut then left neither. A store that cannot be flushed keeps the copy waiting;
// the next start merges it again (adding nothing twice), and retires and tells it then.
TEST_F(TCKVStoreTest, AMergedCopyWaitsUntilTheStoreIsOnTheDisk) {
    namespace fs = std::filesystem;
    using Records = ZDRDomainRepair::DeviceDataLoss::Records;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    const std::string kept = file.string() + ".unsalvaged-1000";
    startEmptyWith(10, "list ");
    stop();
    fs::rename(file, kept);
    std::vector<std::string> flushed;
    *ZDRTCKVStore::mergeFlushHook() = [&](const std::string& path) { return flushed.push_back(path), EIO; };
    ZDRDomainRepair::forgetDeviceDataLosses();
    start();
    EXPECT_EQ(get(numeric, id32(4)), "list 4");
    *ZDRTCKVStore::mergeFlushHook() = nullptr;
    EXPECT_EQ(flushed, std::vector<std::string>{file.string()});
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(ZDRDomainRepair::deviceDataLosses().empty());
    stop();
    start();
    EXPECT_EQ(allKeys(numeric).size(), 10u);
    EXPECT_FALSE(fs::exists(kept));
    const auto losses = ZDRDomainRepair::deviceDataLosses();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].records, Records::BroughtBack);
}

// Mended fault: a record deleted while a copy kept aside waited came back with the copy. The user re-added an
// article kept in the copy, ordered it and had its basket line removed; the next start with room brought the old
// line back (a second order of it one tap away). The keys deleted while copies wait are now remembered beside the
// store, before the deletion is answered, and the merge leaves them out: a line deleted that the store never held
// again (the basket in memory still showed it), one re-added and deleted, and one deleted, then stored again (the
// stored one stays), also when the record of them is removed while the store is open (written anew at the next
// deletion, or as the store closes). The remembered deletions go with the last copy.
TEST_F(TCKVStoreTest, ARecordDeletedWhileACopyWaitsStaysDeleted) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    startWithACopyKeptAside(file);
    ASSERT_TRUE(erase(2)->isAckedOK());
    ASSERT_TRUE(put(numeric, id32(3), "re-added")->isAckedOK());
    ASSERT_TRUE(erase(3)->isAckedOK());
    ASSERT_TRUE(erase(4)->isAckedOK());
    ASSERT_TRUE(put(numeric, id32(4), "stored again")->isAckedOK());
    // The record of deletions removed while the store is open: the next deletion writes it anew, whole.
    ASSERT_TRUE(fs::remove(file.string() + ".opened-since-kept"));
    ASSERT_TRUE(erase(9)->isAckedOK());
    // Removed again, and no deletion after it: written anew as the store closes.
    ASSERT_TRUE(fs::remove(file.string() + ".opened-since-kept"));
    stop();
    start();
    EXPECT_EQ(get(numeric, id32(1)), "old 1");
    EXPECT_EQ(get(numeric, id32(2)), std::nullopt);
    EXPECT_EQ(get(numeric, id32(3)), std::nullopt);
    EXPECT_EQ(get(numeric, id32(4)), "stored again");
    for (uint32_t id = 5; id <= 10; ++id)
        EXPECT_EQ(get(numeric, id32(id)), id == 9 ? std::nullopt : std::optional<std::string>("old " + std::to_string(id)))
            << id;
    EXPECT_FALSE(fs::exists(file.string() + ".opened-since-kept"));
    // With the copy gone nothing is remembered: a deletion now leaves nothing beside the store.
    ASSERT_TRUE(erase(5)->isAckedOK());
    EXPECT_FALSE(fs::exists(file.string() + ".opened-since-kept"));
}

// Two copies waiting: a record deleted after the first keep and stored again before the second stays as stored
// again (from the second copy, the store having lost it with the second damage), one deleted only is not brought
// back by the first copy, and a merge that cannot be written meanwhile forgets nothing.
TEST_F(TCKVStoreTest, DeletionsSinceAKeepHoldForEveryCopyWaiting) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    auto withoutRoom = [](bool full) {
        if (full) *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
        else *ZDRHashDatabase::reservationHook() = nullptr;
    };
    startWithACopyKeptAside(file);  // the first copy
    ASSERT_TRUE(erase(2)->isAckedOK());
    ASSERT_TRUE(put(numeric, id32(2), "again")->isAckedOK());
    ASSERT_TRUE(erase(3)->isAckedOK());
    ASSERT_TRUE(put(numeric, id32(32), std::string(200, 'y'))->isAckedOK());  // cut off below
    stop();
    cutTheEnd(file);
    withoutRoom(true);
    start();
    EXPECT_EQ(get(numeric, id32(1)), std::nullopt);  // the second copy kept, nothing merged
    withoutRoom(false);
    stop();
    start();
    EXPECT_EQ(get(numeric, id32(1)), "old 1");
    EXPECT_EQ(get(numeric, id32(2)), "again");
    EXPECT_EQ(get(numeric, id32(3)), std::nullopt);
    EXPECT_EQ(get(numeric, id32(4)), "old 4");
    EXPECT_FALSE(fs::exists(file.string() + ".opened-since-kept"));
}

// A deletion that cannot be remembered while a copy waits (no room for its line) is refused as a full disk, the
// record kept, instead of being answered as done and coming back with the copy.
TEST_F(TCKVStoreTest, ADeletionThatCannotBeRememberedWhileACopyWaitsFails) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    startEmptyWith(10, "old ");
    stop();
    fs::copy_file(file, file.string() + ".unsalvaged-1000");
    *ZDRTCKVStore::mergeFlushHook() = [](const std::string&) { return EIO; };  // the copy keeps waiting
    start();
    EXPECT_EQ(get(numeric, id32(2)), "old 2");
    *ZDRTCKVStore::mergeFlushHook() = nullptr;
    *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
    auto refused = run(std::make_shared<ZDRStorageCommandDelete>(id32(2), kDomain, numeric));
    *ZDRHashDatabase::reservationHook() = nullptr;
    EXPECT_FALSE(refused->isAckedOK());
    EXPECT_TRUE(isDiskFull(refused->error()));
    EXPECT_EQ(get(numeric, id32(2)), "old 2");
    ASSERT_TRUE(run(std::make_shared<ZDRStorageCommandDelete>(id32(2), kDomain, numeric))->isAckedOK());
    stop();
    start();
    EXPECT_EQ(get(numeric, id32(2)), std::nullopt);
    EXPECT_EQ(get(numeric, id32(3)), "old 3");
}

// Mended fault: a bulk store replacing an article's pictures, refused because the deletion of the old ones could not
// be remembered while a copy waits (no room), was told as a general storage failure instead of the full disk.
TEST_F(TCKVStoreTest, ABulkStoreRefusedForItsDeletionIsToldAsAFullDisk) {
    namespace fs = std::filesystem;
    put(images, image("5_w=1"), "small");
    stop();
    const fs::path file = paths->storeFilePathForDomain(kDomain, 3, "3.dat");
    fs::copy_file(file, file.string() + ".unsalvaged-1000");
    *ZDRTCKVStore::mergeFlushHook() = [](const std::string&) { return EIO; };  // the copy keeps waiting
    start();
    EXPECT_EQ(get(images, image("5_w=1")), "small");
    *ZDRTCKVStore::mergeFlushHook() = nullptr;
    ZDRDataByKey data;
    data.set(image("5_w=2"), bytes("big"));
    auto bulk = std::make_shared<ZDRStorageCommandStoreBulk>(std::move(data), kDomain, images);
    bulk->setAutocommit(true);
    bulk->setDeleteVariants(true);
    *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
    run(bulk);
    *ZDRHashDatabase::reservationHook() = nullptr;
    ASSERT_FALSE(bulk->isAckedOK());
    EXPECT_TRUE(isDiskFull(bulk->error())) << bulk->error()->message();
    EXPECT_EQ(allKeys(images), std::vector<std::string>{"5_w=1"});
}

// A record of deletions left beside the store after its copies were brought back (its removal failed) holds
// deletions older than a copy kept later: the first copy to wait starts without it, so a record deleted back then
// and stored again since comes back with the new copy.
TEST_F(TCKVStoreTest, DeletionsLeftFromAnEarlierKeepDoNotHoldForALaterCopy) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    startEmptyWith(10, "list ");
    ASSERT_TRUE(put(numeric, id32(31), std::string(200, 'x'))->isAckedOK());  // the last record, cut off below
    stop();
    std::ofstream(file.string() + ".opened-since-kept") << "-05000000\n";  // the key of 5, deleted long ago
    startAfterARunWithoutRoomForTheSalvage(file);
    EXPECT_EQ(get(numeric, id32(5)), "list 5");
    EXPECT_EQ(get(numeric, id32(6)), "list 6");
}

// A store emptied while a copy waits (the basket emptied after an order) deletes what it held: a record of the copy
// stored again and then emptied stays deleted; the copy's other records, which the emptied store never held since
// (nothing the user saw or ordered), come back.
TEST_F(TCKVStoreTest, AStoreEmptiedWhileACopyWaitsKeepsOutWhatItHeld) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    startWithACopyKeptAside(file);
    ASSERT_TRUE(put(numeric, id32(3), "re-added")->isAckedOK());
    ASSERT_TRUE(put(numeric, id32(50), "new")->isAckedOK());
    ASSERT_TRUE(run(std::make_shared<ZDRStorageCommandDeleteAll>(kDomain, numeric))->isAckedOK());
    stop();
    start();
    EXPECT_EQ(get(numeric, id32(3)), std::nullopt);
    EXPECT_EQ(get(numeric, id32(50)), std::nullopt);
    EXPECT_EQ(get(numeric, id32(2)), "old 2");
    EXPECT_EQ(allKeys(numeric).size(), 9u);  // 1, 2 and 4 to 10 (31 cut off)
}

// Mended fault: a record of deletions removed, damaged or grown past what its reader takes while a copy waited let
// the records deleted since come back with the copy without a word. They still come back (leaving the copy out
// would lose what the user kept), but the user is told that what was deleted since may be back; with the record
// whole, only that the copy is back. A record lost before a merge that fails is made anew marked "?", so the start
// that finally merges still knows.
TEST_F(TCKVStoreTest, CopiesBackWithoutTheirDeletionsKnownAreToldSo) {
    namespace fs = std::filesystem;
    using Records = ZDRDomainRepair::DeviceDataLoss::Records;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    const std::string record = file.string() + ".opened-since-kept";
    const struct {
        const char* name;
        std::function<void()> damage;
        bool mergeFailsOnce;
        bool known;
        bool deletedBack;  // the record deleted since (2) comes back: its line is lost with the rest
    } cases[] = {
        {"the record whole", [] {}, false, true, false},
        {"the record removed", [&] { fs::remove(record); }, false, false, true},
        {"a line damaged", [&] { std::ofstream(record, std::ios::app) << "-zz\n"; }, false, false, false},
        {"past the cap", [&] { fs::resize_file(record, ZDRKVDatabase::deletionsFileCap() + 1); }, false, false, true},
        {"removed, then a merge that fails", [&] { fs::remove(record); }, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startWithACopyKeptAside(file);
        ASSERT_TRUE(erase(2)->isAckedOK());
        stop();
        c.damage();
        if (c.mergeFailsOnce) {
            *ZDRTCKVStore::mergeFlushHook() = [](const std::string&) { return EIO; };
            start();
            (void)get(numeric, id32(3));
            *ZDRTCKVStore::mergeFlushHook() = nullptr;
            stop();
            EXPECT_TRUE(ZDRKVDatabase::readDeletions(record).marked);
        }
        ZDRDomainRepair::forgetDeviceDataLosses();
        start();
        EXPECT_EQ(get(numeric, id32(3)), "old 3");
        EXPECT_EQ(get(numeric, id32(2)), c.deletedBack ? std::optional<std::string>("old 2") : std::nullopt);
        std::vector<Records> told;
        for (const auto& loss : ZDRDomainRepair::deviceDataLosses()) told.push_back(loss.records);
        // The record the cut took (31) is told as a partial loss either way.
        const std::vector<Records> expected =
            c.known ? std::vector<Records>{Records::Lost} : std::vector<Records>{Records::Lost, Records::BackDeletionsUnknown};
        EXPECT_EQ(told, expected);
        EXPECT_FALSE(fs::exists(record));
    }
}

// Mended fault: emptying a store whose walk met a broken record part way removed the records walked before it, then
// failed as damaged: the salvage could not bring them back. Listing its keys and emptying it now fail as a damaged
// store with nothing removed, and its file goes aside for the salvage.
TEST_F(TCKVStoreTest, ListingOrEmptyingAStoreWithABrokenRecordFailsAndSetsItAside) {
    namespace fs = std::filesystem;
    const fs::path file = paths->storeFilePathForDomain(kDomain, 1, "1.dat");
    const std::vector<std::function<std::shared_ptr<ZDRStorageCommand>()>> commands = {
        [&] { return std::make_shared<ZDRStorageCommandLoadAllKeys>(kDomain, numeric); },
        [&] { return std::make_shared<ZDRStorageCommandDeleteAll>(kDomain, numeric); },
    };
    auto setAside = [&] {
        size_t aside = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            aside += entry.path().filename().string().rfind("1.dat.damaged-", 0) == 0;
        return aside;
    };
    for (const auto& make : commands) {
        SCOPED_TRACE(make()->type());
        startEmptyWith(0, "");
        ASSERT_TRUE(put(numeric, id32(123456781), "first")->isAckedOK());
        ASSERT_TRUE(put(numeric, id32(987654321), "broken")->isAckedOK());
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // The record's head (from its mark, 0xc8, to its key) overwritten with zeros.
        const auto key = storekeys::recordKey(numeric->keyClazz(), *id32(987654321));
        ASSERT_TRUE(key);
        const auto at = bytes.find(*key);
        ASSERT_NE(at, std::string::npos);
        const auto head = bytes.rfind('\xc8', at);
        ASSERT_TRUE(head != std::string::npos && at - head <= 22);
        {
            std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(std::streamoff(head));
            out << std::string(at - head, '\0');
        }
        const size_t asideBefore = setAside();
        auto command = run(make());
        ASSERT_FALSE(command->isAckedOK());
        EXPECT_NE(command->error()->message().find("Damaged store"), std::string::npos) << command->error()->message();
        EXPECT_EQ(setAside(), asideBefore + 1);
        // Nothing was removed before the failure: the whole record comes back from the copy set aside.
        EXPECT_EQ(get(numeric, id32(123456781)), "first");
    }
}
