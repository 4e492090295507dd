// The department icon override: the names normalised, the nearest remaining pattern for each name asked, each
// pattern given once, the answers kept, and the list read from the bundle for the shop.
#include "platform/Bundle.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/DepartmentIconOverride.h"

using platform::Value;

namespace {

class DepartmentIconOverrideTest : public screenstest::ScreensTest {};

Value::Dictionary patterns(std::initializer_list<std::pair<const char*, const char*>> entries) {
    Value::Dictionary d;
    for (auto& [pattern, path] : entries) d[pattern] = Value(std::string(path));
    return d;
}

}  // namespace

TEST_F(DepartmentIconOverrideTest, NamesAreNormalisedToTheirLettersInLowerCase) {
    struct Case {
        const char* name;
        const char* normalised;
    } cases[] = {
        {"Garden & Outdoor 2", "gardenoutdoor"},
        {"Power\u00adtools", "powertools"},  // the soft hyphen is no letter
        {"Électricité, Éclairage", "électricitééclairage"},
        {"  ", ""},
        {"ÄÖÜ-straße", "äöüstraße"},
    };
    for (const auto& c : cases) EXPECT_EQ(DepartmentIconOverride::normalizeString(c.name), c.normalised) << c.name;
}

TEST_F(DepartmentIconOverrideTest, EachNameTakesTheNearestRemainingPatternOnce) {
    // Each row asks its names in order of one fresh override over the patterns; the answers expected in turn.
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::optional<std::string>> paths;
    } cases[] = {
        {"exact name", {"Garden"}, {"garden.png"}},
        {"a near name takes the pattern from a later exact one", {"Gardens", "Garden"}, {"garden.png", "tools.pdf"}},
        {"the same name twice keeps its answer", {"Garden", "Garden", "Tools"}, {"garden.png", "garden.png", "tools.pdf"}},
        {"a third name finds no pattern left", {"Tools", "Garden", "Kitchen"}, {"tools.pdf", "garden.png", std::nullopt}},
        {"no distance limit", {"Xylophone"}, {"tools.pdf"}},
        {"case and punctuation do not count", {"TOOLS!"}, {"tools.pdf"}},
    };
    for (const auto& c : cases) {
        auto icons = DepartmentIconOverride::withPatterns(patterns({{"Garden", "garden.png"}, {"Tools", "tools.pdf"}}));
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(icons->iconPathForName(c.names[i]), c.paths[i]) << c.what << ", name " << i;
    }
}

TEST_F(DepartmentIconOverrideTest, AmongEquallyNearPatternsTheFirstInSortedOrderWins) {
    auto icons = DepartmentIconOverride::withPatterns(patterns({{"bb", "b.png"}, {"aa", "a.png"}}));
    EXPECT_EQ(icons->iconPathForName("ab"), "a.png");
    EXPECT_EQ(icons->remainingPatterns(), 1u);
}

TEST_F(DepartmentIconOverrideTest, TheBundleListIsReadForTheShop) {
    // The demo bundle's list, as the demo shop configures it.
    useDemoConfig();
    DepartmentIconOverride demo(1);
    EXPECT_EQ(demo.iconPathForDepartmentName("Elektro\u00adwerkzeuge"), "department_power.pdf");
    EXPECT_EQ(demo.iconPathForDepartmentName("Handwerkzeuge"), "shop.png");
    // A shop the list does not name, and a configuration without the list: nothing for any name.
    DepartmentIconOverride other(77);
    EXPECT_EQ(other.iconPathForDepartmentName("Hand tools"), "");
    useConfigBody("");
    DepartmentIconOverride unconfigured(1);
    EXPECT_EQ(unconfigured.iconPathForDepartmentName("Hand tools"), "");
    // A list that is no property list: nothing, and no crash.
    useConfigBody(R"(<string name="tldIconOverridePlist" value="demoShop.xml"/>)");
    DepartmentIconOverride broken(1);
    EXPECT_EQ(broken.iconPathForDepartmentName("Hand tools"), "");
}
