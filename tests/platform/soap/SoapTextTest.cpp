/*
 * Checks how text, attributes and type names are read from and written to libxml nodes, and how
 * the registry maps namespace URIs to prefixes. Reading cases parse a small literal and look
 * children up by name; the writing case builds a tree and compares the serialised string. The
 * type-resolution case adds its mapping to the shared registry and leaves it there, while the
 * registry's own case works on a local instance.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include "platform/Xml.h"
#include "platform/soap/SoapNamespaceRegistry.h"
#include "platform/soap/SoapText.h"

using namespace platform;
using namespace platform::soap;

TEST(SoapText, ElementTextIsDecodedOnce) {
    // The parser already removes one level of escaping, so "&amp;lt;" arrives as "&lt;" and must
    // stay that way; a second decoding would give "<".
    auto doc = XmlDocument::parse("<r><a>x &amp;lt; y</a><b/><c></c><d>&lt;</d><e><![CDATA[a&b]]></e></r>");
    ASSERT_TRUE(doc);
    xmlNode* r = doc->root();
    EXPECT_EQ(elementText(xml::child(r, "a")), "x &lt; y");
    EXPECT_EQ(elementText(xml::child(r, "b")), std::nullopt);
    EXPECT_EQ(elementText(xml::child(r, "c")), std::nullopt);
    EXPECT_EQ(elementText(xml::child(r, "d")), "<");
    EXPECT_EQ(elementText(xml::child(r, "e")), "a&b");
}

TEST(SoapText, Escaping) {
    EXPECT_EQ(xmlElementString("salt & pepper"), "salt &amp; pepper");
    // Input is taken as raw text, so an entity already in it is escaped again.
    EXPECT_EQ(xmlElementString("a &amp; b"), "a &amp;amp; b");
    std::string s = "a &amp; b";
    EXPECT_STREQ(reinterpret_cast<const char*>(xmlAttributeString(s)), "a &amp; b");
}

TEST(SoapText, XsiTypeResolvesThroughTheNamespaceNotThePrefix) {
    SoapNamespaceRegistry::shared().add("urn:test/common", "common");
    auto doc = XmlDocument::parse(
        "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:q='urn:test/common' xmlns:u='urn:unknown'>"
        "<a xsi:type='q:SingleIntValue'/><b xsi:type='common_Thing'/><c xsi:type='u:X'/><d xsi:type='nope:X'/>"
        "<e type='q:X'/><f xsi:type='q:Y:Z'/></r>");
    ASSERT_TRUE(doc);
    xmlNode* r = doc->root();
    // The document's "q" is bound to the URI registered as "common", which gives "common_" plus
    // the local name.
    EXPECT_EQ(xsiType(xml::child(r, "a")).typeName, "common_SingleIntValue");
    EXPECT_EQ(xsiType(xml::child(r, "b")).typeName, "common_Thing");
    EXPECT_TRUE(xsiType(xml::child(r, "c")).present);
    // "u" is bound to an unregistered URI and "nope" to none; neither yields a type name.
    EXPECT_EQ(xsiType(xml::child(r, "c")).typeName, std::nullopt);
    EXPECT_EQ(xsiType(xml::child(r, "d")).typeName, std::nullopt);
    EXPECT_FALSE(xsiType(xml::child(r, "e")).present);
    // Only the part between the first and second colon is kept.
    EXPECT_EQ(xsiType(xml::child(r, "f")).typeName, "common_Y");
}

TEST(SoapText, WritingPrefixedElementsAndXsiType) {
    auto doc = XmlDocument::create();
    xmlNode* root = newPrefixedElement(doc->doc(), "soap", "Envelope");
    // The child is still detached when its type is set, so "xsi" is found through the document's
    // root, which must be in place and declare it first.
    xmlDocSetRootElement(doc->doc(), root);
    xmlNewNs(root, BAD_CAST kXmlSchemaInstanceNamespace, BAD_CAST "xsi");
    xmlNewNs(root, BAD_CAST kSoap11EnvelopeNamespace, BAD_CAST "soap");
    xmlNode* child = newPrefixedElement(doc->doc(), "", "value");
    setXsiType(doc->doc(), child, "types:Thing");
    appendText(child, "a & <b>");
    xmlAddChild(root, child);
    std::string out = doc->toString();
    EXPECT_NE(out.find("<value xsi:type=\"types:Thing\">a &amp; &lt;b&gt;</value>"), std::string::npos) << out;

    // Without a root declaring "xsi" the attribute is a plain "type".
    auto bare = XmlDocument::create();
    xmlNode* lone = newPrefixedElement(bare->doc(), "p", "x");
    setXsiType(bare->doc(), lone, "p:Y");
    xmlDocSetRootElement(bare->doc(), lone);
    EXPECT_NE(bare->toString().find("<p:x type=\"p:Y\"/>"), std::string::npos);
}

TEST(SoapNamespaceRegistry, AddReplaceLookup) {
    SoapNamespaceRegistry registry;
    registry.add("urn:a", "a");
    registry.add("urn:b", "b");
    // Adding a known URI again replaces its prefix in place: the size stays 2 and the entry stays
    // first.
    registry.add("urn:a", "alpha");
    EXPECT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry.prefixForNamespace("urn:a"), "alpha");
    EXPECT_EQ(registry.namespaceForPrefix("b"), "urn:b");
    EXPECT_EQ(registry.prefixForNamespace("urn:c"), std::nullopt);
    EXPECT_EQ(registry.entries().front().first, "urn:a");
}

TEST(SoapText, AttributeByLocalNameSkipsXsiType) {
    auto doc = XmlDocument::parse(
        "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:o='urn:other'>"
        "<a xsi:type='p:T' type='TABLET'/><b o:size='7'/><c xsi:type='p:T'/></r>");
    ASSERT_TRUE(doc);
    bool found = false;
    EXPECT_EQ(attributeValue(xml::child(doc->root(), "a"), "type", &found), "TABLET");
    EXPECT_TRUE(found);
    EXPECT_EQ(attributeValue(xml::child(doc->root(), "b"), "size", &found), "7");
    EXPECT_TRUE(found);
    // The flag is still true from the previous lookup, so a miss has to reset it.
    attributeValue(xml::child(doc->root(), "c"), "type", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(xsiType(xml::child(doc->root(), "a")).namespaceUri, "");
}
