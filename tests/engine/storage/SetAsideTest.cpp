#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "platform/KeyChain.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {
void writeSetAsideTestFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string regexQuoted(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The names in `folder` that match `pattern` whole.
int countMatching(const fs::path& folder, const std::string& pattern) {
    const std::regex re(pattern);
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += std::regex_match(entry.path().filename().string(), re);
    return count;
}
}  // namespace

// Every place that sets a damaged file aside keeps only the newest copy of it (with its companions), however often
// the same file is damaged again, and removes nothing else, whatever its name starts with.
TEST(SetAsideTest, OnlyTheNewestCopyOfADamagedFileIsKept) {
    struct Row {
        const char* place;
        std::string name;                   // beside the test's folder
        std::vector<std::string> companions;  // suffixes of files that go aside with it
        std::function<void(const std::string& path)> damage;
        std::function<void(const std::string& path)> setAside;
    };
    ZDRObjectFiles objectFiles;
    const ZDRObjectFiles::Key objectKey{"sheet", "sheet", true};
    const Row rows[] = {
        {"a store file with its transaction log", "store.tch", {".wal"},
         [](const std::string& path) {
             writeSetAsideTestFile(path, "no database");
             writeSetAsideTestFile(path + ".wal", "its log");
         },
         [](const std::string& path) { ZDRDomainRepair::setDatabaseAside(path, "test damage", "nothing"); }},
        {"an object file", "store/" + ZDRObjectFiles::pathFor("", objectKey, false).substr(1), {},
         [](const std::string& path) { writeSetAsideTestFile(path, "cut"); },
         [&](const std::string& path) {
             const std::string storeDir = path.substr(0, path.size() - ZDRObjectFiles::pathFor("", objectKey, false).size());
             objectFiles.moveAside(storeDir, objectKey, false, "test damage", "nothing");
         }},
        {"a folder in a file's place", "state", {},
         [](const std::string& path) { writeSetAsideTestFile(fs::path(path) / "inner", "x"); },
         [](const std::string& path) { ZDRDomainRepair::moveAside(path, "test damage", "nothing"); }},
        {"the settings file", "Preferences/shop.plist", {},
         [](const std::string& path) { writeSetAsideTestFile(path, "<plist><dict><key>x</key>"); },
         [](const std::string& path) { platform::UserDefaults defaults(path); }},
        {"the key chain's folder", "Keychains", {},
         [](const std::string& path) {
             fs::remove_all(path);
             writeSetAsideTestFile(path, "a file where the folder should be");
         },
         [](const std::string& path) {
             platform::KeyChainItem item;
             item.service = "s";
             item.account = "a";
             item.value = {1, 2, 3};
             EXPECT_EQ(platform::KeyChain(path).add(item), platform::KeyChainStatus::Success);
         }},
    };
    for (const auto& row : rows) {
        testsupport::TempDir dir("set-aside");
        const fs::path path = fs::path(dir.path()) / row.name;
        const fs::path folder = path.parent_path();
        const std::string file = path.filename().string();
        fs::create_directories(folder);
        // Copies left by earlier runs, with their companions.
        std::vector<std::string> older = {file + ".damaged-100", file + ".damaged-100-1"};
        for (const auto& copy : std::vector<std::string>(older))
            for (const auto& suffix : row.companions) older.push_back(copy + suffix);
        for (const auto& name : older) writeSetAsideTestFile(folder / name, "old copy");
        fs::create_directories(folder / (file + ".damaged-101"));  // a folder set aside
        writeSetAsideTestFile(folder / (file + ".damaged-101") / "inside", "x");
        // A user's files whose names merely start alike stay.
        const std::vector<std::string> alike = {file + ".damaged-old",   file + ".damaged-",
                                                file + ".damaged-100-",  file + ".damaged-100-1-2",
                                                file + ".damaged-100x",  file + ".damaged-100.bak",
                                                file + "x.damaged-100",  "x" + file + ".damaged-100",
                                                file + ".damaged-100.wall", file + ".damaged"};
        for (const auto& name : alike) writeSetAsideTestFile(folder / name, "mine");
        if (row.companions.empty()) writeSetAsideTestFile(folder / (file + ".damaged-100.wal"), "mine");

        const std::string copy = "^" + regexQuoted(file) + R"(\.damaged-\d+(-\d+)?)";
        for (int round = 1; round <= 4; ++round) {
            const std::string what = std::string(row.place) + ", damage " + std::to_string(round);
            row.damage(path.string());
            testsupport::LogCapture log;
            row.setAside(path.string());
            EXPECT_EQ(countMatching(folder, copy + "$"), 1) << what;
            for (const auto& suffix : row.companions)
                EXPECT_EQ(countMatching(folder, copy + regexQuoted(suffix) + "$"), 1) << what;
            for (const auto& name : alike) EXPECT_TRUE(fs::exists(folder / name)) << what << ": " << name;
            if (row.companions.empty()) {
                EXPECT_TRUE(fs::exists(folder / (file + ".damaged-100.wal"))) << what;
            }
            EXPECT_TRUE(log.contains(round == 1 ? "3 older copies removed" : "1 older copy removed")) << what;
        }
    }
}

// A copy that cannot be removed is named in the line and left; the new copy is kept all the same.
TEST(SetAsideTest, ACopyThatCannotBeRemovedIsNamedAndLeft) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold for the superuser";
    testsupport::TempDir dir("set-aside");
    const std::string path = dir / "store.tch";
    const std::string stuck = path + ".damaged-100";
    writeSetAsideTestFile(fs::path(stuck) / "locked" / "inside", "x");
    ::chmod((stuck + "/locked").c_str(), 0500);
    writeSetAsideTestFile(path, "no database");
    testsupport::LogCapture log;
    ZDRDomainRepair::setDatabaseAside(path, "test damage", "nothing");
    ::chmod((stuck + "/locked").c_str(), 0700);
    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_TRUE(log.contains("left, as it cannot be removed: " + stuck)) << (log.lines().empty() ? "" : log.lines()[0]);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(countMatching(dir.path(), R"(store\.tch\.damaged-\d+(-\d+)?)"), 2);
}

namespace {
// Marks a file so that not even the superuser may rename or delete it; false when the file system or the process
// cannot.
bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}
}  // namespace

// Mended fault: a damaged store file that could be neither moved aside nor deleted stayed in place while its
// transaction log was moved aside, so the library opened it without the log that rolls back its unfinished
// transaction. The log goes only with its file: aside with it, deleted with it, or left beside it.
TEST(SetAsideTest, ATransactionLogStaysWithItsFile) {
    testsupport::TempDir dir("set-aside");
    const struct {
        const char* name;
        std::string file;  // in the test's folder
        bool stuck;        // neither moved nor deleted
        bool fileAfter, logAfter;  // still in their places
    } cases[] = {
        {"moved aside", "store.tch", false, false, false},
        {"cannot be moved, deleted", std::string(240, 's'), false, false, false},  // its new name too long
        {"neither moved nor deleted", "stuck.tch", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.file;
        writeSetAsideTestFile(path, "no database");
        writeSetAsideTestFile(path + ".wal", "its log");
        if (c.stuck && !setImmutable(path, true)) GTEST_SKIP() << "files cannot be made immutable here";
        testsupport::LogCapture log;
        ZDRDomainRepair::setDatabaseAside(path, "test damage", "nothing");
        if (c.stuck) setImmutable(path, false);
        EXPECT_EQ(fs::exists(path), c.fileAfter);
        EXPECT_EQ(fs::exists(path + ".wal"), c.logAfter);
        // Aside, the log is beside the file's copy; never alone.
        EXPECT_EQ(countMatching(dir.path(), "^" + regexQuoted(c.file) + R"(\.damaged-\d+(-\d+)?\.wal$)"),
                  countMatching(dir.path(), "^" + regexQuoted(c.file) + R"(\.damaged-\d+(-\d+)?$)"));
    }
}
