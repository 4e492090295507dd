// Our database files checked from outside with Tokyo Cabinet's own tchmgr, and a file that tchmgr wrote read
// by our code.
#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "engine/storage/ZDRKVDatabase.h"
#include "engine/storage/ZDRTCKVStore.h"
#include "engine/storage/ZDRMetaRecords.h"
#include "engine/storage/ZDRRecordKeyCodec.h"

using namespace engine;
using storagetest::TempDir;
using storagetest::run;

namespace {
class TchmgrCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!storagetest::haveTool("tchmgr")) GTEST_SKIP() << "tchmgr (tokyocabinet-bin) is not installed";
    }
    TempDir dir;
};

std::unique_ptr<ZDRKVDatabase> openKV(const std::string& path) {
    std::unique_ptr<ZDRHashDatabase> db;
    EXPECT_EQ(ZDRHashDatabase::open(path, ZDRHashDatabaseTuning::keyValueStore(), db),
              ZDRHashDatabase::OpenResult::Opened);
    return std::make_unique<ZDRKVDatabase>(std::move(db));
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
}  // namespace

TEST_F(TchmgrCheckTest, ReadsTheTuningAndRecordsOfOurKeyValueFile) {
    const std::string path = dir / "resources/1/2/2.dat";
    {
        auto kv = openKV(path);
        const uint8_t object[] = {0xAA, 0xBB};
        ASSERT_TRUE(kv->store({recordkey::forId32(0x01020304), std::nullopt, true}, 0x0A0B0C0D, object, 2, false,
                              false));
        ASSERT_TRUE(kv->store({recordkey::forIdentifier("\xE2\x82\xAC" "1"), std::nullopt, true}, 1, object, 2,
                              false, false));
        // A variant of a resource with variants, and its index record.
        ASSERT_TRUE(kv->store({recordkey::forIdentifier("7_w=1"), std::string(1, '\0') + "7", false}, 1, object, 2,
                              false, false));
    }
    std::string inform = run("tchmgr inform '" + path + "'");
    EXPECT_TRUE(contains(inform, "bucket number: 73727")) << inform;  // 65535 rounded up by the library
    EXPECT_TRUE(contains(inform, "alignment: 4")) << inform;
    EXPECT_TRUE(contains(inform, "free block pool: 256")) << inform;
    EXPECT_TRUE(contains(inform, "record number: 4")) << inform;

    // Numeric key: 4 bytes LE; value: the write time (4 bytes LE) and then the object bytes.
    EXPECT_EQ(run("tchmgr get -sx -px '" + path + "' 04030201"), "0D 0C 0B 0A AA BB\n");
    // Text key in Latin-9: the euro sign is the single byte A4.
    EXPECT_EQ(run("tchmgr get -sx -px '" + path + "' a431"), "01 00 00 00 AA BB\n");
    // Variant index record: a zero byte and the base's decimal id; value: the variants' record keys.
    EXPECT_EQ(run("tchmgr get -sx -px '" + path + "' 0037"), "37 5F 77 3D 31\n");
}

TEST_F(TchmgrCheckTest, ReadsWhatTheStoreWroteThroughItsCommands) {
    auto paths = std::make_shared<ZDRCorePathConfig>(dir.path());
    auto collector = std::make_shared<storagetest::Collector>();
    auto clock = std::make_shared<platform::ManualClock>();
    clock->setSecondsSince1970(0x11223344u);
    auto store = ZDRActor::create<ZDRTCKVStore>(std::weak_ptr<ZDRActorProtocol>(collector), paths, clock);
    auto images = storagetest::makeResource(6, ZDRIdent32WithArgs::keyClass(), 1, 6);
    auto names = storagetest::makeResource(7, ZDRIdent::keyClass(), 1, 7);
    for (auto [resource, key] : {std::pair{images, ZDRIdentPtr(ZDRIdent32WithArgs::withIdentifier("12_w=2"))},
                                 std::pair{names, ZDRIdent::make("\xE4\xB8\xAD")}}) {
        store->send(std::make_shared<ZDRStorageCommandStore>(key, storagetest::bytes("ok"), 1, resource));
        ASSERT_TRUE(collector->next()->isAckedOK());
    }
    auto gone = store->destructionSignal();
    store->quit();
    store.reset();
    ASSERT_TRUE(gone->waitFor(std::chrono::seconds(5)));

    // "<base>//resources/<domain>/<store>/<store>.dat"
    std::string imageFile = paths->storeFilePathForDomain(1, 6, "6.dat");
    EXPECT_EQ(run("tchmgr list -pv -px '" + imageFile + "' | sort"),
              "00 31 32\t31 32 5F 77 3D 32\n"           // index of base 12: the variant "12_w=2"
              "31 32 5F 77 3D 32\t44 33 22 11 6F 6B\n");  // the variant: write time, then "ok"
    // An identifier outside Latin-9 in the lossless form: 01 and its UTF-8 bytes.
    EXPECT_EQ(run("tchmgr list -px '" + paths->storeFilePathForDomain(1, 7, "7.dat") + "'"), "01 E4 B8 AD\n");
}

TEST_F(TchmgrCheckTest, ReadsTheVersionRecordOfMetaDat) {
    const std::string path = dir / "meta.dat";
    {
        std::unique_ptr<ZDRHashDatabase> db;
        ASSERT_EQ(ZDRHashDatabase::open(path, ZDRHashDatabaseTuning::metaStore(1), db),
                  ZDRHashDatabase::OpenResult::Opened);
        ZDRMetaVersion version(db.get());
        for (int i = 0; i < 258; ++i) version.increment();
    }
    std::string inform = run("tchmgr inform '" + path + "'");
    EXPECT_TRUE(contains(inform, "bucket number: 1\n")) << inform;
    EXPECT_EQ(run("tchmgr get -px '" + path + "' version"), "02 01 00 00 00 00 00 00\n");
}

TEST_F(TchmgrCheckTest, OurCodeReadsAFileThatTchmgrWrote) {
    const std::string path = dir / "3.dat";
    int status = 0;
    run("tchmgr create '" + path + "' 65535 2 8", &status);
    ASSERT_EQ(status, 0);
    run("tchmgr put -sx '" + path + "' 6b6579 10000000c0ffee", &status);  // key "key", time 16, bytes C0 FF EE
    ASSERT_EQ(status, 0);
    run("tchmgr put -sx '" + path + "' 0b000000 01", &status);  // a damaged record: shorter than the header
    ASSERT_EQ(status, 0);

    auto kv = openKV(path);
    ZDRKVDatabase::Loaded loaded;
    ASSERT_EQ(kv->load("key", loaded), ZDRKVDatabase::LoadResult::Found);
    EXPECT_EQ(loaded.time, 16u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.bytes()), loaded.size()), "\xC0\xFF\xEE");
    EXPECT_EQ(kv->load(recordkey::forId32(11), loaded), ZDRKVDatabase::LoadResult::Failed);
}
