#include <gtest/gtest.h>
#include <filesystem>
#include "ConfigTestSupport.h"
#include "config/BackgroundView.h"
#include "config/ViewHost.h"
#include "config/ZDRShopConfig.h"
#include "platform/Bundle.h"
#include "platform/ui/UIImageView.h"

using namespace config;
using namespace platform;

namespace {

class GroundHost : public ConfigHost, public ViewHost {
public:
    std::optional<std::string> name;
    std::shared_ptr<const ZDRShopConfig> config;
    std::optional<std::string> localUserShopConfig() override { return name; }
    std::shared_ptr<ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const Error*) override { return {}; }
    std::shared_ptr<const ZDRShopConfig> shopConfig() override { return config; }
};

class BackgroundViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ViewHost::setCurrent(host);
        Bundle::setMainBundlePath(dir.path().string());
    }
    void TearDown() override {
        BackgroundView::setRandomSource(nullptr);
        ViewHost::setCurrent({});
        Bundle::setMainBundlePath("");
    }
    void loadBody(const std::string& body) {
        dir.write("shop.xml", "<?xml version=\"1.0\"?><shop><body>" + body + "</body></shop>");
        host->name = "shop";
        host->config = std::make_shared<ZDRShopConfig>(host, [this](const std::string& f) { return dir.locate(f); });
        ASSERT_FALSE(host->config->lastError());
    }
    void copyPicture(const std::string& from, const std::string& to) {
        std::filesystem::copy_file(configtest::demoBundleDir() + "/" + from, dir.path() / to);
    }

    configtest::FixtureDir dir;
    std::shared_ptr<GroundHost> host = std::make_shared<GroundHost>();
};

// A numbered picture's name is a format for its index as a whole number: its flags, width and precision count, so
// "ground_%02d.png" names "ground_01.png" (reading the index as bare text asked for "ground_1.png", which a bundle
// numbered with two digits lacks, and the screen had no picture).
TEST_F(BackgroundViewTest, NumberedPicturesAreNamedAsTheirFormatSays) {
    struct Case {
        const char* format;
        const char* picture;
    } cases[] = {
        {"ground_%d.png", "ground_1.png"},        {"ground_%02d.png", "ground_01.png"},
        {"ground_%.3d.png", "ground_001.png"},    {"ground_%03i.png", "ground_001.png"},
        {"ground_%u.png", "ground_1.png"},        {"ground_%02ld.png", "ground_01.png"},
        {"ground_%@.png", "ground_1.png"},        {"100%%_ground_%02d.png", "100%_ground_01.png"},
        {"ground_%02d_%@.png", "ground_01_.png"},  // the index is the one value read
        {"ground_%0999d.png", "ground_1.png"},    // a width past any name's is not taken
    };
    BackgroundView::setRandomSource([] { return 0.5; });  // index 1 of 3
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        copyPicture("star.png", c.picture);
        loadBody(std::string("<string name=\"appBackgroundImage\" value=\"") + c.format +
                 "\"/><integer name=\"appBackgroundImageNumber\" value=\"3\"/>");
        auto view = std::dynamic_pointer_cast<UIImageView>(BackgroundView(CGRectMake(0, 0, 320, 460), "app").findView("app"));
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->image());
        std::filesystem::remove(dir.path() / c.picture);
    }
}

}  // namespace
