/*
 * Checks what the client writes about its device and login, and that the demo server's shop list
 * can be read by the client. The device tests fix the profile and network address, build an
 * RDevice, and search the login envelope that loginEnvelope() serializes from it. The message test
 * passes several elements to the same serializer at once. The last test goes the other way,
 * reading a binary record field by field until nothing is left.
 */
#include <gtest/gtest.h>
#include "DemoShops.h"
#include "foundation/ZDRDevice.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "platform/DeviceProfile.h"
#include "webservice/LoginBinding.h"
#include "webservice/RDevice.h"

using namespace webservice;

namespace {

// Makes a profile current for one scope. The destructor goes back to the default, not to a profile
// set before, so guards should not be nested.
struct ProfileGuard {
    explicit ProfileGuard(const platform::DeviceProfile& p) { platform::DeviceProfile::setCurrent(p); }
    ~ProfileGuard() { platform::DeviceProfile::resetCurrent(); }
};

// The login envelope that carries this device description.
std::string loginEnvelope(const RDevice& device) {
    auto login = std::make_shared<LoginService_login>();
    login->setUsername("demo");
    login->setDevice(device.soapDevice());
    return LoginBinding_envelope::sharedInstance().serializedFormUsingHeaderElements({}, {{"login", login}});
}

}  // namespace

TEST(RDevice, TheLoginCarriesTheDeviceKindAndFacts) {
    // Replaces the machine's real interfaces with one fixed address, so the expected ipAddress is
    // the same everywhere. The setting is process-wide and is undone at the end of the test.
    ZDRDeviceHardware::setInterfaceLister([] {
        return std::vector<ZDRDeviceHardware::InterfaceAddress>{{"en0", true, "192.168.1.20"}};
    });
    struct Case {
        platform::DeviceProfile profile;
        const char* type;
    };
    auto tablet = platform::DeviceProfile::tablet();
    tablet.systemVersion = "17.2.1";
    auto phone = platform::DeviceProfile::phone();
    phone.systemVersion = "6.1";
    for (const auto& c : {Case{tablet, "TABLET"}, Case{phone, "SMARTPHONE"}}) {
        SCOPED_TRACE(c.type);
        ProfileGuard guard(c.profile);
        // Created while the guard's profile is current, since its facts are expected to come from
        // that profile.
        RDevice device;
        EXPECT_EQ(device.platform(), "IOS");
        EXPECT_EQ(device.manufacturer(), "Apple");
        EXPECT_EQ(device.ipAddress(), "192.168.1.20");
        std::string xml = loginEnvelope(device);
        // The number gives minor and patch two digits each: 17.2.1 becomes 17 02 01, or 170201,
        // and 6.1 with no patch becomes 6 01 00, or 60100.
        std::string version = c.profile.systemVersion == "6.1" ? "60100" : "170201";
        // Searching for one unbroken string checks the order of the attributes as well as their
        // values.
        EXPECT_NE(xml.find("<LoginService:device platform=\"IOS\" type=\"" + std::string(c.type) + "\" osName=\"" +
                           c.profile.systemName + "\" osVersion=\"" + c.profile.systemVersion + "\" osVersionNumber=\"" +
                           version + "\" manufacturer=\"Apple\" model=\"" + c.profile.model + "\""),
                  std::string::npos)
            << xml;
        EXPECT_NE(xml.find("ipAddress=\"192.168.1.20\""), std::string::npos);
        EXPECT_NE(device.description().find(" type=" + std::string(c.type) + " ipAddress=192.168.1.20"), std::string::npos);
    }
    ZDRDeviceHardware::setInterfaceLister({});
}

// A name the message type does not know maps to 0, and a 0 attribute is not written, so the server
// sees no value rather than a wrong one.
TEST(RDevice, AnUnknownPlatformOrTypeIsLeftOut) {
    RDevice device;
    device.setPlatform("WINDOWS");
    device.setType("WATCH");
    auto soap = device.soapDevice();
    EXPECT_EQ(soap->platform(), 0);
    EXPECT_EQ(soap->type(), 0);
    std::string xml = loginEnvelope(device);
    EXPECT_EQ(xml.find("platform="), std::string::npos);
    // The leading space limits the match to an attribute named exactly type; something like
    // xsi:type would not count.
    EXPECT_EQ(xml.find(" type="), std::string::npos);
    device.setPlatform("ANDROID");
    // The name is mapped anew at each soapDevice() call, so the earlier unknown platform leaves no
    // trace.
    EXPECT_EQ(device.soapDevice()->platform(), 2);
}

TEST(LoginServiceMessages, TheFourMessagesWriteTheirElementsInOrderAndOnlyWhenSet) {
    auto login = std::make_shared<LoginService_login>();
    // Empty is not the same as unset: the empty user name appears as <LoginService:username/>,
    // while the device, never set here, must not appear at all.
    login->setUsername("");
    login->setPassword("a&b");
    auto context = std::make_shared<types_RequestContext>();
    context->setDomainId(1);
    login->setRequestContext(context);
    auto logout = std::make_shared<LoginService_logout>();
    // Binary ids travel as Base64: the bytes 1, 2, 3 become AQID.
    logout->setSessionId(SoapData{1, 2, 3});
    std::string xml = LoginBinding_envelope::sharedInstance().serializedFormUsingHeaderElements(
        {}, {{"login", login}, {"logout", logout}, {"logoutResponse", std::make_shared<LoginService_logoutResponse>()}});
    EXPECT_NE(xml.find("<LoginService:login>\n      <LoginService:username/>\n"
                       "      <LoginService:password>a&amp;b</LoginService:password>\n"
                       "      <LoginService:requestContext domainId=\"1\"/>\n    </LoginService:login>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<LoginService:logout>\n      <LoginService:sessionId>AQID</LoginService:sessionId>"), std::string::npos);
    EXPECT_NE(xml.find("<LoginService:logoutResponse/>"), std::string::npos);
    // The empty header list passed above must produce no Header element, not an empty one.
    EXPECT_EQ(xml.find("Header"), std::string::npos);
}

// The shops list is read back with the client's record reader, not with the server's writer.
TEST(DemoShops, TheShopConfigurationsRecordReadsBack) {
    std::vector<demo::DemoShop> shops = demo::builtInShops();
    // The two added shops cover the edges: empty strings with no configuration, then a name of 302
    // bytes. A one-byte length holds at most 255, so the name is expected back as 255 x's. The
    // repeated id 2 must stay a separate entry.
    shops.push_back({7, 1, "", "", "shared", std::nullopt});
    shops.push_back({2, 0, "FR", "fr", std::string(300, 'x') + "\xC3\xA9", std::string("frShop")});
    std::string record = demo::shopConfigurationsRecord(shops);
    ZDRInMemoryBuffer buffer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(record.data()), record.size()));
    // The leading byte counts the shops, two built in and two added. A wrong count would shift
    // every later read, so the test stops here.
    ASSERT_EQ(buffer.readByte(), 4);
    struct Expected {
        int32_t id;
        uint8_t type;
        std::string country, language, name;
        std::optional<std::string> config;
    };
    const Expected expected[] = {{1, 0, "DE", "de", "Demo-Shop", "demoShop"},
                                 {2, 0, "CH", "fr", "Boutique de démonstration", "demoShopSwiss"},
                                 {7, 1, "", "", "shared", std::nullopt},
                                 {2, 0, "FR", "fr", std::string(255, 'x'), "frShop"}};
    for (const auto& e : expected) {
        EXPECT_EQ(buffer.readInt(), e.id);
        EXPECT_EQ(buffer.readByte(), e.type);
        EXPECT_EQ(buffer.copy1BString(), e.country);
        EXPECT_EQ(buffer.copy1BString(), e.language);
        EXPECT_EQ(buffer.copy1BString(), e.name);
        bool has = buffer.readBOOL();
        EXPECT_EQ(has, e.config.has_value());
        // The string follows only when the flag is true; reading it regardless would eat the start
        // of the next shop.
        if (has) {
            EXPECT_EQ(buffer.copy1BString(), *e.config);
        }
    }
    // Bytes left over would mean that the writer and the reader disagree about the layout.
    EXPECT_EQ(buffer.length(), 0u);
}
