// A database on a file system that runs out of space: a small tmpfs mounted in a mount namespace of its own (the
// test program runs itself there, through unshare(1)), so nothing of the machine's disks is filled. Skipped where
// no namespace may be made.
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "StorageTestSupport.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "engine/storage/ZDRKVDatabase.h"

using storagetest::TempDir;

namespace {

constexpr const char* kTinyDisk = "SHOPCLIENT_TINY_DISK";
constexpr int kNoNamespace = 77;

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the test named `filter` of this program in a mount namespace with a tmpfs of `size` at `dir`, its output
// into `log`. The wait status of the run; kNoNamespace as its exit code when no namespace could be made.
int runOnTinyDisk(const std::string& filter, const std::string& dir, const std::string& size, const std::string& log) {
    char self[PATH_MAX] = {};
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return kNoNamespace << 8;
    // Private mounts first: the tmpfs must not show in the namespace the test was started in.
    std::string inner = "mount --make-rprivate / && mount -t tmpfs -o size=" + size + " tiny " + shellQuoted(dir) + " && " +
                        kTinyDisk + "=" + shellQuoted(dir) +
                        // The child runs the one test it is named, whatever shard of the program its parent runs in.
                        " exec env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX " + shellQuoted(self) +
                        " --gtest_filter=" + shellQuoted(filter);
    std::string script = "if unshare -m true 2>/dev/null; then u='unshare -m'; elif unshare -rm true 2>/dev/null; "
                         "then u='unshare -rm'; else exit " + std::to_string(kNoNamespace) + "; fi; exec $u sh -c " +
                         shellQuoted(inner) + " >" + shellQuoted(log) + " 2>&1";
    return std::system(script.c_str());
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Mended fault: records were written through the library's mapping of the file after it was made longer without
// reserving a block, so the first record the full disk could not hold killed the process with SIGBUS. Now the
// write fails, names the full disk, and what the database held stays readable; a transaction cut short by it rolls
// back whole.
TEST(DiskFullTest, AFullDiskFailsTheWriteInsteadOfKillingTheProcess) {
    TempDir dir, logs;
    const std::string log = logs.path() + "/run.txt";
    int status = runOnTinyDisk("DiskFullOnTinyDisk.*", dir.path(), "3m", log);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace here";
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status))
                                      << ")\n" << readAll(log);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << readAll(log);
    EXPECT_NE(readAll(log).find("[  PASSED  ] 1 test"), std::string::npos) << readAll(log);
}

// The run inside the namespace (DiskFullTest above starts it): a store on a 3 MB disk (the library maps 64 MB of
// it) filled with records until a write fails.
TEST(DiskFullOnTinyDisk, WritesUntilTheDiskIsFull) {
    const char* disk = std::getenv(kTinyDisk);
    if (!disk) GTEST_SKIP() << "runs only on the tiny disk DiskFullTest makes";
    std::unique_ptr<ZDRHashDatabase> db;
    std::string error;
    ASSERT_EQ(ZDRHashDatabase::open(std::string(disk) + "/1/1.dat", ZDRHashDatabaseTuning::keyValueStore(), db, &error),
              ZDRHashDatabase::OpenResult::Opened)
        << error;
    ASSERT_TRUE(db->put("first", "kept"));
    const std::string record(8192, 'r');
    int written = 0;
    while (written < 10000 && db->put("record " + std::to_string(written), record)) ++written;
    ASSERT_LT(written, 10000) << "the disk never filled";
    EXPECT_GT(written, 10);
    EXPECT_TRUE(db->diskFull());
    EXPECT_NE(db->errorMessage().find("disk full"), std::string::npos) << db->errorMessage();
    auto first = db->get("first");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->view(), "kept");

    // A transaction that fails for want of space is rolled back: the records before it stay as they were.
    ASSERT_TRUE(db->out("record 0") && db->out("record 1"));  // room for the transaction's own log
    auto before = db->get("record 2");
    ASSERT_TRUE(before);
    if (db->transactionBegin()) {
        bool failed = false;
        for (int i = 0; i < 1000 && !failed; ++i) failed = !db->put("more " + std::to_string(i), record);
        EXPECT_TRUE(failed);
        EXPECT_TRUE(db->transactionAbort() || !db->inTransaction());
    }
    auto after = db->get("record 2");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->view(), before->view());
    EXPECT_FALSE(db->get("more 0"));
}

// Mended fault: a delete that the library could not carry out (in a transaction on a full disk, where its log
// cannot grow) was answered as done, so a sync removed nothing it was told to and a user's removed line came
// back at the next start. Now the delete fails, names why, and the record is still there.
TEST(DiskFullTest, ADeleteTheDiskCannotHoldFailsAndKeepsTheRecord) {
    TempDir dir, logs;
    const std::string log = logs.path() + "/run.txt";
    int status = runOnTinyDisk("DeleteOnTinyDisk.*", dir.path(), "3m", log);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace here";
    ASSERT_TRUE(WIFEXITED(status)) << readAll(log);
    EXPECT_EQ(WEXITSTATUS(status), 0) << readAll(log);
    EXPECT_NE(readAll(log).find("[  PASSED  ] 1 test"), std::string::npos) << readAll(log);
}

// The run inside the namespace: the disk filled with records, then the records deleted one by one inside a
// transaction until one delete fails for want of room for the transaction's log.
TEST(DeleteOnTinyDisk, DeletesUntilTheLogCannotGrow) {
    const char* disk = std::getenv(kTinyDisk);
    if (!disk) GTEST_SKIP() << "runs only on the tiny disk DiskFullTest makes";
    const std::string path = std::string(disk) + "/1/1.dat";
    // A little room set aside, given back once the records have filled the disk: enough to begin a
    // transaction, not to log every delete of it.
    const std::string spare = std::string(disk) + "/spare";
    int written = 0;
    {
        std::unique_ptr<ZDRHashDatabase> filling;
        std::string error;
        ASSERT_EQ(ZDRHashDatabase::open(path, ZDRHashDatabaseTuning::keyValueStore(), filling, &error),
                  ZDRHashDatabase::OpenResult::Opened)
            << error;
        std::ofstream(spare) << std::string(16 * 1024, 's');
        const std::string record(512, 'r');
        while (written < 100000 && filling->put("record " + std::to_string(written), record)) ++written;
        ASSERT_TRUE(filling->diskFull()) << "the disk never filled";
    }
    ASSERT_EQ(std::remove(spare.c_str()), 0);
    std::unique_ptr<ZDRHashDatabase> hdb;
    std::string error;
    ASSERT_EQ(ZDRHashDatabase::open(path, ZDRHashDatabaseTuning::keyValueStore(), hdb, &error),
              ZDRHashDatabase::OpenResult::Opened)
        << error;
    int failedAt = -1;
    {
        ZDRKVDatabase db(std::move(hdb));
        // A key that was never stored is no failure.
        EXPECT_TRUE(db.remove({"never stored", std::nullopt, true}, false));
        ASSERT_TRUE(db.transactionBegin(false));
        for (int i = 0; i < written && failedAt < 0; ++i)
            if (!db.remove({"record " + std::to_string(i), std::nullopt, true}, false)) failedAt = i;
        ASSERT_GE(failedAt, 0) << "every delete went through";
        EXPECT_NE(db.hashDatabase().errorMessage(), "");
        db.transactionRollback();  // the library may refuse it after the failed write: closing rolls back
    }
    {
        // Emptying the whole store fails the same way, rather than giving the keys as if all were gone.
        ASSERT_EQ(ZDRHashDatabase::open(path, ZDRHashDatabaseTuning::keyValueStore(), hdb, &error),
                  ZDRHashDatabase::OpenResult::Opened)
            << error;
        ZDRKVDatabase db(std::move(hdb));
        ASSERT_TRUE(db.transactionBegin(false));
        EXPECT_FALSE(db.removeAll(false, false));
        db.transactionRollback();
    }
    ASSERT_EQ(ZDRHashDatabase::open(path, ZDRHashDatabaseTuning::keyValueStore(), hdb, &error),
              ZDRHashDatabase::OpenResult::Opened)
        << error;
    EXPECT_TRUE(hdb->get("record " + std::to_string(failedAt)));
    EXPECT_TRUE(hdb->get("record 0"));
}
