#include <gtest/gtest.h>
#include "foundation/ZDRFormat.h"

TEST(ZDRFormat, FillsOnlyObjectDirectives) {
    struct Case {
        const char* format;
        std::vector<std::string> args;
        const char* expected;
    } cases[] = {
        {"Popover: %@", {"basket"}, "Popover: basket"},
        {"%@ of %@", {"1", "3"}, "1 of 3"},
        {"%2$@ before %1$@", {"a", "b"}, "b before a"},
        {"100%%", {}, "100%"},
        // Directives without arguments stay empty; nothing is read beyond the arguments given.
        {"%@-%@-%@", {"x"}, "x--"},
        {"%5$@", {"x"}, ""},
        // printf directives from data are copied, never interpreted.
        {"%s %d %n %x %@", {"ok"}, "%s %d %n %x ok"},
        {"trailing %", {}, "trailing %"},
        {"%0$@ %1$", {"a"}, "%0$@ %1$"},
        {"", {"unused"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatWithObjects(c.format, c.args), c.expected) << c.format;
}

TEST(ZDRFormat, CountsArguments) {
    EXPECT_EQ(formatArgumentCount("%@ %@"), 2u);
    EXPECT_EQ(formatArgumentCount("%3$@ %@"), 3u);
    EXPECT_EQ(formatArgumentCount("%% %s"), 0u);
}
