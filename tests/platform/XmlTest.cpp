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
