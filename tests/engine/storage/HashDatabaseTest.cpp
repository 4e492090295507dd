#include <gtest/gtest.h>

#include <tchdb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "StorageTestSupport.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "engine/storage/ZDRRecordKeyCodec.h"
#include "platform/AtomicFile.h"

using namespace engine;
using storagetest::FileCheckClock;
using storagetest::TempDir;

namespace {
std::unique_ptr<ZDRHashDatabase> openDb(const std::string& path) {
    std::unique_ptr<ZDRHashDatabase> db;
    std::string error;
    EXPECT_EQ(ZDRHashDatabase::open(path, ZDRHashDatabaseTuning::keyValueStore(), db, &error),
              ZDRHashDatabase::OpenResult::Opened)
        << error;
    return db;
}

// The numbers of a hash database's bytes, in the library's byte order: the one that reads the bucket count (at 40)
// as the smaller number.
struct FileNumbers {
    std::string& bytes;
    bool bigEndian;
    explicit FileNumbers(std::string& fileBytes) : bytes(fileBytes), bigEndian(read(40, 8, true) < read(40, 8, false)) {}
    uint64_t read(uint64_t at, size_t width, bool big) const {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v |= uint64_t(uint8_t(bytes[at + i])) << (8 * (big ? width - 1 - i : i));
        return v;
    }
    uint64_t number(uint64_t at, size_t width) const { return read(at, width, bigEndian); }
    uint64_t buckets() const { return number(40, 8); }
    void put(uint64_t at, uint64_t v, size_t width) {
        for (size_t i = 0; i < width; ++i) bytes[at + (bigEndian ? width - 1 - i : i)] = char(v >> (8 * i));
    }
};
}  // namespace

TEST(HashDatabaseTest, PutGetOutAndIterate) {
    TempDir dir;
    auto db = openDb(dir / "a/b/1.dat");  // creates the directories on the way
    ASSERT_TRUE(db);
    const uint8_t bytes[] = {9, 8, 7};
    ASSERT_TRUE(db->putWithHeader("k", 0x01020304, bytes, sizeof bytes));
    auto record = db->get("k");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->view(), std::string("\x04\x03\x02\x01\x09\x08\x07", 7));
    EXPECT_FALSE(db->get("missing"));
    EXPECT_EQ(db->errorCode(), ZDRHashDatabase::notFoundCode());

    ASSERT_TRUE(db->put("j", "v"));
    std::vector<std::string> keys;
    db->forEachKey([&](std::string_view k) { keys.emplace_back(k); return true; });
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"j", "k"}));

    EXPECT_TRUE(db->out("k"));
    EXPECT_FALSE(db->out("k"));
    EXPECT_EQ(db->errorCode(), ZDRHashDatabase::notFoundCode());
}

TEST(HashDatabaseTest, AppliesTheTuning) {
    TempDir dir;
    auto db = openDb(dir / "t.dat");
    ASSERT_TRUE(db);
    // The library rounds the asked bucket number up to a prime of its own table (65535 gives 73727).
    EXPECT_EQ(tchdbbnum(static_cast<TCHDB*>(db->handle())), 73727u);
    EXPECT_EQ(tchdbalign(static_cast<TCHDB*>(db->handle())), 4u);  // 1 << 2
    EXPECT_EQ(tchdbfbpmax(static_cast<TCHDB*>(db->handle())), 256u);  // 1 << 8
    EXPECT_EQ(tchdbopts(static_cast<TCHDB*>(db->handle())), 0);
}

TEST(HashDatabaseTest, TransactionsCommitAndAbort) {
    TempDir dir;
    auto db = openDb(dir / "t.dat");
    ASSERT_TRUE(db->put("old", "1"));
    ASSERT_TRUE(db->transactionBegin());
    EXPECT_TRUE(db->inTransaction());
    EXPECT_TRUE(db->transactionBegin());  // already open: no second transaction
    ASSERT_TRUE(db->put("new", "2"));
    ASSERT_TRUE(db->out("old"));
    ASSERT_TRUE(db->transactionAbort());
    EXPECT_FALSE(db->inTransaction());
    EXPECT_TRUE(db->get("old"));
    EXPECT_FALSE(db->get("new"));

    ASSERT_TRUE(db->transactionBegin());
    ASSERT_TRUE(db->put("new", "2"));
    ASSERT_TRUE(db->transactionCommit());
    EXPECT_TRUE(db->get("new"));
}

TEST(HashDatabaseTest, CannotCreateDirectoriesLeavesAnUnopenedHandleThatFails) {
    TempDir dir;
    std::FILE* f = std::fopen((dir / "file").c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    std::unique_ptr<ZDRHashDatabase> db;
    auto result = ZDRHashDatabase::open(dir / "file/sub/1.dat", ZDRHashDatabaseTuning::keyValueStore(), db);
    EXPECT_EQ(result, ZDRHashDatabase::OpenResult::CannotCreateDirectories);
    ASSERT_TRUE(db);
    EXPECT_FALSE(db->isOpen());
    EXPECT_FALSE(db->put("k", "v"));
    EXPECT_FALSE(db->get("k"));
    EXPECT_NE(db->errorCode(), ZDRHashDatabase::notFoundCode());
}

TEST(HashDatabaseTest, OpenFailureNamesTheStep) {
    TempDir dir;
    {
        std::FILE* f = std::fopen((dir / "broken.dat").c_str(), "w");
        std::fputs("this is not a hash database file, but long enough to have a header of sorts......."
                   "...............................................................................",
                   f);
        std::fclose(f);
    }
    std::unique_ptr<ZDRHashDatabase> db;
    std::string error;
    auto result = ZDRHashDatabase::open(dir / "broken.dat", ZDRHashDatabaseTuning::keyValueStore(), db, &error);
    EXPECT_EQ(result, ZDRHashDatabase::OpenResult::Failed);
    EXPECT_FALSE(db);
    EXPECT_EQ(error.rfind("db open error: ", 0), 0u) << error;
}

// A file examined from outside the stores (the start-up check) is one no store has open: an open file may be
// written at any moment, its length then ahead of its header, and would be taken for damage and set aside while
// in use. The same file under another spelling of its path counts as open too.
TEST(HashDatabaseTest, WorkOnAFileRunsOnlyWhileNoStoreHasItOpen) {
    TempDir dir;
    const std::string path = dir / "5/access.dat";
    auto db = openDb(path);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->put("k", "v"));
    int runs = 0;
    EXPECT_FALSE(ZDRHashDatabase::whileClosed(path, [&] { ++runs; }));
    EXPECT_FALSE(ZDRHashDatabase::whileClosed(dir.path() + "//5/./access.dat", [&] { ++runs; }));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(ZDRHashDatabase::whileClosed(dir / "5/changes.dat", [&] { ++runs; }));
    EXPECT_EQ(runs, 1);

    db.reset();
    EXPECT_TRUE(ZDRHashDatabase::whileClosed(path, [&] { ++runs; }));
    EXPECT_EQ(runs, 2);

    // An opening that comes while the work runs waits for its end, so nothing opens a file being examined.
    std::future<bool> opened;
    EXPECT_TRUE(ZDRHashDatabase::whileClosed(path, [&] {
        opened = std::async(std::launch::async, [&] { return bool(openDb(path)); });
        // Something that must not happen: the opening does not end while the work runs.
        EXPECT_EQ(opened.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    }));
    EXPECT_TRUE(opened.get());
}

// Mended fault: a call on a file another program cut short while it was open read or wrote the part cut off through
// the library's mapping, and SIGBUS ended the process. The call fails as on damage, the file is as long again, every
// later call fails without the library, and the handle closes.
TEST(HashDatabaseTest, ACallMeetingAFileCutShortWhileOpenFailsInsteadOfEndingTheProcess) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        bool inTransaction;  // begun, and a record put, before the cut
        std::function<bool(ZDRHashDatabase&)> call;
    } cases[] = {
        {"get", false, [](ZDRHashDatabase& db) { return bool(db.get("k500")); }},
        {"put", false, [](ZDRHashDatabase& db) { return db.put("k500", "new"); }},
        {"out", false, [](ZDRHashDatabase& db) { return db.out("k500"); }},
        {"forEachKey", false, [](ZDRHashDatabase& db) { return db.forEachKey([](std::string_view) { return true; }); }},
        {"a transaction's commit", true, [](ZDRHashDatabase& db) { return db.transactionCommit(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "1.dat";
        auto db = openDb(path);
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(db->put("k" + std::to_string(i), "value " + std::to_string(i)));
        if (c.inTransaction) {
            ASSERT_TRUE(db->transactionBegin());
            ASSERT_TRUE(db->put("k1", "in the transaction"));
        }
        const auto size = fs::file_size(path);
        fs::resize_file(path, 0);
        EXPECT_FALSE(c.call(*db));
        EXPECT_TRUE(db->cutWhileOpen());
        EXPECT_EQ(db->errorCode(), TCEREAD);
        EXPECT_FALSE(db->diskFull());
        EXPECT_EQ(db->fileState(), ZDRHashDatabase::FileState::CutShort);
        EXPECT_GE(fs::file_size(path), size);  // as long as the library holds it, zeros where it was cut
        EXPECT_FALSE(db->get("k1"));
        EXPECT_FALSE(db->put("k1", "after"));
        db.reset();
    }
}

// Mended faults: a walk that met a broken record ended as one that reached the last, and its callers took the keys
// walked so far for all of them; and after a write refused for want of room the library keeps that failure's code,
// so a walk could not tell its end from damage and a full disk read as a damaged file. A walk now answers whether it
// reached the end; on a handle that refuses writes it is not made, and the full disk stays its named cause.
TEST(HashDatabaseTest, AWalkAnswersWhetherItReachedTheLastRecord) {
    const struct {
        const char* name;
        std::function<void(const std::string& path, std::unique_ptr<ZDRHashDatabase>& db)> apply;
        bool walked;
        bool damage;
        bool diskFull;
    } cases[] = {
        {"a sound file", [](const std::string&, std::unique_ptr<ZDRHashDatabase>&) {}, true, false, false},
        {"a broken record part way",
         [](const std::string& path, std::unique_ptr<ZDRHashDatabase>& db) {
             db.reset();
             std::string bytes;
             {
                 std::ifstream in(path, std::ios::binary);
                 bytes.assign(std::istreambuf_iterator<char>(in), {});
             }
             // The head of the record, from its mark (0xc8) to its key, zeroed.
             const auto at = bytes.find("marked key");
             ASSERT_NE(at, std::string::npos);
             const auto head = bytes.rfind('\xc8', at);
             ASSERT_TRUE(head != std::string::npos && at - head <= 22);
             std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
             out.seekp(std::streamoff(head));
             out << std::string(at - head, '\0');
             out.close();
             db = openDb(path);
         },
         false, true, false},
        {"a handle refusing writes after a full disk",
         [](const std::string&, std::unique_ptr<ZDRHashDatabase>& db) {
             *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
             EXPECT_FALSE(db->put("large", std::string(8 << 20, 'x')));
             *ZDRHashDatabase::reservationHook() = nullptr;
             EXPECT_TRUE(db->diskFull());
             EXPECT_TRUE(db->refusesWrites());
         },
         false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "1.dat";
        auto db = openDb(path);
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(db->put("k" + std::to_string(i), "value " + std::to_string(i)));
        ASSERT_TRUE(db->put("marked key", "marked"));
        for (int i = 200; i < 400; ++i) ASSERT_TRUE(db->put("k" + std::to_string(i), "value " + std::to_string(i)));
        c.apply(path, db);
        ASSERT_TRUE(db);
        size_t visited = 0;
        EXPECT_EQ(db->forEachKey([&](std::string_view) { return ++visited, true; }), c.walked);
        if (c.walked) {
            EXPECT_EQ(visited, 401u);
        }
        EXPECT_EQ(ZDRDomainRepair::isDamageCode(db->errorCode()), c.damage) << db->errorMessage();
        EXPECT_EQ(db->diskFull(), c.diskFull);
        // Stopped by its visitor, a walk is no failure.
        EXPECT_EQ(db->forEachKey([](std::string_view) { return false; }), c.walked);
    }
}

// Mended fault: the salvage took every zero byte at a file's end for the zeros a file cut while open is filled
// with, so a whole last record whose value ends in zeros (a basket line's article number does) was counted lost
// from a file damaged elsewhere. Only a cut known to the store ends the walk early.
TEST(HashDatabaseTest, ASalvageKeepsAWholeLastRecordEndingInZeros) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string source = dir / "1.dat", into = dir / "new/1.dat";
    const std::string last("line\x07\0\0\0", 8);
    {
        auto db = openDb(source);
        ASSERT_TRUE(db->put("first", "whole"));
        ASSERT_TRUE(db->put("last", last));
    }
    std::string error;
    auto salvaged = ZDRHashDatabase::salvage(source, into, ZDRHashDatabaseTuning::keyValueStore(), &error);
    ASSERT_TRUE(salvaged) << error;
    EXPECT_EQ(salvaged->kept, 2u) << salvaged->damage;
    EXPECT_EQ(salvaged->lost, 0u);
    auto db = openDb(into);
    auto record = db->get("last");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->view(), last);
}

// The check a store makes at each command looks at the file once in its interval; the full check always.
TEST(HashDatabaseTest, TheCheckAtEachCommandLooksAtTheFileOnceAnInterval) {
    FileCheckClock clock;
    TempDir dir;
    const std::string path = dir / "1.dat";
    auto db = openDb(path);
    ASSERT_TRUE(db->put("k", "v"));
    std::filesystem::remove(path);
    EXPECT_EQ(db->fileStateIfDue(), ZDRHashDatabase::FileState::Sound);  // opened within the interval
    clock.passInterval();
    EXPECT_EQ(db->fileStateIfDue(), ZDRHashDatabase::FileState::Deleted);
    EXPECT_EQ(db->fileStateIfDue(), ZDRHashDatabase::FileState::Sound);  // looked at within the interval
    EXPECT_EQ(db->fileState(), ZDRHashDatabase::FileState::Deleted);
    db->checkFileAtNextUse();
    EXPECT_EQ(db->fileStateIfDue(), ZDRHashDatabase::FileState::Deleted);
}

// Mended fault: a file cut short (a few bytes, or more) was given up whole, although the library refuses to open it
// only because its header promises more than is there. The whole records before the cut are brought into a new file,
// each equal to what was stored; a record cut off, and everything after it, is counted lost; a file whose header
// cannot be read gives nothing; bytes that only look like records are not taken for them; nothing crashes.
TEST(HashDatabaseTest, ADamagedFileGivesItsWholeRecordsToANewOne) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string source = dir / "1.dat";
    std::map<std::string, std::string> stored;  // as the file holds them, in the order they lie in it
    std::vector<std::string> order;
    uint64_t buckets = 0;  // where the records begin
    {
        auto db = openDb(source);
        buckets = static_cast<TCHDB*>(db->handle())->frec;
        for (int i = 0; i < 40; ++i) {
            // Lengths of one, two and three bytes as the library writes them.
            const std::string key = "k" + std::to_string(i);
            const std::string value(size_t(i == 20 ? 20000 : 10 + i * 9), char('a' + i % 26));
            ASSERT_TRUE(db->put(key, value));
            stored[key] = value;
            order.push_back(key);
        }
        // A record grown past its room moves to the end and leaves a free block; a removed one leaves one too.
        ASSERT_TRUE(db->put("k5", std::string(900, 'G')));
        stored["k5"] = std::string(900, 'G');
        order.erase(std::find(order.begin(), order.end(), "k5"));
        order.push_back("k5");
        ASSERT_TRUE(db->out("k7"));
        stored.erase("k7");
        order.erase(std::find(order.begin(), order.end(), "k7"));
        ASSERT_TRUE(db->put("last", std::string(1000, 'L')));
        stored["last"] = std::string(1000, 'L');
        order.push_back("last");
    }
    const auto size = fs::file_size(source);
    std::mt19937 random(7);
    auto overwrite = [](const std::string& path, uint64_t at, uint64_t n, std::mt19937& r) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(at));
        for (uint64_t i = 0; i < n; ++i) f.put(char(r()));
    };
    struct Damage {
        const char* name;
        std::function<void(const std::string&)> apply;
        std::optional<uint64_t> kept;  // none: nothing to salvage
        std::optional<uint64_t> cutAt = std::nullopt;  // where a file cut while open ended before its zeros
    };
    const Damage damages[] = {
        {"cut by 20 bytes", [&](const std::string& p) { fs::resize_file(p, size - 20); }, order.size() - 1},
        {"cut by 20 bytes, zeros in their place",
         [&](const std::string& p) {
             fs::resize_file(p, size - 20);
             fs::resize_file(p, size);
         },
         order.size() - 1, size - 20},
        {"cut in the middle of the records",
         [&](const std::string& p) { fs::resize_file(p, buckets + (size - buckets) / 2); }, std::nullopt},
        {"cut in its buckets", [&](const std::string& p) { fs::resize_file(p, buckets / 2); }, std::nullopt},
        {"cut in its header", [&](const std::string& p) { fs::resize_file(p, 100); }, std::nullopt},
        {"random bytes where the records are", [&](const std::string& p) { overwrite(p, buckets + 4, size - buckets - 4, random); },
         std::nullopt},
        {"random bytes", [&](const std::string& p) { overwrite(p, 0, size, random); }, std::nullopt},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string copy = dir / (std::string("damaged-") + damage.name), into = dir / "new/1.dat";
        fs::remove_all(dir / "new");
        fs::copy_file(source, copy);
        damage.apply(copy);
        std::string error;
        auto salvaged =
            ZDRHashDatabase::salvage(copy, into, ZDRHashDatabaseTuning::keyValueStore(), &error, damage.cutAt);
        const bool middle = std::string(damage.name) == "cut in the middle of the records";
        if (!damage.kept && !middle) {
            // A header that cannot be read holds nothing to find; records that are not whole are not taken.
            if (salvaged) {
                EXPECT_EQ(salvaged->kept, 0u) << salvaged->damage;
            } else {
                EXPECT_FALSE(fs::exists(into)) << error;
            }
            continue;
        }
        ASSERT_TRUE(salvaged) << error;
        EXPECT_FALSE(fs::exists(into + ".salvage"));
        // The records before the cut, each as it was stored; the one cut off and those after it are lost.
        const uint64_t kept = damage.kept ? *damage.kept : salvaged->kept;
        EXPECT_EQ(salvaged->kept, kept) << salvaged->damage;
        EXPECT_EQ(salvaged->lost, order.size() - kept);
        EXPECT_FALSE(salvaged->damage.empty());
        if (middle) {
            EXPECT_GT(kept, 5u);
        }
        auto db = openDb(into);
        for (size_t i = 0; i < order.size(); ++i) {
            auto record = db->get(order[i]);
            if (i < kept) {
                ASSERT_TRUE(record) << order[i];
                EXPECT_EQ(record->view(), stored[order[i]]) << order[i];
            } else {
                EXPECT_FALSE(record) << order[i];
            }
        }
        EXPECT_FALSE(db->get("k7"));
    }
}

namespace {
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void overwrite(const std::string& path, uint64_t at, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(at));
    f.write(bytes.data(), std::streamsize(bytes.size()));
}
// Where the record of `key` with `value` starts in the file at `path`: before its key, its lengths (one byte each
// below 128) and its fixed part (magic, hash byte, two 4-byte neighbours, 2-byte padding length).
uint64_t recordStart(const std::string& path, const std::string& key, const std::string& value) {
    const auto at = fileBytes(path).find(key + value);
    EXPECT_NE(at, std::string::npos) << key;
    return at - 14;
}
}  // namespace

// Mended fault: the salvage ended at the first damaged record, so one bad record in the middle of a store lost every
// record after it. The walk now looks on past the damage and keeps each whole record there that the file's index
// names; bytes inside a value that look like a record (with a matching hash byte) are not taken for one, and the
// damage is told as a partial loss.
TEST(HashDatabaseTest, ASalvageKeepsTheWholeRecordsAfterADamagedOne) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string source = dir / "1.dat";
    auto value = [](int i) { return "value " + std::to_string(i) + std::string(size_t(20 + i), '.'); };
    // A record's image inside a value: magic, the hash byte of "fake", no neighbours, no padding, lengths 4 and 3.
    std::string image("\xc8", 1);
    {
        // The hash byte as the library computes it, read back from a record it wrote.
        auto db = openDb(dir / "probe.dat");
        ASSERT_TRUE(db->put("fake", "xyz"));
    }
    const std::string probe = fileBytes(dir / "probe.dat");
    image += probe[recordStart(dir / "probe.dat", "fake", "xyz") + 1];
    image += std::string(10, '\0') + "\x04\x03" + "fakexyz";
    const std::string trap = "before " + image + " after";
    {
        auto db = openDb(source);
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(db->put("k" + std::to_string(i), value(i)));
        ASSERT_TRUE(db->put("trap", trap));
        ASSERT_TRUE(db->put("k40", value(40)));
    }
    const uint64_t k10 = recordStart(source, "k10", value(10)), k11 = recordStart(source, "k11", value(11));
    ASSERT_EQ(uint8_t(fileBytes(source)[k10]), 0xc8);
    const struct {
        const char* name;
        std::function<void(const std::string&)> damage;
        std::set<std::string> lost;
    } cases[] = {
        {"a record's magic byte", [&](const std::string& p) { overwrite(p, k10, std::string(1, '\0')); }, {"k10"}},
        {"a record's key", [&](const std::string& p) { overwrite(p, k10 + 14, "x"); }, {"k10"}},
        {"a record's length", [&](const std::string& p) { overwrite(p, k10 + 13, "\x7f"); }, {"k10"}},
        {"two records and the bytes between them",
         [&](const std::string& p) { overwrite(p, k10 + 3, std::string(size_t(k11 - k10), '\x55')); }, {"k10", "k11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = dir / (std::string("damaged-") + c.name), into = dir / "new/1.dat";
        fs::remove_all(dir / "new");
        fs::copy_file(source, copy);
        c.damage(copy);
        std::string error;
        auto salvaged = ZDRHashDatabase::salvage(copy, into, ZDRHashDatabaseTuning::keyValueStore(), &error);
        ASSERT_TRUE(salvaged) << error;
        EXPECT_FALSE(salvaged->damage.empty());
        EXPECT_TRUE(salvaged->partLost());
        EXPECT_EQ(salvaged->kept, 42 - c.lost.size());
        EXPECT_EQ(salvaged->lost, c.lost.size());
        auto db = openDb(into);
        for (int i = 0; i <= 40; ++i) {
            const std::string key = "k" + std::to_string(i);
            auto record = db->get(key);
            EXPECT_EQ(record ? std::optional<std::string>(record->view()) : std::nullopt,
                      c.lost.count(key) ? std::nullopt : std::optional<std::string>(value(i)))
                << key;
        }
        auto kept = db->get("trap");
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->view(), trap);
        EXPECT_FALSE(db->get("fake"));
    }
}

// Mended fault: a salvage that met damage told nothing when the header counted no more records than it kept (a
// header written before the last records, as a crash can leave it): the user never learnt of the record lost.
TEST(HashDatabaseTest, ASalvageThatMetDamageIsAPartialLossWhateverTheHeaderCounts) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string source = dir / "1.dat", into = dir / "new/1.dat";
    {
        auto db = openDb(source);
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(db->put("k" + std::to_string(i), "value " + std::to_string(i)));
    }
    // One record fewer counted (at 48, in the order the library wrote it), and the last record cut off.
    std::string header = fileBytes(source).substr(48, 8);
    const bool bigEndian = header[7] == 10;
    header[bigEndian ? 7 : 0] = 9;
    overwrite(source, 48, header);
    const uint64_t last = recordStart(source, "k9", "value 9");
    fs::resize_file(source, last + 10);
    std::string error;
    auto salvaged = ZDRHashDatabase::salvage(source, into, ZDRHashDatabaseTuning::keyValueStore(), &error);
    ASSERT_TRUE(salvaged) << error;
    EXPECT_EQ(salvaged->kept, 9u);
    EXPECT_EQ(salvaged->lost, 0u);  // as the header counts
    EXPECT_FALSE(salvaged->damage.empty());
    EXPECT_TRUE(salvaged->partLost());
}

// Mended fault: a file cut short while open and then made longer again by the library's next write (a record
// appended past its end) went unnoticed: the look at the file's length found it long enough, and a record the cut
// ran through read zeros in its tail. The write that would make the file longer over the cut now fails as a cut
// met, and where the file was cut is kept for the salvage.
TEST(HashDatabaseTest, AFileCutShortAndMadeLongerByTheNextWriteIsACut) {
    namespace fs = std::filesystem;
    FileCheckClock clock;  // no look at the file's length comes: only the write can notice
    TempDir dir;
    const std::string path = dir / "1.dat";
    auto db = openDb(path);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(db->put("k" + std::to_string(i), "value " + std::to_string(i)));
    const uint64_t end = static_cast<TCHDB*>(db->handle())->fsiz;
    fs::resize_file(path, end - 4);  // through the last record, k99
    EXPECT_FALSE(db->put("large", std::string(size_t(1) << 20, 'L')));
    EXPECT_TRUE(db->cutWhileOpen());
    EXPECT_EQ(db->lengthWhenCut(), end - 4);
    EXPECT_FALSE(db->get("k99"));
}

// Mended fault: the salvage's new store, a write-back and a damaged file's move aside were renamed into place
// without flushing their folder, so a power cut could take the rename back: the salvaged store gone again, or the
// damaged file back in its place. Each rename is followed by a flush of its folder, with the new name in it.
TEST(HashDatabaseTest, EveryRenameOfAStoreFileFlushesItsFolder) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string path = dir / "store/1.dat";
    std::vector<std::string> flushed;  // the folders flushed, each with what stood in it then
    *platform::AtomicFile::folderSyncHook() = [&](const std::string& folder) {
        std::string names;
        for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + " ";
        flushed.push_back(folder + ": " + names);
    };
    const struct {
        const char* name;
        std::function<void()> rename;
        std::string expected;  // in the folder's names at a flush
    } cases[] = {
        {"a salvage",
         [&] {
             std::string error;
             ASSERT_TRUE(ZDRHashDatabase::salvage(path, dir / "store/2.dat", ZDRHashDatabaseTuning::keyValueStore(),
                                                  &error))
                 << error;
         },
         "2.dat "},
        {"a write-back",
         [&] {
             auto db = openDb(path);
             fs::remove(path);
             std::string error;
             ASSERT_TRUE(db->writeBack(&error)) << error;
         },
         "1.dat "},
        {"a move aside", [&] { ASSERT_TRUE(ZDRDomainRepair::moveAside(path, "a test", "")); }, "1.dat.damaged-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "store");
        openDb(path)->put("k", "v");
        flushed.clear();
        c.rename();
        size_t withTheName = 0;
        for (const auto& line : flushed) withTheName += line.find(c.expected) != std::string::npos;
        EXPECT_GE(withTheName, 1u) << testing::PrintToString(flushed);
    }
    *platform::AtomicFile::folderSyncHook() = nullptr;
}

// A salvage refused for want of room says so only when the copy holds whole records to bring back later, and leaves
// neither the new file nor its temporary behind; a copy that gives none (its header damaged) is not worth a later
// try.
TEST(HashDatabaseTest, ASalvageWithoutRoomTellsWhetherItsCopyHoldsRecordsForLater) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        int records;
        bool headerZeroed;
        bool forLater;
    } cases[] = {{"whole records", 5, false, true}, {"no header", 5, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = dir / "1.dat", into = dir / "new/1.dat";
        {
            auto db = openDb(source);
            for (int i = 0; i < c.records; ++i) ASSERT_TRUE(db->put("key " + std::to_string(i), "value"));
        }
        if (c.headerZeroed) std::fstream(source, std::ios::in | std::ios::out | std::ios::binary) << std::string(256, '\0');
        *ZDRHashDatabase::reservationHook() = [](int, int64_t, int64_t) { return ENOSPC; };
        std::string error;
        bool notWritten = !c.forLater;
        auto salvaged = ZDRHashDatabase::salvage(source, into, ZDRHashDatabaseTuning::keyValueStore(), &error,
                                                 std::nullopt, &notWritten);
        *ZDRHashDatabase::reservationHook() = nullptr;
        EXPECT_FALSE(salvaged);
        EXPECT_EQ(notWritten, c.forLater) << error;
        EXPECT_FALSE(fs::exists(into));
        EXPECT_FALSE(fs::exists(into + ".salvage"));
        auto whole = ZDRHashDatabase::wholeRecordsOf(source, &error);
        EXPECT_EQ(whole ? whole->records.size() : 0u, c.headerZeroed ? 0u : size_t(c.records));
    }
}

// Mended fault: past damage the salvage read every place a record may start, to the file's end, and hashed each
// key found there again at every pass: a crafted tail of record-like bytes took minutes. It now reads only the
// places the index names (each bucket's first record, the tree of each record kept), each once: its work is the
// buckets and the records, however many record-like bytes the file holds; and it keeps what it kept before.
TEST(HashDatabaseTest, TheWalkPastDamageReadsOnlyWhatTheIndexNames) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string source = dir / "1.dat";
    {
        auto db = openDb(dir / "probe.dat");
        ASSERT_TRUE(db->put("fake", "xyz"));
    }
    // Images of a whole record (magic, the hash byte of "fake", no neighbours, no padding, lengths 4 and 3), one
    // beside the other in a value: each passes its own checks, none is named by the index.
    const std::string probe = fileBytes(dir / "probe.dat");
    std::string image("\xc8", 1);
    image += probe[recordStart(dir / "probe.dat", "fake", "xyz") + 1];
    image += std::string(10, '\0') + "\x04\x03" + "fakexyz";
    std::string crafted;
    while (crafted.size() < 200000) crafted += image;
    constexpr int kRecords = 40;
    auto value = [](int i) { return "value " + std::to_string(i); };
    {
        auto db = openDb(source);
        for (int i = 0; i < kRecords; ++i) ASSERT_TRUE(db->put("k" + std::to_string(i), value(i)));
        ASSERT_TRUE(db->put("crafted", crafted));
    }
    const uint64_t k0 = recordStart(source, "k0", value(0));
    overwrite(source, k0, std::string(1, '\0'));  // damage at the first record: the walk looks past it
    std::string error;
    auto whole = ZDRHashDatabase::wholeRecordsOf(source, &error);
    ASSERT_TRUE(whole) << error;
    std::set<std::string> keys;
    for (const auto& [key, stored] : whole->records) keys.insert(key);
    EXPECT_EQ(keys.size(), size_t(kRecords));  // every record but k0, "crafted" among them; no "fake"
    EXPECT_FALSE(keys.count("k0"));
    EXPECT_TRUE(keys.count("crafted"));
    EXPECT_FALSE(keys.count("fake"));
    // At most each record kept, each bucket's first record and each tree link: a few per record, not one per image.
    EXPECT_LE(whole->placesRead, uint64_t(3 * (kRecords + 1))) << crafted.size() / image.size() << " images";
}

// Mended fault: a commit only wrote the header into the library's mapping and emptied the transaction's log, with
// nothing flushed: after a power cut a store told "committed" (a sync's, whose state then said so) could come back
// without the records, or with some of its pages and no log to roll them back. The log and the pages are flushed
// while the log still holds the transaction, the header and the emptied log after the commit.
TEST(HashDatabaseTest, ACommitIsOnTheDiskBeforeItAnswers) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string path = dir / "1.dat", log = path + ".wal";
    auto db = openDb(path);
    ASSERT_TRUE(db->transactionBegin());
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(db->put("k" + std::to_string(i), std::string(100, 'v')));
    std::vector<std::pair<std::string, bool>> flushed;  // each file flushed, and whether the log held the transaction
    *ZDRHashDatabase::fileSyncHook() = [&](const std::string& file) {
        flushed.emplace_back(fs::path(file).filename().string(), fs::file_size(log) > 0);
    };
    EXPECT_TRUE(db->transactionCommit());
    *ZDRHashDatabase::fileSyncHook() = nullptr;
    const std::vector<std::pair<std::string, bool>> expected = {
        {"1.dat.wal", true}, {"1.dat", true}, {"1.dat", false}, {"1.dat.wal", false}};
    EXPECT_EQ(flushed, expected);
    EXPECT_TRUE(db->get("k99"));
}

// Mended faults: a failed commit flush was set as the library's error code, which makes the library take the handle
// for broken: no transaction of that store could begin again for the rest of the run. And a flush failing after the
// commit answered the committed transaction as failed, so its owner took its records for gone. The flush fails here
// as a disk's would: a pipe in place of the file's descriptor (fdatasync refuses it).
TEST(HashDatabaseTest, AFailedCommitFlushLeavesTheHandleAbleToBeginAgain) {
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "the flush after the commit fails" : "the flush before the commit fails");
        TempDir dir;
        auto db = openDb(dir / "1.dat");
        ASSERT_TRUE(db->put("before", "1"));
        ASSERT_TRUE(db->transactionBegin());
        ASSERT_TRUE(db->put("in", "2"));
        auto* hdb = static_cast<TCHDB*>(db->handle());
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        int calls = 0, saved = -1, target = -1;
        // The flushes: the log and the file before the commit, the file and the log after it.
        *ZDRHashDatabase::fileSyncHook() = [&](const std::string&) {
            if (++calls != (after ? 3 : 1)) return;
            target = after ? hdb->fd : hdb->walfd;
            saved = ::dup(target);
            ::dup2(pipeFds[0], target);
        };
        const bool committed = db->transactionCommit();
        *ZDRHashDatabase::fileSyncHook() = nullptr;
        ASSERT_GE(saved, 0);
        ::dup2(saved, target);
        ::close(saved);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        EXPECT_EQ(committed, after);
        EXPECT_EQ(db->lastCommitUnflushed(), after);
        EXPECT_EQ(db->inTransaction(), !after);
        if (!after) {
            EXPECT_EQ(db->errorCode(), TCESYNC);
            EXPECT_NE(db->errorMessage().find(std::strerror(EINVAL)), std::string::npos) << db->errorMessage();
            EXPECT_TRUE(db->transactionAbort());
        }
        EXPECT_EQ(bool(db->get("in")), after);
        EXPECT_FALSE(db->refusesWrites());
        ASSERT_TRUE(db->transactionBegin()) << db->errorMessage();
        ASSERT_TRUE(db->put("next", "3"));
        EXPECT_TRUE(db->transactionCommit());
        EXPECT_FALSE(db->lastCommitUnflushed());
        EXPECT_TRUE(db->get("next"));
    }
}

// Mended fault: past damage the salvage hashed the key of every record the index named, however long the key its
// lengths claimed: a damaged file whose buckets name record-like bytes, each claiming a key that runs to the file's
// end, cost the buckets times the file's length in hashing. A record whose lengths run past another place the
// index names is damage and not hashed, so the keys hashed never overlap; the sound records are kept as before.
TEST(HashDatabaseTest, TheKeysHashedPastDamageCostNoMoreThanTheFile) {
    TempDir dir;
    const std::string source = dir / "1.dat";
    const std::string filler(256 << 10, 'f');
    constexpr int kRecords = 40;
    auto value = [](int i) { return "value " + std::to_string(i); };
    {
        auto db = openDb(source);
        ASSERT_TRUE(db->put("filler", filler));  // first in the file: before the damage, kept by the walk in order
        for (int i = 0; i < kRecords; ++i) ASSERT_TRUE(db->put("k" + std::to_string(i), value(i)));
    }
    std::string bytes = fileBytes(source);
    const uint64_t fillerAt = bytes.find(filler), size = bytes.size();
    FileNumbers numbers(bytes);
    const uint64_t buckets = numbers.buckets();
    // Inside the filler's value, every 64 bytes, a record's shape (magic, a hash byte, no neighbours, no padding)
    // whose key runs to the file's end, and an empty bucket naming each.
    std::vector<uint64_t> emptyBuckets;
    for (uint64_t b = 0; b < buckets && emptyBuckets.size() < 2000; ++b)
        if (numbers.number(256 + 4 * b, 4) == 0) emptyBuckets.push_back(b);
    ASSERT_EQ(emptyBuckets.size(), 2000u);
    uint64_t place = (fillerAt + 3) / 4 * 4;
    for (const uint64_t bucket : emptyBuckets) {
        std::string shape("\xc8\x01", 2);
        shape += std::string(10, '\0');
        uint64_t keySize = size - (place + 12 + 5);  // the key's length in four bytes, the value's (none) in one
        for (int digit = 0; digit < 3; ++digit, keySize >>= 7) shape += char(255 - (keySize & 0x7f));
        shape += char(keySize);
        shape += '\0';
        bytes.replace(size_t(place), shape.size(), shape);
        numbers.put(256 + 4 * bucket, place >> 2, 4);
        place += 64;
    }
    ASSERT_LT(place, fillerAt + filler.size());
    bytes[recordStart(source, "k0", value(0))] = '\0';  // damage after the filler: the walk looks past it
    std::ofstream(source, std::ios::binary | std::ios::trunc) << bytes;

    std::string error;
    auto whole = ZDRHashDatabase::wholeRecordsOf(source, &error);
    ASSERT_TRUE(whole) << error;
    EXPECT_LE(whole->keyBytesHashed, size);
    std::set<std::string> keys;
    for (const auto& [key, stored] : whole->records) keys.insert(key);
    EXPECT_EQ(keys.size(), size_t(kRecords));  // the filler and every record but k0
    EXPECT_TRUE(keys.count("filler"));
    EXPECT_FALSE(keys.count("k0"));
    EXPECT_TRUE(keys.count("k1") && keys.count("k39"));
}

// Mended fault: bounding the hashing above dropped a sound record past damage when a torn index named bytes inside
// its value that look like a record (its key matching its hash byte): the record was taken to run into another.
// Only a key running past such a place is left unhashed; the record holding the image is kept.
TEST(HashDatabaseTest, ASoundRecordIsKeptThoughATornIndexNamesBytesInsideItsValue) {
    TempDir dir;
    const std::string source = dir / "1.dat";
    {
        auto db = openDb(dir / "image.dat");
        ASSERT_TRUE(db->put("fake", "xyz"));
    }
    // A record's image (magic, the hash byte of "fake", no neighbours, no padding, lengths 4 and 3), at four
    // shifts so that one lies where a record may start.
    std::string image("\xc8", 1);
    image += fileBytes(dir / "image.dat")[recordStart(dir / "image.dat", "fake", "xyz") + 1];
    image += std::string(10, '\0') + "\x04\x03" + "fakexyz";
    std::string blob(40, 'p');
    for (int shift = 0; shift < 4; ++shift) blob += image + std::string(size_t(shift + 1), 'x');
    blob += std::string(40, 'q');
    constexpr int kRecords = 40;
    auto value = [](int i) { return "value " + std::to_string(i); };
    {
        auto db = openDb(source);
        for (int i = 0; i < kRecords; ++i) ASSERT_TRUE(db->put("k" + std::to_string(i), value(i)));
        ASSERT_TRUE(db->put("blob", blob));
    }
    std::string bytes = fileBytes(source);
    FileNumbers numbers(bytes);
    const uint64_t buckets = numbers.buckets();
    uint64_t imageAt = std::string::npos;
    for (uint64_t at = bytes.find(image); at != std::string::npos && imageAt == std::string::npos;
         at = bytes.find(image, at + 1))
        if (at % 4 == 0) imageAt = at;
    ASSERT_NE(imageAt, std::string::npos);
    uint64_t bucket = 0;
    while (bucket < buckets && numbers.number(256 + 4 * bucket, 4) != 0) ++bucket;
    ASSERT_LT(bucket, buckets);
    numbers.put(256 + 4 * bucket, imageAt >> 2, 4);  // a torn bucket names the image
    bytes[recordStart(source, "k0", value(0))] = '\0';  // damage at the first record: the walk looks past it
    std::ofstream(source, std::ios::binary | std::ios::trunc) << bytes;

    std::string error;
    auto whole = ZDRHashDatabase::wholeRecordsOf(source, &error);
    ASSERT_TRUE(whole) << error;
    std::map<std::string, std::string> records;
    for (const auto& [key, stored] : whole->records) records[key] = stored;
    EXPECT_EQ(records["blob"], blob);
    EXPECT_FALSE(records.count("fake"));
    EXPECT_FALSE(records.count("k0"));
    EXPECT_EQ(records.size(), size_t(kRecords));  // k1 to k39 and the blob
}

// A transaction left open with its header torn (it was writing it) is rolled back with its log before the salvage:
// the log restores the header, so the records committed before it come back and none of the transaction's. The
// header, which tells the byte order, cannot be read then: the log's order is the one its entries fit in, both as
// the library writes it here and in the other order (mended: such a log was taken for cut off, nothing rolled back
// and nothing salvaged).
TEST(HashDatabaseTest, ALogRestoresATornHeaderBeforeTheSalvage) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string source = dir / "1.dat";
    std::string fileWhileOpen, logWhileOpen;  // as a kill inside the transaction leaves them
    {
        auto db = openDb(source);
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(db->put("k" + std::to_string(i), "value " + std::to_string(i)));
        ASSERT_TRUE(db->transactionBegin());
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(db->put("uncommitted " + std::to_string(i), std::string(50, 'u')));
        fileWhileOpen = fileBytes(source);
        logWhileOpen = fileBytes(source + ".wal");
        ASSERT_TRUE(db->transactionAbort());
    }
    // The same log with each of its numbers (the length before; each entry's offset and length) the other way round.
    auto otherOrder = [](std::string log) {
        auto swap = [&](size_t at, size_t bytes) { std::reverse(log.begin() + long(at), log.begin() + long(at + bytes)); };
        auto number = [&](size_t at, size_t bytes) {
            uint64_t v = 0;
            for (size_t i = 0; i < bytes; ++i) v = v << 8 | uint8_t(log[at + i]);
            return v;
        };
        const bool bigEndian = number(0, 8) < (uint64_t(1) << 40);  // a length, not a length shifted up
        auto read = [&](size_t at, size_t bytes) {
            if (!bigEndian) swap(at, bytes);
            const uint64_t v = number(at, bytes);
            if (!bigEndian) swap(at, bytes);
            return v;
        };
        for (size_t at = 8; at + 12 <= log.size();) {
            const uint64_t size = read(at + 8, 4);
            swap(at, 8);
            swap(at + 8, 4);
            at += 12 + size;
        }
        swap(0, 8);
        return log;
    };
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "the log in the other byte order" : "the log as the library writes it");
        const std::string copy = dir / "copy.dat", into = dir / "new/1.dat";
        fs::remove_all(dir / "new");
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << fileWhileOpen;
        std::ofstream(copy + ".wal", std::ios::binary | std::ios::trunc)
            << (swapped ? otherOrder(logWhileOpen) : logWhileOpen);
        overwrite(copy, 32, std::string(64, '\x5a'));  // the header torn
        EXPECT_EQ(ZDRHashDatabase::unfinishedTransactionDamage(copy), std::nullopt);
        std::string error;
        auto salvaged = ZDRHashDatabase::salvage(copy, into, ZDRHashDatabaseTuning::keyValueStore(), &error);
        ASSERT_TRUE(salvaged) << error;
        EXPECT_EQ(salvaged->kept, 10u);
        EXPECT_FALSE(salvaged->partLost()) << salvaged->damage;
        auto db = openDb(into);
        for (int i = 0; i < 10; ++i) {
            auto record = db->get("k" + std::to_string(i));
            ASSERT_TRUE(record) << i;
            EXPECT_EQ(record->view(), "value " + std::to_string(i));
        }
        EXPECT_FALSE(db->get("uncommitted 0"));
    }
}
