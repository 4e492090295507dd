/*
 * Exercises replacing a file as a whole, on real files in a temporary folder of each test's own.
 * The tests write through the class, then read the target back with plain streams and count the
 * entries of its folder, so a leftover temporary shows even when the content is right. An
 * interrupted write is imitated by abandoning one before its rename; failures are expected as a
 * false result with the errno in an out parameter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "StorageTestSupport.h"
#include "engine/storage/ZDRAtomicFile.h"

using storagetest::TempDir;

namespace {
// A file that cannot be opened gives an empty string, so a missing target fails the comparison
// with its expected text.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Counts direct entries only, without "." and ".."; a missing folder throws.
size_t entries(const std::string& dir) {
    return size_t(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}
}  // namespace

TEST(AtomicFileTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    for (auto durability : {ZDRAtomicFile::Durability::Ordered, ZDRAtomicFile::Durability::Synced}) {
        ASSERT_TRUE(ZDRAtomicFile::writeFile(dir / "f.dat", "old", 3, durability));
        ASSERT_TRUE(ZDRAtomicFile::writeFile(dir / "f.dat", "new!", 4, durability));
        EXPECT_EQ(slurp(dir / "f.dat"), "new!");
        EXPECT_EQ(entries(dir.path()), 1u);
    }
}

TEST(AtomicFileTest, ACrashBeforeTheRenameLeavesTheOldFile) {
    TempDir dir;
    ASSERT_TRUE(ZDRAtomicFile::writeFile(dir / "f.dat", "old", 3));
    {
        // The scope ends before the checks below, so they see what the destructor leaves after
        // abandon(): f.dat and the temporary, two entries.
        ZDRAtomicFile file(dir / "f.dat");
        ASSERT_TRUE(file.write("torn new cont", 13));
        file.abandon();  // the process dies here
        EXPECT_TRUE(ZDRAtomicFile::isTemporaryName(file.temporaryPath()));
    }
    EXPECT_EQ(slurp(dir / "f.dat"), "old");
    EXPECT_EQ(entries(dir.path()), 2u);  // the stray temporary stays for the walks to ignore
}

TEST(AtomicFileTest, FailsCleanlyWhenTheDirectoryIsMissing) {
    TempDir dir;
    int error = 0;
    EXPECT_FALSE(ZDRAtomicFile::writeFile(dir / "no/such/f.dat", "x", 1, ZDRAtomicFile::Durability::Ordered, &error));
    EXPECT_EQ(error, ENOENT);
}

TEST(AtomicFileTest, MoveFileReplacesTheTarget) {
    TempDir dir;
    ASSERT_TRUE(ZDRAtomicFile::writeFile(dir / "src", "payload", 7));
    ASSERT_TRUE(ZDRAtomicFile::writeFile(dir / "dst", "old", 3));
    ASSERT_TRUE(ZDRAtomicFile::moveFile(dir / "src", dir / "dst"));
    EXPECT_EQ(slurp(dir / "dst"), "payload");
    EXPECT_FALSE(std::filesystem::exists(dir / "src"));
    int error = 0;
    // The first move took the source away, so this one has nothing to move.
    EXPECT_FALSE(ZDRAtomicFile::moveFile(dir / "src", dir / "dst", &error));
    EXPECT_EQ(error, ENOENT);
}

// A synced write flushes its folder once the new name is in it, so that a power cut keeps the rename; a folder that
// is not there cannot be flushed, and says so.
TEST(AtomicFileTest, ASyncedWriteFlushesItsFolderWithTheNewNameInIt) {
    TempDir dir;
    std::vector<std::string> seen;
    *ZDRAtomicFile::folderSyncHook() = [&](const std::string& folder) {
        // The hook refers to this test's locals, so it must be cleared before they go.
        seen.push_back(folder + (std::filesystem::exists(folder + "/f.dat") ? ": f.dat" : ": nothing"));
    };
    ASSERT_TRUE(ZDRAtomicFile::writeFile(dir / "f.dat", "new", 3, ZDRAtomicFile::Durability::Synced));
    // Exactly one entry: a flush before the rename would have recorded ": nothing".
    EXPECT_EQ(seen, std::vector<std::string>{dir.path() + ": f.dat"});
    EXPECT_TRUE(ZDRAtomicFile::syncFolderOf(dir / "f.dat"));
    EXPECT_FALSE(ZDRAtomicFile::syncFolderOf(dir / "missing/f.dat"));
    *ZDRAtomicFile::folderSyncHook() = nullptr;
}
