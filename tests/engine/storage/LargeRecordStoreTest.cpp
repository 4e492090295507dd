// Stores of large records (pictures) map only the start of their database file, so that the records written
// and read do not stay in the process's resident memory; the file is the same as a store of small records
// writes, and the records read back intact after a reopen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "StoreTestSupport.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "engine/storage/ZDRTCKVStore.h"

namespace largerecordstoretest {

// Kilobytes of `path` resident in this process through its mappings, from /proc/self/smaps.
size_t residentKilobytesOfMappedFile(const std::string& path) {
    const std::string wanted = std::filesystem::weakly_canonical(path).string();
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inWanted = false;
    size_t kilobytes = 0;
    while (std::getline(smaps, line)) {
        // A mapping's first line: "start-end perms offset dev inode   pathname".
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, name;
        fields >> range >> perms >> offset >> device >> inode;
        if (range.find('-') != std::string::npos && range.back() != ':') {
            std::getline(fields >> std::ws, name);
            inWanted = name == wanted;
            continue;
        }
        if (inWanted && line.rfind("Rss:", 0) == 0) kilobytes += std::stoul(line.substr(4));
    }
    return kilobytes;
}

// A picture-sized record: 72 KB, different for every number.
std::string pictureRecordFor(uint32_t number) {
    std::string bytes(72 * 1024, '\0');
    uint32_t state = number * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    return bytes;
}

std::unique_ptr<ZDRHashDatabase> openPictureDatabase(const std::string& path, const ZDRHashDatabaseTuning& tuning) {
    std::unique_ptr<ZDRHashDatabase> db;
    std::string error;
    EXPECT_EQ(ZDRHashDatabase::open(path, tuning, db, &error), ZDRHashDatabase::OpenResult::Opened) << error;
    return db;
}

std::string wholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string content(size_t(std::filesystem::file_size(path)), '\0');
    in.read(content.data(), std::streamsize(content.size()));
    return content;
}

constexpr uint32_t kPictureRecords = 300;  // 21 MB of records

}  // namespace largerecordstoretest

TEST(LargeRecordStoreTest, ManyWritesAndReadsLeaveLittleOfTheFileResident) {
    namespace lr = largerecordstoretest;
    storagetest::TempDir dir;
    struct TuningCase {
        const char* name;
        ZDRHashDatabaseTuning tuning;
        std::string path;
        bool keepsLittleResident;
    };
    TuningCase cases[] = {{"large records", ZDRHashDatabaseTuning::largeRecordStore(), dir / "large.dat", true},
                          {"small records", ZDRHashDatabaseTuning::keyValueStore(), dir / "small.dat", false}};
    for (auto& tuningCase : cases) {
        SCOPED_TRACE(tuningCase.name);
        auto db = lr::openPictureDatabase(tuningCase.path, tuningCase.tuning);
        ASSERT_TRUE(db);
        for (uint32_t i = 0; i < lr::kPictureRecords; ++i) {
            std::string record = lr::pictureRecordFor(i);
            ASSERT_TRUE(db->putWithHeader("picture " + std::to_string(i), i,
                                          reinterpret_cast<const uint8_t*>(record.data()), record.size()));
        }
        for (uint32_t i = 0; i < lr::kPictureRecords; ++i) ASSERT_TRUE(db->get("picture " + std::to_string(i)));
        size_t resident = lr::residentKilobytesOfMappedFile(tuningCase.path);
        if (tuningCase.keepsLittleResident) {
            // At most the 1 MiB mapped: the bucket array and the first records.
            EXPECT_LE(resident, 1024u);
        } else {
            // What the large mapping keeps (and what the measure must see): every record it passed.
            EXPECT_GE(resident, 16u * 1024);
        }
    }
    // The same records in the same order give the same file, whichever mapping wrote it.
    EXPECT_TRUE(lr::wholeFile(cases[0].path) == lr::wholeFile(cases[1].path));
}

TEST(LargeRecordStoreTest, RecordsReadBackIntactAfterAReopenWithEitherTuning) {
    namespace lr = largerecordstoretest;
    storagetest::TempDir dir;
    const std::string path = dir / "pictures.dat";
    {
        auto db = lr::openPictureDatabase(path, ZDRHashDatabaseTuning::largeRecordStore());
        ASSERT_TRUE(db);
        for (uint32_t i = 0; i < 40; ++i) {
            std::string record = lr::pictureRecordFor(i);
            ASSERT_TRUE(db->putWithHeader(std::to_string(i), 1000 + i, reinterpret_cast<const uint8_t*>(record.data()),
                                          record.size()));
        }
        // Overwritten with a shorter record, and one removed: the free space is reused, not lost.
        ASSERT_TRUE(db->putWithHeader("7", 7, reinterpret_cast<const uint8_t*>("short"), 5));
        ASSERT_TRUE(db->out("8"));
    }
    for (const auto& tuning : {ZDRHashDatabaseTuning::largeRecordStore(), ZDRHashDatabaseTuning::keyValueStore()}) {
        SCOPED_TRACE(tuning.extraMappedMemory);
        auto db = lr::openPictureDatabase(path, tuning);
        ASSERT_TRUE(db);
        for (uint32_t i = 0; i < 40; ++i) {
            SCOPED_TRACE(i);
            auto record = db->get(std::to_string(i));
            if (i == 8) {
                EXPECT_FALSE(record);
                continue;
            }
            ASSERT_TRUE(record);
            std::string expected = i == 7 ? "short" : lr::pictureRecordFor(i);
            uint32_t header = i == 7 ? 7 : 1000 + i;
            ASSERT_EQ(record->size(), 4 + expected.size());
            EXPECT_EQ(record->view().substr(0, 4), std::string_view(reinterpret_cast<const char*>(&header), 4));
            EXPECT_TRUE(record->view().substr(4) == expected);
        }
    }
}

namespace largerecordstoretest {

// The key-value store with a resource of pictures (large records), driven on the test's thread (doProcess), as
// the benchmarks do.
class PictureStoreTest : public ::testing::Test {
protected:
    static constexpr uint32_t kDomain = 6;
    std::shared_ptr<ZDRTCKVStore> makeStore() {
        return ZDRActor::create<ZDRTCKVStore>(std::weak_ptr<ZDRActorProtocol>(), paths);
    }
    // Quits the store and waits until its databases are closed.
    static void closeStore(std::shared_ptr<ZDRTCKVStore>& store) {
        auto gone = store->destructionSignal();
        store->quit();
        store.reset();
        ASSERT_TRUE(gone->waitFor(std::chrono::seconds(5)));
    }
    bool storePicture(ZDRTCKVStore& store, uint32_t number) {
        std::string record = pictureRecordFor(number);
        ZDRStorageCommandStore command(ZDRIdent32::make(number), ZDRData::copyOf(record),
                                       kDomain, pictures);
        store.doProcess(command);
        return command.isAckedOK();
    }
    std::optional<std::string> loadPicture(ZDRTCKVStore& store, uint32_t number) {
        ZDRStorageCommandLoad command(ZDRIdent32::make(number), kDomain, pictures);
        store.doProcess(command);
        if (!command.isAckedOK()) return std::nullopt;
        return testsupport::text(command.data());
    }
    std::string pictureFile() const { return paths->storeFilePathForDomain(kDomain, 18, "18.dat"); }

    storagetest::TempDir dir;
    std::shared_ptr<ZDRCorePathConfig> paths = std::make_shared<ZDRCorePathConfig>(dir.path());
    ZDRResourcePtr pictures = std::make_shared<ZDRResource>(
        18, "ICON", ZDRIdent32::keyClass(),
        std::make_shared<const ZDRStorageDescriptor>(1, 18, std::nullopt, ZDRStorageDescriptor::RecordSize::Large),
        ZDRValueClass::data());
};

}  // namespace largerecordstoretest

using LargeRecordPictureStoreTest = largerecordstoretest::PictureStoreTest;

TEST_F(LargeRecordPictureStoreTest, PicturesStoredAndLoadedStayOutOfResidentMemoryAndSurviveARestart) {
    namespace lr = largerecordstoretest;
    {
        auto store = makeStore();
        for (uint32_t i = 1; i <= lr::kPictureRecords; ++i) ASSERT_TRUE(storePicture(*store, i)) << i;
        for (uint32_t i = 1; i <= lr::kPictureRecords; ++i) ASSERT_TRUE(loadPicture(*store, i)) << i;
        EXPECT_LE(lr::residentKilobytesOfMappedFile(pictureFile()), 1024u);
        closeStore(store);
    }
    auto store = makeStore();
    for (uint32_t i = 1; i <= lr::kPictureRecords; ++i) {
        auto picture = loadPicture(*store, i);
        ASSERT_TRUE(picture) << i;
        EXPECT_TRUE(*picture == lr::pictureRecordFor(i)) << i;
    }
    EXPECT_LE(lr::residentKilobytesOfMappedFile(pictureFile()), 1024u);
    closeStore(store);
}
