#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "ConfigTestSupport.h"
#include "config/ConfigLook.h"
#include "config/ShopConfigurationBinding.h"
#include "config/ZDRElementConfiguration.h"
#include "config/ZDRShopConfig.h"
#include "platform/DeviceProfile.h"
#include "support/LogCapture.h"

using namespace config;
using configtest::FakeHost;
using configtest::FixtureDir;

namespace {

const char* const kScopes[] = {"shop", "account", "catalog", "checkout", "info", "search"};

std::string shopFile(const std::string& body, const std::string& extends = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:s=\"urn:com.quorvane.shop\"" +
           (extends.empty() ? std::string() : " extends=\"" + extends + "\"") + ">\n<body>\n" + body +
           "\n</body>\n</shop>\n";
}

class ZDRShopConfigTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::DeviceProfile::resetCurrent();
        ZDRShopConfig::setFontAvailability({});
        ZDRShopConfig::setCellConfigurationConverter({});
    }

    std::unique_ptr<ZDRShopConfig> load(const std::string& name) {
        host_->shopConfigName = name;
        return std::make_unique<ZDRShopConfig>(host_, [this](const std::string& f) { return dir_.locate(f); });
    }

    FixtureDir dir_;
    std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
};

// Entries of every type with a value per scope, so that each getter can tell the scopes apart.
std::string entriesFor(int n) {
    std::string v = std::to_string(n);
    return "<boolean name=\"x\" value=\"" + std::string(n % 2 ? "true" : "false") + "\"/>" +
           "<color name=\"x\" red=\"" + v + "\" green=\"0\" blue=\"255\" alpha=\"0.5\"/>" +
           "<float name=\"x\" value=\"" + v + ".5\"/>" +
           "<rect name=\"x\" x=\"" + v + "\" y=\"1\" width=\"2\" height=\"3\"/>" +
           "<font name=\"x\" type=\"Font" + v + "\" size=\"1" + v + "\"/>" +
           "<integer name=\"x\" value=\"-" + v + "\"/>" +
           "<string name=\"x\" value=\"text " + v + "\"/>" +
           "<cellConfiguration name=\"x\">" + [&] {
               std::string elements;
               for (int i = 0; i <= n; ++i) elements += "<configuredElement keyPath=\"k\"/>";
               return elements;
           }() + "</cellConfiguration>";
}

TEST_F(ZDRShopConfigTest, EveryEntryTypeInEveryScope) {
    std::string body = entriesFor(0) + "<string name=\"shopOnly\" value=\"s\"/>";
    for (int scope = 1; scope < kScopeCount; ++scope)
        body += std::string("<") + kScopes[scope] + ">" + entriesFor(scope) + "<string name=\"only_" + kScopes[scope] +
                "\" value=\"o\"/></" + kScopes[scope] + ">";
    dir_.write("all.xml", shopFile(body));
    auto config = load("all");
    ASSERT_FALSE(config->lastError()) << config->lastError()->description();
    EXPECT_EQ(config->shopConfig(), "all");

    for (int scope = 0; scope < kScopeCount; ++scope) {
        SCOPED_TRACE(kScopes[scope]);
        bool ok = false;
        EXPECT_EQ(config->getBoolean(scope, "x", &ok), scope % 2 == 1);
        EXPECT_TRUE(ok);
        EXPECT_EQ(config->getColor(scope, "x"), (Color{scope / 255.0, 0, 1, 0.5}));
        EXPECT_EQ(config->getFloat(scope, "x"), float(scope) + 0.5f);
        EXPECT_EQ(config->getRect(scope, "x"), (ZDRShopConfigRect{float(scope), 1, 2, 3}));
        EXPECT_EQ(config->getFont(scope, "x"), (Font{Font::Kind::Named, "Font" + std::to_string(scope), 10.0 + scope}));
        EXPECT_EQ(config->getInteger(scope, "x"), -scope);
        EXPECT_EQ(config->getString(scope, "x"), "text " + std::to_string(scope));
        EXPECT_EQ(config->getCellConfiguration(scope, "x").size(), size_t(scope + 1));
        // The shop scope is every scope's fallback; a scope's own names stay its own.
        EXPECT_EQ(config->getString(scope, "shopOnly"), "s");
        for (int other = 1; other < kScopeCount; ++other) {
            config->getString(scope, std::string("only_") + kScopes[other], &ok);
            EXPECT_EQ(ok, scope == other);
        }
    }
}

TEST_F(ZDRShopConfigTest, MissingEntriesGiveTheDefaults) {
    dir_.write("small.xml", shopFile(R"(<rect name="r" x="1" y="2" width="3" height="4"/><boolean name="b" value="true"/>)"));
    auto config = load("small");
    bool ok = true;
    EXPECT_EQ(config->getString(kScopeShop, "absent", &ok), "????");
    EXPECT_FALSE(ok);
    EXPECT_EQ(config->getColor(kScopeInfo, "absent"), (Color{0, 1, 0, 1}));
    EXPECT_EQ(config->getFont(kScopeShop, "absent"), (Font{Font::Kind::System, "", 24}));
    EXPECT_EQ(config->getFloat(kScopeShop, "absent"), 0.0f);
    EXPECT_EQ(config->getInteger(kScopeShop, "absent"), 0);
    EXPECT_TRUE(config->getCellConfiguration(kScopeShop, "absent").empty());
    ok = true;
    EXPECT_FALSE(config->getBoolean(6, "b", &ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(config->getBoolean(-1, "b"));
    // There is no point entry: a rectangle's name gives no point either.
    ok = true;
    EXPECT_EQ(config->getPoint(kScopeShop, "r", &ok), ZDRShopConfigPoint{});
    EXPECT_FALSE(ok);
}

TEST_F(ZDRShopConfigTest, ValueTextsAtTheEdgesOfValidity) {
    dir_.write("edges.xml", shopFile(R"(
        <color name="red" red="255" green="0" blue="0"/>
        <color name="clear" red="0" green="0" blue="0" alpha="0"/>
        <color name="spaced" red=" 1" green="+2" blue="003" alpha=".25"/>
        <integer name="plus" value="+12"/>
        <integer name="min" value="-2147483648"/>
        <integer name="padded" value="-0000000000000000000000000042"/>
        <color name="paddedColor" red="0000000000000000000000000255" green="0" blue="0"/>
        <font name="paddedFont" type="systemFont" size="00000000000000000000012"/>
        <float name="whole" value="3"/>
        <float name="exponent" value="-1.5e2"/>
        <font name="small" type="systemFont" size="7"/>
        <font name="large" type="italicSystemFont" size="255"/>
        <font name="bold" type="boldSystemFont" size="12"/>
        <string name="empty" value=""/>
        <string name="escaped" value="a &amp; b &lt;c&gt;"/>
        <boolean name="twice" value="true"/><boolean name="twice" value="false"/>
        <head><string name="ignored" value="x"/></head>
        <unknownKind name="u" value="1"/>
        <catalog><search><string name="nested" value="n"/></search></catalog>
        <point name="p" x="1" y="2"/>)"));
    auto config = load("edges");
    ASSERT_FALSE(config->lastError()) << config->lastError()->description();
    EXPECT_TRUE(config->skippedEntries().empty());
    for (int scope = 0; scope < kScopeCount; ++scope)
        EXPECT_EQ(config->getColor(scope, "red"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(config->getColor(kScopeShop, "clear").alpha, 0.0);
    EXPECT_EQ(config->getColor(kScopeShop, "spaced"), (Color{1 / 255.0, 2 / 255.0, 3 / 255.0, 0.25}));
    EXPECT_EQ(config->getInteger(kScopeShop, "plus"), 12);
    EXPECT_EQ(config->getInteger(kScopeShop, "min"), -2147483647 - 1);
    EXPECT_EQ(config->getInteger(kScopeShop, "padded"), -42);  // leading zeros, however many, are valid
    EXPECT_EQ(config->getColor(kScopeShop, "paddedColor"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(config->getFont(kScopeShop, "paddedFont").size, 12);
    EXPECT_EQ(config->getFloat(kScopeShop, "whole"), 3.0f);
    EXPECT_EQ(config->getFloat(kScopeShop, "exponent"), -150.0f);
    EXPECT_EQ(config->getFont(kScopeShop, "small"), (Font{Font::Kind::System, "", 7}));
    EXPECT_EQ(config->getFont(kScopeShop, "large"), (Font{Font::Kind::ItalicSystem, "", 255}));
    EXPECT_EQ(config->getFont(kScopeShop, "bold").kind, Font::Kind::BoldSystem);
    bool ok = false;
    EXPECT_EQ(config->getString(kScopeShop, "empty", &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(config->getString(kScopeShop, "escaped"), "a & b <c>");
    EXPECT_FALSE(config->getBoolean(kScopeShop, "twice"));  // the last of duplicates wins
    for (const char* absent : {"ignored", "u", "nested"}) {
        config->getString(kScopeCatalog, absent, &ok);
        EXPECT_FALSE(ok) << absent;
    }
    config->getPoint(kScopeShop, "p", &ok);
    EXPECT_FALSE(ok);
}

TEST_F(ZDRShopConfigTest, IPadKeysReplaceTheirBaseOnATabletOnly) {
    dir_.write("ipad.xml", shopFile(R"(
        <string name="title" value="phone"/><string name="title_iPad" value="tablet"/>
        <string name="_iPad" value="plain"/>
        <string name="onlyTablet_iPad" value="t"/>
        <catalog><float name="h" value="1"/><float name="h_iPad" value="2"/></catalog>)"));
    struct Case {
        platform::DeviceProfile device;
        const char* title;
        float height;
        bool onlyTablet;
    } cases[] = {{platform::DeviceProfile::phone(), "phone", 1, false},
                 {platform::DeviceProfile::tablet(), "tablet", 2, true}};
    for (auto& c : cases) {
        platform::DeviceProfile::setCurrent(c.device);
        auto config = load("ipad");
        SCOPED_TRACE(c.title);
        EXPECT_EQ(config->getString(kScopeShop, "title"), c.title);
        EXPECT_EQ(config->getString(kScopeCheckout, "title"), c.title);  // reaches the other scopes resolved
        EXPECT_EQ(config->getFloat(kScopeCatalog, "h"), c.height);
        EXPECT_EQ(config->getString(kScopeShop, "_iPad"), "plain");
        bool ok = true;
        config->getString(kScopeShop, "title_iPad", &ok);
        EXPECT_FALSE(ok);
        config->getFloat(kScopeCatalog, "h_iPad", &ok);
        EXPECT_FALSE(ok);
        config->getString(kScopeShop, "onlyTablet", &ok);
        EXPECT_EQ(ok, c.onlyTablet);
    }
}

TEST_F(ZDRShopConfigTest, ChildOverridesItsParentsAndKeepsTheRest) {
    dir_.write("grand.xml", shopFile(R"(<string name="a" value="grand"/><string name="g" value="grand"/>)"));
    dir_.write("parent.xml", shopFile(R"(<string name="a" value="parent"/><color name="a" red="1" green="1" blue="1"/>
        <catalog><integer name="n" value="1"/><integer name="m" value="2"/></catalog>)", "grand"));
    dir_.write("child.xml", shopFile(R"(<string name="a" value="child"/>
        <catalog><integer name="n" value="10"/></catalog>)", "parent"));
    auto config = load("child");
    ASSERT_FALSE(config->lastError()) << config->lastError()->description();
    EXPECT_EQ(config->getString(kScopeShop, "a"), "child");
    EXPECT_EQ(config->getString(kScopeShop, "g"), "grand");
    EXPECT_EQ(config->getColor(kScopeShop, "a"), (Color{1 / 255.0, 1 / 255.0, 1 / 255.0, 1}));
    EXPECT_EQ(config->getInteger(kScopeCatalog, "n"), 10);
    EXPECT_EQ(config->getInteger(kScopeCatalog, "m"), 2);
}

TEST_F(ZDRShopConfigTest, SameNameIsNotReadAgainAndANewNameIs) {
    dir_.write("one.xml", shopFile(R"(<string name="s" value="first"/>)"));
    dir_.write("two.xml", shopFile(R"(<string name="s" value="second"/>)"));
    auto config = load("one");
    dir_.write("one.xml", shopFile(R"(<string name="s" value="changed"/>)"));
    EXPECT_FALSE(config->updateConfig());
    EXPECT_EQ(config->getString(kScopeShop, "s"), "first");
    host_->shopConfigName = "two";
    EXPECT_FALSE(config->updateConfig());
    EXPECT_EQ(config->getString(kScopeShop, "s"), "second");
    EXPECT_EQ(config->shopConfig(), "two");
    // Without a name nothing happens.
    host_->shopConfigName.reset();
    EXPECT_FALSE(config->updateConfig());
    EXPECT_EQ(config->shopConfig(), "two");
}

// One typo in a shop configuration must not turn the whole interface into defaults: an invalid entry is
// skipped with a warning naming file and line, and every other entry loads.
TEST_F(ZDRShopConfigTest, InvalidEntryIsSkippedAndTheOthersLoad) {
    struct Case {
        const char* what;
        const char* entry;      // written on line 5, between two valid entries
        const char* skipped;    // a word of the warning
    } cases[] = {
        {"a boolean in capitals", R"(<boolean name="x" value="TRUE"/>)", "value"},
        {"a red of 256", R"(<color name="x" red="256" green="0" blue="0"/>)", "red"},
        {"a red of -1", R"(<color name="x" red="-1" green="0" blue="0"/>)", "red"},
        {"a red of 1.5", R"(<color name="x" red="1.5" green="0" blue="0"/>)", "red"},
        {"a red followed by a blank", R"(<color name="x" red="1 " green="0" blue="0"/>)", "red"},
        {"an alpha of 2", R"(<color name="x" red="1" green="0" blue="0" alpha="2"/>)", "alpha"},
        {"an integer with a letter", R"(<integer name="x" value="12a"/>)", "value"},
        {"an integer beyond 32 bits", R"(<integer name="x" value="2147483648"/>)", "value"},
        {"a long integer beyond 64 bits", R"(<integer name="x" value="99999999999999999999999"/>)", "value"},
        {"a float without a number", R"(<float name="x" value="abc"/>)", "value"},
        {"a font size of 6", R"(<font name="x" type="systemFont" size="6"/>)", "size"},
        {"a rect without a height", R"(<rect name="x" x="1" y="2" width="3"/>)", "\"x\" without the attribute \"height\""},
        {"a colour without its blue", R"(<color name="x" red="1" green="0"/>)", "\"x\" without the attribute \"blue\""},
        {"an entry without a name", R"(<string value="v"/>)", "name"},
        {"a cell configuration without a name", R"(<cellConfiguration/>)", "name"},
        {"a cell element of an unknown type",
         R"(<cellConfiguration name="x"><configuredElement xsi:type="s:configuredNothing"/></cellConfiguration>)",
         "configuredNothing"},
        {"a condition of an unsuitable type",
         R"(<cellConfiguration name="x"><configuredElement><condition xsi:type="s:configuredLabel"/></configuredElement></cellConfiguration>)",
         "not a ZDRShopConfiguration_conditionElement"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.write("typo.xml", shopFile(std::string(R"(<string name="before" value="b"/>)") + "\n" + c.entry + "\n" +
                                        R"(<catalog><integer name="after" value="2"/></catalog>)"));
        testsupport::LogCapture log;
        auto config = load("typo");
        ASSERT_FALSE(config->lastError()) << config->lastError()->description();
        EXPECT_EQ(config->shopConfig(), "typo");
        EXPECT_EQ(config->getString(kScopeShop, "before"), "b");
        EXPECT_EQ(config->getInteger(kScopeCatalog, "after"), 2);
        auto skipped = config->skippedEntries();
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_NE(skipped[0].find("\"typo.xml\" line 5"), std::string::npos) << skipped[0];
        EXPECT_NE(skipped[0].find(c.skipped), std::string::npos) << skipped[0];
        EXPECT_TRUE(log.contains(skipped[0])) << skipped[0];
    }
    // A cell keeps its valid elements when one of them is left out.
    dir_.write("cell.xml", shopFile(R"(<cellConfiguration name="c"><configuredElement keyPath="a"/>
        <configuredElement xsi:type="s:configuredNothing"/><configuredElement xsi:type="s:configuredImage"/>
        </cellConfiguration>)"));
    auto config = load("cell");
    EXPECT_EQ(config->getCellConfiguration(kScopeShop, "c").size(), 2u);
}

// The money and sync switches hold values only within their range; one outside it is skipped like any invalid entry,
// in whichever scope it stands, and a parent's value of the switch then stays in force.
TEST_F(ZDRShopConfigTest, SwitchesOutsideTheirRangeAreSkippedAndTheParentsValueStays) {
    dir_.write("parent.xml", shopFile(R"(<float name="priceDivisor" value="100"/>
        <integer name="maxNumberPerArticle" value="99"/><integer name="secondsUntilSyncExpires" value="60"/>)"));
    dir_.write("child.xml", shopFile(R"(<float name="priceDivisor" value="-100"/>
        <integer name="maxNumberPerArticle" value="0"/>
        <integer name="secondsUntilSyncExpires" value="-1"/>
        <integer name="maxNumberPerArticle_iPad" value="-3"/>
        <checkout><float name="priceDivisor" value="1e39"/></checkout>
        <float name="anyOtherFloat" value="-5"/><integer name="anyOtherInteger" value="-5"/>)",
                                      "parent"));
    testsupport::LogCapture log;
    auto config = load("child");
    ASSERT_FALSE(config->lastError()) << config->lastError()->description();
    auto skipped = config->skippedEntries();
    ASSERT_EQ(skipped.size(), 5u);
    for (const char* words : {"\"maxNumberPerArticle_iPad\": value \"-3\" is not a whole number of 1 or more",
                              "\"priceDivisor\": value \"-100\" is not a number of 0 or more",
                              "\"maxNumberPerArticle\": value \"0\" is not a whole number of 1 or more",
                              "\"secondsUntilSyncExpires\": value \"-1\" is not a whole number of 0 or more",
                              "\"priceDivisor\": value \"1e39\" is not a number within range"}) {
        EXPECT_TRUE(std::any_of(skipped.begin(), skipped.end(),
                                [&](const std::string& s) { return s.find(words) != std::string::npos; }))
            << words;
        EXPECT_TRUE(log.contains(words)) << words;
    }
    EXPECT_EQ(config->getFloat(kScopeShop, "priceDivisor"), 100.0f);
    EXPECT_EQ(config->getFloat(kScopeCheckout, "priceDivisor"), 100.0f);
    EXPECT_EQ(config->getInteger(kScopeShop, "maxNumberPerArticle"), 99);
    EXPECT_EQ(config->getInteger(kScopeShop, "secondsUntilSyncExpires"), 60);
    // Entries the ranges do not name keep every value of their type.
    EXPECT_EQ(config->getFloat(kScopeShop, "anyOtherFloat"), -5.0f);
    EXPECT_EQ(config->getInteger(kScopeShop, "anyOtherInteger"), -5);
    // A tablet keeps the parent's limit too.
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
    EXPECT_EQ(load("child")->getInteger(kScopeShop, "maxNumberPerArticle"), 99);

    // The edges of the ranges are taken.
    dir_.write("edges.xml", shopFile(R"(<float name="priceDivisor" value="0"/>
        <integer name="maxNumberPerArticle" value="1"/><integer name="secondsUntilSyncExpires" value="0"/>)"));
    config = load("edges");
    EXPECT_TRUE(config->skippedEntries().empty());
    bool found = false;
    EXPECT_EQ(config->getFloat(kScopeShop, "priceDivisor", &found), 0.0f);
    EXPECT_TRUE(found);
    EXPECT_EQ(config->getInteger(kScopeShop, "maxNumberPerArticle"), 1);
    EXPECT_EQ(config->getInteger(kScopeShop, "secondsUntilSyncExpires", &found), 0);
    EXPECT_TRUE(found);
}

// A divisor written too small for the entry to hold would be read as 0, which means undivided: every price a
// hundredfold or more, without a word. It is skipped like one out of range, and so is a divisor with no number at all;
// the parent's value stays.
TEST_F(ZDRShopConfigTest, ADivisorTheEntryCannotHoldOrWithoutANumberIsSkipped) {
    dir_.write("parent.xml", shopFile(R"(<float name="priceDivisor" value="100"/>)"));
    const struct {
        const char* value;
        const char* logged;
    } cases[] = {
        {"1e-50", "\"priceDivisor\": value \"1e-50\" is not a number within range"},
        {"-1e-50", "\"priceDivisor\": value \"-1e-50\" is not a number"},
        {"", "\"priceDivisor\": value \"\" is not a number"},
        {" ", "\"priceDivisor\": value \" \" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("value \"") + c.value + "\"");
        dir_.write("child.xml", shopFile(std::string(R"(<float name="priceDivisor" value=")") + c.value + "\"/>", "parent"));
        testsupport::LogCapture log;
        auto config = load("child");
        ASSERT_FALSE(config->lastError()) << config->lastError()->description();
        ASSERT_EQ(config->skippedEntries().size(), 1u);
        EXPECT_NE(config->skippedEntries()[0].find(c.logged), std::string::npos) << config->skippedEntries()[0];
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(config->getFloat(kScopeShop, "priceDivisor"), 100.0f);
    }
    // The smallest divisors the entry holds are taken as written; zero written with a sign is zero.
    for (const char* value : {"1e-40", "-0"}) {
        dir_.write("child.xml", shopFile(std::string(R"(<float name="priceDivisor" value=")") + value + "\"/>", "parent"));
        auto config = load("child");
        EXPECT_TRUE(config->skippedEntries().empty()) << value;
        EXPECT_EQ(config->getFloat(kScopeShop, "priceDivisor"), float(std::stod(value))) << value;
    }
}

// A list row of no height or less leaves the whole list blank, a negative size asks for a picture of nothing: such a
// row height or size is skipped with its line in the log, in any scope and on either device, and the parent's
// value stays.
TEST_F(ZDRShopConfigTest, RowHeightsAndSizesOfNothingOrLessAreSkippedAndTheParentsValueStays) {
    dir_.write("parent.xml", shopFile(R"(<float name="imageArgWidth" value="300"/><float name="menuIconSizeX" value="32"/>
        <catalog><float name="articleRowHeight" value="80"/><float name="departmentRowHeight" value="50"/>
        <float name="articleDetailViewCellHeight" value="150"/></catalog>)"));
    struct Case {
        const char* entry;
        int scope;
        const char* name;
        float parentsValue;
    } cases[] = {
        {R"(<catalog><float name="articleRowHeight" value="-80"/></catalog>)", kScopeCatalog, "articleRowHeight", 80},
        {R"(<catalog><float name="departmentRowHeight" value="0"/></catalog>)", kScopeCatalog, "departmentRowHeight", 50},
        {R"(<catalog><float name="articleRowHeight_iPad" value="-1"/></catalog>)", kScopeCatalog, "articleRowHeight", 80},
        {R"(<float name="imageArgWidth" value="-300"/>)", kScopeShop, "imageArgWidth", 300},
        {R"(<float name="menuIconSizeX" value="-32"/>)", kScopeShop, "menuIconSizeX", 32},
        {R"(<catalog><float name="articleDetailViewCellHeight" value="0"/></catalog>)", kScopeCatalog,
         "articleDetailViewCellHeight", 150},
    };
    for (const auto& c : cases) {
        dir_.write("child.xml", shopFile(c.entry, "parent"));
        for (auto device : {platform::DeviceProfile::phone(), platform::DeviceProfile::tablet()}) {
            platform::DeviceProfile::setCurrent(device);
            testsupport::LogCapture log;
            auto config = load("child");
            ASSERT_FALSE(config->lastError()) << config->lastError()->description();
            ASSERT_EQ(config->skippedEntries().size(), 1u) << c.entry;
            EXPECT_NE(config->skippedEntries()[0].find("is not a number above 0"), std::string::npos)
                << config->skippedEntries()[0];
            EXPECT_TRUE(log.contains("child.xml")) << c.entry;
            EXPECT_EQ(config->getFloat(c.scope, c.name), c.parentsValue) << c.entry;
        }
    }
    // A background's count of pictures below none is skipped too, whatever the background's prefix.
    dir_.write("counts.xml", shopFile(R"(<integer name="appBackgroundImageNumber" value="3"/>)"));
    dir_.write("child.xml", shopFile(R"(<integer name="appBackgroundImageNumber" value="-3"/>
        <integer name="infoBackgroundImageNumber" value="0"/>)", "counts"));
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    auto counted = load("child");
    ASSERT_EQ(counted->skippedEntries().size(), 1u);
    EXPECT_NE(counted->skippedEntries()[0].find("\"appBackgroundImageNumber\": value \"-3\" is not a whole number of 0 or more"),
              std::string::npos) << counted->skippedEntries()[0];
    EXPECT_EQ(counted->getInteger(kScopeShop, "appBackgroundImageNumber"), 3);
    EXPECT_EQ(counted->getInteger(kScopeShop, "infoBackgroundImageNumber"), 0);
    // A tablet article page's side margins below none are skipped; none is taken.
    dir_.write("margins.xml", shopFile(R"(<catalog><integer name="articleDetailBorderPortrait" value="40"/>
        <integer name="articleDetailBorderLandscape" value="60"/></catalog>)"));
    dir_.write("child.xml", shopFile(R"(<catalog><integer name="articleDetailBorderPortrait" value="-40"/>
        <integer name="articleDetailBorderLandscape" value="0"/></catalog>)", "margins"));
    auto margins = load("child");
    ASSERT_EQ(margins->skippedEntries().size(), 1u);
    EXPECT_NE(margins->skippedEntries()[0].find("\"articleDetailBorderPortrait\": value \"-40\" is not a whole number of 0 or more"),
              std::string::npos) << margins->skippedEntries()[0];
    EXPECT_EQ(margins->getInteger(kScopeCatalog, "articleDetailBorderPortrait"), 40);
    EXPECT_EQ(margins->getInteger(kScopeCatalog, "articleDetailBorderLandscape"), 0);
    // Any height above nothing is taken.
    dir_.write("child.xml", shopFile(R"(<catalog><float name="articleRowHeight" value="0.5"/></catalog>)", "parent"));
    auto config = load("child");
    EXPECT_TRUE(config->skippedEntries().empty());
    EXPECT_EQ(config->getFloat(kScopeCatalog, "articleRowHeight"), 0.5f);
}

// A money or sync switch written as another kind of entry, or inside a scope element its readers do not ask, would
// be read by nobody (an integer divisor, a divisor in <catalog>), or by part of the shop only (a divisor in
// <checkout> divides the order's amounts but not the basket's), and the shop would run on another value without a
// word: it is skipped as invalid, named with its line, and a parent's value of the switch stays in force in every
// scope.
TEST_F(ZDRShopConfigTest, MoneyAndSyncSwitchesOfAnotherKindOrPlaceAreSkipped) {
    dir_.write("parent.xml", shopFile(R"(<float name="priceDivisor" value="100"/>
        <integer name="maxNumberPerArticle" value="99"/><boolean name="invisibleQtyStep" value="true"/>
        <integer name="secondsUntilSyncExpires" value="60"/><boolean name="pickerSaveSamePosition" value="true"/>
        <catalog><boolean name="isPriceInclusiveVat" value="true"/><boolean name="hidePricesWhenLoggedOut" value="true"/>
        </catalog>)"));
    struct Case {
        const char* entry;
        const char* words;
    } cases[] = {
        {R"(<integer name="priceDivisor" value="1"/>)",
         "\"priceDivisor\": the switch is read only from <float> entries"},
        {R"(<float name="maxNumberPerArticle" value="5"/>)",
         "\"maxNumberPerArticle\": the switch is read only from <integer> entries"},
        {R"(<string name="invisibleQtyStep" value="false"/>)",
         "\"invisibleQtyStep\": the switch is read only from <boolean> entries"},
        {R"(<integer name="invisibleQtyStep_iPad" value="0"/>)",
         "\"invisibleQtyStep_iPad\": the switch is read only from <boolean> entries"},
        {R"(<catalog><string name="isPriceInclusiveVat" value="false"/></catalog>)",
         "\"isPriceInclusiveVat\": the switch is read only from <boolean> entries"},
        {R"(<string name="secondsUntilSyncExpires" value="60"/>)",
         "\"secondsUntilSyncExpires\": the switch is read only from <integer> entries"},
        {R"(<checkout><float name="priceDivisor" value="1"/></checkout>)",
         "\"priceDivisor\": the switch is read only directly in <body>, not in <checkout>"},
        {R"(<catalog><float name="priceDivisor" value="1"/></catalog>)",
         "\"priceDivisor\": the switch is read only directly in <body>, not in <catalog>"},
        {R"(<checkout><float name="priceDivisor_iPad" value="1"/></checkout>)",
         "\"priceDivisor_iPad\": the switch is read only directly in <body>, not in <checkout>"},
        {R"(<account><integer name="maxNumberPerArticle" value="5"/></account>)",
         "\"maxNumberPerArticle\": the switch is read only directly in <body>, not in <account>"},
        {R"(<search><integer name="secondsUntilSyncExpires" value="5"/></search>)",
         "\"secondsUntilSyncExpires\": the switch is read only directly in <body>, not in <search>"},
        {R"(<info><boolean name="invisibleQtyStep" value="false"/></info>)",
         "\"invisibleQtyStep\": the switch is read only directly in <body>, not in <info>"},
        {R"(<checkout><boolean name="isPriceInclusiveVat" value="false"/></checkout>)",
         "\"isPriceInclusiveVat\": the switch is read only directly in <body> or in <catalog>, not in <checkout>"},
        // Whether the quantity picker replaces a line's quantity or adds to it, and who is shown prices and totals.
        {R"(<string name="pickerSaveSamePosition" value="false"/>)",
         "\"pickerSaveSamePosition\": the switch is read only from <boolean> entries"},
        {R"(<checkout><boolean name="pickerSaveSamePosition" value="false"/></checkout>)",
         "\"pickerSaveSamePosition\": the switch is read only directly in <body>, not in <checkout>"},
        {R"(<integer name="hidePricesWhenLoggedOut" value="0"/>)",
         "\"hidePricesWhenLoggedOut\": the switch is read only from <boolean> entries"},
        {R"(<checkout><boolean name="hidePricesWhenLoggedOut" value="false"/></checkout>)",
         "\"hidePricesWhenLoggedOut\": the switch is read only directly in <body> or in <catalog>, not in <checkout>"},
        {R"(<account><boolean name="userCanHidePrices" value="true"/></account>)",
         "\"userCanHidePrices\": the switch is read only directly in <body> or in <catalog>, not in <account>"},
        {R"(<catalog><boolean name="showBasketTotalAnonymous" value="true"/></catalog>)",
         "\"showBasketTotalAnonymous\": the switch is read only directly in <body>, not in <catalog>"},
        {R"(<string name="showBasketTotalWithCurrency" value="true"/>)",
         "\"showBasketTotalWithCurrency\": the switch is read only from <boolean> entries"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.entry);
        dir_.write("child.xml",
                   shopFile(std::string(R"(<string name="before" value="b"/>)") + "\n" + c.entry, "parent"));
        testsupport::LogCapture log;
        auto config = load("child");
        ASSERT_FALSE(config->lastError()) << config->lastError()->description();
        auto skipped = config->skippedEntries();
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_NE(skipped[0].find("\"child.xml\" line 5"), std::string::npos) << skipped[0];
        EXPECT_NE(skipped[0].find(c.words), std::string::npos) << skipped[0];
        EXPECT_TRUE(log.contains(c.words));
        EXPECT_EQ(config->getString(kScopeShop, "before"), "b");
        for (int scope = kScopeShop; scope < kScopeCount; ++scope) {
            SCOPED_TRACE(kScopes[scope]);
            EXPECT_EQ(config->getFloat(scope, "priceDivisor"), 100.0f);
            EXPECT_EQ(config->getInteger(scope, "maxNumberPerArticle"), 99);
            EXPECT_EQ(config->getInteger(scope, "secondsUntilSyncExpires"), 60);
            EXPECT_TRUE(config->getBoolean(scope, "invisibleQtyStep"));
            EXPECT_TRUE(config->getBoolean(scope, "pickerSaveSamePosition"));
        }
        EXPECT_TRUE(config->getBoolean(kScopeCatalog, "isPriceInclusiveVat"));
        EXPECT_TRUE(config->getBoolean(kScopeCatalog, "hidePricesWhenLoggedOut"));
        EXPECT_FALSE(config->getBoolean(kScopeCatalog, "userCanHidePrices"));
    }
    // Where their readers ask, the switches are taken: the value-added tax switches in the catalogue or the body.
    dir_.write("child.xml", shopFile(R"(<boolean name="showCompanyAccountVat" value="true"/>
        <catalog><boolean name="isPriceInclusiveVat" value="false"/></catalog>)", "parent"));
    auto taken = load("child");
    EXPECT_TRUE(taken->skippedEntries().empty());
    EXPECT_FALSE(taken->getBoolean(kScopeCatalog, "isPriceInclusiveVat"));
    EXPECT_TRUE(taken->getBoolean(kScopeCatalog, "showCompanyAccountVat"));
    // Other names keep every kind of entry.
    dir_.write("other.xml", shopFile(R"(<integer name="divisor" value="1"/><string name="invisibleQtySteps" value="x"/>)"));
    EXPECT_TRUE(load("other")->skippedEntries().empty());
}

// What the format does not read (an element of no known kind, an entry beside <body>, a scope inside a scope) is
// left out, and so is the earlier of two entries of one name in a file; either leaves a switch at another value than
// the shop meant, so each is named once in the log with its file and line. Twice the same value is no news.
TEST_F(ZDRShopConfigTest, WhatIsNotReadAndEntriesGivenAgainAreNamedOnceInTheLog) {
    struct Case {
        const char* what;
        const char* fragment;  // written on line 5 of the body
        const char* words;     // the log line's, none when nothing is to be said
    } cases[] = {
        {"a misspelt kind", R"(<bool name="showCase" value="true"/>)",
         "\"odd.xml\" line 5: <bool> element is no entry and no scope (account, catalog, checkout, info, search); not read"},
        {"a scope inside a scope", R"(<catalog><search><boolean name="x" value="true"/></search></catalog>)",
         "\"odd.xml\" line 5: <search> element inside <catalog> is no entry (scopes do not nest); not read"},
        {"a shop scope element", R"(<shop><boolean name="x" value="true"/></shop>)",
         "\"odd.xml\" line 5: <shop> element is no entry and no scope"},
        {"an integer given again with another value", "<integer name=\"maxResults\" value=\"100\"/>\n"
                                                         "<integer name=\"maxResults\" value=\"10\"/>",
         "\"odd.xml\" line 6: integer entry \"maxResults\" given again with another value (first on line 5); this "
         "later one is taken"},
        {"a catalogue boolean given again in a second catalogue element",
         "<catalog><boolean name=\"showCase\" value=\"true\"/></catalog>\n"
         "<catalog><boolean name=\"showCase\" value=\"false\"/></catalog>",
         "\"odd.xml\" line 6: boolean entry \"showCase\" in <catalog> given again with another value (first on line 5)"},
        {"the same entry twice", "<integer name=\"maxResults\" value=\"10\"/>\n<integer name=\"maxResults\" value=\"10\"/>",
         nullptr},
        {"one name in two scopes", "<integer name=\"maxResults\" value=\"100\"/>\n"
                                   "<search><integer name=\"maxResults\" value=\"10\"/></search>",
         nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.write("odd.xml", shopFile(std::string(R"(<string name="before" value="b"/>)") + "\n" + c.fragment));
        testsupport::LogCapture log;
        auto config = load("odd");
        ASSERT_FALSE(config->lastError()) << config->lastError()->description();
        EXPECT_EQ(config->getString(kScopeShop, "before"), "b");
        EXPECT_TRUE(config->skippedEntries().empty());
        auto lines = log.lines();
        auto said = std::count_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return line.find("odd.xml") != std::string::npos; });
        if (!c.words) {
            EXPECT_EQ(said, 0) << (lines.empty() ? "" : lines.front());
            continue;
        }
        EXPECT_EQ(said, 1);
        EXPECT_TRUE(log.contains(c.words)) << (lines.empty() ? "(nothing logged)" : lines.front());
    }
    // The later entry is the one in force, and a parent's entry of the name is no earlier one of the child's file.
    dir_.write("parent.xml", shopFile(R"(<integer name="maxResults" value="100"/>)"));
    dir_.write("child.xml", shopFile("<integer name=\"maxResults\" value=\"10\"/>\n"
                                     "<integer name=\"maxResults\" value=\"20\"/>", "parent"));
    testsupport::LogCapture log;
    auto config = load("child");
    EXPECT_EQ(config->getInteger(kScopeShop, "maxResults"), 20);
    EXPECT_TRUE(log.contains("\"child.xml\" line 5: integer entry \"maxResults\" given again with another value "
                             "(first on line 4)"));
    EXPECT_FALSE(log.contains("parent.xml"));
    // Outside <body>, beside <head>: named as well.
    dir_.write("outside.xml", "<shop>\n<head/>\n<boolean name=\"showCase\" value=\"true\"/>\n<body/>\n</shop>\n");
    testsupport::LogCapture outside;
    load("outside");
    EXPECT_TRUE(outside.contains("\"outside.xml\" line 3: <boolean> element outside <body>; not read"));
    EXPECT_FALSE(outside.contains("<head>"));
}

// What still fails a load: a file (or a parent) that is missing, not XML, unsafe or another document than a shop
// (read as a shop without entries, it would reset every price switch), and a chain of "extends" that comes back
// to itself. The configuration in force then stays whole.
TEST_F(ZDRShopConfigTest, BrokenFileLeavesThePreviousConfigurationWhole) {
    dir_.write("good.xml", shopFile(R"(<string name="s" value="good"/><catalog><boolean name="b" value="true"/></catalog>)"));
    const std::string bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE shop [\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n]>\n"
        "<shop><body><string name=\"s\" value=\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"/></body></shop>";
    struct Case {
        const char* name;
        std::string text;
        long code;
    } cases[] = {
        {"doctype", "<?xml version=\"1.0\"?>\n<!DOCTYPE shop SYSTEM \"shop.dtd\">\n<shop><body/></shop>", kShopConfigNotXml},
        {"entityBomb", bomb, kShopConfigNotXml},
        {"notXml", "<shop><body>", kShopConfigNotXml},
        {"empty", "", kShopConfigFileUnreadable},
        {"selfCycle", shopFile(R"(<string name="s" value="bad"/>)", "selfCycle"), kShopConfigExtendsCycle},
        {"cycleA", shopFile(R"(<string name="s" value="bad"/>)", "cycleB"), kShopConfigExtendsCycle},
        {"missingParent", shopFile(R"(<string name="s" value="bad"/>)", "noSuchParent"), kShopConfigFileMissing},
        {"brokenParent", shopFile(R"(<string name="s" value="bad"/>)", "notXml"), kShopConfigNotXml},
        {"otherRoot", "<catalogue><body><string name=\"s\" value=\"bad\"/></body></catalogue>", kShopConfigNotShop},
        {"otherRootParent", shopFile(R"(<string name="s" value="bad"/>)", "otherRoot"), kShopConfigNotShop},
        {"noSuchFile", "", kShopConfigFileMissing},
        {"../good", "", kShopConfigInvalidName},
    };
    dir_.write("cycleB.xml", shopFile("", "cycleC"));
    dir_.write("cycleC.xml", shopFile("", "cycleA"));
    for (auto& c : cases)
        if (std::string(c.name) != "noSuchFile" && std::string(c.name) != "../good") dir_.write(std::string(c.name) + ".xml", c.text);

    auto config = load("good");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_->shopConfigName = c.name;
        platform::ErrorPtr error = config->updateConfig();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), kShopConfigErrorDomain);
        EXPECT_EQ(error->code(), c.code) << error->description();
        EXPECT_FALSE(error->message().empty());
        EXPECT_EQ(config->lastError(), error);
        EXPECT_EQ(config->shopConfig(), "good");
        EXPECT_EQ(config->getString(kScopeShop, "s"), "good");
        EXPECT_EQ(config->getString(kScopeSearch, "s"), "good");
        EXPECT_TRUE(config->getBoolean(kScopeCatalog, "b"));
    }
    // The failure names the chain.
    host_->shopConfigName = "cycleA";
    EXPECT_NE(config->updateConfig()->message().find("cycleA -> cycleB -> cycleC -> cycleA"), std::string::npos);
    // A later good load clears the error.
    dir_.write("good2.xml", shopFile(R"(<string name="s" value="good2"/>)"));
    host_->shopConfigName = "good2";
    EXPECT_FALSE(config->updateConfig());
    EXPECT_FALSE(config->lastError());
}

// A file cut off anywhere (a copy that stopped half way) is refused with its error and leaves the configuration
// in force whole; only a cut in what follows the root element still loads, and then loads everything.
TEST_F(ZDRShopConfigTest, AFileCutAtAnyPointLeavesThePreviousConfiguration) {
    installElementConfigurationConverter();
    testsupport::LogCapture quiet;  // every cut logs its refusal
    std::ifstream in(configtest::demoBundleDir() + "/demoBase.xml", std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(whole.size(), 1000u);
    const size_t rootEnd = whole.rfind("</shop>") + std::string("</shop>").size();
    dir_.write("good.xml", shopFile(R"(<string name="s" value="good"/>)"));
    auto config = load("good");
    ASSERT_FALSE(config->lastError());
    for (size_t length = 0; length < whole.size(); ++length) {
        // Cuts at and just inside every tag, every 31st byte between, and every byte around the root's end.
        const bool atTag = whole[length] == '<' || (length > 0 && whole[length - 1] == '>') ||
                           (length > 1 && whole[length - 2] == '<');
        if (!atTag && length % 31 != 0 && length + 16 < rootEnd) continue;
        // Two names in turn, so that every cut is a new load.
        const std::string name = length % 2 ? "cutA" : "cutB";
        dir_.write(name + ".xml", whole.substr(0, length));
        host_->shopConfigName = name;
        platform::ErrorPtr error = config->updateConfig();
        if (length >= rootEnd) {
            ASSERT_FALSE(error) << length;
            EXPECT_EQ(config->getInteger(kScopeSearch, "maxNumberPerArticle"), 999);
            host_->shopConfigName = "good";
            ASSERT_FALSE(config->updateConfig());
            continue;
        }
        ASSERT_TRUE(error) << "a file cut after " << length << " of " << whole.size() << " bytes loaded";
        EXPECT_TRUE(error->code() == kShopConfigNotXml || error->code() == kShopConfigFileUnreadable) << length;
        ASSERT_EQ(config->shopConfig(), "good") << length;
        ASSERT_EQ(config->getString(kScopeCatalog, "s"), "good") << length;
        bool found = true;
        config->getInteger(kScopeSearch, "maxNumberPerArticle", &found);
        ASSERT_FALSE(found) << length;
    }
}

// At the first load there is no previous configuration to keep: a name that cannot be loaded (a stored choice
// whose file is gone, a shop list naming a file that is not there) brings the application's start configuration
// in force rather than leaving every setting at its default. The error is still answered and the name tried again.
TEST_F(ZDRShopConfigTest, AFirstLoadThatFailsTakesTheStartConfiguration) {
    dir_.write("start.xml", shopFile(R"(<string name="s" value="start"/>)"));
    dir_.write("broken.xml", "<shop><body>");
    dir_.write("other.xml", "<catalogue><body><string name=\"s\" value=\"other\"/></body></catalogue>");
    dir_.write("later.xml", shopFile(R"(<string name="s" value="later"/>)"));
    struct Case {
        const char* name;
        std::optional<std::string> start;
        std::optional<std::string> inForce;
        const char* value;
    } cases[] = {
        {"missing", "start", "start", "start"},
        {"broken", "start", "start", "start"},
        {"other", "start", "start", "start"},
        {"../start", "start", "start", "start"},
        {"broken", "missing", std::nullopt, "????"},     // the start configuration fails too: defaults
        {"broken", "broken", std::nullopt, "????"},      // the same name is not read twice
        {"broken", std::nullopt, std::nullopt, "????"},  // no start configuration
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.start.value_or("(none)"));
        testsupport::LogCapture log;
        host_->appConfig = std::make_shared<ZDRApplicationConfig>(
            [start = c.start]() -> std::optional<std::string> {
                std::string attribute = start ? " shopConfig=\"" + *start + "\"" : std::string();
                return "<application" + attribute + "><production/></application>";
            },
            [] { return std::nullopt; });
        auto config = load(c.name);
        ASSERT_TRUE(config->lastError());
        EXPECT_EQ(config->shopConfig(), c.inForce);
        EXPECT_EQ(config->getString(kScopeShop, "s"), c.value);
        // The failed name is tried again and fails again; what is in force stays.
        EXPECT_TRUE(config->updateConfig());
        EXPECT_EQ(config->getString(kScopeCatalog, "s"), c.value);
        // A name that loads replaces it.
        host_->shopConfigName = "later";
        EXPECT_FALSE(config->updateConfig());
        EXPECT_EQ(config->getString(kScopeShop, "s"), "later");
        EXPECT_FALSE(config->lastError());
    }
}

// With no configuration in force (the named one and the start configuration both unreadable, as when the shop's own
// file is missing at the first start and is the start configuration too), every colour was the missing entry's green,
// a text and its ground alike: nothing on the first screens could be read. The colours of texts and titles are dark
// then, the others white; a configuration in force keeps the green that shows a missing entry, and its own colours.
TEST_F(ZDRShopConfigTest, WithNoConfigurationInForceTextsAndGroundsDiffer) {
    dir_.write("look.xml", shopFile(R"(<color name="detailText" red="0" green="0" blue="255"/>)"));
    host_->appConfig = std::make_shared<ZDRApplicationConfig>(
        [] { return std::optional<std::string>("<application shopConfig=\"missing\"><production/></application>"); },
        [] { return std::nullopt; });
    auto config = load("missing");
    ASSERT_FALSE(config->shopConfig());
    const Color dark{0.1, 0.1, 0.1, 1}, white{1, 1, 1, 1}, green = ZDRShopConfig::defaultColor();
    struct Case {
        const char* name;
        Color nothingInForce, inForce;
    } cases[] = {
        {"detailText", dark, Color{0, 0, 1, 1}},
        {"textColor", dark, green},
        {"selectedTextColorOcean", dark, green},
        {"navigationTitleColor", dark, green},
        {"clear", white, green},
        {"groupedBackgroundColor", white, green},
        {"navigationTint", white, green},
    };
    for (const auto& c : cases) {
        bool found = true;
        EXPECT_EQ(config->getColor(kScopeInfo, c.name, &found), c.nothingInForce) << c.name;
        EXPECT_FALSE(found) << c.name;
        EXPECT_EQ(ConfigLook(std::shared_ptr<const ZDRShopConfig>(config.get(), [](const ZDRShopConfig*) {}))
                      .colorOrDefault(kScopeInfo, c.name)
                      ->components()[0],
                  c.nothingInForce.red)
            << c.name;
    }
    host_->shopConfigName = "look";
    ASSERT_FALSE(config->updateConfig());
    for (const auto& c : cases) EXPECT_EQ(config->getColor(kScopeInfo, c.name), c.inForce) << c.name;
}

// The start-up and the sync flow ask for the configuration at every turn: a file that failed is not read nor
// logged again until it, or a parent it read or looked for, changes: in size, time of modification, or by any
// write (its change time), so a file mended in place with its old time put back is read.
TEST_F(ZDRShopConfigTest, AFailedFileIsReadAgainOnlyOnceItChanges) {
    dir_.write("good.xml", shopFile(R"(<string name="s" value="good"/>)"));
    dir_.write("cut.xml", "<shop><body>");
    dir_.write("child.xml", shopFile(R"(<string name="s" value="child"/>)", "absent"));
    auto config = load("good");
    testsupport::LogCapture log;
    auto refusals = [&log](const std::string& name) {
        auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [&name](const std::string& line) {
            return line.find("\"" + name + "\" not loaded") != std::string::npos;
        });
    };
    host_->shopConfigName = "cut";
    platform::ErrorPtr first = config->updateConfig();
    ASSERT_TRUE(first);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(config->updateConfig(), first);  // the same reason, answered again
    EXPECT_EQ(refusals("cut"), 1);
    EXPECT_EQ(config->lastError(), first);
    EXPECT_EQ(config->getString(kScopeShop, "s"), "good");

    // Mended with the same size and its old time of modification put back: written all the same, so read, and
    // in force.
    const std::string mended = "<shop/>     ";
    ASSERT_EQ(mended.size(), std::string("<shop><body>").size());
    const auto modified = std::filesystem::last_write_time(dir_.path() / "cut.xml");
    dir_.write("cut.xml", mended);
    std::filesystem::last_write_time(dir_.path() / "cut.xml", modified);
    EXPECT_FALSE(config->updateConfig());
    EXPECT_EQ(config->shopConfig(), "cut");
    EXPECT_EQ(refusals("cut"), 1);

    // A parent that is missing is looked for again only once it is there.
    host_->shopConfigName = "child";
    ASSERT_TRUE(config->updateConfig());
    EXPECT_TRUE(config->updateConfig());
    EXPECT_EQ(refusals("child"), 1);
    dir_.write("absent.xml", shopFile(R"(<string name="p" value="parent"/>)"));
    EXPECT_FALSE(config->updateConfig());
    EXPECT_EQ(config->getString(kScopeShop, "s"), "child");
    EXPECT_EQ(config->getString(kScopeShop, "p"), "parent");

    // A file that fails again after a change is said again, once.
    dir_.write("cut.xml", "<shop><body><");
    host_->shopConfigName = "cut";
    EXPECT_TRUE(config->updateConfig());
    EXPECT_TRUE(config->updateConfig());
    EXPECT_EQ(refusals("cut"), 2);
    EXPECT_EQ(config->shopConfig(), "child");
}

TEST_F(ZDRShopConfigTest, FirstLoadWithABrokenEntryKeepsTheOthers) {
    dir_.write("broken.xml", shopFile(R"(<string name="s" value="v"/><integer name="i" value="x"/>)"));
    auto config = load("broken");
    ASSERT_FALSE(config->lastError());
    EXPECT_EQ(config->shopConfig(), "broken");
    EXPECT_EQ(config->getString(kScopeShop, "s"), "v");
    bool ok = true;
    config->getInteger(kScopeShop, "i", &ok);
    EXPECT_FALSE(ok);
}

TEST_F(ZDRShopConfigTest, UnavailableFontIsLeftOutAndConverterTurnsCells) {
    ZDRShopConfig::setFontAvailability([](const std::string& name) { return name == "Present"; });
    ZDRShopConfig::setCellConfigurationConverter([](const ZDRShopConfiguration_cellConfiguration& cell) {
        CellConfiguration out;
        for (auto& element : cell.configuredElement())
            if (element->keyPath()) out.push_back(element);
        return out;
    });
    dir_.write("fonts.xml", shopFile(R"(
        <font name="missing" type="Absent" size="12"/><font name="present" type="Present" size="12"/>
        <font name="system" type="systemFont" size="12"/>
        <cellConfiguration name="cell"><configuredElement keyPath="a"/><configuredElement/></cellConfiguration>)"));
    auto config = load("fonts");
    ASSERT_FALSE(config->lastError());
    bool ok = true;
    config->getFont(kScopeShop, "missing", &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(config->skippedEntries().size(), 1u);
    EXPECT_NE(config->skippedEntries()[0].find("\"Absent\""), std::string::npos);
    EXPECT_EQ(config->getFont(kScopeShop, "present").name, "Present");
    EXPECT_EQ(config->getFont(kScopeShop, "system").kind, Font::Kind::System);
    EXPECT_EQ(config->getCellConfiguration(kScopeCatalog, "cell").size(), 1u);
}

TEST_F(ZDRShopConfigTest, FormatsFromTheConfigurationReadNoMissingArguments) {
    dir_.write("formats.xml", shopFile(R"(<string name="image" value="article_%@.png"/>
        <string name="hostile" value="%@ %s %d %n %@ %2$@ %%"/>)"));
    auto config = load("formats");
    EXPECT_EQ(config->getFormattedString(kScopeCatalog, "image", {"17"}), "article_17.png");
    EXPECT_EQ(config->getFormattedString(kScopeShop, "hostile", {"a"}), "a %s %d %n   %");
    bool ok = true;
    EXPECT_EQ(config->getFormattedString(kScopeShop, "absent", {"a"}, &ok), "????");
    EXPECT_FALSE(ok);
}

TEST_F(ZDRShopConfigTest, ConversionsOfSchemaValues) {
    configtest::registerShopNamespaces();
    auto doc = configtest::parseXml(R"(<e><color red="511" green="-1" blue="0"/><rect x="1" width="2"/>
        <font type="boldSystemFont" size="300"/></e>)");
    auto label = ZDRShopConfiguration_configuredLabel::deserializeNode(doc->root());
    // Colour components keep their low 8 bits; no range checks here.
    EXPECT_EQ(ZDRShopConfig::colorFromConfiguredColor(*label->color()), (Color{1.0, 1.0, 0.0, 1.0}));
    EXPECT_EQ(ZDRShopConfig::rectFromConfiguredRect(*label->rect()), (ZDRShopConfigRect{1, 0, 2, 0}));
    EXPECT_EQ(ZDRShopConfig::fontFromConfiguredFont(*label->font()), (Font{Font::Kind::BoldSystem, "", 300}));
}

TEST_F(ZDRShopConfigTest, DemoBundleShopExtendsItsBase) {
    host_->shopConfigName = "demoShop";
    ZDRShopConfig config(host_, [](const std::string& f) -> std::optional<std::string> {
        std::string path = configtest::demoBundleDir() + "/" + f;
        if (!std::filesystem::exists(path)) return std::nullopt;
        return path;
    });
    ASSERT_FALSE(config.lastError()) << config.lastError()->description();
    EXPECT_EQ(config.getString(kScopeShop, "shopName"), "Demo Shop & Co.");
    EXPECT_EQ(config.getString(kScopeCatalog, "shopName"), "Demo Catalogue");
    EXPECT_EQ(config.getString(kScopeCheckout, "shopName"), "Demo Shop & Co.");
    EXPECT_EQ(config.getColor(kScopeShop, "navigationBarTint"), (Color{0, 84 / 255.0, 147 / 255.0, 1}));
    EXPECT_TRUE(config.getBoolean(kScopeCatalog, "hidePricesWhenLoggedOut"));
    EXPECT_EQ(config.getString(kScopeInfo, "URLscheme"), "shopclient");
    EXPECT_EQ(config.getInteger(kScopeSearch, "maxNumberPerArticle"), 999);
    EXPECT_EQ(config.getCellConfiguration(kScopeCatalog, "articleCell").size(), 4u);
    EXPECT_EQ(config.getFloat(kScopeShop, "cellHeight"), 44.0f);
}

}  // namespace
