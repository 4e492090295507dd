/*
 * Tests the data of the demo bundle, not program logic: each test reads files below
 * configtest::demoBundleDir() and checks their content. demoFiles finds files by extension for the
 * XML and key checks, while the later tests open language tables by fixed paths. English is the
 * reference for the set of keys and German for the placeholders, which demoTextDirectives takes
 * out of a text so that two translations can be compared without their words.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <set>
#include <filesystem>
#include "ConfigTestSupport.h"
#include "platform/StringsFile.h"

namespace {

// Extensions are compared with their dot and with case, so ".xml" does not find "A.XML". The
// result has the order of the directory walk, which is unspecified.
std::vector<std::filesystem::path> demoFiles(std::initializer_list<const char*> extensions) {
    std::vector<std::filesystem::path> out;
    for (auto& entry : std::filesystem::recursive_directory_iterator(configtest::demoBundleDir())) {
        if (!entry.is_regular_file()) continue;
        for (const char* extension : extensions)
            if (entry.path().extension() == extension) out.push_back(entry.path());
    }
    return out;
}

TEST(DemoBundleTest, EveryXmlFilePassesXmllintAndOurParser) {
    auto files = demoFiles({".xml", ".plist"});
    // Without a lower bound, a bundle holding no such files would pass, as the loop would have
    // nothing to check.
    ASSERT_GE(files.size(), 4u);
    for (auto& file : files) {
        // The quotes keep a path with spaces in one shell argument, and --nonet stops xmllint from
        // fetching DTDs over the network. If xmllint is not installed the shell returns a nonzero
        // status, which also fails here.
        std::string command = "xmllint --noout --nonet '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::string error;
        EXPECT_TRUE(platform::XmlDocument::parseFile(file.string(), &error)) << error;
    }
}

TEST(DemoBundleTest, StringTablesOfEveryLanguageHaveTheSameKeys) {
    std::map<std::string, platform::StringTable> tables;
    for (auto& file : demoFiles({".strings"})) {
        std::string error;
        auto table = platform::StringsFile::readFile(file.string(), &error);
        ASSERT_TRUE(table) << file << ": " << error;
        tables[file.parent_path().filename().string() + "/" + file.filename().string()] = *table;
    }
    ASSERT_TRUE(tables.count("en.lproj/Localizable.strings"));
    ASSERT_TRUE(tables.count("de.lproj/Localizable.strings"));
    for (auto& [name, table] : tables) {
        // The slash stays in the cut: "de.lproj/Localizable.strings" gives "/Localizable.strings".
        // If a table has no English twin, operator[] below inserts an empty one and the table's
        // keys are all reported as extra; inserting into a std::map leaves the running iteration
        // valid.
        std::string tableName = name.substr(name.find('/'));
        auto& english = tables["en.lproj" + tableName];
        for (auto& [key, text] : english) EXPECT_TRUE(table.count(key)) << name << " lacks " << key;
        for (auto& [key, text] : table) EXPECT_TRUE(english.count(key)) << name << " has the extra key " << key;
    }
}

// The directives a text carries, read the way the application fills table texts: "%" with flags, width,
// precision, position and length, then the conversion character ("%%" included), and every "{{name}}" a mail
// or message template fills. Directives with a position ("%2$@") and template names may stand in any order;
// the others are taken in turn, so their order counts.
struct DemoTextDirectives {
    std::vector<std::string> inTurn;
    std::multiset<std::string> anyOrder;
    bool operator==(const DemoTextDirectives&) const = default;
};

// For example, "%2$@ of %d for {{name}}" gives "%d" in inTurn, and "%2$@" and "{{name}}" in
// anyOrder.
DemoTextDirectives demoTextDirectives(const std::string& text) {
    DemoTextDirectives out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "{{") == 0) {
            size_t end = text.find("}}", i + 2);
            if (end == std::string::npos) break;
            out.anyOrder.insert(text.substr(i, end + 2 - i));
            // This is the second brace of "}}"; the loop's own ++i then steps past it.
            i = end + 1;
            continue;
        }
        if (text[i] != '%') continue;
        size_t j = i + 1;
        while (j < text.size() && std::strchr("-+ #0123456789.*$hlqLzjt", text[j])) ++j;
        // j stands on the conversion character, which the + 1 takes in: for "%5.2f" at i = 0, j
        // stops at 4 and five characters are cut. A space counts as a flag, so "5 % of" yields "%
        // o".
        std::string directive = text.substr(i, j + 1 - i);
        if (directive.find('$') != std::string::npos) out.anyOrder.insert(directive);
        else out.inTurn.push_back(directive);
        i = j;
    }
    return out;
}

std::string describeDirectives(const DemoTextDirectives& directives) {
    std::string out = "in turn:";
    for (auto& directive : directives.inTurn) out += " " + directive;
    out += "; any order:";
    for (auto& directive : directives.anyOrder) out += " " + directive;
    return out;
}

TEST(DemoBundleTest, EveryLanguageFillsTheSamePlaceholdersAsTheGerman) {
    std::string error;
    auto german = platform::StringsFile::readFile(configtest::demoBundleDir() + "/de.lproj/Localizable.strings", &error);
    ASSERT_TRUE(german) << error;
    for (const char* language : {"en", "fr"}) {
        SCOPED_TRACE(language);
        auto table = platform::StringsFile::readFile(
            configtest::demoBundleDir() + "/" + language + ".lproj/Localizable.strings", &error);
        ASSERT_TRUE(table) << error;
        for (auto& [key, germanText] : *german) {
            auto it = table->find(key);
            if (it == table->end()) continue;  // a missing key is the test above's
            // "%d von %d" and "%d of %d" compare equal, but "%@: %d" against "%d: %@" fails,
            // because neither directive has a position.
            auto expected = demoTextDirectives(germanText), found = demoTextDirectives(it->second);
            EXPECT_EQ(found, expected) << key << ": \"" << it->second << "\" has " << describeDirectives(found)
                                       << ", the German \"" << germanText << "\" has "
                                       << describeDirectives(expected);
        }
    }
}

// The demo shop's server gives its reasons in English; the alerts show them through the string tables, so a
// German or French screen reads each in its own language.
TEST(DemoBundleTest, TheShopServersReasonsReadInEveryShopLanguage) {
    const char* const reasons[] = {
        "Wrong user name or password.",
        "Your session has expired. Please log in again.",
        "The order has changed. Please check the summary again.",
        "Your rebate points have changed. Please check the summary again.",
        "The voucher is no longer valid. Please check the summary again.",
        "The shop no longer offers any article of this order.",
        "The delivery address needs a name, a ZIP code and a town.",
        "The order is empty.",
        "Unknown delivery method.",
    };
    for (const char* language : {"de", "fr"}) {
        SCOPED_TRACE(language);
        std::string error;
        auto table = platform::StringsFile::readFile(
            configtest::demoBundleDir() + "/" + language + ".lproj/Localizable.strings", &error);
        ASSERT_TRUE(table) << error;
        for (const char* reason : reasons) {
            auto it = table->find(reason);
            // A table that merely repeats the English reason as its own text fails as well. The
            // end test must come first, since it->second may not be read otherwise.
            EXPECT_TRUE(it != table->end() && it->second != reason && !it->second.empty()) << reason;
        }
    }
}

// French sets a no-break space before the high signs, so a wrapped line never starts with a lone ":" or "?".
// An address ("https://") or a time ("12:30") is no sentence sign and keeps its colon bare.
TEST(DemoBundleTest, FrenchPutsANoBreakSpaceBeforeTheHighSigns) {
    std::string error;
    auto french = platform::StringsFile::readFile(configtest::demoBundleDir() + "/fr.lproj/Localizable.strings", &error);
    ASSERT_TRUE(french) << error;
    const std::string noBreakSpace = "\u00a0", narrowNoBreakSpace = "\u202f";
    auto endsWith = [](std::string_view text, std::string_view tail) {
        return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (auto& [key, text] : *french) {
        // The scan goes byte by byte. In UTF-8 an ASCII sign never occurs inside a longer
        // character, so no accented letter is mistaken for one, and the reported position is a
        // byte offset.
        for (size_t at = 0; at < text.size(); ++at) {
            if (!std::strchr(":;?!", text[at])) continue;
            std::string_view before(text.data(), at);
            if (text.compare(at, 3, "://") == 0) continue;
            if (at > 0 && at + 1 < text.size() && isDigit(text[at - 1]) && isDigit(text[at + 1])) continue;
            // A sign at the very start of a text fails too, because before is then empty.
            EXPECT_TRUE(endsWith(before, noBreakSpace) || endsWith(before, narrowNoBreakSpace))
                << key << ": \"" << text << "\" has no no-break space before the \"" << text[at] << "\" at " << at;
        }
    }
}

}  // namespace
