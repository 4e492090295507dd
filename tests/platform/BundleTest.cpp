/*
 * Opens a fixture application folder and checks what a bundle reads from it: its property list,
 * its resources, its localisations and its string tables. The preferred languages are process-wide
 * state that steers resource and text lookups, and the main bundle is a second such setting; the
 * fixture class sets the first and puts both back after a test. Tests that need damaged files
 * write them into temporary folders, so the shared fixture stays as it is. Log output is captured
 * where a fallback must also name the file that caused it.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "platform/Bundle.h"
#include "platform/Locale.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace platform;

namespace {
const std::string kFixture = std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/platform/fixtures/TestBundle.app";

class BundleTest : public ::testing::Test {
protected:
    // The bundle member is built before this runs, so the languages must take effect at the time
    // of a lookup and not when the bundle is opened.
    void SetUp() override { Locale::setPreferredLanguages({"de-CH", "en"}); }
    void TearDown() override {
        Locale::setPreferredLanguages({});
        Bundle::setMainBundlePath({});
    }
    Bundle bundle{kFixture};
};
}  // namespace

TEST_F(BundleTest, ReadsInfoPlist) {
    EXPECT_EQ(bundle.bundleIdentifier(), "com.example.fixture");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"), Value("2.1"));
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("UIDeviceFamily").at(1), Value(2));
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("missing").isNone());
    EXPECT_EQ(bundle.developmentLocalization(), "en");
    EXPECT_EQ(bundle.localizations(), (std::vector<std::string>{"German", "de", "en"}));
}

// An empty localisation means the user's preferred languages are tried in turn, while a named one
// is tried with its own language but not with others: help.html is found in en for de-CH users,
// yet asking for fr finds nothing. The rows that climb out with ".." or start at the root must
// give none even where a file exists: "../TestBundle.app/config" with "xml" would lead back to the
// real config.xml.
TEST_F(BundleTest, FindsResourcesInLookupOrder) {
    struct Row {
        const char* name;
        const char* type;
        const char* subdirectory;
        const char* localization;
        const char* expected;  // relative to the bundle, null for none
    } rows[] = {
        {"config", "xml", "", "", "config.xml"},
        {"config.xml", "", "", "", "config.xml"},
        {"config", ".xml", "", "", "config.xml"},
        {"icon", "pdf", "images", "", "images/icon.pdf"},
        {"Localizable", "strings", "", "", "de.lproj/Localizable.strings"},  // preferred de-CH → de
        {"Localizable", "strings", "", "en", "en.lproj/Localizable.strings"},
        {"Localizable", "strings", "", "de_CH", "de.lproj/Localizable.strings"},  // region → its language
        {"help", "html", "", "en_GB", "en.lproj/help.html"},
        {"help", "html", "", "fr_CH", nullptr},
        {"help", "html", "", "", "en.lproj/help.html"},  // no de copy: the next preferred language
        {"help", "html", "", "German", "German.lproj/help.html"},
        {"help", "html", "", "fr", nullptr},
        {"config", "xml", "", "fr", "config.xml"},  // top-level resources serve every localisation
        {"AppData", "bundle", "", "", "AppData.bundle"},
        {"missing", "xml", "", "", nullptr},
        {"../TestBundle.app/config", "xml", "", "", nullptr},
        {"/etc/passwd", "", "", "", nullptr},
        {"config", "xml", "..", "", nullptr},
        {"help", "html", "", "../en", nullptr},
        {"", "xml", "", "", nullptr},
    };
    for (const auto& row : rows) {
        auto path = bundle.pathForResource(row.name, row.type, row.subdirectory, row.localization);
        if (row.expected) {
            EXPECT_EQ(path, kFixture + "/" + row.expected) << row.name << "." << row.type;
        } else {
            // A path found by mistake is printed, which shows which place answered.
            EXPECT_FALSE(path) << row.name << "." << row.type << " -> " << path.value_or("");
        }
    }
}

TEST_F(BundleTest, PreferredLocalizationsFollowTheUsersLanguages) {
    // de-CH has no folder of its own and is served by de; en matches directly. The German folder
    // is not chosen for it.
    EXPECT_EQ(bundle.preferredLocalizations(), (std::vector<std::string>{"de", "en"}));
    Locale::setPreferredLanguages({"fr"});
    EXPECT_EQ(bundle.preferredLocalizations(), (std::vector<std::string>{"en"}));  // the development one
}

// The language is chosen per table, not per key: a key that the de table lacks gives the passed
// value, although the en table has it. An empty value counts as none, and then the key itself is
// returned.
TEST_F(BundleTest, LocalizedStringsFallBackToValueThenKey) {
    EXPECT_EQ(bundle.localizedStringForKey("hello"), "Hallo");
    EXPECT_EQ(bundle.localizedStringForKey("greeting"), "Grüße, %@!");
    EXPECT_EQ(bundle.localizedStringForKey("only.english", "fallback"), "fallback");  // de table lacks it
    EXPECT_EQ(bundle.localizedStringForKey("OK", ""), "OK");
    EXPECT_EQ(bundle.localizedStringForKey("title", "", "Shop"), "Geschäft");  // UTF-16 table
    EXPECT_EQ(bundle.localizedStringForKey("title", "", "Missing"), "title");
    auto english = bundle.stringTable("Localizable", "en");
    ASSERT_TRUE(english);
    EXPECT_EQ(english->at("only.english"), "Only in English");
    EXPECT_EQ(bundle.stringTable("Localizable", "en"), english);  // read once, kept
    // A table asked for by language has no substitute: fr gives nothing, although en is there.
    EXPECT_FALSE(bundle.stringTable("Localizable", "fr"));
}

TEST_F(BundleTest, MainBundleIsSettableAndSubBundlesOpen) {
    Bundle::setMainBundlePath(kFixture);
    EXPECT_EQ(Bundle::main()->bundlePath(), kFixture);
    EXPECT_EQ(Bundle::main(), Bundle::main());
    auto sub = Bundle::bundleWithPath(*Bundle::main()->pathForResource("AppData", "bundle"));
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->pathForResource("seed", "dat", "resources"));
    EXPECT_TRUE(sub->infoDictionary().isDictionary());  // no Info.plist: an empty dictionary
    EXPECT_EQ(sub->infoDictionary().size(), 0u);
    // The path exists but is a file, and only a folder can be opened as a bundle.
    EXPECT_FALSE(Bundle::bundleWithPath(kFixture + "/config.xml"));
    // An empty path drops the setting, so the main bundle is the default one again.
    Bundle::setMainBundlePath({});
    EXPECT_EQ(Bundle::main()->bundlePath(), Bundle::defaultMainBundlePath());
}

TEST_F(BundleTest, BrokenInfoPlistGivesAnEmptyDictionary) {
    testsupport::TempDir tmp("bundle");
    std::filesystem::path dir = tmp.path();
    { std::FILE* f = std::fopen((dir / "Info.plist").c_str(), "w"); std::fputs("<plist><dict><key>a", f); std::fclose(f); }
    // This bundle is not the main one. The log is captured only after it has been read, so the
    // message checked below comes from the main bundle's own read.
    Bundle broken(dir.string());
    EXPECT_TRUE(broken.infoDictionary().isDictionary());
    EXPECT_EQ(broken.bundleIdentifier(), "");
    // As the application's bundle, the missing identifier is named with the file to mend.
    testsupport::LogCapture log;
    Bundle::setMainBundlePath(dir.string());
    EXPECT_EQ(Bundle::main()->bundleIdentifier(), "");
    EXPECT_TRUE(log.contains((dir / "Info.plist").string() + " is missing or damaged")) << ::testing::PrintToString(log.lines());
}

// A language's table emptied (a write cut off, a full disk) or holding only comments counts as damaged: the next
// preferred language's table answers, and the log names the file, instead of every text showing as its key.
TEST_F(BundleTest, AnEmptyStringTableFallsBackToTheNextLanguage) {
    // The damage is done to a copy, because the fixture lies in the source tree and other tests
    // read it.
    testsupport::TempDir dir("shopclient-bundle");
    std::filesystem::copy(kFixture, dir.path(), std::filesystem::copy_options::recursive);
    for (const char* content : {"", "/* nothing yet */\n"}) {
        {
            // The inner block closes the stream, so the content is on disk before the bundle reads
            // it. Truncating makes the first round a file of zero bytes.
            std::ofstream out(std::filesystem::path(dir.path()) / "de.lproj" / "Localizable.strings", std::ios::trunc);
            out << content;
        }
        testsupport::LogCapture log;
        // A new bundle is needed for each content, because a bundle keeps the tables it has read.
        Bundle copy(dir.path());
        // With an intact de table this key is not looked up in en; here the de table is dropped as
        // a whole, so the en text appears.
        EXPECT_EQ(copy.localizedStringForKey("only.english"), "Only in English") << content;
        EXPECT_TRUE(log.contains("de.lproj/Localizable.strings: string table without a single text")) << content;
        std::string error;
        // Read directly, without the fallback to another language, the same file is reported as a
        // failure.
        EXPECT_FALSE(Bundle::readStringTable(dir.path() + "/de.lproj/Localizable.strings", &error)) << content;
    }
}
