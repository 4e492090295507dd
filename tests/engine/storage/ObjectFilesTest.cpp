#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "StorageTestSupport.h"
#include "engine/storage/ZDRAtomicFile.h"
#include "engine/storage/ZDRFileNameCodec.h"
#include "engine/storage/ZDRObjectFiles.h"

namespace fs = std::filesystem;
using storagetest::TempDir;

namespace {
struct ObjectFilesTest : ::testing::Test {
    TempDir dir;
    std::string store = dir / "resources/1/3";
    ZDRObjectFiles files;

    static ZDRObjectFiles::Key key(const std::string& id) { return {id, id, true}; }
    static ZDRObjectFiles::Key variant(const std::string& base, const std::string& v) {
        return {base + "_" + v, base, false};
    }
    static ZDRData bytes(const std::string& s) { return ZDRData::copyOf(s); }
    std::optional<std::string> load(const ZDRObjectFiles::Key& k, bool variants = false) {
        ZDRData data;
        uint32_t mtime = 0;
        if (files.load(store, k, variants, data, mtime) != ZDRObjectFiles::Status::OK) return std::nullopt;
        return std::string(data.view());
    }
    std::vector<std::string> listed(bool variants = false) {
        std::vector<ZDRObjectFiles::Listed> out;
        files.list(store, variants, out);
        std::vector<std::string> ids;
        for (auto& e : out) ids.push_back(e.identifier);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};
}  // namespace

TEST_F(ObjectFilesTest, LayoutKeepsThePlainNamesAndBuckets) {
    ASSERT_TRUE(files.store(store, key("1"), false, false, bytes("one")));
    EXPECT_TRUE(fs::is_regular_file(store + "/d/1/1.dat"));
    ASSERT_TRUE(files.store(store, variant("1234", "w=10"), true, false, bytes("v")));
    EXPECT_EQ(ZDRObjectFiles::pathFor(store, variant("1234", "w=10"), true),
              store + "/" + engine::filename::bucketPath("1234_w=10") + "/1234/1234_w=10.dat");
    EXPECT_EQ(load(variant("1234", "w=10"), true), "v");
}

TEST_F(ObjectFilesTest, HostileIdentifiersStayInsideAndComeBack) {
    std::vector<std::string> ids = {"../../escaped", "..", "/etc/x", "a/b", std::string(300, 'q'), "caf\xC3\xA9",
                                    "%41", "plain"};
    for (auto& id : ids) ASSERT_TRUE(files.store(store, key(id), false, false, bytes(id))) << id;
    for (auto& id : ids) EXPECT_EQ(load(key(id)), id);
    // Nothing was written outside the store directory.
    size_t outside = 0;
    for (auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file() && e.path().string().rfind(store, 0) != 0) ++outside;
    EXPECT_EQ(outside, 0u);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(listed(), ids);
}

TEST_F(ObjectFilesTest, ACrashMidWriteLeavesTheOldObject) {
    ASSERT_TRUE(files.store(store, key("42"), false, false, bytes("old object")));
    {
        ZDRAtomicFile write(ZDRObjectFiles::pathFor(store, key("42"), false));
        ASSERT_TRUE(write.write("new obj", 7));
        write.abandon();  // the process dies before the rename
    }
    EXPECT_EQ(load(key("42")), "old object");
    EXPECT_EQ(listed(), std::vector<std::string>{"42"});  // the stray temporary is no object
}

TEST_F(ObjectFilesTest, RemovingABaseReachesVariantsInEveryBucket) {
    // These variants fall into different buckets.
    ASSERT_TRUE(files.store(store, variant("7", "w=1"), true, false, bytes("a")));
    ASSERT_TRUE(files.store(store, variant("7", "w=22"), true, false, bytes("b")));
    ASSERT_TRUE(files.store(store, variant("8", "w=1"), true, false, bytes("c")));
    ASSERT_NE(engine::filename::bucketPath("7_w=1"), engine::filename::bucketPath("7_w=22"));
    EXPECT_EQ(files.remove(store, key("7"), true), ZDRObjectFiles::Status::OK);
    EXPECT_FALSE(load(variant("7", "w=1"), true));
    EXPECT_FALSE(load(variant("7", "w=22"), true));
    EXPECT_EQ(load(variant("8", "w=1"), true), "c");
    EXPECT_EQ(files.remove(store, key("7"), true), ZDRObjectFiles::Status::NotFound);

    // Storing with deleteVariants leaves only the new variant of the base.
    ASSERT_TRUE(files.store(store, variant("8", "w=22"), true, true, bytes("d")));
    EXPECT_EQ(listed(true), std::vector<std::string>{"8_w=22"});
    // Variants stored after the buckets were first looked at are found as well.
    ASSERT_TRUE(files.store(store, variant("9", "w=1"), true, false, bytes("e")));
    ASSERT_TRUE(files.store(store, variant("9", "w=22"), true, false, bytes("f")));
    EXPECT_EQ(files.remove(store, key("9"), true), ZDRObjectFiles::Status::OK);
    EXPECT_EQ(listed(true), std::vector<std::string>{"8_w=22"});
}

TEST_F(ObjectFilesTest, MissingThingsAreNotFound) {
    ZDRData data;
    uint32_t mtime;
    EXPECT_EQ(files.load(store, key("x"), false, data, mtime), ZDRObjectFiles::Status::NotFound);
    EXPECT_EQ(files.modificationTime(store, key("x"), false, mtime), ZDRObjectFiles::Status::NotFound);
    EXPECT_EQ(files.remove(store, key("x"), false), ZDRObjectFiles::Status::NotFound);
    std::vector<ZDRObjectFiles::Listed> out;
    EXPECT_EQ(files.list(store, false, out), ZDRObjectFiles::Status::NotFound);
    EXPECT_EQ(files.removeAll(store), ZDRObjectFiles::Status::NotFound);
}

TEST_F(ObjectFilesTest, TwoThreadsOnOneObjectNeverSeeATornFile) {
    const std::string a(4096, 'a'), b(8192, 'b');
    ASSERT_TRUE(files.store(store, key("k"), false, false, bytes(a)));
    std::atomic<bool> torn{false};
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i) files.store(store, key("k"), false, false, bytes(i % 2 ? a : b));
    });
    std::thread reader([&] {
        for (int i = 0; i < 300; ++i) {
            auto got = load(key("k"));
            if (!got || (*got != a && *got != b)) torn = true;
        }
    });
    writer.join();
    reader.join();
    EXPECT_FALSE(torn);
}

// Mended fault: the staged store was exchanged into place without flushing its folder, so a power cut after the
// sync state said the commit was done could bring the old store back under it. The folder is flushed with the new
// store in place, whether it replaced one or there was none yet.
// Mended fault: where the file system has no exchange, a swap is two renames, and an end of the process between them
// left the store under neither name: its first use found no store. It puts the store back from "<store>.old" then, and
// removes an old content left beside a store that is in place.
TEST_F(ObjectFilesTest, AStoreASwapLeftAtItsOldNameIsPutBackAtItsFirstUse) {
    const std::string old = ZDRObjectFiles::oldPathFor(store), staging = ZDRObjectFiles::stagingPathFor(store);
    for (const bool storeInPlace : {false, true}) {
        SCOPED_TRACE(storeInPlace ? "after the second rename" : "between the two renames");
        fs::remove_all(store);
        ASSERT_TRUE(files.store(store, key("old"), false, false, bytes("old")));
        fs::rename(store, old);
        ASSERT_TRUE(files.store(staging, key("new"), false, false, bytes("new")));  // what the sync staged
        if (storeInPlace) fs::rename(staging, store);
        files.removeLeftoverStaging(store);
        EXPECT_EQ(load(key("old")), storeInPlace ? std::nullopt : std::optional<std::string>("old"));
        EXPECT_EQ(load(key("new")), storeInPlace ? std::optional<std::string>("new") : std::nullopt);
        EXPECT_FALSE(fs::exists(old));
        EXPECT_FALSE(fs::exists(staging));
    }
}

TEST_F(ObjectFilesTest, ACommittedStagingIsFlushedInItsFolder) {
    const std::string staged = ZDRObjectFiles::pathFor(store, key("new"), false);
    for (const bool storeBefore : {true, false}) {
        SCOPED_TRACE(storeBefore ? "over a store" : "no store yet");
        fs::remove_all(store);
        if (storeBefore) ASSERT_TRUE(files.store(store, key("old"), false, false, bytes("old")));
        else fs::create_directories(fs::path(store).parent_path());
        ASSERT_TRUE(files.beginStaging(store));
        ASSERT_TRUE(files.store(store, key("new"), false, false, bytes("new"), ZDRObjectFiles::Target::Staged));
        int flushedWithTheNewStore = 0;
        *ZDRAtomicFile::folderSyncHook() = [&](const std::string& folder) {
            flushedWithTheNewStore += fs::path(folder) == fs::path(store).parent_path() && fs::exists(staged);
        };
        EXPECT_EQ(files.commitStaging(store), ZDRObjectFiles::Status::OK);
        *ZDRAtomicFile::folderSyncHook() = nullptr;
        EXPECT_GE(flushedWithTheNewStore, 1);
        EXPECT_EQ(load(key("new")), "new");
    }
}

// Mended fault: staged objects were written without any flush and exchanged into the store's place, and the sync
// state then said the commit was done: after a power cut the store could hold empty or torn files under it. The
// staging is flushed to the disk, with every staged file in it, before the exchange; a flush that fails puts
// nothing in place.
TEST_F(ObjectFilesTest, AStagingIsFlushedWithItsFilesBeforeItIsPutInPlace) {
    ASSERT_TRUE(files.store(store, key("old"), false, false, bytes("old")));
    ASSERT_TRUE(files.beginStaging(store));
    ASSERT_TRUE(files.store(store, key("new"), false, false, bytes("new"), ZDRObjectFiles::Target::Staged));
    const std::string staged = ZDRObjectFiles::pathFor(ZDRObjectFiles::stagingPathFor(store), key("new"), false);
    std::vector<std::string> flushedWhileStaged;
    *ZDRObjectFiles::flushHook() = [&](const std::string& staging) {
        if (fs::exists(staged) && !fs::exists(ZDRObjectFiles::pathFor(store, key("new"), false)))
            flushedWhileStaged.push_back(staging);
    };
    EXPECT_EQ(files.commitStaging(store), ZDRObjectFiles::Status::OK);
    EXPECT_EQ(flushedWhileStaged, std::vector<std::string>{ZDRObjectFiles::stagingPathFor(store)});
    EXPECT_EQ(load(key("new")), "new");

    // A flush that cannot be made (the staging folder gone from under it) fails the commit and keeps the store.
    ASSERT_TRUE(files.beginStaging(store));
    ASSERT_TRUE(files.store(store, key("newer"), false, false, bytes("newer"), ZDRObjectFiles::Target::Staged));
    *ZDRObjectFiles::flushHook() = [&](const std::string& staging) { fs::remove_all(staging); };
    EXPECT_EQ(files.commitStaging(store), ZDRObjectFiles::Status::Failed);
    *ZDRObjectFiles::flushHook() = nullptr;
    EXPECT_EQ(load(key("new")), "new");
    EXPECT_FALSE(load(key("newer")));
    EXPECT_FALSE(files.isStaging(store));
}

// Mended fault: the staging's flush (seconds on a busy machine) ran with the store locked exclusively, so every load
// of the store waited for it. A load ends while the flush runs; an object staged during that flush is flushed again
// under the lock before the exchange, and put in place.
TEST_F(ObjectFilesTest, LoadsGoOnWhileAStagingIsFlushed) {
    ASSERT_TRUE(files.store(store, key("old"), false, false, bytes("old")));
    ASSERT_TRUE(files.beginStaging(store));
    ASSERT_TRUE(files.store(store, key("new"), false, false, bytes("new"), ZDRObjectFiles::Target::Staged));
    int flushes = 0;
    bool loadedDuringTheFlush = false, stagedDuringTheFlush = false;
    std::future<std::optional<std::string>> loaded;  // out here: a load still waiting must not hold up the flush
    std::future<bool> staged;
    *ZDRObjectFiles::flushHook() = [&](const std::string&) {
        if (++flushes != 1) return;
        loaded = std::async(std::launch::async, [&] { return load(key("old")); });
        loadedDuringTheFlush = loaded.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        staged = std::async(std::launch::async, [&] {
            return files.store(store, key("late"), false, false, bytes("late"), ZDRObjectFiles::Target::Staged);
        });
        stagedDuringTheFlush = staged.wait_for(std::chrono::seconds(20)) == std::future_status::ready && staged.get();
    };
    EXPECT_EQ(files.commitStaging(store), ZDRObjectFiles::Status::OK);
    *ZDRObjectFiles::flushHook() = nullptr;
    EXPECT_TRUE(loadedDuringTheFlush);
    EXPECT_TRUE(stagedDuringTheFlush);
    EXPECT_EQ(flushes, 2);  // the second under the lock, for the object staged since the first
    EXPECT_EQ(load(key("new")), "new");
    EXPECT_EQ(load(key("late")), "late");
    EXPECT_FALSE(load(key("old")));
}

// Mended fault: a live object (a fetched picture, a change made on the device) was renamed into place without its
// bytes flushed, and answered as stored; after a power cut its file could be empty while its fetch time or its
// change to upload named it. It is on the disk, bytes and name, before the write answers, also when moved in.
TEST_F(ObjectFilesTest, ALiveObjectIsOnTheDiskBeforeItIsAnswered) {
    const std::string folder = fs::path(ZDRObjectFiles::pathFor(store, key("7"), false)).parent_path();
    int flushed = 0;
    *ZDRAtomicFile::folderSyncHook() = [&](const std::string& f) { flushed += fs::path(f) == fs::path(folder); };
    EXPECT_TRUE(files.store(store, key("7"), false, false, bytes("seven")));
    EXPECT_EQ(flushed, 1);
    const std::string large = dir / "large.tmp";
    std::ofstream(large) << "large";
    EXPECT_TRUE(files.moveInto(store, key("7"), false, false, large));
    *ZDRAtomicFile::folderSyncHook() = nullptr;
    EXPECT_EQ(flushed, 2);
    EXPECT_EQ(load(key("7")), "large");
}
