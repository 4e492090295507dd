/*
 * Checks that the switch for attributed text in text cells has three answers: true, false, or none
 * when the services, their configuration or the key is missing. One services object serves all the
 * checks, and its configuration is swapped before each one. Each configuration comes from a small
 * XML file in a temporary directory, which the configuration finds through the host's name for it
 * and the path callback.
 */
#include <gtest/gtest.h>
#include <fstream>
#include "config/ConfigHost.h"
#include "config/ZDRShopConfig.h"
#include "model/ContentConfiguration.h"
#include "model/ModelServices.h"
#include "support/TempDir.h"

namespace {

class ContentHost : public config::ConfigHost {
public:
    // This name and the "content.xml" written by load must stay in step, or no check would find
    // its key.
    std::optional<std::string> localUserShopConfig() override { return "content"; }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const platform::Error*) override { return {}; }
};

class ContentServices : public ModelServices {
public:
    std::shared_ptr<config::ZDRShopConfig> config() override { return shopConfig; }
    std::shared_ptr<config::ZDRShopConfig> shopConfig;
};

// The text cells' switch comes from the shop configuration of the services handed in.
TEST(ContentConfigurationTest, TextCellSwitchFromTheShopConfiguration) {
    EXPECT_EQ(shopUsesAttributedTextInTextCells(nullptr), std::nullopt);  // no services
    auto services = std::make_shared<ContentServices>();
    EXPECT_EQ(shopUsesAttributedTextInTextCells(services), std::nullopt);  // no configuration

    testsupport::TempDir dir("content-config");
    auto host = std::make_shared<ContentHost>();
    auto load = [&](const std::string& body) {
        // The stream is a temporary, so it is closed at the end of this statement and the file is
        // complete before a configuration can read it. Each call replaces the body of the call
        // before.
        std::ofstream(dir / "content.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xmlns:s=\"urn:com.quorvane.shop\">\n<body>\n"
            << body << "\n</body>\n</shop>\n";
        return std::make_shared<config::ZDRShopConfig>(
            host, [&dir](const std::string& f) -> std::optional<std::string> { return dir / f; });
    };
    services->shopConfig = load("<string name=\"other\" value=\"x\"/>");
    EXPECT_EQ(shopUsesAttributedTextInTextCells(services), std::nullopt);  // no such key
    services->shopConfig = load("<boolean name=\"useAttributedStringInTextCell\" value=\"true\"/>");
    EXPECT_EQ(shopUsesAttributedTextInTextCells(services), true);
    services->shopConfig = load("<boolean name=\"useAttributedStringInTextCell\" value=\"false\"/>");
    EXPECT_EQ(shopUsesAttributedTextInTextCells(services), false);
}

}  // namespace
