#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <cmath>
#include <limits>
#include <mutex>
#include "platform/Xml.h"
#include "platform/soap/SoapNamespaceRegistry.h"
#include "platform/xmlbinding/XmlBinding.h"
#include "support/LogCapture.h"

// The runtime's own tests, on a small schema of their own: what both bindings (configuration files, SOAP
// messages) share is tested once here; their schemas are tested in their libraries.

namespace xbtest {

class XbTestObject : public platform::XmlObject {
public:
    static constexpr const char* kXmlFamily = "xbtest";
    static void registerXmlFamily();
};

#include "platform/xmlbinding/detail/XmlForwardPass.h"
#include "TestSchema.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"
#include "platform/xmlbinding/detail/XmlDeclarePass.h"
#include "TestSchema.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"

}  // namespace xbtest

#include "platform/xmlbinding/detail/XmlFieldBuilders.h"

namespace xbtest {

#include "platform/xmlbinding/detail/XmlDefinePass.h"
#include "TestSchema.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"

void XbTestObject::registerXmlFamily() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::SoapNamespaceRegistry::shared().add("urn:test", "t");
#include "platform/xmlbinding/detail/XmlRegisterPass.h"
#include "TestSchema.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"
    });
}

}  // namespace xbtest

namespace {

using namespace xbtest;

std::unique_ptr<platform::XmlDocument> parse(const std::string& element) {
    std::string why;
    auto doc = platform::XmlDocument::parse(
        "<w xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:t='urn:test'>\n" + element + "</w>", &why);
    EXPECT_TRUE(doc) << why;
    return doc;
}

// Numbers carried as elements are read as numbers whatever their declared kind: the leading number of the
// text (an exponent counts), integer texts exactly, 0 for an element without text or without a number.
TEST(XmlBindingRuntime, NumberElementsAreReadLeniently) {
    struct Case {
        const char* text;
        int32_t number;
        int64_t big;
        int16_t small;
        uint8_t octet;
        double real;
        float single;
    } cases[] = {
        {"42", 42, 42, 42, 42, 42, 42},
        {"12.7", 12, 12, 12, 12, 12.7, 12.7f},
        {"1e3", 1000, 1000, 1000, 232, 1000, 1000},
        {"-4.5e1x", -45, -45, -45, 211, -45, -45},
        {"", 0, 0, 0, 0, 0, 0},
        {"none", 0, 0, 0, 0, 0, 0},
        {" 7 ", 7, 7, 7, 7, 7, 7},
        {"9007199254740993", INT32_MAX, 9007199254740993, -1, 255, 9007199254740992.0, 9007199254740992.0f},
        {"70000", 70000, 70000, 4464, 112, 70000, 70000},
        {"-1e40", INT32_MIN, INT64_MIN, 0, 0, -1e40, -std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string t = c.text;
        auto doc = parse("<v><number>" + t + "</number><big>" + t + "</big><small>" + t + "</small><octet>" + t +
                         "</octet><real>" + t + "</real><single>" + t + "</single><numbers>" + t + "</numbers></v>");
        auto v = t_Value::deserializeNode(platform::xml::firstElement(doc->root()));
        EXPECT_EQ(v->number(), c.number);
        EXPECT_EQ(v->big(), c.big);
        EXPECT_EQ(v->small(), c.small);
        EXPECT_EQ(v->octet(), c.octet);
        EXPECT_EQ(v->real(), c.real);
        EXPECT_EQ(v->single(), c.single);
        EXPECT_EQ(v->numbers(), std::vector<int32_t>{c.number});
    }
    // INF and NaN, as the writer writes non-finite values, read back.
    EXPECT_TRUE(std::isinf(platform::xmlLeadingDouble("-INF")));
    EXPECT_TRUE(std::isnan(platform::xmlLeadingFloat("NaN")));
    EXPECT_EQ(platform::xmlAttributeInteger("1e3"), 1);
}

TEST(XmlBindingRuntime, UnusableChildrenAreLeftOutWithANote) {
    auto doc = parse(
        "<h>\n<value count='1'/>\n<value xsi:type='t:Nothing'/>\n<item xsi:type='t:Special' note='n'/>\n"
        "<item xsi:type='t:Holder'/>\n<item xsi:type='q:Special'/>\n<item xsi:type='t_Special'/>\n"
        "<item><text xsi:type='xsd:string'>typed</text><text>plain</text></item>\n</h>");
    platform::XmlReadNotes notes;
    auto h = t_Holder::deserializeNode(platform::xml::firstElement(doc->root()), nullptr, &notes);
    EXPECT_FALSE(h->value());  // the second "value" had a value to drop
    ASSERT_EQ(h->item().size(), 3u);
    EXPECT_EQ(h->item()[0]->className(), "t_Special");
    EXPECT_EQ(h->item()[1]->className(), "t_Special");
    EXPECT_EQ(h->item()[2]->text(), "plain");
    ASSERT_EQ(notes.size(), 4u);
    const long lines[] = {4, 6, 7, 9};
    for (size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i].line, lines[i]) << notes[i].message;
    EXPECT_NE(notes[1].message.find("which is not a t_Value"), std::string::npos) << notes[1].message;

    // Without a sink the notes go to the log, with their line.
    testsupport::LogCapture log;
    t_Holder::deserializeNode(platform::xml::firstElement(doc->root()));
    EXPECT_TRUE(log.contains("(line 4): xsi:type \"t:Nothing\" names no known class"));
}

TEST(XmlBindingRuntime, RootTypeIsCheckedAndTheRegistryIsClosedPerFamily) {
    auto doc = parse("<v xsi:type='t:Special' note='n'/><v xsi:type='t:Holder'/><v xsi:type='types:Order'/>");
    xmlNode* special = platform::xml::firstElement(doc->root());
    std::string why;
    platform::XmlTypeRefusal refusal;
    EXPECT_EQ(platform::readXmlDeclared(t_Value::messageClass(), special, &why)->className(), "t_Special");
    EXPECT_FALSE(platform::readXmlDeclared(t_Value::messageClass(), platform::xml::nextElement(special), &why,
                                           nullptr, &refusal));
    EXPECT_EQ(refusal, platform::XmlTypeRefusal::UnsuitableClass);
    EXPECT_FALSE(platform::readXmlDeclared(t_Value::messageClass(),
                                           platform::xml::nextElement(platform::xml::nextElement(special)), &why,
                                           nullptr, &refusal));
    EXPECT_EQ(refusal, platform::XmlTypeRefusal::UnknownClass);
    EXPECT_EQ(platform::allXmlClasses("xbtest").size(), 3u);
    EXPECT_EQ(platform::findXmlClass("t_Holder"), &t_Holder::messageClass());
}

TEST(XmlBindingRuntime, AttributesAndWriting) {
    t_Special s;
    s.setNote("n");
    s.setCount(3);
    // Own attributes only; an enumeration also at 0.
    EXPECT_EQ(s.attributes(), (platform::Value::Dictionary{{"note", platform::Value("n")}}));
    t_Value v;
    EXPECT_EQ(v.attributes(), (platform::Value::Dictionary{{"mode", platform::Value(0)}}));
    v.setMode(3);  // outside its table: written as an empty text
    v.setNumber(5);
    v.addNumbers(1);
    auto doc = platform::XmlDocument::create();
    xmlDocSetRootElement(doc->doc(), v.xmlNodeForDoc(doc->doc(), "v"));
    EXPECT_NE(doc->toString().find("<t:v mode=\"\"><t:number>5</t:number><t:numbers>1</t:numbers></t:v>"),
              std::string::npos)
        << doc->toString();
    // A derived class marks itself; a document without "xsi" on its root gets a plain attribute.
    auto doc2 = platform::XmlDocument::create();
    xmlDocSetRootElement(doc2->doc(), s.xmlNodeForDoc(doc2->doc(), "s", "p"));
    EXPECT_NE(doc2->toString().find("<p:s type=\"t:Special\" count=\"3\" note=\"n\"/>"), std::string::npos)
        << doc2->toString();
}

}  // namespace
