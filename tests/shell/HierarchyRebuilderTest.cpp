#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include "PageShellTestSupport.h"
#include "platform/RunLoop.h"
#include "shell/HierarchyRebuilder.h"
#include "support/LogCapture.h"

using namespace pageshelltest;
using platform::UIViewController;

namespace {

class HierarchyRebuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        rebuilder = HierarchyRebuilder::make(pages, 2);
        rebuilder->setHierarchyRebuilderDelegate(delegate);
        source.install(*rebuilder);
    }
    void TearDown() override { platform::RunLoop::main()->runPending(); }
    // Runs the main loop until the department answers handed over from the engine thread are handled.
    static void handOver() {
        for (int i = 0; i < 10; ++i) platform::RunLoop::main()->runPending();
    }
    // A row of loaded catalogue pages, placed without reports.
    void rowOf(std::vector<uint32_t> ids) {
        for (auto id : ids) rebuilder->appendViewController(std::make_shared<TestPage>(id));
    }
    std::shared_ptr<TestPage> page(size_t index) { return std::dynamic_pointer_cast<TestPage>((*pages)[index]); }

    SharedPageList pages = std::make_shared<PageList>();
    std::shared_ptr<HierarchyRebuilder> rebuilder;
    std::shared_ptr<RecordingRebuilderDelegate> delegate = std::make_shared<RecordingRebuilderDelegate>();
    FakeCatalogueSource source;
};

// The decision for each action: the row before, the screen opened, what is reported and the row after.
TEST_F(HierarchyRebuilderTest, TheDecisionForEachAction) {
    struct Case {
        const char* what;
        std::vector<uint32_t> row;
        std::function<std::shared_ptr<UIViewController>()> screen;
        HierarchyRebuilder::Action action;
        std::vector<std::string> reports;
        std::vector<uint32_t> rowAfter;
    };
    auto department = [](uint32_t id) { return [id] { return std::static_pointer_cast<UIViewController>(std::make_shared<TestPage>(id)); }; };
    const std::vector<Case> cases = {
        {"empty row: rebuilt, the root's child alone", {}, department(10), HierarchyRebuilder::kRebuild,
         {"finished 3", "title \"Department 10\""}, {10}},
        {"child of the last page: appended", {10}, department(20), HierarchyRebuilder::kAppend, {"finished 0"}, {10, 20}},
        {"sibling of the last page: replaces it", {10, 20}, department(21), HierarchyRebuilder::kReplaceLast,
         {"finished 1"}, {10, 21}},
        {"already in the row: scrolled to", {10, 20}, department(10), HierarchyRebuilder::kScrollTo,
         {"scroll to Department 10"}, {10, 20}},
        {"content page: appended", {10, 20},
         [] {
             auto p = std::make_shared<TestPage>();
             p->content = true;
             return std::static_pointer_cast<UIViewController>(p);
         },
         HierarchyRebuilder::kAppend, {"finished 0"}, {10, 20, 0}},
        {"no rebuild wanted: appended", {10, 20},
         [] {
             auto p = std::make_shared<TestPage>(55);
             p->prevent = true;
             return std::static_pointer_cast<UIViewController>(p);
         },
         HierarchyRebuilder::kAppend, {"finished 0"}, {10, 20, 55}},
        {"elsewhere in the tree: rebuilt from its parents", {10, 20}, department(55), HierarchyRebuilder::kRebuild,
         {"visible ready", "finished 3", "title \"Department 5\""}, {5, 55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pages->clear();
        rebuilder = HierarchyRebuilder::make(pages, 2);
        rebuilder->setHierarchyRebuilderDelegate(delegate);
        source.install(*rebuilder);
        delegate->log.clear();
        rowOf(c.row);
        auto screen = c.screen();
        rebuilder->rebuildHierarchyForController(screen);
        handOver();
        EXPECT_EQ(delegate->log, c.reports);
        EXPECT_EQ(idsOf(*pages), c.rowAfter);
    }
}

// A department three levels deep opened by URL: the parents are loaded one by one (answers on an engine thread)
// and put in front of it; each list page is told which row leads to the page on its right; the pages are made on
// the main thread; the root is never a page.
TEST_F(HierarchyRebuilderTest, ADeepDepartmentClimbsToTheRoot) {
    auto deep = std::make_shared<TestPage>(30);
    rebuilder->rebuildHierarchyForController(deep);
    handOver();
    EXPECT_EQ(idsOf(*pages), (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(source.loads, (std::vector<uint32_t>{20, 10, 1}));
    EXPECT_EQ(source.pagesMade, 2);
    EXPECT_TRUE(source.everyPageOnMainThread);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"visible ready", "finished 3", "title \"Department 10\""}));
    EXPECT_EQ(page(0)->log, (std::vector<std::string>{"select after loading 0"}));  // 20 is the first child of 10
    EXPECT_EQ(page(1)->log, (std::vector<std::string>{"select after loading 0"}));  // 30 the first of 20
    // Every page of the row has the rebuilder as its listener and the shell's swipe delegate.
    for (size_t i = 0; i < pages->size(); ++i) EXPECT_EQ(page(i)->listener.lock(), rebuilder);

}

// Mended fault: departments that name each other (or themselves) as parents never led to the root, so every
// answer put one more page in front and loaded the next parent, without end. The climb stops at a department
// already in the row, shows the row built so far and logs the loop once.
TEST_F(HierarchyRebuilderTest, ALoopOfParentsEndsTheClimb) {
    struct Case {
        const char* what;
        std::map<uint32_t, uint32_t> parents;  // a broken catalogue: department → the parent it names
        uint32_t opened;
        std::vector<uint32_t> loads;
        std::vector<uint32_t> rowAfter;
        std::vector<std::string> reports;
    };
    const std::vector<Case> cases = {
        {"a department names itself", {{42, 42}}, 42, {}, {42}, {"finished 3", "title \"Department 42\""}},
        {"two name each other", {{40, 41}, {41, 40}}, 40, {41}, {41, 40},
         {"visible ready", "finished 3", "title \"Department 41\""}},
        {"a loop above the opened one", {{43, 44}, {44, 45}, {45, 44}}, 43, {44, 45}, {45, 44, 43},
         {"visible ready", "finished 3", "title \"Department 45\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pages->clear();
        rebuilder = HierarchyRebuilder::make(pages, 2);
        rebuilder->setHierarchyRebuilderDelegate(delegate);
        source = FakeCatalogueSource{};
        source.install(*rebuilder);
        rebuilder->setPageFactory([&c](uint32_t id, RecordPtr<RDepartment>) -> std::shared_ptr<UIViewController> {
            auto page = std::make_shared<TestPage>(id);
            page->parent = c.parents.at(id);
            return page;
        });
        delegate->log.clear();
        testsupport::LogCapture log;
        auto opened = std::make_shared<TestPage>(c.opened);
        opened->parent = c.parents.at(c.opened);
        rebuilder->rebuildHierarchyForController(opened);
        handOver();
        EXPECT_EQ(source.loads, c.loads);
        EXPECT_EQ(idsOf(*pages), c.rowAfter);
        EXPECT_EQ(delegate->log, c.reports);
        EXPECT_FALSE(rebuilder->loadingId());
        const auto lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("is its own ancestor") != std::string::npos; }),
                  1)
            << testing::PrintToString(lines);
    }
}

TEST_F(HierarchyRebuilderTest, ALateAnswerOfAnEarlierRebuildIsIgnored) {
    source.holdAnswers = true;
    rebuilder->rebuildHierarchyForController(std::make_shared<TestPage>(30));
    ASSERT_EQ(source.loads, (std::vector<uint32_t>{20}));
    rebuilder->rebuildHierarchyForController(std::make_shared<TestPage>(55));
    ASSERT_EQ(source.loads, (std::vector<uint32_t>{20, 5}));
    EXPECT_EQ(rebuilder->loadingId(), 5u);
    source.deliver(0);  // department 20, for the first rebuild
    handOver();
    EXPECT_EQ(idsOf(*pages), (std::vector<uint32_t>{55}));
    EXPECT_EQ(source.pagesMade, 0);
    source.deliver(1);
    handOver();
    EXPECT_EQ(idsOf(*pages), (std::vector<uint32_t>{5, 55}));
}

// A page that turns out to have no parent: the title becomes "" once and one placeholder page is added, however
// many updates follow.
TEST_F(HierarchyRebuilderTest, APageWithoutParentGetsOnePlaceholder) {
    auto orphan = std::make_shared<TestPage>();
    orphan->pageId = 77;  // id known, record not loaded yet
    rebuilder->rebuildHierarchyForController(orphan);
    EXPECT_TRUE(rebuilder->needsRebuilding());
    EXPECT_TRUE(delegate->log.empty());
    orphan->loaded = true;
    for (int i = 0; i < 3; ++i) rebuilder->updatedAggregate();
    EXPECT_EQ(pages->size(), 2u);
    EXPECT_FALSE(std::dynamic_pointer_cast<TestPage>(pages->back()));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"title \"\"", "finished 3"}));
}

// A screen whose id is not known yet is placed when its record arrives.
TEST_F(HierarchyRebuilderTest, AScreenWaitsForItsId) {
    rowOf({10});
    auto pending = std::make_shared<TestPage>();
    rebuilder->rebuildHierarchyForController(pending);
    EXPECT_TRUE(rebuilder->needsChecking());
    EXPECT_EQ(pages->size(), 1u);
    pending->arrive(20);
    EXPECT_FALSE(rebuilder->needsChecking());
    EXPECT_EQ(idsOf(*pages), (std::vector<uint32_t>{10, 20}));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"finished 0"}));
    EXPECT_EQ(page(0)->log, (std::vector<std::string>{"remove highlighting", "highlight 0", "scroll to 0"}));
}

}  // namespace
