/*
 * Pins down the exact bytes and headers that two POST request builders produce, one for multipart
 * bodies and one for URL-encoded ones. Each test makes a builder from a URL, appends parameters
 * and compares the request it hands out with literal text. A builder can be asked for a request
 * repeatedly and goes on collecting parameters in between. The URL-encoded tests also feed
 * requests to the parser, to show what survives the way back.
 */
#include <gtest/gtest.h>
#include "foundation/ZDRMultipartPostRequest.h"
#include "foundation/ZDRURLEncodedPostRequest.h"
#include "platform/Log.h"

namespace {
std::string bodyOf(const platform::HttpRequest& r) { return std::string(r.body.begin(), r.body.end()); }
std::string headerOf(const platform::HttpRequest& r, const std::string& name) {
    for (const auto& [n, v] : r.headers)
        if (n == name) return v;
    return "<none>";
}
}  // namespace

TEST(ZDRMultipartPostRequest, BuildsTheBodyPartByPart) {
    EXPECT_FALSE(ZDRMultipartPostRequest::makeWithURL("not a url", 10));
    EXPECT_FALSE(ZDRMultipartPostRequest::makeWithURL("ftp://host/x", 10));
    auto builder = ZDRMultipartPostRequest::makeWithURL("https://shop.example/upload", 12.5);
    ASSERT_TRUE(builder);
    EXPECT_EQ(bodyOf(builder->request()), "\r\n--0xKhTmLbOuNdArY--\r\n");  // no parts: only the closing line

    builder->appendStringParam("a", "1");
    auto single = builder->request();
    // With a part present the body starts directly at the boundary; the CRLF before each later
    // boundary ends the part ahead of it.
    EXPECT_EQ(bodyOf(single),
              "--0xKhTmLbOuNdArY\r\n"
              "Content-Disposition:form-data; name=\"a\"\r\n"
              "\r\n"
              "1\r\n"
              "--0xKhTmLbOuNdArY--\r\n");
    EXPECT_EQ(single.method, "POST");
    EXPECT_EQ(single.url, "https://shop.example/upload");
    EXPECT_EQ(single.timeout, std::chrono::milliseconds(12500));
    EXPECT_EQ(headerOf(single, "Content-type"), "multipart/form-data; charset=utf-8; boundary=0xKhTmLbOuNdArY");
    EXPECT_EQ(headerOf(single, "Cache-Control"), "<none>");  // no header beyond the ones the server expects

    builder->appendDataParam("file", {0x00, 0xff});
    builder->appendNumberParam("n", platform::Value(42));
    EXPECT_TRUE(builder->appendStringParam("latin", "é", "ISO-8859-1"));
    // The euro sign has no ISO-8859-1 form, so the call answers false and adds no part: the body
    // below holds a single "latin" part, with é as the one byte E9.
    EXPECT_FALSE(builder->appendStringParam("latin", "€", "ISO-8859-1"));
    EXPECT_EQ(bodyOf(builder->request()),
              std::string("--0xKhTmLbOuNdArY\r\nContent-Disposition:form-data; name=\"a\"\r\n\r\n1"
                          "\r\n--0xKhTmLbOuNdArY\r\nContent-Disposition:form-data; name=\"file\"\r\n"
                          "Content-Type: application/octet-stream\r\n\r\n") +
                  std::string("\0\xff", 2) +
                  "\r\n--0xKhTmLbOuNdArY\r\nContent-Disposition:form-data; name=\"n\"\r\n\r\n42"
                  "\r\n--0xKhTmLbOuNdArY\r\nContent-Disposition:form-data; name=\"latin\"\r\n\r\n\xe9"
                  "\r\n--0xKhTmLbOuNdArY--\r\n");
}

TEST(ZDRMultipartPostRequest, NameCannotBreakOutOfItsHeader) {
    auto builder = ZDRMultipartPostRequest::makeWithURL("http://h/", 1);
    builder->appendStringParam("x\"\r\nEvil: 1", "v");
    // The quote, CR and LF become %22, %0D and %0A, so the name can neither close its quotes nor
    // start a new header line.
    EXPECT_NE(bodyOf(builder->request()).find("name=\"x%22%0D%0AEvil: 1\"\r\n"), std::string::npos);
}

TEST(ZDRURLEncodedPostRequest, EscapesEverythingButUnreservedAndParsesBack) {
    EXPECT_FALSE(ZDRURLEncodedPostRequest::makeWithURLString("http://", 5));
    EXPECT_FALSE(ZDRURLEncodedPostRequest::makeWithURLString("http://h/", 5, "NO-SUCH-CHARSET"));
    auto builder = ZDRURLEncodedPostRequest::makeWithURLString("http://shop.example/login", 30);
    ASSERT_TRUE(builder);
    builder->appendStringParam("user", std::string("a&b=c+d e"));
    builder->appendStringParam("city", std::string("Zürich"));
    builder->appendStringParam("skip", std::nullopt);
    builder->appendNumberParam("count", platform::Value(3));
    builder->appendStringParam("user", std::string("a&b=c+d e/ü"));  // replaces the earlier value
    auto request = builder->request();
    // A space becomes %20, not "+", and the literal "+" becomes %2B. The std::nullopt value leaves
    // no "skip" pair at all.
    EXPECT_EQ(bodyOf(request), "city=Z%C3%BCrich&count=3&user=a%26b%3Dc%2Bd%20e%2F%C3%BC");
    EXPECT_EQ(headerOf(request, "Content-Type"), "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(headerOf(request, "Cache-Control"), "<none>");
    auto params = ZDRURLEncodedPostRequest::paramsFromURLEncodedRequest(request);
    EXPECT_EQ(params, (std::map<std::string, std::string>{{"city", "Zürich"}, {"count", "3"}, {"user", "a&b=c+d e/ü"}}));
}

TEST(ZDRURLEncodedPostRequest, OtherCharsetsAndLossyConversion) {
    auto prev = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    auto builder = ZDRURLEncodedPostRequest::makeWithURLString("http://h/", 5, "ISO-8859-1");
    builder->appendStringParam("c", std::string("é€"));
    builder->appendStringParam("d", std::string("ok"));
    EXPECT_EQ(bodyOf(builder->request()), "d=ok");  // "€" has no Latin-1 form: left out
    builder->setAllowLossyConversion(true);
    // With lossy conversion é is still E9 and "€" turns into "?", written %3F, so the pair "c"
    // comes back.
    EXPECT_EQ(bodyOf(builder->request()), "c=%E9%3F&d=ok");
    auto params = ZDRURLEncodedPostRequest::paramsFromURLEncodedRequest(builder->request(), "ISO-8859-1");
    EXPECT_EQ(params.at("c"), "é?");
    platform::log::setSink(prev);
}

TEST(ZDRURLEncodedPostRequest, ParsingSkipsBrokenPieces) {
    platform::HttpRequest request;
    // Piece by piece: "novalue" has no "=", "b=2=3" gives only "2", %ZZ is no hex escape, and
    // %C3%28 decodes to bytes that are not UTF-8. "+" stays a plus, the later a=4 replaces a=1,
    // and the empty piece after the last "&" adds nothing.
    std::string body = "a=1&novalue&b=2=3&c=%ZZ&d=%C3%28&e=x+y&a=4&";
    request.body.assign(body.begin(), body.end());
    auto params = ZDRURLEncodedPostRequest::paramsFromURLEncodedRequest(request);
    EXPECT_EQ(params, (std::map<std::string, std::string>{{"a", "4"}, {"b", "2"}, {"e", "x+y"}}));
    EXPECT_TRUE(ZDRURLEncodedPostRequest::paramsFromURLEncodedRequest(platform::HttpRequest{}).empty());
}
