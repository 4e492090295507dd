#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "StorageTestSupport.h"
#include "engine/storage/ZDRKVDatabase.h"
#include "engine/storage/ZDRRecordKeyCodec.h"

using namespace engine;
using storagetest::TempDir;

namespace {
struct KVDatabaseTest : ::testing::Test {
    TempDir dir;
    std::unique_ptr<ZDRKVDatabase> db;

    void SetUp() override { reopen(); }
    void reopen() {
        db.reset();
        std::unique_ptr<ZDRHashDatabase> hdb;
        ASSERT_EQ(ZDRHashDatabase::open(dir / "1.dat", ZDRHashDatabaseTuning::keyValueStore(), hdb),
                  ZDRHashDatabase::OpenResult::Opened);
        db = std::make_unique<ZDRKVDatabase>(std::move(hdb));
    }
    static ZDRKVKeyForms plain(const std::string& id) { return {recordkey::forIdentifier(id), std::nullopt, true}; }
    // A key of a resource with variants: "<id>" is the base, "<id>_<variant>" a variant.
    static ZDRKVKeyForms variant(uint32_t id, const std::string& v) {
        std::string identifier = v.empty() ? std::to_string(id) : std::to_string(id) + "_" + v;
        return {recordkey::forIdentifier(identifier), std::string(1, '\0') + std::to_string(id), v.empty()};
    }
    bool put(const ZDRKVKeyForms& key, const std::string& bytes, bool deleteVariants = false, bool local = false) {
        return db->store(key, 1000, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), deleteVariants,
                         local);
    }
    std::optional<std::string> get(const ZDRKVKeyForms& key) {
        ZDRKVDatabase::Loaded loaded;
        if (db->load(key.record, loaded) != ZDRKVDatabase::LoadResult::Found) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(loaded.bytes()), loaded.size());
    }
    std::optional<std::string> index(uint32_t id) {
        auto r = db->hashDatabase().get(std::string(1, '\0') + std::to_string(id));
        if (!r) return std::nullopt;
        return std::string(r->view());
    }
};
}  // namespace

TEST_F(KVDatabaseTest, StoresWithTheWriteTimeAndSurvivesAReopen) {
    ASSERT_TRUE(put(plain("a"), "bytes"));
    reopen();
    ZDRKVDatabase::Loaded loaded;
    ASSERT_EQ(db->load(plain("a").record, loaded), ZDRKVDatabase::LoadResult::Found);
    EXPECT_EQ(loaded.time, 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.bytes()), loaded.size()), "bytes");
    EXPECT_EQ(db->load("nothing", loaded), ZDRKVDatabase::LoadResult::NotFound);
}

TEST_F(KVDatabaseTest, ADamagedShortRecordIsAnErrorNotACrash) {
    ASSERT_TRUE(db->hashDatabase().put("short", "ab"));
    ZDRKVDatabase::Loaded loaded;
    EXPECT_EQ(db->load("short", loaded), ZDRKVDatabase::LoadResult::Failed);
}

TEST_F(KVDatabaseTest, VariantIndexKeepsOneEntryPerVariant) {
    ASSERT_TRUE(put(variant(7, "w=1"), "one"));
    ASSERT_TRUE(put(variant(7, "w=1"), "one again"));
    ASSERT_TRUE(put(variant(7, "w=2"), "two"));
    EXPECT_EQ(index(7), std::string("7_w=1\0" "7_w=2", 11));

    // Deleting one of several shortens the index; deleting the last removes it.
    db->remove(variant(7, "w=1"), false);
    EXPECT_FALSE(get(variant(7, "w=1")));
    EXPECT_EQ(index(7), "7_w=2");
    db->remove(variant(7, "w=2"), false);
    EXPECT_FALSE(index(7));
}

TEST_F(KVDatabaseTest, DeleteVariantsLeavesOnlyTheNewVariant) {
    ASSERT_TRUE(put(variant(7, "w=1"), "one"));
    ASSERT_TRUE(put(variant(7, "w=2"), "two"));
    ASSERT_TRUE(put(variant(7, "w=3"), "three", /*deleteVariants=*/true));
    EXPECT_FALSE(get(variant(7, "w=1")));
    EXPECT_FALSE(get(variant(7, "w=2")));
    EXPECT_EQ(get(variant(7, "w=3")), "three");
    EXPECT_EQ(index(7), "7_w=3");
    // Removing the base removes all its variants.
    db->remove(variant(7, ""), false);
    EXPECT_FALSE(get(variant(7, "w=3")));
    EXPECT_FALSE(index(7));
}

TEST_F(KVDatabaseTest, ListingAndRemoveAllSkipIndexRecords) {
    ASSERT_TRUE(put(variant(7, "w=1"), "one"));
    ASSERT_TRUE(put(variant(8, ""), "base"));
    auto keys = db->keys(true);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"7_w=1", "8"}));
    auto removed = db->removeAll(true, false);
    ASSERT_TRUE(removed);
    std::sort(removed->begin(), removed->end());
    EXPECT_EQ(*removed, keys);
    EXPECT_TRUE(db->keys(false).empty());  // index records are gone too
}

TEST_F(KVDatabaseTest, LocalChangesSurviveARolledBackSync) {
    ASSERT_TRUE(put(plain("kept"), "before"));
    ASSERT_TRUE(put(plain("gone"), "before"));
    ASSERT_TRUE(db->transactionBegin());           // the sync's transaction
    ASSERT_TRUE(put(plain("synced"), "sync"));      // the sync's write
    ASSERT_TRUE(put(plain("kept"), "sync"));
    ASSERT_TRUE(put(plain("basket"), "local", false, /*local=*/true));  // the user's, meanwhile
    ASSERT_TRUE(put(plain("kept"), "local", false, true));
    db->remove(plain("gone"), true);
    EXPECT_EQ(get(plain("basket")), "local");  // seen at once
    EXPECT_EQ(db->pendingLocalChanges(), 3u);

    ASSERT_TRUE(db->transactionRollback());
    EXPECT_FALSE(db->inTransaction());
    EXPECT_FALSE(get(plain("synced")));
    EXPECT_EQ(get(plain("basket")), "local");
    EXPECT_EQ(get(plain("kept")), "local");
    EXPECT_FALSE(get(plain("gone")));
    EXPECT_EQ(db->pendingLocalChanges(), 0u);
    reopen();
    EXPECT_EQ(get(plain("basket")), "local");
}

TEST_F(KVDatabaseTest, ClosingDuringTheSyncKeepsTheLocalChanges) {
    ASSERT_TRUE(db->transactionBegin());
    ASSERT_TRUE(put(plain("synced"), "sync"));
    ASSERT_TRUE(put(plain("basket"), "local", false, true));
    reopen();  // the engine shuts down before the sync ends
    EXPECT_FALSE(get(plain("synced")));
    EXPECT_EQ(get(plain("basket")), "local");
}

TEST_F(KVDatabaseTest, CommittedSyncKeepsBothAndAnOwnTransactionRollsBackItsWrites) {
    ASSERT_TRUE(db->transactionBegin());
    ASSERT_TRUE(put(plain("synced"), "sync"));
    ASSERT_TRUE(put(plain("basket"), "local", false, true));
    ASSERT_TRUE(db->transactionCommit());
    EXPECT_EQ(get(plain("synced")), "sync");
    EXPECT_EQ(get(plain("basket")), "local");
    EXPECT_EQ(db->pendingLocalChanges(), 0u);

    ASSERT_TRUE(db->transactionBegin(/*own=*/true));
    ASSERT_TRUE(put(plain("bulk"), "x", false, true));
    ASSERT_TRUE(db->transactionRollback());
    EXPECT_FALSE(get(plain("bulk")));
}

// The records of a damaged copy brought back into the store as it is now: a record stored since stays, the others
// come in, and a variant index lists the variants brought back beside those stored since, never one whose record was
// lost with the damage; a second merge of the same copy adds nothing.
TEST_F(KVDatabaseTest, SalvagedRecordsAreMergedWithoutReplacingThoseStoredSince) {
    auto raw = [](const std::string& bytes) { return std::string("\xe8\x03\0\0", 4) + bytes; };  // time 1000
    const std::vector<std::pair<std::string, std::string>> copy = {
        {plain("a").record, raw("a from the copy")},
        {plain("b").record, raw("b from the copy")},
        {variant(7, "x").record, raw("7_x from the copy")},
        {variant(7, "y").record, raw("7_y from the copy")},
        // "7_lost" was listed, but its record did not survive the damage.
        {*variant(7, "").index, variant(7, "x").record + std::string(1, '\0') + variant(7, "y").record +
                                    std::string(1, '\0') + variant(7, "lost").record},
    };
    ASSERT_TRUE(put(plain("a"), "a stored since"));
    ASSERT_TRUE(put(variant(7, "y"), "7_y stored since"));
    ASSERT_TRUE(put(variant(7, "z"), "7_z stored since"));
    auto added = db->mergeSalvaged(copy, {});
    ASSERT_TRUE(added);
    EXPECT_EQ(added->added, 2u);  // b and 7_x
    EXPECT_EQ(get(plain("a")), "a stored since");
    EXPECT_EQ(get(plain("b")), "b from the copy");
    EXPECT_EQ(get(variant(7, "x")), "7_x from the copy");
    EXPECT_EQ(get(variant(7, "y")), "7_y stored since");
    const std::string listed = variant(7, "y").record + std::string(1, '\0') + variant(7, "z").record +
                               std::string(1, '\0') + variant(7, "x").record;
    EXPECT_EQ(index(7), listed);
    added = db->mergeSalvaged(copy, {});
    ASSERT_TRUE(added);
    EXPECT_EQ(added->added, 0u);
    EXPECT_EQ(index(7), listed);
    EXPECT_EQ(db->keys(true).size(), 5u);  // a, b, 7_x, 7_y, 7_z
}

// The deletions remembered while copies wait, as the next run reads them and the merge uses them: a base deleted
// takes every variant its index listed, except one stored again since (here lost again from the store, as a second
// damage would lose it, and brought back from a copy); a variant deleted alone goes; a key deleted goes; a line cut
// off at the file's end (its deletion was never made) and a line that is no key are not taken for deletions.
TEST_F(KVDatabaseTest, DeletionsRememberedWhileCopiesWaitAreLeftOutOfTheMerge) {
    auto raw = [](const std::string& bytes) { return std::string("\xe8\x03\0\0", 4) + bytes; };
    const std::string side = dir / "1.dat.deletions";
    const std::vector<std::pair<std::string, std::string>> copy = {
        {plain("a").record, raw("a")}, {plain("b").record, raw("b")},
        {variant(7, "x").record, raw("7_x")}, {variant(7, "y").record, raw("7_y again")},
        {*variant(7, "").index, variant(7, "x").record + std::string(1, '\0') + variant(7, "y").record},
        {variant(8, "x").record, raw("8_x")}, {variant(8, "y").record, raw("8_y")},
        {*variant(8, "").index, variant(8, "x").record + std::string(1, '\0') + variant(8, "y").record},
    };
    ASSERT_TRUE(put(variant(7, "x"), "7_x now"));
    ASSERT_TRUE(put(variant(8, "x"), "8_x now"));
    ASSERT_TRUE(put(plain("a"), "a now"));
    db->rememberDeletionsIn(side);
    ASSERT_TRUE(db->remove(variant(7, ""), false));  // the base: every variant
    ASSERT_TRUE(put(variant(7, "y"), "7_y again"));  // stored again since
    ASSERT_TRUE(db->remove(variant(8, "y"), false));  // one variant, not in the store since the keep
    ASSERT_TRUE(db->remove(plain("a"), false));
    // "7_y" lost from the store's file since, as a second damage would lose it (no deletion).
    ASSERT_TRUE(db->hashDatabase().out(variant(7, "y").record) && db->hashDatabase().out(*variant(7, "").index));
    std::ofstream(side, std::ios::app) << "-zz\n-6";  // a line that is no key, and a torn last line
    const auto deletions = ZDRKVDatabase::readDeletions(side);
    EXPECT_TRUE(deletions.found);
    EXPECT_EQ(deletions.unreadable, 1u);
    EXPECT_FALSE(ZDRKVDatabase::readDeletions(dir / "none").found);
    auto merged = db->mergeSalvaged(copy, deletions);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->added, 2u);         // b, 7_y
    EXPECT_EQ(merged->deletedSince, 3u);  // a, 7_x, 8_y
    EXPECT_EQ(get(plain("a")), std::nullopt);
    EXPECT_EQ(get(plain("b")), "b");
    EXPECT_EQ(get(variant(7, "x")), std::nullopt);
    EXPECT_EQ(get(variant(7, "y")), "7_y again");
    EXPECT_EQ(get(variant(8, "x")), "8_x now");
    EXPECT_EQ(get(variant(8, "y")), std::nullopt);
    EXPECT_EQ(index(7), variant(7, "y").record);
    EXPECT_EQ(index(8), variant(8, "x").record);
}
