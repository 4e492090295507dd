/*
 * Pins down how the controller files elements into sections and rows, and which messages its
 * delegate gets for each change. The recording delegate keeps one text line per message, and
 * take() returns the lines and empties the record, so tests also call it to drop what their
 * preparation produced. A batch runs from "begin" to "end", with the number 1 for additions and 2
 * for removals. Row lines give the element's number and then section and row, section lines the
 * name and index. Renames are carried out later on the main thread, so those tests advance the
 * clock before they look.
 */
#include <gtest/gtest.h>
#include <thread>
#include "ListTestSupport.h"
#include "platform/ui/UiTestSupport.h"
#include "toolkit/SectionNameDefault.h"

using namespace listtest;
using Lines = std::vector<std::string>;

namespace {

class FetchedResultsControllerTest : public uitest::UiTest {
protected:
    // Each controller made here reports to the same recorder, which the fixture owns. Tests that
    // make several controllers therefore compare contents, since the messages would run together.
    std::shared_ptr<ZDRAsyncFetchedResultsController> make(bool grouped) {
        auto c = ZDRAsyncFetchedResultsController::make(recorder, grouped);
        return c;
    }
    std::shared_ptr<RecordingDelegate> recorder = std::make_shared<RecordingDelegate>();
};

// Without grouping the kind of an element does not matter: both go into the one section
// "no_section". The section is announced before its first row, because the row's path refers to
// it.
TEST_F(FetchedResultsControllerTest, FirstElementOfAnUngroupedListOpensItsSection) {
    auto c = make(false);
    c->addObject(element(1));
    EXPECT_EQ(recorder->take(), (Lines{"begin", "section+ no_section 0", "row+ 1 0,0", "end 1"}));
    c->addObject(element(2, "AggregateDepartment"));
    EXPECT_EQ(recorder->take(), (Lines{"begin", "row+ 2 0,1", "end 1"}));
    EXPECT_EQ(rowsOf(*c), (Lines{"no_section:1", "no_section:2"}));
}

TEST_F(FetchedResultsControllerTest, GroupedElementsJoinTheSectionOfTheirName) {
    auto c = make(true);
    // The third element returns to section 0 as its second row, 0,1, even though section 1 was
    // opened in between. The whole list is told as one batch.
    c->addObjectList({element(1, "AggregateArticle"), element(2, "AggregateDepartment"), element(3, "AggregateArticle")});
    EXPECT_EQ(recorder->take(), (Lines{"begin", "section+ AggregateArticle 0", "row+ 1 0,0", "section+ AggregateDepartment 1",
                                       "row+ 2 1,0", "row+ 3 0,1", "end 1"}));
    EXPECT_EQ(c->sectionNameForIndex(1), "AggregateDepartment");
    EXPECT_EQ(c->numberOfRowsInSection(0), 2);
}

TEST_F(FetchedResultsControllerTest, RemovingTheLastRowOfASectionRemovesTheSection) {
    auto c = make(true);
    auto a = element(1, "A"), b = element(2, "B"), b2 = element(3, "B");
    c->addObjectList({a, b, b2});
    recorder->take();
    c->removeObject(a);
    // The reverse of an insertion: the row goes first, then the section it leaves empty.
    EXPECT_EQ(recorder->take(), (Lines{"begin", "row- 1 0,0", "section- A 0", "end 2"}));
    // Two removals of one section are told one after the other, each in the rows left by the one before.
    c->addObject(element(4, "B"));
    recorder->take();
    // The rows of B are 2, 3 and 4 at 0, 1 and 2. Once 2 is gone, 4 has moved up to row 1, which
    // is the path reported for it. The second element is a new object, so elements are matched by
    // value, not by address.
    c->removeObjectList({b, element(4, "B")});
    EXPECT_EQ(recorder->take(), (Lines{"begin", "row- 2 0,0", "row- 4 0,1", "end 2"}));
    EXPECT_EQ(rowsOf(*c), (Lines{"B:3"}));
}

TEST_F(FetchedResultsControllerTest, RemovingEverythingReportsSectionsFromTheLast) {
    auto c = make(true);
    auto list = std::vector<DatasourceElementPtr>{element(1, "A"), element(2, "B"), element(3, "C"), element(4, "A")};
    c->addObjectList(list);
    recorder->take();
    c->removeAllObjects();
    // Going from the last section to the first keeps each reported index valid; with A removed
    // first, C would no longer be at 2. The rows are not told one by one.
    EXPECT_EQ(recorder->take(), (Lines{"begin", "section- C 2", "section- B 1", "section- A 0", "end 2"}));
    EXPECT_EQ(c->numberOfSections(), 0);
    // Already empty: the batch is still sent.
    c->removeAllObjects();
    EXPECT_EQ(recorder->take(), (Lines{"begin", "end 2"}));
    // A list holding every element behaves the same.
    c->addObjectList(list);
    recorder->take();
    c->removeObjectList(list);
    EXPECT_EQ(recorder->take(), (Lines{"begin", "section- C 2", "section- B 1", "section- A 0", "end 2"}));
    // Nothing held, or an empty list: nothing at all.
    c->removeObjectList(list);
    // Fills the controller again, so that the empty list below is tried against one that holds
    // something.
    c->addObject(element(9));
    recorder->take();
    c->removeObjectList({});
    EXPECT_EQ(recorder->take(), Lines{});
}

// A hidden department given alone is dropped before a batch is opened, but in a list it is dropped
// after that. An unnamed element or an unknown removal opens a batch too. A delegate must
// therefore cope with a batch that contains no changes.
TEST_F(FetchedResultsControllerTest, ElementsLeftOutStillBracketTheirBatch) {
    auto c = make(true);
    auto hidden = element(1, "AggregateDepartment");
    hidden->departmentVisible = false;
    // Alone: no message at all.
    c->addObject(hidden);
    EXPECT_EQ(recorder->take(), Lines{});
    // In a list: the batch is bracketed.
    c->addObjectList({hidden});
    EXPECT_EQ(recorder->take(), (Lines{"begin", "end 1"}));
    // Without a section name in a grouped list: begin and end, nothing between.
    auto unnamed = element(2);
    unnamed->noSectionName = true;
    c->addObject(unnamed);
    EXPECT_EQ(recorder->take(), (Lines{"begin", "end 1"}));
    // A removal of what is not held.
    c->removeObject(element(3));
    EXPECT_EQ(recorder->take(), (Lines{"begin", "end 2"}));
    // A visible department is filed.
    auto shown = element(4, "AggregateDepartment");
    shown->departmentVisible = true;
    c->addObject(shown);
    // Only the visible department counts; the hidden one and the unnamed one were not kept.
    EXPECT_EQ(c->objects().size(), 1u);
}

// objects() counts rows and heldObjectCount() counts different elements, so adding 1, 5 and 5
// gives 3 and 2. A lookup with an equal element finds the first of its rows, while a path beyond
// the last row or section gives null.
TEST_F(FetchedResultsControllerTest, TheSameElementTwiceGivesTwoRowsAndIsFoundFirst) {
    auto c = make(false);
    auto e = element(5);
    c->addObject(element(1));
    c->addObject(e);
    c->addObject(e);
    EXPECT_EQ(c->objects().size(), 3u);
    EXPECT_EQ(c->heldObjectCount(), 2u);
    EXPECT_EQ(c->indexPathForObject(element(5)), NSIndexPath::indexPathForRow(1, 0));
    EXPECT_FALSE(c->indexPathForObject(element(6)));
    EXPECT_EQ(c->objectAtIndexPath(NSIndexPath::indexPathForRow(2, 0)), e);
    EXPECT_EQ(c->objectAtIndexPath(NSIndexPath::indexPathForRow(3, 0)), nullptr);
    EXPECT_EQ(c->objectAtIndexPath(NSIndexPath::indexPathForRow(0, 1)), nullptr);
}

// Rows are counted per element: an element added twice keeps its key while one row of it is left, so a later
// removal (alone or in a list) takes the last row too.
TEST_F(FetchedResultsControllerTest, AnElementAddedTwiceLeavesWithItsLastRow) {
    // The four cases combine the form of the second removal with whether it empties the
    // controller, because a list that covers everything is told as whole sections and could take
    // another way through the code.
    struct Case {
        const char* name;
        bool others;      // another element stays in the list
        bool listRemoval;  // the second removal is a list
    };
    for (const auto& c : {Case{"alone, list", false, true}, Case{"alone, single", false, false},
                          Case{"with others, list", true, true}, Case{"with others, single", true, false}}) {
        SCOPED_TRACE(c.name);
        auto controller = make(false);
        auto e = element(5);
        if (c.others) controller->addObject(element(1));
        controller->addObject(e);
        controller->addObject(e);
        // Takes one of the two rows only. Alone, 2 rows become 1; with another element, 3 become
        // 2. The element still counts as held in both cases.
        controller->removeObject(e);
        EXPECT_EQ(controller->objects().size(), c.others ? 2u : 1u);
        EXPECT_EQ(controller->heldObjectCount(), c.others ? 2u : 1u);
        if (c.listRemoval) controller->removeObjectList({e});
        else controller->removeObject(e);
        EXPECT_EQ(rowsOf(*controller), c.others ? std::vector<std::string>{"no_section:1"} : std::vector<std::string>{});
        EXPECT_EQ(controller->heldObjectCount(), c.others ? 1u : 0u);
        EXPECT_FALSE(controller->indexPathForObject(e));
    }
}

TEST_F(FetchedResultsControllerTest, ReplacingWithAnEmptyListRemovesEverythingInOneBatch) {
    auto c = make(false);
    c->addObjectList({element(1), element(2)});
    recorder->take();
    c->updateWithObjectList({}, true);
    EXPECT_EQ(recorder->take(), (Lines{"begin", "section- no_section 0", "end 2"}));
    // The controller is empty by now, so the replacement consists of an addition only and no
    // removal batch is sent.
    c->updateWithObjectList({element(3)}, false);
    EXPECT_EQ(recorder->take(), (Lines{"begin", "section+ no_section 0", "row+ 3 0,0", "end 1"}));
}

// The rank is put in front of the name and the result compared as text, not as a number.
// "2147483647Zebra" therefore comes before "2AggregateArticlePosition", because the digit 1 sorts
// before the letter A. Order 1 is ascending, 0 and 2 are both descending.
TEST_F(FetchedResultsControllerTest, SectionsSortByRankAndNameAsText) {
    struct Case {
        int order;
        Lines expected;
    };
    // Sortable names: "0AggregateDepartment" < "1AggregateArticle" < "2147483647Zebra" < "2AggregateArticlePosition".
    for (const auto& c : {Case{0, {"AggregateArticlePosition", "Zebra", "AggregateArticle", "AggregateDepartment"}},
                          Case{1, {"AggregateDepartment", "AggregateArticle", "Zebra", "AggregateArticlePosition"}},
                          Case{2, {"AggregateArticlePosition", "Zebra", "AggregateArticle", "AggregateDepartment"}}}) {
        auto controller = make(true);
        // The order is set before the elements arrive, so the sections are sorted as they are
        // filed.
        controller->setSectionSortOrder(c.order);
        controller->addObjectList({element(1, "AggregateArticlePosition"), element(2, "Zebra"), element(3, "AggregateArticle"),
                                   element(4, "AggregateDepartment")});
        Lines names;
        for (const auto& s : controller->sections()) names.push_back(s->name());
        EXPECT_EQ(names, c.expected) << "order " << c.order;
    }
    EXPECT_EQ(Section("AggregateArticle").sortableName(), "1AggregateArticle");
    // A kind without a rank of its own gets the largest 32-bit signed value.
    EXPECT_EQ(Section("Other").orderId(), 2147483647);
}

TEST_F(FetchedResultsControllerTest, IndexTitlesAndDescriptions) {
    auto c = make(true);
    // The first character in upper case, whole; none for an empty name.
    const std::pair<std::string, std::string> firstCharacters[] = {
        {"apples", "A"}, {"", ""}, {"\xC3\xA4pfel", "\xC3\x84"} /* äpfel: Ä */, {"\xC3\xA9t\xC3\xA9", "\xC3\x89"} /* été: É */,
        {"\xC3\x9F", "\xC3\x9F"} /* ß alone: no single upper case */, {"2024", "2"}, {"\xC3", "\xC3"} /* cut sequence */,
    };
    // The first character may take several bytes in UTF-8, so it is taken and converted as a unit.
    // A lone lead byte comes back unchanged.
    for (const auto& [name, title] : firstCharacters) EXPECT_EQ(c->sectionIndexTitleForSectionName(name), title) << name;
    // A delegate that supplies a title takes precedence: "x" gives "#x" and not the derived "X".
    class Titles : public RecordingDelegate {
        std::optional<std::string> sectionIndexTitleForSectionName(ZDRAsyncFetchedResultsController&,
                                                                  const std::string& name) override {
            return "#" + name;
        }
    };
    auto titles = std::make_shared<Titles>();
    c->setDelegate(titles);
    EXPECT_EQ(c->sectionIndexTitleForSectionName("x"), "#x");
    c->addObject(element(7, "A"));
    EXPECT_EQ(c->description(), "<ZDRAsyncFetchedResultsController: grouped=1 sections=(A : (A ident=7))>");
    EXPECT_EQ(SectionNameDefault().sectionName(*element(1, "AggregateDepartment")), "AggregateDepartment");
}

// Only a switch that is present and false turns grouping on; a missing one counts like true. Each
// configuration has its own block, so it ends before the next one starts.
TEST_F(FetchedResultsControllerTest, GroupingFollowsTheSectionHeaderSwitch) {
    {
        ScopedListConfig config("");
        EXPECT_FALSE(ZDRAsyncFetchedResultsController::make()->isGrouped());
    }
    {
        ScopedListConfig config(R"(<boolean name="suppressSectionHeadersGlobal" value="false"/>)");
        EXPECT_TRUE(ZDRAsyncFetchedResultsController::make()->isGrouped());
    }
    {
        ScopedListConfig config(R"(<boolean name="suppressSectionHeadersGlobal" value="true"/>)");
        EXPECT_FALSE(ZDRAsyncFetchedResultsController::make()->isGrouped());
    }
}

TEST_F(FetchedResultsControllerTest, ARenamedElementIsFiledAnewInTwoBatchesOnTheMainThread) {
    auto c = make(true);
    auto e = element(1, "AggregateArticle", std::string("Old"));
    c->addObjectList({e, element(2, "AggregateArticle", std::string("Keep"))});
    recorder->take();
    e->setSectionName(std::string("New"));
    // Reported from another thread: handed to the main thread, then throttled.
    std::thread([&] { e->sectionDelegate()->sectionNameDidChange(std::string("New"), std::string("Old"), e); }).join();
    EXPECT_EQ(recorder->take(), Lines{});
    advance(2);
    // "Old" was section 0 and "Keep" section 1. Removing "Old" moves "Keep" to 0, so "New" opens
    // at 1.
    EXPECT_EQ(recorder->take(), (Lines{"begin", "row- 1 0,0", "section- Old 0", "end 2", "begin", "section+ New 1",
                                       "row+ 1 1,0", "end 1"}));
    EXPECT_EQ(rowsOf(*c), (Lines{"Keep:2", "New:1"}));
    // The same name: nothing.
    c->sectionNameDidChange(std::string("New"), std::string("New"), e);
    advance(2);
    EXPECT_EQ(recorder->take(), Lines{});
}

// By the time the run comes, the reported names may be out of date. What counts then is whether
// the element is still held and which name it has at that moment.
TEST_F(FetchedResultsControllerTest, RenamesWaitingForTheirRunNeitherDoubleNorBringBackAnElement) {
    auto c = make(true);
    auto e = element(1, "AggregateArticle", std::string("A"));
    auto keep = element(2, "AggregateArticle", std::string("Keep"));
    // Renamed twice before the run: filed once, under the last name.
    c->addObjectList({e, keep});
    e->setSectionName(std::string("B"));
    c->sectionNameDidChange(std::string("B"), std::string("A"), e);
    e->setSectionName(std::string("C"));
    c->sectionNameDidChange(std::string("C"), std::string("B"), e);
    advance(2);
    EXPECT_EQ(rowsOf(*c), (Lines{"Keep:2", "C:1"}));
    // Renamed, then removed before the run; and removed, then its rename reported: it stays out.
    e->setSectionName(std::string("D"));
    c->sectionNameDidChange(std::string("D"), std::string("C"), e);
    // The element is still filed under C while its name already reads D, so the removal cannot
    // rely on the current name to find the row.
    c->removeObject(e);
    advance(2);
    EXPECT_EQ(rowsOf(*c), (Lines{"Keep:2"}));
    e->setSectionName(std::string("E"));
    c->sectionNameDidChange(std::string("E"), std::string("D"), e);
    advance(2);
    EXPECT_EQ(rowsOf(*c), (Lines{"Keep:2"}));
    // Emptied before the run: nothing comes back either.
    c->addObject(e);
    e->setSectionName(std::string("F"));
    c->sectionNameDidChange(std::string("F"), std::string("E"), e);
    c->removeAllObjects();
    // Drops the messages of the emptying, so that the check below sees only what the waiting run
    // sends.
    recorder->take();
    advance(2);
    EXPECT_EQ(recorder->take(), Lines{});
    EXPECT_EQ(c->numberOfSections(), 0);
}

// Four threads feed one controller that has no lock on the caller's side. Each thread adds 200
// elements and takes out every fourth again, which is 50, so 150 per thread and 600 in all must
// remain.
TEST_F(FetchedResultsControllerTest, FeedsFromSeveralThreadsKeepEveryRow) {
    auto c = make(true);
    std::vector<std::thread> feeders;
    for (int t = 0; t < 4; ++t) {
        feeders.emplace_back([c, t] {
            for (uint32_t i = 0; i < 200; ++i) {
                // The numbers of the threads do not overlap, since i stays below 1000, so each
                // removal hits the thread's own element. The three section names are shared, which
                // makes the threads meet in the same sections.
                auto e = element(uint32_t(t) * 1000 + i, "K" + std::to_string(i % 3));
                c->addObject(e);
                if (i % 4 == 0) c->removeObject(e);
            }
        });
    }
    for (auto& f : feeders) f.join();
    EXPECT_EQ(c->objects().size(), 4u * 150u);
    size_t rows = 0;
    // Adds up the rows section by section, as a second count that must agree with the size of
    // objects().
    for (long s = 0; s < c->numberOfSections(); ++s) rows += size_t(c->numberOfRowsInSection(s));
    EXPECT_EQ(rows, 600u);
    // Every add and every removal was bracketed.
    auto lines = recorder->take();
    // 4 * 200 additions and 4 * 50 removals make 1000 batches.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "begin"), 1000);
}

}  // namespace
