/*
 * Pins down how the configuration bindings turn XML into objects and back. Most tests feed a small
 * document through readCell or readElement and check the resulting fields; the writer tests build
 * objects, hang their nodes into a writableDocument and compare the text. One test joins both
 * directions by writing a cell, parsing it again and comparing the two trees field by field.
 * Problems with a type are not thrown but collected in XmlReadNotes, so several tests check that
 * list as well as the objects. The last test looks at the class registry by itself.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <cmath>
#include <limits>
#include "ConfigTestSupport.h"
#include "config/ApplicationConfigurationBinding.h"
#include "config/ShopConfigurationBinding.h"

using namespace config;
using configtest::parseXml;

namespace {

// Documents use the prefix "s" for the shop namespace: only the URI it is bound to may decide the type.
const std::string kNamespaces =
    R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:s="urn:com.quorvane.shop")";

// Holds the document being read, so that its nodes stay valid while a test works on them.
class XmlBindingTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so within one process the registration is repeated and
    // has to bear that.
    void SetUp() override { configtest::registerShopNamespaces(); }

    // Wraps inner in a root that declares "xsi" and "s", so test snippets can use both prefixes
    // without declaring them. Each call replaces doc_ and thereby destroys the previous document;
    // a raw node taken from that one must not be used afterwards.
    std::shared_ptr<ZDRShopConfiguration_cellConfiguration> readCell(const std::string& inner,
                                                                     platform::XmlReadNotes* notes = nullptr) {
        doc_ = parseXml("<cellConfiguration" + kNamespaces + " name=\"cell\">" + inner + "</cellConfiguration>");
        return ZDRShopConfiguration_cellConfiguration::deserializeNode(doc_->root(), nullptr, notes);
    }

    // T alone chooses the reader, and the tests pass arbitrary element names such as "c" or "r".
    // Unlike readCell, this declares no namespaces: an element that needs a prefix must bring its
    // own xmlns.
    template <class T>
    std::shared_ptr<T> readElement(const std::string& element) {
        doc_ = parseXml(element);
        return T::deserializeNode(doc_->root());
    }

    // A document whose root declares "xsi", as writers prepare it.
    std::unique_ptr<platform::XmlDocument> writableDocument() {
        auto doc = platform::XmlDocument::create();
        xmlNode* root = xmlNewDocNode(doc->doc(), nullptr, BAD_CAST "root", nullptr);
        // The new node only knows its document; this call makes it the root, so that the document
        // owns and frees it.
        xmlDocSetRootElement(doc->doc(), root);
        xmlNewNs(root, BAD_CAST "http://www.w3.org/2001/XMLSchema-instance", BAD_CAST "xsi");
        // The prefix is the one the expected texts below carry. With it declared on the root,
        // written elements need no xmlns of their own, which would break the text comparisons.
        xmlNewNs(root, BAD_CAST "urn:com.quorvane.shop", BAD_CAST "ZDRShopConfiguration");
        return doc;
    }

    std::unique_ptr<platform::XmlDocument> doc_;
};

TEST_F(XmlBindingTest, EmptyElementHasEveryFieldAbsent) {
    auto label = readElement<ZDRShopConfiguration_configuredLabel>("<configuredElement/>");
    EXPECT_FALSE(label->rect());
    EXPECT_FALSE(label->font());
    EXPECT_FALSE(label->ZDRrendered());
    EXPECT_FALSE(label->keyPath());
    // An enumeration has no absent state: a missing attribute reads as 0, while the other fields
    // are null or empty.
    EXPECT_EQ(label->lineBreakMode(), 0);
    EXPECT_TRUE(label->condition().empty());
    auto cell = readCell("");
    EXPECT_TRUE(cell->configuredElement().empty());
    EXPECT_EQ(cell->name(), "cell");
}

TEST_F(XmlBindingTest, IntegerAttributesReadTheLeadingNumber) {
    // Reading skips leading blanks and stops at the first character that does not fit, so "12.7"
    // gives 12. Text without a number still makes the field present with 0, unlike a missing
    // attribute, and values beyond 32 bits are held at the nearest limit instead of wrapping.
    const std::pair<const char*, int32_t> cases[] = {
        {" 7", 7}, {"12.7", 12}, {"+5", 5}, {"42abc", 42}, {"abc", 0}, {"", 0},
        {"99999999999", std::numeric_limits<int32_t>::max()}, {"-99999999999", std::numeric_limits<int32_t>::min()}};
    for (auto& [text, expected] : cases) {
        auto color = readElement<ZDRShopConfiguration_configuredColor>(std::string("<c red=\"") + text + "\"/>");
        ASSERT_TRUE(color->red()) << text;
        EXPECT_EQ(*color->red(), expected) << text;
    }
}

TEST_F(XmlBindingTest, FloatAttributesReadTheLeadingNumber) {
    // These values are exact in binary, so comparing floats with EXPECT_EQ needs no tolerance.
    const std::pair<const char*, float> cases[] = {{"1e2", 100.0f}, {".5", 0.5f}, {"-2.25x", -2.25f}, {"x", 0.0f}};
    for (auto& [text, expected] : cases) {
        auto rect = readElement<ZDRShopConfiguration_configuredRect>(std::string("<r x=\"") + text + "\"/>");
        EXPECT_EQ(rect->x(), expected) << text;
    }
    // The largest float is about 3.4e38. A larger number becomes infinity here, whereas integers
    // stop at their limit.
    auto huge = readElement<ZDRShopConfiguration_configuredRect>("<r x=\"1e39\"/>");
    EXPECT_TRUE(std::isinf(*huge->x()));
}

TEST_F(XmlBindingTest, BooleanAttributesAreAlwaysPresentWhenGiven) {
    for (const char* text : {"true", "TRUE", "t", "yes", "1", "-3"}) {
        auto e = readElement<ZDRShopConfiguration_configuredElement>(std::string("<e ZDRrendered=\"") + text + "\"/>");
        ASSERT_TRUE(e->ZDRrendered()) << text;
        EXPECT_TRUE(e->ZDRrendered()->boolValue()) << text;
    }
    // Even an empty text counts as given: the field is present and false. Only leaving the
    // attribute out makes it null, as the test of the empty element shows.
    for (const char* text : {"false", "no", "0", "00", ""}) {
        auto e = readElement<ZDRShopConfiguration_configuredElement>(std::string("<e ZDRrendered=\"") + text + "\"/>");
        ASSERT_TRUE(e->ZDRrendered()) << text;
        EXPECT_FALSE(e->ZDRrendered()->boolValue()) << text;
    }
}

TEST_F(XmlBindingTest, EnumerationsMatchTheirNamesExactly) {
    // Each attribute has its own table of names: "center" is 2 for alignment but 1 for
    // verticalAlignment. A name in the wrong case or with an extra space gives 0, the same as no
    // attribute, so the two cannot be told apart afterwards.
    struct Case {
        const char* attributes;
        int32_t lineBreak, alignment, vertical;
    } cases[] = {
        {R"(lineBreakMode="WordWrap" alignment="center" verticalAlignment="fill")", 1, 2, 4},
        {R"(lineBreakMode="MiddleTruncation" alignment="right" verticalAlignment="center")", 6, 3, 1},
        {R"(lineBreakMode="wordwrap" alignment="Left" verticalAlignment="Top")", 0, 0, 0},
        {R"(lineBreakMode="Word Wrap")", 0, 0, 0},
    };
    for (auto& c : cases) {
        auto label = readElement<ZDRShopConfiguration_configuredLabel>(std::string("<l ") + c.attributes + "/>");
        EXPECT_EQ(label->lineBreakMode(), c.lineBreak) << c.attributes;
        EXPECT_EQ(label->alignment(), c.alignment) << c.attributes;
        EXPECT_EQ(label->verticalAlignment(), c.vertical) << c.attributes;
    }
}

TEST_F(XmlBindingTest, XsiTypeSelectsTheDeclaredTypeOrADerivedOne) {
    platform::XmlReadNotes notes;
    // Both spellings of a type appear here: a prefixed name resolved through its namespace, and
    // the full class name without a prefix, as on the image.
    auto cell = readCell(R"(
        <configuredElement xsi:type="s:configuredBadge" keyPath="qty" alignment="center" showFrame="true">
          <rect x="1" y="2" width="3" height="4"/>
          <!-- a comment -->
          <font type="systemFont" size="12"/>
          <insetColor red="255" green="0" blue="0"/>
        </configuredElement>
        text between elements
        <configuredElement xsi:type="ZDRShopConfiguration_configuredImage" leftCapWidth="5"/>
        <configuredElement lineBreakMode="Clip"><font type="systemFont" size="9"/></configuredElement>
        <configuredElement xsi:type="s:configuredButton">
          <condition keyPath="a" value="3" operator="gt"/>
          <condition xsi:type="s:conditionInteger" keyPath="b" value="3" operator="gt"/>
        </configuredElement>)",
                         &notes);
    // Comments, loose text and attributes the type does not have are passed over without a note;
    // the third element has a lineBreakMode its declared type lacks.
    EXPECT_TRUE(notes.empty());
    auto elements = cell->configuredElement();
    ASSERT_EQ(elements.size(), 4u);

    auto badge = std::dynamic_pointer_cast<ZDRShopConfiguration_configuredBadge>(elements[0]);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->keyPath(), "qty");
    EXPECT_EQ(badge->alignment(), ZDRShopConfiguration_alignment_center);
    EXPECT_TRUE(badge->showFrame()->boolValue());
    EXPECT_EQ(badge->rect()->height(), 4.0f);
    EXPECT_EQ(badge->font()->size_(), 12);
    EXPECT_EQ(badge->insetColor()->red(), 255);

    auto image = std::dynamic_pointer_cast<ZDRShopConfiguration_configuredImage>(elements[1]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->leftCapWidth(), 5);

    // Without xsi:type the declared type reads the element, and a label's fields are not among its own.
    EXPECT_EQ(elements[2]->className(), "ZDRShopConfiguration_configuredElement");
    EXPECT_FALSE(elements[2]->valueForKey("format").isString());

    auto conditions = elements[3]->condition();
    ASSERT_EQ(conditions.size(), 2u);
    // The same rule holds one level down: without xsi:type a condition gets its declared type, and
    // the typed one beside it does not change that.
    EXPECT_EQ(conditions[0]->className(), "ZDRShopConfiguration_conditionElement");
    auto integer = std::dynamic_pointer_cast<ZDRShopConfiguration_conditionInteger>(conditions[1]);
    ASSERT_TRUE(integer);
    EXPECT_EQ(integer->value(), 3);
    EXPECT_EQ(integer->operator_(), "gt");
}

// The font carries two attributes with the local name "type". Attributes are otherwise matched by
// local name alone, so xsi:type has to be excluded or "s:configuredFont" could end up in the
// field.
TEST_F(XmlBindingTest, FieldNamedTypeNeverReadsTheXsiType) {
    platform::XmlReadNotes notes;
    auto cell = readCell(R"(<configuredElement xsi:type="s:configuredLabel">
        <font xsi:type="s:configuredFont" type="boldSystemFont" size="9"/></configuredElement>)", &notes);
    EXPECT_TRUE(notes.empty());
    auto label = std::dynamic_pointer_cast<ZDRShopConfiguration_configuredLabel>(cell->configuredElement()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->font()->type(), "boldSystemFont");
}

// A cell element whose xsi:type is unknown, or names a type that is neither the declared one nor derived from
// it, is left out with a note naming its line; its neighbours are read.
TEST_F(XmlBindingTest, UnusableXsiTypeLeavesTheElementOutAndTheRestIsRead) {
    // The two messages separate two cases: a name that leads to no binding class at all, and a
    // binding class that exists but does not fit the declared type of the field.
    const std::pair<const char*, const char*> cases[] = {
        {R"(xsi:type="s:noSuchType")", "names no known class"},
        {R"(xsi:type="q:configuredLabel")", "names no known class"},  // prefix not declared
        {R"(xmlns:o="urn:other" xsi:type="o:configuredLabel")", "names no known class"},
        {R"(xsi:type="ZDRShopConfiguration_configuredColor")", "which is not a"},
        {R"(xsi:type="ZDRShopConfiguration_cellConfiguration")", "which is not a"},
        {R"(xsi:type="ZDRApplicationConfiguration_local")", "which is not a"},
        {R"(xsi:type="types_Order")", "names no known class"},      // a message class, unknown to this program
        {R"(xsi:type="ProjectManager")", "names no known class"},   // a class, but none of a binding
    };
    for (auto& [attribute, why] : cases) {
        SCOPED_TRACE(attribute);
        doc_ = parseXml("<cellConfiguration" + kNamespaces + " name=\"cell\">\n<configuredElement keyPath=\"a\"/>\n"
                        "<configuredElement " + attribute + "/>\n<configuredElement keyPath=\"c\"/></cellConfiguration>");
        platform::XmlReadNotes notes;
        auto cell = ZDRShopConfiguration_cellConfiguration::deserializeNode(doc_->root(), nullptr, &notes);
        auto elements = cell->configuredElement();
        // The bad element leaves no null entry behind, so "c" moves up to index 1.
        ASSERT_EQ(elements.size(), 2u);
        EXPECT_EQ(elements[0]->keyPath(), "a");
        EXPECT_EQ(elements[1]->keyPath(), "c");
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].line, 3);
        EXPECT_NE(notes[0].message.find(why), std::string::npos) << notes[0].message;
    }
}

TEST_F(XmlBindingTest, LaterChildReplacesEarlierOneAndNamespacesOfChildrenDoNotMatter) {
    // For a field with a single value the last child wins; repeated children add up only in list
    // fields such as condition.
    auto element = readElement<ZDRShopConfiguration_configuredElement>(
        R"(<e xmlns:o="urn:other"><rect x="1"/><o:rect x="2"/></e>)");
    EXPECT_EQ(element->rect()->x(), 2.0f);
    // Attributes are found by their local name, whatever namespace they are in.
    auto font = readElement<ZDRShopConfiguration_configuredFont>(R"(<f xmlns:o="urn:other" o:size="9"/>)");
    EXPECT_EQ(font->size_(), 9);

    // A "rect" whose xsi:type resolves to nothing, after a valid one: the field ends absent.
    auto cell = readCell(R"(<configuredElement><rect x="1"/><rect xsi:type="s:nothing" x="2"/></configuredElement>)");
    EXPECT_FALSE(cell->configuredElement()[0]->rect());
}

TEST_F(XmlBindingTest, LabelIsWrittenWithItsTypeBaseFieldsFirst) {
    auto label = std::make_shared<ZDRShopConfiguration_configuredLabel>();
    label->setKeyPath("name");
    label->setZDRrendered(platform::SoapBoolean(false));
    label->setLineBreakMode(ZDRShopConfiguration_lineBreakMode_TailTruncation);
    label->setAlignment(99);  // outside its table: written as an empty text
    auto font = std::make_shared<ZDRShopConfiguration_configuredFont>();
    font->setType("boldSystemFont");
    font->setSize_(15);
    label->setFont(font);
    auto rect = std::make_shared<ZDRShopConfiguration_configuredRect>();
    // The writer must give the short form "0.1"; the same float widened to double and printed in
    // full would be 0.10000000149011612.
    rect->setWidth(0.1f);
    label->setRect(rect);

    auto doc = writableDocument();
    // xmlNodeForDoc returns a node that is not yet linked. xmlAddChild puts it into the tree,
    // which then frees it together with the document.
    xmlAddChild(doc->root(), label->xmlNodeForDoc(doc->doc(), "configuredElement"));
    std::string xml = doc->toString();
    // Attributes and child elements each start with those of the base type: keyPath stands before
    // lineBreakMode, and rect before font. verticalAlignment was never set and is missing from the
    // text, though attributes() below does list it with 0.
    EXPECT_NE(xml.find(R"(<ZDRShopConfiguration:configuredElement xsi:type="ZDRShopConfiguration:configuredLabel" )"
                       R"(ZDRrendered="false" keyPath="name" lineBreakMode="TailTruncation" alignment="">)"
                       R"(<ZDRShopConfiguration:rect width="0.1"/>)"
                       R"(<ZDRShopConfiguration:font type="boldSystemFont" size="15"/>)"),
              std::string::npos)
        << xml;

    // Its own attributes only, enumerations also at 0.
    auto attributes = label->attributes();
    // ZDRrendered and keyPath were set too but belong to the base type, so they are not counted.
    EXPECT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes["lineBreakMode"], platform::Value(5));
    EXPECT_EQ(attributes["alignment"], platform::Value(99));
    EXPECT_EQ(attributes["verticalAlignment"], platform::Value(0));
    EXPECT_TRUE(std::make_shared<ZDRShopConfiguration_configuredPrice>()->attributes().empty());
    // A present attribute of another kind is entered with its value; an absent one is left out.
    auto color = std::make_shared<ZDRShopConfiguration_configuredColor>();
    color->setRed(3);
    EXPECT_EQ(color->attributes(), (platform::Value::Dictionary{{"red", platform::Value(3)}}));

    // An object of exactly the declared type with nothing set is written without xsi:type, whereas
    // the label above needs one so that a reader can pick the derived type.
    auto empty = std::make_shared<ZDRShopConfiguration_configuredElement>();
    auto emptyDoc = writableDocument();
    xmlNode* node = empty->xmlNodeForDoc(emptyDoc->doc(), "configuredElement");
    xmlAddChild(emptyDoc->root(), node);
    EXPECT_NE(emptyDoc->toString().find("<ZDRShopConfiguration:configuredElement/>"), std::string::npos);
}

TEST_F(XmlBindingTest, CellConfigurationSurvivesWriterAndReader) {
    // The elements use many derived types, with negative numbers, fractions, an escaped "&" and a
    // condition that has only a keyPath, so that a loss in either direction shows up.
    auto original = readCell(R"(
        <configuredElement xsi:type="s:configuredBadge" keyPath="qty" format="%@ pcs" alignment="right"
                           lineBreakMode="Clip" verticalAlignment="bottom" showFrame="false" shining="true"
                           cornerRoundness="0.4" scaleFactor="1.5" ZDRrendered="true" flexibleWidth="1">
          <rect x="1.5" y="-2" width="300" height="0.25"/>
          <color red="1" green="2" blue="3" alpha="0.5"/>
          <selectedColor red="4" green="5" blue="6"/>
          <backgroundColor red="7" green="8" blue="9"/>
          <insets top="1" left="2" bottom="3" right="4"/>
          <condition xsi:type="s:conditionInteger" keyPath="x.y" useAppDelegate="yes" value="-7" operator="le"/>
          <condition keyPath="z"/>
          <font type="Helvetica &amp; Co" size="11"/>
          <insetColor red="10" green="11" blue="12"/>
          <frameColor red="13" green="14" blue="15"/>
        </configuredElement>
        <configuredElement xsi:type="s:configuredRebateBanner" positionX="3.25" degree="-45"/>
        <configuredElement xsi:type="s:configuredScroller" zoomable="true" selector="detail"/>
        <configuredElement xsi:type="s:configuredButton" selector="basket/add" addQuantityKeyPath="step"
                           leftCapWidth="4" topCapHeight="6"/>
        <configuredElement xsi:type="s:configuredFlags" leftCapWidth="1" topCapHeight="2"/>
        <configuredElement xsi:type="s:configuredPrice" keyPath="price"/>)");

    auto doc = writableDocument();
    xmlAddChild(doc->root(), original->xmlNodeForDoc(doc->doc(), "cellConfiguration"));
    auto reparsed = parseXml(doc->toString());
    // The written cell is the first child of the wrapper root from writableDocument, so reading
    // starts there and not at the root itself.
    xmlNode* written = platform::xml::firstElement(reparsed->root());
    platform::XmlReadNotes notes;
    auto copy = ZDRShopConfiguration_cellConfiguration::deserializeNode(written, nullptr, &notes);
    EXPECT_TRUE(notes.empty());

    // Compare every field of both trees through key-value reading.
    std::function<void(const platform::Value&, const platform::Value&, const std::string&)> same =
        [&](const platform::Value& a, const platform::Value& b, const std::string& path) {
            // Comparing the types first lets the branches below look at a alone. A failed ASSERT
            // leaves only this call of the lambda, so the remaining fields are still compared;
            // path tells which one differed.
            ASSERT_EQ(a.type(), b.type()) << path;
            if (a.isObject()) {
                auto& objectA = dynamic_cast<XmlBindingObject&>(*a.object());
                auto& objectB = dynamic_cast<XmlBindingObject&>(*b.object());
                ASSERT_EQ(objectA.className(), objectB.className()) << path;
                // Walks the fields of each class in the chain, not just those of the object's own
                // type. The class names were found equal above, so the keys taken from objectA
                // also hold for objectB.
                for (const platform::XmlClass* t : objectA.xmlClass().chain())
                    for (auto& f : t->fields) same(objectA.valueForKey(f.key), objectB.valueForKey(f.key), path + "." + f.key);
            } else if (a.isArray()) {
                ASSERT_EQ(a.size(), b.size()) << path;
                for (size_t i = 0; i < a.size(); ++i) same(a.at(i), b.at(i), path + "[" + std::to_string(i) + "]");
            } else {
                EXPECT_EQ(a, b) << path;
            }
        };
    same(platform::Value(std::static_pointer_cast<platform::Object>(original)),
         platform::Value(std::static_pointer_cast<platform::Object>(copy)), "cell");
    // The comparison only proves that both trees agree, and they would also agree if the reader
    // had dropped an element both times. The count rules that out.
    EXPECT_EQ(copy->configuredElement().size(), 6u);
    EXPECT_EQ(copy->valueForKeyPath("name"), platform::Value("cell"));
}

TEST_F(XmlBindingTest, DocumentTypesKeepTheLastEntryOfAKind) {
    auto shop = readElement<ZDRShopConfiguration_shop>(
        R"(<shop extends="parent" xmlns:s="urn:com.quorvane.shop"><head><string name="d" value="x"/></head><body>
             <boolean name="a" value="true"/><boolean name="b" value="false"/><boolean name="c" value="true"/>
             <color name="k" red="1" green="2" blue="3"/>
             <unknown name="u"/>
             <catalog><cellConfiguration name="cell"><configuredElement keyPath="p"/></cellConfiguration></catalog>
           </body></shop>)");
    auto body = shop->body();
    ASSERT_TRUE(body);
    EXPECT_EQ(shop->head()->string()->value(), "x");
    // Three booleans stand in the body but the field holds one, so the last, "c", remains. The
    // unknown child does not disturb its neighbours.
    EXPECT_EQ(body->boolean()->name(), "c");
    // alpha was not given and stays absent although the other parts of the colour are present; no
    // default is filled in.
    EXPECT_FALSE(body->color()->alpha());
    EXPECT_FALSE(body->float_());
    auto cell = body->catalog()->cellConfiguration();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->configuredElement()[0]->keyPath(), "p");
}

TEST_F(XmlBindingTest, BodyIsWrittenWithItsScopeTypes) {
    auto body = std::make_shared<ZDRShopConfiguration_body>();
    body->setCatalog(std::make_shared<ZDRShopConfiguration_catalog>());
    auto doc = writableDocument();
    xmlAddChild(doc->root(), body->xmlNodeForDoc(doc->doc(), "body"));
    // Body and catalog carry xsi:type even though they have their declared types, unlike the plain
    // configuredElement, rect and font written further up.
    EXPECT_NE(doc->toString().find(R"(<ZDRShopConfiguration:body xsi:type="ZDRShopConfiguration:body">)"
                                   R"(<ZDRShopConfiguration:catalog xsi:type="ZDRShopConfiguration:catalog"/>)"
                                   R"(</ZDRShopConfiguration:body>)"),
              std::string::npos)
        << doc->toString();
}

// This is a plain TEST, so the fixture's SetUp does not run and the classes have to be registered
// here first.
TEST(XmlBindingRegistry, KnowsEveryTypeOfBothBindingsByItsClassName) {
    registerConfigBindingClasses();
    auto types = platform::allXmlClasses(XmlBindingObject::kXmlFamily);
    // Adding or removing a binding class changes this total, so the number has to be adjusted
    // along with it.
    EXPECT_EQ(types.size(), 33u + 7u);
    for (auto* t : types) {
        // The lookup must return the very same descriptor as the list, not an equal copy: pointers
        // are compared.
        EXPECT_EQ(platform::findXmlClass(t->name), t);
        EXPECT_EQ(t->create()->className(), t->name);
        // For instance, the prefix "ZDRShopConfiguration" and the type name "configuredLabel" give
        // "ZDRShopConfiguration_configuredLabel", the form that xsi:type also accepts without a
        // prefix.
        EXPECT_EQ(t->name, t->prefix + "_" + t->typeName);
        EXPECT_TRUE(t->prefix == kShopConfigurationPrefix || t->prefix == kApplicationConfigurationPrefix) << t->name;
    }
    EXPECT_FALSE(platform::findXmlClass("NoSuchClass"));
    EXPECT_EQ(applicationShopModeFromString("acceptance"), ZDRApplicationConfiguration_shopMode_acceptance);
    // Case matters here as well, and a name without a match gives 0 instead of an error.
    EXPECT_EQ(applicationShopModeFromString("Local"), 0);
}

}  // namespace
