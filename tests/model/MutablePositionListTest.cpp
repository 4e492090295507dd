// Mutable position lists: the quantity operations with their limits, the index after changes, and the
// announcements of batches under each strategy.
#include <gtest/gtest.h>

#include "PositionTestSupport.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Locale.h"

using namespace positiontest;

namespace {

// Every announcement as one line: "added 1:3" (article id and quantity), "cleared", "changed".
class ListRecorder : public PositionListPositionListener, public PositionListListener {
public:
    void addedPosition(const PositionPtr& p, MutablePositionList&) override { note("added", p); }
    void removedPosition(const PositionPtr& p, MutablePositionList&) override { note("removed", p); }
    void updatedPosition(const PositionPtr& p, MutablePositionList&) override { note("updated", p); }
    void clearedPositionList(MutablePositionList&) override { lines.push_back("cleared"); }
    void changedPositionList(MutablePositionList&) override { lines.push_back("changed"); }
    // A position without an article id is written as 0. The quantity is turned into text at the
    // moment of the announcement, so later changes to the position do not alter a recorded line.
    void note(const char* what, const PositionPtr& p) {
        lines.push_back(std::string(what) + " " + std::to_string(p->positionArticleId().value_or(0)) + ":" +
                        std::to_string(p->number()));
    }
    // Hands over the lines and leaves none behind, so each expectation sees just what came after
    // the previous take().
    std::vector<std::string> take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

// "1:3 2:5": article id and quantity of each line in order.
std::string listContents(const MutablePositionList& list) {
    std::string out;
    for (const auto& p : list.positions())
        out += (out.empty() ? "" : " ") + std::to_string(p->positionArticleId().value_or(0)) + ":" + std::to_string(p->number());
    return out;
}

// A named list with one recorder registered for both kinds of listener. Announcements about
// positions and about the list thus land in one sequence, and the tests can check their order
// against each other.
class MutablePositionListTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestArticlePosition::registerKind();
        list = std::make_shared<MutablePositionList>(std::string("Weekend"));
        listening.push_back(list->addPositionListPositionListener(recorder));
        listening.push_back(list->addPositionListListener(recorder));
    }
    // The kind was registered through a static call and not on the list, so it does not end with
    // the fixture and is taken back here.
    void TearDown() override { Position::unregisterKind(Position::kArticlePositionKind); }
    // Builds the starting lines through the list's own update, then drops the announcements this
    // caused, including those a test made before the call. A quantity of 0 for a new article would
    // add no line.
    void fill(std::initializer_list<std::pair<uint32_t, uint32_t>> lines) {
        for (auto [id, n] : lines) list->updatePositionQuantityWithPosition(article(id, n));
        recorder->take();
    }

    std::shared_ptr<MutablePositionList> list;
    std::shared_ptr<ListRecorder> recorder = std::make_shared<ListRecorder>();
    // Declared after the recorder and the list, so the subscriptions are destroyed before both.
    std::vector<platform::Subscription> listening;
};

TEST_F(MutablePositionListTest, QuantityOperations) {
    // Quantity 0 for a key that is not there: nothing happens, nothing is announced.
    list->updatePositionQuantityWithPosition(article(1, 0));
    EXPECT_EQ(listContents(*list), "");
    EXPECT_TRUE(recorder->take().empty());

    list->updatePositionQuantityWithPosition(article(1, 3));
    // An update replaces the quantity: 3 followed by 4 gives 4, not 7.
    list->updatePositionQuantityWithPosition(article(1, 4));
    list->increasePositionQuantityWithPosition(article(2, 0));  // appended even with 0
    list->increasePositionQuantityWithPosition(article(2, 2));
    // Stops at the most a message can carry (2,147,483,647), never wraps.
    list->increasePositionQuantityWithPosition(article(1, UINT32_MAX));
    EXPECT_EQ(listContents(*list), "1:2147483647 2:2");
    // Raising an existing line is announced as an update that carries the resulting quantity, not
    // the amount added.
    EXPECT_EQ(recorder->take(), (Lines{"added 1:3", "updated 1:4", "added 2:0", "updated 2:2", "updated 1:2147483647"}));

    // Setting an existing line to 0 removes it, and the announcement still carries the quantity
    // the line had before.
    list->updatePositionQuantityWithPosition(article(1, 0));
    // No line has this article, so the call must neither throw nor appear among the announcements
    // below.
    list->deletePositionWithArticleId(77);
    list->deletePositionWithArticleId(2);
    EXPECT_EQ(listContents(*list), "");
    EXPECT_EQ(recorder->take(), (Lines{"removed 1:2147483647", "removed 2:2"}));

    // The list holds its own position objects: changing the one given changes nothing.
    auto given = article(5, 1);
    list->updatePositionQuantityWithPosition(given);
    given->setNumber(9);
    EXPECT_EQ(listContents(*list), "5:1");
}

TEST_F(MutablePositionListTest, QuantitiesAreLimitedByTheShopSetting) {
    auto shopServices = std::make_shared<TestServices>(maxNumberPerArticle(10));  // held: the context holds it weakly
    ScopedAggregateContext context(AggregateContext::overStore(shopServices));
    // An existing line is limited after adding, 8 + 5 = 13 becoming 10. New lines are limited on
    // both ways in: 12 through an increase and 40 through an update.
    list->updatePositionQuantityWithPosition(article(1, 8));
    list->increasePositionQuantityWithPosition(article(1, 5));
    list->increasePositionQuantityWithPosition(article(2, 12));
    list->updatePositionQuantityWithPosition(article(3, 40));
    EXPECT_EQ(listContents(*list), "1:10 2:10 3:10");

    // Made from positions: zero left out, limited, the later of one key wins.
    MutablePositionList made(std::nullopt, {article(1, 2), article(2, 0), article(1, 30)});
    EXPECT_EQ(listContents(made), "1:10");
}

TEST_F(MutablePositionListTest, EmptyListThenAddingAnOldKeyAppendsAtIndexZero) {
    fill({{1, 1}, {2, 2}});
    // This lookup has to come before emptyList(): it leaves the list with an index that places
    // article 2 at 1, which must not survive the clearing.
    EXPECT_EQ(list->indexForIdent(TestArticlePosition::identForArticleId(2)), 1u);  // index built
    list->emptyList();
    // One announcement stands for both lines; there is no "removed" for each of them.
    EXPECT_EQ(recorder->take(), Lines{"cleared"});
    list->increasePositionQuantityWithPosition(article(2, 4));
    EXPECT_EQ(listContents(*list), "2:4");
    EXPECT_EQ(list->indexForIdent(TestArticlePosition::identForArticleId(2)), 0u);
    // Article 1 was not added again, so an answer of 0 here would come from the old index.
    EXPECT_EQ(list->indexForIdent(TestArticlePosition::identForArticleId(1)), PositionList::kNotFound);
}

TEST_F(MutablePositionListTest, IndexFollowsInsertionsAndRemovals) {
    fill({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(list->indexForIdent(TestArticlePosition::identForArticleId(3)), 2u);
    // Inserting at the front moves the lines behind it by one, so article 3 goes from 2 to 3
    // although its place had already been looked up.
    list->insertObjectInPositionsAtIndex(article(4, 4), 0);
    EXPECT_EQ(list->indexForIdent(TestArticlePosition::identForArticleId(3)), 3u);
    // An index equal to the count is allowed and appends: with four lines, article 5 lands at 4.
    list->insertObjectInPositionsAtIndex(article(5, 5), list->count());
    EXPECT_EQ(list->indexForIdent(TestArticlePosition::identForArticleId(5)), 4u);
    list->removeObjectFromPositionsAtIndex(0);
    EXPECT_EQ(list->indexForIdent(TestArticlePosition::identForArticleId(5)), 3u);
    // Four lines are left, at 0 to 3. Index 9 is out of range for removing and for inserting, and
    // 4, one past the last line, is already out of range for reading.
    EXPECT_THROW(list->removeObjectFromPositionsAtIndex(9), platform::Exception);
    EXPECT_THROW(list->insertObjectInPositionsAtIndex(article(6, 1), 9), platform::Exception);
    EXPECT_THROW(list->objectInPositionsAtIndex(4), platform::Exception);
}

TEST_F(MutablePositionListTest, StrategyOneAnnouncesOnceAtTheEnd) {
    fill({{1, 1}, {2, 2}, {3, 3}});
    list->beginMutatingWithNotificationsStrategy(1);
    EXPECT_TRUE(list->isMutating());
    list->deletePositionWithArticleId(1);
    list->deletePositionWithArticleId(2);
    list->updatePositionQuantityWithPosition(article(3, 7));  // updates are always announced
    list->endMutating();
    EXPECT_FALSE(list->isMutating());
    // The two removals leave no lines of their own; the single "changed" stands for them and comes
    // after the update.
    EXPECT_EQ(recorder->take(), (Lines{"updated 3:7", "changed"}));
    EXPECT_EQ(listContents(*list), "3:7");
}

TEST_F(MutablePositionListTest, CancelRestoresTheSnapshotAndAnnouncesIt) {
    fill({{1, 1}, {2, 2}, {3, 3}});
    list->beginMutatingWithNotificationsStrategy(0);
    list->deletePositionWithArticleId(1);
    list->updatePositionQuantityWithPosition(article(2, 9));
    // Strategy 0 announces a removal at once. Taking the lines here leaves only those of the
    // cancel for the next check.
    EXPECT_EQ(recorder->take(), (Lines{"removed 1:1", "updated 2:9"}));
    list->cancelMutating();
    EXPECT_EQ(listContents(*list), "1:1 2:2 3:3");
    // Article 1 was gone, so its return counts as an addition. Articles 2 and 3 were still in the
    // list and are announced as updated, even though 3 never changed.
    EXPECT_EQ(recorder->take(), (Lines{"added 1:1", "updated 2:2", "updated 3:3", "changed"}));
    EXPECT_FALSE(list->isMutating());

    // Strategy 1: restored alike, no changedPositionList.
    list->beginMutatingWithNotificationsStrategy(1);
    list->deletePositionWithArticleId(3);
    list->deletePositionWithArticleId(2);
    list->cancelMutating();
    EXPECT_EQ(listContents(*list), "1:1 2:2 3:3");
    // The order follows the snapshot, not the deletions, which took article 3 before article 2.
    EXPECT_EQ(recorder->take(), (Lines{"updated 1:1", "added 2:2", "added 3:3"}));
}

TEST_F(MutablePositionListTest, CancelWithoutARemovalLeavesTheListAsItIs) {
    fill({{1, 1}});
    list->beginMutatingWithNotificationsStrategy(0);
    // An addition is no removal, so the cancel has no reason to restore and the new line stays.
    list->increasePositionQuantityWithPosition(article(2, 2));
    EXPECT_EQ(recorder->take(), Lines{"added 2:2"});
    list->cancelMutating();
    EXPECT_EQ(listContents(*list), "1:1 2:2");
    EXPECT_TRUE(recorder->take().empty());

    // changedPosition marks a change the list cannot see: the cancel restores.
    list->beginMutatingWithNotificationsStrategy(2);
    // Goes to the position directly and past the list, so no announcement comes from it.
    list->positions()[0]->setNumber(5);
    list->changedPosition(list->positions()[0]);
    list->cancelMutating();
    EXPECT_EQ(listContents(*list), "1:1 2:2");
    // The snapshot kept the old quantity 1 although the position object itself was set to 5. Both
    // lines were still present, hence two updates, and strategy 2 adds no "changed".
    EXPECT_EQ(recorder->take(), (Lines{"updated 1:1", "updated 2:2"}));
}

TEST_F(MutablePositionListTest, CancelRestoresASavedZeroLineWithoutLosingTheOthers) {
    // An increase appends a line even with quantity 0, which an update would not do, so the
    // snapshot below holds 1:0 and 2:2.
    list->increasePositionQuantityWithPosition(article(1, 0));
    fill({{2, 2}});
    list->beginMutatingWithNotificationsStrategy(3);
    // The removal is what makes the cancel restore; without one the list would stay as it is.
    list->deletePositionWithArticleId(2);
    list->cancelMutating();
    // The saved line of quantity 0 goes (as setting 0 does); the removed one comes back.
    EXPECT_EQ(listContents(*list), "2:2");
}

// A list kind whose additions belong to no batch (as a shopping list's, which other screens make).
class AddingOutsideBatches : public MutablePositionList {
public:
    using MutablePositionList::MutablePositionList;
    using MutablePositionList::increaseSnapshotQuantityWithPosition;
};

TEST_F(MutablePositionListTest, AnAdditionPutIntoTheSnapshotOutlivesTheCancel) {
    AddingOutsideBatches adding{std::string("Workshop")};
    adding.updatePositionQuantityWithPosition(article(1, 1));
    adding.updatePositionQuantityWithPosition(article(2, 2));
    EXPECT_FALSE(adding.increaseSnapshotQuantityWithPosition(article(1, 1)));  // no batch open
    adding.beginMutatingWithNotificationsStrategy(0);
    adding.updatePositionQuantityWithPosition(article(2, 9));  // the batch's own edit
    // Nothing is removed in this batch, so this mark is what tells the cancel to restore the
    // snapshot.
    adding.changedPosition(adding.positions()[1]);
    // Three cases: article 1 is already in the snapshot, article 5 is new to it, and article 6 has
    // quantity 0, which the snapshot refuses by answering false.
    for (auto added : {article(1, 3), article(5, 2), article(6, 0)}) {
        adding.increasePositionQuantityWithPosition(added);
        EXPECT_EQ(adding.increaseSnapshotQuantityWithPosition(added), added->number() != 0);
    }
    EXPECT_EQ(listContents(adding), "1:4 2:9 5:2 6:0");
    // Article 1 comes back as 1 + 3 = 4 because the addition was put into the snapshot too, while
    // article 2 returns from 9 to its saved 2.
    adding.cancelMutating();
    // The edit is undone; the additions stay, the line of quantity 0 too (it never entered the snapshot).
    EXPECT_EQ(listContents(adding), "1:4 2:2 5:2 6:0");
    // The cancel has closed the batch, so there is no snapshot left to add to.
    EXPECT_FALSE(adding.increaseSnapshotQuantityWithPosition(article(1, 1)));
}

TEST_F(MutablePositionListTest, CopiesShareNoPositionsAndAnUnnamedListIsTitledByItsDate) {
    fill({{1, 1}, {2, 2}});
    MutablePositionList copy(std::nullopt, *list);
    EXPECT_EQ(listContents(copy), "1:1 2:2");
    // Equal contents are not enough: the copy must hold position objects of its own, or changing a
    // quantity in one list would change the other.
    EXPECT_NE(copy.positions()[0], list->positions()[0]);
    EXPECT_EQ(list->name(), "Weekend");

    // Noon UTC on 12 December 2025, so the calendar day stays the same in time zones less than
    // twelve hours away.
    copy.setDate(platform::Date(1765540800));
    platform::DateFormatter formatter(platform::DateFormatter::Style::Short, platform::DateFormatter::Style::Short);
    EXPECT_EQ(copy.name(), ZDRLocalization::sharedLocalization().localizedFormat("list_with_name",
                                                                                {formatter.format(copy.date())}));
    // An empty name must not show as a blank title.
    copy.setName(std::string());
    EXPECT_NE(copy.name(), "");

    // An English device with the German shop: the date as the shop's locale writes it, as the title's words are.
    const auto shopBefore = ZDRLocalization::sharedLocalization().localeIdentifier();
    platform::Locale::setCurrent(platform::Locale("en_US"));
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("de");
    const std::string german = copy.name();
    ZDRLocalization::sharedLocalization().setLocaleIdentifier(shopBefore);
    platform::Locale::resetCurrent();
    // Dots mark the German short date; a slash would mean that the device's en_US locale had
    // written it.
    EXPECT_NE(german.find("12.12.25"), std::string::npos) << german;
    EXPECT_EQ(german.find('/'), std::string::npos) << german;
}

}  // namespace
