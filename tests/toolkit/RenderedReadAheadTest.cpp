#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "ToolkitTestSupport.h"
#include "platform/Bundle.h"
#include "platform/ThreadChecker.h"
#include "support/TempDir.h"
#include "toolkit/ZDRImageAdditions.h"

namespace {

// Rendered pages of a bundle of the test's own (two of the demo bundle's icons), kept in a directory of the
// test's own and read ahead as a start reads them; the cache is switched off again afterwards, as tests have it.
class RenderedReadAheadTest : public toolkittest::ToolkitTest {
protected:
    void SetUp() override {
        toolkittest::ToolkitTest::SetUp();
        for (const char* name : {"icon_basket.pdf", "icon_info.pdf"})
            std::filesystem::copy_file(toolkittest::demoBundleDir() + "/" + name, readAheadBundle.path() + "/" + name);
        platform::Bundle::setMainBundlePath(readAheadBundle.path());
        ZDRAdditions::setRenderedPDFCacheDirectory(readAheadKept.path() + "/RenderedPDF");
    }
    void TearDown() override {
        waitForReadAhead();
        ZDRAdditions::releaseRenderedPDFsReadAhead();  // no page of this test is left for the next
        ZDRAdditions::setRenderedPDFCacheDirectory("");
        toolkittest::ToolkitTest::TearDown();
    }
    // The test waits for the reading thread to be done before it looks; in the application nothing waits for it.
    static void waitForReadAhead() {
        platform::threadcheck::MainThreadWaitAllowance looking("RenderedReadAheadTest waits for the reading");
        ZDRAdditions::waitForRenderedPDFsReadAhead();
    }
    std::vector<std::filesystem::path> readAheadFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(readAheadKept.path() + "/RenderedPDF", ec))
            files.push_back(entry.path());
        return files;
    }

    testsupport::TempDir readAheadBundle{"shopclient-readahead-bundle"};
    testsupport::TempDir readAheadKept{"shopclient-readahead-kept"};
};

// Pages read ahead are the pictures rendered, each taken once; a page asked again is read from its file.
TEST_F(RenderedReadAheadTest, PagesReadAheadAreThePicturesRendered) {
    auto basket = ZDRAdditions::imageForPDF("icon_basket.pdf", {35, 35});
    auto info = ZDRAdditions::imageForPDF("icon_info.pdf", {35, 35});
    ASSERT_TRUE(basket && info);
    ASSERT_EQ(readAheadFiles().size(), 2u);
    ZDRAdditions::readRenderedPDFsAhead();
    waitForReadAhead();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "read ahead" : "read again");
        auto basketAgain = ZDRAdditions::imageForPDF("icon_basket.pdf", {35, 35});
        auto infoAgain = ZDRAdditions::imageForPDF("icon_info.pdf", {35, 35});
        ASSERT_TRUE(basketAgain && infoAgain);
        EXPECT_EQ(basketAgain->bitmap().pixels, basket->bitmap().pixels);
        EXPECT_EQ(infoAgain->bitmap().pixels, info->bitmap().pixels);
        EXPECT_EQ(basketAgain->scale(), basket->scale());
        EXPECT_EQ(basketAgain->size(), basket->size());
    }
    // Another size is another page: rendered, not one read ahead for the same file.
    auto smaller = ZDRAdditions::imageForPDF("icon_basket.pdf", {20, 20});
    ASSERT_TRUE(smaller);
    EXPECT_EQ(smaller->bitmap().width, basket->bitmap().width * 20 / 35);
}

// A kept file damaged before the start reads it ahead is not taken: the page is rendered again, the same.
TEST_F(RenderedReadAheadTest, ADamagedPageIsNotReadAhead) {
    auto basket = ZDRAdditions::imageForPDF("icon_basket.pdf", {35, 35});
    ASSERT_TRUE(basket);
    auto files = readAheadFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto length = std::filesystem::file_size(files[0]);
    for (const char* damage : {"cut short", "pixels changed"}) {
        SCOPED_TRACE(damage);
        if (std::string(damage) == "cut short") {
            std::filesystem::resize_file(files[0], length - 7);
        } else {
            std::fstream file(files[0], std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(std::streamoff(length - 5));
            file.put('\x5a');
        }
        ZDRAdditions::readRenderedPDFsAhead();
        waitForReadAhead();
        auto again = ZDRAdditions::imageForPDF("icon_basket.pdf", {35, 35});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->bitmap().pixels, basket->bitmap().pixels);
        EXPECT_EQ(std::filesystem::file_size(files[0]), length);  // written anew, whole
    }
}

// Once the start is over, the pages no picture took are let go: a page asked after that reads its own file (found
// damaged here, so rendered and written anew), while the page a picture took before stays with its image, served
// from what was read ahead without reading its file again (its damage left as it was).
TEST_F(RenderedReadAheadTest, PagesNotTakenAreLetGoOnceTheStartIsOver) {
    auto basket = ZDRAdditions::imageForPDF("icon_basket.pdf", {35, 35});
    auto info = ZDRAdditions::imageForPDF("icon_info.pdf", {35, 35});
    ASSERT_TRUE(basket && info);
    const size_t pageBytes = basket->bitmap().pixels.size() * sizeof(uint32_t);
    ZDRAdditions::readRenderedPDFsAhead();
    waitForReadAhead();
    EXPECT_EQ(ZDRAdditions::renderedPDFsReadAheadBytes(), 2 * pageBytes);
    // Both files damaged once read ahead: a page read from its file now is rendered again and written anew.
    auto files = readAheadFiles();
    ASSERT_EQ(files.size(), 2u);
    auto contents = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::vector<std::string> damaged;
    for (const auto& file : files) {
        {
            std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp(std::streamoff(std::filesystem::file_size(file) - 5));
            out.put('\x5a');
        }
        damaged.push_back(contents(file));
    }

    auto rewritten = [&] {
        int changed = 0;
        for (size_t i = 0; i < files.size(); ++i) changed += contents(files[i]) != damaged[i];
        return changed;
    };

    auto basketTaken = ZDRAdditions::imageForPDF("icon_basket.pdf", {35, 35});
    ASSERT_TRUE(basketTaken);
    EXPECT_EQ(rewritten(), 0) << "the page taken is the one read ahead, its file not read again";
    EXPECT_EQ(ZDRAdditions::renderedPDFsReadAheadBytes(), pageBytes);
    ZDRAdditions::releaseRenderedPDFsReadAhead();
    EXPECT_EQ(ZDRAdditions::renderedPDFsReadAheadBytes(), 0u);
    EXPECT_EQ(basketTaken->bitmap().pixels, basket->bitmap().pixels);

    auto infoAfter = ZDRAdditions::imageForPDF("icon_info.pdf", {35, 35});
    ASSERT_TRUE(infoAfter);
    EXPECT_EQ(infoAfter->bitmap().pixels, info->bitmap().pixels);
    EXPECT_EQ(rewritten(), 1) << "the page let go is read from its file, found damaged and written anew";
    // A page read ahead again after a release is held again until taken.
    ZDRAdditions::readRenderedPDFsAhead();
    waitForReadAhead();
    EXPECT_GT(ZDRAdditions::renderedPDFsReadAheadBytes(), 0u);
    ZDRAdditions::releaseRenderedPDFsReadAhead();
    EXPECT_EQ(ZDRAdditions::renderedPDFsReadAheadBytes(), 0u);
}

}  // namespace
