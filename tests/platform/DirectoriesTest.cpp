#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include "platform/Directories.h"
#include "support/EnvVar.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
using testsupport::EnvVar;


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
    EnvVar h("HOME", home.c_str());
    {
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
    EXPECT_EQ(Directories::directory(9u), data + "/Documents");
    EXPECT_EQ(Directories::directory(StandardDirectory::Caches), data + "/Library/Caches");
    EXPECT_EQ(Directories::directory(0u), "");
    for (auto p : {root / "data", root / "data/Documents", root / "data/Library", root / "data/Library/Caches"}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
}

TEST_F(DirectoriesTest, EnsureDirectoryRefusesAFileInTheWay) {
    fs::create_directories(root);
    { std::FILE* f = std::fopen((root / "file").c_str(), "w"); std::fclose(f); }
    std::string error;
    EXPECT_FALSE(Directories::ensureDirectory((root / "file/sub").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Directories::ensureDirectory((root / "file").string(), &error));
    EXPECT_NE(error.find("not a directory"), std::string::npos);
    EXPECT_TRUE(Directories::ensureDirectory((root / "a/b/c").string()));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
}
