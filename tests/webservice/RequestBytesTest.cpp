// Every operation of the login and checkout services sends exactly the bytes it sent when the files under
// tests/webservice/fixtures/requests were written: request line, header fields in their order, envelope. The
// messages are filled with fixed values (the device description included), so any change of the envelope,
// the headers, the SOAP action or the device's message form shows here, byte for byte.
//
// A deliberate change of what goes on the wire rewrites the files: SHOPCLIENT_WRITE_REQUEST_FIXTURES=1 and
// this test once; the diff of the files is then the change to review.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include "RecordingProxy.h"
#include "foundation/ZDRDevice.h"
#include "platform/DeviceProfile.h"
#include "platform/RunLoop.h"
#include "support/BuildPaths.h"
#include "support/RawHttpServer.h"
#include "support/Waiting.h"
#include "webservice/CheckoutBinding.h"
#include "webservice/LoginBinding.h"
#include "webservice/RDevice.h"

namespace requestbytes {

using namespace webservice;

// Hears the end of a call of either service.
struct EndRecorder : LoginBindingResponseDelegate, CheckoutBindingResponseDelegate {
    // Counts ends of calls and ignores what the response holds, because the test compares the
    // request and needs to know just that the call is over.
    int calls = 0;
    void operationCompletedWithResponse(const std::shared_ptr<LoginBindingOperation>&,
                                        const std::shared_ptr<LoginBindingResponse>&) override {
        ++calls;
    }
    void operationCompletedWithResponse(const std::shared_ptr<CheckoutBindingOperation>&,
                                        const std::shared_ptr<CheckoutBindingResponse>&) override {
        ++calls;
    }
};

std::shared_ptr<types_RequestContext> requestContext() {
    auto context = std::make_shared<types_RequestContext>();
    context->setTenantId(3);
    context->setDomainId(41);
    context->setCountryCode("CH");
    context->setLanguageCode("fr");
    return context;
}

std::shared_ptr<types_Device> device() {
    // Takes its facts from the current device profile and interface lister, which SetUp() fixes.
    // It must therefore be called while a test runs, not while static data is being initialized.
    RDevice device;
    device.setApplicationVersion("2.4 118");
    return device.soapDevice();
}

std::shared_ptr<types_Address> address() {
    auto person = std::make_shared<types_NaturalPerson>();  // a derived type: written with its xsi:type
    person->setPrename("Anna");
    // The ampersand, the angle brackets in the street and the accented letters make the fixture
    // cover XML escaping and the encoding of non-ASCII text.
    person->setName("Muster & Söhne");
    auto postal = std::make_shared<types_PostalAddress>();
    postal->setStreet("Rue du <Lac> 5");
    postal->setZip("1200");
    postal->setTown("Genève");
    auto address = std::make_shared<types_Address>();
    // The same two bytes are used as the delivery address id in orderMessage(), so id and address
    // agree within a message.
    address->setId_(SoapData{0xa1, 0x02});
    address->setPerson(person);
    address->setPostalAddress(postal);
    return address;
}

std::shared_ptr<types_Order> order() {
    auto order = std::make_shared<types_Order>();
    for (uint8_t article : {7, 12}) {
        auto position = std::make_shared<types_ArticlePosition>();
        // The article number sits in the last byte of the position id and in the first byte of the
        // article id: 0,0,0,7 against 7,0,0,0. Mixing up the two fields would change the bytes
        // sent.
        position->setId_(SoapData{0, 0, 0, article});
        position->setArticleId(SoapData{article, 0, 0, 0});
        // Article 7 is ordered twice and article 12 once, so exchanged positions or quantities
        // show.
        position->setQuantity(int32_t(article == 7 ? 2 : 1));
        order->addPosition(position);
    }
    return order;
}

// Fills getSummary and placeOrder alike; M needs to offer all the setters used here. A changed
// value alters the fixtures of both operations.
template <class M>
std::shared_ptr<M> orderMessage() {
    auto message = std::make_shared<M>();
    message->setOrder(order());
    message->setDeliveryMethodId(SoapData{2});
    message->setDeliveryAddressId(SoapData{0xa1, 0x02});
    // A fixed moment rather than the current time, as the bytes must be the same on every run.
    message->setDeliveryDate(platform::Date(1'765'800'000.0));
    // Quotation marks and a comma in element text, again to pin down how the serializer treats
    // them.
    message->setReference("Tor 3, \"Laderampe\"");
    message->setPartDelivery(platform::SoapBoolean(true));
    message->setVoucher("DEMO10");
    message->setDevice(device());
    message->setSessionId(SoapData{0x5e, 0x55, 0x10, 0x4e});
    message->setRequestContext(requestContext());
    message->setDeliveryAddress(address());
    message->setCheckoutId(SoapData{0xc4, 0xec});
    return message;
}

// The name does several jobs: it is the fixture's file name, the suffix of the test's name, and
// the key by which the test picks the service path. It has to be unique and made of characters
// that GoogleTest accepts in a test name.
struct Operation {
    const char* name;
    // Starts the call on a binding pointed at the given address.
    std::function<void(const std::string& address, const std::shared_ptr<EndRecorder>& recorder)> start;
};

// GoogleTest finds this by argument-dependent lookup and prints the operation's name in messages;
// without it, it would fall back to dumping the bytes of the struct.
void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

// The messages are built inside the functions, so their contents are made after SetUp() has fixed
// the profile and the address; this array itself is initialized before any test runs. A new entry
// also needs a fixture, and goes to the checkout path unless the test's path choice is extended.
const Operation kOperations[] = {
    {"login",
     [](const std::string& address, const std::shared_ptr<EndRecorder>& r) {
         auto message = std::make_shared<LoginService_login>();
         message->setUsername("demo");
         // The angle brackets must arrive escaped, or the envelope would not be well-formed XML.
         message->setPassword("pass<word>");
         message->setRequestContext(requestContext());
         message->setDevice(device());
         LoginBinding::makeWithAddress(address)->loginAsyncUsingParametersZDR(message, r);
     }},
    {"logout",
     [](const std::string& address, const std::shared_ptr<EndRecorder>& r) {
         auto message = std::make_shared<LoginService_logout>();
         message->setRequestContext(requestContext());
         message->setSessionId(SoapData{0x5e, 0x55, 0x10, 0x4e});
         LoginBinding::makeWithAddress(address)->logoutAsyncUsingParametersZDR(message, r);
     }},
    {"getDeliveryInformation",
     [](const std::string& address, const std::shared_ptr<EndRecorder>& r) {
         auto message = std::make_shared<CheckoutService_getDeliveryInformation>();
         message->setSessionId(SoapData{0x5e, 0x55, 0x10, 0x4e});
         message->setRequestContext(requestContext());
         CheckoutBinding::makeWithAddress(address)->getDeliveryInformationAsyncUsingParametersZDR(message, r);
     }},
    {"getSummary",
     [](const std::string& address, const std::shared_ptr<EndRecorder>& r) {
         CheckoutBinding::makeWithAddress(address)->getSummaryAsyncUsingParametersZDR(
             orderMessage<CheckoutService_getSummary>(), r);
     }},
    {"placeOrder",
     [](const std::string& address, const std::shared_ptr<EndRecorder>& r) {
         CheckoutBinding::makeWithAddress(address)->placeOrderAsyncUsingParametersZDR(
             orderMessage<CheckoutService_placeOrder>(), r);
     }},
    {"ping",
     [](const std::string& address, const std::shared_ptr<EndRecorder>& r) {
         // The one operation without a parameter message: its fixture shows the bare call.
         CheckoutBinding::makeWithAddress(address)->pingAsyncWithDelegate(r);
     }},
};

std::string fixturePath(const std::string& name) {
    // Starts from the source directory, not the working directory, so a rewriting run changes the
    // files in the source tree wherever the test is started.
    return std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/webservice/fixtures/requests/" + name + ".http";
}

// Reads in binary mode so that line endings survive for the byte comparison. A file that cannot be
// opened yields an empty string, which the test reports as a missing fixture.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The proxy's port appears in the Host line; the fixtures say PORT.
std::string withoutPort(std::string raw, int port) {
    const std::string text = "127.0.0.1:" + std::to_string(port);
    for (size_t at = raw.find(text); at != std::string::npos; at = raw.find(text, at))
        raw.replace(at, text.size(), "127.0.0.1:PORT");
    return raw;
}

class RequestBytesTest : public ::testing::TestWithParam<Operation> {
protected:
    // Fixes everything the device description takes from its surroundings. Changing a value here
    // changes the fixture of each operation that sends a device.
    void SetUp() override {
        auto phone = platform::DeviceProfile::phone();
        phone.systemVersion = "16.4.1";
        phone.model = "iPhone14,2";
        platform::DeviceProfile::setCurrent(phone);
        ZDRDeviceHardware::setInterfaceLister([] {
            return std::vector<ZDRDeviceHardware::InterfaceAddress>{{"en0", true, "10.1.2.3"}};
        });
    }
    void TearDown() override {
        // Both settings are process-wide and would otherwise reach later tests in the same
        // program.
        ZDRDeviceHardware::setInterfaceLister({});
        platform::DeviceProfile::resetCurrent();
    }
};

TEST_P(RequestBytesTest, SendsTheBytesOfItsFixture) {
    // The shop answers every call with an empty Body, so that each call ends at once.
    testsupport::RawHttpServer shop([](int fd, const testsupport::RawHttpServer::Request&) {
        testsupport::RawHttpServer::respond(
            fd, 200,
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body/></soap:Envelope>",
            "text/xml");
    });
    // Declared after the shop and so destroyed before it: the proxy joins its relay threads while
    // the server behind it still exists.
    soaptest::RecordingProxy proxy(shop.port());
    const Operation& operation = GetParam();
    auto recorder = std::make_shared<EndRecorder>();
    // Selects by name: login and logout belong to the login service, and any other name goes to
    // the checkout service.
    std::string path = std::string(operation.name) == "login" || std::string(operation.name) == "logout"
                           ? "/soap/login"
                           : "/soap/checkout";
    operation.start("http://127.0.0.1:" + std::to_string(proxy.port()) + path, recorder);
    // The call reports its end through the main run loop, so the loop has to be run here; merely
    // sleeping would not deliver it.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return recorder->calls > 0; }, std::chrono::seconds(20)));
    // The proxy stores a request when its connection is finished, which can be later than the
    // moment the client hears the answer. Reading requests() straight away could find the list
    // empty.
    ASSERT_TRUE(testsupport::eventually([&] { return !proxy.requests().empty(); }));
    std::string sent = withoutPort(proxy.requests().front(), proxy.port());

    if (const char* write = std::getenv("SHOPCLIENT_WRITE_REQUEST_FIXTURES"); write && std::string(write) == "1") {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the skip leaves the test. Skipping keeps a rewriting run from counting as a passed
        // comparison.
        std::ofstream(fixturePath(operation.name), std::ios::binary) << sent;
        GTEST_SKIP() << "wrote " << fixturePath(operation.name);
    }
    std::string expected = readFile(fixturePath(operation.name));
    // Stops before the comparison, so that a missing or empty fixture is named as such and not
    // shown as one large difference.
    ASSERT_FALSE(expected.empty()) << "no fixture " << fixturePath(operation.name);
    EXPECT_EQ(sent, expected);
}

// Runs the test once per entry and names it after the operation, for example
// EveryOperation/RequestBytesTest.SendsTheBytesOfItsFixture/login, so a single operation can be
// selected with a filter.
INSTANTIATE_TEST_SUITE_P(EveryOperation, RequestBytesTest, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) { return std::string(info.param.name); });

}  // namespace requestbytes
