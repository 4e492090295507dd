#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "ToolkitTestSupport.h"
#include "platform/Bundle.h"
#include "platform/ui/UIScreen.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "toolkit/ZDRImageAdditions.h"

namespace {

// The rendered pages of a bundle of the test's own (a copy of the demo bundle's icon), kept in a directory of the
// test's own; the cache is switched off again afterwards, as tests have it.
class RenderedPdfCacheTest : public toolkittest::ToolkitTest {
protected:
    void SetUp() override {
        toolkittest::ToolkitTest::SetUp();
        std::filesystem::copy_file(toolkittest::demoBundleDir() + "/icon_basket.pdf", bundleDir.path() + "/icon.pdf");
        platform::Bundle::setMainBundlePath(bundleDir.path());
        ZDRAdditions::setRenderedPDFCacheDirectory(keptDir.path() + "/RenderedPDF");
    }
    void TearDown() override {
        ZDRAdditions::setRenderedPDFCacheDirectory("");
        ZDRAdditions::setRenderedPDFCacheLimit(ZDRAdditions::kDefaultRenderedPDFCacheBytes);
        toolkittest::ToolkitTest::TearDown();
    }
    std::vector<std::filesystem::path> keptFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(keptDir.path() + "/RenderedPDF", ec))
            files.push_back(entry.path());
        return files;
    }
    static std::string contentOf(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempDir bundleDir{"shopclient-pdf-bundle"};
    testsupport::TempDir keptDir{"shopclient-pdf-kept"};
};

TEST_F(RenderedPdfCacheTest, APageIsKeptAndReadBackAsTheSamePicture) {
    auto rendered = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
    ASSERT_TRUE(rendered);
    ASSERT_EQ(keptFiles().size(), 1u);
    auto kept = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
    ASSERT_TRUE(kept);
    EXPECT_NE(kept, rendered);  // an image of its own for each caller
    EXPECT_EQ(kept->scale(), rendered->scale());
    EXPECT_EQ(kept->size(), rendered->size());
    EXPECT_EQ(kept->bitmap().pixels, rendered->bitmap().pixels);
    EXPECT_EQ(keptFiles().size(), 1u);
    // Another size, another scale: pictures of their own.
    ASSERT_TRUE(ZDRAdditions::imageForPDF("icon.pdf", {20, 20}));
    auto profile = platform::phoneProfile(false);
    profile.scale = 1;
    platform::DeviceProfile::setCurrent(profile);
    platform::UIScreen::mainScreen()->reset();
    auto single = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
    ASSERT_TRUE(single);
    EXPECT_EQ(single->scale(), 1);
    EXPECT_EQ(single->bitmap().width, 30);
    EXPECT_EQ(keptFiles().size(), 3u);
    // Missing and foreign files are refused as before, and nothing is kept for them.
    EXPECT_FALSE(ZDRAdditions::imageForPDF("missing.pdf", {10, 10}));
    EXPECT_FALSE(ZDRAdditions::imageForPDF("../icon.pdf", {10, 10}));
    EXPECT_EQ(keptFiles().size(), 3u);
}

TEST_F(RenderedPdfCacheTest, ADamagedFileIsIgnoredAndWrittenAnew) {
    auto rendered = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
    ASSERT_TRUE(rendered);
    ASSERT_EQ(keptFiles().size(), 1u);
    const auto file = keptFiles()[0];
    const std::string good = contentOf(file);
    // Cut short, a flipped pixel byte, bytes added, nothing at all: each is drawn anew and the file mended.
    std::vector<std::string> damaged = {good.substr(0, good.size() / 2), good, good + "x", ""};
    damaged[1][good.size() - 5] ^= 0x40;
    for (const auto& bad : damaged) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
        auto again = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->bitmap().pixels, rendered->bitmap().pixels);
        EXPECT_EQ(contentOf(file), good);
    }
}

// Something else in the way of the kept pictures (a file where their directory is, a directory where a picture's
// file is): the picture is drawn, what was in the way is set aside with its content and named, and the picture is
// kept again, so that the next ask reads it instead of drawing it for the rest of the installation's life.
TEST_F(RenderedPdfCacheTest, WhatIsInTheWayIsSetAsideAndThePictureKeptAgain) {
    namespace fs = std::filesystem;
    const auto rendered = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
    ASSERT_TRUE(rendered);
    ASSERT_EQ(keptFiles().size(), 1u);
    const fs::path entry = keptFiles()[0];
    const fs::path directory = keptDir.path() + "/RenderedPDF";
    const std::string good = contentOf(entry);
    struct Case {
        const char* what;
        fs::path blocked;  // what stands where the kept picture or its directory belongs
        std::function<void()> block;
        fs::path held;  // inside a directory set aside: the file that must have come along
    };
    const std::vector<Case> cases = {
        {"a file where the directory is", directory,
         [&] {
             fs::remove_all(directory);
             std::ofstream(directory) << "not a directory";
         },
         ""},
        {"a directory where a picture is", entry,
         [&] {
             fs::remove(entry);
             fs::create_directories(entry);
             std::ofstream(entry / "inside") << "kept";
         },
         "inside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.block();
        testsupport::LogCapture log;
        auto drawn = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->bitmap().pixels, rendered->bitmap().pixels);
        ASSERT_TRUE(fs::is_regular_file(entry));
        EXPECT_EQ(contentOf(entry), good);
        std::vector<fs::path> aside;
        for (const auto& item : fs::directory_iterator(c.blocked.parent_path()))
            if (item.path().filename().string().rfind(c.blocked.filename().string() + ".damaged-", 0) == 0)
                aside.push_back(item.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(c.held.empty() ? fs::is_regular_file(aside[0]) : fs::is_regular_file(aside[0] / c.held));
        EXPECT_TRUE(log.contains(c.blocked.string() + " moved to " + aside[0].string()));
        fs::remove_all(aside[0]);
        // Kept again: the next ask reads the picture.
        EXPECT_TRUE(ZDRAdditions::imageForPDF("icon.pdf", {30, 20}));
        EXPECT_EQ(keptFiles().size(), 1u);
    }
}

// A damaged entry whose header claims the largest picture over a few bytes of pixels is refused by its length,
// before any memory is taken for the claimed pixels (a quarter of a gigabyte at 8192 x 8192).
TEST_F(RenderedPdfCacheTest, AHeaderClaimingMorePixelsThanTheFileHoldsIsRefusedUnread) {
    auto rendered = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
    ASSERT_TRUE(rendered);
    ASSERT_EQ(keptFiles().size(), 1u);
    const auto file = keptFiles()[0];
    const std::string good = contentOf(file);
    std::string claiming = good;
    const int32_t largest = 8192;
    const size_t widthAt = 8 + 4, heightAt = widthAt + 4;  // after the magic and the key's length
    std::memcpy(claiming.data() + widthAt, &largest, sizeof largest);
    std::memcpy(claiming.data() + heightAt, &largest, sizeof largest);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << claiming;

    auto peakBytes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return std::int64_t(usage.ru_maxrss) * 1024;
    };
    const auto peakBefore = peakBytes();
    auto again = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bitmap().pixels, rendered->bitmap().pixels);
    EXPECT_EQ(contentOf(file), good);
    EXPECT_LT(peakBytes() - peakBefore, std::int64_t(64) << 20);
}

TEST_F(RenderedPdfCacheTest, AChangedFileIsRenderedAgain) {
    ASSERT_TRUE(ZDRAdditions::imageForPDF("icon.pdf", {30, 20}));
    // The bundle's file replaced by another page: its length and modification time differ, so the kept
    // picture of the old page is not shown for it.
    const auto pdf = std::filesystem::path(bundleDir.path()) / "icon.pdf";
    std::filesystem::copy_file(toolkittest::demoBundleDir() + "/icon_close.pdf", pdf,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::last_write_time(pdf, std::filesystem::last_write_time(pdf) + std::chrono::seconds(5));
    auto changed = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
    ZDRAdditions::setRenderedPDFCacheDirectory("");
    auto expected = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
    ASSERT_TRUE(changed && expected);
    EXPECT_EQ(changed->bitmap().pixels, expected->bitmap().pixels);
    EXPECT_EQ(keptFiles().size(), 2u);
}

TEST_F(RenderedPdfCacheTest, TheDirectoryStaysWithinItsLimitAndNothingIsKeptWithoutOne) {
    ASSERT_TRUE(ZDRAdditions::imageForPDF("icon.pdf", {40, 40}));
    const auto oneFile = std::filesystem::file_size(keptFiles()[0]);
    ZDRAdditions::setRenderedPDFCacheLimit(3 * oneFile);
    for (double side : {41.0, 42.0, 43.0, 44.0, 45.0}) ASSERT_TRUE(ZDRAdditions::imageForPDF("icon.pdf", {side, side}));
    std::uintmax_t total = 0;
    for (const auto& file : keptFiles()) total += std::filesystem::file_size(file);
    EXPECT_LE(total, 3 * oneFile);
    EXPECT_GE(keptFiles().size(), 2u);
    // A picture larger than the whole limit is drawn but not kept.
    ZDRAdditions::setRenderedPDFCacheLimit(oneFile / 2);
    auto before = keptFiles();
    ASSERT_TRUE(ZDRAdditions::imageForPDF("icon.pdf", {50, 50}));
    EXPECT_EQ(keptFiles().size(), before.size());
    // Without a directory (tests, and any program that does not name one) nothing is written.
    ZDRAdditions::setRenderedPDFCacheDirectory("");
    std::filesystem::remove_all(keptDir.path() + "/RenderedPDF");
    ASSERT_TRUE(ZDRAdditions::imageForPDF("icon.pdf", {30, 20}));
    EXPECT_FALSE(std::filesystem::exists(keptDir.path() + "/RenderedPDF"));
}

// A kept page written out byte by byte as earlier builds wrote it (their hash written out here, not the one the
// cache uses now), in a colour no drawing of the page gives: it must be found under its name and shown as kept.
uint64_t earlierPdfCacheHash(const void* data, size_t size, uint64_t hash = 1469598103934665603ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

TEST_F(RenderedPdfCacheTest, APageKeptByAnEarlierBuildIsStillRead) {
    const auto path = platform::Bundle::main()->pathForResource("icon.pdf", "");
    ASSERT_TRUE(path);
    struct stat info {};
    ASSERT_EQ(::stat(path->c_str(), &info), 0);
    const double scale = platform::UIScreen::mainScreen()->scale();
    const int32_t width = int32_t(30 * scale), height = int32_t(20 * scale);

    std::string key = *path;
    key += '\0';
    const int64_t file[] = {int64_t(info.st_size), int64_t(info.st_mtim.tv_sec), int64_t(info.st_mtim.tv_nsec)};
    key.append(reinterpret_cast<const char*>(file), sizeof file);
    const double shape[] = {30, 20, scale};
    key.append(reinterpret_cast<const char*>(shape), sizeof shape);
    const std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xff12ab34u);
    uint64_t checksum = 1469598103934665603ull;
    for (size_t i = 0; i + 1 < pixels.size(); i += 2)
        checksum = (checksum ^ (uint64_t(pixels[i]) | (uint64_t(pixels[i + 1]) << 32))) * 1099511628211ull;
    if (pixels.size() % 2) checksum = (checksum ^ pixels.back()) * 1099511628211ull;
    checksum ^= pixels.size();

    std::string written("SCPDFPX1", 8);
    auto append = [&written](const auto& value) { written.append(reinterpret_cast<const char*>(&value), sizeof value); };
    append(uint32_t(key.size()));
    append(width);
    append(height);
    append(checksum);
    written += key;
    written.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(uint32_t));
    char name[40];
    std::snprintf(name, sizeof name, "pdf-%016llx.px",
                  static_cast<unsigned long long>(earlierPdfCacheHash(key.data(), key.size())));
    std::filesystem::create_directories(keptDir.path() + "/RenderedPDF");
    std::ofstream(keptDir.path() + "/RenderedPDF/" + name, std::ios::binary) << written;

    auto kept = ZDRAdditions::imageForPDF("icon.pdf", {30, 20});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bitmap().pixels, pixels);
    ASSERT_EQ(keptFiles().size(), 1u);
    EXPECT_EQ(keptFiles()[0].filename(), name);
}

}  // namespace
