// The pre-seeded data copied in part: what the copy made is taken back, so that no half catalogue passes for a
// synced one, and nothing that was in the caches directory before is lost.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "foundation/ZDRFileUtil.h"
#include "platform/Bundle.h"
#include "shell/StorePreparation.h"
#include "support/TempDir.h"

namespace {

void seedCopyWriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string seedCopyReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SeedCopy, ACopyThatFailsPartWayLeavesTheStoresEmptyAndKeepsWhatWasThere) {
    testsupport::TempDataDirectory home;
    testsupport::TempDir bundle{"shopclient-bundle"};
    const std::string seed = bundle.path() + "/AppData.bundle";
    seedCopyWriteFile(seed + "/idx/0/index", "index");
    seedCopyWriteFile(seed + "/resources/0/34/seed", "record");
    seedCopyWriteFile(seed + "/sync/0/state", "state");
    // "livebook" stands in the caches directory as a file of the user's: the seed's folder of that name cannot
    // be made, so the copy fails whichever order it walks the seed in.
    seedCopyWriteFile(seed + "/livebook/page", "page");
    const std::string livebook = ZDRFileUtil::pathForCacheFilename("livebook");
    seedCopyWriteFile(livebook, "kept");
    platform::Bundle::setMainBundlePath(bundle.path());

    StorePreparation::copyAppDataBundle();
    for (const char* store : {"idx", "resources", "sync"}) {
        SCOPED_TRACE(store);
        EXPECT_TRUE(StorePreparation::isDirectoryMissingOrEmptyAtPath(ZDRFileUtil::pathForCacheFilename(store)));
    }
    EXPECT_EQ(seedCopyReadFile(livebook), "kept");

    // With room again, the copy is whole.
    std::filesystem::remove(livebook);
    StorePreparation::copyAppDataBundle();
    EXPECT_EQ(seedCopyReadFile(ZDRFileUtil::pathForCacheFilename("sync/0/state")), "state");
    EXPECT_EQ(seedCopyReadFile(ZDRFileUtil::pathForCacheFilename("livebook/page")), "page");
    platform::Bundle::setMainBundlePath("");
}

}  // namespace
