#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRLocalization.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {
class ZDRLocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        put("en.lproj/Localizable.strings", "\"hello\" = \"Hello\";\n\"count\" = \"%@ of %@ (%d)\";\n");
        put("de.lproj/Localizable.strings", "/* German */\n\"hello\" = \"Hallo\";\n");
        put("fr.lproj/Localizable.strings", "\"hello\" = \"Bonjour\";\n");
        put("de.lproj/Checkout.strings", "\"pay\" = \"Bezahlen\";\n");
        put("German.lproj/contact.html", "<p>Kontakt</p>");
        put("fr.lproj/contact.html", "<p>Contact</p>");
        previous_ = platform::log::setSink([](platform::LogLevel, const std::string&) {});
        loc().setBundle(std::make_shared<platform::Bundle>(dir_));
        loc().setLocaleIdentifier(std::nullopt);
    }
    void TearDown() override {
        loc().setBundle(nullptr);
        loc().setLocaleIdentifier(std::nullopt);
        platform::log::setSink(previous_);
    }
    void put(const std::string& name, const std::string& content) {
        fs::create_directories(fs::path(dir_ + "/" + name).parent_path());
        std::ofstream(dir_ + "/" + name) << content;
    }
    static ZDRLocalization& loc() { return ZDRLocalization::sharedLocalization(); }
    testsupport::TempDir tmp_{"zdrlocalization"};
    const std::string dir_ = tmp_.path();
    platform::log::Sink previous_;
};
}  // namespace

TEST_F(ZDRLocalizationTest, LooksUpInTheChosenLanguageWithEnglishFallback) {
    struct Case {
        const char* code;
        const char* key;
        const char* table;
        const char* expected;
    } cases[] = {
        {"de", "hello", "", "Hallo"},
        {"de", "missing.key", "", "missing.key"},
        {"fr", "hello", "", "Bonjour"},
        {"it", "hello", "", "Hello"},  // no it table: the en one
        {"de", "pay", "Checkout", "Bezahlen"},
        {"fr", "pay", "Checkout", "pay"},  // neither fr nor en has that table
    };
    for (const auto& c : cases) {
        loc().setLocaleIdentifier(std::string(c.code));
        EXPECT_EQ(loc().localizedStringForKey(c.key, "ignored value", c.table), c.expected) << c.code << " " << c.key;
    }
}

TEST_F(ZDRLocalizationTest, SwitchingLanguageDropsTheCaches) {
    loc().setLocaleIdentifier(std::string("de"));
    EXPECT_EQ(ZDRLocalizedString("hello"), "Hallo");
    put("de.lproj/Localizable.strings", "\"hello\" = \"Servus\";\n");
    loc().setLocaleIdentifier(std::string("de"));  // the same code keeps the cached table
    EXPECT_EQ(ZDRLocalizedString("hello"), "Hallo");
    loc().setLocaleIdentifier(std::string("fr"));
    EXPECT_EQ(ZDRLocalizedString("hello"), "Bonjour");
    loc().setLocaleIdentifier(std::string("de"));
    EXPECT_EQ(ZDRLocalizedString("hello"), "Servus");
}

TEST_F(ZDRLocalizationTest, MissingTableIsLookedForAgain) {
    loc().setLocaleIdentifier(std::string("de"));
    EXPECT_EQ(loc().localizedStringForKey("k", {}, "Late"), "k");
    put("de.lproj/Late.strings", "\"k\" = \"spät\";\n");
    EXPECT_EQ(loc().localizedStringForKey("k", {}, "Late"), "spät");
}

TEST_F(ZDRLocalizationTest, FormatsFromTablesFillOnlyObjects) {
    loc().setLocaleIdentifier(std::string("en"));
    EXPECT_EQ(loc().localizedFormat("count", {"3"}), "3 of  (%d)");
}

// A damaged table (cut off) counts as missing: the English texts, not the keys; the file is read and named in the
// log once, not at every text asked for. Both damaged: the keys, named once too.
TEST_F(ZDRLocalizationTest, MalformedTableCountsAsMissing) {
    std::vector<std::string> lines;
    platform::log::setSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
    // Cut off mid-entry, emptied, or left with nothing but a comment: none holds a text of the language.
    for (const char* content : {"\"hello\" = ", "", "/* Spanish */\n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(content)));
        put("es.lproj/Localizable.strings", content);
        lines.clear();
        loc().setLocaleIdentifier(std::nullopt);
        loc().setLocaleIdentifier(std::string("es"));
        EXPECT_EQ(ZDRLocalizedString("hello"), "Hello");
        EXPECT_EQ(ZDRLocalizedString("hello"), "Hello");
        EXPECT_EQ(ZDRLocalizedString("other"), "other");
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find(dir_ + "/es.lproj/Localizable.strings"), std::string::npos) << lines[0];
    }

    put("en.lproj/Localizable.strings", "\"hello\" = \"Hel");
    lines.clear();
    loc().setLocaleIdentifier(std::string("en"));
    EXPECT_EQ(ZDRLocalizedString("hello"), "hello");
    EXPECT_EQ(ZDRLocalizedString("hello"), "hello");
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    // The English table itself: no other to take the texts from.
    EXPECT_NE(lines[0].find("shown by their keys"), std::string::npos) << lines[0];
    platform::log::setSink([](platform::LogLevel, const std::string&) {});
}

// A table missing from the bundle is named in the log, once, with what the screens show instead: the English texts
// for a language without its table, the keys where English has none either (looked for again at every text, since
// it may come, but not named again).
TEST_F(ZDRLocalizationTest, AMissingTableIsNamedOnce) {
    std::vector<std::string> lines;
    platform::log::setSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
    struct Case {
        std::optional<std::string> code;
        bool englishThere;
        const char* shown;
        std::string named;
    } cases[] = {
        {"it", true, "Hello", "no string table Localizable.strings for the language it in "},
        {"it", false, "hello", "no readable string table Localizable.strings for the language it nor in English in "},
        {std::nullopt, false, "hello", "no readable string table Localizable.strings of the system's languages in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.value_or("the system's"));
        if (!c.englishThere) fs::remove(dir_ + "/en.lproj/Localizable.strings");
        lines.clear();
        loc().setLocaleIdentifier(std::string("de"));  // drops what the case before kept (nothing is read here)
        loc().setLocaleIdentifier(c.code);
        EXPECT_EQ(ZDRLocalizedString("hello"), c.shown);
        EXPECT_EQ(ZDRLocalizedString("hello"), c.shown);
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find(c.named + dir_), std::string::npos) << lines[0];
    }
    platform::log::setSink([](platform::LogLevel, const std::string&) {});
}

TEST_F(ZDRLocalizationTest, ResourcesFallBackToTheEnglishLanguageName) {
    loc().setLocaleIdentifier(std::string("de"));
    EXPECT_EQ(loc().pathForResource("contact", "html").value_or(""), dir_ + "/German.lproj/contact.html");
    loc().setLocaleIdentifier(std::string("fr"));
    EXPECT_EQ(loc().pathForResource("contact", "html").value_or(""), dir_ + "/fr.lproj/contact.html");
    loc().setLocaleIdentifier(std::string("it"));
    EXPECT_FALSE(loc().pathForResource("contact", "html"));
}

TEST_F(ZDRLocalizationTest, FormattingLocale) {
    struct Case {
        std::optional<std::string> code;
        const char* expected;
    } cases[] = {{"de", "de_CH"}, {"fr", "fr_CH"}, {"it", "it"}, {"en_GB", "en_GB"}, {std::nullopt, "en_US"},
                 {"qqq-invalid!", "en_US"}};
    for (const auto& c : cases) {
        loc().setLocaleIdentifier(c.code);
        EXPECT_EQ(loc().locale().identifier(), c.expected) << c.code.value_or("<none>");
    }
}
