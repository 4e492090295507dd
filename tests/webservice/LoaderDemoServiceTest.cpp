// The login and checkout loaders against the demo SOAP services on loopback.
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <mutex>
#include "DemoServer.h"
#include "DemoSoapServices.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <regex>
#include "LoaderTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TimeZone.h"
#include "webservice/CheckoutRequestLoader.h"
#include "webservice/LoginRequestLoader.h"
#include "webservice/RDevice.h"
#include "platform/HttpClient.h"

using namespace webservice;
using namespace loadertest;
using platform::RunLoop;

namespace {

class LoaderDemoServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(server.start(0), 0);
        // Real time on loopback: the overlay's animations take no time.
        platform::UIView::setAnimationsEnabled(false);
        env.host->loginURL_ = url("/soap/login");
        env.host->checkoutURL_ = url("/soap/checkout");
        model->host = env.host;
        model->device_ = RDevice().soapDevice();
        model->order_ = demoOrder();
        model->methodId_ = SoapData{2};
    }
    void TearDown() override {
        platform::UIView::setAnimationsEnabled(true);
        server.stop();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.port()) + path; }

    static std::shared_ptr<types_Order> demoOrder() {
        auto order = std::make_shared<types_Order>();
        for (uint32_t article : {7u, 12u}) {
            auto position = std::make_shared<types_ArticlePosition>();
            position->setId_(SoapData{0, 0, 0, uint8_t(article)});
            position->setArticleId(SoapData{uint8_t(article), 0, 0, 0});
            position->setQuantity(int32_t(article == 7 ? 2 : 1));
            order->addPosition(position);
        }
        return order;
    }

    // Runs a loader to its outcome (pressing the alert of a failure) and answers the outcomes.
    std::vector<std::string> run(const std::shared_ptr<AsyncLoader>& loader, std::shared_ptr<Recorder> h) {
        size_t before = h->outcomes.size();
        env.alerts->shown.clear();
        loader->execute();
        EXPECT_TRUE(RunLoop::runUntil([&] { return h->outcomes.size() > before || !env.alerts->shown.empty(); },
                                      std::chrono::seconds(20)));
        if (!env.alerts->shown.empty()) env.alerts->press();
        EXPECT_TRUE(RunLoop::runUntil([&] { return !loader->isExecuting(); }, std::chrono::seconds(20)));
        RunLoop::main()->runPending();
        return {h->outcomes.begin() + long(before), h->outcomes.end()};
    }

    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
    LoaderEnvironment env{false};
    std::shared_ptr<FakeCheckoutModel> model = std::make_shared<FakeCheckoutModel>();
    std::shared_ptr<Recorder> handler = std::make_shared<Recorder>();
};


// One HTTP/1.0 request on loopback (the server closes the connection after its answer): the status line and
// the body, or none when the connection is refused (`refused` set) or fails.
struct PlainAnswer {
    int status = 0;
    std::string body;
};
std::optional<PlainAnswer> plainRequest(int port, const std::string& method, const std::string& path, bool* refused = nullptr) {
    if (refused) *refused = false;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (refused) *refused = errno == ECONNREFUSED;
        ::close(fd);
        return std::nullopt;
    }
    std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        ::close(fd);
        return std::nullopt;
    }
    std::string reply;
    char chunk[4096];
    for (ssize_t got; (got = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) reply.append(chunk, size_t(got));
    ::close(fd);
    size_t space = reply.find(' '), end = reply.find("\r\n\r\n");
    if (space == std::string::npos || end == std::string::npos) return std::nullopt;
    return PlainAnswer{std::atoi(reply.c_str() + space + 1), reply.substr(end + 4)};
}

bool refusesConnections(int port) {
    bool refused = false;
    plainRequest(port, "GET", "/shops", &refused);
    return refused;
}

}  // namespace

TEST_F(LoaderDemoServiceTest, LoginStoresTheSessionAndAReLoginRenewsAnExpiredOne) {
    // A refused login reports the fault; the user was not logged in, so nothing is logged out.
    auto refused = std::make_shared<LoginRequestLoader>(handler, "demo", "wrong", 1);
    EXPECT_EQ(run(refused, handler), std::vector<std::string>{"failed SOAP"});
    EXPECT_TRUE(env.host->events.empty());

    auto login = std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1);
    EXPECT_EQ(run(login, handler), std::vector<std::string>{"completed"});
    ASSERT_TRUE(env.host->sessionId_);
    EXPECT_EQ(env.host->sessionId_->size(), 16u);
    EXPECT_EQ(env.host->events, (std::vector<std::string>{"setSessionId", "didLogin demo"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginService_loginResponse>(handler->result));
    SoapData firstSession = *env.host->sessionId_;

    // The session expires; the wrapped checkout call fails once, logs in with the remembered credentials
    // and is repeated with the new session, and the handler hears only of the success. The renewal keeps the
    // remembered login as it is: reported again, it would be remembered anew (the password into the key chain
    // though the user chose not to keep it).
    server.soapServices().expireSessions();
    env.host->events.clear();
    auto info = GetDeliveryInformationLoader::wrappedLoaderWithResponseHandler(handler, model);
    EXPECT_EQ(run(info, handler), std::vector<std::string>{"completed"});
    ASSERT_TRUE(env.host->sessionId_);
    EXPECT_NE(*env.host->sessionId_, firstSession);
    EXPECT_EQ(env.host->events, std::vector<std::string>{"setSessionId"});
    EXPECT_EQ(model->calls, (std::vector<std::string>{"updateAddresses", "setDeliveryMethods"}));
    EXPECT_EQ(model->addresses, 2u);
    EXPECT_EQ(model->methods, 3u);

    // A rejected login of a logged-in user logs the user out.
    env.host->events.clear();
    auto rejected = std::make_shared<LoginRequestLoader>(handler, "demo", "nope", 1);
    EXPECT_EQ(run(rejected, handler), std::vector<std::string>{"failed SOAP"});
    EXPECT_EQ(env.host->events, std::vector<std::string>{"didLogout"});

    // Logout ends the session on the server.
    size_t sessions = server.soapServices().sessionCount();
    auto logout = std::make_shared<LogoutRequestLoader>(handler);
    EXPECT_EQ(run(logout, handler), std::vector<std::string>{"completed"});
    EXPECT_EQ(server.soapServices().sessionCount(), sessions - 1);
}

// The remembered password was changed elsewhere: at the next start there is no session, the checkout's first call is
// refused, and the re-login with the remembered password is refused too. The user reads the shop's reason in the
// alert and is logged out (the application's logout forgets the password), so nothing logs in with it again; no
// session was opened.
TEST_F(LoaderDemoServiceTest, ARememberedPasswordTheShopNoLongerAcceptsIsForgottenAfterOneRefusal) {
    env.host->loggedIn_ = true;
    env.host->username_ = "demo";
    env.host->password_ = "changed-elsewhere";
    auto info = GetDeliveryInformationLoader::wrappedLoaderWithResponseHandler(handler, model);
    ASSERT_TRUE(info->isWrapper());
    EXPECT_EQ(run(info, handler), std::vector<std::string>{"failed SOAP"});
    ASSERT_EQ(env.alerts->shown.size(), 1u);
    EXPECT_EQ(env.alerts->shown[0].message, "Wrong user name or password.");
    EXPECT_EQ(env.host->events, std::vector<std::string>{"didLogout"});
    EXPECT_FALSE(env.host->sessionId_);
    EXPECT_TRUE(model->calls.empty());
    EXPECT_EQ(server.soapServices().sessionCount(), 0u);
}

// Credentials with markup, quotes, a blank and letters beyond ASCII reach the shop as typed, for the login and
// for the re-login that renews its session; the same password written as markup entities is another password.
TEST_F(LoaderDemoServiceTest, CredentialsWithMarkupQuotesAndAccentsReachTheShopAsTyped) {
    const std::string user = "j\u00f6rg&<o'\">";
    const std::string password = "p<&>\"'\u00e4\u20ac x";
    testsupport::TempDir dir("login17-users");
    {
        // The hash made outside the code under test (Python's hashlib.pbkdf2_hmac, 1000 rounds).
        std::ofstream users(dir / "users.txt");
        users << user << " pbkdf2-sha256$1000$bG9naW4xNy1zYWx0LTE2Yg==$sBtuTFgqE6i2VUDwNLBYJ4RR2kSsRNEudTMZ4SloBEQ= J\n";
    }
    demo::DemoServer shop{demo::DemoCatalogue::builtIn(), dir / "users.txt"};
    ASSERT_GT(shop.start(0), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(shop.port());
    env.host->loginURL_ = base + "/soap/login";
    env.host->checkoutURL_ = base + "/soap/checkout";

    struct Case {
        const char* what;
        std::string user, password;
        const char* outcome;
    };
    const Case cases[] = {
        {"the password written as entities", user, "p&lt;&amp;&gt;&quot;&apos;\u00e4\u20ac x", "failed SOAP"},
        {"the user name written as entities", "j\u00f6rg&amp;&lt;o&apos;&quot;&gt;", password, "failed SOAP"},
        {"decomposed umlaut", user, "p<&>\"'a\u0308\u20ac x", "failed SOAP"},
        {"as typed", user, password, "completed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(std::make_shared<LoginRequestLoader>(handler, c.user, c.password, 1), handler),
                  std::vector<std::string>{c.outcome});
    }
    ASSERT_TRUE(env.host->sessionId_);
    EXPECT_EQ(env.host->username_, user);

    shop.soapServices().expireSessions();
    EXPECT_EQ(run(GetDeliveryInformationLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    EXPECT_EQ(shop.soapServices().sessionCount(), 1u);
    shop.stop();
}

TEST_F(LoaderDemoServiceTest, ALostPlaceOrderReplyNeverPlacesASecondOrder) {
    ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
              std::vector<std::string>{"completed"});
    ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    ASSERT_TRUE(model->checkoutId_);
    ASSERT_TRUE(model->summary);
    SoapData checkoutId = *model->checkoutId_;

    // The server accepts the order, but its reply is lost: no re-login, no repeat, the basket stays.
    server.soapServices().misbehaveNext(demo::SoapReplyMode::DropReply, "placeOrder");
    auto outcome = run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler);
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_EQ(outcome[0].rfind("failed", 0), 0u) << outcome[0];
    EXPECT_EQ(server.soapServices().orders().size(), 1u);
    EXPECT_FALSE(model->placed);
    EXPECT_EQ(env.host->events.size(), 2u);  // no second login

    // The customer confirms again: the same checkout id answers the order already placed.
    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    ASSERT_EQ(server.soapServices().orders().size(), 1u);
    ASSERT_TRUE(model->placed);
    EXPECT_EQ(model->placed->name().value_or(""), server.soapServices().orders()[0].number);
    EXPECT_EQ(server.soapServices().orders()[0].checkoutId, std::string(checkoutId.begin(), checkoutId.end()));

    // An expired session is the one failure after which placeOrder is repeated, with the same checkout id: the
    // order goes out once, billed as the summary the customer confirmed.
    ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    ASSERT_TRUE(model->summary && model->summary->total());
    const int64_t confirmed = *model->summary->total();
    server.soapServices().expireSessions();
    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    ASSERT_EQ(server.soapServices().orders().size(), 2u);
    EXPECT_EQ(server.soapServices().orders()[1].total, confirmed);
    EXPECT_EQ(server.soapServices().orders()[1].checkoutId, std::string(model->checkoutId_->begin(), model->checkoutId_->end()));

    // The session has run out, and the answer to the order repeated after the re-login is lost once the shop
    // placed it: the failure reaches the customer, whose next confirm gets that order, not a third one.
    ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    server.soapServices().expireSessions();
    ASSERT_TRUE(server.soapServices().dropAnswer("placeOrder", 2));
    model->placed.reset();
    outcome = run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler);
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_EQ(outcome[0].rfind("failed", 0), 0u) << outcome[0];
    EXPECT_TRUE(PlaceOrderLoader::outcomeIsUnknown(handler->error));
    EXPECT_FALSE(model->placed);
    EXPECT_EQ(server.soapServices().orders().size(), 3u);
    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    EXPECT_EQ(server.soapServices().orders().size(), 3u);
    ASSERT_TRUE(model->placed);
    EXPECT_EQ(model->placed->name().value_or(""), server.soapServices().orders()[2].number);
}

// The shop answers the order with an empty order element: nothing names what it holds (no number, no line), so
// the answer is not taken as the placed order. The basket stays and the outcome is unknown; the next confirm
// sends the same checkout id and gets the order the shop placed, once.
TEST_F(LoaderDemoServiceTest, AnAnswerWhoseOrderNamesNothingIsNoPlacedOrder) {
    ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
              std::vector<std::string>{"completed"});
    ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    const size_t before = server.soapServices().orders().size();
    server.soapServices().misbehaveNext(demo::SoapReplyMode::EmptyOrder, "placeOrder");
    model->calls.clear();
    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"failed RESULT"});
    EXPECT_TRUE(model->calls.empty());
    EXPECT_FALSE(model->placed);
    EXPECT_TRUE(PlaceOrderLoader::outcomeIsUnknown(handler->error));
    EXPECT_STREQ(PlaceOrderLoader::outcomeUnknownAnswerKey(handler->error), "order_answer_without_order");
    ASSERT_EQ(env.alerts->shown.size(), 1u);
    EXPECT_EQ(env.alerts->shown[0].message, "<order_not_confirmed>");
    ASSERT_EQ(server.soapServices().orders().size(), before + 1);

    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    ASSERT_EQ(server.soapServices().orders().size(), before + 1);
    ASSERT_TRUE(model->placed);
    EXPECT_EQ(model->placed->name().value_or(""), server.soapServices().orders().back().number);
    EXPECT_EQ(model->placed->position().size(), 2u);
}

// A gateway before the checkout service ends the session with 401 or 403 instead of the shop's fault: the
// order was refused before the shop read it, so the send logs in again and places it once, under the checkout
// id of the summary the customer confirmed. Without that one repeat every send met the same refusal.
TEST_F(LoaderDemoServiceTest, ASessionRefusedWithAnHttpStatusAtPlaceOrderLogsInAgainAndPlacesTheOrderOnce) {
    ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
              std::vector<std::string>{"completed"});
    for (int status : {401, 403}) {
        SCOPED_TRACE(status);
        ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
                  std::vector<std::string>{"completed"});
        const SoapData checkoutId = *model->checkoutId_;
        const size_t before = server.soapServices().orders().size();
        auto refusing = plainRequest(server.port(), "POST", "/demo/gateway-refusal?status=" + std::to_string(status));
        ASSERT_TRUE(refusing);
        ASSERT_EQ(refusing->status, 200) << refusing->body;
        const auto renewals = std::count(env.host->events.begin(), env.host->events.end(), "setSessionId");
        model->placed.reset();

        EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
                  std::vector<std::string>{"completed"});
        EXPECT_EQ(std::count(env.host->events.begin(), env.host->events.end(), "setSessionId"), renewals + 1);
        ASSERT_EQ(server.soapServices().orders().size(), before + 1);
        EXPECT_EQ(server.soapServices().orders().back().checkoutId, std::string(checkoutId.begin(), checkoutId.end()));
        ASSERT_TRUE(model->placed);
        EXPECT_EQ(model->placed->name().value_or(""), server.soapServices().orders().back().number);
        server.setGatewayRefusal(0);
    }
}

// The session ran out, so the order is refused and sent again after the re-login; the shop places it and its
// answer is lost. That repeat's failure leaves the order of unknown outcome (not a send refused for its session,
// after which nothing was placed), and the next confirm gets the order the shop placed, not a second one.
TEST_F(LoaderDemoServiceTest, AnOrderWhoseAnswerIsLostAfterTheReLoginIsHeldOnce) {
    ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
              std::vector<std::string>{"completed"});
    ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    const size_t before = server.soapServices().orders().size();
    server.soapServices().expireSessions();
    ASSERT_TRUE(server.soapServices().dropAnswer("placeOrder", 2));  // the first is refused for its session
    auto send = PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model);
    EXPECT_EQ(run(send, handler), std::vector<std::string>{"failed HttpClient"});
    ASSERT_TRUE(handler->error);
    EXPECT_TRUE(failedAfterReLogin(*handler->error));
    EXPECT_FALSE(failedInReLogin(*handler->error));
    EXPECT_TRUE(PlaceOrderLoader::outcomeIsUnknown(handler->error));
    EXPECT_FALSE(PlaceOrderLoader::isRefusalByTheShop(handler->error));
    EXPECT_FALSE(model->placed);
    ASSERT_EQ(server.soapServices().orders().size(), before + 1);

    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    ASSERT_EQ(server.soapServices().orders().size(), before + 1);
    ASSERT_TRUE(model->placed);
    EXPECT_EQ(model->placed->name().value_or(""), server.soapServices().orders().back().number);
}

// The session ran out, the order is refused for it, and the re-login that should renew the session fails: this
// send placed nothing, so it is no order of unknown outcome; and a fault that refuses the login is no refusal
// of the order, so the record of an order sent earlier under the same checkout id, whose answer was lost, is
// kept, and the next confirm gets that order instead of a second one. The failure keeps the re-login's kind
// (the alert names what the re-login met).
TEST_F(LoaderDemoServiceTest, AFailedReLoginLeavesTheOrderUnplacedAndAnEarlierOneHeld) {
    struct Case {
        const char* name;
        demo::SoapReplyMode login;
        int status;
        LoaderFailure kind;
    };
    const Case cases[] = {
        {"the login refused with a client fault", demo::SoapReplyMode::ClientFault, 0, LoaderFailure::ShopFault},
        {"the login service's own fault", demo::SoapReplyMode::Fault11, 0, LoaderFailure::ShopFault},
        {"an HTML page with 503", demo::SoapReplyMode::HtmlPage, 503, LoaderFailure::ServerError},
        {"the login answer cut", demo::SoapReplyMode::NotXml, 0, LoaderFailure::UnreadableReply},
    };
    ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
              std::vector<std::string>{"completed"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
                  std::vector<std::string>{"completed"});
        size_t before = server.soapServices().orders().size();
        server.soapServices().expireSessions();
        server.soapServices().misbehaveNext(c.login, "login", 1, c.status);
        EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler).size(), 1u);
        ASSERT_TRUE(handler->error);
        EXPECT_EQ(loaderFailureOf(*handler->error), c.kind);
        EXPECT_FALSE(PlaceOrderLoader::outcomeIsUnknown(handler->error));
        EXPECT_FALSE(PlaceOrderLoader::isRefusalByTheShop(handler->error));
        EXPECT_EQ(server.soapServices().orders().size(), before);
        // The re-login with a working service renews the session for the next case.
        ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
                  std::vector<std::string>{"completed"});
    }

    // The order's answer is lost; the customer confirms again after the session ran out and the re-login is
    // refused; then once more: the shop answers with the order it placed first.
    ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    size_t before = server.soapServices().orders().size();
    server.soapServices().misbehaveNext(demo::SoapReplyMode::DropReply, "placeOrder");
    run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler);
    EXPECT_TRUE(PlaceOrderLoader::outcomeIsUnknown(handler->error));
    ASSERT_EQ(server.soapServices().orders().size(), before + 1);
    server.soapServices().expireSessions();
    server.soapServices().misbehaveNext(demo::SoapReplyMode::ClientFault, "login");
    run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler);
    EXPECT_FALSE(PlaceOrderLoader::isRefusalByTheShop(handler->error)) << "the earlier order's record would be dropped";
    EXPECT_FALSE(model->placed);
    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    ASSERT_EQ(server.soapServices().orders().size(), before + 1);
    ASSERT_TRUE(model->placed);
    EXPECT_EQ(model->placed->name().value_or(""), server.soapServices().orders().back().number);
}

TEST_F(LoaderDemoServiceTest, RepliesWithoutResultAndMissingAddressesEndAsFailures) {
    // No checkout URL: the run ends at once with one failure, the overlay lowered.
    env.host->checkoutURL_.reset();
    auto nowhere = std::make_shared<GetSummaryLoader>(handler, model);
    nowhere->setSuppressAlertDialog(true);
    EXPECT_EQ(run(nowhere, handler), std::vector<std::string>{"failed HttpClient"});
    EXPECT_FALSE(AsyncLoaderGlassPane::instance()->outermostAsyncLoader());
    env.host->checkoutURL_ = url("/soap/checkout");

    // Replies without result, fed in as the binding would report them.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<CheckoutRequestLoader>()> make;
        std::shared_ptr<platform::Object> reply;
    };
    // A summary reply whose summary is missing, or lacks its subtotal or total (the bill would read 0.00).
    auto summaryReply = [](std::optional<int32_t> subTotal, std::optional<int32_t> total, bool withSummary = true) {
        auto reply = std::make_shared<CheckoutService_getSummaryResponse>();
        reply->setResult(std::make_shared<CheckoutService_SummaryResponse>());
        if (!withSummary) return reply;
        auto summary = std::make_shared<types_Summary>();
        summary->setSubTotal(subTotal);
        summary->setTotal(total);
        reply->result()->setSummary(summary);
        return reply;
    };
    auto summaryWithoutId = summaryReply(8999, 9589);
    // A summary with one line of the bill and one VAT amount.
    auto withLine = [](std::shared_ptr<CheckoutService_getSummaryResponse> reply, int32_t line, int32_t vat) {
        auto position = std::make_shared<types_SummaryPosition>();
        position->setName(std::string("Akkuschrauber"));
        position->setAmount(line);
        reply->result()->summary()->addSummaryPosition(position);
        auto rate = std::make_shared<types_VatValue>();
        rate->setPerMill(uint8_t(81));
        rate->setAmount(vat);
        reply->result()->summary()->addVatValue(rate);
        return reply;
    };
    const Case cases[] = {
        {"placeOrder without result", [&] { return std::make_shared<PlaceOrderLoader>(handler, model); },
         std::make_shared<CheckoutService_placeOrderResponse>()},
        {"getSummary without result", [&] { return std::make_shared<GetSummaryLoader>(handler, model); },
         std::make_shared<CheckoutService_getSummaryResponse>()},
        {"getDeliveryInformation without result", [&] { return std::make_shared<GetDeliveryInformationLoader>(handler, model); },
         std::make_shared<CheckoutService_getDeliveryInformationResponse>()},
        {"getSummary without a summary", [&] { return std::make_shared<GetSummaryLoader>(handler, model); },
         summaryReply(std::nullopt, std::nullopt, false)},
        {"a summary without its total", [&] { return std::make_shared<GetSummaryLoader>(handler, model); },
         summaryReply(8999, std::nullopt)},
        {"a summary without its subtotal", [&] { return std::make_shared<GetSummaryLoader>(handler, model); },
         summaryReply(std::nullopt, 9589)},
        // "99999999999" cents read as the 32-bit limit: not a total to show and send.
        {"a summary whose total did not fit", [&] { return std::make_shared<GetSummaryLoader>(handler, model); },
         summaryReply(8999, std::numeric_limits<int32_t>::max())},
        {"a summary whose subtotal did not fit", [&] { return std::make_shared<GetSummaryLoader>(handler, model); },
         summaryReply(std::numeric_limits<int32_t>::min(), 9589)},
        // The same of a line of the bill, or of its VAT: the bill would show the limit as that line's amount.
        {"a summary whose line did not fit", [&] { return std::make_shared<GetSummaryLoader>(handler, model); },
         withLine(summaryReply(8999, 9589), std::numeric_limits<int32_t>::max(), 500)},
        {"a summary whose VAT did not fit", [&] { return std::make_shared<GetSummaryLoader>(handler, model); },
         withLine(summaryReply(8999, 9589), 8999, std::numeric_limits<int32_t>::min())},
    };
    model->checkoutId_ = SoapData{1, 2, 3};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->calls.clear();
        auto loader = c.make();
        loader->setSuppressAlertDialog(true);
        loader->execute();
        RunLoop::main()->runPending();
        ASSERT_EQ(loader->state(), AsyncLoader::State::Running);
        loader->onPostExecute(c.reply);
        EXPECT_EQ(handler->outcomes.back(), "failed RESULT");
        EXPECT_TRUE(model->calls.empty());
    }
    // An order the shop names by its lines alone (no id, no name) is a placed order all the same.
    model->calls.clear();
    auto byLines = std::make_shared<CheckoutService_placeOrderResponse>();
    byLines->setResult(std::make_shared<CheckoutService_OrderResponse>());
    byLines->result()->setOrder(demoOrder());
    auto place = std::make_shared<PlaceOrderLoader>(handler, model);
    place->execute();
    RunLoop::main()->runPending();
    place->onPostExecute(byLines);
    EXPECT_EQ(handler->outcomes.back(), "completed");
    EXPECT_EQ(model->calls, (std::vector<std::string>{"setAcceptanceMessage", "finalizeWithSoapOrder"}));

    // A summary without a checkout id clears the previous one, so no later order goes out under it.
    model->calls.clear();
    auto summary = std::make_shared<GetSummaryLoader>(handler, model);
    summary->execute();
    RunLoop::main()->runPending();
    summary->onPostExecute(summaryWithoutId);
    EXPECT_EQ(handler->outcomes.back(), "completed");
    EXPECT_EQ(model->calls, (std::vector<std::string>{"setSummary", "updateWithSoapFullfillments", "setCheckoutId"}));
    EXPECT_EQ(model->checkoutId_, std::nullopt);

    // A login reply without a session id is no login.
    env.host->events.clear();
    auto login = std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1);
    login->setSuppressAlertDialog(true);
    login->execute();
    RunLoop::main()->runPending();
    login->onPostExecute(std::make_shared<LoginService_loginResponse>());
    EXPECT_EQ(handler->outcomes.back(), "failed RESULT");
    EXPECT_TRUE(env.host->events.empty());
    RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(50));  // the cancelled-by-finish call's late reply
    EXPECT_EQ(handler->outcomes.back(), "failed RESULT");
}

TEST_F(LoaderDemoServiceTest, ACheckoutModelFreedDuringTheCallIsLeftAlone) {
    ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
              std::vector<std::string>{"completed"});
    auto loader = std::make_shared<GetDeliveryInformationLoader>(handler, model);
    std::weak_ptr<FakeCheckoutModel> watch = model;
    loader->setSuppressAlertDialog(true);
    loader->execute();
    ASSERT_TRUE(RunLoop::runUntil([&] { return loader->bindingOperation() != nullptr; }));
    model.reset();
    EXPECT_TRUE(watch.expired());
    ASSERT_TRUE(RunLoop::runUntil([&] { return !loader->isExecuting(); }, std::chrono::seconds(20)));
    EXPECT_EQ(handler->outcomes.back(), "completed");
}

// The demo shop's control puts it out of reach as a device without a network to it sees it: its port refuses
// connections, also to a client that kept one open, so an order sent meanwhile fails as never sent; once the
// port takes connections again the same order is placed, once.
TEST_F(LoaderDemoServiceTest, AShopOutOfReachRefusesConnectionsUntilItIsReachableAgain) {
    ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
              std::vector<std::string>{"completed"});
    ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});

    auto answer = plainRequest(server.port(), "POST", "/demo/unreachable");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    ASSERT_EQ(answer->body.rfind("127.0.0.1:", 0), 0u) << answer->body;
    const int control = std::stoi(answer->body.substr(10));
    auto closed = plainRequest(control, "GET", "/demo/unreachable");
    ASSERT_TRUE(closed);
    ASSERT_EQ(closed->status, 200) << closed->body;
    EXPECT_TRUE(refusesConnections(server.port()));

    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"failed " + std::string(platform::kHttpErrorDomain)});
    ASSERT_TRUE(handler->error);
    EXPECT_EQ(handler->error->code(), int(platform::HttpErrorCode::CannotConnect));
    EXPECT_FALSE(PlaceOrderLoader::outcomeIsUnknown(handler->error));
    EXPECT_TRUE(server.soapServices().orders().empty());

    auto opened = plainRequest(control, "POST", "/demo/reachable");
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->status, 200) << opened->body;
    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    EXPECT_EQ(server.soapServices().orders().size(), 1u);

    // A second spell, ended by stopping the server.
    EXPECT_GT(server.setUnreachable(), 0);
    EXPECT_TRUE(server.waitUntilUnreachable(std::chrono::seconds(30)));
    EXPECT_TRUE(refusesConnections(server.port()));
}

// A wrapped call whose session expired renews the login it was made with. When the user logs out while the call
// is out, that renewal logs nobody back in: it is not sent when the logout came first, and its answer is not
// kept when the logout came while it was on its way. When the user logged in anew meanwhile, a renewal with the
// earlier password, which the shop refuses, does not log the user out of the new login. The call fails as an
// authentication failure, named so.
TEST_F(LoaderDemoServiceTest, ALogoutWhileACallIsOutIsNotUndoneByItsReLogin) {
    auto logOut = [&] {
        // What the application's logout does to the remembered login and the remote user.
        env.host->username_.reset();
        env.host->password_.reset();
        env.host->sessionId_.reset();
        env.host->didLogout();
    };
    enum When { BeforeTheReLogin, WhileTheReLoginIsOut, LoggedInAnewBeforeTheReLogin };
    for (When when : {BeforeTheReLogin, WhileTheReLoginIsOut, LoggedInAnewBeforeTheReLogin}) {
        SCOPED_TRACE(when == BeforeTheReLogin       ? "logout before the re-login"
                     : when == WhileTheReLoginIsOut ? "logout while the re-login is out"
                                                    : "logged in anew before the re-login");
        ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
                  std::vector<std::string>{"completed"});
        handler->outcomes.clear();
        server.soapServices().expireSessions();
        if (when == LoggedInAnewBeforeTheReLogin) env.host->password_ = "an-earlier-password";
        auto info = GetDeliveryInformationLoader::wrappedLoaderWithResponseHandler(handler, model);
        if (when == BeforeTheReLogin) {
            logOut();
            env.host->events.clear();
            EXPECT_EQ(run(info, handler), std::vector<std::string>{"failed LOGGEDOUT"});
            EXPECT_EQ(server.soapServices().sessionCount(), 0u);  // no login was sent
        } else if (when == LoggedInAnewBeforeTheReLogin) {
            env.host->password_ = "demo-pass";  // the user's login since
            env.host->events.clear();
            EXPECT_EQ(run(info, handler), std::vector<std::string>{"failed LOGGEDOUT"});
        } else {
            server.soapServices().misbehaveNext(demo::SoapReplyMode::Stall, "login");
            info->execute();
            // The shop has opened the new session; its answer waits.
            ASSERT_TRUE(RunLoop::runUntil([&] { return server.soapServices().sessionCount() == 1; },
                                          std::chrono::seconds(20)));
            logOut();
            env.host->events.clear();
            server.soapServices().releaseStalls();
            ASSERT_TRUE(RunLoop::runUntil([&] { return !env.alerts->shown.empty(); }, std::chrono::seconds(20)));
            // Said as what happened, not as refused credentials.
            EXPECT_EQ(env.alerts->shown[0].message, "<logged_out_during_request>");
            env.alerts->press();
            ASSERT_TRUE(RunLoop::runUntil([&] { return !info->isExecuting(); }, std::chrono::seconds(20)));
            EXPECT_EQ(handler->outcomes, std::vector<std::string>{"failed LOGGEDOUT"});
        }
        EXPECT_EQ(loaderFailureOf(*handler->error), LoaderFailure::Authentication);
        EXPECT_TRUE(env.host->events.empty()) << env.host->events.front();  // no session, no login or logout reported
        EXPECT_TRUE(model->calls.empty());
        if (when == LoggedInAnewBeforeTheReLogin) {
            EXPECT_TRUE(env.host->loggedIn_);
            EXPECT_EQ(env.host->password_, "demo-pass");
        } else {
            EXPECT_FALSE(env.host->sessionId_);
            EXPECT_FALSE(env.host->loggedIn_);
            EXPECT_FALSE(env.host->username_);
        }
    }
}

// A 401 or 403 of the checkout service, even when the re-login it brings about succeeds, refuses the session
// the call came with: the user typed no user name or password there, so the alert does not ask them to check
// one. Only the login service's own 401 or 403 is a failed login.
TEST_F(LoaderDemoServiceTest, ARefusedStatusIsAFailedLoginOnlyAtTheLogin) {
    struct Case {
        const char* operation;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"login", 401, "<authentication_failed>"},
        {"login", 403, "<authentication_failed>"},
        {"getSummary", 401, "<session_not_accepted>"},
        {"getSummary", 403, "<session_not_accepted>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.status));
        ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
                  std::vector<std::string>{"completed"});
        const bool atTheLogin = std::string_view(c.operation) == "login";
        // The summary's first call and its repeat after the re-login (which goes through) are both refused.
        server.soapServices().misbehaveNext(demo::SoapReplyMode::HtmlPage, c.operation, atTheLogin ? 1 : 2, c.status);
        std::shared_ptr<AsyncLoader> loader =
            atTheLogin ? std::shared_ptr<AsyncLoader>(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1))
                       : GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model);
        EXPECT_EQ(run(loader, handler).size(), 1u);
        ASSERT_EQ(env.alerts->shown.size(), 1u);
        EXPECT_EQ(env.alerts->shown[0].message, c.message);
        ASSERT_TRUE(handler->error);
        EXPECT_EQ(loaderFailureOf(*handler->error), LoaderFailure::Authentication);
        EXPECT_EQ(handler->error->code(), c.status);
    }
}

// The user cancels a login whose answer is ready at the shop: the answer that would follow is not taken, so no
// session is stored and no login reported behind the user's back; the same login asked again goes through.
TEST_F(LoaderDemoServiceTest, ALoginCancelledBeforeItsAnswerKeepsNothingOfIt) {
    server.soapServices().misbehaveNext(demo::SoapReplyMode::Stall, "login");
    auto login = std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1);
    login->execute();
    ASSERT_TRUE(RunLoop::runUntil([&] { return server.soapServices().sessionCount() == 1; }, std::chrono::seconds(20)));
    login->cancel(true);
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"cancelled"});
    server.soapServices().releaseStalls();
    // Showing that the answer is not taken needs a short real wait.
    RunLoop::current()->runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"cancelled"});
    EXPECT_TRUE(env.host->events.empty()) << env.host->events.front();
    EXPECT_FALSE(env.host->sessionId_);

    handler->outcomes.clear();
    EXPECT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
              std::vector<std::string>{"completed"});
    EXPECT_EQ(env.host->events, (std::vector<std::string>{"setSessionId", "didLogin demo"}));
}

// A login answered after the user chose another shop was made for the shop the user left: its session is not
// stored (the new shop's calls would carry it), no login is reported (the switch logged the user out), and the
// session the shop opened for it is ended there. A login for a shop not yet selected (the start flow logs in
// before it syncs the shop chosen) is kept, and so is one whose shop became the selected one meanwhile.
TEST_F(LoaderDemoServiceTest, ALoginAnsweredAfterTheUserChoseAnotherShopKeepsNothingOfIt) {
    struct Case {
        const char* what;
        uint32_t selectedWhenSent, selectedWhenAnswered, loginShop;
        bool kept;
    };
    const Case cases[] = {
        {"same shop throughout", 1, 1, 1, true},
        {"switched away from the login's shop", 1, 2, 1, false},
        {"start flow: a shop not yet selected", 2, 2, 1, true},
        {"switched to the login's shop", 2, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.soapServices().expireSessions();
        env.host->events.clear();
        env.host->sessionId_.reset();
        env.host->loggedIn_ = false;
        env.host->shopId_ = c.selectedWhenSent;
        auto login = std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", c.loginShop);
        handler->outcomes.clear();
        env.alerts->shown.clear();
        // The shop opens the session and holds its answer until the user has switched.
        server.soapServices().misbehaveNext(demo::SoapReplyMode::Stall, "login");
        login->execute();
        ASSERT_TRUE(RunLoop::runUntil([&] { return server.soapServices().sessionCount() == 1; }, std::chrono::seconds(20)));
        env.host->shopId_ = c.selectedWhenAnswered;
        server.soapServices().releaseStalls();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !handler->outcomes.empty() || !env.alerts->shown.empty(); },
                                      std::chrono::seconds(20)));
        if (c.kept) {
            EXPECT_EQ(handler->outcomes, std::vector<std::string>{"completed"});
            EXPECT_EQ(env.host->events, (std::vector<std::string>{"setSessionId", "didLogin demo"}));
            EXPECT_EQ(server.soapServices().sessionCount(), 1u);
            continue;
        }
        ASSERT_EQ(env.alerts->shown.size(), 1u);
        EXPECT_EQ(env.alerts->shown[0].message, "<shop_changed_during_login>");
        env.alerts->press();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !login->isExecuting(); }, std::chrono::seconds(20)));
        EXPECT_EQ(handler->outcomes, std::vector<std::string>{"failed SHOPCHANGED"});
        EXPECT_TRUE(env.host->events.empty()) << env.host->events.front();
        EXPECT_FALSE(env.host->sessionId_);
        EXPECT_TRUE(RunLoop::runUntil([&] { return server.soapServices().sessionCount() == 0; }, std::chrono::seconds(20)));
    }

    // Refused by the shop the user left, a login logs out no one: the user stays logged in as in the shop chosen.
    env.host->events.clear();
    env.host->loggedIn_ = true;
    env.host->shopId_ = 1;
    server.soapServices().setStallTime(std::chrono::milliseconds(300));
    server.soapServices().misbehaveNext(demo::SoapReplyMode::Stall, "login");
    auto refused = std::make_shared<LoginRequestLoader>(handler, "demo", "wrong", 1);
    handler->outcomes.clear();
    env.alerts->shown.clear();
    refused->execute();
    ASSERT_TRUE(RunLoop::runUntil([&] { return refused->bindingOperation() != nullptr; }, std::chrono::seconds(20)));
    // The shop holds its answer until released (or, when the release came before the request, a short while).
    env.host->shopId_ = 2;
    server.soapServices().releaseStalls();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !env.alerts->shown.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(env.alerts->shown[0].message, "<shop_changed_during_login>");
    env.alerts->press();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !refused->isExecuting(); }, std::chrono::seconds(20)));
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"failed SHOPCHANGED"});
    EXPECT_TRUE(env.host->events.empty()) << env.host->events.front();
    EXPECT_TRUE(env.host->loggedIn_);
}

// A checkout call made for one shop and sent after the user chose another and logged in there would carry the new
// shop's session with the old shop's request context (the service address is one for all shops): it is not sent,
// and the user is told why. Left while the call is out, and refused for its session, the call does not log in
// again to the shop the user left (that session would replace the new shop's, and the repeat would go out under
// it): it ends so too, and an order so ended is known not placed.
TEST_F(LoaderDemoServiceTest, ACheckoutCallForAShopTheUserLeftGoesOutUnderNoOtherShopsSession) {
    std::mutex mutex;
    size_t served = 0;
    server.soapServices().setLog([&](const std::string&) {
        std::lock_guard lock(mutex);
        ++served;
    });
    auto servedNow = [&] {
        std::lock_guard lock(mutex);
        return served;
    };
    const std::vector<std::string> completed{"completed"}, shopLeft{"failed SHOPLEFT"};
    using Make = std::shared_ptr<AsyncLoaderWrapper> (*)(std::weak_ptr<ResponseHandler>, std::weak_ptr<CheckoutLoaderModel>,
                                                         std::shared_ptr<LoaderHost>);
    const std::pair<const char*, Make> loaders[] = {
        {"getDeliveryInformation", &GetDeliveryInformationLoader::wrappedLoaderWithResponseHandler},
        {"getSummary", &GetSummaryLoader::wrappedLoaderWithResponseHandler},
        {"placeOrder", &PlaceOrderLoader::wrappedLoaderWithResponseHandler},
    };
    const SoapData newShopsSession{'n', 'e', 'w'};
    for (bool leftWhileOut : {false, true}) {
        for (const auto& [name, make] : loaders) {
            SCOPED_TRACE(std::string(name) + (leftWhileOut ? ", left while out" : ", left before it was sent"));
            env.host->shopId_ = 1;
            ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler), completed);
            ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler), completed);
            auto loader = make(handler, model, nullptr);
            auto leave = [&] {
                // The switch logs the user out; the user logs in to the shop chosen, which opens a new session.
                env.host->shopId_ = 2;
                env.host->sessionId_ = newShopsSession;
            };
            if (leftWhileOut) {
                server.soapServices().expireSessions();
                env.host->onNextRequestContext = [&](uint32_t) { leave(); };
            } else {
                leave();
            }
            env.host->events.clear();
            const size_t before = servedNow();
            EXPECT_EQ(run(loader, handler), shopLeft);
            ASSERT_EQ(env.alerts->shown.size(), 1u);
            EXPECT_EQ(env.alerts->shown[0].message, "<shop_left_call_not_carried_out>");
            // Sent not at all, or once, in the context and under the session of the shop it was made for.
            EXPECT_EQ(servedNow(), before + (leftWhileOut ? 1 : 0));
            EXPECT_TRUE(env.host->events.empty()) << env.host->events.front();
            EXPECT_EQ(env.host->sessionId_, std::optional<SoapData>(newShopsSession));
            EXPECT_FALSE(PlaceOrderLoader::outcomeIsUnknown(handler->error));
            EXPECT_TRUE(server.soapServices().orders().empty());
        }
    }
}

// The demo shop pays an order with the user's rebate points first: the summary's lines add up to its total, the
// points never take more than the order costs (nor the VAT below nothing), and the balance moves once per
// order, however often its answer is lost and it is sent again; a new summary of that checkout still bills the
// points it redeemed.
TEST_F(LoaderDemoServiceTest, RebatePointsPayAnOrderOnceAndNeverMoreThanItCosts) {
    auto& shop = server.soapServices();
    ASSERT_EQ(shop.rebatePoints("bonus"), std::optional<int64_t>(10000));  // from the users file
    EXPECT_EQ(shop.rebatePoints("demo"), std::nullopt);
    ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "bonus", "bonus-pass", 1), handler),
              std::vector<std::string>{"completed"});
    auto summarise = [&] {
        EXPECT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
                  std::vector<std::string>{"completed"});
        return model->summary;
    };
    auto addsUp = [](const types_Summary& s) {
        return int64_t(*s.subTotal()) + s.deliveryCosts().value_or(0) - s.voucherReduction().value_or(0) -
                   s.rebatePointReduction().value_or(0) ==
               *s.total();
    };

    // Points worth more than the order, with the voucher: they pay what the voucher leaves, the total is nothing
    // and earns nothing, and no VAT line goes below nothing.
    shop.setRebatePoints("bonus", 1000000);
    model->voucher_ = "DEMO10";
    auto all = summarise();
    ASSERT_TRUE(all && all->subTotal() && all->total());
    EXPECT_GT(all->voucherReduction().value_or(0), 0);
    EXPECT_EQ(all->rebatePointReduction().value_or(0),
              *all->subTotal() + all->deliveryCosts().value_or(0) - all->voucherReduction().value_or(0));
    EXPECT_EQ(*all->total(), 0);
    EXPECT_EQ(all->rebatePoints(), std::optional<int32_t>(0));
    for (const auto& vat : all->vatValue()) EXPECT_GE(vat->amount().value_or(-1), 0);

    // Points worth half of it: they pay half, the rest earns a point a euro.
    model->voucher_.reset();
    shop.setRebatePoints("bonus", 0);
    const int64_t due = *summarise()->total();
    ASSERT_GT(due, 400);
    const int64_t held = due / 2;
    shop.setRebatePoints("bonus", held);
    auto half = summarise();
    EXPECT_TRUE(addsUp(*half));
    EXPECT_EQ(half->rebatePointReduction().value_or(0), held);
    const int64_t earned = (due - held) / 100;
    EXPECT_EQ(half->rebatePoints().value_or(-1), earned);
    ASSERT_TRUE(model->checkoutId_);

    // The shop acts, the answer is lost; the send again fails too (the shop answers with an error page after
    // acting); the third send gets the order. One order, one move of the balance.
    shop.misbehaveNext(demo::SoapReplyMode::DropReply, "placeOrder");
    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler).at(0).rfind("failed", 0), 0u);
    shop.misbehaveNext(demo::SoapReplyMode::HtmlPage, "placeOrder", 1, 500);
    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler).at(0).rfind("failed", 0), 0u);
    EXPECT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    ASSERT_EQ(shop.orders().size(), 1u);
    EXPECT_EQ(shop.orders()[0].total, due - held);
    EXPECT_EQ(shop.orders()[0].rebatePointsRedeemed, held);
    EXPECT_EQ(shop.rebatePoints("bonus"), std::optional<int64_t>(earned));

    // A summary of the placed checkout (its id kept while the outcome was unknown) bills what it redeemed, not
    // what is left, so the order the shop holds and the bill agree.
    model->pendingCheckoutId_ = model->checkoutId_;
    auto again = summarise();
    EXPECT_EQ(again->rebatePointReduction().value_or(0), held);
    EXPECT_EQ(*again->total(), due - held);
    EXPECT_EQ(shop.rebatePoints("bonus"), std::optional<int64_t>(earned));
}

// Points a summary redeemed that another order has spent since are not taken twice: the order is refused as
// changed, and a new summary bills what is left.
TEST_F(LoaderDemoServiceTest, PointsSpentSinceTheSummaryRefuseTheOrder) {
    auto& shop = server.soapServices();
    ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "bonus", "bonus-pass", 1), handler),
              std::vector<std::string>{"completed"});
    shop.setRebatePoints("bonus", 300);
    ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    EXPECT_EQ(model->summary->rebatePointReduction().value_or(0), 300);
    shop.setRebatePoints("bonus", 100);
    auto outcome = run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler);
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_EQ(outcome[0].rfind("failed", 0), 0u) << outcome[0];
    EXPECT_TRUE(shop.orders().empty());
    EXPECT_EQ(shop.rebatePoints("bonus"), std::optional<int64_t>(100));
    ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    EXPECT_EQ(model->summary->rebatePointReduction().value_or(0), 100);
}

// The shop dates an order and plans its deliveries by the day of the zone it stands in, not by the UTC day. Two
// zones 26 hours apart: at every hour at least one of them is on another day than UTC.
TEST_F(LoaderDemoServiceTest, TheShopDatesByItsLocalDay) {
    // Today in the zone set, `plusDays` on.
    auto localDay = [](int plusDays) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        tm.tm_mday += plusDays;
        tm.tm_hour = 12;
        std::time_t t = timegm(&tm);
        gmtime_r(&t, &tm);
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
        return std::string(text);
    };
    auto& shop = server.soapServices();
    const std::string soap = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
    const std::string end = "</soap:Body></soap:Envelope>";
    auto attribute = [](const std::string& body, const std::string& pattern) {
        std::smatch found;
        return std::regex_search(body, found, std::regex(pattern)) ? found[1].str() : std::string("none in ") + body;
    };
    for (const char* zone : {"EAST-14", "WEST+12"}) {
        SCOPED_TRACE(zone);
        testsupport::TimeZone shopZone(zone);
        const std::string today = localDay(0), inTwoDays = localDay(2);
        const std::string session = attribute(
            shop.handle("login", "", soap + "<login><username>demo</username><password>demo-pass</password></login>" + end).body,
            "<LoginService:result>([^<]+)<");
        const std::string context = "<requestContext domainId=\"" + std::to_string(demo::kDemoShopId) +
                                    "\"/><sessionId>" + session + "</sessionId>";
        const std::string order = "<order><position id=\"AQ==\" articleId=\"AQAAAA==\" quantity=\"1\"/></order>";
        const std::string summary = shop.handle("checkout", "", soap + "<getSummary>" + order + context + "</getSummary>" + end).body;
        const std::string placed =
            shop.handle("checkout", "", soap + "<placeOrder>" + order + "<checkoutId>" +
                                            attribute(summary, "checkoutId=\"([^\"]+)\"") + "</checkoutId>" + context +
                                            "</placeOrder>" + end).body;
        // Asked across midnight, either day is the shop's.
        const std::string orderDay = attribute(placed, " date=\"([^\"]*)\" state="), firstDelivery = attribute(summary, "fullfillment date=\"([^\"]*)\"");
        EXPECT_TRUE(orderDay == today || orderDay == localDay(0)) << orderDay << " is not " << today;
        EXPECT_TRUE(firstDelivery == inTwoDays || firstDelivery == localDay(2)) << firstDelivery << " is not " << inTwoDays;
    }
}

// The traffic log, off unless a developer turns it on, is turned on on the loader the caller holds: for a checkout
// call that is the wrapper, and its switch reaches the call and the re-login it runs, every envelope logged
// without the password or the session.
TEST_F(LoaderDemoServiceTest, TheTrafficLogTurnedOnOnAWrappedCallLogsEachCallOfItsChain) {
    auto login = std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1);
    ASSERT_EQ(run(login, handler), std::vector<std::string>{"completed"});
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        server.soapServices().expireSessions();
        testsupport::LogCapture log;
        auto summary = GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model);
        summary->setLogXMLInOut(on);
        EXPECT_EQ(run(summary, handler), std::vector<std::string>{"completed"});
        std::string sent;
        for (const auto& line : log.lines()) {
            if (line.find("OutputBody:") != std::string::npos) sent += line;
            EXPECT_EQ(line.find("demo-pass"), std::string::npos) << line;
        }
        // The summary refused for its expired session, the re-login, the summary again; nothing when off.
        auto count = [&](const std::string& what) {
            size_t n = 0;
            for (size_t at = 0; (at = sent.find(what, at)) != std::string::npos; at += what.size()) ++n;
            return n;
        };
        EXPECT_EQ(count("<CheckoutService:getSummary"), on ? 2u : 0u) << sent;
        EXPECT_EQ(count("<LoginService:login"), on ? 1u : 0u) << sent;
    }
}

// The basket changes while the shop prices it (the user took an article out meanwhile): the answer is the
// bill of a basket that is no longer the one to order. Neither it nor its checkout id is taken, which would
// show an older basket's bill and place that basket's order; the summary is asked again of the basket as it
// is, and the caller hears of that bill alone.
TEST_F(LoaderDemoServiceTest, ASummaryOfABasketChangedMeanwhileIsAskedAgain) {
    ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
              std::vector<std::string>{"completed"});
    auto smaller = demoOrder();
    smaller->position().pop_back();
    // What the smaller basket costs, asked alone.
    auto alone = std::make_shared<FakeCheckoutModel>();
    alone->host = env.host;
    alone->device_ = model->device_;
    alone->order_ = smaller;
    alone->methodId_ = model->methodId_;
    ASSERT_EQ(run(GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, alone), handler),
              std::vector<std::string>{"completed"});
    ASSERT_TRUE(alone->summary && alone->summary->total());
    const int64_t smallerTotal = *alone->summary->total();

    const size_t ordersBefore = server.soapServices().orders().size();
    auto summary = GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model);
    auto call = std::dynamic_pointer_cast<GetSummaryLoader>(summary->mainLoader());
    handler->outcomes.clear();
    summary->execute();
    // The request of the first basket has left; its answer comes to the main loop only after the basket changed.
    ASSERT_TRUE(RunLoop::runUntil([&] { return call->bindingOperation() != nullptr; }, std::chrono::seconds(20)));
    model->order_ = smaller;
    ASSERT_TRUE(RunLoop::runUntil([&] { return !summary->isExecuting(); }, std::chrono::seconds(20)));
    RunLoop::main()->runPending();
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"completed"});
    ASSERT_TRUE(model->summary && model->summary->total());
    EXPECT_EQ(*model->summary->total(), smallerTotal);
    EXPECT_EQ(std::count(model->calls.begin(), model->calls.end(), "setSummary"), 1);
    EXPECT_EQ(std::count(model->calls.begin(), model->calls.end(), "setCheckoutId"), 1);

    // The order placed under the checkout id taken is the basket's as it is now, at its bill's total.
    ASSERT_EQ(run(PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model), handler),
              std::vector<std::string>{"completed"});
    ASSERT_EQ(server.soapServices().orders().size(), ordersBefore + 1);
    EXPECT_EQ(server.soapServices().orders().back().total, smallerTotal);
}

// A basket that changes each time its summary is out is not chased for ever: the run ends without a bill, and
// the user reads that the order changed (no unreadable answer: each one was read, and priced a basket that was
// no longer the one to order).
TEST_F(LoaderDemoServiceTest, ASummaryWhoseBasketKeepsChangingEndsSayingTheOrderChanged) {
    ASSERT_EQ(run(std::make_shared<LoginRequestLoader>(handler, "demo", "demo-pass", 1), handler),
              std::vector<std::string>{"completed"});
    auto summary = GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model);
    auto call = std::dynamic_pointer_cast<GetSummaryLoader>(summary->mainLoader());
    handler->outcomes.clear();
    env.alerts->shown.clear();
    summary->execute();
    // Every request that leaves finds the basket changed when its answer comes (one more of the first article).
    std::shared_ptr<CheckoutBindingOperation> seen;
    int32_t quantity = 2;
    while (summary->isExecuting() && env.alerts->shown.empty()) {
        ASSERT_TRUE(RunLoop::runUntil(
            [&] { return (call->bindingOperation() && call->bindingOperation() != seen) || !env.alerts->shown.empty(); },
            std::chrono::seconds(20)));
        if (!env.alerts->shown.empty()) break;
        seen = call->bindingOperation();
        auto changed = demoOrder();
        changed->position().front()->setQuantity(++quantity);
        model->order_ = changed;
    }
    ASSERT_EQ(env.alerts->shown.size(), 1u);
    EXPECT_EQ(env.alerts->shown[0].message, "<The order has changed. Please check the summary again.>");
    env.alerts->press();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !summary->isExecuting(); }, std::chrono::seconds(20)));
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"failed RESULT"});
    EXPECT_EQ(std::count(model->calls.begin(), model->calls.end(), "setSummary"), 0);
    EXPECT_EQ(std::count(model->calls.begin(), model->calls.end(), "setCheckoutId"), 0);
}
