/*
 * Checks how the cell configurations of a shop file become typed element configurations, and how
 * these behave once bound to a data object. The tests on reading write a small XML file, load it
 * through ZDRShopConfig and inspect the objects that getCellConfiguration() hands back. The tests
 * on behaviour build configurations and conditions by hand and evaluate them against a FakeObject,
 * whose values they can change between calls. The element converter and the application object
 * provider are static hooks shared by the whole process, so the fixture installs the converter
 * before a test and clears both hooks after it.
 */
#include <gtest/gtest.h>
#include <typeinfo>
#include "ConfigTestSupport.h"
#include "config/ConfiguredDataObject.h"
#include "config/ZDRConfigurationContainer.h"
#include "config/ZDRConfigurationElement.h"
#include "config/ZDRElementCondition.h"
#include "config/ZDRElementConfiguration.h"
#include "config/ZDRShopConfig.h"
#include "platform/ui/UIFont.h"
#include "support/LogCapture.h"

using namespace config;
using configtest::FakeHost;
using configtest::FixtureDir;

namespace {

// A data object answering the keys a test gives it; unknown keys are the key-value reading's error.
class FakeObject : public platform::Object, public ConfiguredDataObject {
public:
    explicit FakeObject(std::string ident = "a1") : ident_(std::move(ident)) {}
    // The transparent comparator std::less<> lets find() take the string_view key of valueForKey()
    // without first building a std::string.
    std::map<std::string, platform::Value, std::less<>> values;
    // Empty until setSize() is called, so a test can tell "no size was handed over" from a size of
    // zero.
    std::optional<platform::CGSize> size;

    // Answers in three steps: a value the test stored, then an empty Value for "missing" (a key
    // that exists but holds nothing), then the base class for the rest. Stored values are looked
    // up first, so a test may also give "missing" a value.
    platform::Value valueForKey(std::string_view key) const override {
        auto found = values.find(key);
        if (found != values.end()) return found->second;
        if (key == "missing") return {};
        return Object::valueForKey(key);
    }
    std::string configuredIdent() const override { return ident_; }
    void setSize(platform::CGSize s) override { size = s; }

private:
    std::string ident_;
};

// Puts exactly four lines before the catalog text: the XML declaration, shop, body and catalog.
// The tests that expect line numbers in the log count on this, so a line added to this head shifts
// their numbers. The prefix "s" declared here is the one the xsi:type values of the tests use.
std::string catalogueShopFile(const std::string& catalog) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:s=\"urn:com.quorvane.shop\">\n<body>\n<catalog>\n" +
           catalog + "\n</catalog>\n</body>\n</shop>\n";
}

class ConfiguredElementModelTest : public ::testing::Test {
protected:
    // Needed before each test because TearDown() removes the converter again; the tests rely on it
    // to get ZDRElementConfiguration objects out of a loaded file.
    void SetUp() override { installElementConfigurationConverter(); }
    // Both hooks are static and would outlive the test. An application object left installed
    // would, for example, make the first expectation of
    // ApplicationConditionsReadTheApplicationObject depend on the order in which tests run.
    void TearDown() override {
        ZDRShopConfig::setCellConfigurationConverter({});
        ZDRElementCondition::setApplicationObjectProvider({});
    }

    // Writes the catalog as cells.xml and reads it with a new ZDRShopConfig. Each call overwrites
    // the same file, so a test may call it in a loop. A read error is reported with EXPECT, since
    // gtest's ASSERT macros return without a value and cannot be used in a function that returns
    // one.
    std::shared_ptr<ZDRShopConfig> load(const std::string& catalog) {
        dir_.write("cells.xml", catalogueShopFile(catalog));
        // The host names the configuration without its extension; the file behind it is cells.xml.
        host_->shopConfigName = "cells";
        // The lookup captures this and reads dir_, so the configuration must not look for files
        // after the fixture is gone. The tests keep it in a local variable, which ends earlier.
        auto config = std::make_shared<ZDRShopConfig>(host_, [this](const std::string& f) { return dir_.locate(f); });
        EXPECT_FALSE(config->lastError());
        return config;
    }

    FixtureDir dir_;
    std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
};

// Gives null when the object is of another kind, but accepts derived kinds: the tests read a price
// through as<ZDRElementConfigurationLabel>. It therefore does not prove the exact type; the typeid
// comparison in the first test does that.
template <class T>
std::shared_ptr<T> as(const std::shared_ptr<platform::Object>& o) {
    return std::dynamic_pointer_cast<T>(o);
}

// A null colour gives -1, which lies outside the range of an alpha, so a missing colour fails the
// comparison instead of crashing the test.
double alphaOf(const platform::UIColorPtr& c) { return c ? c->alpha() : -1; }

// Every kind of configured element becomes the element configuration of its kind, with the values of the file;
// what the file leaves out takes the conversion's absent values, not the new values.
TEST_F(ConfiguredElementModelTest, CellConfigurationBecomesElementConfigurationsInDocumentOrder) {
    // The last element and the label's second condition carry no xsi:type; both must come out as
    // the plain base type of their kind.
    auto config = load(R"(
      <cellConfiguration name="cell">
        <configuredElement xsi:type="s:configuredRebateBanner" degree="45" positionX="3" keyPath="rebate" format="-%@%"/>
        <configuredElement xsi:type="s:configuredPrice" keyPath="price.rebatePrice" lineBreakMode="TailTruncation"/>
        <configuredElement xsi:type="s:configuredBadge" showFrame="true" cornerRoundness="0.4" scaleFactor="1.5">
          <insetColor red="255" green="0" blue="0"/>
        </configuredElement>
        <configuredElement xsi:type="s:configuredLabel" keyPath="name" alignment="right" verticalAlignment="bottom"
                           ZDRrendered="true" flexibleWidth="true" flexibleBottom="true">
          <rect x="1" y="2" width="3" height="4"/>
          <color red="255" green="128" blue="0" alpha="0.5"/>
          <backgroundColor red="0" green="0" blue="255"/>
          <insets top="1" left="2" bottom="3" right="4"/>
          <font type="boldSystemFont" size="15"/>
          <condition xsi:type="s:conditionInteger" keyPath="count" value="3" operator="le"/>
          <condition keyPath="name" useAppDelegate="true"/>
        </configuredElement>
        <configuredElement xsi:type="s:configuredImage" leftCapWidth="5" topCapHeight="6"/>
        <configuredElement xsi:type="s:configuredFlags"/>
        <configuredElement xsi:type="s:configuredScroller" zoomable="true"/>
        <configuredElement xsi:type="s:configuredButton" selector="basket/add" leftCapWidth="7" addQuantityKeyPath="q"/>
        <configuredElement keyPath="plain"/>
      </cellConfiguration>)");
    auto cell = config->getCellConfiguration(kScopeCatalog, "cell");
    // Has to stop the test on a mismatch, because the loop below uses the index of the cell to
    // read the nine entries of expected.
    ASSERT_EQ(cell.size(), 9u);

    // One entry per element of the file, in its order. The type is held by reference because
    // std::type_info cannot be copied. The price and the badge are expected with an empty name,
    // the others with the name of their type.
    struct Expected {
        const std::type_info& type;
        std::string name;
    } expected[] = {
        {typeid(ZDRElementConfigurationRebateBanner), "ZDRElementConfigurationRebateBanner"},
        {typeid(ZDRElementConfigurationPrice), ""},
        {typeid(ZDRElementConfigurationBadge), ""},
        {typeid(ZDRElementConfigurationLabel), "ZDRElementConfigurationLabel"},
        {typeid(ZDRElementConfigurationImage), "ZDRElementConfigurationImage"},
        {typeid(ZDRElementConfigurationFlags), "ZDRElementConfigurationFlags"},
        {typeid(ZDRElementConfigurationScroller), "ZDRElementConfigurationScroller"},
        {typeid(ZDRElementConfigurationButton), "ZDRElementConfigurationButton"},
        {typeid(ZDRElementConfiguration), "ZDRElementConfiguration"},
    };
    for (size_t i = 0; i < cell.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(cell[i]);
        const auto& element = *cell[i];
        // Applied to a reference to a polymorphic object, typeid gives the object's actual type.
        // The comparison is exact, so a label in the place of a price would fail here.
        EXPECT_TRUE(typeid(element) == expected[i].type);
        auto e = as<ZDRElementConfiguration>(cell[i]);
        EXPECT_EQ(e->name(), expected[i].name);
        // Identities come from one counter: unique and rising in document order.
        if (i > 0) {
            EXPECT_GT(e->ident()->id32(), as<ZDRElementConfiguration>(cell[i - 1])->ident()->id32());
        }
    }

    auto banner = as<ZDRElementConfigurationRebateBanner>(cell[0]);
    EXPECT_EQ(banner->degree(), 45);
    EXPECT_EQ(banner->positionX(), 3);
    EXPECT_EQ(banner->format(), "-%@%");
    EXPECT_EQ(banner->lineBreakMode(), 0);  // absent: word wrap, not the new value 1
    EXPECT_FALSE(banner->ZDRrendered());    // absent: NO, not the new value YES
    EXPECT_FALSE(banner->font());           // absent: none

    // The word TailTruncation reads as 4, while a line break mode the file leaves out reads as 0.
    EXPECT_EQ(as<ZDRElementConfigurationPrice>(cell[1])->lineBreakMode(), 4);
    EXPECT_FALSE(as<ZDRElementConfigurationPrice>(cell[1])->format());  // absent: none, not "%@"

    auto badge = as<ZDRElementConfigurationBadge>(cell[2]);
    EXPECT_TRUE(badge->showFrame());
    EXPECT_FALSE(badge->shining());
    EXPECT_FLOAT_EQ(badge->cornerRoundness(), 0.4f);
    EXPECT_FLOAT_EQ(badge->scaleFactor(), 1.5f);
    // The file gives colour parts from 0 to 255 and the colour holds them from 0 to 1, so red 255
    // becomes 1. Alpha is written from 0 to 1 already and becomes 1 when it is left out.
    EXPECT_EQ(badge->insetColor()->rgba(), (std::array<double, 4>{1, 0, 0, 1}));
    EXPECT_EQ(badge->frameColor()->rgba(), (std::array<double, 4>{0, 0, 0, 1}));  // absent colour: opaque black

    auto label = as<ZDRElementConfigurationLabel>(cell[3]);
    // The two alignments count differently although both give 2 here: horizontally left, center
    // and right are 0, 1 and 2, while vertically centre is 0, top 1 and bottom 2.
    EXPECT_EQ(label->alignment(), 2);
    EXPECT_EQ(label->verticalAlignment(), 2);
    EXPECT_TRUE(label->ZDRrendered());
    // The flags are combined as bits in the manner of UIKit's autoresizing mask: flexibleWidth
    // gives 2 and flexibleBottom 32, together 34. The flags the file does not mention add nothing.
    EXPECT_EQ(label->autoresizing(), 2u | 32u);
    EXPECT_EQ(label->rect(), platform::CGRectMake(1, 2, 3, 4));
    // UIEdgeInsets lists top, left, bottom, right. Four different numbers make a swap of two sides
    // show up.
    EXPECT_EQ(label->insets(), (platform::UIEdgeInsets{1, 2, 3, 4}));
    EXPECT_NEAR(label->color()->rgba()[1], 128 / 255.0, 1e-9);
    EXPECT_DOUBLE_EQ(alphaOf(label->color()), 0.5);
    EXPECT_EQ(label->backgroundColor()->rgba(), (std::array<double, 4>{0, 0, 1, 1}));
    EXPECT_EQ(label->selectedColor()->rgba(), (std::array<double, 4>{0, 0, 0, 1}));
    ASSERT_TRUE(label->font());
    EXPECT_TRUE(label->font()->isBold());
    EXPECT_EQ(label->font()->pointSize(), 15);
    ASSERT_EQ(label->conditions().size(), 2u);
    auto integer = std::dynamic_pointer_cast<ZDRElementConditionInteger>(label->conditions()[0]);
    ASSERT_TRUE(integer);
    EXPECT_EQ(integer->value(), 3);
    EXPECT_EQ(integer->condition(), "le");
    EXPECT_FALSE(integer->useAppDelegate());
    const auto& condition = *label->conditions()[1];
    EXPECT_TRUE(typeid(condition) == typeid(ZDRElementCondition));
    EXPECT_TRUE(label->conditions()[1]->useAppDelegate());
    EXPECT_TRUE(label->isValidKeyPath("name"));
    // "count" is not the label's own key path but that of its first condition. A key path is valid
    // for an element when the element or one of its conditions reads it; "price" is read by
    // neither.
    EXPECT_TRUE(label->isValidKeyPath("count"));
    EXPECT_FALSE(label->isValidKeyPath("price"));

    auto image = as<ZDRElementConfigurationImage>(cell[4]);
    EXPECT_EQ(image->leftCapWidth(), 5);
    EXPECT_EQ(image->topCapHeight(), 6);
    EXPECT_EQ(image->rect(), platform::CGRectZero);  // the file's absent rectangle, not the new 50 by 50
    EXPECT_TRUE(as<ZDRElementConfigurationScroller>(cell[6])->zoomable());
    EXPECT_FALSE(as<ZDRElementConfigurationScroller>(cell[6])->selector());
    auto button = as<ZDRElementConfigurationButton>(cell[7]);
    EXPECT_EQ(button->selector(), "basket/add");
    EXPECT_EQ(button->leftCapWidth(), 7);
    EXPECT_EQ(button->addQuantityKeyPath(), "q");
}

// A colour the file leaves out is black, except the background, which is clear: a black background would
// paint the element's whole rectangle over the cell behind it.
TEST_F(ConfiguredElementModelTest, MissingBackgroundIsClearAndOtherMissingColoursBlack) {
    auto config = load(R"(<cellConfiguration name="cell"><configuredElement xsi:type="s:configuredLabel"/></cellConfiguration>)");
    auto cell = config->getCellConfiguration(kScopeCatalog, "cell");
    ASSERT_EQ(cell.size(), 1u);
    auto label = as<ZDRElementConfigurationLabel>(cell[0]);
    // An alpha of 0 also shows that a colour object is there, since alphaOf() would give -1
    // without one.
    EXPECT_DOUBLE_EQ(alphaOf(label->backgroundColor()), 0);
    EXPECT_EQ(label->color()->rgba(), (std::array<double, 4>{0, 0, 0, 1}));
    EXPECT_EQ(label->selectedColor()->rgba(), (std::array<double, 4>{0, 0, 0, 1}));
}

// A cell's font whose size is missing, or no size at all, would draw its text (a price, an article's name) a point
// high, a row of dots: it keeps its kind at the system font's standard size, and the log names it.
TEST_F(ConfiguredElementModelTest, ACellFontWithoutAUsableSizeTakesTheStandardSize) {
    // The size is the one expected after reading, and named tells whether the log must mention the
    // font. The case of size 6 sets the limit: a small but positive size is kept as written and
    // not logged.
    struct Case {
        const char* font;
        double size;
        bool named;
    } cases[] = {
        {R"(<font type="boldSystemFont"/>)", platform::UIFont::kSystemFontSize, true},
        {R"(<font type="boldSystemFont" size="0"/>)", platform::UIFont::kSystemFontSize, true},
        {R"(<font type="boldSystemFont" size="-12"/>)", platform::UIFont::kSystemFontSize, true},
        {R"(<font type="boldSystemFont" size="zwoelf"/>)", platform::UIFont::kSystemFontSize, true},
        {R"(<font type="boldSystemFont" size="6"/>)", 6, false},
        {R"(<font type="boldSystemFont" size="15"/>)", 15, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        // Created before load() so that it catches the messages of the reading, and anew for each
        // case so that a message from an earlier font cannot count for a later one.
        testsupport::LogCapture log;
        auto config = load(std::string(R"(<cellConfiguration name="cell">
            <configuredElement xsi:type="s:configuredPrice" keyPath="price.totalPrice">)") +
                           c.font + "</configuredElement></cellConfiguration>");
        auto cell = config->getCellConfiguration(kScopeCatalog, "cell");
        ASSERT_EQ(cell.size(), 1u);
        auto font = as<ZDRElementConfigurationLabel>(cell[0])->font();
        ASSERT_TRUE(font);
        EXPECT_DOUBLE_EQ(font->pointSize(), c.size);
        EXPECT_TRUE(font->isBold());
        EXPECT_EQ(log.contains("cell configuration font"), c.named);
    }
}

// A word the format does not know for an alignment, a line break or a comparison reads as the first choice (left,
// word wrap, centre, equality): a price column meant to stand right stands left, a banner meant for rebates above 0
// shows for a rebate of 0. It is read so, and named in the log with its file and line.
TEST_F(ConfiguredElementModelTest, AWordNoChoiceHasIsReadAsTheFirstAndNamed) {
    testsupport::LogCapture log;
    auto config = load(R"(
      <cellConfiguration name="cell">
        <configuredElement xsi:type="s:configuredPrice" keyPath="price" alignment="Right" lineBreakMode="TailTruncation"/>
        <configuredElement xsi:type="s:configuredLabel" keyPath="name" verticalAlignment="bottom" lineBreakMode="tail">
          <condition xsi:type="s:conditionInteger" keyPath="rebate" value="0" operator="GT"/>
          <condition xsi:type="s:conditionInteger" keyPath="rebate" value="9" operator="lt"/>
          <condition xsi:type="s:conditionInteger" keyPath="rebate" value="5" operator="eq"/>
        </configuredElement>
      </cellConfiguration>)");
    auto cell = config->getCellConfiguration(kScopeCatalog, "cell");
    ASSERT_EQ(cell.size(), 2u);
    auto price = as<ZDRElementConfigurationLabel>(cell[0]);
    // The words are compared with their case: "Right" is not "right" and falls back to 0, left. In
    // the same way the operator "GT" below is not taken for "gt".
    EXPECT_EQ(price->alignment(), 0);
    EXPECT_EQ(price->lineBreakMode(), 4);
    auto label = as<ZDRElementConfigurationLabel>(cell[1]);
    EXPECT_EQ(label->verticalAlignment(), 2);
    EXPECT_EQ(label->lineBreakMode(), 0);
    EXPECT_TRUE(log.contains("\"cells.xml\" line 7: alignment \"Right\" is none of left, center, right"));
    EXPECT_TRUE(log.contains("\"cells.xml\" line 8: lineBreakMode \"tail\" is none of WordWrap, CharacterWrap, Clip"));
    EXPECT_TRUE(log.contains("\"cells.xml\" line 9: operator \"GT\" is none of le, lt, ge, gt, ne"));
    // "eq" must stay out of the log although the message for an unknown operator does not list it:
    // equality is the fallback, and spelling it out is allowed.
    for (const char* fine : {"lineBreakMode \"TailTruncation\"", "verticalAlignment \"bottom\"", "operator \"lt\"",
                             "operator \"eq\""})
        EXPECT_FALSE(log.contains(fine)) << fine;
}

// A number left empty or written as a word reads as 0, as the format has it, and is named in the log with its file
// and line: an empty alpha draws a price or a name in a colour nobody sees. Text after a number's leading digits is
// read leniently and not named.
TEST_F(ConfiguredElementModelTest, ANumberWithoutDigitsReadsAsZeroAndIsNamed) {
    testsupport::LogCapture log;
    auto config = load(R"(
      <cellConfiguration name="cell">
        <configuredElement xsi:type="s:configuredPrice" keyPath="price" degree="">
          <rect x="1" y="2" width="" height="zwanzig"/>
          <color red="0" green="128" blue="0" alpha=""/>
          <selectedColor red="0" green="0" blue="255" alpha="0.5 "/>
          <condition xsi:type="s:conditionInteger" keyPath="rebate" value=" " operator="ge"/>
        </configuredElement>
        <configuredElement xsi:type="s:configuredBadge" keyPath="count" cornerRoundness="rund" scaleFactor="2x">
          <rect x="1" y="2" width="40px" height="-"/>
        </configuredElement>
      </cellConfiguration>)");
    auto cell = config->getCellConfiguration(kScopeCatalog, "cell");
    ASSERT_EQ(cell.size(), 2u);
    auto price = as<ZDRElementConfigurationLabel>(cell[0]);
    EXPECT_EQ(price->rect(), platform::CGRectMake(1, 2, 0, 0));
    // An alpha that is present but empty reads as 0 and makes the colour invisible, unlike an
    // alpha left out altogether, which gives an opaque colour.
    EXPECT_DOUBLE_EQ(alphaOf(price->color()), 0.0);
    EXPECT_DOUBLE_EQ(alphaOf(price->selectedColor()), 0.5);
    auto badge = as<ZDRElementConfigurationBadge>(cell[1]);
    // The leading digits count: "40px" gives 40, and "2x" below gives 2. A lone "-" has no digits
    // and gives 0.
    EXPECT_EQ(badge->rect(), platform::CGRectMake(1, 2, 40, 0));
    EXPECT_FLOAT_EQ(badge->cornerRoundness(), 0);
    EXPECT_FLOAT_EQ(badge->scaleFactor(), 2);
    for (const char* named : {"\"cells.xml\" line 7: degree \"\" holds no number",
                              "\"cells.xml\" line 8: width \"\" holds no number",
                              "\"cells.xml\" line 8: height \"zwanzig\" holds no number",
                              "\"cells.xml\" line 9: alpha \"\" holds no number",
                              "\"cells.xml\" line 11: value \" \" holds no number",
                              "\"cells.xml\" line 13: cornerRoundness \"rund\" holds no number",
                              "\"cells.xml\" line 14: height \"-\" holds no number"})
        EXPECT_TRUE(log.contains(named)) << named;
    for (const char* fine : {"alpha \"0.5 \"", "scaleFactor", "width \"40px\"", "x \"1\""})
        EXPECT_FALSE(log.contains(fine)) << fine;
}

// These are the values of a configuration made in code. They differ on purpose from what a file
// leaves out: here the format is "%@", the label is rendered and the line break mode is 1, while
// reading a file gives no format, not rendered and 0.
TEST_F(ConfiguredElementModelTest, NewElementConfigurationsTakeTheirDefaults) {
    ZDRElementConfigurationLabel label;
    EXPECT_EQ(label.name(), "ZDRElementConfigurationLabel");
    EXPECT_EQ(label.format(), "%@");
    EXPECT_TRUE(label.ZDRrendered());
    EXPECT_EQ(label.lineBreakMode(), 1);
    EXPECT_DOUBLE_EQ(alphaOf(label.backgroundColor()), 0);
    EXPECT_EQ(ZDRElementConfigurationImage().rect(), platform::CGRectMake(0, 0, 50, 50));
    EXPECT_EQ(ZDRElementConfigurationFlags().rect(), platform::CGRectMake(0, 0, 50, 50));
    EXPECT_EQ(ZDRElementConfiguration("x").rect(), platform::CGRectZero);
}

TEST_F(ConfiguredElementModelTest, LaterCellOfTheSameNameReplacesTheEarlierAndContainerReadsTheCatalog) {
    auto config = load(R"(
      <cellConfiguration name="cell"><configuredElement keyPath="a"/></cellConfiguration>
      <cellConfiguration name="cell"><configuredElement keyPath="b"/><configuredElement keyPath="c"/></cellConfiguration>)");
    auto cell = config->getCellConfiguration(kScopeCatalog, "cell");
    // The later cell replaces the earlier one as a whole; merging them would give three elements.
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_EQ(as<ZDRElementConfiguration>(cell[0])->keyPath(), "b");

    auto container = ZDRConfigurationContainer::configurationWithName("cell", config);
    auto elements = container->elements();
    ASSERT_EQ(elements.size(), 2u);
    // The container shares the configuration's elements, keyed by their identities.
    EXPECT_EQ(elements[0].second, cell[0]);
    EXPECT_EQ(elements[0].first, as<ZDRElementConfiguration>(cell[0])->ident()->id32());
    // An unknown name and a null configuration both give a container without elements rather than
    // a null pointer, so elements() can be called on the result directly.
    EXPECT_TRUE(ZDRConfigurationContainer::configurationWithName("other", config)->elements().empty());
    EXPECT_TRUE(ZDRConfigurationContainer::configurationWithName("cell", nullptr)->elements().empty());
}

TEST_F(ConfiguredElementModelTest, IntegerConditionsCompareAsTheirOperatorSays) {
    // The object's value stands on the left of the comparison and the condition's value, 3 in each
    // case, on the right: "lt" with 2 asks 2 < 3 and holds. An empty or unknown operator compares
    // for equality, so "eq?" holds for 3 and fails for 2.
    struct Case {
        const char* op;
        int value;
        bool holds;
    } cases[] = {
        {"le", 2, true}, {"le", 3, true},  {"le", 4, false}, {"lt", 2, true},  {"lt", 3, false},
        {"ge", 3, true}, {"ge", 2, false}, {"gt", 4, true},  {"gt", 3, false}, {"ne", 4, true},
        {"ne", 3, false}, {"", 3, true},   {"", 4, false},   {"eq?", 3, true}, {"eq?", 2, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.value));
        auto object = std::make_shared<FakeObject>();
        object->values["count"] = c.value;
        ZDRElementConditionInteger condition;
        condition.setKeyPath("count");
        condition.setValue(3);
        condition.setCondition(c.op);
        EXPECT_EQ(condition.evaluate(object), c.holds);
        EXPECT_EQ(condition.evaluatedValue(), c.holds);
    }
    // Without a value, or without a key that exists, every condition fails.
    ZDRElementConditionInteger condition;
    condition.setKeyPath("missing");
    condition.setCondition("ne");
    EXPECT_FALSE(condition.evaluate(std::make_shared<FakeObject>()));
    // FakeObject passes this key on to Object::valueForKey(), which treats it as an error.
    // evaluate() must answer false and not let that error reach its caller.
    condition.setKeyPath("noSuchKey");
    EXPECT_FALSE(condition.evaluate(std::make_shared<FakeObject>()));
}

TEST_F(ConfiguredElementModelTest, ApplicationConditionsReadTheApplicationObject) {
    auto app = std::make_shared<FakeObject>("app");
    app->values["loggedIn"] = 1;
    ZDRElementConditionInteger condition;
    condition.setKeyPath("loggedIn");
    condition.setValue(1);
    condition.setUseAppDelegate(true);
    // This object has no "loggedIn" value, so the condition can hold only by reading the
    // application object instead.
    auto object = std::make_shared<FakeObject>();
    EXPECT_FALSE(condition.evaluate(object));  // no application object installed
    // The same condition holds as soon as the provider is installed, so the application object is
    // asked for at evaluation and not remembered from before. The lambda keeps its own reference
    // to app until TearDown() clears the provider.
    ZDRElementCondition::setApplicationObjectProvider([app] { return app; });
    EXPECT_TRUE(condition.evaluate(object));
}

// The combined condition: the object needs a value at the element's key path and every condition must hold;
// it is computed once and again only after invalidate().
TEST_F(ConfiguredElementModelTest, ConfigurationElementShowsOnlyWithAValueAndAllConditions) {
    auto object = std::make_shared<FakeObject>();
    object->values["name"] = "Hammer";
    object->values["count"] = 2;

    // With neither a key path nor conditions there is nothing that could fail, so the element
    // shows.
    auto plain = std::make_shared<ZDRElementConfigurationLabel>();
    EXPECT_TRUE(ZDRConfigurationElement(plain, object).condition()->conditionValue());

    auto absent = std::make_shared<ZDRElementConfigurationLabel>();
    absent->setKeyPath("missing");
    EXPECT_FALSE(ZDRConfigurationElement(absent, object).condition()->conditionValue());

    auto counted = std::make_shared<ZDRElementConfigurationLabel>();
    counted->setKeyPath("name");
    auto le = std::make_shared<ZDRElementConditionInteger>();
    le->setKeyPath("count");
    le->setValue(2);
    le->setCondition("le");
    counted->mutableConditions().push_back(le);
    ZDRConfigurationElement element(counted, object);
    // One of the two is the "le" condition added above; the other stands for the element's own
    // need of a value at "name".
    ASSERT_EQ(element.condition()->conditions().size(), 2u);
    EXPECT_TRUE(element.condition()->conditionValue());
    object->values["count"] = 5;
    EXPECT_TRUE(element.condition()->conditionValue());  // kept until invalidated
    element.condition()->invalidate();
    // Now 5 le 2 is worked out and fails. "name" still has its value, so one failing condition is
    // enough to hide the element.
    EXPECT_FALSE(element.condition()->conditionValue());
}

TEST_F(ConfiguredElementModelTest, ImageElementGivesTheObjectItsIconSizeInsideTheInsets) {
    // The rectangle is 100 by 60 throughout. Insets of 10 on each side leave 100 - 20 = 80 by 60 -
    // 20 = 40. Insets of 50 left and right leave no width, and then the object must get no size at
    // all, which nullopt stands for.
    struct Case {
        platform::UIEdgeInsets insets;
        std::optional<platform::CGSize> size;
    } cases[] = {
        {{10, 10, 10, 10}, platform::CGSize{80, 40}},
        {{0, 50, 0, 50}, std::nullopt},
        {{0, 0, 0, 0}, platform::CGSize{100, 60}},
    };
    for (auto& c : cases) {
        auto image = std::make_shared<ZDRElementConfigurationImage>();
        image->setRect(platform::CGRectMake(0, 0, 100, 60));
        image->setInsets(c.insets);
        auto object = std::make_shared<FakeObject>();
        // Constructing the element is what hands the size to the object; the test calls nothing
        // else. The rectangle and the insets must therefore be set before this line.
        ZDRConfigurationElement element(image, object);
        EXPECT_EQ(object->size.has_value(), c.size.has_value());
        if (c.size && object->size) {
            EXPECT_EQ(*object->size, *c.size);
        }
    }
}

TEST_F(ConfiguredElementModelTest, ConfigurationElementHandsUpdatesToItsDelegateWithItsOwnDefaults) {
    // Keeps plain pointers because the test only compares identities; the object and the label
    // stay alive in the test body for as long as they are compared.
    struct Recorder : ZDRConfigurationDelegate {
        std::vector<std::pair<platform::Object*, ZDRElementConfiguration*>> calls;
        void updateViewForObject(const std::shared_ptr<platform::Object>& o,
                                 const std::shared_ptr<ZDRElementConfiguration>& c) override {
            calls.emplace_back(o.get(), c.get());
        }
    } recorder;
    auto object = std::make_shared<FakeObject>();
    auto label = std::make_shared<ZDRElementConfigurationLabel>();
    ZDRConfigurationElement element(label, object);
    element.updateViewForObject(nullptr, nullptr);  // no delegate yet: nothing
    // The element is given a plain pointer to the recorder. The recorder is declared before the
    // element and so is destroyed after it.
    element.setDelegate(&recorder);
    element.updateViewForObject(nullptr, nullptr);
    // One call, not two: the update made before there was a delegate is dropped, not kept for
    // later. The null arguments of the second arrive as the element's own object and
    // configuration.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].first, object.get());
    EXPECT_EQ(recorder.calls[0].second, label.get());
}

}  // namespace
