/*
 * Runs the generic project hooks and the customer's subclass over one shared host, mostly side by
 * side, so that a table row shows where their answers part. Errors are built by hand and handed
 * in, and what comes back is a message, a title or a verdict on a named exception. The expected
 * texts depend on the localization's language, which the fixture sets to English and some tests
 * switch to German. Bundle, localization, locale and class registry are process-wide, so the
 * fixture resets what the tests change in them. The basket clean-up works on fakes that record
 * each removal, and the controller factory is tested without the fixture.
 */
#include <gtest/gtest.h>
#include "config/ConfigTestSupport.h"
#include "config/ConfigClasses.h"
#include "custom/CustomClasses.h"
#include "custom/ProjectManagerImpl.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Bundle.h"
#include "platform/ClassRegistry.h"
#include "platform/Locale.h"
#include "webservice/LoaderHost.h"
#include "webservice/SOAPFault.h"

using namespace config;
using configtest::FakeHost;

namespace {

// The text both hooks end at when an error tells them nothing better, a null error included. It
// has to equal the English wording in the demo bundle.
const char* const kNoNetworkEn = "No network connection. Please try again later.";

// Both managers get the same host, so what the host records, such as the codes it was asked to
// word, is the sum of the calls from both.
class ProjectManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Bundle::setMainBundlePath(configtest::demoBundleDir());
        ZDRLocalization::sharedLocalization().setBundle(platform::Bundle::bundleWithPath(configtest::demoBundleDir()));
        ZDRLocalization::sharedLocalization().setLocaleIdentifier("en");
        host_->appConfig = std::make_shared<ZDRApplicationConfig>();
        generic_->setHost(host_);
        customer_->setHost(host_);
    }
    void TearDown() override {
        platform::Bundle::setMainBundlePath("");
        ZDRLocalization::sharedLocalization().setBundle(nullptr);
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::nullopt);
        platform::Locale::resetCurrent();
        // Without this, ProjectManager::make() in a later test would find the customer's class
        // still registered and return it where the generic one is expected.
        platform::ClassRegistry::shared().unregisterClass("ProjectManagerImpl");
    }

    std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
    std::shared_ptr<ProjectManager> generic_ = std::make_shared<ProjectManager>();
    std::shared_ptr<ProjectManager> customer_ = std::make_shared<ProjectManagerImpl>();
};

// A null argument leaves its key out of the dictionary, while an empty string is stored. The
// difference matters to the customer's hook: no "faultstring" gives the missing connection, an
// empty one gives the shop's refusal.
platform::ErrorPtr soapError(const char* detail, const char* faultString) {
    platform::Value::Dictionary info;
    if (detail) info["detail"] = detail;
    if (faultString) info["faultstring"] = faultString;
    return platform::makeError("SOAP", 1, "fault", platform::Value(info));
}

// The generic hook passes on a fault's text for the two exceptions it knows, the customer's hook
// for any of the faults here. The domain is compared exactly: "Synchronizer" with the same code 4
// is not taken for a sync error.
TEST_F(ProjectManagerTest, MessagesOfRequestErrors) {
    struct Case {
        const char* what;
        platform::ErrorPtr error;
        std::string generic, customer;
    } cases[] = {
        {"authentication fault", soapError("authenticationException", "Wrong password"), "Wrong password", "Wrong password"},
        {"model changed fault", soapError("modelChangedException", "Prices changed"), "Prices changed", "Prices changed"},
        {"other fault", soapError("otherException", "Server says no"), kNoNetworkEn, "Server says no"},
        {"fault without text", soapError("authenticationException", nullptr), kNoNetworkEn, kNoNetworkEn},
        {"sync error", platform::makeError("ZDRSynchronizer", 4), "sync text 4", kNoNetworkEn},
        {"other domain", platform::makeError("Synchronizer", 4), kNoNetworkEn, kNoNetworkEn},
        {"no error", nullptr, kNoNetworkEn, kNoNetworkEn},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(generic_->messageFromAsyncLoaderError(c.error.get()), c.generic);
        EXPECT_EQ(customer_->messageFromAsyncLoaderError(c.error.get()), c.customer);
    }
    // All seven errors went through both managers, yet the host was asked once: by the generic
    // hook for the sync error. The customer's hook answers that one without the host.
    EXPECT_EQ(host_->syncMessageCodes, std::vector<long>{4});
}

// A fault whose text is empty or blank (white space of any script) says nothing: the customer's hook names it as
// what it is, the shop refusing the request, rather than an empty alert or a missing connection.
TEST_F(ProjectManagerTest, TheCustomerHookNamesAFaultWithoutText) {
    const char* const kRefusedEn = "The shop refused the request.";
    // The last text is a no-break space, an ideographic space and a zero-width space, each several
    // bytes in UTF-8. A check for ASCII blanks would take them for a message and show an alert
    // that looks empty.
    for (const char* text : {"", " ", "\n\t ", "\u00a0\u3000\u200b"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(customer_->messageFromAsyncLoaderError(soapError("otherException", text).get()), kRefusedEn);
        EXPECT_EQ(customer_->messageFromAsyncLoaderError(soapError(nullptr, text).get()), kRefusedEn);
    }
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("de");
    EXPECT_EQ(customer_->messageFromAsyncLoaderError(soapError("otherException", "").get()),
              "Der Shop hat die Anfrage abgelehnt.");
}

// The loader layer words a fault the hooks say nothing particular about by what the fault was: a refused login
// stays a refused login with the customer's hooks too, a fault of no known kind the shop's refusal.
TEST_F(ProjectManagerTest, TheLoaderLayerStillWordsARefusedLoginWithoutText) {
    // Only the source of the hooks is replaced, so the wording under test is the loader layer's
    // own, with the customer's hooks plugged in.
    class CustomerLoaderHost : public webservice::LoaderHost {
    public:
        std::shared_ptr<ProjectManager> hooks;
        std::shared_ptr<ProjectManager> projectHooks() override { return hooks; }
    } loaderHost;
    loaderHost.hooks = customer_;
    // Unlike soapError(), this builds the error with the loader layer's own domain and code and
    // adds a fault code, so that the layer recognises it as one of its faults.
    auto fault = [](const char* detail, const char* text) {
        platform::Value::Dictionary info{{"faultcode", platform::Value("soap:Client")}, {"faultstring", platform::Value(text)}};
        if (detail) info["detail"] = platform::Value(detail);
        return platform::makeError(webservice::kSoapFaultErrorDomain, webservice::kSoapFaultErrorCode, text,
                                   platform::Value(info));
    };
    // With a blank text the detail decides the wording, and it does so before the customer's
    // general refusal is used. The last case shows the other order: a text that says something
    // wins over both.
    EXPECT_EQ(loaderHost.messageFromAsyncLoaderError(*fault("authenticationException", " ")),
              "Login failed. Please check your user name and password.");
    EXPECT_EQ(loaderHost.messageFromAsyncLoaderError(*fault("otherException", "")), "The shop refused the request.");
    EXPECT_EQ(loaderHost.messageFromAsyncLoaderError(*fault("otherException", "Closed for stocktaking.")),
              "Closed for stocktaking.");
}

// A server that answers in one language only: its fault texts are translated by the shop's language tables.
TEST_F(ProjectManagerTest, FaultTextsInTheShopsLanguage) {
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("de");
    // The server's sentence is itself what is looked up in the language tables, so it must match
    // the entry there to the letter, full stop included.
    auto error = soapError("authenticationException", "Wrong user name or password.");
    EXPECT_EQ(generic_->messageFromAsyncLoaderError(error.get()), "Benutzername oder Passwort ist falsch.");
    EXPECT_EQ(customer_->messageFromAsyncLoaderError(error.get()), "Benutzername oder Passwort ist falsch.");
}

TEST_F(ProjectManagerTest, TitleAndExceptionTest) {
    EXPECT_EQ(generic_->titleFromAsyncLoaderError(nullptr), "Error");
    // The language chosen inside the application decides, not the system's.
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("de");
    EXPECT_EQ(generic_->titleFromAsyncLoaderError(nullptr), "Fehler");

    auto fault = soapError("authenticationException", "x");
    // The name is passed by pointer because null is a case of its own: no name matches no fault,
    // just as no error matches no name.
    std::string name = "authenticationException", other = "modelChangedException";
    EXPECT_TRUE(generic_->asyncLoaderError(fault.get(), &name));
    EXPECT_FALSE(generic_->asyncLoaderError(fault.get(), &other));
    EXPECT_FALSE(generic_->asyncLoaderError(fault.get(), nullptr));
    EXPECT_FALSE(generic_->asyncLoaderError(nullptr, &name));
    // The same detail under another domain is no match, so the check covers the domain as well as
    // the detail.
    auto notSoap = platform::makeError("HTTP", 1, "", platform::Value(platform::Value::Dictionary{{"detail", name}}));
    EXPECT_FALSE(generic_->asyncLoaderError(notSoap.get(), &name));
    EXPECT_EQ(generic_->errorTypeFromAsyncLoaderError(fault.get()), 0);
    EXPECT_EQ(generic_->passwordHashFromString("secret"), "secret");
    EXPECT_FALSE(generic_->deserializeSoapFaultDetails(nullptr));
}

TEST_F(ProjectManagerTest, FallbackLanguageFromTheDeviceLanguage) {
    // Each row holds the locale, the generic answer and the customer's. Only the language part
    // counts, so "de_CH" gives "de". The two know different languages: French is the generic
    // hook's, Swedish and Polish are the customer's, and an unknown one such as Japanese ends at
    // "en" in both.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"fr_FR", "fr", "en"}, {"sv_SE", "en", "sv"}, {"de_CH", "de", "en"}, {"ja_JP", "en", "en"}, {"pl_PL", "en", "pl"}};
    for (auto& [locale, generic, customer] : cases) {
        // The localization stays at "en" throughout, so an answer such as "fr" can only come from
        // the device's locale.
        platform::Locale::setCurrent(platform::Locale(locale));
        EXPECT_EQ(generic_->fallbackLanguage(), generic) << locale;
        EXPECT_EQ(customer_->fallbackLanguage(), customer) << locale;
    }
}

TEST_F(ProjectManagerTest, CrashReportingOnlyWithTheCustomerHooks) {
    EXPECT_FALSE(generic_->crashReportBetaIdentifier());
    EXPECT_FALSE(generic_->crashReportLiveIdentifier());
    // Beta and live share one identifier. It is expected again in the test of the registered
    // class, so a change has to be made in all three places.
    EXPECT_EQ(customer_->crashReportBetaIdentifier(), "6e2b8d0c9f1a7e4b2d6c8a0f3e5b9d17");
    EXPECT_EQ(customer_->crashReportLiveIdentifier(), "6e2b8d0c9f1a7e4b2d6c8a0f3e5b9d17");
    EXPECT_EQ(generic_->fallbackShopConfig(), "demoShop");
    EXPECT_EQ(customer_->fallbackShopConfig(), "demoShop");
}

TEST_F(ProjectManagerTest, TheCustomerClassIsChosenWhenRegistered) {
    // The order is the point here: make() looks the class up at each call, so the same call gives
    // the generic manager before the customer's class is registered and the customer's after it.
    registerConfigClasses();
    EXPECT_TRUE(platform::ClassRegistry::shared().hasClass("ProjectManager"));
    auto manager = ProjectManager::make(host_);
    EXPECT_EQ(manager->className(), "ProjectManager");
    registerCustomClasses();
    manager = ProjectManager::make(host_);
    EXPECT_EQ(manager->className(), "ProjectManagerImpl");
    EXPECT_EQ(manager->crashReportLiveIdentifier(), "6e2b8d0c9f1a7e4b2d6c8a0f3e5b9d17");
    EXPECT_TRUE(platform::ClassRegistry::shared().isSubclass("ProjectManagerImpl", "ProjectManager"));
}

// A basket of article positions (no parts) and list positions (parts).
class FakeBasket : public ProjectBasket {
public:
    // No value marks an article position, which has no parts by nature. An empty list is something
    // else: a list position whose parts are missing, which the clean-up removes.
    std::vector<std::optional<std::vector<ProjectSubPosition>>> positions;
    // The indexes in the order of the calls, each counted in the basket as it was at that moment.
    std::vector<size_t> removed;
    size_t positionCount() const override { return positions.size(); }
    std::optional<std::vector<ProjectSubPosition>> listPositionParts(size_t index) const override {
        return positions.at(index);
    }
    void removeObjectFromPositionsAtIndex(size_t index) override {
        removed.push_back(index);
        // Later positions move down by one, so a caller that walks forward and steps on after a
        // removal would skip the next position.
        positions.erase(positions.begin() + long(index));
    }
};

// Knows every ident except "foreign", which lets a case fail on an unknown part while its numbers
// still add up.
class PartList : public ProjectPartList {
public:
    bool partListContainsIdent(const platform::Value& ident) const override { return ident.toString() != "foreign"; }
};

std::vector<ProjectSubPosition> parts(std::initializer_list<std::pair<const char*, uint32_t>> list) {
    std::vector<ProjectSubPosition> out;
    for (auto& [ident, number] : list) out.push_back({platform::Value(ident), number});
    return out;
}

TEST_F(ProjectManagerTest, ConfiguredPositionsNeedSixKnownParts) {
    host_->partList = std::make_shared<PartList>();
    // The numbers are summed, not the entries counted: 2+2+2 and a single part of 6 both make six
    // and stay, 2+2+3 makes seven and goes. The foreign case also makes six, so only the unknown
    // part can be what removes it.
    struct Case {
        const char* what;
        std::vector<ProjectSubPosition> parts;
        bool stays;
    } cases[] = {
        {"2+2+2", parts({{"a", 2}, {"b", 2}, {"c", 2}}), true},
        {"2+2+3", parts({{"a", 2}, {"b", 2}, {"c", 3}}), false},
        {"one part of 6", parts({{"a", 6}}), true},
        {"no parts", {}, false},
        {"part not in the list", parts({{"a", 3}, {"foreign", 3}}), false},
    };
    for (auto& c : cases) {
        FakeBasket basket;
        // The article position in front must survive in every case, which is why one position is
        // left even when the configured one goes.
        basket.positions = {std::nullopt, c.parts};
        EXPECT_EQ(generic_->removeInvalidPositionsFromBasket(basket), c.stays ? 0u : 1u) << c.what;
        EXPECT_EQ(basket.positions.size(), c.stays ? 2u : 1u) << c.what;
    }

    FakeBasket mixed;
    mixed.positions = {parts({{"a", 1}}), std::nullopt, parts({{"a", 7}})};
    EXPECT_EQ(generic_->removeInvalidPositionsFromBasket(mixed), 2u);
    // Removal runs from the back. Taking out index 2 leaves index 0 where it was, whereas removing
    // 0 first would have moved the last position to 1 and made its index stale.
    EXPECT_EQ(mixed.removed, (std::vector<size_t>{2, 0}));
    ASSERT_EQ(mixed.positions.size(), 1u);
    EXPECT_FALSE(mixed.positions[0]);

    // Without a shop part list no configured position is valid; other positions always are.
    host_->partList.reset();
    // The manager asks its host for the part list at each call, so the reset takes effect at once:
    // a single part of 6, which stayed above, is now removed.
    FakeBasket noList;
    noList.positions = {std::nullopt, parts({{"a", 6}})};
    EXPECT_EQ(generic_->removeInvalidPositionsFromBasket(noList), 1u);
    // An empty basket is worth its own check, since an unsigned index counting down from the size
    // less one would wrap around.
    FakeBasket empty;
    EXPECT_EQ(generic_->removeInvalidPositionsFromBasket(empty), 0u);
}

class FactoryDelegate : public ControllerFactoryDelegate {
public:
    uint32_t rootDepartmentIdForControllerFactory(ControllerFactory&) override { return 17; }
};

TEST(ControllerFactoryTest, AsksItsDelegate) {
    auto delegate = std::make_shared<FactoryDelegate>();
    auto factory = ControllerFactory::make(delegate);
    ASSERT_TRUE(factory->delegate());
    EXPECT_EQ(factory->delegate()->rootDepartmentIdForControllerFactory(*factory), 17u);
    // The factory does not keep its delegate alive. This was the only lasting reference, so
    // delegate() gives null from here on, and a caller has to check it before asking for the
    // department.
    delegate.reset();
    EXPECT_FALSE(factory->delegate());
}

}  // namespace
