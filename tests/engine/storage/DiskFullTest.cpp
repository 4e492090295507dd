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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "StorageTestSupport.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "engine/storage/ZDRKVDatabase.h"
#include "engine/core/ZDRCorePathConfig.h"
#include "engine/core/ZDRResource.h"
#include "engine/storage/ZDRFileStore.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "engine/storage/ZDRStorageCommand.h"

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

// Runs the one test `filter` names on a tiny disk of `size`: it must pass, and not be killed; skipped where no
// namespace can be made.
void expectPassOnTinyDisk(const std::string& filter, const std::string& size) {
    TempDir dir, logs;
    const std::string log = logs.path() + "/run.txt";
    int status = runOnTinyDisk(filter, dir.path(), size, log);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace here";
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status))
                                      << ")\n" << readAll(log);
    ASSERT_TRUE(WIFEXITED(status)) << readAll(log);
    EXPECT_EQ(WEXITSTATUS(status), 0) << readAll(log);
    EXPECT_NE(readAll(log).find("[  PASSED  ] 1 test"), std::string::npos) << readAll(log);
}

}  // namespace

// Mended fault: records were written through the library's mapping of the file after it was made longer without
// reserving a block, so the first record the full disk could not hold killed the process with SIGBUS. Now the
// write fails, names the full disk, and what the database held stays readable; a transaction cut short by it rolls
// back whole.
TEST(DiskFullTest, AFullDiskFailsTheWriteInsteadOfKillingTheProcess) {
    expectPassOnTinyDisk("DiskFullOnTinyDisk.*", "3m");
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
    expectPassOnTinyDisk("DeleteOnTinyDisk.*", "3m");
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

// Mended fault: an object file the disk could not hold failed with "Cannot write file." alone, while the
// key-value stores name the full disk; a sync that failed for it told no one what to do. Now the file store's
// failure says "disk full" too, written in place or staged by a sync, and what the store held stays as it was.
TEST(DiskFullTest, AnObjectFileTheDiskCannotHoldFailsNamingTheFullDisk) {
    expectPassOnTinyDisk("FileStoreOnTinyDisk.*", "2m");
}

// The run inside the namespace: objects stored until the disk is full, then a sync's staged writes likewise.
TEST(FileStoreOnTinyDisk, WritesUntilTheDiskIsFull) {
    const char* disk = std::getenv(kTinyDisk);
    if (!disk) GTEST_SKIP() << "runs only on the tiny disk DiskFullTest makes";
    auto paths = std::make_shared<ZDRCorePathConfig>(disk);
    auto store = ZDRActor::create<ZDRFileStore>(paths);
    auto resource = std::make_shared<ZDRResource>(
        1, "detail", ZDRIdent::keyClass(),
        std::make_shared<const ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeFile, 1), ZDRValueClass::data());
    auto put = [&](const std::string& key, const std::string& bytes, bool bySync) {
        ZDRDataByKey data;
        data.set(ZDRIdent::make(key), ZDRData::copyOf(std::string_view(bytes)));
        auto command = std::make_shared<ZDRStorageCommandStoreBulk>(std::move(data), 2, resource);
        command->setTrackChanges(!bySync);
        store->doProcess(*command);
        return command;
    };
    ASSERT_TRUE(put("first", "kept", false)->isAckedOK());
    const std::string object(64 * 1024, 'o');
    std::shared_ptr<ZDRStorageCommandStoreBulk> failed;
    for (int i = 0; i < 100 && !failed; ++i)
        if (auto command = put("object " + std::to_string(i), object, false); !command->isAckedOK()) failed = command;
    ASSERT_TRUE(failed) << "the disk never filled";
    EXPECT_NE(failed->error()->message().find("disk full"), std::string::npos) << failed->error()->message();

    // Room for the staged copy of the store (links) and a little more, not for another object.
    auto drop = std::make_shared<ZDRStorageCommandDeleteBulk>(
        std::vector<ZDRIdentPtr>{ZDRIdent::make("object 0"), ZDRIdent::make("object 1")}, 2, resource);
    store->doProcess(*drop);
    ASSERT_TRUE(drop->isAckedOK());
    auto begin = std::make_shared<ZDRStorageCommand>(kZDRStorageCommandTransactionBegin, 2, resource);
    store->doProcess(*begin);
    std::shared_ptr<ZDRStorageCommandStoreBulk> staged;
    for (int i = 0; i < 100 && !staged; ++i)
        if (auto command = put("synced " + std::to_string(i), object, true); !command->isAckedOK()) staged = command;
    ASSERT_TRUE(staged) << "the disk never filled";
    EXPECT_NE(staged->error()->message().find("disk full"), std::string::npos) << staged->error()->message();
    auto rollback = std::make_shared<ZDRStorageCommand>(kZDRStorageCommandTransactionRollback, 2, resource);
    store->doProcess(*rollback);
    auto first = std::make_shared<ZDRStorageCommandLoad>(ZDRIdent::make("first"), 2, resource);
    store->doProcess(*first);
    ASSERT_TRUE(first->isAckedOK());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->data().data()), first->data().size()), "kept");
    EXPECT_FALSE(std::filesystem::exists(ZDRObjectFiles::stagingPathFor(paths->storeDirPathForDomain(2, 1))));

    auto gone = store->destructionSignal();
    store->quit();
    store.reset();
    EXPECT_TRUE(gone->waitFor(std::chrono::seconds(5)));
}
