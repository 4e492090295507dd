// Pages read from a web address that cannot be shown: a server answering with an error status (its own error
// page is empty or says nothing the shop wrote) and a load that fails. Both the web page screen and the document
// page say so in the shop's language, naming the status, instead of staying blank.
#include "foundation/ZDRLocalization.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "screens/info/InfoTestSupport.h"
#include "screens/info/URLDocumentViewController.h"
#include "screens/info/WebViewController.h"
#include "support/LoopbackListener.h"
#include "support/RawHttpServer.h"

using namespace platform;

namespace {

class WebPageErrorTest : public infotest::InfoTest {
protected:
    void SetUp() override {
        InfoTest::SetUp();
        useDemoConfig();
    }
    // "/ok" answers a page, "/<status>" answers that status with an empty body.
    testsupport::RawHttpServer server{[](int fd, const testsupport::RawHttpServer::Request& request) {
        if (request.path == "/ok")
            testsupport::RawHttpServer::respond(fd, 200, "<html><body>Opening hours</body></html>", "text/html");
        else
            testsupport::RawHttpServer::respond(fd, std::stoi(request.path.substr(1)), "", "text/html");
    }};

    // An address on the loopback where nothing listens: the load fails.
    static std::string refusedAddress() {
        int port = 0;
        int fd = testsupport::listenOnLoopback(1, port, "refused address");
        ::close(fd);
        return "http://127.0.0.1:" + std::to_string(port) + "/page";
    }
    static std::string statusMessage(const char* key, int status) {
        return ZDRLocalization::sharedLocalization().localizedFormat(key, {std::to_string(status)});
    }
};

bool shows(const std::shared_ptr<UILabel>& label) { return label && !label->isHidden(); }

TEST_F(WebPageErrorTest, TheWebPageScreenNamesAnErrorStatusOrAFailedLoad) {
    struct Case {
        std::string url, message;
    };
    const Case cases[] = {
        {server.url("/404"), statusMessage("page_load_error_status", 404)},
        {server.url("/500"), statusMessage("page_load_error_status", 500)},
        {refusedAddress(), ZDRLocalizedString("page_load_error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto page = std::make_shared<WebViewController>();
        page->initWithURL(c.url);
        page->view();
        RunLoop::runUntil([&] { return shows(page->messageLabel()); }, std::chrono::seconds(10));
        ASSERT_TRUE(shows(page->messageLabel()));
        EXPECT_EQ(page->messageLabel()->text(), c.message);
        EXPECT_TRUE(page->webView()->isHidden());
        EXPECT_FALSE(page->activityView()->isAnimating());
    }
    EXPECT_NE(statusMessage("page_load_error_status", 404).find("404"), std::string::npos);

    // A page that loads shows no message, and a page loaded after an error takes the message away.
    auto page = std::make_shared<WebViewController>();
    page->initWithURL(server.url("/404"));
    page->view();
    RunLoop::runUntil([&] { return shows(page->messageLabel()); }, std::chrono::seconds(10));
    ASSERT_TRUE(shows(page->messageLabel()));
    page->webView()->loadRequest(server.url("/ok"));
    RunLoop::runUntil([&] { return page->webView()->text() == "Opening hours"; }, std::chrono::seconds(10));
    EXPECT_EQ(page->webView()->text(), "Opening hours");
    EXPECT_FALSE(shows(page->messageLabel()));
    EXPECT_FALSE(page->webView()->isHidden());
}

TEST_F(WebPageErrorTest, TheDocumentPageNamesAnErrorStatus) {
    for (int status : {404, 503}) {
        SCOPED_TRACE(status);
        auto page = std::make_shared<URLDocumentViewController>(server.url("/" + std::to_string(status)));
        page->view();
        RunLoop::runUntil([&] { return shows(page->messageLabel()); }, std::chrono::seconds(10));
        ASSERT_TRUE(shows(page->messageLabel()));
        EXPECT_EQ(page->messageLabel()->text(), statusMessage("document_load_error_status", status));
        EXPECT_TRUE(page->webView()->isHidden());
        EXPECT_FALSE(page->indicator()->isAnimating());
    }
    auto loaded = std::make_shared<URLDocumentViewController>(server.url("/ok"));
    loaded->view();
    RunLoop::runUntil([&] { return !loaded->webView()->isHidden(); }, std::chrono::seconds(10));
    EXPECT_FALSE(loaded->webView()->isHidden());
    EXPECT_FALSE(shows(loaded->messageLabel()));
}

}  // namespace
