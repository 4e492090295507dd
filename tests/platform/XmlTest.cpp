#include <gtest/gtest.h>
#include "platform/Xml.h"

using namespace platform;

TEST(XmlTest, ParsesAndReadsNodes) {
    std::string error;
    auto doc = XmlDocument::parse(
        R"(<?xml version="1.0"?><a:root xmlns:a="urn:x" k="v &amp; w"><b>one &lt;two&gt;</b><!-- c --><c/></a:root>)",
        &error);
    ASSERT_TRUE(doc) << error;
    auto* root = doc->root();
    EXPECT_EQ(xml::name(root), "root");
    EXPECT_EQ(xml::namespaceUri(root), "urn:x");
    EXPECT_EQ(xml::attribute(root, "k"), "v & w");
    EXPECT_EQ(xml::text(xml::child(root, "b")), "one <two>");
    EXPECT_EQ(xml::name(xml::nextElement(xml::firstElement(root))), "c");
    EXPECT_EQ(xml::child(root, "zz"), nullptr);
}

TEST(XmlTest, RefusesUnsafeOrBrokenDocuments) {
    struct Row {
        const char* what;
        std::string text;
    } rows[] = {
        {"doctype", "<!DOCTYPE a><a/>"},
        {"entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
         "<a>&lol2;</a>"},
        {"external entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>"},
        {"not well-formed", "<a><b></a>"},
        {"empty", ""},
        {"too deep", std::string(300, '<') == "" ? "" : [] {
             std::string s;
             for (int i = 0; i < 300; ++i) s += "<d>";
             for (int i = 0; i < 300; ++i) s += "</d>";
             return s;
         }()},
    };
    for (const auto& row : rows) {
        std::string error;
        EXPECT_EQ(XmlDocument::parse(row.text, &error), nullptr) << row.what;
        EXPECT_FALSE(error.empty()) << row.what;
    }
    XmlLimits small;
    small.maxBytes = 10;
    EXPECT_EQ(XmlDocument::parse("<a>0123456789</a>", nullptr, small), nullptr);
}

TEST(XmlTest, ReadsADocumentInTheEncodingItNames) {
    // Mended fault: every document was read as UTF-8, so one in ISO 8859-1 or UTF-16 was refused as broken.
    auto utf16 = [](std::string_view ascii, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : ascii) {
            unsigned char u = static_cast<unsigned char>(c);  // the test texts are Latin-1: one unit each
            out += bigEndian ? std::string{'\0', char(u)} : std::string{char(u), '\0'};
        }
        return out;
    };
    struct Row {
        const char* what;
        std::string text;
    } rows[] = {
        {"UTF-8, no declaration", "<a k=\"Z\xC3\xBCrich\">Z\xC3\xBCrich</a>"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<a k=\"Z\xC3\xBCrich\">Z\xC3\xBCrich</a>"},
        {"ISO 8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a k=\"Z\xFCrich\">Z\xFCrich</a>"},
        {"UTF-16LE", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a k=\"Z\xFCrich\">Z\xFCrich</a>", false)},
        {"UTF-16BE", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a k=\"Z\xFCrich\">Z\xFCrich</a>", true)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::string error;
        auto doc = XmlDocument::parse(row.text, &error);
        ASSERT_TRUE(doc) << error;
        EXPECT_EQ(xml::text(doc->root()), "Z\xC3\xBCrich");
        EXPECT_EQ(xml::attribute(doc->root(), "k"), "Z\xC3\xBCrich");
    }
    // Bytes that are not what the document says stay refused, with the reason.
    for (const std::string& text : {std::string("<a>Z\xFCrich</a>"),
                                    std::string("<?xml version=\"1.0\" encoding=\"no-such-set\"?><a/>")}) {
        std::string error;
        EXPECT_EQ(XmlDocument::parse(text, &error), nullptr) << text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(XmlTest, ReadsATextInTheNarrowCharsetItCameUnder) {
    // Mended fault: a reply whose charset only its Content-Type named was read as UTF-8, so its Latin-1 names
    // were refused as broken.
    const std::string latin1 = "<a k=\"M\xFCller\">M\xFCller</a>";
    struct Row {
        const char* charset;
        std::string text;
        const char* expected;  // null: refused
    } rows[] = {
        {"ISO-8859-1", latin1, "M\xC3\xBCller"},
        {"iso8859-15", "<a k=\"\xA4\">\xA4</a>", "\xE2\x82\xAC"},  // the euro sign of Latin-9
        {"windows-1252", "<a k=\"\x80\">\x80</a>", "\xE2\x82\xAC"},
        {"latin1", latin1, "M\xC3\xBCller"},
        {"UTF-8", "<a k=\"M\xC3\xBCller\">M\xC3\xBCller</a>", "M\xC3\xBCller"},
        // The text's own naming goes first: a declaration, a byte-order mark.
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a k=\"M\xC3\xBCller\">M\xC3\xBCller</a>", "M\xC3\xBCller"},
        {"ISO-8859-1", "\xEF\xBB\xBF<a k=\"M\xC3\xBCller\">M\xC3\xBCller</a>", "M\xC3\xBCller"},
        // A charset outside the narrow ones is passed over: the text is read as UTF-8, as before.
        {"UTF-16", latin1, nullptr},
        {"UTF-7", "<a k=\"x\">+ADw-b/+AD4-</a>", nullptr},
        {"IBM037", latin1, nullptr},
        {"ISO-8859-1\"><x", latin1, nullptr},
        {"", latin1, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.charset) + ": " + row.text);
        std::string error;
        auto doc = XmlDocument::parse(row.text, &error, {}, row.charset);
        if (!row.expected) {
            // UTF-7's text is well-formed as ASCII: it is read, its markup stays text.
            if (doc) EXPECT_EQ(xml::firstElement(doc->root()), nullptr);
            else EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_TRUE(doc) << error;
        EXPECT_EQ(xml::text(doc->root()), row.expected);
        EXPECT_EQ(xml::attribute(doc->root(), "k"), row.expected);
    }
}

TEST(XmlTest, NamesOnlyNarrowCharsetsFromAContentType) {
    struct Row {
        const char* contentType;
        const char* named;
        const char* taken;
    } rows[] = {
        {"text/xml; charset=ISO-8859-1", "ISO-8859-1", "ISO-8859-1"},
        {"text/xml;charset=\"iso-8859-1\"", "iso-8859-1", "ISO-8859-1"},
        {"application/soap+xml; action=x; Charset = windows-1250 ", "windows-1250", "WINDOWS-1250"},
        {"text/xml; charset=ISO_8859-16", "ISO_8859-16", "ISO-8859-16"},
        {"text/xml; charset=cp1258", "cp1258", "WINDOWS-1258"},
        {"text/xml; charset=utf8", "utf8", "UTF-8"},
        {"text/xml", "", ""},
        {"text/xml; charset=UTF-16", "UTF-16", ""},
        {"text/xml; charset=ISO-8859-12", "ISO-8859-12", ""},
        {"text/xml; charset=ISO-8859-17", "ISO-8859-17", ""},
        {"text/xml; charset=ISO-8859-01", "ISO-8859-01", ""},
        {"text/xml; charset=windows-1259", "windows-1259", ""},
        {"text/xml; charset=windows-874", "windows-874", ""},
        {"text/xml; charset=ISO-2022-JP", "ISO-2022-JP", ""},
        {"text/xml; charset=\"", "\"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.contentType);
        EXPECT_EQ(xml::charsetOfContentType(row.contentType), row.named);
        EXPECT_EQ(xml::narrowCharsetNamed(xml::charsetOfContentType(row.contentType)), row.taken);
    }
}

namespace {
std::string elementWithAttributes(int count, const std::string& name = "e") {
    std::string s = "<" + name;
    for (int i = 0; i < count; ++i) s += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return s + "/>";
}
}  // namespace

TEST(XmlTest, AttributesPerElementAreCapped) {
    const int cap = XmlLimits{}.maxAttributesPerElement;
    std::string error;
    EXPECT_TRUE(XmlDocument::parse(elementWithAttributes(cap), &error)) << error;

    // One more on any element, namespace declarations counted, is refused with the element's line, before
    // the parser spends its quadratic time on it.
    for (const std::string& text : {elementWithAttributes(cap + 1),
                                    "<r>\n<x/>\n" + elementWithAttributes(cap + 1) + "</r>",
                                    "<r xmlns:p=\"urn:p\">\n<x/>\n" +
                                        elementWithAttributes(cap, "e xmlns:q=\"urn:q\"") + "</r>"}) {
        error.clear();
        EXPECT_EQ(XmlDocument::parse(text, &error), nullptr);
        EXPECT_NE(error.find("more than " + std::to_string(cap) + " attributes"), std::string::npos) << error;
    }
    EXPECT_NE(error.find("(line 3)"), std::string::npos) << error;

    // "=" in attribute values (either quote), text, comments, CDATA and processing instructions is no
    // attribute, and a quoted ">" does not end the tag.
    XmlLimits two;
    two.maxAttributesPerElement = 2;
    EXPECT_TRUE(XmlDocument::parse("<?pi a=1 b=2 c=3?><r a='x=y>z' b=\"=='\">a=b=c<!-- p=1 q=2 r=3 -->"
                                   "<![CDATA[ a=1 b=2 c=3 ]]></r>",
                                   &error, two))
        << error;
    EXPECT_EQ(XmlDocument::parse("<r a='1' b='2' c='3'/>", &error, two), nullptr);
}
