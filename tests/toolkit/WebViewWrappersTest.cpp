/*
 * Drives the two web view wrappers through small local pages and a server that stays silent, and
 * compares what they tell their delegates. A load starts at once, its result arrives when the run
 * loop is turned, and delays, fades and time-outs pass only when the test advances the clock. One
 * wrapper keeps a single web view; the other loads into a hidden buffer and swaps it in when the
 * page is ready. One recorder serves as delegate for both, so their calls can be compared as the
 * same kind of text.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWebView.h"
#include "support/LoopbackListener.h"
#include "support/TempDir.h"
#include "toolkit/ZDRBufferedWebView.h"
#include "toolkit/ZDRWebView.h"

using namespace platform;

namespace {

// Everything both wrappers tell their delegates, in order.
class WebViewRecorder : public ZDRWebViewDelegate, public ZDRBufferedWebViewDelegate {
public:
    // Callbacks as short texts in order of arrival, so that one comparison checks which calls
    // came, how many and in what sequence.
    std::vector<std::string> calls;
    std::vector<ErrorPtr> errors;
    // The answer given to both wrappers when they ask whether a link may load. The question is
    // recorded even when the answer is no.
    bool allowLinks = true;

    bool zdrWebViewShouldStartLoadWithRequest(ZDRWebView&, const std::string& url, UIWebViewNavigationType) override {
        calls.push_back("should " + url);
        return allowLinks;
    }
    void zdrWebViewDidStartLoad(ZDRWebView&) override { calls.push_back("started"); }
    void zdrWebViewDidFinishLoadWebView(ZDRWebView&, UIWebView& web, bool reloads) override { finished(web, reloads); }
    void zdrWebViewDidFailLoadWithError(ZDRWebView&, const ErrorPtr& e) override { failed(e); }

    bool bufferedWebViewShouldStartLoadWithRequest(ZDRBufferedWebView&, const std::string& url,
                                                   UIWebViewNavigationType) override {
        calls.push_back("should " + url);
        return allowLinks;
    }
    void bufferedWebViewDidStartLoad(ZDRBufferedWebView&) override { calls.push_back("started"); }
    void bufferedWebViewDidFinishLoadWebView(ZDRBufferedWebView&, UIWebView& web, bool reloads) override {
        finished(web, reloads);
    }
    void bufferedWebViewDidFailLoadWithError(ZDRBufferedWebView&, const ErrorPtr& e) override { failed(e); }

private:
    // The title shows which page finished, and the suffix is added when the wrapper reports that
    // the page will submit itself at once.
    void finished(UIWebView& web, bool reloads) { calls.push_back("finished " + web.title() + (reloads ? " (submits)" : "")); }
    // Reads the error straight away, so a failure has to arrive with an error object. The object
    // is also kept for tests that look at its domain and code.
    void failed(const ErrorPtr& e) {
        errors.push_back(e);
        calls.push_back("failed " + e->domain() + " " + std::to_string(e->code()));
    }
};

// A bundle of small pages; an address on loopback that takes connections and never answers.
class WebViewWrappersTest : public uitest::ControllerTest {
protected:
    // The pages are written before the bundle path is set, and the listener comes last. Its
    // descriptor is kept for closing in the teardown, and its port is filled in by the call for
    // use in silentURL.
    void SetUp() override {
        ControllerTest::SetUp();
        page("one.html", "<html><head><title>One</title></head><body><p>First page</p><a href=\"two.html\">Two</a></body></html>");
        page("two.html", "<html><head><title>Two</title></head><body><p>Second page</p></body></html>");
        // The onLoad text has no semicolon at the end, which is what makes it count as a page that
        // submits itself.
        page("submit.html", "<html><head><title>Post</title></head><body onLoad=\"document.forms[0].submit()\">"
                            "<form action=\"two.html\"></form></body></html>");
        std::string longText;
        // Eighty paragraphs make the page much taller than the 200 point view of the keyboard
        // test, so that there is room to scroll down by 300.
        for (int i = 0; i < 80; ++i) longText += "<p>Line " + std::to_string(i) + "</p>";
        page("long.html", "<html><head><title>Long</title></head><body>" + longText + "</body></html>");
        Bundle::setMainBundlePath(dir.path());
        listener = testsupport::listenOnLoopback(4, port, "silent server");
    }
    void TearDown() override {
        ::close(listener);
        Bundle::setMainBundlePath("");
        ControllerTest::TearDown();
    }
    // The stream is a temporary and closes at the end of the statement, so the page is complete on
    // disk before a load can read it.
    void page(const std::string& name, const std::string& html) { std::ofstream(dir.path() + "/" + name) << html; }
    std::string url(const std::string& name) const { return "file://" + dir.path() + "/" + name; }
    std::string silentURL() const { return "http://127.0.0.1:" + std::to_string(port) + "/slow.html"; }
    static std::vector<std::string> animationNames() {
        std::vector<std::string> names;
        for (const auto& a : UIView::animationLog()) names.push_back(a.name);
        return names;
    }
    // Buffers are subviews in the order they were added, so the page on screen is at 0 and one
    // still loading at 1. An index past the end throws and fails the test.
    static std::shared_ptr<UIWebView> buffer(UIView& view, size_t i) {
        return std::dynamic_pointer_cast<UIWebView>(view.subviews().at(i));
    }

    testsupport::TempDir dir{"shopclient-webviews"};
    std::shared_ptr<WebViewRecorder> recorder = std::make_shared<WebViewRecorder>();
    int listener = -1;
    int port = 0;
};

TEST(WebViewScripts, SelfSubmittingPagesAndStringLiterals) {
    struct Case {
        const char* onLoad;
        bool submits;
    };
    // The text counts when it begins with "document" and ends with "submit()", whatever the case
    // of the letters and whatever lies between. A semicolon at the end, another call in front or a
    // missing ending rules it out.
    const Case cases[] = {{"document.forms[0].submit()", true},  {"Document.Login.Submit()", true},
                          {"documentsubmit()", true},            {"document.forms[0].submit();", false},
                          {"init(); document.f.submit()", false}, {"", false}, {"document", false}};
    for (const auto& c : cases) EXPECT_EQ(pageSubmitsItselfAtOnce(c.onLoad), c.submits) << c.onLoad;

    EXPECT_EQ(javaScriptStringLiteral("width=device-width, initial-scale=1.0"), "'width=device-width, initial-scale=1.0'");
    // Nothing can end the literal, open markup or break the line.
    EXPECT_EQ(javaScriptStringLiteral("a';alert(1);//"), "'a\\x27;alert\\x281\\x29;\\x2f\\x2f'");
    // A line break becomes \x0a and a backslash \x5c, so neither can act inside the script. The
    // next check covers the separator U+2028, which older JavaScript treats as a line end; it is
    // escaped, while the two bytes of an ordinary accented letter pass through unchanged.
    EXPECT_EQ(javaScriptStringLiteral("</script>\n\\"), "'\\x3c\\x2fscript\\x3e\\x0a\\x5c'");
    EXPECT_EQ(javaScriptStringLiteral("\xE2\x80\xA8\xC3\xBC"), "'\\u2028\xC3\xBC'");
}

TEST_F(WebViewWrappersTest, TheBufferedViewShowsAFinishedPageAndFadesItIn) {
    auto view = std::make_shared<ZDRBufferedWebView>(CGRectMake(0, 0, 320, 400));
    view->setDelegate(recorder);
    view->setViewPort("width=device-width, user-scalable=no");
    view->loadRequest(url("one.html"));
    // The buffer is added as soon as the load is asked for, but hidden, and webView() does not
    // offer it until its page has finished.
    ASSERT_EQ(view->subviews().size(), 1u);
    auto first = buffer(*view, 0);
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(first->scalesPageToFit());
    EXPECT_EQ(view->webView(), nullptr);  // nothing to display yet, and no older page
    turn();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"started", "finished One"}));
    // Only the two fixed scripts ran; the viewport text stands in a string literal.
    EXPECT_EQ(first->scriptCalls(),
              (std::vector<std::string>{"document.body.getAttribute(\"onLoad\")",
                                        "\t\t\te = document.createElement('meta');\t\t\te.name='viewport';"
                                        "\t\t\te.content='width=device-width, user-scalable=no';"
                                        "\t\t\tdocument.getElementsByTagName('head')[0].appendChild(e);\t\t\t"}));
    // From here the finished page counts as the current one, although it is still hidden.
    EXPECT_EQ(view->webView(), first);
    EXPECT_TRUE(first->isHidden());  // shown only after the delay
    advance(ZDRBufferedWebView::kDisplayDelay);
    EXPECT_FALSE(first->isHidden());
    EXPECT_DOUBLE_EQ(first->alpha(), 1);
    // The first page fades in directly, without a fade-out.
    EXPECT_EQ(animationNames(), (std::vector<std::string>{"view fading in"}));
    EXPECT_DOUBLE_EQ(UIView::animationLog().back().duration, 0.6);
    EXPECT_TRUE(view->isKeyboardObserver());
}

TEST_F(WebViewWrappersTest, ALinkLoadsIntoANewBufferWhileTheOldPageStays) {
    auto view = std::make_shared<ZDRBufferedWebView>(CGRectMake(0, 0, 320, 400));
    view->setDelegate(recorder);
    view->loadRequest(url("one.html"));
    // Finishes and shows the first page, after which the records are cleared so that only the
    // link's effects remain to be compared.
    turn();
    advance(1);
    auto first = buffer(*view, 0);
    recorder->calls.clear();
    UIView::clearAnimationLog();

    // The tapped web view does not follow the link itself. The wrapper asks the delegate, then
    // starts the request in a second buffer placed above the first.
    first->tapLink("two.html");
    ASSERT_EQ(view->subviews().size(), 2u);
    auto second = buffer(*view, 1);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"should " + url("two.html"), "started"}));
    EXPECT_EQ(view->lastRequest(), url("two.html"));
    // The old page stays on screen and takes no touches meanwhile; the page it showed did not move.
    EXPECT_FALSE(first->isHidden());
    EXPECT_FALSE(first->isUserInteractionEnabled());
    EXPECT_EQ(first->title(), "One");
    EXPECT_TRUE(second->isHidden());
    turn();
    advance(ZDRBufferedWebView::kDisplayDelay);
    // The old page fades out, then goes; the new one fades in.
    EXPECT_EQ(animationNames(), (std::vector<std::string>{"view fading out"}));
    // The two fades run one after the other: after the display delay only the fade-out has begun,
    // and the fade-in and the removal of the old buffer need this further second.
    advance(1);
    EXPECT_EQ(animationNames(), (std::vector<std::string>{"view fading out", "view fading in"}));
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(buffer(*view, 0), second);
    EXPECT_EQ(second->title(), "Two");
    EXPECT_FALSE(second->isHidden());
    EXPECT_TRUE(second->isUserInteractionEnabled());

    // A delegate that refuses keeps the page as it is.
    recorder->allowLinks = false;
    // A refused link adds no buffer, so the count stays at one.
    second->tapLink("one.html");
    EXPECT_EQ(view->subviews().size(), 1u);
}

TEST_F(WebViewWrappersTest, APageThatSubmitsItselfIsNeverShownButThePageItPostsToIs) {
    auto view = std::make_shared<ZDRBufferedWebView>(CGRectMake(0, 0, 320, 400));
    view->setDelegate(recorder);
    view->setViewPort("width=320");
    view->loadRequest(url("submit.html"));
    turn();
    // Two seconds were enough to show the page the link led to in the test before, so a page still
    // hidden now has been held back and is not merely late.
    advance(2);
    auto post = buffer(*view, 0);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"started", "finished Post (submits)"}));
    EXPECT_TRUE(post->isHidden());
    EXPECT_EQ(post->scriptCalls().size(), 1u);  // no viewport for a page that goes at once
    // Its form post arrives as a new navigation and is shown.
    view->shouldStartLoadWithRequest(*post, url("two.html"), UIWebViewNavigationType::FormSubmitted);
    turn();
    advance(2);
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(buffer(*view, 0)->title(), "Two");
    EXPECT_FALSE(buffer(*view, 0)->isHidden());
}

TEST_F(WebViewWrappersTest, ABufferedLoadPastItsTimeOutFailsAndThePageOnScreenStays) {
    auto view = std::make_shared<ZDRBufferedWebView>(CGRectMake(0, 0, 320, 400), 5);
    view->setDelegate(recorder);
    view->loadRequest(url("one.html"));
    turn();
    // Six seconds exceed the time-out of 5, so a timer still running after the finished load would
    // add a failure to the calls.
    advance(6);  // past the time-out: a finished load is not reported as failed
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"started", "finished One"}));
    auto shown = buffer(*view, 0);

    view->loadRequest(silentURL());
    ASSERT_EQ(view->subviews().size(), 2u);
    EXPECT_FALSE(shown->isUserInteractionEnabled());
    // At 4.9 seconds the limit of 5 is not reached; another 0.2 brings it to 5.1, and exactly one
    // failure is reported. The code -1001 is the one for a timed-out request.
    advance(4.9);
    EXPECT_EQ(recorder->errors.size(), 0u);
    advance(0.2);
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0]->domain(), "NSURLErrorDomain");
    EXPECT_EQ(recorder->errors[0]->code(), -1001);
    // The buffer that failed is removed, and the old page takes touches again after being locked
    // during the load.
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(buffer(*view, 0), shown);
    EXPECT_FALSE(shown->isHidden());
    EXPECT_TRUE(shown->isUserInteractionEnabled());
    // Reload asks for the last request again; stopLoading stops every buffer.
    view->reload();
    // The last request is the one that timed out, so reload opens a second buffer for it although
    // the page on screen is another.
    EXPECT_TRUE(buffer(*view, 1)->isLoading());
    view->stopLoading();
    EXPECT_FALSE(buffer(*view, 1)->isLoading());
}

TEST_F(WebViewWrappersTest, TheWrapperLoadsInOneWebViewAndReportsItsTimeOut) {
    auto view = std::make_shared<ZDRWebView>(CGRectMake(0, 0, 320, 400), 3);
    view->setDelegate(recorder);
    // The viewport text, the detector types and the delegate are set before any web view exists.
    // The first load creates it, and they have to be carried over then.
    view->setViewPortAdjustment("initial-scale=1.0', evil()//");
    view->setDataDetectorTypes(4);
    EXPECT_EQ(view->webView(), nullptr);
    view->loadRequest(url("one.html"));
    auto web = view->webView();
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->scalesPageToFit());
    EXPECT_EQ(web->dataDetectorTypes(), 4u);
    EXPECT_EQ(web->superview(), view);
    turn();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"started", "finished One"}));
    // The body's onLoad attribute is read first, because the viewport script is run only for a
    // page that stays. In the text that script receives, the quote has become \x27.
    ASSERT_EQ(web->scriptCalls().size(), 2u);
    EXPECT_EQ(web->scriptCalls()[0], kReadBodyOnLoadScript);
    // The adjustment is a literal: its quote cannot end the string.
    EXPECT_NE(web->scriptCalls()[1].find("var c='initial-scale=1.0\\x27, evil\\x28\\x29\\x2f\\x2f';"), std::string::npos);
    EXPECT_EQ(web->scriptCalls()[1].find("1.0'"), std::string::npos);
    advance(5);
    EXPECT_TRUE(recorder->errors.empty());  // the time-out went with the finished load

    // A link asks the delegate; a later load goes to the same web view.
    recorder->calls.clear();
    // Here the link is followed in the same web view, so no second one appears and the delegate
    // sees the question, the start and the finish in turn.
    web->tapLink("two.html");
    turn();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"should " + url("two.html"), "started", "finished Two"}));
    view->loadRequest(silentURL());
    EXPECT_EQ(view->webView(), web);
    // The clock moves exactly the 3 seconds of the time-out, which is already enough. The wrapper
    // must also stop the web view, or the silent request would go on loading.
    advance(3);
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0]->domain(), NSURLErrorDomain);
    EXPECT_EQ(recorder->errors[0]->code(), NSURLErrorTimedOut);
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewWrappersTest, LoadsAskedForOnAnotherThreadRunOnTheMainThread) {
    auto view = std::make_shared<ZDRWebView>(CGRectMake(0, 0, 320, 400));
    view->setDelegate(recorder);
    std::atomic<bool> done{false};
    std::thread other([&] {
        view->loadRequest(url("one.html"));
        done = true;
    });
    // Runs the main loop until the other thread has returned from its call and both callbacks have
    // come in. The recorder has no lock, so this relies on the callbacks arriving on the main
    // thread, where the list is also read.
    EXPECT_TRUE(RunLoop::runUntil([&] { return done.load() && recorder->calls.size() == 2; }));
    // The thread uses locals by reference and has to end before they go. The wait above is only an
    // EXPECT, so even if it fails the join is still reached; leaving with the thread unjoined
    // would end the whole program.
    other.join();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"started", "finished One"}));
}

TEST_F(WebViewWrappersTest, AHiddenKeyboardTakesThePageBackToTheTop) {
    // Runs the same steps for both wrappers. They are held as plain views, which is enough because
    // each has its web view as first subview.
    for (int buffered = 0; buffered < 2; ++buffered) {
        std::shared_ptr<UIView> view;
        if (buffered) {
            auto b = std::make_shared<ZDRBufferedWebView>(CGRectMake(0, 0, 320, 200));
            b->loadRequest(url("long.html"));
            view = b;
        } else {
            auto w = std::make_shared<ZDRWebView>(CGRectMake(0, 0, 320, 200));
            w->loadRequest(url("long.html"));
            view = w;
        }
        turn();
        // Gives the buffered page time to be displayed, so that it is the current page when the
        // keyboard goes.
        advance(1);
        auto web = buffer(*view, 0);
        // The page is laid out before it is scrolled, so the offset of 300 is set on content that
        // already has its full height.
        web->layoutIfNeeded();
        web->scrollView()->setContentOffset({0, 300});
        NotificationCenter::defaultCenter().post(Notification{UIKeyboardDidHideNotification, nullptr, {}});
        EXPECT_DOUBLE_EQ(web->scrollView()->contentOffset().y, 0) << (buffered ? "buffered" : "wrapper");
    }
}

}  // namespace
