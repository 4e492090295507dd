/*
 * Exercises a web view that reduces HTML to a title, plain text and links and reports its progress
 * to a delegate. The fixture connects a view 100 points wide to a log that turns each delegate
 * call into a string, so the tests can check both the calls and their order. Loading a string
 * makes the content available at once, while the finish message needs a turn of the main loop; a
 * load over HTTP must be waited for by running the loop.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/Bundle.h"
#include "platform/ui/UIWebView.h"
#include "support/RawHttpServer.h"

using namespace platform;

namespace {

class Log : public UIWebViewDelegate {
public:
    std::vector<std::string> calls;
    bool allowLinks = true;
    // The request is logged before the answer is given, so a refused link still leaves an entry.
    // Loads that are not link clicks are let through whatever allowLinks says.
    bool shouldStartLoadWithRequest(UIWebView&, const std::string& url, UIWebViewNavigationType type) override {
        calls.push_back((type == UIWebViewNavigationType::LinkClicked ? "link " : "start? ") + url);
        return type != UIWebViewNavigationType::LinkClicked || allowLinks;
    }
    void webViewDidStartLoad(UIWebView&) override { calls.push_back("started"); }
    void webViewDidFinishLoad(UIWebView& web) override { calls.push_back("finished " + web.title()); }
    void didFailLoadWithError(UIWebView&, const ErrorPtr& e) override { calls.push_back("failed " + e->domain()); }
};

class WebViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        web = std::make_shared<UIWebView>(CGRectMake(0, 0, 100, 200));
        // The log already exists here because its member initializer runs when the fixture is
        // constructed, before SetUp.
        web->setDelegate(log);
    }
    std::shared_ptr<UIWebView> web;
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

TEST_F(WebViewTest, KeepsTitleTextAndLinksButRunsNothing) {
    web->loadHTMLString(
        "<html><head><title>Care &amp; use</title><style>p{color:red}</style>"
        "<script>document.location='http://evil.example/'</script></head>"
        "<body><h1>Lamp</h1><p>Wipe with a <b>dry</b>&nbsp;cloth.</p><!-- <p>hidden</p> -->"
        "<ul><li><a href=\"parts.html\">Parts</a></li><li><a href='/help'>Help</a></li></ul>&#8364; 5&#x21;</body>",
        "http://shop.example/articles/lamp.html");
    EXPECT_EQ(web->title(), "Care & use");
    // Paragraphs are set apart by an empty line, list items by a single line break. Style, script
    // and comment contents are left out, and entities are decoded in their named, decimal and
    // hexadecimal forms; the non-breaking space stays U+00A0 and does not become an ordinary one.
    EXPECT_EQ(web->text(), "Lamp\n\nWipe with a dry\u00A0cloth.\n\nParts\nHelp\n\u20AC 5!");
    EXPECT_EQ(web->links(), (std::vector<std::string>{"http://shop.example/articles/parts.html", "http://shop.example/help"}));
    // The page's script assigns a new location, but no second request appears in the log.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"start? http://shop.example/articles/lamp.html", "started"}));
    turn();
    EXPECT_EQ(log->calls.back(), "finished Care & use");

    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "Care & use");
    web->setScriptAnswer("window.shopPrice()", "5.00");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("window.shopPrice()"), "5.00");
    EXPECT_EQ(web->scriptCalls().size(), 2u);

    log->calls.clear();
    log->allowLinks = false;
    // The link is named by its href as written and recorded as a full address. The tap is kept in
    // linkTaps even though the delegate refuses it, and no load starts.
    web->tapLink("parts.html");
    EXPECT_EQ(web->linkTaps(), (std::vector<std::string>{"http://shop.example/articles/parts.html"}));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"link http://shop.example/articles/parts.html"}));
    EXPECT_FALSE(web->isLoading());
}

// A '<' that opens no markup is text, as a browser shows it: it neither ends the text nor swallows what lies
// up to a later '>'. Markup still reads as markup.
TEST(WebViewText, ALoneAngleBracketIsText) {
    struct Case {
        const char* html;
        const char* text;
        const char* title;
    } cases[] = {
        {"Rohre < 20 mm", "Rohre < 20 mm", ""},
        {"Rohre < 20 mm, <b>Stahl</b> > Kupfer", "Rohre < 20 mm, Stahl > Kupfer", ""},
        {"<3 und 5<6", "<3 und 5<6", ""},
        {"ends with <", "ends with <", ""},
        {"<title>A < B</title><p>x &lt; y</p>", "x < y", "A < B"},
        {"<!DOCTYPE html><?xml version=\"1.0\"?><p>Lamp</p><!-- < -->", "Lamp", ""},
        {"a <B>bold</B> word", "a bold word", ""},
    };
    for (const auto& c : cases) {
        // Parsing needs neither a view nor a main loop, hence the plain TEST without the fixture.
        // In these cases a '<' before a space, a digit or the end of the input stays text.
        const auto doc = UIWebView::parseHTML(c.html);
        EXPECT_EQ(doc.text, c.text) << c.html;
        EXPECT_EQ(doc.title, c.title) << c.html;
    }
}

TEST_F(WebViewTest, ContentHeightComesFromTheTextMetric) {
    // Fixed metric, 16 points: 8 points a letter, lines 20 high; 84 points of width hold 10 letters.
    web->loadHTMLString("<p>aaaa bbbb cccc dddd</p><p>e</p>", "about:blank");
    // "aaaa bbbb" / "cccc dddd" / "" / "e": four lines.
    EXPECT_EQ(web->contentHeight(), 4 * 20 + 16);
    // The scroll view and the script answer must give the same height as contentHeight: four lines
    // of 20 plus 16, which is also the height that remains for an empty page.
    EXPECT_EQ(web->scrollView()->contentSize().height, 96);
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.scrollHeight"), "96");
    web->loadHTMLString("", "about:blank");
    EXPECT_EQ(web->contentHeight(), 16);
}

TEST_F(WebViewTest, LoadsOverHttpAndOnlyBundleFiles) {
    testsupport::RawHttpServer server([](int fd, const testsupport::RawHttpServer::Request&) {
        testsupport::RawHttpServer::respond(fd, 200, "<title>Remote</title><p>Hello</p>", "text/html");
    });
    web->loadRequest(server.url("/page"));
    EXPECT_TRUE(web->isLoading());
    // The response arrives through the main loop, so the test runs it until loading ends. The
    // assertion stops the test if that never happens, since the checks below need the loaded page.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(web->text(), "Hello");
    EXPECT_EQ(log->calls.back(), "finished Remote");

    log->calls.clear();
    web->loadRequest("file:///etc/passwd");
    turn();
    EXPECT_EQ(log->calls.back(), "failed UIWebView");
    EXPECT_EQ(web->text(), "Hello");  // the old document stays

    // The last path segment and the query give way to the new name. A host without a path gets a
    // slash, a fragment is appended to the whole address, a leading double slash takes over just
    // the scheme, and a reference with its own scheme is returned unchanged.
    EXPECT_EQ(UIWebView::resolveURL("http://a.example/x/y.html?q=1", "z.html"), "http://a.example/x/z.html");
    EXPECT_EQ(UIWebView::resolveURL("http://a.example", "z.html"), "http://a.example/z.html");
    EXPECT_EQ(UIWebView::resolveURL("http://a.example/x/y.html", "#top"), "http://a.example/x/y.html#top");
    EXPECT_EQ(UIWebView::resolveURL("https://a.example/x/", "//cdn.example/i.png"), "https://cdn.example/i.png");
    EXPECT_EQ(UIWebView::resolveURL("http://a.example/x/", "mailto:kim@example.org"), "mailto:kim@example.org");
}

}  // namespace
