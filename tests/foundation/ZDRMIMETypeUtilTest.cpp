/*
 * Checks static helpers that find a MIME type for a path or extension, take a content type apart
 * and match it against accepted types. Each test runs by itself, mostly as a table of inputs and
 * expected answers walked by one loop.
 */
#include <gtest/gtest.h>
#include "foundation/ZDRMIMETypeUtil.h"

TEST(ZDRMIMETypeUtil, LooksUpExtensionsAndPaths) {
    struct Case {
        const char* input;
        const char* expected;  // nullptr: none
    } cases[] = {
        {"http://shop.example/img/photo.JPG?size=2#top", "image/jpeg"},
        {"/var/docs/sheet.pdf", "application/pdf"},
        {"archive.tar", "application/x-tar"},
        {"page.HTML", "text/html"},
        {"noextension", nullptr},
        {"http://shop.example/dir.with.dot/file", nullptr},
        {"file.unknownext", nullptr},
        {"x.ice", "x-conference/x-cooltalk"},
        {"prog.so", "application/octet-stream"},
        {"", nullptr},
    };
    // The extension comes from the last path component, without query or fragment:
    // "photo.JPG?size=2#top" is looked up as jpg, while "dir.with.dot/file" has none.
    for (const auto& c : cases) {
        auto type = ZDRMIMETypeUtil::mimeTypeWithPath(c.input);
        // The failure message may dereference type, because gtest evaluates it only when
        // EXPECT_FALSE fails, that is, when type holds a value.
        if (c.expected)
            EXPECT_EQ(type.value_or("<none>"), c.expected) << c.input;
        else
            EXPECT_FALSE(type) << c.input << " gave " << *type;
    }
    EXPECT_EQ(ZDRMIMETypeUtil::mimeTypeWithExtension("Mp3").value_or(""), "audio/mpeg");
    EXPECT_FALSE(ZDRMIMETypeUtil::mimeTypeWithExtension(""));
}

TEST(ZDRMIMETypeUtil, SplitsContentTypes) {
    EXPECT_EQ(ZDRMIMETypeUtil::typeFromContentType("text/html; charset=utf-8"), "text");
    EXPECT_EQ(ZDRMIMETypeUtil::subtypeFromContentType("text/html; charset=utf-8"), "html");
    EXPECT_EQ(ZDRMIMETypeUtil::contentTypeWithoutParams("image/png"), "image/png");
}

TEST(ZDRMIMETypeUtil, MatchesAcceptedTypes) {
    struct Case {
        const char* type;
        std::vector<std::string> accepted;
        bool expected;
    } cases[] = {
        {"image/png", {"image/*"}, true},
        {"image/png", {"*/*"}, true},
        {"image/png", {"text/*"}, false},
        {"image/png", {}, false},
        {"image/png; q=1", {"image/png"}, true},
        {"image/png", {"text/html", "image/png;x=y"}, true},
        {"Image/PNG", {"image/png"}, false},
    };
    // Parameters count on neither side: "image/png; q=1" matches "image/png", and "image/png"
    // matches "image/png;x=y". Letter case does count, so "Image/PNG" is refused, and an empty
    // list accepts nothing.
    for (const auto& c : cases)
        EXPECT_EQ(ZDRMIMETypeUtil::isContentType(c.type, c.accepted), c.expected) << c.type;
    EXPECT_EQ(ZDRMIMETypeUtil::acceptStringForContentTypes({"image/png", "image/jpeg"}), "image/png, image/jpeg");
    EXPECT_EQ(ZDRMIMETypeUtil::acceptStringForContentTypes({}), "");
}
