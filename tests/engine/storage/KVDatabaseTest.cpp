#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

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
    ASSERT_TRUE(db->keys(true));
    auto keys = *db->keys(true);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"7_w=1", "8"}));
    auto removed = db->removeAll(true, false);
    ASSERT_TRUE(removed);
    std::sort(removed->begin(), removed->end());
    EXPECT_EQ(*removed, keys);
    EXPECT_EQ(db->keys(false), std::vector<std::string>());  // index records are gone too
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
    EXPECT_EQ(db->keys(true).value().size(), 5u);  // a, b, 7_x, 7_y, 7_z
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

// Mended fault: a process that ended while appending a deletion (the room reserved still zeros, or a line without
// its end) left a torn last line, and the next deletion was appended onto it: one unreadable line, so the record the
// user deleted came back with the copy. The file is now cut back to its last whole line before an append.
TEST_F(KVDatabaseTest, ADeletionAfterATornLineIsRemembered) {
    const std::string earlier = "-" + std::string("6b") + "\n";  // the key "k", deleted in an earlier run
    for (const std::string& torn : {std::string(8, '\0'), std::string("-6b6579"), earlier + std::string(8, '\0')}) {
        SCOPED_TRACE(::testing::PrintToString(torn));
        const std::string side = dir / "torn.deletions";
        std::ofstream(side, std::ios::binary | std::ios::trunc) << torn;
        db->rememberDeletionsIn(side);
        ASSERT_TRUE(put(plain("a"), "a now"));
        ASSERT_TRUE(db->remove(plain("a"), false));
        const auto deletions = ZDRKVDatabase::readDeletions(side);
        EXPECT_EQ(deletions.unreadable, 0u);
        EXPECT_TRUE(deletions.contains(plain("a").record));
        EXPECT_EQ(deletions.contains("k"), torn.starts_with(earlier));
        auto merged = db->mergeSalvaged({{plain("a").record, std::string("\xe8\x03\0\0", 4) + "a kept"}}, deletions);
        ASSERT_TRUE(merged);
        EXPECT_EQ(get(plain("a")), std::nullopt) << "the deleted record came back";
    }
}

// Mended fault: a record deleted while copies wait and stored again inside a transaction that was then rolled back
// (a bulk store of basket lines failing part-way, the sync's transaction) was noted as stored again: the record was
// gone, yet the copy's old one came back. What a transaction stores or deletes is now settled at its end, by what
// the store then holds: a key counts as deleted exactly when the store does not hold it.
TEST_F(KVDatabaseTest, WhatATransactionStoresOrDeletesCountsOnlyOnceItHolds) {
    const std::string side = dir / "1.dat.deletions";
    db->rememberDeletionsIn(side);
    auto deleted = [&](const std::string& name) {
        return put(plain(name), name) && db->remove(plain(name), false);
    };
    struct Case {
        const char* key;
        const char* name;
        std::function<bool()> steps;  // on `key`
        bool stored;                  // whether the store holds it after them
    };
    const Case cases[] = {
        {"a", "stored in a bulk store rolled back", [&] {
             return deleted("a") && db->transactionBegin(true) && put(plain("a"), "a again") &&
                    db->transactionRollback();
         }, false},
        {"b", "stored by the sync, rolled back", [&] {
             return deleted("b") && db->transactionBegin() && put(plain("b"), "b again") && db->transactionRollback();
         }, false},
        {"c", "stored on the device under the sync's transaction rolled back", [&] {
             return deleted("c") && db->transactionBegin() && put(plain("c"), "c again", false, true) &&
                    db->transactionRollback();
         }, true},
        {"d", "stored in a transaction committed", [&] {
             return deleted("d") && db->transactionBegin(true) && put(plain("d"), "d again") &&
                    db->transactionCommit();
         }, true},
        {"e", "stored and deleted again in a transaction committed", [&] {
             return deleted("e") && db->transactionBegin(true) && put(plain("e"), "e again") &&
                    db->remove(plain("e"), false) && db->transactionCommit();
         }, false},
        {"f", "deleted in a transaction rolled back", [&] {
             return put(plain("f"), "f") && db->transactionBegin(true) && db->remove(plain("f"), false) &&
                    db->transactionRollback();
         }, true},
        {"g", "deleted on the device under the sync's transaction rolled back", [&] {
             return put(plain("g"), "g") && db->transactionBegin() && db->remove(plain("g"), true) &&
                    db->transactionRollback();
         }, false},
    };
    for (const auto& c : cases) ASSERT_TRUE(c.steps()) << c.name;
    const auto deletions = ZDRKVDatabase::readDeletions(side);
    for (const auto& c : cases) {
        const auto key = plain(c.key);
        EXPECT_EQ(get(key).has_value(), c.stored) << c.name;
        EXPECT_EQ(deletions.contains(key.record), !c.stored) << c.name;
    }
}

// Mended fault: a deletion whose "-" line was written but which the library then failed to carry out (the user
// told so, the record kept) still kept the key out of the copies brought back. Its keys are now named stored again.
TEST_F(KVDatabaseTest, ADeletionThatFailsDoesNotKeepItsRecordOut) {
    const std::string side = dir / "1.dat.deletions";
    ASSERT_TRUE(put(plain("kept"), "kept"));
    ASSERT_TRUE(put(variant(7, "x"), "7_x"));
    db->rememberDeletionsIn(side);
    // The store's file cut short by another program: once a call met the cut, the library fails every call.
    std::filesystem::resize_file(dir / "1.dat", 0);
    ASSERT_FALSE(db->hashDatabase().get(plain("kept").record));
    ASSERT_TRUE(db->hashDatabase().cutWhileOpen());
    EXPECT_FALSE(db->remove(plain("kept"), false));
    EXPECT_FALSE(db->remove(variant(7, ""), false));
    EXPECT_TRUE(db->deletionsError().empty()) << "the library's failure, not the side file's";
    const auto deletions = ZDRKVDatabase::readDeletions(side);
    EXPECT_TRUE(deletions.found);
    EXPECT_TRUE(deletions.deleted.empty()) << deletions.deleted.size() << " keys kept out of the merge";
}

// Mended fault: emptying a store whose records could not all be walked (its file cut while open, or a broken record
// part way) answered as done, having removed only what the walk reached: the user's emptied basket came back. It
// fails now, named by the library's code, with nothing removed and no deletion noted for the copies kept aside.
TEST_F(KVDatabaseTest, EmptyingAStoreWhoseRecordsCannotBeWalkedFails) {
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const std::string marker = "broken-record-marker";
    const Case cases[] = {
        {"cut while open", [&] {
             std::filesystem::resize_file(dir / "1.dat", 0);
             ASSERT_FALSE(db->hashDatabase().get(plain("kept").record));
             ASSERT_TRUE(db->hashDatabase().cutWhileOpen());
         }},
        {"a broken record", [&] {
             // The record's head, just before its key, overwritten with zeros in the file (the library maps it).
             std::string bytes;
             {
                 std::ifstream in(dir / "1.dat", std::ios::binary);
                 bytes.assign(std::istreambuf_iterator<char>(in), {});
             }
             const auto at = bytes.find(plain(marker).record);
             ASSERT_NE(at, std::string::npos);
             // Its head starts with the record mark (0xc8), 14 or 22 bytes before the key by the file's offset size.
             const auto head = bytes.rfind('\xc8', at);
             ASSERT_TRUE(head != std::string::npos && at - head <= 22);
             const int fd = ::open((dir / "1.dat").c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             const std::string zeros(at - head, '\0');
             ASSERT_EQ(::pwrite(fd, zeros.data(), zeros.size(), off_t(head)), ssize_t(zeros.size()));
             ::close(fd);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "1.dat.deletions");
        std::filesystem::remove(dir / "1.dat");
        reopen();
        ASSERT_TRUE(put(plain("kept"), "kept"));
        ASSERT_TRUE(put(plain(marker), "marked"));
        ASSERT_TRUE(put(variant(7, "x"), "7_x"));
        db->rememberDeletionsIn(dir / "1.dat.deletions");
        c.damage();
        EXPECT_FALSE(db->keys(false));
        EXPECT_FALSE(db->removeAll(true, false)) << "emptying answered as done";
        EXPECT_NE(db->errorCode(), ZDRHashDatabase::notFoundCode());
        EXPECT_TRUE(db->deletionsError().empty()) << "the library's failure, not the side file's";
        EXPECT_TRUE(ZDRKVDatabase::readDeletions(dir / "1.dat.deletions").deleted.empty());
        if (!db->hashDatabase().cutWhileOpen()) {
            EXPECT_EQ(get(variant(7, "x")), "7_x");
        }
    }
}

// A store refused because its deletion could not be remembered leaves its reason to that command alone: the next
// transaction starts without it, so that a later failure is not told as the side file's.
TEST_F(KVDatabaseTest, ARefusedRememberDoesNotOutliveItsCommand) {
    ASSERT_TRUE(put(variant(7, "x"), "7_x"));
    db->rememberDeletionsIn(dir / "1.dat.deletions");
    *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
    const bool stored = put(variant(7, "y"), "7_y", true);
    *ZDRHashDatabase::reservationHook() = nullptr;
    EXPECT_FALSE(stored);
    EXPECT_TRUE(db->deletionsDiskFull());
    EXPECT_EQ(get(variant(7, "x")), "7_x");
    ASSERT_TRUE(db->transactionBegin());
    EXPECT_EQ(db->deletionsError(), "");
    ASSERT_TRUE(put(plain("a"), "a"));
    ASSERT_TRUE(db->transactionCommit());
    EXPECT_EQ(db->deletionsError(), "");
}

// Mended fault: a record of deletions that is a pipe held the store's opening for ever, and one that is a link to a
// device or a huge file was read whole into memory. Such a file is refused unread; it is written anew, marked "?"
// (what it held is not known), so that the deletions from now on are remembered and the next run knows it is not whole.
TEST_F(KVDatabaseTest, ARecordOfDeletionsThatIsNoFileIsRefusedAndMadeAnew) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    const Case cases[] = {
        {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"a link to nothing", [&](const std::string& p) { fs::create_symlink(dir / "nowhere", p); }},
        {"a huge file", [](const std::string& p) {
             std::ofstream(p) << "-61\n";
             fs::resize_file(p, ZDRKVDatabase::deletionsFileCap() + 1);  // sparse: no room taken
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string side = dir / (std::string(c.name) + ".deletions");
        c.make(side);
        auto opening = std::async(std::launch::async, [&] {
            const bool found = ZDRKVDatabase::readDeletions(side).found;
            db->rememberDeletionsIn(side);
            return !found && put(plain("a"), "a") && db->remove(plain("a"), false);
        });
        if (opening.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
            ADD_FAILURE() << "blocked";
            // Each opening and closing of the pipe lets a reader or writer blocked on it go on.
            while (opening.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout)
                ::close(::open(side.c_str(), O_RDWR | O_NONBLOCK));
            continue;
        }
        EXPECT_TRUE(opening.get());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(side)));
        const auto read = ZDRKVDatabase::readDeletions(side);
        EXPECT_TRUE(read.contains(plain("a").record));
        EXPECT_TRUE(read.marked);
        EXPECT_FALSE(read.complete());
    }
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

namespace {
std::string hexLine(char sign, const std::string& key) {
    static const char digits[] = "0123456789abcdef";
    std::string line(1, sign);
    for (unsigned char c : key) line += {digits[c >> 4], digits[c & 15]};
    return line + "\n";
}
}  // namespace

// Mended fault: the reader refused a record of deletions past its cap, but the writer appended without one: a long
// wait for the copies grew the record past it, and the next run knew none of the deletions (the records deleted came
// back). The writer now holds the same cap: a line that would pass it writes the record anew from what is remembered
// (each key once), and a deletion that does not fit even so is refused, the record kept, as on a full disk.
TEST_F(KVDatabaseTest, ARecordOfDeletionsStaysWithinTheCapItsReaderTakes) {
    const std::string side = dir / "1.dat.deletions";
    const int64_t cap = ZDRKVDatabase::deletionsFileCap();
    const struct {
        const char* name;
        bool distinctKeys;  // fills the record with keys each named once: what is remembered does not fit either
    } cases[] = {{"one key deleted and stored again over and over", false}, {"keys each deleted once", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string filled;
        bool kDeleted = false;  // the last line of "k" a "-"
        for (uint32_t n = 0; int64_t(filled.size()) < cap - 64; ++n) {
            const std::string key = c.distinctKeys ? plain("k" + std::to_string(n)).record : plain("k").record;
            kDeleted = c.distinctKeys || n % 2 == 0;
            filled += hexLine(kDeleted ? '-' : '+', key);
        }
        std::ofstream(side, std::ios::trunc) << filled;
        ASSERT_TRUE(ZDRKVDatabase::readDeletions(side).complete());
        ASSERT_TRUE(put(plain("a"), "a"));
        db->rememberDeletionsIn(side);
        int refused = 0;
        for (int i = 0; i < 20; ++i) {  // past the cap on the way
            ASSERT_TRUE(put(plain("x" + std::to_string(i)), "x"));
            if (db->remove(plain("x" + std::to_string(i)), false)) continue;
            ++refused;
            EXPECT_NE(db->deletionsError(), "");
        }
        EXPECT_EQ(refused > 0, c.distinctKeys);
        EXPECT_LE(int64_t(std::filesystem::file_size(side)), cap);
        const auto read = ZDRKVDatabase::readDeletions(side);
        EXPECT_TRUE(read.complete());
        EXPECT_EQ(read.contains(plain("x19").record), !c.distinctKeys);
        if (c.distinctKeys) {
            EXPECT_EQ(get(plain("x19")), "x");  // its deletion refused, the record kept
        } else {
            EXPECT_EQ(read.contains(plain("k").record), kDeleted);
        }
        std::filesystem::remove(side);
        reopen();
    }
}

// A record of deletions read in part (a damaged line), or lost while copies waited (`earlierKnown` false), is
// written anew marked "?" at once, and every later rewrite (the record removed while the store is open) keeps the
// mark, so that no later run takes it for whole; a record read whole is not marked.
TEST_F(KVDatabaseTest, ARecordOfDeletionsNotReadWholeStaysMarked) {
    namespace fs = std::filesystem;
    const std::string side = dir / "1.dat.deletions";
    const struct {
        const char* name;
        std::string before;  // the side file's bytes; none: missing
        bool earlierKnown;
        bool marked;
    } cases[] = {
        {"read whole", hexLine('-', plain("b").record), true, false},
        {"a damaged line", hexLine('-', plain("b").record) + "-zz\n", true, true},
        {"lost while copies waited", "", false, true},
        {"marked by an earlier run", "?\n" + hexLine('-', plain("b").record), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(side);
        if (!c.before.empty()) std::ofstream(side) << c.before;
        reopen();
        db->rememberDeletionsIn(side, c.earlierKnown);
        EXPECT_EQ(ZDRKVDatabase::readDeletions(side).marked, c.marked) << "at the opening";
        ASSERT_TRUE(put(plain("a"), "a"));
        ASSERT_TRUE(db->remove(plain("a"), false));
        fs::remove(side);
        db->rewriteDeletionsIfGone();
        const auto read = ZDRKVDatabase::readDeletions(side);
        EXPECT_EQ(read.marked, c.marked);
        EXPECT_EQ(read.complete(), !c.marked);
        EXPECT_EQ(read.unreadable, 0u);
        EXPECT_TRUE(read.contains(plain("a").record));
        EXPECT_EQ(read.contains(plain("b").record), !c.before.empty());
    }
}
