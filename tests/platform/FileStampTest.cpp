// A file's stamp decides whether a failed read is made again: every way a file can change must change its stamp,
// including those that keep its length and time of modification.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include "platform/FileStamp.h"
#include "support/TempDir.h"

namespace {

void writeStampedFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(FileStampTest, EveryChangeOfAFileChangesItsStamp) {
    testsupport::TempDir dir;
    const std::string path = dir / "file.xml";
    namespace fs = std::filesystem;
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"rewritten in place, same length, old time put back",
         [&] {
             auto modified = fs::last_write_time(path);
             writeStampedFile(path, "<mended/>");
             fs::last_write_time(path, modified);
         }},
        {"replaced by a rename, same length and time",
         [&] {
             auto modified = fs::last_write_time(path);
             writeStampedFile(dir / "new", "<other!/>");
             fs::last_write_time(dir / "new", modified);
             fs::rename(dir / "new", path);
         }},
        {"permissions changed", [&] { fs::permissions(path, fs::perms::owner_read); }},
        {"grown", [&] { std::ofstream(path, std::ios::app) << "x"; }},
    };
    for (const auto& change : changes) {
        writeStampedFile(path, "<broken/>");
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        auto before = platform::FileStamp::ofPath(path);
        ASSERT_TRUE(before) << change.name;
        EXPECT_EQ(platform::FileStamp::ofPath(path), before) << change.name;  // looked at again, unchanged
        // The kernel's file times step with its coarse clock: wait until it has moved past the write.
        timespec now{};
        do ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        while (!before->settledBefore(now.tv_sec, now.tv_nsec));
        change.apply();
        EXPECT_NE(platform::FileStamp::ofPath(path), before) << change.name;
    }
}

TEST(FileStampTest, NothingOrNoFileHasNoStamp) {
    testsupport::TempDir dir;
    EXPECT_FALSE(platform::FileStamp::ofPath(dir / "absent"));
    EXPECT_FALSE(platform::FileStamp::ofPath(dir.path()));  // a folder in a file's place
    writeStampedFile(dir / "present", "12345");
    auto stamp = platform::FileStamp::ofPath(dir / "present");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5);
    EXPECT_FALSE(stamp->settledBefore(stamp->changedSeconds, stamp->changedNanoseconds));
    EXPECT_TRUE(stamp->settledBefore(stamp->changedSeconds + 1, 0));
}

}  // namespace
