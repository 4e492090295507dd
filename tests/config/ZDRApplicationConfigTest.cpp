/*
 * Checks how the application configuration turns an XML text and a running-environment value into
 * service addresses, and what it answers when the text cannot be loaded. Most tests put both
 * inputs into a Source, whose make() builds a configuration that calls back into that same Source;
 * a getter or updateLocalConfig() then triggers the read. Changing the Source's text between
 * getters therefore plays a file that appears or is repaired, and its read counter shows whether
 * the configuration loaded again or answered from what it holds. Other tests parse a buffer
 * directly or go through the process-wide main bundle path.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "ConfigTestSupport.h"
#include "config/ZDRApplicationConfig.h"
#include "platform/Bundle.h"
#include "support/LogCapture.h"

using namespace config;

namespace {

// The order is part of the tests: shop modes run from 1 to 5 and mode n belongs to entry n - 1, so
// mode 4 is "acceptance". Reordering the names breaks the lookup by number below.
const char* const kEnvironments[] = {"local", "test", "integration", "acceptance", "production"};

// Each environment's addresses contain its own name, so a getter's answer shows which element it
// came from. Only two of the addresses are written, which leaves the others to be tested as
// absent.
std::string fileWithEveryEnvironment() {
    std::string text = "<application shopConfig=\"start\" shopMode=\"local\" crashReportIdentifier=\"abc\">";
    for (const char* env : kEnvironments)
        text += std::string("<") + env + "><syncurl>http://x/" + env + "/sync?</syncurl><resourceurl>http://x/" + env +
                "/res?a=1&amp;b=2</resourceurl></" + env + ">";
    return text + "</application>";
}

// A configuration over a file text and a "RunningEnvironment" value, counting the file reads.
struct Source {
    // No value plays a missing file, while an empty string plays a file that is there but has
    // nothing in it; the two give different error codes.
    std::optional<std::string> text;
    // No value means the key itself is absent, as distinct from a key with an empty value.
    std::optional<std::string> environment;
    int reads = 0;
    // Both callbacks hold a pointer to this Source, so it must outlive the configuration and must
    // not be moved or copied in its place. In return, a later change of text is seen at the next
    // read.
    std::unique_ptr<ZDRApplicationConfig> make() {
        return std::make_unique<ZDRApplicationConfig>([this] { ++reads; return text; }, [this] { return environment; });
    }
};

TEST(ZDRApplicationConfigTest, RunningEnvironmentChoosesTheEnvironment) {
    // The start of the value decides, in capitals: "INTxyz" still gives 3, but "acceptance" in
    // small letters is not recognised and gives 5, production, like an empty or absent value.
    const std::pair<std::optional<std::string>, int> cases[] = {
        {"LOCAL", 1}, {"DEVELOPMENT", 2}, {"INTxyz", 3}, {"ACC", 4},
        {"acceptance", 5}, {"PROD", 5}, {"", 5}, {std::nullopt, 5}};
    for (auto& [value, number] : cases) {
        Source source{fileWithEveryEnvironment(), value};
        auto config = source.make();
        SCOPED_TRACE(value.value_or("(no key)"));
        EXPECT_EQ(config->shopModeFromEnvironment(), number);
        // Modes count from 1 and the array from 0: "INTxyz" gives mode 3, index 2, "integration".
        std::string env = kEnvironments[number - 1];
        EXPECT_EQ(config->syncurl(), "http://x/" + env + "/sync?");
        EXPECT_EQ(config->resourceurl(), "http://x/" + env + "/res?a=1&b=2");
        // The file's own "shopMode" does not override the Info.plist's choice.
        EXPECT_EQ(config->shopMode(), number);
        EXPECT_EQ(config->fallbackShopConfig(), "start");
        EXPECT_EQ(config->crashReportIdentifier(), "abc");
        EXPECT_FALSE(config->checkouturl());
        // One load serves the getters above, and asking for the absent checkouturl did not cause
        // another read.
        EXPECT_EQ(source.reads, 1);
    }
}

TEST(ZDRApplicationConfigTest, AbsentAndEmptyUrlsAreNone) {
    // Three ways to have no address are covered: an element with no text, a self-closed one, and
    // livebookurl, which is not written at all. The comment and the unknown element must not
    // disturb their neighbours.
    Source source{R"(<application><production><syncurl>http://s</syncurl><loginurl></loginurl><checkouturl/>
        <!-- comment --><addressurl>  http://a  </addressurl><unknown>u</unknown></production></application>)", std::nullopt};
    auto config = source.make();
    EXPECT_EQ(config->syncurl(), "http://s");
    EXPECT_FALSE(config->loginurl());
    EXPECT_FALSE(config->checkouturl());
    EXPECT_FALSE(config->livebookurl());
    EXPECT_FALSE(config->fallbackShopConfig());
    // Blanks around an address are kept as written.
    EXPECT_EQ(config->addressurl(), "  http://a  ");
}

// An address written without its scheme would be sent by the HTTP client's guess, in the clear to whatever host
// the text names; it reads as absent (the call needing it fails) and the log names the element.
TEST(ZDRApplicationConfigTest, AnAddressWithoutSchemeIsAbsent) {
    // The scheme must open the address, after leading white space, in capitals or not. A "://"
    // further on does not count, as in the "next=" parameter, nor does the colon before a port, as
    // in "localhost:8090".
    const std::pair<const char*, bool> cases[] = {
        {"https://shop.example/soap/login", true},
        {"HTTP://127.0.0.1:8090/soap/login", true},
        {"\n  https://shop.example/soap/login\n", true},
        {"shop.example/soap/login", false},
        {"127.0.0.1:8090/soap/login", false},
        {"localhost:8090/soap/login", false},
        {"//shop.example/soap/login", false},
        {"://shop.example/soap/login", false},
        {"shop.example/login?next=https://other.example", false},
        {"   ", false},
    };
    for (auto& [url, kept] : cases) {
        SCOPED_TRACE(url);
        // A new capture for each case, in place before the load, keeps one case's refusal from
        // answering for the next.
        testsupport::LogCapture log;
        Source source{std::string("<application><production><loginurl>") + url +
                          "</loginurl><checkouturl>https://shop.example/soap/checkout</checkouturl></production>"
                          "</application>",
                      std::nullopt};
        auto config = source.make();
        // A dropped address is not a load error: updateLocalConfig() returns no error and the rest
        // of the file is in use.
        EXPECT_FALSE(config->updateLocalConfig());
        // A kept address comes back unchanged, including the line breaks around the third one.
        EXPECT_EQ(config->loginurl(), kept ? std::optional<std::string>(url) : std::nullopt);
        EXPECT_EQ(log.contains("loginurl has no scheme"), !kept);
        // The other addresses are read as ever.
        EXPECT_EQ(config->checkouturl(), "https://shop.example/soap/checkout");
    }
}

TEST(ZDRApplicationConfigTest, FailedLoadIsRetriedOnEveryGetter) {
    // The environment is PRODUCTION throughout, so a file holding just <local> has nothing to
    // offer. The cut-off root and the document type declaration both count as not XML.
    const std::pair<std::optional<std::string>, long> cases[] = {
        {std::nullopt, kApplicationConfigFileMissing},
        {"", kApplicationConfigFileUnreadable},
        {"<application>", kApplicationConfigNotXml},
        {"<!DOCTYPE application SYSTEM \"a.dtd\"><application/>", kApplicationConfigNotXml},
        {"<application><local><syncurl>http://s</syncurl></local></application>", kApplicationConfigNoEnvironment},
        // The environment in use has an xsi:type of no suitable type: it is empty, so there is none.
        {"<application xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><production xsi:type=\"Nothing\"/>"
         "</application>", kApplicationConfigNoEnvironment},
        {"<application xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<production xsi:type=\"ZDRApplicationConfiguration_local\"><syncurl>http://s</syncurl></production>"
         "</application>", kApplicationConfigNoEnvironment},
    };
    for (auto& [text, code] : cases) {
        Source source{text, "PRODUCTION"};
        auto config = source.make();
        SCOPED_TRACE(text.value_or("(no file)"));
        testsupport::LogCapture log;
        auto error = config->updateLocalConfig();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), code);
        EXPECT_FALSE(config->syncurl());
        EXPECT_FALSE(config->fallbackShopConfig());
        EXPECT_FALSE(config->isLoaded());
        // One read each for updateLocalConfig(), syncurl() and fallbackShopConfig(); isLoaded()
        // only reports and does not try a load.
        EXPECT_EQ(source.reads, 3);
        // Said once, not again at every getter (each request asks for its address) while it stays the same.
        size_t said = 0;
        for (const auto& line : log.lines()) said += line.find("application configuration not loaded") != std::string::npos;
        EXPECT_EQ(said, 1u);
    }
    // Once the file is there, the next getter loads it, and later ones do not read it again.
    Source source{std::nullopt, std::nullopt};
    // The configuration stays the same from here on while the text behind it changes.
    auto config = source.make();
    testsupport::LogCapture log;
    EXPECT_FALSE(config->syncurl());
    source.text = "<application>";  // another failure is said too
    EXPECT_FALSE(config->syncurl());
    EXPECT_TRUE(log.contains("no readable"));
    EXPECT_TRUE(log.contains("ZDRApplicationConfig.xml\": "));
    source.text = "<application><production><syncurl>http://s</syncurl></production></application>";
    EXPECT_EQ(config->syncurl(), "http://s");
    EXPECT_EQ(config->syncurl(), "http://s");
    // Two failed reads and the one that succeeded; the fourth syncurl() was answered without
    // reading.
    EXPECT_EQ(source.reads, 3);
}

// An xsi:type that cannot be resolved leaves that value empty and the rest of the file is read: a typo under an
// environment not in use costs nothing.
TEST(ZDRApplicationConfigTest, UnresolvableTypeLeavesOnlyThatValueEmpty) {
    // Only the xsi prefix is declared, so "xsd:string" and "q:x" in the cases below use prefixes
    // the document does not bind.
    const std::string xsi = " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    struct Case {
        const char* what;
        std::string text;
        // The expected answers; no value marks the address whose own element carries the xsi:type.
        std::optional<std::string> syncurl, checkouturl;
    } cases[] = {
        {"unknown type on an environment not in use",
         "<application" + xsi + " shopConfig=\"demo\"><test xsi:type=\"Nothing\"><syncurl>http://t</syncurl></test>"
         "<production><syncurl>http://s</syncurl><checkouturl>http://c</checkouturl></production></application>", "http://s", "http://c"},
        {"unsuitable type on an environment not in use",
         "<application" + xsi + " shopConfig=\"demo\"><local xsi:type=\"ZDRApplicationConfiguration_application\"/>"
         "<production><syncurl>http://s</syncurl><checkouturl>http://c</checkouturl></production></application>", "http://s", "http://c"},
        {"a typed URL element",
         "<application" + xsi + " shopConfig=\"demo\"><production><syncurl xsi:type=\"xsd:string\">http://s</syncurl>"
         "<checkouturl>http://c</checkouturl></production></application>", std::nullopt, "http://c"},
        {"an undeclared prefix on a URL element",
         "<application" + xsi + " shopConfig=\"demo\"><production><syncurl>http://s</syncurl>"
         "<checkouturl xsi:type=\"q:x\">http://c</checkouturl></production></application>", "http://s", std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With production in use, the bad types on <test> and <local> lie outside the chosen
        // environment. The same "Nothing" on <production> itself fails the load, as the retry test
        // shows.
        Source source{c.text, "PRODUCTION"};
        auto config = source.make();
        EXPECT_FALSE(config->updateLocalConfig());
        EXPECT_TRUE(config->isLoaded());
        EXPECT_EQ(config->syncurl(), c.syncurl);
        EXPECT_EQ(config->checkouturl(), c.checkouturl);
        EXPECT_EQ(config->fallbackShopConfig(), "demo");
    }
}

// Another document in the file's place fails the load, named, like a damaged file: taken as loaded, the
// application would start with no address and no start configuration.
TEST(ZDRApplicationConfigTest, AnotherDocumentIsNotLoaded) {
    // Well-formed and with a usable production address, so the root's name alone is the ground for
    // refusal.
    Source source{"<configuration><production><syncurl>http://s</syncurl></production></configuration>", std::nullopt};
    auto config = source.make();
    auto error = config->updateLocalConfig();
    ASSERT_TRUE(error);
    // A name before "::" is looked up among namespaces and types only, so this reaches the
    // namespace although a local variable is also called config.
    EXPECT_EQ(error->code(), config::kApplicationConfigNotApplication);
    EXPECT_NE(error->message().find("\"configuration\", not \"application\""), std::string::npos) << error->message();
    EXPECT_FALSE(config->isLoaded());
    EXPECT_FALSE(config->syncurl());
    EXPECT_FALSE(config->fallbackShopConfig());
}

TEST(ZDRApplicationConfigTest, ParseTakesTheFilesShopModeWhenNoEnvironmentIsGiven) {
    ZDRApplicationConfig config([] { return std::nullopt; }, [] { return std::nullopt; });
    // The 0 stands for no environment given, so the root's shopMode "local" decides, where a
    // missing "RunningEnvironment" key would have chosen production.
    EXPECT_FALSE(config.parseWithBuf(fileWithEveryEnvironment(), 0));
    EXPECT_EQ(config.syncurl(), "http://x/local/sync?");
    ZDRApplicationConfig other([] { return std::nullopt; }, [] { return std::nullopt; });
    // The attribute is matched by case: "Local" does not select the <local/> that is there.
    auto error = other.parseWithBuf("<application shopMode=\"Local\"><local/></application>", 0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kApplicationConfigNoEnvironment);
}

// A file that cannot be opened yields an empty text, not an error of its own.
std::string readDemoFile() {
    std::ifstream in(configtest::demoBundleDir() + "/ZDRApplicationConfig.xml");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ZDRApplicationConfigTest, DemoBundleServesEveryEnvironmentFromTheLoopbackServer) {
    const std::pair<const char*, const char*> cases[] = {{"LOC", "/local"}, {"DEV", "/test"}, {"INT", "/integration"},
                                                         {"ACC", "/acceptance"}, {"PRODUCTION", ""}};
    for (auto& [environment, path] : cases) {
        Source source{readDemoFile(), environment};
        auto config = source.make();
        SCOPED_TRACE(environment);
        std::string base = std::string("http://127.0.0.1:8090") + path;
        EXPECT_EQ(config->syncurl(), base + "/sync?");
        EXPECT_EQ(config->resourceurl(), base + "/resource?");
        EXPECT_EQ(config->checkouturl(), base + "/soap/checkout");
        EXPECT_EQ(config->accounturl(), base + "/soap/account");
        EXPECT_EQ(config->loginurl(), base + "/soap/login");
        EXPECT_EQ(config->addressurl(), base + "/soap/address");
        EXPECT_EQ(config->fallbackShopConfig(), "demoShop");
        EXPECT_EQ(config->crashReportIdentifier(), "6e2b8d0c9f1a7e4b2d6c8a0f3e5b9d17");
    }
}

// A file cut off anywhere gives an error and no service address, and the next getter tries again: a half
// written file never leaves the application with some addresses and not others.
TEST(ZDRApplicationConfigTest, AFileCutAtAnyPointIsNotLoaded) {
    testsupport::LogCapture quiet;  // every cut logs its refusal
    const std::string whole = readDemoFile();
    // The offset just past the closing root tag. A cut there or later loses only what follows the
    // root; one byte earlier the tag lacks its ">" and the load must fail.
    const size_t rootEnd = whole.rfind("</application>") + std::string("</application>").size();
    // Starts at 0, the empty text, and stops before the full size, since that would be no cut.
    for (size_t length = 0; length < whole.size(); ++length) {
        Source source{whole.substr(0, length), "PRODUCTION"};
        auto config = source.make();
        platform::ErrorPtr error = config->updateLocalConfig();
        if (length >= rootEnd) {
            ASSERT_FALSE(error) << length;
            EXPECT_EQ(config->syncurl(), "http://127.0.0.1:8090/sync?");
            continue;
        }
        // ASSERT ends the test at the first bad length instead of reporting a failure for each
        // byte that follows.
        ASSERT_TRUE(error) << "a file cut after " << length << " bytes loaded";
        ASSERT_FALSE(config->isLoaded()) << length;
        ASSERT_FALSE(config->syncurl()) << length;
        ASSERT_FALSE(config->fallbackShopConfig()) << length;
        // The whole file, once there, loads on the next getter.
        source.text = whole;
        ASSERT_EQ(config->syncurl(), "http://127.0.0.1:8090/sync?") << length;
    }
}

TEST(ZDRApplicationConfigTest, LoopbackPortCanBeMoved) {
    Source source{R"(<application><production><syncurl>http://127.0.0.1:8090/sync?</syncurl>
        <loginurl>http://127.0.0.1:8090</loginurl><checkouturl>https://shop.example/soap</checkouturl>
        </production></application>)", std::nullopt};
    auto config = source.make();
    // Only loopback addresses change, and only their port: the path, or the lack of one, stays,
    // and the shop.example address is left alone.
    config->setLoopbackPort(41234);
    EXPECT_EQ(config->syncurl(), "http://127.0.0.1:41234/sync?");
    EXPECT_EQ(config->loginurl(), "http://127.0.0.1:41234");
    EXPECT_EQ(config->checkouturl(), "https://shop.example/soap");
    // Port 0 lifts the replacement, and the 8090 from the file is back, so the earlier move did
    // not overwrite it.
    config->setLoopbackPort(0);
    EXPECT_EQ(config->syncurl(), "http://127.0.0.1:8090/sync?");
}

TEST(ZDRApplicationConfigTest, DefaultReadsTheMainBundle) {
    // The path is process-wide state: it must be set before the default configuration reads, and
    // is reset at the end so that the demo bundle does not stay in place for later tests.
    platform::Bundle::setMainBundlePath(configtest::demoBundleDir());
    ZDRApplicationConfig config;
    // Mode 5 is production, whose demo addresses have no environment segment, hence the plain
    // "/sync?" below.
    EXPECT_EQ(config.shopModeFromEnvironment(), 5);
    EXPECT_EQ(config.syncurl(), "http://127.0.0.1:8090/sync?");
    platform::Bundle::setMainBundlePath("");
}

}  // namespace
