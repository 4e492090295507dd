// The developers' small tools: the allocation tracker built at level 0 (every command but help prints only that
// it is disabled; help lists every command with its description in one column) and the remote user that is
// never stored.
#include <gtest/gtest.h>
#include <functional>
#include <sstream>
#include "screens/diagnostics/TestRUser.h"
#include "screens/diagnostics/ZDRMem.h"

namespace {

class ZDRMemTest : public ::testing::Test {
protected:
    void SetUp() override { ZDRMem::setOutput(&out); }
    void TearDown() override { ZDRMem::setOutput(nullptr); }
    std::ostringstream out;
};

TEST_F(ZDRMemTest, AtLevelZeroEveryCommandButHelpPrintsOnlyThatItIsDisabled) {
    static_assert(ZDRMemLevel == 0);
    int x = 0;
    const std::function<void()> commands[] = {
        [] { ZDRMem::printTotal(); },        [] { ZDRMem::printTotalByClass(); },
        [] { ZDRMem::resetTotal(); },        [] { ZDRMem::printLiveTotal(); },
        [] { ZDRMem::printLiveByClass(); },  [] { ZDRMem::printMem(); },
        [] { ZDRMem::printOlder(5); },       [] { ZDRMem::printYounger(5); },
        [] { ZDRMem::snapshot(); },          [] { ZDRMem::snapshot("a"); },
        [] { ZDRMem::printSnapshot(); },     [] { ZDRMem::printSnapshot("a"); },
        [] { ZDRMem::printDiff(); },         [] { ZDRMem::printDiffSinceSnapshot("a"); },
        [] { ZDRMem::printDiffBetweenSnapshot("a", "b"); },
        [&x] { ZDRMem::printStack(&x); },    [&x] { ZDRMem::printStack(&x, "a"); },
    };
    for (const auto& command : commands) {
        out.str("");
        command();
        EXPECT_EQ(out.str(), "ZDRMem disabled. Recompile with ZDRMemLevel > 0.\n");
    }
}

TEST_F(ZDRMemTest, HelpListsTheCommandsByGroupWithTheirDescriptionsInOneColumn) {
    ZDRMem::help();
    std::string text = out.str();
    EXPECT_EQ(text, ZDRMem::helpText());
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    ASSERT_EQ(all.size(), 23u);  // 4 headings, 17 commands, 2 empty lines
    EXPECT_EQ(all[0], "  STATISTICS:");
    EXPECT_EQ(all[6], "  CURRENT MEMORY:");
    EXPECT_EQ(all[10], "");
    EXPECT_EQ(all[11], "  SNAPSHOT:");
    EXPECT_EQ(all[19], "");
    EXPECT_EQ(all[20], "  STACK:");
    // The longest call ends 4 places before the column of the descriptions.
    const std::string longest = "[ZDRMem printDiffBetweenSnapshot:\"<name>\" andSnapshot:\"<name>\"]";
    size_t column = longest.size() + 4;
    EXPECT_EQ(all[18], longest + "    - Prints the diff between two snapshots");
    EXPECT_EQ(all[1], "[ZDRMem printTotal]" + std::string(column - 19, ' ') + "- Prints total number of allocated instances");
    EXPECT_EQ(all[8].substr(0, 32), "[ZDRMem printOlder:<ageSeconds>]");
    for (const auto& line : all) {
        if (!line.empty() && line[0] == '[') {
            EXPECT_EQ(line.substr(column, 2), "- ") << line;
        }
    }
}

TEST(TestRUserTest, SavingStoresNothing) {
    TestRUser user;
    EXPECT_TRUE(user.save());  // no resource access is needed: nothing is written
    RUser& asRemoteUser = user;
    EXPECT_TRUE(asRemoteUser.save());
}

}  // namespace
