// The application's start-up: every library's classes registered, the classes the demo bundle's configuration
// names resolvable, and the project hooks reached by the libraries that call them.
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include "Startup.h"
#include "config/XmlBinding.h"
#include "config/ZDRApplicationConfig.h"
#include "config/ZDRShopConfig.h"
#include "platform/Bundle.h"
#include "platform/xmlbinding/XmlBinding.h"
#include "platform/ClassRegistry.h"
#include "platform/DeviceProfile.h"
#include "platform/Xml.h"
#include "platform/soap/SoapText.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/URLNavigator.h"
#include "shell/ShopNavigator.h"
#include "webservice/SOAPFault.h"

namespace {

const std::string kDemoBundle = std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo";

class DemoHost : public ApplicationHost {
public:
    DemoHost() : ApplicationHost(std::make_shared<config::ZDRApplicationConfig>()) {}
    std::optional<std::string> localUserShopConfig() override { return "demoShop"; }
};

// Every xsi:type in a document, as the binding resolves it (none where the prefix resolves to nothing).
void collectTypes(const _xmlNode* node, const std::string& file, std::map<std::string, std::string>& out) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        auto xsi = platform::soap::xsiType(node);
        if (xsi.present) out[file + ": " + xsi.value] = xsi.typeName.value_or("");
        collectTypes(node->children, file, out);
    }
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Bundle::setMainBundlePath(kDemoBundle); }
    void TearDown() override {
        webservice::SOAPFault::setDetailsHook(nullptr);
        platform::Bundle::setMainBundlePath("");
    }
};

TEST_F(StartupTest, EveryClassTheDemoConfigurationNamesResolves) {
    registerApplicationClasses();
    auto host = std::make_shared<DemoHost>();
    config::ZDRShopConfig shopConfig(host);  // enters the schema namespaces and loads "demoShop"
    ASSERT_FALSE(shopConfig.lastError()) << shopConfig.lastError()->description();

    std::map<std::string, std::string> named;
    for (const auto& entry : std::filesystem::directory_iterator(kDemoBundle)) {
        if (entry.path().extension() != ".xml") continue;
        auto doc = platform::XmlDocument::parseFile(entry.path().string());
        ASSERT_TRUE(doc) << entry.path();
        collectTypes(doc->root(), entry.path().filename().string(), named);
    }
    ASSERT_FALSE(named.empty()) << "the demo configuration names no class: nothing is checked";
    for (const auto& [where, className] : named) {
        EXPECT_FALSE(className.empty()) << where << ": its prefix names no known namespace";
        const platform::XmlClass* cls = platform::findXmlClass(className);
        EXPECT_TRUE(cls && std::string_view(cls->family) == config::XmlBindingObject::kXmlFamily) << where << ": no class " << className;
    }

    // The classes made by name at start: the customer's hooks replace the generic ones.
    auto& registry = platform::ClassRegistry::shared();
    for (const char* name : {"ProjectManager", "ControllerFactory", "ProjectManagerImpl"})
        EXPECT_TRUE(registry.hasClass(name)) << name;
    EXPECT_EQ(installProjectHooks(host)->className(), "ProjectManagerImpl");
}

// The screens of the router's map that are not built yet. A screen leaves this table in the commit that
// registers it; once the table is empty, every screen the router can open is there.
const std::set<std::string> kScreensToCome = {};

TEST_F(StartupTest, EveryScreenOfTheRoutersMapResolvesToAController) {
    registerApplicationClasses();
    platform::URLMap map;
    std::make_shared<ShopNavigator>()->addToURLMap(map);
    ASSERT_FALSE(map.entries().empty());

    auto& registry = platform::ClassRegistry::shared();
    std::set<std::string> checked, arrived;
    for (const auto& entry : map.entries()) {
        if (entry.className.empty()) continue;  // the router's own method
        const std::string resolved = registry.resolve(entry.className);
        if (kScreensToCome.count(entry.className)) {
            if (!resolved.empty()) arrived.insert(entry.className);
            continue;
        }
        checked.insert(entry.className);
        ASSERT_FALSE(resolved.empty()) << entry.pattern << ": no class " << entry.className;
        EXPECT_TRUE(registry.createAs<platform::UIViewController>(resolved))
            << entry.pattern << ": " << resolved << " is not a controller";
    }
    EXPECT_GE(checked.size(), 6u);
    // Not a failure, so that a screen and this table need not land together: a note to shorten the table.
    for (const auto& name : arrived) RecordProperty("registered_now_" + name, "remove it from kScreensToCome");
}

TEST_F(StartupTest, OnTheTabletEveryRouteWithATabletClassOpensIt) {
    registerApplicationClasses();
    auto& registry = platform::ClassRegistry::shared();
    auto mapped = [](const platform::DeviceProfile& profile) {
        platform::DeviceProfile::setCurrent(profile);
        platform::URLMap map;
        std::make_shared<ShopNavigator>()->addToURLMap(map);
        platform::DeviceProfile::resetCurrent();
        return map.entries();
    };
    std::set<std::string> tabletScreens;
    for (const auto& entry : mapped(platform::DeviceProfile::tablet())) {
        if (entry.className.empty()) continue;
        if (entry.className == "AccountController") continue;  // keeps the lists the tablet variant drops
        EXPECT_FALSE(registry.hasClass(entry.className + "IPad"))
            << entry.pattern << " opens " << entry.className << " though the tablet has its own class";
        if (entry.className.size() > 4 && entry.className.ends_with("IPad")) tabletScreens.insert(entry.className);
    }
    EXPECT_FALSE(tabletScreens.count("AccountControllerIPad"));
    for (const char* screen : {"AccountModifyControllerIPad", "AccountListDetailControllerIPad",
                               "ArticleDetailViewControllerIPad", "BasketViewControllerIPad", "PageViewControllerIPad",
                               "SearchViewControllerIPad", "DepartmentTableControllerIPad"})
        EXPECT_TRUE(tabletScreens.count(screen)) << screen;
    // The phone opens the plain classes.
    for (const auto& entry : mapped(platform::DeviceProfile::phone()))
        EXPECT_FALSE(entry.className.ends_with("IPad")) << entry.pattern;
}

// A customer hook whose details object shows that the fault reader asked it.
class RecordingProjectManager : public config::ProjectManager {
public:
    std::shared_ptr<platform::Object> deserializeSoapFaultDetails(const _xmlNode* detail) override {
        auto details = std::make_shared<platform::Object>();
        lastDetailText = platform::xml::text(detail);
        lastDetails = details;
        return details;
    }
    static inline std::string lastDetailText;
    static inline std::shared_ptr<platform::Object> lastDetails;
};

TEST_F(StartupTest, SoapFaultDetailsReachTheApplicationsProjectHooks) {
    registerApplicationClasses();
    auto& registry = platform::ClassRegistry::shared();
    registry.add<RecordingProjectManager>("ProjectManagerImpl", "ProjectManager");
    auto host = std::make_shared<DemoHost>();
    auto manager = installProjectHooks(host);
    registerApplicationClasses();  // the customer's class again, for the tests after this one

    auto doc = platform::XmlDocument::parse(
        "<s:Fault xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><faultstring>Session expired</faultstring>"
        "<detail><sessionException>gone</sessionException></detail></s:Fault>");
    ASSERT_TRUE(doc);
    auto fault = webservice::SOAPFault::deserializeNode(doc->root());
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->detail(), "sessionException");
    EXPECT_EQ(RecordingProjectManager::lastDetailText, "gone");
    ASSERT_TRUE(RecordingProjectManager::lastDetails);
    EXPECT_EQ(fault->details(), RecordingProjectManager::lastDetails);
}

}  // namespace
