/*
 * Checks where the application keeps its data and that one process at a time holds that place. The
 * data directory comes from an explicit setting or else from environment variables, and the
 * standard directories are derived from it and made when asked for. The explicit setting is
 * process-wide, so the fixture class clears it before and after a test and keeps the files below a
 * folder of its own. The lock tests use the flock command as the other process, which works
 * because both sides take the same kernel lock on the same file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include "platform/Directories.h"
#include "support/EnvVar.h"
#include "support/LogCapture.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
using testsupport::EnvVar;


// The process id in the folder name keeps test programs that run at the same time apart. Old
// content is removed first, since ids are used again. The folder itself is not made here: tests
// that put files in it must create it.
class DirectoriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("dirs-" + std::to_string(::getpid()));
        fs::remove_all(root);
        Directories::setDataDirectory({});
    }
    void TearDown() override {
        Directories::setDataDirectory({});
        fs::remove_all(root);
    }
    fs::path root;
};
}  // namespace

TEST_F(DirectoriesTest, DataDirectoryFollowsTheEnvironmentInOrder) {
    std::string home = (root / "home").string(), xdg = (root / "xdg").string();
    // HOME is replaced for the whole test, so the last fallback also points below the test's
    // folder and not into the real home.
    EnvVar h("HOME", home.c_str());
    {
        // The trailing slash is dropped from the result; otherwise paths built from it would hold
        // two slashes.
        EnvVar s("SHOPCLIENT_HOME", (root / "sc/").string().c_str());
        EnvVar x("XDG_DATA_HOME", xdg.c_str());
        EXPECT_EQ(Directories::dataDirectory(), (root / "sc").string());
    }
    {
        EnvVar s("SHOPCLIENT_HOME", nullptr);
        EnvVar x("XDG_DATA_HOME", xdg.c_str());
        EXPECT_EQ(Directories::dataDirectory(), xdg + "/shopclient");
    }
    {
        // An empty variable counts as not set, and a relative XDG_DATA_HOME is passed over, so the
        // choice falls through to HOME.
        EnvVar s("SHOPCLIENT_HOME", "");
        EnvVar x("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(Directories::dataDirectory(), home + "/.local/share/shopclient");
    }
}

TEST_F(DirectoriesTest, StandardDirectoriesAreMadePrivateOnDemand) {
    Directories::setDataDirectory((root / "data").string());
    std::string data = (root / "data").string();
    EXPECT_FALSE(fs::exists(root / "data"));
    EXPECT_EQ(Directories::documentsDirectory(), data + "/Documents");
    EXPECT_EQ(Directories::cachesDirectory(), data + "/Library/Caches");
    EXPECT_EQ(Directories::temporaryDirectory(), data + "/tmp");
    // Directories can also be asked for by number: 9 gives Documents, and 0, which has no
    // directory, gives an empty string.
    EXPECT_EQ(Directories::directory(9u), data + "/Documents");
    EXPECT_EQ(Directories::directory(StandardDirectory::Caches), data + "/Library/Caches");
    EXPECT_EQ(Directories::directory(0u), "");
    // The parents are checked as well as the leaves: a private Caches below an open Library would
    // still show its neighbours.
    for (auto p : {root / "data", root / "data/Documents", root / "data/Library", root / "data/Library/Caches"}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
}

// The start-up names the data directory and locks it before anything else asks for it: asking where it is makes
// nothing, and one that cannot be made is named once however often it is asked for.
TEST_F(DirectoriesTest, UnmakeableDataDirectoryIsNamedOnce) {
    fs::create_directories(root);
    { std::FILE* f = std::fopen((root / "file").c_str(), "w"); std::fclose(f); }
    // A regular file stands where a parent folder is needed, so making the directory fails even
    // for the root user, whom missing permissions would not stop.
    std::string data = (root / "file/data").string();
    EnvVar s("SHOPCLIENT_HOME", data.c_str());
    EXPECT_EQ(Directories::dataDirectoryPath(), data);
    testsupport::LogCapture log;
    // The path is returned although it could not be made, so callers cannot take a non-empty
    // answer as proof that the directory exists.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Directories::dataDirectory(), data);
    auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.find(data) != std::string::npos; }),
              1)
        << ::testing::PrintToString(lines);
    std::string error;
    EXPECT_FALSE(DataDirectoryLock::acquire(data, std::chrono::milliseconds(0), &error));
    EXPECT_NE(error.find("Cannot use the data directory"), std::string::npos) << error;
}

TEST_F(DirectoriesTest, EnsureDirectoryRefusesAFileInTheWay) {
    fs::create_directories(root);
    { std::FILE* f = std::fopen((root / "file").c_str(), "w"); std::fclose(f); }
    std::string error;
    EXPECT_FALSE(Directories::ensureDirectory((root / "file/sub").string(), &error));
    EXPECT_FALSE(error.empty());
    // Here the path itself exists as a file. Existing is not enough for success; it has to be a
    // directory.
    EXPECT_FALSE(Directories::ensureDirectory((root / "file").string(), &error));
    EXPECT_NE(error.find("not a directory"), std::string::npos);
    EXPECT_TRUE(Directories::ensureDirectory((root / "a/b/c").string()));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
}

namespace {
std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The exit status of a shell command.
int shell(const std::string& command) {
    int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code: on Linux an exit with 1 arrives as 256,
    // and the macro turns it back into 1. A shell ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST_F(DirectoriesTest, OneProcessAtATimeLocksTheDataDirectory) {
    const fs::path dir = root / "data";
    const std::string lockFile = (dir / "shopclient.lock").string();
    std::string error;
    auto lock = DataDirectoryLock::acquire(dir.string(), std::chrono::milliseconds(0), &error);
    ASSERT_TRUE(lock) << error;
    EXPECT_EQ(lock->path(), lockFile);
    const std::string pid = std::to_string(::getpid()) + "\n";
    EXPECT_EQ(fileText(lockFile), pid);

    // Another process is refused (flock(1) takes the same kernel lock), and so is a second lock here.
    EXPECT_EQ(shell("flock -n '" + lockFile + "' true"), 1);
    // The kernel ties such a lock to the opened file, not to the process, so a second opening is
    // refused even here. The message names this process as the holder.
    EXPECT_FALSE(DataDirectoryLock::acquire(dir.string(), std::chrono::milliseconds(0), &error));
    EXPECT_EQ(error, "The data directory " + dir.string() + " is in use by process " + std::to_string(::getpid()) +
                         "; only one shopclient may use it at a time");
    EXPECT_EQ(fileText(lockFile), pid);  // the refused one wrote nothing

    // Destroying the lock object is what releases it; the flock command then succeeds with 0.
    lock.reset();
    EXPECT_EQ(shell("flock -n '" + lockFile + "' true"), 0);

    // Held by another process for a moment: a lock that may wait gets it once that process lets go.
    const fs::path ready = root / "ready";
    // The trailing & lets the shell return at once while the holder runs on. The ready file is
    // touched by the command that flock starts, so it appears only once the lock is held.
    ASSERT_EQ(shell("(flock '" + lockFile + "' sh -c 'touch \"" + ready.string() + "\"; sleep 0.3') >/dev/null 2>&1 &"), 0);
    // Waits at most 1000 times 10 ms, about 10 seconds.
    for (int i = 0; i < 1000 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(ready));
    EXPECT_FALSE(DataDirectoryLock::acquire(dir.string(), std::chrono::milliseconds(0), &error));
    // The flock command writes no process id into the file, so only the fixed part of the message
    // is compared.
    EXPECT_NE(error.find("is in use by"), std::string::npos) << error;
    // The 30 seconds are an upper limit; the holder lets go after about 0.3.
    lock = DataDirectoryLock::acquire(dir.string(), std::chrono::seconds(30), &error);
    ASSERT_TRUE(lock) << error;
    EXPECT_EQ(fileText(lockFile), pid);

    // A path that cannot be a directory is a clear error.
    { std::ofstream(root / "file") << "x"; }
    EXPECT_FALSE(DataDirectoryLock::acquire((root / "file").string(), std::chrono::milliseconds(0), &error));
    EXPECT_NE(error.find("Cannot use the data directory"), std::string::npos) << error;
}
