// The on-screen log: where the pen goes for each kind of write (fixed text metric: a font of size s is 1.25 s
// high and a character 0.5 s wide), taking entries back, the height limit and the scroll view's following.
#include <functional>
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIScreen.h"
#include "screens/ScreensTestSupport.h"
#include "screens/diagnostics/ZDRLogScrollView.h"

using namespace platform;

namespace {

struct PenCase {
    const char* name;
    std::function<void(ZDRLogView&)> writes;
    double penX, penY, written;  // pen and curY afterwards
    size_t entries;
    double lastX, lastY;  // the last entry's corner (when there is one)
};

void PrintTo(const PenCase& c, std::ostream* out) { *out << c.name; }

// A view 300 wide and 100 high; the default font is the system font of 14 (17.5 high, 7 a character).
const PenCase kPenCases[] = {
    {"log_ends_the_line", [](ZDRLogView& v) { v.log("ab"); }, 10, 22.5, 22.5, 1, 10, 0},
    {"log_of_none_ends_the_line_by_an_M", [](ZDRLogView& v) { v.log(std::nullopt); }, 10, 22.5, 22.5, 0, 0, 0},
    {"logLeft_continues_the_line", [](ZDRLogView& v) { v.logLeft("ab"); v.logLeft("c"); }, 41, 0, 22.5, 2, 29, 0},
    {"logLeft_of_none_adds_an_entry_and_the_gap", [](ZDRLogView& v) { v.logLeft(std::nullopt); }, 15, 0, 5, 1, 10, 0},
    {"logRight_after_moveRight_stands_at_the_margin",
     [](ZDRLogView& v) { v.moveRight(); v.logRight("ab"); }, 271, 0, 22.5, 1, 276, 0},
    {"a_second_logRight_goes_left_one_gap_apart",
     [](ZDRLogView& v) { v.moveRight(); v.logRight("ab"); v.logRight("cd"); }, 252, 0, 22.5, 2, 257, 0},
    {"logCenter_centres_the_line", [](ZDRLogView& v) { v.logCenter("abcd"); }, 10, 22.5, 22.5, 1, 136, 0},
    {"logCenter_wider_than_the_view_goes_negative",
     [](ZDRLogView& v) { v.logCenter(std::string(100, 'x')); }, 10, 22.5, 22.5, 1, -200, 0},
    {"a_font_of_its_own", [](ZDRLogView& v) { v.log("ab", UIFont::boldSystemFontOfSize(20), UIColor::redColor()); },
     10, 30, 30, 1, 10, 0},
    {"three_dots_taken_back",
     [](ZDRLogView& v) { v.log("x"); v.logLeft("step"); for (int i = 0; i < 3; ++i) v.logLeft("."); v.removeLastLogs(3); },
     43, 22.5, 22.5, 2, 10, 22.5},
    {"taking_back_none_changes_nothing", [](ZDRLogView& v) { v.logLeft("ab"); v.removeLastLogs(0); }, 29, 0, 22.5, 1, 10, 0},
    {"taking_back_more_than_written_starts_over",
     [](ZDRLogView& v) { v.log("ab"); v.logLeft("c"); v.removeLastLogs(5); }, 10, 0, 0, 0, 0, 0},
    {"moveY_moves_the_line", [](ZDRLogView& v) { v.moveY(40); }, 10, 40, 40, 0, 0, 0},
    {"moveX_then_moveLeft", [](ZDRLogView& v) { v.moveX(30); v.moveLeft(); v.logLeft("a"); }, 22, 0, 22.5, 1, 10, 0},
    {"a_wider_margin_moves_the_pen", [](ZDRLogView& v) { v.setMargin(20); v.log("a"); }, 20, 22.5, 22.5, 1, 20, 0},
};

class LogViewPen : public screenstest::ScreensTest, public ::testing::WithParamInterface<PenCase> {};

TEST_P(LogViewPen, MovesAsWritten) {
    const PenCase& c = GetParam();
    auto view = std::make_shared<ZDRLogView>(CGRectMake(0, 0, 300, 100));
    c.writes(*view);
    EXPECT_DOUBLE_EQ(view->penX(), c.penX);
    EXPECT_DOUBLE_EQ(view->penY(), c.penY);
    EXPECT_DOUBLE_EQ(view->curY(), c.written);
    ASSERT_EQ(view->entries().size(), c.entries);
    if (c.entries) {
        EXPECT_DOUBLE_EQ(view->entries().back().xPos, c.lastX);
        EXPECT_DOUBLE_EQ(view->entries().back().yPos, c.lastY);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LogViewPen, ::testing::ValuesIn(kPenCases),
                         [](const auto& info) { return std::string(info.param.name); });

class LogViewTest : public screenstest::ScreensTest {};

TEST_F(LogViewTest, GrowsWithItsTextAndKeepsAMaximumHeightShowingTheLatestLines) {
    // 17.5 + 5 per line of the default font.
    auto grows = std::make_shared<ZDRLogView>(CGRectMake(0, 0, 300, 30));
    for (int i = 0; i < 4; ++i) grows->log("line");
    EXPECT_DOUBLE_EQ(grows->frame().size.height, 90);
    EXPECT_DOUBLE_EQ(grows->topY(), 0);

    for (double created : {100.0, 400.0}) {
        auto limited = std::make_shared<ZDRLogView>(CGRectMake(0, 0, 300, created));
        limited->setMaxHeight(100);
        double moved = limited->moveY(160);
        EXPECT_DOUBLE_EQ(limited->topY(), 60) << created;
        EXPECT_DOUBLE_EQ(moved, 60) << created;
        EXPECT_DOUBLE_EQ(limited->frame().size.height, created) << created;
    }
}

TEST_F(LogViewTest, DrawsEveryTextShiftedByTheTopOffsetAndDropsWhatBeganLeftOfTheView) {
    auto view = std::make_shared<ZDRLogView>(CGRectMake(0, 0, 300, 50));
    view->setMaxHeight(50);
    view->logCenter(std::string(100, 'x'));
    view->log("one");
    view->log("two");
    ASSERT_EQ(view->entries().size(), 3u);
    auto picture = view->snapshotImage(1);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(view->entries().size(), 2u);  // the wide line was drawn once
    EXPECT_EQ(*view->entries().front().text, "one");
}

TEST_F(LogViewTest, TheScrollViewFollowsTheBottomUnlessTheReaderScrolledAway) {
    auto log = std::make_shared<ZDRLogScrollView>(CGRectMake(0, 0, 300, 100));
    for (int i = 0; i < 10; ++i) log->log("line");
    advance(ZDRLogScrollView::kFollowDelay + 0.5);
    EXPECT_DOUBLE_EQ(log->contentSize().height, 225);
    EXPECT_DOUBLE_EQ(log->contentOffset().y, 125);  // at the bottom

    log->setContentOffset({0, 0});  // the reader goes to the top: 125 points from the bottom
    log->log("more");
    advance(ZDRLogScrollView::kFollowDelay + 0.5);
    EXPECT_DOUBLE_EQ(log->contentOffset().y, 0);
    EXPECT_DOUBLE_EQ(log->contentSize().height, 247.5);
}

// A long log draws only about the part the reader sees: each new line used to record every entry written so
// far, so a test run that had written some thousand lines spent most of its time drawing what nobody saw.
TEST_F(LogViewTest, ALongLogDrawsOnlyTheLinesAboutThePartShown) {
    auto log = std::make_shared<ZDRLogScrollView>(CGRectMake(0, 0, 300, 100));
    for (int i = 0; i < 2000; ++i) log->log("line " + std::to_string(i));
    advance(ZDRLogScrollView::kFollowDelay + 0.5);
    auto drawnTexts = [&] {
        auto& layer = *log->view()->layer();
        layer.setNeedsDisplay();
        layer.display();
        std::vector<std::string> texts;
        for (const auto& op : layer.drawnContent()->ops())
            if (op.kind == RecordingContext::Kind::DrawText) texts.push_back(op.text);
        return texts;
    };
    // 22.5 points a line: the last lines, from one view's height above what is shown (no lower lines exist).
    auto atBottom = drawnTexts();
    ASSERT_FALSE(atBottom.empty());
    EXPECT_LT(atBottom.size(), 20u);
    EXPECT_EQ(atBottom.back(), "line 1999");

    // Scrolled to the top, the first lines are drawn again, down to one view's height below.
    log->setContentOffset({0, 0});
    advance(0);
    auto atTop = drawnTexts();
    ASSERT_FALSE(atTop.empty());
    EXPECT_LT(atTop.size(), 20u);
    EXPECT_EQ(atTop.front(), "line 0");
    EXPECT_EQ(log->view()->entries().size(), 2000u);  // nothing written is lost
}

TEST_F(LogViewTest, WritesFromAnotherThreadArriveInTheirOrder) {
    auto log = std::make_shared<ZDRLogScrollView>(CGRectMake(0, 0, 300, 100));
    std::thread writer([log] {
        log->logLeft("a");
        log->logLeft("b");
        log->removeLastLogs(1);
        log->logLeft("c");
    });
    writer.join();
    EXPECT_TRUE(log->view()->entries().empty());  // nothing yet: handed to the main loop
    advance(0);
    ASSERT_EQ(log->view()->entries().size(), 2u);
    EXPECT_EQ(*log->view()->entries()[0].text, "a");
    EXPECT_EQ(*log->view()->entries()[1].text, "c");
    EXPECT_DOUBLE_EQ(log->view()->entries()[1].xPos, 22);
}

}  // namespace
