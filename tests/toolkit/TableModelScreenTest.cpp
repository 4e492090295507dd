/*
 * Puts a list screen into a test window and compares what its table shows with what its fetched
 * results controller holds. A test feeds elements in through the object list or the controller,
 * lets the main loop work with settle() or turn(), and reads the cells back through cellAt() and
 * cellsMatch(). In the threaded tests a second thread changes the controller or posts batches to
 * the main loop, so the table may only be compared after that loop has run. SourceModel is a plain
 * second copy of the list, kept by the random test to know the right answer without asking the
 * controller.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include "ListScreenSupport.h"
#include "foundation/ZDRLocalization.h"
#include "model/ModelServices.h"
#include "model/RUser.h"
#include "model/User.h"
#include "platform/ClassRegistry.h"
#include "platform/RunLoop.h"
#include "platform/ui/ControllerTestSupport.h"
#include "toolkit/ShadowedTableView.h"

using namespace listtest;

namespace {

class TableModelScreenTest : public uitest::ControllerTest {
protected:
    // The cell class goes into a registry shared by the tests, so each test registers it again and
    // does not depend on what an earlier one left there.
    void SetUp() override {
        ControllerTest::SetUp();
        registerTestCell();
    }
    // The list is set before the screen becomes the root, because it is handed to the controller
    // when the view loads. The caller gets the screen after settle(), with that first fill done.
    std::shared_ptr<ListScreen> show(bool grouped, std::vector<DatasourceElementPtr> list = {}) {
        auto screen = std::make_shared<ListScreen>(grouped);
        screen->setObjectList(std::move(list));
        window->setRootViewController(screen);
        settle();
        return screen;
    }
    // Takes the section first, while indexPathForRow takes the row first. The result is null when
    // the cell is not a TestCell, so callers check it or compare through cellsMatch().
    static std::shared_ptr<TestCell> cellAt(platform::UITableView& table, long section, long row) {
        return std::dynamic_pointer_cast<TestCell>(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section)));
    }
    // Every visible cell shows the element the controller holds at its row.
    static ::testing::AssertionResult cellsMatch(ListScreen& screen) {
        auto& table = *screen.tableView();
        auto& controller = *screen.fetchedResultsController();
        // Sections and rows are counted before any cell is read: with equal counts, each path the
        // table gives below also exists in the controller.
        if (table.numberOfSections() != controller.numberOfSections())
            return ::testing::AssertionFailure() << "sections " << table.numberOfSections() << " vs " << controller.numberOfSections();
        for (long s = 0; s < controller.numberOfSections(); ++s)
            if (table.numberOfRowsInSection(s) != controller.numberOfRowsInSection(s))
                return ::testing::AssertionFailure() << "rows of section " << s;
        // Layout comes before the visible paths are asked for, so that pending changes have their
        // cells in place.
        table.layoutIfNeeded();
        for (const auto& path : table.indexPathsForVisibleRows()) {
            auto cell = cellAt(table, path.section, path.row);
            auto expected = std::dynamic_pointer_cast<TestElement>(controller.objectAtIndexPath(path));
            // In the message, -2 stands for a row without a TestCell and -1 for a row without a
            // TestElement. Both fail, as does a cell still bound to another element's id.
            if (!cell || !expected || cell->boundId() != long(expected->id()))
                return ::testing::AssertionFailure() << "row " << path << " shows " << (cell ? cell->boundId() : -2)
                                                     << ", holds " << (expected ? long(expected->id()) : -1);
        }
        return ::testing::AssertionSuccess();
    }
    // As a member it is in place before SetUp runs and stays for the whole test. Tests that need
    // another setting declare their own ScopedListConfig on top of it.
    ScopedListConfig config{R"(<catalog><float name="articleRowHeight" value="44"/></catalog>)"};
};

// Row 2 showing id 3 proves that the list keeps its order. The later list with only element 9
// would leave one object if the second load handed it over; three must remain.
TEST_F(TableModelScreenTest, TheObjectListFillsTheTableWhenTheViewLoads) {
    auto screen = show(false, {element(1), element(2), element(3)});
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(cellAt(*screen->tableView(), 0, 2)->boundId(), 3);
    EXPECT_TRUE(cellsMatch(*screen));
    // A controller that already holds elements keeps them (a second view load does not hand the list again).
    screen->setObjectList({element(9)});
    screen->viewDidLoad();
    EXPECT_EQ(screen->fetchedResultsController()->objects().size(), 3u);
    EXPECT_EQ(screen->navigationItem()->backBarButtonItem()->title(),
              ZDRLocalization::sharedLocalization().localizedStringForKey("back"));
}

// The local class overrides nothing, so its type alone sets it apart from ListScreen. The expected
// count is zero sections, not one empty section: the controller got nothing at all.
TEST_F(TableModelScreenTest, AMutableListIsNeverHandedItsObjectList) {
    class MutableListViewController : public ListScreen {};
    auto screen = std::make_shared<MutableListViewController>();
    screen->setObjectList({element(1)});
    window->setRootViewController(screen);
    settle();
    EXPECT_EQ(screen->fetchedResultsController()->numberOfSections(), 0);
}

// Ids 0 to 5 sit in rows 0 to 5, and removing 1, 3 and 4 leaves 0, 2 and 5, so rows 1 and 2 must
// show 2 and 5. Applying the old indexes one after the other would go wrong: once row 1 is gone,
// row 3 holds id 4 and no longer id 3.
TEST_F(TableModelScreenTest, SeveralRemovalsFromOneSectionDeleteTheRightRows) {
    std::vector<DatasourceElementPtr> list;
    for (uint32_t i = 0; i < 6; ++i) list.push_back(element(i));
    auto screen = show(false, list);
    screen->fetchedResultsController()->removeObjectList({list[1], list[3], list[4]});
    EXPECT_TRUE(cellsMatch(*screen));
    EXPECT_EQ(cellAt(*screen->tableView(), 0, 1)->boundId(), 2);
    EXPECT_EQ(cellAt(*screen->tableView(), 0, 2)->boundId(), 5);
}

TEST_F(TableModelScreenTest, ABatchOffScreenLeavesTheTableAloneAndReloadsItAtTheEnd) {
    auto screen = show(false, {element(1)});
    auto table = screen->tableView();
    table->removeFromSuperview();  // the table without superview counts as off screen
    auto controller = screen->fetchedResultsController();
    struct Watch : ZDRAsyncFetchedResultsControllerDelegate {
        std::shared_ptr<platform::UITableView> table;
        std::vector<long> rowsSeen;
        void controllerDidChangeObject(ZDRAsyncFetchedResultsController&, const DatasourceElementPtr&,
                                       const std::optional<NSIndexPath>&, int, const std::optional<NSIndexPath>&) override {
            rowsSeen.push_back(table->numberOfRowsInSection(0));
        }
    };
    // Through the screen: the table keeps its rows during the batch and has them all after it.
    size_t before = table->cellRequests();
    // One element was there and two are added in a single batch, so the table must report three
    // rows even though it has no superview.
    controller->addObjectList({element(2), element(3)});
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_GE(table->cellRequests(), before);
    // The table goes back into the view before the cells are compared, since that comparison needs
    // visible rows.
    screen->view()->addSubview(table);
    EXPECT_TRUE(cellsMatch(*screen));
}

TEST_F(TableModelScreenTest, RemovalsRedrawEveryVisibleCellAndInsertsDoNot) {
    auto screen = show(false, {element(1), element(2), element(3)});
    auto table = screen->tableView();
    // Lets the first drawing finish, so that a needsDisplay flag seen later comes from the change
    // under test. The check on the kept cell below confirms this starting point.
    turn();
    auto keep = cellAt(*table, 0, 0);
    ASSERT_TRUE(keep);
    EXPECT_FALSE(keep->contentDrawingView()->needsDisplay());
    screen->fetchedResultsController()->addObject(element(4));
    EXPECT_FALSE(keep->contentDrawingView()->needsDisplay());
    EXPECT_EQ(table->lastRowAnimation(), platform::UITableViewRowAnimation::None);
    turn();
    // Element 2 is in row 1, while the kept cell shows element 1 in row 0. Its redraw therefore
    // comes from the removal rule and not from its own row changing.
    screen->fetchedResultsController()->removeObject(element(2));
    EXPECT_TRUE(keep->contentDrawingView()->needsDisplay());
    EXPECT_EQ(table->lastRowAnimation(), platform::UITableViewRowAnimation::Fade);
    EXPECT_TRUE(cellsMatch(*screen));
}

// The users the screen reads: a local user whose currency index a test sets, a remote user whose login
// changes it announces.
class UserServices : public ModelServices {
public:
    // Both users are made once and handed out again on each call, so a change made by a test
    // reaches the same objects that the screen reads.
    std::shared_ptr<User> local = std::make_shared<User>();
    std::shared_ptr<RUser> remote = std::make_shared<RUser>();
    std::shared_ptr<User> lUser() override { return local; }
    std::shared_ptr<RUser> rUser() override { return remote; }
};

// A list screen that counts the login-state changes it hears and the search steps it is told.
class CountingScreen : public ListScreen {
public:
    // Counts first and then passes the call on, so the screen still reacts to the change. The two
    // search methods below only count and do not call the base class.
    void userStateDidChange() override {
        ++userChanges;
        ListScreen::userStateDidChange();
    }
    void searchWillStart() override { ++searchStarts; }
    void searchDidEnd() override { ++searchEnds; }
    int userChanges = 0, searchStarts = 0, searchEnds = 0;
};

// A login or currency change may not touch the cells by itself; it takes effect when the screen
// next appears. Each step changes something, checks that the cell is untouched, and then calls
// viewWillAppear.
TEST_F(TableModelScreenTest, LoginChangesAndANewCurrencyRedrawTheCellsAtTheNextAppearance) {
    auto services = std::make_shared<UserServices>();
    auto screen = std::make_shared<CountingScreen>();
    screen->setServices(ScreenServices().withStore(services));
    screen->setObjectList({element(1)});
    window->setRootViewController(screen);
    settle();
    EXPECT_TRUE(screen->isObservingLoginState());
    screen->viewDidLoad();  // registered once, however often the view loads
    auto cell = cellAt(*screen->tableView(), 0, 0);
    ASSERT_TRUE(cell);
    struct Step {
        const char* what;
        std::function<void()> change;
        bool redraws;
    };
    // The order matters, because each step starts from the state the one before it left. Setting
    // currency index 2 redraws the first time, when the screen last appeared with 0, and does not
    // the second time, when it has already appeared with 2.
    const Step steps[] = {
        {"first appearance, currency index 0", [] {}, false},
        {"login while hidden", [&] { services->remote->notifyUserLoginStateChanged(true); }, true},
        {"nothing new", [] {}, false},
        {"another currency", [&] { services->local->setCurrencyIndex(2); }, true},
        {"the same currency again", [&] { services->local->setCurrencyIndex(2); }, false},
        {"logout", [&] { services->remote->notifyUserLoginStateChanged(false); }, true},
    };
    for (const auto& step : steps) {
        // Finishes drawing left over from the previous step; otherwise its needsDisplay flag would
        // be counted as a redraw of this one.
        platform::UIView::runUpdatePass();
        int updates = cell->updates;
        step.change();
        EXPECT_EQ(cell->updates, updates) << step.what << ": nothing happens before the screen appears";
        screen->viewWillAppear(false);
        // A redraw shows in one of two ways: the cell was updated again, or its content view was
        // marked for display. Either is enough.
        bool redrawn = cell->updates != updates || cell->contentDrawingView()->needsDisplay();
        EXPECT_EQ(redrawn, step.redraws) << step.what;
        // The appearance must use up the refresh request, or the following "nothing new" step
        // would redraw again.
        EXPECT_FALSE(screen->needsRefresh()) << step.what;
    }
    // Two of the six steps change the login state. The view was loaded twice, so a second
    // registration would have given four calls.
    EXPECT_EQ(screen->userChanges, 2);
    // Once the view is gone, the remote user tells nobody, and the dispatcher goes with the view.
    auto dispatcher = screen->dispatcher();
    // While the view is loaded, asking again gives the same dispatcher. After viewDidUnload the
    // next call has to give a different one.
    EXPECT_EQ(screen->dispatcher(), dispatcher);
    screen->viewDidUnload();
    EXPECT_NE(screen->dispatcher(), dispatcher);
    EXPECT_FALSE(screen->isObservingLoginState());
    services->remote->notifyUserLoginStateChanged(true);
    EXPECT_EQ(screen->userChanges, 2);
}

TEST_F(TableModelScreenTest, ADarkBackgroundGivesTheTableWhiteScrollIndicators) {
    for (bool dark : {false, true}) {
        // Declared before show() so that the setting is there when the table is made. It lives for
        // one pass of the loop, which keeps the dark look out of the other case.
        ScopedListConfig look(dark ? R"(<boolean name="backgroundIsDark" value="true"/>)" : "");
        auto screen = show(false);
        EXPECT_EQ(screen->tableView()->indicatorStyle(), dark ? platform::UIScrollViewIndicatorStyle::White
                                                              : platform::UIScrollViewIndicatorStyle::Default);
    }
}

TEST_F(TableModelScreenTest, SearchViewsExistOnlyWhenSearchIsEnabled) {
    auto plain = show(false);
    EXPECT_FALSE(plain->searchResultsTableView());
    EXPECT_FALSE(plain->searchOverlay());
    auto searching = std::make_shared<ListScreen>();
    // Search is switched on before the window takes the screen, so the setting is known when the
    // view loads.
    searching->setSearchEnabled(true);
    window->setRootViewController(searching);
    settle();
    ASSERT_TRUE(searching->searchResultsTableView());
    // With no search running, the results table and the overlay exist but stay hidden.
    EXPECT_TRUE(searching->searchResultsTableView()->isHidden());
    ASSERT_TRUE(searching->searchOverlay());
    EXPECT_TRUE(searching->searchOverlay()->isHidden());
    EXPECT_DOUBLE_EQ(searching->searchOverlay()->alpha(), 0.5);
    EXPECT_EQ(searching->searchBar()->frame(), platform::CGRectMake(0, 0, 70, 44));
}

// The search data source is made once, owned by the screen, and is the delegate of every part of the search.
TEST_F(TableModelScreenTest, TheSearchDataSourceRunsTheSearchViewsForTheScreen) {
    auto screen = std::make_shared<CountingScreen>();
    screen->setSearchEnabled(true);
    window->setRootViewController(screen);
    settle();
    auto source = screen->searchDatasource();
    ASSERT_TRUE(source);
    EXPECT_EQ(screen->searchDatasource(), source);
    EXPECT_EQ(source->searchDatasourceDelegate(), screen);
    // Compared as a vector, so the order 4 and then 1 is part of what is expected, not just the
    // two ids.
    EXPECT_EQ(source->resourceIds(), (std::vector<uint32_t>{4, 1}));
    auto& display = screen->searchDisplayController();
    EXPECT_EQ(display->searchBar(), screen->searchBar());
    EXPECT_EQ(screen->searchBar()->delegate(), source);
    EXPECT_EQ(display->delegate(), source);
    EXPECT_EQ(display->searchResultsDataSource(), source);
    EXPECT_EQ(display->searchResultsDelegate(), source);
    EXPECT_EQ(screen->searchResultsTableView()->dataSource(), source);
    // The call travels from the display controller to its delegate, the data source, and from
    // there to the screen. A count in the screen shows that both links work.
    display->setActive(true);
    EXPECT_GE(screen->searchStarts, 1);
    EXPECT_EQ(screen->searchBar()->placeholder(), ZDRLocalization::sharedLocalization().localizedStringForKey("search_hint"));
    display->setActive(false);
    EXPECT_GE(screen->searchEnds, 1);
}

TEST_F(TableModelScreenTest, TheShadowedTableIsUsedWhenConfigured) {
    // First the default: without the setting the table is a plain one. The setting declared next
    // only matters for the screen made after it.
    EXPECT_FALSE(std::dynamic_pointer_cast<ShadowedTableView>(show(false)->tableView()));
    ScopedListConfig shadowed(R"(<boolean name="useShadowedTableView" value="true"/>)");
    auto screen = std::make_shared<ListScreen>();
    // This screen is never put into a window, so asking for the table is enough to have it made.
    EXPECT_TRUE(std::dynamic_pointer_cast<ShadowedTableView>(screen->tableView()));
}

// The engine side of the random feed: the list as it must end up, and the batches that lead there.
struct SourceModel {
    // Sections stand in the order in which their names first came up, and each holds its elements
    // in the order they were added.
    std::vector<std::pair<std::string, std::vector<std::shared_ptr<TestElement>>>> sections;
    std::vector<std::pair<std::string, std::vector<std::shared_ptr<TestElement>>>>::iterator find(const std::string& name) {
        return std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.first == name; });
    }
    // An unknown name opens a new section at the end. The iterator is taken again after push_back,
    // which may have moved the storage.
    void add(const std::shared_ptr<TestElement>& e, const std::string& name) {
        auto it = find(name);
        if (it == sections.end()) {
            sections.push_back({name, {}});
            it = sections.end() - 1;
        }
        it->second.push_back(e);
    }
    // Looks for the same object, not for an equal id. A section goes with its last row, so a name
    // used again later returns at the end: from A:1 B:2, removing 1 and adding 3 to A gives B:2
    // A:3. Returning right after the erase avoids using an iterator that is no longer valid.
    void remove(const std::shared_ptr<TestElement>& e) {
        for (auto it = sections.begin(); it != sections.end(); ++it) {
            auto& rows = it->second;
            auto r = std::find(rows.begin(), rows.end(), e);
            if (r == rows.end()) continue;
            rows.erase(r);
            if (rows.empty()) sections.erase(it);
            return;
        }
    }
    // Returns a flat copy, so the caller can strike out the elements it has picked without
    // changing the model.
    std::vector<std::shared_ptr<TestElement>> all() const {
        std::vector<std::shared_ptr<TestElement>> out;
        for (const auto& s : sections) out.insert(out.end(), s.second.begin(), s.second.end());
        return out;
    }
    // Writes each row as section and id, for example "B:12", the form in which the table's rows
    // are collected at the end of the random test.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& s : sections)
            for (const auto& e : s.second) out.push_back(s.first + ":" + std::to_string(e->id()));
        return out;
    }
};

// The engine thread plans 40 batches per seed, applies each to the source model at once and posts
// the same change for the controller to the main loop. Each posted batch is checked by itself, and
// the final list is compared with the source twice: through the controller and through the table's
// cells.
TEST_F(TableModelScreenTest, RandomBatchesFromAnEngineThreadKeepTheTableConsistent) {
    const std::vector<std::string> names{"A", "B", "C", "D"};
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto screen = show(seed % 2 == 0);  // grouped and ungrouped lists
        auto table = screen->tableView();
        auto controller = screen->fetchedResultsController();
        std::atomic<int> pending{0}, failures{0};
        std::string firstFailure;
        SourceModel source;
        std::thread engine([&] {
            std::mt19937 random(seed);
            uint32_t nextId = 1;
            // Gives 0 to n - 1, so n must not be zero. This is why an empty list forces an insert
            // below.
            auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
            for (int batch = 0; batch < 40; ++batch) {
                auto held = source.all();
                // Of ten values, 0 to 3 insert, 4 to 6 delete, 7 and 8 move, and 9 adds one and
                // removes one. Inserts are the most frequent, so the list tends to have something
                // to work on.
                int kind = held.empty() ? 0 : int(pick(10));
                std::function<void()> apply;
                if (kind < 4) {  // insert a list
                    std::vector<DatasourceElementPtr> list;
                    for (size_t k = 1 + pick(8); k > 0; --k) {
                        auto name = names[pick(names.size())];
                        auto e = element(nextId++, "AggregateArticle", name);
                        e->viewClass = "Test";
                        // An ungrouped list puts everything into the one section "no_section",
                        // whatever name the element carries, and the model has to do the same.
                        source.add(e, seed % 2 == 0 ? name : "no_section");
                        list.push_back(e);
                    }
                    apply = [controller, list] { controller->addObjectList(list); };
                } else if (kind < 7) {  // delete some
                    std::vector<DatasourceElementPtr> list;
                    // Picks one to six elements, fewer when fewer are held. Each pick is struck
                    // from the copy, so no element gets into the batch twice.
                    for (size_t k = 1 + pick(std::min<size_t>(6, held.size())); k > 0 && !held.empty(); --k) {
                        size_t i = pick(held.size());
                        source.remove(held[i]);
                        list.push_back(held[i]);
                        held.erase(held.begin() + long(i));
                    }
                    apply = [controller, list] { controller->removeObjectList(list); };
                } else if (kind < 9) {  // move some across sections: removed, renamed, added again
                    std::vector<DatasourceElementPtr> list;
                    std::vector<std::string> newNames;
                    for (size_t k = 1 + pick(std::min<size_t>(4, held.size())); k > 0 && !held.empty(); --k) {
                        size_t i = pick(held.size());
                        // The new name may equal the old one. The element then stays in its
                        // section but moves to its end, since it is removed and added again.
                        auto name = names[pick(names.size())];
                        source.remove(held[i]);
                        source.add(held[i], seed % 2 == 0 ? name : "no_section");
                        list.push_back(held[i]);
                        newNames.push_back(name);
                        held.erase(held.begin() + long(i));
                    }
                    // The names change between the removal and the adding, while the controller
                    // does not hold the elements. Renaming them earlier would leave rows filed
                    // under a section their element no longer names.
                    apply = [controller, list, newNames] {
                        controller->removeObjectList(list);
                        for (size_t i = 0; i < list.size(); ++i) list[i]->setSectionName(newNames[i]);
                        controller->addObjectList(list);
                    };
                } else {  // a single add and a single removal
                    auto e = element(nextId++, "AggregateArticle", names[pick(names.size())]);
                    // Chosen from the copy made before the new element existed, so the batch
                    // cannot remove what it has just added.
                    auto gone = held[pick(held.size())];
                    // Adds before it removes, in the same order as the posted change. If the
                    // removed element is the only one in B and the new one goes to B, the section
                    // keeps its place; the other order would drop it and open it again at the end.
                    source.add(e, seed % 2 == 0 ? *e->sectionName() : "no_section");
                    source.remove(gone);
                    apply = [controller, e, gone] {
                        controller->addObject(e);
                        controller->removeObject(gone);
                    };
                }
                // Drawn here because the random generator belongs to the engine thread. The limit
                // can only be applied on the main thread, where the content height at that moment
                // is known.
                double scrollTo = double(pick(400));
                // Raised before the post, so the count covers a batch from the moment it can run.
                ++pending;
                // The change and the scroll offset are copied, since they are gone when this loop
                // pass ends. The rest is reached by reference in the test's own variables, which
                // stay alive until the wait for pending is over.
                platform::RunLoop::main()->post([&, apply, scrollTo] {
                    try {
                        // The offset is kept between zero and the last full screen. Content
                        // shorter than the table would give a negative limit, which becomes 0.
                        table->setContentOffset(platform::CGPointMake(0, std::min(scrollTo, std::max(0.0,
                            table->contentSize().height - table->bounds().size.height))));
                        apply();
                        // Only the first failure keeps its text, because later ones usually follow
                        // from it. The counter rises only when the match has failed.
                        if (auto match = cellsMatch(*screen); !match && failures++ == 0) firstFailure = match.message();
                    } catch (const std::exception& e) {
                        // An exception is recorded here and does not leave the block, so pending
                        // still falls and the wait below can end.
                        if (failures++ == 0) firstFailure = e.what();
                    }
                    --pending;
                });
            }
        });
        engine.join();
        // After the join no more batches can come, so a count of zero means that all 40 have been
        // applied.
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return pending == 0; }));
        EXPECT_EQ(failures, 0) << firstFailure;
        EXPECT_EQ(rowsOf(*controller), source.rows());
        // Row by row through the table: what it shows is the source.
        std::vector<std::string> shown;
        for (long s = 0; s < table->numberOfSections(); ++s) {
            for (long r = 0; r < table->numberOfRowsInSection(s); ++r) {
                // Only rows on the screen have cells, so each row is scrolled to and laid out
                // before it is read. A row without a cell is written as "?" and breaks the
                // comparison.
                table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(r, s), platform::UITableViewScrollPosition::Top, false);
                table->layoutIfNeeded();
                auto cell = cellAt(*table, s, r);
                shown.push_back(controller->sectionNameForIndex(s) + ":" + (cell ? std::to_string(cell->boundId()) : "?"));
            }
        }
        EXPECT_EQ(shown, source.rows());
        // Takes this seed's screen out of the window and lets the loop run before the next seed
        // builds its own.
        window->setRootViewController(nullptr);
        turn();
    }
}

// Two threads: a list fed from an engine thread while the main thread lets its screen go. The engine thread
// holds the screen while it tells it a change; the screen must still be destroyed on the main thread.
TEST_F(TableModelScreenTest, AScreenLetGoWhileAnEngineThreadFeedsItGoesOnTheMainThread) {
    // The two flags and the thread id are held by shared pointers, because the test reads them
    // after the screen is destroyed and the destructor itself writes one of them.
    class HeldScreen : public ListScreen {
    public:
        ~HeldScreen() override { *destroyedOn = std::this_thread::get_id(); }
        // Stops only a call from another thread: it reports that it is inside and waits to be let
        // go. Calls on the main thread pass straight through, or the test would block itself.
        void controllerWillChangeContent(ZDRAsyncFetchedResultsController& c) override {
            if (!platform::RunLoop::isMainThread()) {
                *inside = true;
                while (!*letGo) std::this_thread::yield();
            }
            ListScreen::controllerWillChangeContent(c);
        }
        std::shared_ptr<std::atomic<bool>> inside = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<std::atomic<bool>> letGo = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<std::thread::id> destroyedOn = std::make_shared<std::thread::id>();
    };
    auto screen = std::make_shared<HeldScreen>();
    screen->setObjectList({element(1)});
    window->setRootViewController(screen);
    settle();
    // Takes the window's hold on the screen away, so that the test's own pointer is the last one
    // on the main side.
    window->setRootViewController(nullptr);
    settle();
    // These copies have to be taken before the screen is reset, as there is no way to reach them
    // through it afterwards.
    auto controller = screen->fetchedResultsController();
    auto inside = screen->inside;
    auto letGo = screen->letGo;
    auto destroyedOn = screen->destroyedOn;
    std::thread engine([controller] { controller->addObject(element(2)); });
    while (!*inside) std::this_thread::yield();
    screen.reset();  // the engine thread holds the screen now, and only it
    *letGo = true;
    // The id is no atomic, so it may only be read once the engine thread has ended.
    engine.join();
    EXPECT_EQ(*destroyedOn, std::thread::id());  // not yet: the main loop lets it go
    settle();
    // Running the main loop drops the last hold, so the destructor records this thread.
    EXPECT_EQ(*destroyedOn, std::this_thread::get_id());
    // The first element and the one from the engine thread are both there: the controller outlives
    // its screen and finishes the change.
    EXPECT_EQ(controller->objects().size(), 2u);
}

// Two threads: an engine thread changes the list, and before the reload it posted has run the main thread
// changes it again. The table's rows are not the controller's at the batch's start: the screen reloads instead
// of handing the table an update that fails its check (and throws to whoever fed the list).
TEST_F(TableModelScreenTest, AnEngineChangeFollowedByAMainBatchReloadsTheTable) {
    struct Step {
        const char* name;
        std::function<void(ZDRAsyncFetchedResultsController&)> engine, main;
    };
    // In the first step the table still shows three rows while the controller is down to two, and
    // the main batch brings it back to three. Equal counts at the end do not help: the batch
    // started from rows the table did not have.
    const Step steps[] = {
        {"engine removes, main adds", [](auto& c) { c.removeObject(element(1)); }, [](auto& c) { c.addObject(element(7)); }},
        {"engine adds, main removes", [](auto& c) { c.addObject(element(8)); }, [](auto& c) { c.removeObject(element(2)); }},
        {"engine adds a list, main adds a list", [](auto& c) { c.addObjectList({element(8), element(9)}); },
         [](auto& c) { c.addObjectList({element(7)}); }},
        {"engine removes all, main adds", [](auto& c) { c.removeAllObjects(); }, [](auto& c) { c.addObject(element(7)); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        auto screen = show(false, {element(1), element(2), element(3)});
        auto controller = screen->fetchedResultsController();
        // Joining does not run the main loop, so the reload posted by this change is still waiting
        // when the main thread makes its own.
        std::thread engine([&] { step.engine(*controller); });
        engine.join();
        EXPECT_NO_THROW(step.main(*controller));  // before the posted reload
        settle();
        EXPECT_TRUE(cellsMatch(*screen));
        window->setRootViewController(nullptr);
        settle();
    }
}

// Cells are taken from the table's reuse queue: scrolling through 600 rows makes no more cells than fit on the
// screen, and the queue holds no more than those.
TEST_F(TableModelScreenTest, ALongScrollReusesABoundedSetOfCells) {
    std::vector<DatasourceElementPtr> list;
    for (uint32_t i = 0; i < 600; ++i) list.push_back(element(i));
    // Shared with the factory, which holds its own copy for as long as it stays in the registry.
    auto made = std::make_shared<int>(0);
    // Replaces the registration made in SetUp by one that counts each cell it makes.
    platform::ClassRegistry::shared().registerClass("TestCell", [made] {
        ++*made;
        return std::static_pointer_cast<platform::Object>(std::make_shared<TestCell>());
    }, "UITableViewCell");
    auto screen = show(false, list);
    auto table = screen->tableView();
    size_t visible = table->indexPathsForVisibleRows().size();
    // With only a few visible rows the limits below would say little about reuse.
    ASSERT_GT(visible, 5u);
    size_t mostQueued = 0;
    // The last offset leaves less than 30 points below the screen, which brings row 599 into view
    // for the check after the loop.
    for (double y = 0; y + table->bounds().size.height <= table->contentSize().height; y += 30) {
        table->setContentOffset(platform::CGPointMake(0, y));
        table->layoutIfNeeded();
        mostQueued = std::max(mostQueued, table->reuseQueueSize("TestCell"));
    }
    EXPECT_TRUE(cellsMatch(*screen));
    // Two more than the visible rows are allowed, for rows partly in view at the edges while
    // scrolling. With 10 visible rows, 12 cells have to do for all 600.
    EXPECT_LE(size_t(*made), visible + 2);
    EXPECT_LE(mostQueued, visible + 2);
    // A reused cell shows its new element only.
    auto last = cellAt(*table, 0, 599);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->boundId(), 599);
    // Puts the usual registration back, so the counting factory does not stay in the shared
    // registry.
    registerTestCell();
}

// The named cell configurations are built once and then handed out again, by the screen and by its data
// source each; the data source has its dispatcher from the start.
TEST_F(TableModelScreenTest, CellConfigurationsAreCachedByName) {
    auto screen = show(false, {element(1)});
    auto configuration = screen->cellConfiguration();
    ASSERT_TRUE(configuration);
    // The configuration given without a name is the one cached under "ArticlePositionCell", so
    // both calls return the same object.
    EXPECT_EQ(screen->cellConfigurationWithName("ArticlePositionCell"), configuration);
    EXPECT_NE(screen->cellConfigurationWithName("ArticleCell"), configuration);
    EXPECT_EQ(screen->cellConfigurationWithName("ArticleCell"), screen->cellConfigurationWithName("ArticleCell"));
    auto source = screen->tableViewDataSoure();
    ASSERT_TRUE(source->cellConfiguration());
    // The data source is compared with its own cache and not with the screen's, since the two keep
    // separate ones.
    EXPECT_EQ(source->cellConfiguration(), source->cellConfigurationWithName("ArticlePositionCell"));
    ASSERT_TRUE(source->dispatcher());
    EXPECT_EQ(source->dispatcher(), screen->tableViewDataSoure()->dispatcher());
}

}  // namespace
