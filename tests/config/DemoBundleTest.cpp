#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include "ConfigTestSupport.h"
#include "platform/StringsFile.h"

namespace {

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
    ASSERT_GE(files.size(), 4u);
    for (auto& file : files) {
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
        std::string tableName = name.substr(name.find('/'));
        auto& english = tables["en.lproj" + tableName];
        for (auto& [key, text] : english) EXPECT_TRUE(table.count(key)) << name << " lacks " << key;
        for (auto& [key, text] : table) EXPECT_TRUE(english.count(key)) << name << " has the extra key " << key;
    }
}

}  // namespace
