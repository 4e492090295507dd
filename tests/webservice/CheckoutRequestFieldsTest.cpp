// What each checkout request carries, and from where: one table of every field of the three requests, built
// from a checkout model as the loaders build them when they run.
#include <gtest/gtest.h>
#include <map>
#include "LoaderTestSupport.h"
#include "platform/HttpClient.h"
#include "platform/Xml.h"
#include "webservice/CheckoutRequestLoader.h"
#include "webservice/LoginRequestLoader.h"
#include "webservice/SOAPFault.h"
#include "webservice/SoapBinding.h"

using namespace webservice;
using namespace loadertest;

namespace {

std::string text(const std::optional<SoapData>& data) {
    if (!data) return "-";
    return std::string(data->begin(), data->end());
}

// The fields of a request as text, "-" for a field that is not sent; fields the request does not have are
// not in the map.
template <class Message>
std::map<std::string, std::string> fieldsOf(const Message& m) {
    std::map<std::string, std::string> fields;
    fields["sessionId"] = text(m.sessionId());
    auto context = m.requestContext();
    fields["requestContext"] = context ? context->countryCode().value_or("?") + "/" + context->languageCode().value_or("?") : "-";
    if constexpr (requires { m.order(); }) {
        fields["order"] = m.order() ? std::to_string(m.order()->position().size()) + " positions" : "-";
        fields["deliveryMethodId"] = text(m.deliveryMethodId());
        fields["deliveryAddressId"] = text(m.deliveryAddressId());
        fields["deliveryDate"] = m.deliveryDate() ? std::to_string(int64_t(m.deliveryDate()->seconds)) : "-";
        fields["reference"] = m.reference().value_or("-");
        fields["partDelivery"] = m.partDelivery() ? m.partDelivery()->text() : "-";
        fields["voucher"] = m.voucher().value_or("-");
        fields["device"] = m.device() ? "device" : "-";
    }
    if constexpr (requires { m.checkoutId(); }) fields["checkoutId"] = text(m.checkoutId());
    return fields;
}

class CheckoutRequestFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.host->checkoutURL_ = "http://127.0.0.1:9/soap/checkout";
        env.host->sessionId_ = bytes("session-1");
        model->host = env.host;
        model->order_ = std::make_shared<types_Order>();
        model->order_->addPosition(std::make_shared<types_ArticlePosition>());
        model->device_ = std::make_shared<types_Device>();
        model->checkoutId_ = bytes("checkout-7");
        model->addressId_ = bytes("address-3");
        model->methodId_ = bytes("method-2");
        model->date_ = platform::Date(1800000000);
        model->voucher_ = "SPRING";
        for (const char* comment : {"first remark", "second remark"}) {
            auto c = std::make_shared<types_OrderComment>();
            c->setText(std::string(comment));
            model->comments_.push_back(c);
        }
    }
    static SoapData bytes(const std::string& s) { return SoapData(s.begin(), s.end()); }

    std::map<std::string, std::string> delivery() { return fieldsOf(*GetDeliveryInformationLoader({}, model).requestMessage(*model)); }
    std::map<std::string, std::string> summary() { return fieldsOf(*GetSummaryLoader({}, model).requestMessage(*model)); }
    std::map<std::string, std::string> order() { return fieldsOf(*PlaceOrderLoader({}, model).requestMessage(*model)); }

    LoaderEnvironment env;
    std::shared_ptr<FakeCheckoutModel> model = std::make_shared<FakeCheckoutModel>();
};

}  // namespace

TEST_F(CheckoutRequestFieldsTest, EveryFieldOfEveryRequest) {
    // "x": the request has no such field.
    struct Row {
        const char* field;
        const char* delivery;
        const char* summary;
        const char* order;
    } rows[] = {
        {"sessionId", "session-1", "session-1", "session-1"},
        {"requestContext", "CH/de", "CH/de", "CH/de"},
        {"order", "x", "1 positions", "1 positions"},
        {"deliveryMethodId", "x", "method-2", "method-2"},
        {"deliveryAddressId", "x", "address-3", "address-3"},
        {"deliveryDate", "x", "1800000000", "1800000000"},
        {"reference", "x", "first remark", "first remark"},  // the first comment only
        {"partDelivery", "x", "false", "false"},             // sent even when not chosen
        {"voucher", "x", "SPRING", "SPRING"},
        {"device", "x", "device", "device"},
        {"checkoutId", "x", "-", "checkout-7"},  // a summary carries one only for a pending order
    };
    auto requests = std::map<std::string, std::map<std::string, std::string>>{
        {"getDeliveryInformation", delivery()}, {"getSummary", summary()}, {"placeOrder", order()}};
    for (const auto& row : rows) {
        for (auto [name, expected] : {std::pair{"getDeliveryInformation", row.delivery}, {"getSummary", row.summary},
                                      {"placeOrder", row.order}}) {
            const auto& fields = requests[name];
            auto found = fields.find(row.field);
            EXPECT_EQ(found == fields.end() ? std::string("x") : found->second, expected) << name << " " << row.field;
        }
    }
    for (const auto& [name, fields] : requests) {
        size_t expectedCount = 0;
        for (const auto& row : rows) {
            const char* value = name == "getDeliveryInformation" ? row.delivery : name == "getSummary" ? row.summary : row.order;
            if (std::string(value) != "x") ++expectedCount;
        }
        EXPECT_EQ(fields.size(), expectedCount) << name << ": a field the table does not know";
    }
}

// What changes with the model: no comments, part delivery chosen, no summary yet, a new session after a
// re-login; each read when the request is built.
TEST_F(CheckoutRequestFieldsTest, FieldsFollowTheModelWhenTheRequestIsBuilt) {
    struct Case {
        const char* name;
        std::function<void(FakeCheckoutModel&, FakeHost&)> change;
        const char* field;
        const char* summary;
        const char* order;
    } cases[] = {
        {"no comments: no reference", [](auto& m, auto&) { m.comments_.clear(); }, "reference", "-", "-"},
        {"part delivery chosen", [](auto& m, auto&) { m.partDelivery_ = true; }, "partDelivery", "true", "true"},
        {"no summary yet: no checkout id", [](auto& m, auto&) { m.checkoutId_.reset(); }, "checkoutId", "-", "-"},
        {"an order of this basket may have been placed: the summary goes on with its checkout",
         [](auto& m, auto&) { m.pendingCheckoutId_ = SoapData{'p', '9'}; }, "checkoutId", "p9", "checkout-7"},
        {"new session", [](auto&, auto& h) { h.sessionId_ = SoapData{'s', '2'}; }, "sessionId", "s2", "s2"},
        {"no voucher", [](auto& m, auto&) { m.voucher_.reset(); }, "voucher", "-", "-"},
    };
    for (const auto& c : cases) {
        SetUp();
        c.change(*model, *env.host);
        auto s = summary(), o = order();
        EXPECT_EQ(s.contains(c.field) ? s[c.field] : "x", c.summary) << c.name;
        EXPECT_EQ(o.contains(c.field) ? o[c.field] : "x", c.order) << c.name;
        if (std::string(c.field) == "sessionId") {
            EXPECT_EQ(delivery()["sessionId"], "s2") << c.name;
        }
    }
}

// The user switched to another shop while a checkout call of the first was out (or about to be repeated after a
// re-login): the call goes on as the first shop's, to its address and in its context, with the re-login to
// that shop too. Built in the second shop's context, the first shop's basket would be priced, or ordered, in
// the other shop.
TEST_F(CheckoutRequestFieldsTest, ACallMadeBeforeAShopSwitchStaysTheFirstShops) {
    env.host->loginURL_ = "http://127.0.0.1:9/soap/login";
    env.host->username_ = "demo";
    env.host->password_ = "demo-pass";
    auto domainOf = [](const auto& message) {
        auto context = message->requestContext();
        return context && context->domainId() ? int64_t(*context->domainId()) : -1;
    };
    GetDeliveryInformationLoader delivery({}, model);
    GetSummaryLoader summary({}, model);
    PlaceOrderLoader order({}, model);
    auto wrapped = GetSummaryLoader::wrappedLoaderWithResponseHandler({}, model);
    env.host->shopId_ = 2;
    env.host->checkoutURL_ = "http://127.0.0.1:9/shop2/checkout";
    env.host->loginURL_ = "http://127.0.0.1:9/shop2/login";
    EXPECT_EQ(domainOf(delivery.requestMessage(*model)), 1);
    EXPECT_EQ(domainOf(summary.requestMessage(*model)), 1);
    EXPECT_EQ(domainOf(order.requestMessage(*model)), 1);
    EXPECT_EQ(summary.url(), "http://127.0.0.1:9/soap/checkout");
    auto again = std::dynamic_pointer_cast<GetSummaryLoader>(wrapped->mainLoader());
    auto reLogin = std::dynamic_pointer_cast<LoginRequestLoader>(wrapped->errorLoader());
    ASSERT_TRUE(again && reLogin);
    EXPECT_EQ(domainOf(again->requestMessage(*model)), 1);
    EXPECT_EQ(again->url(), "http://127.0.0.1:9/soap/checkout");
    EXPECT_EQ(reLogin->shopId(), 1u);
    EXPECT_EQ(reLogin->url(), "http://127.0.0.1:9/soap/login");
    // A call made after the switch is the second shop's.
    EXPECT_EQ(domainOf(GetSummaryLoader({}, model).requestMessage(*model)), 2);
}

// Whether a placeOrder that failed may have been placed: only a refusal by the shop or a request that never
// reached it says no; a fault of the shop's own side (Server, Receiver) may come after it placed the order. Only the refusal is the shop's answer about the order (a refused session is not), and
// only it may clear the record of an earlier send under the same checkout id.
TEST(PlaceOrderOutcomeTest, OnlyARefusalOrARequestThatNeverLeftIsKnownNotPlaced) {
    using platform::HttpErrorCode;
    auto http = [](HttpErrorCode code) { return platform::makeError(platform::kHttpErrorDomain, long(code), "x"); };
    // A fault as the binding makes it: its code and, when there is one, the name of the detail's exception.
    auto fault = [](const char* code, const char* exception) {
        platform::Value::Dictionary info{{"faultcode", platform::Value(code)}, {"faultstring", platform::Value("x")}};
        if (*exception) info["detail"] = platform::Value(exception);
        return platform::makeError(kSoapFaultErrorDomain, kSoapFaultErrorCode, "x", platform::Value(std::move(info)));
    };
    auto sessionRefused = platform::makeError(
        kSoapFaultErrorDomain, kSoapFaultErrorCode, {},
        platform::Value(platform::Value::Dictionary{{"detail", platform::Value("authenticationException")}}));
    struct Case {
        const char* name;
        platform::ErrorPtr error;
        bool unknown;
        bool refusal;
    } cases[] = {
        {"cancelled while running", nullptr, true, false},
        {"the shop's fault", platform::makeError(kSoapFaultErrorDomain, 0, "refused"), false, true},
        {"a client fault", fault("soap:Client", "requestException"), false, true},
        {"a changed order (client)", fault("soap:Client", "modelChangedException"), false, true},
        {"a server fault (1.1)", fault("soap:Server", "demoFaultException"), true, false},
        {"a server time-out (1.1 sub-code)", fault("Server.Timeout", ""), true, false},
        {"a receiver fault (1.2)", fault("env:Receiver", "demoFaultException"), true, false},
        {"a sender fault (1.2)", fault("env:Sender", ""), false, true},
        {"a changed order sent as a server fault", fault("soap:Server", "modelChangedException"), false, true},
        {"a code that only begins like the server's", fault("soap:ServerBusyRefusal", ""), false, true},
        {"the session refused", sessionRefused, false, false},
        {"cannot connect", http(HttpErrorCode::CannotConnect), false, false},
        {"no such host", http(HttpErrorCode::HostNotFound), false, false},
        {"bad address", http(HttpErrorCode::BadUrl), false, false},
        {"TLS failed", http(HttpErrorCode::SecureConnectionFailed), false, false},
        {"timed out", http(HttpErrorCode::TimedOut), true, false},
        {"connection lost", http(HttpErrorCode::ConnectionLost), true, false},
        {"an answer of no HTTP", http(HttpErrorCode::BadResponse), true, false},
        {"answer cut (unreadable XML)", platform::makeError(kCheckoutServiceDescription.xmlErrorDomain, kBadReplyXmlCode, "x"), true, false},
        {"HTTP 400", platform::makeError(kCheckoutServiceDescription.httpErrorDomain, 400, "x"), false, false},
        {"HTTP 502", platform::makeError(kCheckoutServiceDescription.httpErrorDomain, 502, "x"), true, false},
        {"redirect 307 (not followed)", platform::makeError(kCheckoutServiceDescription.httpErrorDomain, 307, "x"), true, false},
        {"HTML page with status 200", platform::makeError(kCheckoutServiceDescription.httpErrorDomain, kUnexpectedMimeTypeCode, "x"), true, false},
        {"answer without the order", loaderError(kLoaderErrorResult), true, false},
        {"no model: never sent", loaderError(kLoaderErrorParameters), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaceOrderLoader::outcomeIsUnknown(c.error), c.unknown) << c.name;
        EXPECT_EQ(PlaceOrderLoader::isRefusalByTheShop(c.error), c.refusal) << c.name;
    }
}

// A fault code is a qualified name, and white space around it is no part of it: a server that writes its XML
// indented sends "<faultcode>\n  soap:Server\n</faultcode>". Read with that white space, its failure of its own
// side, which may come after it placed the order, was taken for a refusal of the order, and the record of the
// order was cleared as never placed.
TEST(PlaceOrderOutcomeTest, AFaultCodeWithWhiteSpaceAroundItIsReadAsTheCode) {
    struct Case {
        const char* name;
        std::string fault;
        bool unknown;
        bool refusal;
    } cases[] = {
        {"1.1 server, indented",
         "<s:Fault xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><faultcode>\n    s:Server\n  </faultcode>"
         "<faultstring>Busy</faultstring></s:Fault>",
         true, false},
        {"1.1 client, padded",
         "<s:Fault xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><faultcode> s:Client\t</faultcode>"
         "<faultstring>No</faultstring></s:Fault>",
         false, true},
        {"1.2 receiver, indented",
         "<e:Fault xmlns:e='http://www.w3.org/2003/05/soap-envelope'><e:Code><e:Value>\n  e:Receiver\n</e:Value>"
         "</e:Code><e:Reason><e:Text xml:lang='en'>Busy</e:Text></e:Reason></e:Fault>",
         true, false},
    };
    for (const auto& c : cases) {
        auto doc = platform::XmlDocument::parse(c.fault);
        ASSERT_TRUE(doc) << c.name;
        auto fault = SOAPFault::deserializeNode(doc->root());
        ASSERT_TRUE(fault) << c.name;
        auto error = errorFromSOAPFault(fault.get());
        EXPECT_EQ(PlaceOrderLoader::outcomeIsUnknown(error), c.unknown) << c.name;
        EXPECT_EQ(PlaceOrderLoader::isRefusalByTheShop(error), c.refusal) << c.name;
    }
}
