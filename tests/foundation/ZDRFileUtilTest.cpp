#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <mutex>
#include "foundation/ZDRFileUtil.h"
#include "platform/Bundle.h"
#include "platform/Directories.h"
#include "platform/Log.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {
class ZDRFileUtilTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void put(const std::string& name, const std::string& content) {
        fs::create_directories(fs::path(path(name)).parent_path());
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string get(const std::string& name) {
        auto data = ZDRFileUtil::readFileAtPath(path(name));
        return data ? std::string(data->view()) : "<none>";
    }
    testsupport::TempDir tmp_{"zdrfileutil"};
    const std::string dir_ = tmp_.path();
    testsupport::LogCapture log_;
};
}  // namespace

TEST_F(ZDRFileUtilTest, ReadsAndWritesWholeFiles) {
    int32_t error = -1;
    EXPECT_TRUE(ZDRFileUtil::writeFileAtPath(path("a.dat"), ZDRData::copyOf(std::string_view("hello")), &error));
    EXPECT_EQ(error, 0);
    uint32_t mtime = 0;
    auto data = ZDRFileUtil::readFileAtPath(path("a.dat"), &mtime, &error);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->view(), "hello");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(mtime, ZDRFileUtil::lastModifiedAtPath(path("a.dat")));
    EXPECT_GT(mtime, 1600000000u);

    put("empty", "");
    data = ZDRFileUtil::readFileAtPath(path("empty"), &error);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 0u);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(ZDRFileUtil::fileExistsAtPath(path("empty")));
    EXPECT_FALSE(ZDRFileUtil::fileExistsAtPath(path("missing")));
}

TEST_F(ZDRFileUtilTest, ReportsReadFailuresByCode) {
    int32_t error = 0;
    EXPECT_EQ(ZDRFileUtil::lastModifiedAtPath(path("missing"), &error), 0u);
    EXPECT_EQ(error, ZDRFileUtil::NotFound);
    EXPECT_FALSE(ZDRFileUtil::readFileAtPath(path("missing"), &error));
    EXPECT_EQ(error, ZDRFileUtil::NotFound);
    fs::create_directories(path("adir"));
    EXPECT_FALSE(ZDRFileUtil::readFileAtPath(path("adir"), &error));  // a directory is no file
    EXPECT_EQ(error, ZDRFileUtil::ReadFailed);
}

TEST_F(ZDRFileUtilTest, WritingNeedsTheDirectories) {
    std::string file = path("a/b/c.dat");
    int32_t error = 0;
    EXPECT_FALSE(ZDRFileUtil::writeFileAtPath(file, ZDRData::copyOf(std::string_view("x")), &error));
    EXPECT_EQ(error, ZDRFileUtil::CreateFailed);
    EXPECT_TRUE(ZDRFileUtil::createDirectoriesToPath(file, &error));
    EXPECT_TRUE(fs::is_directory(path("a/b")));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(ZDRFileUtil::writeFileAtPath(file, ZDRData::copyOf(std::string_view("x")), &error));
    EXPECT_EQ(get("a/b/c.dat"), "x");
    put("plain", "");
    EXPECT_FALSE(ZDRFileUtil::createDirectoriesToPath(path("plain/sub/x"), &error));  // a file is in the way
    EXPECT_EQ(error, ZDRFileUtil::CreateFailed);
}

TEST_F(ZDRFileUtilTest, ReadsAndListsTrees) {
    put("D/x", "1");
    put("D/sub/y", "2");
    put("D/sub/deeper/z", "3");
    int32_t error = -1;
    auto files = ZDRFileUtil::readFilesInDictionaryAtPath(path("D"), &error);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at(path("D/x")).view(), "1");
    EXPECT_EQ(files.at(path("D/sub/y")).view(), "2");
    EXPECT_EQ(files.at(path("D/sub/deeper/z")).view(), "3");
    auto paths = ZDRFileUtil::readFilePathsInDictionaryAtPath(path("D"), &error);
    EXPECT_EQ(paths, (std::vector<std::string>{"sub/deeper/z", "sub/y", "x"}));

    fs::create_directories(path("E"));
    EXPECT_TRUE(ZDRFileUtil::readFilePathsInDictionaryAtPath(path("E"), &error).empty());
    EXPECT_EQ(error, 0);
    ZDRFileUtil::readFilesInDictionaryAtPath(path("D/x"), &error);
    EXPECT_EQ(error, ZDRFileUtil::NotFound);
    ZDRFileUtil::readFilePathsInDictionaryAtPath(path("nothing"), &error);
    EXPECT_EQ(error, ZDRFileUtil::NotFound);
}

TEST_F(ZDRFileUtilTest, UnreadableFileFailsTheTreeButKeepsTheRest) {
    put("D/b", "2");
    fs::create_symlink(path("gone"), path("D/a"));  // an entry that cannot be read
    int32_t error = 0;
    auto files = ZDRFileUtil::readFilesInDictionaryAtPath(path("D"), &error);
    EXPECT_EQ(error, ZDRFileUtil::ReadFailed);
    EXPECT_EQ(files.size(), 1u);
}

TEST_F(ZDRFileUtilTest, DeletesFilesTreesAndPatterns) {
    int32_t error = 0;
    EXPECT_FALSE(ZDRFileUtil::deleteFileAtPath(path("missing"), &error));
    EXPECT_EQ(error, ZDRFileUtil::NotFound);
    put("T/sub/f", "x");
    EXPECT_TRUE(ZDRFileUtil::deleteFileAtPath(path("T"), &error));
    EXPECT_FALSE(fs::exists(path("T")));

    for (const char* name : {"a.tmp", "b.tmp", ".x.tmp", "keep.dat", "c.tmpx"}) put(std::string("P/") + name, "");
    put("P/d.tmp/inner", "");
    EXPECT_TRUE(ZDRFileUtil::deleteFilesAtPath(path("P/*.tmp"), &error));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(path("P"))) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".x.tmp", "c.tmpx", "keep.dat"}));
    EXPECT_FALSE(ZDRFileUtil::deleteFilesAtPath(path("none/*.tmp"), &error));
    EXPECT_EQ(error, ZDRFileUtil::NotFound);
}

TEST_F(ZDRFileUtilTest, MovesFiles) {
    int32_t error = 0;
    EXPECT_FALSE(ZDRFileUtil::moveFileToPath(path("to"), path("missing"), &error));
    EXPECT_EQ(error, ZDRFileUtil::NotFound);
    EXPECT_TRUE(log_.lines().empty());
    put("from", "new");
    put("to", "old");
    EXPECT_TRUE(ZDRFileUtil::moveFileToPath(path("to"), path("from"), &error));
    EXPECT_EQ(get("to"), "new");
    put("from", "x");
    EXPECT_FALSE(ZDRFileUtil::moveFileToPath(path("no/dir/to"), path("from"), &error));
    EXPECT_EQ(error, ZDRFileUtil::RenameFailed);
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_EQ(log_.lines()[0], "errno: 2");
}

TEST_F(ZDRFileUtilTest, CopiesFilesAndTrees) {
    int32_t error = 0;
    EXPECT_FALSE(ZDRFileUtil::copyFileToPath(path("dst"), path("missing"), &error));
    EXPECT_EQ(error, ZDRFileUtil::NotFound);
    EXPECT_FALSE(fs::exists(path("dst")));

    put("empty", "");
    error = 0;
    EXPECT_TRUE(ZDRFileUtil::copyFileToPath(path("dst"), path("empty"), &error));
    EXPECT_EQ(get("dst"), "");
    std::string big(100000, 'q');
    big[99999] = 'z';
    put("big", big);
    put("dst", "something longer than nothing, to be truncated");
    EXPECT_TRUE(ZDRFileUtil::copyFileToPath(path("dst"), path("big"), &error));
    EXPECT_EQ(get("dst"), big);
    EXPECT_EQ(fs::status(path("dst")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Onto itself (also through another name): refused, the file stays whole.
    put("self", "keep me");
    fs::create_hard_link(path("self"), path("alias"));
    for (const char* target : {"self", "alias"}) {
        EXPECT_FALSE(ZDRFileUtil::copyFileToPath(path(target), path("self"), &error));
        EXPECT_EQ(error, ZDRFileUtil::CreateFailed);
        EXPECT_EQ(get("self"), "keep me");
    }

    put("S/a", "1");
    put("S/sub/b", "2");
    EXPECT_TRUE(ZDRFileUtil::copyFilesRecursivelyToPath(path("C"), path("S"), &error));
    EXPECT_EQ(get("C/a"), "1");
    EXPECT_EQ(get("C/sub/b"), "2");
    EXPECT_FALSE(ZDRFileUtil::copyFilesRecursivelyToPath(path("C2"), path("nothing"), &error));
    EXPECT_EQ(error, ZDRFileUtil::NotFound);
    put("blocker", "");  // a file where the destination directory should go
    EXPECT_FALSE(ZDRFileUtil::copyFilesRecursivelyToPath(path("blocker"), path("S"), &error));
    EXPECT_EQ(error, ZDRFileUtil::CreateFailed);
}

TEST_F(ZDRFileUtilTest, NamesTheStandardDirectories) {
    platform::Directories::setDataDirectory(dir_);
    EXPECT_EQ(ZDRFileUtil::pathForDocumentFilename("f"), platform::Directories::documentsDirectory() + "/f");
    EXPECT_EQ(ZDRFileUtil::pathForCacheFilename("f"), platform::Directories::cachesDirectory() + "/f");
    EXPECT_EQ(ZDRFileUtil::pathForTmpFilename("f"), platform::Directories::temporaryDirectory() + "/f");
    platform::Directories::setDataDirectory("");
}

TEST_F(ZDRFileUtilTest, MapsFiles) {
    EXPECT_FALSE(ZDRMMap::makeWithFileAtPath(path("missing"), true));
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_EQ(log_.lines()[0].rfind("Unable to open mmap file " + path("missing") + " (", 0), 0u);

    put("empty", "");
    auto empty = ZDRMMap::makeWithFileAtPath(path("empty"), true);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->ptr(), nullptr);

    {
        auto fresh = ZDRMMap::makeWithEmptyFileAtPath(path("idx/new.map"), 8);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->size(), 8u);
        std::memcpy(fresh->ptr(), "abcdefgh", 8);
    }
    EXPECT_EQ(get("idx/new.map"), "abcdefgh");
    auto readBack = ZDRMMap::makeWithFileAtPath(path("idx/new.map"), true);
    ASSERT_TRUE(readBack);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(readBack->ptr()), readBack->size()), "abcdefgh");
    {
        auto writable = ZDRMMap::makeWithFileAtPath(path("idx/new.map"), false);
        ASSERT_TRUE(writable);
        writable->ptr()[0] = 'X';
    }
    EXPECT_EQ(get("idx/new.map"), "Xbcdefgh");
    EXPECT_FALSE(ZDRMMap::makeWithEmptyFileAtPath(path("zero"), 0));
}

TEST_F(ZDRFileUtilTest, CopiesABundleResourceToDocuments) {
    put("bundle/seed.db", "seed");
    platform::Bundle::setMainBundlePath(path("bundle"));
    platform::Directories::setDataDirectory(path("home"));
    int32_t error = 0;
    EXPECT_TRUE(ZDRFileUtil::copyResourceToDocuments("seed.db", false, &error));
    EXPECT_EQ(error, 0);
    std::string copied = ZDRFileUtil::pathForDocumentFilename("seed.db");
    EXPECT_EQ(std::string(ZDRFileUtil::readFileAtPath(copied)->view()), "seed");
    EXPECT_FALSE(ZDRFileUtil::copyResourceToDocuments("seed.db", false, &error));
    EXPECT_EQ(error, ZDRFileUtil::CreateFailed);
    EXPECT_TRUE(ZDRFileUtil::copyResourceToDocuments("seed.db", true, &error));
    EXPECT_FALSE(ZDRFileUtil::copyResourceToDocuments("absent.db", true, &error));
    EXPECT_EQ(error, ZDRFileUtil::NotFound);
    platform::Directories::setDataDirectory("");
    platform::Bundle::setMainBundlePath("");
}

// Mended fault: a copy, and a file made to be written through a mapping (the search index a sync writes), were
// only made long, so a disk that filled while they were written killed the process with SIGBUS (the pre-seeded
// data copied at the first start, on a full disk). Now the copy fails with a write error and no mapping is made.
// They run in a child of this program on a tmpfs of 1 MB in a mount namespace
// of its own, so no real disk fills; skipped where no namespace may be made.
TEST(ZDRFileUtilFullDiskTest, WritesTheDiskCannotHoldFailInsteadOfKillingTheProcess) {
    testsupport::TempDir tiny("zdrfileutil-tiny"), logs("zdrfileutil-log");
    char program[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);
    const std::string log = logs / "child.txt";
    const std::string child = "mount --make-rprivate / && mount -t tmpfs -o size=1m tiny '" + tiny.path() +
                              "' && ZDRFILEUTIL_TINY_DISK='" + tiny.path() +
                              "' exec env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX '" + program +
                              "' --gtest_filter=ZDRFileUtilOnTinyDisk.*";
    const std::string command = "for u in 'unshare -m' 'unshare -rm'; do if $u true 2>/dev/null; then exec $u sh -c \"" +
                                child + "\" >'" + log + "' 2>&1; fi; done; exit 77";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status) << "\n" << output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests"), std::string::npos) << output;
}

// The child's part (the test above starts it): 4 MB copied onto the 1 MB disk.
TEST(ZDRFileUtilOnTinyDisk, CopiesMoreThanTheDiskHolds) {
    const char* disk = std::getenv("ZDRFILEUTIL_TINY_DISK");
    if (!disk) GTEST_SKIP() << "runs only on the tiny disk ZDRFileUtilFullDiskTest makes";
    testsupport::TempDir source("zdrfileutil-source");
    std::ofstream(source / "big", std::ios::binary) << std::string(4 << 20, 'b');
    int32_t error = 0;
    EXPECT_FALSE(ZDRFileUtil::copyFileToPath(std::string(disk) + "/big", source / "big", &error));
    EXPECT_EQ(error, ZDRFileUtil::WriteFailed);
    // No empty file stands where the copy was to go (a later copy that keeps what is there would keep it), and a
    // file that was there keeps what it held.
    EXPECT_FALSE(fs::exists(std::string(disk) + "/big"));
    const std::string kept = std::string(disk) + "/kept";
    std::ofstream(kept, std::ios::binary) << "what the user had";
    EXPECT_FALSE(ZDRFileUtil::copyFileToPath(kept, source / "big", &error));
    EXPECT_EQ(error, ZDRFileUtil::WriteFailed);
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "what the user had");
    EXPECT_EQ(std::distance(fs::directory_iterator(disk), fs::directory_iterator()), 1);  // nothing half-copied left
}

TEST(ZDRFileUtilOnTinyDisk, MapsNoFileLargerThanTheDiskHolds) {
    const char* disk = std::getenv("ZDRFILEUTIL_TINY_DISK");
    if (!disk) GTEST_SKIP() << "runs only on the tiny disk ZDRFileUtilFullDiskTest makes";
    const std::string path = std::string(disk) + "/index";
    auto map = ZDRMMap::makeWithEmptyFileAtPath(path, 4u << 20);
    if (map) std::memset(map->ptr(), 'i', map->size());  // what a writer would do with it
    EXPECT_FALSE(map);
    EXPECT_FALSE(fs::exists(path));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {
// In a child process: the address space limited to what the process holds now and 8 MB more, so that the blocks
// of a 32 MB file are reserved but the file cannot be mapped. Exits 0 when no map was made and no file is left,
// 1 when a file is left, 2 when the map was made after all (the limit did not hold: nothing shown).
void mapWithTooLittleAddressSpace(const std::string& path) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(8) << 20);
    ::setrlimit(RLIMIT_AS, &limit);
    auto map = ZDRMMap::makeWithEmptyFileAtPath(path, 32u << 20);
    const bool left = fs::exists(path);
    fs::remove_all(fs::path(path).parent_path());
    std::_Exit(map ? 2 : left ? 1 : 0);
}
}  // namespace

// Mended fault: a file whose blocks were reserved but that could not be mapped stayed behind, 32 MB of zeros at
// the path the search writes its next index to and moves into place from.
TEST(ZDRMMapDeathTest, AFileThatCannotBeMappedIsNotLeftBehind) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::TempDir dir("zdrmmap-space");
    EXPECT_EXIT(mapWithTooLittleAddressSpace(dir / "index"), ::testing::ExitedWithCode(0), "mmap error");
}
#endif
