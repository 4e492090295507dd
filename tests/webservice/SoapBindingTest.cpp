// The login and checkout bindings against the demo SOAP services on loopback, and against a raw test server
// where a reply must be exactly so.
#include <gtest/gtest.h>
#include <atomic>
#include <fstream>
#include <filesystem>
#include <thread>
#include <regex>
#include "DemoServer.h"
#include "DemoSoapServices.h"
#include "RecordingProxy.h"
#include "platform/Base64.h"
#include "platform/RunLoop.h"
#include "support/LogCapture.h"
#include "support/RawHttpServer.h"
#include "support/Shell.h"
#include "support/TempDir.h"
#include "support/Waiting.h"
#include "webservice/CheckoutBinding.h"
#include "webservice/LoginBinding.h"
#include "webservice/RDevice.h"
#include "webservice/SOAPFault.h"
#include "webservice/AsyncLoader.h"
#include "webservice/CheckoutRequestLoader.h"

using namespace webservice;
using platform::RunLoop;

namespace {

// Hears the end of login and checkout calls and counts the reports.
struct BindingRecorder : LoginBindingResponseDelegate, CheckoutBindingResponseDelegate {
    // Counts the reports of both kinds of binding. waitForEnd returns at the first one, so a test
    // for a second report has to let the run loop go on for a while and then look here again.
    int calls = 0;
    // Null until a report has come, so it may be read only after waitForEnd has succeeded.
    std::shared_ptr<SoapBindingResponse> response;
    // The two overrides differ in their parameter types alone. Both store the response under the
    // common base type, which lets the same helpers serve login and checkout.
    void operationCompletedWithResponse(const std::shared_ptr<LoginBindingOperation>&,
                                        const std::shared_ptr<LoginBindingResponse>& r) override {
        ++calls;
        response = r;
    }
    void operationCompletedWithResponse(const std::shared_ptr<CheckoutBindingOperation>&,
                                        const std::shared_ptr<CheckoutBindingResponse>& r) override {
        ++calls;
        response = r;
    }
    // The condition reads the counter, not an event. A recorder whose report came while the test
    // waited for another one is therefore satisfied as well, which the batch test at the end
    // relies on.
    bool waitForEnd() { return RunLoop::runUntil([this] { return calls > 0; }, std::chrono::seconds(20)); }
    // A failed call and an empty Body both give an empty list here. Tests that must tell them
    // apart ask the response's bodyParts itself.
    SoapBindingResponse::BodyParts parts() const { return response->bodyParts().value_or(SoapBindingResponse::BodyParts{}); }
    // Null unless the reply has exactly one part and that part is a T, so one assertion covers
    // both the count and the type. A login that was answered with a fault gives null for its
    // response type, for example.
    template <class T>
    std::shared_ptr<T> single() const {
        auto p = parts();
        return p.size() == 1 ? std::dynamic_pointer_cast<T>(p.front()) : nullptr;
    }
};

// A new object for each message, so a test that alters one message does not alter another through
// a shared context.
std::shared_ptr<types_RequestContext> requestContext() {
    auto context = std::make_shared<types_RequestContext>();
    context->setTenantId(0);
    context->setDomainId(1);
    context->setCountryCode("CH");
    context->setLanguageCode("de");
    return context;
}

// The device comes from RDevice, and the wire test below expects its platform and type as
// attributes in the request.
std::shared_ptr<LoginService_login> loginMessage(const std::string& user, const std::string& password) {
    auto message = std::make_shared<LoginService_login>();
    message->setUsername(user);
    message->setPassword(password);
    message->setRequestContext(requestContext());
    message->setDevice(RDevice().soapDevice());
    return message;
}

// Two pieces of article 7 and one of article 12; the sums, the deliveries and the refused change
// of quantity in the tests below rest on these numbers. An id has four bytes, with the number last
// for the position and first for the article: 7 gives 0,0,0,7 and 7,0,0,0, so a mix-up of the two
// would show.
std::shared_ptr<types_Order> demoOrder() {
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

// The request for delivery information gets only the session and the context; the constexpr branch
// keeps the other setters from being compiled for it. No checkout id is set here. A placeOrder
// message needs the one from a summary, set by the test, or the server refuses it.
template <class M>
std::shared_ptr<M> checkoutMessage(const SoapData& session) {
    auto message = std::make_shared<M>();
    message->setSessionId(session);
    message->setRequestContext(requestContext());
    if constexpr (!std::is_same_v<M, CheckoutService_getDeliveryInformation>) {
        message->setOrder(demoOrder());
        message->setDeliveryMethodId(SoapData{2});
        message->setPartDelivery(platform::SoapBoolean(false));
        message->setDevice(RDevice().soapDevice());
    }
    return message;
}

class SoapBindingTest : public ::testing::Test {
protected:
    // Port 0 asks the system for a free port, so tests running side by side do not collide. The
    // assertion keeps the test body from running without a server.
    void SetUp() override { ASSERT_GT(server.start(0), 0); }
    void TearDown() override { server.stop(); }

    // The port is known only after SetUp, so the address is put together at each call and not kept
    // as a constant.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.port()) + path; }

    // The query goes to the demo service with the request. Tests use its reply parameter to ask
    // for a particular kind of answer, such as a stall or a SOAP 1.2 fault.
    std::shared_ptr<LoginBinding> loginBinding(const std::string& query = {}) {
        auto binding = LoginService::LoginBinding();
        binding->setAddress(url("/soap/login" + query));
        return binding;
    }
    std::shared_ptr<CheckoutBinding> checkoutBinding(const std::string& query = {}) {
        auto binding = CheckoutService::CheckoutBinding();
        binding->setAddress(url("/soap/checkout" + query));
        return binding;
    }

    // Logs in and answers the session id.
    SoapData login(const std::string& user = "demo", const std::string& password = "demo-pass") {
        auto recorder = std::make_shared<BindingRecorder>();
        loginBinding()->loginAsyncUsingParametersZDR(loginMessage(user, password), recorder);
        EXPECT_TRUE(recorder->waitForEnd());
        auto reply = recorder->single<LoginService_loginResponse>();
        EXPECT_TRUE(reply) << (recorder->response->error() ? recorder->response->error()->description() : "");
        // A failed login is recorded as a test failure and gives an empty id, which has none of
        // the 16 bytes a session id has.
        return reply && reply->result() ? *reply->result() : SoapData{};
    }

    // Starts one call and runs the loop until it has reported. Many callers make the binding as a
    // temporary inside start, so their own reference to it is gone before the reply comes; a
    // started operation has to keep alive what it still needs.
    template <class Start>
    std::shared_ptr<BindingRecorder> call(Start start) {
        auto recorder = std::make_shared<BindingRecorder>();
        start(recorder);
        EXPECT_TRUE(recorder->waitForEnd());
        return recorder;
    }

    // The test framework builds a new fixture for each test, so sessions and orders count from
    // zero in each of them.
    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
};

}  // namespace

TEST_F(SoapBindingTest, LoginAndTheThreeCheckoutCallsAgainstTheDemoServices) {
    SoapData session = login();
    ASSERT_EQ(session.size(), 16u);

    auto info = call([&](auto r) {
        // The lambda takes the recorder as auto because the same helper starts login and checkout
        // calls, and each converts the recorder to its own delegate type.
        checkoutBinding()->getDeliveryInformationAsyncUsingParametersZDR(
            checkoutMessage<CheckoutService_getDeliveryInformation>(session), r);
    });
    auto delivery = info->single<CheckoutService_getDeliveryInformationResponse>();
    ASSERT_TRUE(delivery && delivery->result());
    ASSERT_EQ(delivery->result()->deliveryAddress().size(), 2u);
    EXPECT_EQ(delivery->result()->deliveryAddress()[0]->person()->name(), "Dana Demo");
    EXPECT_EQ(delivery->result()->deliveryMethod().size(), 3u);

    auto summaryCall = call([&](auto r) {
        checkoutBinding()->getSummaryAsyncUsingParametersZDR(checkoutMessage<CheckoutService_getSummary>(session), r);
    });
    auto summary = summaryCall->single<CheckoutService_getSummaryResponse>();
    ASSERT_TRUE(summary && summary->result() && summary->result()->summary());
    // At the demo catalogue's prices: 2 x the screwdriver set (24.99) + 1 x the pruning shears (19.99),
    // express delivery 14.90.
    EXPECT_EQ(summary->result()->summary()->subTotal(), 2 * 2499 + 1999);
    // Amounts are whole hundredths: 2 x 2499 + 1999 = 6997 for the goods, and 8487 with the 1490
    // for delivery. The delivery comes from the method id that checkoutMessage sets.
    EXPECT_EQ(summary->result()->summary()->total(), 2 * 2499 + 1999 + 1490);
    ASSERT_EQ(summary->result()->summary()->summaryPosition().size(), 2u);
    // The escaped bytes are the multiplication sign in UTF-8. A quantity above one is part of the
    // position's name, while the single pair of shears has its name alone.
    EXPECT_EQ(summary->result()->summary()->summaryPosition()[0]->name(), "Schraubendreher-Set \xC3\x97 2");
    EXPECT_EQ(summary->result()->summary()->summaryPosition()[1]->name(), "Gartenschere");
    ASSERT_TRUE(summary->result()->checkoutId());
    // Two pieces of the screwdrivers come in two deliveries, the shears in one.
    ASSERT_EQ(summary->result()->fullfillment().size(), 3u);
    // The cast checks which type the reader made of the position, as its declared type alone would
    // not show it.
    EXPECT_TRUE(std::dynamic_pointer_cast<types_ArticlePosition>(summary->result()->fullfillment()[0]->position()));

    // The checkout id ties the order to its summary. The message is built once and sent twice
    // below, so the second call is a true repeat and not merely a similar order.
    auto order = checkoutMessage<CheckoutService_placeOrder>(session);
    order->setCheckoutId(summary->result()->checkoutId());
    std::string numbers[2];
    for (auto& number : numbers) {
        auto placed = call([&](auto r) { checkoutBinding()->placeOrderAsyncUsingParametersZDR(order, r); });
        auto reply = placed->single<CheckoutService_placeOrderResponse>();
        ASSERT_TRUE(reply && reply->result() && reply->result()->order());
        number = reply->result()->order()->name().value_or("");
        EXPECT_NE(reply->result()->acceptanceMessage().value_or("").find(number), std::string::npos);
    }
    // The repeat with the same checkout id answers the first order: one order on the server.
    EXPECT_EQ(numbers[0], numbers[1]);
    ASSERT_EQ(server.soapServices().orders().size(), 1u);
    EXPECT_EQ(server.soapServices().orders()[0].number, numbers[0]);

    // An empty Body is a success with a list of no parts. A failed call has no list at all, so
    // both the absent error and the present list are checked.
    auto ping = call([&](auto r) { checkoutBinding()->pingAsyncWithDelegate(r); });
    EXPECT_FALSE(ping->response->error());
    EXPECT_TRUE(ping->response->bodyParts() && ping->response->bodyParts()->empty());
}

// The server places an order once per checkout: a repeat after a lost reply answers the same order; an
// order that differs from its summary, or one without a checkout id, is refused.
TEST_F(SoapBindingTest, PlaceOrderIsRecordedOncePerCheckout) {
    SoapData session = login();
    auto summaryCall = call([&](auto r) {
        checkoutBinding()->getSummaryAsyncUsingParametersZDR(checkoutMessage<CheckoutService_getSummary>(session), r);
    });
    auto summary = summaryCall->single<CheckoutService_getSummaryResponse>();
    ASSERT_TRUE(summary && summary->result() && summary->result()->checkoutId());
    auto order = checkoutMessage<CheckoutService_placeOrder>(session);
    order->setCheckoutId(summary->result()->checkoutId());

    // The bad behaviour is set for the next placeOrder alone. The repeat further down is answered
    // normally, with nothing to reset in between.
    server.soapServices().misbehaveNext(demo::SoapReplyMode::DropReply, "placeOrder");
    auto lost = call([&](auto r) { checkoutBinding()->placeOrderAsyncUsingParametersZDR(order, r); });
    // To the client a dropped reply is an ordinary failure. Only the server's own list shows that
    // the order was taken.
    ASSERT_TRUE(lost->response->error());
    EXPECT_EQ(server.soapServices().orders().size(), 1u);  // accepted, though the reply was lost
    auto repeat = call([&](auto r) { checkoutBinding()->placeOrderAsyncUsingParametersZDR(order, r); });
    auto reply = repeat->single<CheckoutService_placeOrderResponse>();
    ASSERT_TRUE(reply && reply->result() && reply->result()->order());
    EXPECT_EQ(reply->result()->order()->name(), server.soapServices().orders()[0].number);
    EXPECT_EQ(server.soapServices().orders().size(), 1u);

    // The altered order gets a summary and a checkout id of its own. With the first id, which
    // already has an order, the refusal could not be put down to the changed content.
    auto changed = checkoutMessage<CheckoutService_placeOrder>(session);
    auto other = call([&](auto r) {
        checkoutBinding()->getSummaryAsyncUsingParametersZDR(checkoutMessage<CheckoutService_getSummary>(session), r);
    });
    changed->setCheckoutId(other->single<CheckoutService_getSummaryResponse>()->result()->checkoutId());
    // The summary was made for 2 pieces and the order now asks for 5. Messages do not share their
    // orders, so the other ones keep their 2.
    changed->order()->position()[0]->setQuantity(5);
    auto withoutId = checkoutMessage<CheckoutService_placeOrder>(session);
    for (const auto& refused : {changed, withoutId}) {
        auto r = call([&](auto d) { checkoutBinding()->placeOrderAsyncUsingParametersZDR(refused, d); });
        // A refusal is a reply that was read, so it comes as a body part of type SOAPFault, not as
        // the response's error.
        auto fault = r->single<SOAPFault>();
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->detail().value_or(""), "modelChangedException");
    }
    EXPECT_EQ(server.soapServices().orders().size(), 1u);

    // A binding without an address still ends its call once.
    auto binding = CheckoutService::CheckoutBinding();
    // With no address there is no connection whose end could trigger the report, yet the delegate
    // must still hear of it, or a caller would wait without end.
    binding->setAddress(std::nullopt);
    auto nowhere = call([&](auto r) { binding->pingAsyncWithDelegate(r); });
    ASSERT_TRUE(nowhere->response->error());
    EXPECT_EQ(nowhere->response->error()->domain(), platform::kHttpErrorDomain);
}

TEST_F(SoapBindingTest, RefusedLoginsAndEndedSessionsAnswerTheAuthenticationFault) {
    struct Case {
        const char* name;
        // Each row is a function, so its call is made when the loop reaches it. That matters for
        // the last row, which ends the session taken above just before using it.
        std::function<std::shared_ptr<BindingRecorder>()> run;
    };
    SoapData session = login();
    const Case cases[] = {
        {"wrong password",
         [&] { return call([&](auto r) { loginBinding()->loginAsyncUsingParametersZDR(loginMessage("demo", "nope"), r); }); }},
        {"unknown user",
         [&] { return call([&](auto r) { loginBinding()->loginAsyncUsingParametersZDR(loginMessage("eve", "demo-pass"), r); }); }},
        {"empty name and password",
         [&] { return call([&](auto r) { loginBinding()->loginAsyncUsingParametersZDR(loginMessage("", ""), r); }); }},
        {"expired session",
         [&] {
             server.soapServices().expireSessions();
             return call([&](auto r) {
                 checkoutBinding()->getDeliveryInformationAsyncUsingParametersZDR(
                     checkoutMessage<CheckoutService_getDeliveryInformation>(session), r);
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = c.run();
        // The transport worked and the reply was read, so the response has no error of its own.
        // The error with the SOAP domain arises only when errorFromSOAPFault is asked for it.
        EXPECT_FALSE(recorder->response->error());
        auto fault = recorder->single<SOAPFault>();
        ASSERT_TRUE(fault);
        auto error = errorFromSOAPFault(fault.get());
        EXPECT_EQ(error->domain(), "SOAP");
        // The four rows expect the same detail and code: a caller cannot tell a wrong password
        // from an unknown user by the answer.
        EXPECT_EQ(error->userInfo().dictionary().at("detail").toString(), "authenticationException");
        EXPECT_EQ(fault->faultcode().value_or(""), "soap:Client");
    }
}

TEST_F(SoapBindingTest, LogoutEndsTheSession) {
    SoapData session = login("kim", "kim-pass");
    EXPECT_EQ(server.soapServices().sessionCount(), 1u);
    auto logout = std::make_shared<LoginService_logout>();
    logout->setSessionId(session);
    auto recorder = call([&](auto r) { loginBinding()->logoutAsyncUsingParametersZDR(logout, r); });
    ASSERT_TRUE(recorder->response->bodyParts());
    // A logout response with no content still counts as a part, so the caller can tell an answered
    // logout from an empty Body.
    ASSERT_EQ(recorder->response->bodyParts()->size(), 1u);
    EXPECT_TRUE(recorder->single<LoginService_logoutResponse>());
    EXPECT_EQ(server.soapServices().sessionCount(), 0u);
    // A ping message carries no session id, so it is answered after the logout as before.
    EXPECT_TRUE(call([&](auto r) { checkoutBinding()->pingAsyncWithDelegate(r); })->response->bodyParts());
}

// What the server receives, byte for byte, through a recording proxy; the envelope is checked with xmllint.
TEST_F(SoapBindingTest, TheRequestOnTheWire) {
    if (!testsupport::haveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    // The proxy sits between client and demo server and keeps each request as it came in. It needs
    // the server's port, which SetUp has already fixed.
    soaptest::RecordingProxy proxy(server.port());
    std::string proxyHost = "127.0.0.1:" + std::to_string(proxy.port());
    testsupport::TempDir dir;

    // The action is a column of its own because it cannot be built from the service's namespace:
    // the one for login begins with urn:com/quorvane/sync, while the namespace is
    // urn:com/quorvane/xml.
    struct Case {
        const char* operation;
        const char* service;
        const char* serviceUri;
        const char* action;
    };
    const Case cases[] = {
        {"login", "LoginService", "urn:com/quorvane/xml", "urn:com/quorvane/sync/login"},
        {"getSummary", "CheckoutService", "urn:com/quorvane/xml/orvo", "urn:com/quorvane/xml/orvo/getSummary"},
        {"ping", "CheckoutService", "urn:com/quorvane/xml/orvo", "urn:com/quorvane/xml/orvo/ping"},
    };
    // This login goes straight to the server and not through the proxy, so it does not appear
    // among the recorded requests.
    SoapData session = login();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // The count before the call marks where its request will be added; back() is read only
        // once the list has grown past it.
        size_t before = proxy.requests().size();
        std::string op = c.operation;
        auto recorder = call([&](auto r) {
            if (op == "login") {
                auto b = LoginService::LoginBinding();
                b->setAddress("http://" + proxyHost + "/soap/login");
                b->loginAsyncUsingParametersZDR(loginMessage("demo", "demo-pass"), r);
            } else {
                auto b = CheckoutService::CheckoutBinding();
                b->setAddress("http://" + proxyHost + "/soap/checkout");
                if (op == "ping")
                    b->pingAsyncWithDelegate(r);
                else
                    b->getSummaryAsyncUsingParametersZDR(checkoutMessage<CheckoutService_getSummary>(session), r);
            }
        });
        ASSERT_FALSE(recorder->response->error());
        // The proxy works beside the test, so the reply may be reported before the request shows
        // in the list. Waiting for the list to grow keeps the test from reading the request of the
        // round before.
        ASSERT_TRUE(testsupport::eventually([&] { return proxy.requests().size() > before; }));
        std::string raw = proxy.requests().back();
        // The head ends before the blank line and the body starts four bytes after that point. The
        // expected head below therefore has no line end after its last field.
        size_t headEnd = raw.find("\r\n\r\n");
        ASSERT_NE(headEnd, std::string::npos);
        std::string body = raw.substr(headEnd + 4);

        // The head: libcurl puts Host right after the request line and adds Accept; the binding's own fields
        // follow in the binding's order.
        std::string path = op == "login" ? "/soap/login" : "/soap/checkout";
        // The length expected is that of the body which arrived, so the comparison also shows that
        // the announced length is right. The order of the fields is part of the expectation: the
        // same fields in another order fail.
        std::string expectedHead = "POST " + path + " HTTP/1.1\r\n" + "Host: " + proxyHost + "\r\n" +
                                   "Accept: */*\r\n" + "User-Agent: soapwire\r\n" + "device: IPHONE4\r\n" +
                                   "SOAPAction: " + c.action + "\r\n" + "Content-Type: text/xml; charset=utf-8\r\n" +
                                   "Content-Length: " + std::to_string(body.size());
        EXPECT_EQ(raw.substr(0, headEnd), expectedHead);

        // The declarations on the root, in order, and xsl:version.
        std::smatch root;
        // The group takes whatever stands between the element name and the first closing bracket,
        // which is the whole list of attributes.
        ASSERT_TRUE(std::regex_search(body, root, std::regex("<soap:Envelope([^>]*)>")));
        std::vector<std::string> prefixes;
        std::string attributes = root[1];
        // The pattern captures only the declared prefixes, in the order they stand. The
        // xsl:version attribute is no declaration, so it has a check of its own below.
        const std::regex declaration("xmlns:(\\w+)=");
        for (std::sregex_iterator it(attributes.begin(), attributes.end(), declaration), end; it != end; ++it)
            prefixes.push_back((*it)[1]);
        EXPECT_EQ(prefixes, (std::vector<std::string>{"soap", "xsl", "xsi", "xsd", c.service, "common", "types", "page", "wsdl"}));
        EXPECT_NE(attributes.find("xsl:version=\"1.0\""), std::string::npos);
        EXPECT_TRUE(body.starts_with("<?xml version=\"1.0\"?>\n"));

        std::string file = dir.path() + "/" + op + ".xml";
        // The stream is a temporary, closed at the end of this statement, so the whole body is on
        // disk before xmllint opens the file.
        std::ofstream(file) << body;
        int status = 0;
        std::string lint = testsupport::run("xmllint --noout " + file + " 2>&1", &status);
        EXPECT_EQ(status, 0) << lint;
        // The expression is put in single quotes for the shell, so it must use double quotes
        // inside. The tool's messages are discarded, and a query that fails therefore gives an
        // empty string, which matches none of the values expected below.
        auto xpath = [&](const std::string& expression) {
            std::string out = testsupport::run("xmllint --xpath '" + expression + "' " + file + " 2>/dev/null");
            while (!out.empty() && out.back() == '\n') out.pop_back();
            return out;
        };
        EXPECT_EQ(xpath("namespace-uri(/*)"), "http://schemas.xmlsoap.org/soap/envelope/");
        // The namespace axis is asked by prefix here, which ties the service's name to its own
        // URI; the list of prefixes above did not look at the URIs.
        EXPECT_EQ(xpath("string(/*/namespace::*[name()=\"" + std::string(c.service) + "\"])"), c.serviceUri);
        EXPECT_EQ(xpath("count(/*/*)"), "1");  // a Body and no Header
        EXPECT_EQ(xpath("local-name(/*/*)"), "Body");
        // A ping has an empty Body. For the other operations the Body has one child, named like
        // the operation and in the service's namespace.
        if (op == "ping") {
            EXPECT_EQ(xpath("count(/*/*/*)"), "0");
        } else {
            EXPECT_EQ(xpath("count(/*/*/*)"), "1");
            // The paths use local-name() because xmllint is given no prefix bindings for the
            // query.
            EXPECT_EQ(xpath("local-name(/*/*/*)"), op);
            EXPECT_EQ(xpath("namespace-uri(/*/*/*)"), c.serviceUri);
            EXPECT_EQ(xpath("string(/*/*/*/*[local-name()=\"device\"]/@platform)"), "IOS");
            EXPECT_EQ(xpath("string(/*/*/*/*[local-name()=\"device\"]/@type)"), "SMARTPHONE");
        }
    }
}

TEST_F(SoapBindingTest, Soap11AndSoap12FaultsBecomeFaultRecords) {
    for (const char* kind : {"fault11", "fault12"}) {
        SCOPED_TRACE(kind);
        auto recorder = call([&](auto r) {
            loginBinding(std::string("?reply=") + kind)->loginAsyncUsingParametersZDR(loginMessage("demo", "demo-pass"), r);
        });
        EXPECT_FALSE(recorder->response->error());
        auto fault = recorder->single<SOAPFault>();
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->faultstring().value_or(""), "The demo service refused the request.");
        EXPECT_EQ(fault->detail().value_or(""), "demoFaultException");
        // The code is kept as the reply wrote it, prefix included. Each version has its own word
        // for a failure on the server's side, Server in 1.1 and Receiver in 1.2, and the record
        // does not translate between them.
        EXPECT_EQ(fault->faultcode().value_or(""), std::string(kind) == "fault11" ? "soap:Server" : "env:Receiver");
    }
}

// Every broken reply ends the call exactly once with its error.
TEST_F(SoapBindingTest, BrokenRepliesEndTheCallOnceWithTheirError) {
    // The last column is searched for within the message, so an empty text matches whatever
    // message comes.
    struct Case {
        const char* query;
        const char* domain;
        long code;
        const char* inMessage;
    };
    // A failing status becomes the code itself, as with 503. A web page with status 200 has no
    // failing status to show and gets code 1 with the type in its message. Bodies that cannot be
    // parsed have the XML domain, and a dropped connection keeps the platform's own domain and
    // code.
    const Case cases[] = {
        {"?reply=html&status=200", "CheckoutBindingResponseHTTP", 1, "Unexpected response MIME type to SOAP call:text/html"},
        {"?reply=html&status=503", "CheckoutBindingResponseHTTP", 503, "service unavailable"},
        {"?reply=html&status=502", "CheckoutBindingResponseHTTP", 502, "bad gateway"},
        {"?reply=notxml", "CheckoutBindingResponseXML", 1, "Errors while parsing returned XML"},
        {"?reply=empty", "CheckoutBindingResponseXML", 1, "empty"},
        {"?reply=drop", platform::kHttpErrorDomain, long(platform::HttpErrorCode::ConnectionLost), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto recorder = call([&](auto r) { checkoutBinding(c.query)->pingAsyncWithDelegate(r); });
        auto error = recorder->response->error();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), c.domain);
        EXPECT_EQ(error->code(), c.code);
        EXPECT_NE(error->message().find(c.inMessage), std::string::npos) << error->message();
        EXPECT_FALSE(recorder->response->bodyParts());
        // A second report could only arrive while the loop runs, so it gets a little more time
        // before the count is read.
        RunLoop::current()->runFor(std::chrono::milliseconds(20));
        EXPECT_EQ(recorder->calls, 1);
    }
}

TEST_F(SoapBindingTest, AChunkedReplyIsJoinedBeforeItIsRead) {
    auto recorder = call([&](auto r) {
        loginBinding("?reply=chunked")->loginAsyncUsingParametersZDR(loginMessage("demo", "demo-pass"), r);
    });
    auto reply = recorder->single<LoginService_loginResponse>();
    ASSERT_TRUE(reply && reply->result());
    // A part lost or put in the wrong place would break the XML or change the length of the
    // decoded id.
    EXPECT_EQ(reply->result()->size(), 16u);
}

TEST_F(SoapBindingTest, AStalledReplyTimesOutAfterTheConfiguredTime) {
    auto binding = checkoutBinding("?reply=stall&stall=20000");
    // The two kinds of binding start with different time-outs, 10 s for checkout and 60 s for
    // login. The test lowers its own to 0.3 s, so the call ends long before waitForEnd gives up
    // after 20 s.
    EXPECT_EQ(binding->defaultTimeout(), 10.0);
    EXPECT_EQ(loginBinding()->defaultTimeout(), 60.0);
    binding->setDefaultTimeout(0.3);
    auto recorder = call([&](auto r) { binding->pingAsyncWithDelegate(r); });
    auto error = recorder->response->error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), platform::kHttpErrorDomain);
    EXPECT_EQ(error->code(), long(platform::HttpErrorCode::TimedOut));
    EXPECT_EQ(recorder->calls, 1);
}

TEST_F(SoapBindingTest, ACancelledCallReportsNothing) {
    auto recorder = std::make_shared<BindingRecorder>();
    // The operation is kept because it is the handle for cancelling. The recorder is not waited
    // for, since no report is to come.
    auto operation = loginBinding("?reply=stall&stall=20000")->loginAsyncUsingParametersZDR(loginMessage("demo", "demo-pass"), recorder);
    // Lets the call get under way, so that a running call is cancelled and not one still waiting
    // to start.
    RunLoop::current()->runFor(std::chrono::milliseconds(50));
    operation->cancel();
    // Lets go of the held reply after the cancel, so that an answer has its chance to come through
    // during the wait and would be counted if it were reported.
    server.soapServices().releaseStalls();
    // Showing that something does not happen needs a short real wait.
    RunLoop::current()->runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(recorder->calls, 0);
    // Cancelling also drops the operation's connection, not just its report.
    EXPECT_FALSE(operation->urlConnection());
}

TEST_F(SoapBindingTest, TheTrafficLogIsOffByDefaultAndRedactsSecrets) {
    testsupport::LogCapture quiet;
    // No setting is touched for this login, so the first capture shows what a binding does by
    // default. The session is used again below as one of the secrets.
    SoapData session = login();
    EXPECT_FALSE(quiet.contains("OutputBody"));

    testsupport::LogCapture log;
    auto recorder = std::make_shared<BindingRecorder>();
    auto binding = loginBinding();
    binding->setLogXMLInOut(true);
    binding->loginAsyncUsingParametersZDR(loginMessage("demo", "demo-pass"), recorder);
    ASSERT_TRUE(recorder->waitForEnd());
    auto reply = recorder->single<LoginService_loginResponse>();
    ASSERT_TRUE(reply && reply->result());
    // The id travels as base64 in the XML, so that is the form in which it would turn up in the
    // log.
    std::string newSession = platform::base64::encode(*reply->result());

    // This call is logged for the other direction: the session id, which came in a reply before,
    // now goes out in a request and has to be hidden there too.
    auto checkout = checkoutBinding();
    checkout->setLogXMLInOut(true);
    call([&](auto r) {
        checkout->getDeliveryInformationAsyncUsingParametersZDR(checkoutMessage<CheckoutService_getDeliveryInformation>(session), r);
    });

    EXPECT_TRUE(log.contains("OutputHeaders:"));
    EXPECT_TRUE(log.contains("OutputBody:"));
    EXPECT_TRUE(log.contains("ResponseStatus: 200"));
    EXPECT_TRUE(log.contains("ResponseBody:"));
    // Only the content is replaced and the element stays, so the log still shows that a value was
    // sent. The three lines cover a password going out, a session id coming in and a session id
    // going out.
    EXPECT_TRUE(log.contains("<LoginService:password>(redacted)</LoginService:password>"));
    EXPECT_TRUE(log.contains("<LoginService:result>(redacted)</LoginService:result>"));
    EXPECT_TRUE(log.contains("<CheckoutService:sessionId>(redacted)</CheckoutService:sessionId>"));
    EXPECT_TRUE(log.contains("SOAPAction: urn:com/quorvane/sync/login"));
    // The whole log is searched for the values themselves. The lines above prove that one place
    // was redacted, not that the value appears nowhere else.
    for (const std::string& secret : {std::string("demo-pass"), newSession, platform::base64::encode(session)})
        EXPECT_FALSE(log.contains(secret)) << secret;
}

TEST(SoapBindingRaw, CredentialsAnswerAChallengeOnlyWhenTheCallerGaveThem) {
    std::mutex mutex;
    std::vector<std::string> authorizations;
    testsupport::RawHttpServer server([&](int fd, const testsupport::RawHttpServer::Request& request) {
        // The request's header names are looked up in lower case. An empty string stands for a
        // request without the header, which the last check of this test relies on.
        std::string authorization = request.headers.count("authorization") ? request.headers.at("authorization") : "";
        {
            std::lock_guard lock(mutex);
            authorizations.push_back(authorization);
        }
        // 11 is the length of shop:secret: four letters, the colon and six letters.
        if (authorization != "Basic " + platform::base64::encode(reinterpret_cast<const uint8_t*>("shop:secret"), 11)) {
            testsupport::RawHttpServer::respond(fd, 401, "<html>no</html>", "text/html",
                                                "WWW-Authenticate: Basic realm=\"shop\"\r\n");
            return;
        }
        testsupport::RawHttpServer::respond(fd, 200,
                                            "<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body/></s:Envelope>",
                                            "text/xml");
    });
    // The number of requests tells the course of the call. Without credentials the first 401 is
    // the result. With them the challenge is answered by a second request, and if that is refused
    // too the call fails with 2 requests instead of trying on.
    struct Case {
        const char* name;
        std::optional<std::string> user, password;
        const char* domain;  // empty: success
        long code;
        size_t requests;
    };
    const Case cases[] = {
        {"no credentials: the reply as it is", std::nullopt, std::nullopt, "CheckoutBindingResponseHTTP", 401, 1},
        {"right credentials: answered once", "shop", "secret", "", 0, 2},
        {"wrong credentials: a second challenge fails", "shop", "wrong", kConnectionAuthenticationErrorDomain, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The list is shared with the route, which runs beside the test, so each row empties
            // it under the lock before its own call.
            std::lock_guard lock(mutex);
            authorizations.clear();
        }
        auto binding = CheckoutBinding::makeWithAddress(server.url("/checkout"));
        binding->setAuthUsername(c.user);
        binding->setAuthPassword(c.password);
        auto recorder = std::make_shared<BindingRecorder>();
        binding->pingAsyncWithDelegate(recorder);
        ASSERT_TRUE(recorder->waitForEnd());
        auto error = recorder->response->error();
        if (std::string(c.domain).empty()) {
            // The message after the expectation is evaluated only if it fails, and then there is
            // an error to describe.
            EXPECT_FALSE(error) << error->description();
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->domain(), c.domain);
            EXPECT_EQ(error->code(), c.code);
        }
        // Waits for the exact count, under the same lock the route takes.
        ASSERT_TRUE(testsupport::eventually([&] {
            std::lock_guard lock(mutex);
            return authorizations.size() == c.requests;
        }));
        std::lock_guard lock(mutex);
        EXPECT_EQ(authorizations.front(), "");  // never sent before a challenge
    }
}

// Replies written by hand: what the reader takes from a Body.
TEST(SoapBindingRaw, TheReplyBodyIsReadByLocalNameAndTheFaultByTheBodysPrefix) {
    std::mutex mutex;  // the routes run on the server's threads
    std::string reply;
    std::string seenCookie;
    // Copies the text under the lock and lets go of it, so that the slow part, sending it, happens
    // without the lock.
    auto replyText = [&] {
        std::lock_guard lock(mutex);
        return reply;
    };
    testsupport::RawHttpServer server([&](int fd, const testsupport::RawHttpServer::Request& request) {
        {
            std::lock_guard lock(mutex);
            seenCookie = request.headers.count("cookie") ? request.headers.at("cookie") : "";
        }
        // The status is 500 in each row, so a row that succeeds shows that a part read from the
        // Body outweighs the status. Of the two cookies, the second names a foreign domain and
        // must not be kept.
        testsupport::RawHttpServer::respond(fd, 500, replyText(), "text/xml; charset=utf-8",
                                            "Set-Cookie: route=a7; Path=/\r\nSet-Cookie: other=1; Domain=elsewhere.example\r\n");
    });
    const std::string env = "<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/' xmlns:t='urn:t'>";
    const std::string fault = "<s:Fault><faultcode>s:Server</faultcode></s:Fault>";
    struct Case {
        const char* name;
        std::string body;
        size_t parts;
        size_t faults;
    };
    // A fault is looked for under the prefix of the Body, so f:Fault is passed over although its
    // namespace is the same. The reply element is found by its local name, so urn:t does no harm,
    // but it has to belong to the operation called: a logoutResponse is no answer to a login.
    const Case cases[] = {
        {"a fault with status 500", env + "<s:Body>" + fault + "</s:Body></s:Envelope>", 1, 1},
        {"white space between children", env + "<s:Body>\n  " + fault + "\n  </s:Body></s:Envelope>", 1, 1},
        {"a fault under another prefix of the same namespace",
         env + "<s:Body><f:Fault xmlns:f='http://schemas.xmlsoap.org/soap/envelope/'/></s:Body></s:Envelope>", 0, 0},
        {"the reply element in a foreign namespace",
         env + "<s:Body><t:loginResponse><t:result>AAE=</t:result></t:loginResponse></s:Body></s:Envelope>", 1, 0},
        {"another operation's reply", env + "<s:Body><t:logoutResponse/></s:Body></s:Envelope>", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            reply = c.body;
        }
        auto binding = LoginBinding::makeWithAddress(server.url("/login"));
        auto recorder = std::make_shared<BindingRecorder>();
        binding->loginAsyncUsingParametersZDR(loginMessage("demo", "x"), recorder);
        ASSERT_TRUE(recorder->waitForEnd());
        // Status 500 with neither the reply nor a fault read fails with the status.
        auto error = recorder->response->error();
        // The expected text is empty where a part was read. With 0 parts it is the binding's name
        // with ResponseHTTP, and the status as the code.
        EXPECT_EQ(error ? error->domain() + " " + std::to_string(error->code()) : "",
                  c.parts ? "" : "LoginBindingResponseHTTP 500");
        auto parts = recorder->parts();
        EXPECT_EQ(parts.size(), c.parts);
        size_t faults = 0;
        for (const auto& p : parts) faults += std::dynamic_pointer_cast<SOAPFault>(p) != nullptr;
        EXPECT_EQ(faults, c.faults);
        // The reply's cookies replace the binding's, those for its host only.
        auto cookies = binding->cookies();
        ASSERT_EQ(cookies.size(), 1u);
        EXPECT_EQ(cookies[0].name, "route");
    }
    // Cookies a binding holds go out with its next request.
    auto binding = LoginBinding::makeWithAddress(server.url("/login"));
    // A new binding holds none of the cookies from the loop. Both added here have an empty domain
    // and still go out, and the empty optional adds nothing.
    binding->addCookie(SoapHttpCookie{"route", "a7", "", "/"});
    binding->addCookie(SoapHttpCookie{"lang", "de", "", ""});
    binding->addCookie(std::nullopt);
    auto recorder = std::make_shared<BindingRecorder>();
    binding->loginAsyncUsingParametersZDR(loginMessage("demo", "x"), recorder);
    ASSERT_TRUE(recorder->waitForEnd());
    // The route's thread wrote the cookie text, so it is read under the lock.
    std::lock_guard lock(mutex);
    // The cookies share one header, in the order in which they were added.
    EXPECT_EQ(seenCookie, "route=a7; lang=de");
}

TEST(SoapBindingRaw, AReplyIsReadInTheCharsetItsContentTypeNames) {
    // Mended fault: a Latin-1 reply whose charset only the header named was read as UTF-8 and refused.
    std::mutex mutex;
    std::string contentType;
    testsupport::RawHttpServer server([&](int fd, const testsupport::RawHttpServer::Request&) {
        std::string type;
        {
            std::lock_guard lock(mutex);
            type = contentType;
        }
        // The same bytes go out in each row and only the header differs. A lone FC byte is the
        // letter ü in both single-byte charsets and cannot occur in UTF-8, so reading it the wrong
        // way fails instead of giving wrong letters. No XML declaration names a charset, which
        // leaves the header as the one source.
        testsupport::RawHttpServer::respond(fd, 500,
                                            "<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body>"
                                            "<s:Fault><faultcode>s:Server</faultcode><faultstring>Ung\xFCltig f\xFCr M\xFCller"
                                            "</faultstring></s:Fault></s:Body></s:Envelope>",
                                            type);
    });
    // The second row also checks that the quotes around a charset are taken off and that SOAP
    // 1.2's content type is read in the same way.
    struct Case {
        const char* contentType;
        const char* faultstring;  // null: the reply is refused as unreadable
    } cases[] = {
        {"text/xml; charset=ISO-8859-1", "Ung\xC3\xBCltig f\xC3\xBCr M\xC3\xBCller"},
        {"application/soap+xml; charset=\"windows-1252\"", "Ung\xC3\xBCltig f\xC3\xBCr M\xC3\xBCller"},
        {"text/xml", nullptr},
        {"text/xml; charset=UTF-16", nullptr},  // not a narrow charset: read as UTF-8, as without one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        {
            std::lock_guard lock(mutex);
            contentType = c.contentType;
        }
        auto binding = LoginBinding::makeWithAddress(server.url("/login"));
        auto recorder = std::make_shared<BindingRecorder>();
        binding->loginAsyncUsingParametersZDR(loginMessage("demo", "x"), recorder);
        ASSERT_TRUE(recorder->waitForEnd());
        auto parts = recorder->parts();
        // A refused reply must give an error, not a success with an empty list of parts.
        if (!c.faultstring) {
            EXPECT_TRUE(parts.empty());
            ASSERT_TRUE(recorder->response->error());
            continue;
        }
        ASSERT_EQ(parts.size(), 1u);
        auto fault = std::dynamic_pointer_cast<SOAPFault>(parts[0]);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->faultstring().value_or(""), c.faultstring);
    }
}

TEST(SoapBindingRaw, ADrippingReplyEndsAtTheCallsDeadline) {
    // Mended fault: the time-out was only an idle time-out, so a server sending a byte now and then kept a
    // login spinning for ever. A byte every 50 ms here, and a time-out of 0.3 s for the whole call.
    std::atomic<bool> stop{false};
    testsupport::RawHttpServer server([&](int fd, const testsupport::RawHttpServer::Request&) {
        // Without a length the body lasts until the connection closes, so the client has no way to
        // know that nothing useful will follow. The first bracket makes sure the body has begun
        // before the drip starts.
        testsupport::RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n<");
        // 200 rounds of 50 ms bound the drip at 10 s, even if the flag is not set.
        for (int i = 0; i < 200 && !stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The send fails once the client has closed its end, and the route returns. The flag
            // MSG_NOSIGNAL turns the broken pipe into a return value; the signal would end the
            // whole test program.
            if (::send(fd, " ", 1, MSG_NOSIGNAL) != 1) return;
        }
    });
    auto binding = LoginBinding::makeWithAddress(server.url("/login"));
    binding->setDefaultTimeout(0.3);
    auto recorder = std::make_shared<BindingRecorder>();
    auto started = std::chrono::steady_clock::now();
    binding->loginAsyncUsingParametersZDR(loginMessage("demo", "x"), recorder);
    ASSERT_TRUE(recorder->waitForEnd());
    auto took = std::chrono::steady_clock::now() - started;
    // Set before the assertions below, so the route's thread leaves its loop even if one of them
    // ends the test early.
    stop = true;
    auto error = recorder->response->error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), platform::kHttpErrorDomain);
    EXPECT_EQ(error->code(), long(platform::HttpErrorCode::TimedOut));
    EXPECT_LT(took, std::chrono::seconds(3));  // the drip alone would go on for 10 s
    EXPECT_EQ(recorder->calls, 1);
}

TEST(SoapBindingRaw, AReplyBeyondTheLimitIsRefusedWhileItArrives) {
    // Mended fault: replies were read whole (the HTTP client's limit was 1 GiB) before the reader's 8 MB
    // limit refused them. Now the client stops reading at the limit, whether the length was announced or not.
    std::atomic<uint64_t> sent{0};
    std::atomic<bool> announce{false};
    testsupport::RawHttpServer server([&](int fd, const testsupport::RawHttpServer::Request&) {
        // 200 MiB, far above both the 8 MiB limit and the 64 MiB allowed below, so a client that
        // read everything could not pass by chance.
        const uint64_t total = 200ull << 20;
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n";
        // An announced length lets the client refuse on the head alone; without one it has to
        // count what arrives. The two rounds take these two ways.
        if (announce) head += "Content-Length: " + std::to_string(total) + "\r\n";
        testsupport::RawHttpServer::send(fd, head + "\r\n");
        const std::string block(1 << 20, ' ');
        for (uint64_t done = 0; done < total; done += block.size()) {
            size_t off = 0;
            // A send may take only part of a block, so the rest is offered again from where it
            // stopped.
            while (off < block.size()) {
                ssize_t n = ::send(fd, block.data() + off, block.size() - off, MSG_NOSIGNAL);
                // This is where the route learns that the client has hung up, and it ends the
                // sending early.
                if (n <= 0) return;
                off += size_t(n);
                // Counts what the system took from the server, which may be more than the client
                // read. The limit checked below is therefore looser than the client's own.
                sent += uint64_t(n);
            }
        }
    });
    for (bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "length announced" : "length not announced");
        announce = announced;
        sent = 0;
        auto binding = LoginBinding::makeWithAddress(server.url("/login"));
        auto recorder = std::make_shared<BindingRecorder>();
        // The operation is kept so that the data it held at the end can be measured.
        auto operation = binding->loginAsyncUsingParametersZDR(loginMessage("demo", "x"), recorder);
        ASSERT_TRUE(recorder->waitForEnd());
        auto error = recorder->response->error();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), platform::kHttpErrorDomain);
        EXPECT_EQ(error->code(), long(platform::HttpErrorCode::ResponseTooLarge));
        // 8 << 20 is 8388608 bytes. The data kept may reach that size but not pass it.
        EXPECT_LE(operation->responseData().size(), size_t(8) << 20);
        EXPECT_LT(sent.load(), uint64_t(64) << 20);  // what the socket buffers took besides the 8 MB
    }
}

TEST(SoapBindingValues, HostHeaderCarriesThePort) {
    // The port appears only where the address names one. A user name and password are left out, an
    // IPv6 address keeps its brackets, and text that is no address gives an empty host.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8090/soap/login", "127.0.0.1:8090"},
        {"http://shop.example/soap", "shop.example"},
        {"https://user:pw@shop.example:8443/x?y", "shop.example:8443"},
        {"http://[::1]:8080/", "[::1]:8080"},
        {"not a url", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(SoapBinding::hostHeaderForURL(url), host) << url;
}

// What a shop's server, or something standing in its place, may send back over the wire, down to the byte: a
// reply read whole however it is cut, or a failure named as what happened. Every one of them came after the
// request had reached the server, so none may read as a call that never went out (for a placeOrder: an order
// the shop may hold). Mended fault: an answer that is no HTTP (TLS bytes on a plain port, an unreadable status
// line) was taken for a bad address in the configuration, and a placeOrder so answered for one never sent.
TEST(SoapBindingRaw, WhatComesOverTheWireIsReadOrNamedAsItIs) {
    using S = testsupport::RawHttpServer;
    const std::string env = "<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/' xmlns:t='urn:t'>";
    const std::string reply = env + "<s:Body><t:loginResponse><t:result>AAE=</t:result></t:loginResponse></s:Body></s:Envelope>";
    const std::string fault = env + "<s:Body><s:Fault><faultcode>s:Server</faultcode></s:Fault></s:Body></s:Envelope>";
    const std::string fault12 =
        "<e:Envelope xmlns:e='http://www.w3.org/2003/05/soap-envelope'><e:Body><e:Fault><e:Code><e:Value>e:Sender"
        "</e:Value></e:Code><e:Reason><e:Text xml:lang='en'>No.</e:Text></e:Reason></e:Fault></e:Body></e:Envelope>";
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
    // Announces the length of the full reply. The rows that send less than that make the client
    // see a connection that broke off, not a short answer.
    const std::string sized = head + "Content-Length: " + std::to_string(reply.size()) + "\r\n\r\n";
    // A row without a text key expects the reply or the fault to be read as one part. With a key,
    // the call must fail and the error must lead to that text.
    struct Case {
        const char* name;
        std::function<void(int fd)> answer;
        const char* textKey;  // none: the reply is read
    };
    // The same 40 bytes give two results. After an announced length the end comes too soon, which
    // is a broken connection; without a length, closing is the proper end of a body, and what is
    // left is XML that cannot be read. Among the failing statuses 503 has a text of its own, while
    // 500 and 502 share one.
    const Case cases[] = {
        {"the reply in chunks of one byte", [&](int fd) {
             // Each character has a chunk of its own, so tags and text are split at each possible
             // place; the chunk of size 0 marks the end.
             S::send(fd, head + "Transfer-Encoding: chunked\r\n\r\n");
             for (char c : reply) S::send(fd, S::chunk(std::string(1, c)));
             S::send(fd, "0\r\n\r\n");
         }, nullptr},
        {"the whole answer one byte at a time", [&](int fd) { for (char c : sized + reply) S::send(fd, std::string(1, c)); }, nullptr},
        {"a fault with status 500", [&](int fd) { S::respond(fd, 500, fault, "text/xml; charset=utf-8"); }, nullptr},
        // Mended fault: SOAP 1.2's own type was taken for an error page, and the shop's reason was lost.
        {"a SOAP 1.2 fault in its own type", [&](int fd) { S::respond(fd, 500, fault12, "application/soap+xml; charset=utf-8"); }, nullptr},
        {"a SOAP 1.2 fault in its own type, in capitals and with a parameter", [&](int fd) {
             // The content type has to be compared without regard to case and without its
             // parameters.
             S::respond(fd, 400, fault12, "Application/SOAP+XML;action=\"urn:x\"");
         }, nullptr},
        {"a fault as JSON", [&](int fd) { S::respond(fd, 500, fault, "application/json"); }, "shop_server_error"},
        // Mended fault: an error page or a JSON body sent in a SOAP type with a failing status was read as an
        // answer without reply (unreadable) instead of the status it came with.
        {"a gateway's error page with 503 in SOAP 1.2's type", [&](int fd) {
             S::respond(fd, 503, "<html><body>Service Unavailable</body></html>", "application/soap+xml");
         }, "service_temporarily_unavailable_error"},
        {"an error page with 502 as text/xml", [&](int fd) {
             S::respond(fd, 502, "<html><body>Bad Gateway</body></html>", "text/xml");
         }, "shop_server_error"},
        {"JSON with 500 in SOAP 1.2's type", [&](int fd) { S::respond(fd, 500, "{\"error\":\"x\"}", "application/soap+xml"); }, "shop_server_error"},
        {"an envelope with an empty Body and 500", [&](int fd) { S::respond(fd, 500, env + "<s:Body/></s:Envelope>", "text/xml"); }, "shop_server_error"},
        {"nothing with 500 as text/xml", [&](int fd) { S::respond(fd, 500, "", "text/xml"); }, "shop_server_error"},
        {"the type in capitals", [&](int fd) { S::respond(fd, 200, reply, "TEXT/XML"); }, nullptr},
        {"half the body, then half-closed", [&](int fd) {
             S::send(fd, sized + reply.substr(0, 40));
             ::shutdown(fd, SHUT_WR);
         }, "connection_broke_off"},
        {"half the body, no length, then closed", [&](int fd) {
             S::send(fd, head + "Connection: close\r\n\r\n" + reply.substr(0, 40));
         }, "unreadable_reply"},
        {"reset after the head", [&](int fd) {
             S::send(fd, sized);
             // Lingering switched on with a time of zero makes the close send a reset instead of
             // an orderly end.
             struct linger reset{1, 0};
             ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
         }, "connection_broke_off"},
        {"closed without a byte", [](int) {}, "connection_broke_off"},
        {"200 with an empty body", [&](int fd) { S::respond(fd, 200, "", "text/xml"); }, "unreadable_reply"},
        {"no content type", [&](int fd) { S::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply.size()) + "\r\n\r\n" + reply); }, "unreadable_reply"},
        {"a web page", [&](int fd) { S::respond(fd, 200, reply, "text/html"); }, "unreadable_reply"},
        {"gzip not asked for, and broken", [&](int fd) { S::respond(fd, 200, "\x1f\x8b\x08\x00garbage", "text/xml", "Content-Encoding: gzip\r\n"); }, "unreadable_reply"},
        {"TLS bytes on a plain port", [&](int fd) { S::send(fd, std::string("\x15\x03\x01\x00\x02\x02\x46", 7)); }, "unreadable_reply"},
        {"a status line of no HTTP", [&](int fd) { S::send(fd, "HTTP/1.1 abc X\r\nContent-Length: 0\r\n\r\n"); }, "unreadable_reply"},
        {"a header line of no header", [&](int fd) { S::send(fd, head + "broken header\r\nContent-Length: 0\r\n\r\n"); }, "unreadable_reply"},
        {"a length below zero", [&](int fd) { S::send(fd, head + "Content-Length: -5\r\n\r\n"); }, "unreadable_reply"},
    };
    std::mutex mutex;  // the route runs on the server's threads
    const Case* current = nullptr;
    S server([&](int fd, const S::Request&) {
        std::function<void(int)> answer;
        {
            std::lock_guard lock(mutex);
            // The function is copied under the lock and called after the lock is released, so a
            // long answer does not hold up the test when it sets the next row.
            answer = current->answer;
        }
        answer(fd);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            current = &c;
        }
        auto binding = LoginBinding::makeWithAddress(server.url("/login"));
        // A reply that is never finished would end with the time-out after 5 s, within the 20 s of
        // waitForEnd, and so show up as a wrong error and not as a call without a report.
        binding->setDefaultTimeout(5);
        auto recorder = std::make_shared<BindingRecorder>();
        binding->loginAsyncUsingParametersZDR(loginMessage("demo", "x"), recorder);
        ASSERT_TRUE(recorder->waitForEnd());
        EXPECT_EQ(recorder->calls, 1);
        auto error = recorder->response->error();
        if (!c.textKey) {
            EXPECT_FALSE(error) << error->description();
            EXPECT_EQ(recorder->parts().size(), 1u);
            continue;
        }
        ASSERT_TRUE(error);
        // The text key and the outcome are worked out from the error alone, so a login call can
        // serve here for what the loader of an order would decide.
        EXPECT_EQ(loaderFailureTextKey(*error), c.textKey) << error->description();
        EXPECT_TRUE(PlaceOrderLoader::outcomeIsUnknown(error)) << error->description();
    }
}

TEST(SoapBindingRaw, AThousandSmallAnswersInAFewBatchesEndEachCallOnceAndLeaveNoConnectionOpen) {
    std::atomic<int> served{0};
    testsupport::RawHttpServer server([&](int fd, const testsupport::RawHttpServer::Request&) {
        ++served;
        testsupport::RawHttpServer::respond(
            fd, 200,
            "<soap:Envelope xmlns:soap='http://schemas.xmlsoap.org/soap/envelope/'><soap:Body><t:loginResponse "
            "xmlns:t='urn:com/quorvane/xml'><result>AAE=</result></t:loginResponse></soap:Body></soap:Envelope>",
            "text/xml; charset=ISO-8859-1");
    });
    // The iterator's own descriptor is counted too, but in each count alike, so it cancels out.
    // Server and client share this process, so a connection left open can show at both of its
    // ends.
    auto openFiles = [] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    // Taken after the server has started, so its listening socket is already part of the number.
    const size_t before = openFiles();
    auto binding = LoginBinding::makeWithAddress(server.url("/login"));
    // 20 rounds of 50 calls started together make 1000, all on one binding. The calls of a round
    // overlap, so a mix-up between operations of the same binding would give some recorder no
    // report or two.
    for (int batch = 0; batch < 20; ++batch) {
        std::vector<std::shared_ptr<BindingRecorder>> recorders;
        for (int i = 0; i < 50; ++i) {
            recorders.push_back(std::make_shared<BindingRecorder>());
            binding->loginAsyncUsingParametersZDR(loginMessage("demo", "x"), recorders.back());
        }
        // The calls may end in another order than they were started. A recorder that was served
        // while an earlier one was awaited passes at once.
        for (auto& r : recorders) {
            ASSERT_TRUE(r->waitForEnd());
            ASSERT_EQ(r->calls, 1);
            ASSERT_EQ(r->parts().size(), 1u);
        }
    }
    EXPECT_EQ(served, 1000);
    // Connections may be closed a little after their calls have reported, so the loop runs on for
    // up to 5 s. A margin of 4 allows for a few descriptors the process keeps for itself, but not
    // for a leak that grows with 1000 calls.
    RunLoop::runUntil([&] { return openFiles() <= before + 4; }, std::chrono::seconds(5));
    // Counts once more, because the wait above ends quietly when its time is up.
    EXPECT_LE(openFiles(), before + 4);
}
