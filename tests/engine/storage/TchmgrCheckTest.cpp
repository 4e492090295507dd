// Our database files checked from outside with Tokyo Cabinet's own tchmgr, and a file that tchmgr wrote read
// by our code.
#include <gtest/gtest.h>

#include "StorageTestSupport.h"
#include "engine/storage/ZDRKVDatabase.h"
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
