/*
 * Checks which addresses from content may be opened and on what path they leave the application.
 * An address first has to pass the scheme list; a clicked web link then brings up a question, and
 * only the answer "Open" hands it to the system through the screen's navigation. The tests read
 * the result from the shared application's list of opened addresses. That list and the allowed
 * schemes outlive a single test, so the fixture puts them back.
 */
#include "screens/common/ContentLinkPolicy.h"
#include <gtest/gtest.h>
#include "../ScreensTestSupport.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/URLNavigator.h"

namespace {

using platform::UIWebViewNavigationType;

class ContentLinkPolicyTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        platform::UIApplication::shared().clearOpenedURLs();
    }
    // A test that narrows the schemes would otherwise change what the following tests are allowed
    // to open.
    void TearDown() override {
        ContentLinkPolicy::resetAllowedSchemes();
        platform::UIApplication::shared().clearOpenedURLs();
        ScreensTest::TearDown();
    }
    // Presses the top alert's button with that title and lets the dismissal arrive.
    void press(const std::string& title) {
        // A failed ASSERT here returns from this helper only; the calling test goes on with its
        // next line.
        auto alert = platform::UIAlertBase::topAlert();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->pressButton(alert->indexOfButtonWithTitle(title)));
        advance(1);
    }
    // The showing screen's navigation, with the application that hands addresses to the system.
    std::shared_ptr<screenstest::HandedNavigation> navigation =
        std::make_shared<screenstest::HandedNavigation>(platform::URLNavigator::shared(), &platform::UIApplication::shared());
};

// Schemes match whatever their case. An address without a scheme, such as a path, an empty string
// or one starting with a colon, is refused and not taken for a web address.
TEST_F(ContentLinkPolicyTest, OnlyAllowedSchemesPass) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://example.org/a", true},      {"HTTPS://example.org", true},  {"mailto:shop@example.org", true},
        {"tel:+41441234567", true},          {"file:///etc/passwd", false},  {"javascript:alert(1)", false},
        {"about:blank", false},              {"shopclient-content://pages/x", false},              {"data:text/html,x", false},    {"sms:123", false},
        {"/local/page.html", false},         {"page.html", false},           {"", false},
        {":nothing", false},                 {"1http://x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ContentLinkPolicy::isAllowed(c.url), c.allowed) << c.url;

    // Setting the list replaces it: http passed above and is refused now. The entry's own case
    // does not matter either, as "HTTPS" lets "https" through.
    ContentLinkPolicy::setAllowedSchemes({"HTTPS"});
    EXPECT_TRUE(ContentLinkPolicy::isAllowed("https://example.org"));
    EXPECT_FALSE(ContentLinkPolicy::isAllowed("http://example.org"));
    // An empty list refuses everything; it does not bring the defaults back.
    ContentLinkPolicy::setAllowedSchemes({});
    EXPECT_FALSE(ContentLinkPolicy::isAllowed("https://example.org"));
}

// The answer true means that the web view loads the address itself. False covers both a plain
// refusal and a link that is taken over by the question to the user.
TEST_F(ContentLinkPolicyTest, NothingLoadsInsideTheWebViewButTheDocument) {
    EXPECT_TRUE(ContentLinkPolicy::shouldStartLoad(ContentLinkPolicy::kServerContentBaseURL, UIWebViewNavigationType::Other, navigation));
    EXPECT_TRUE(ContentLinkPolicy::shouldStartLoad(std::string(kContentBaseURL) + "htmlpage.css", UIWebViewNavigationType::Other, navigation));
    // This address begins with the allowed folder, so comparing prefixes alone would let it climb
    // out through "..".
    EXPECT_FALSE(ContentLinkPolicy::shouldStartLoad(std::string(kContentBaseURL) + "../Info.plist", UIWebViewNavigationType::Other, navigation));
    EXPECT_FALSE(ContentLinkPolicy::shouldStartLoad("file:///work/bundle/", UIWebViewNavigationType::Other, navigation));
    EXPECT_FALSE(ContentLinkPolicy::shouldStartLoad("https://example.org", UIWebViewNavigationType::Other, navigation));
    EXPECT_FALSE(ContentLinkPolicy::shouldStartLoad("https://example.org", UIWebViewNavigationType::FormSubmitted, navigation));
    EXPECT_FALSE(ContentLinkPolicy::shouldStartLoad("file:///etc/passwd", UIWebViewNavigationType::LinkClicked, navigation));
    // Has to stand before the clicked https link below. It covers all refusals above, among them
    // the same https address when it was not clicked: a page cannot bring up the question by
    // itself.
    EXPECT_FALSE(platform::UIAlertBase::topAlert()) << "a refused scheme asks nothing";
    EXPECT_FALSE(ContentLinkPolicy::shouldStartLoad("https://example.org", UIWebViewNavigationType::LinkClicked, navigation));
    EXPECT_TRUE(platform::UIAlertBase::topAlert()) << "an allowed link asks to leave";
    // The question is still unanswered, so nothing may have been opened yet.
    EXPECT_TRUE(platform::UIApplication::shared().openedURLs().empty());
}

TEST_F(ContentLinkPolicyTest, LeavesOnlyAfterTheUserConfirms) {
    // True says that the question was put to the user, not that the address was opened.
    ASSERT_TRUE(ContentLinkPolicy::confirmLeaving("https://example.org/shop", navigation));
    auto alert = platform::UIAlertBase::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Leave the application?");
    press("Cancel");
    EXPECT_TRUE(platform::UIApplication::shared().openedURLs().empty());

    ASSERT_TRUE(ContentLinkPolicy::confirmLeaving("mailto:shop@example.org", navigation));
    press("Open");
    EXPECT_EQ(platform::UIApplication::shared().openedURLs(), std::vector<std::string>{"mailto:shop@example.org"});

    // A refused scheme fails before any question appears, so the user cannot confirm it.
    EXPECT_FALSE(ContentLinkPolicy::confirmLeaving("javascript:alert(1)", navigation));
    EXPECT_FALSE(platform::UIAlertBase::topAlert());
}

// Covers a navigation that was never there and one that goes away while the question is open. In
// both cases "Open" must do nothing.
TEST_F(ContentLinkPolicyTest, WithoutTheScreensNavigationNothingOpens) {
    // The question still appears without a navigation; only the opening after it comes to nothing.
    ASSERT_TRUE(ContentLinkPolicy::confirmLeaving("https://example.org/shop", nullptr));
    press("Open");
    EXPECT_FALSE(ContentLinkPolicy::follow("tel:+41441234567", nullptr));
    EXPECT_FALSE(ContentLinkPolicy::follow("https://example.org/shop", nullptr));
    EXPECT_FALSE(ContentLinkPolicy::openOutside("https://example.org/shop", nullptr));
    EXPECT_TRUE(platform::UIApplication::shared().openedURLs().empty());

    // The navigation handed with the confirmation is the one the confirmed address leaves through.
    auto handed = std::make_shared<screenstest::HandedNavigation>(platform::URLNavigator::shared(), &platform::UIApplication::shared());
    ASSERT_TRUE(ContentLinkPolicy::confirmLeaving("https://example.org/shop", handed));
    // Drops the test's only reference while the alert is up. The confirmation must not keep the
    // navigation alive, or the address would still be opened by the press below.
    handed.reset();
    press("Open");
    EXPECT_TRUE(platform::UIApplication::shared().openedURLs().empty()) << "the screen went before the user said yes";
    // A telephone link goes straight to the system: follow() opens it here without a button being
    // pressed.
    EXPECT_TRUE(ContentLinkPolicy::follow("tel:+41441234567", navigation));
    EXPECT_EQ(platform::UIApplication::shared().openedURLs(), std::vector<std::string>{"tel:+41441234567"});
}

// Tries a sibling file, a path climbing out of its folder and an absolute path, each resolved
// against the base address that server content is given.
TEST_F(ContentLinkPolicyTest, ServerHtmlLinksReachNoLocalFile) {
    // A relative reference in server content resolves against no folder of ours.
    for (const char* href : {"htmlpage.css", "../Documents/secret.txt", "/etc/passwd"}) {
        std::string resolved = platform::UIWebView::resolveURL(ContentLinkPolicy::kServerContentBaseURL, href);
        // rfind with position 0 can match only at the start, so this asks whether the address
        // begins with "file:".
        EXPECT_EQ(resolved.rfind("file:", 0), std::string::npos) << resolved;
        // The resolved address must fail the scheme list too, so such a link cannot leave the
        // application either.
        EXPECT_FALSE(ContentLinkPolicy::isAllowed(resolved)) << resolved;
    }
}

}  // namespace
