#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "platform/RunLoop.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "shell/HierarchyRebuilder.h"
#include "shell/SwipeNavigationIPad.h"

namespace pageshelltest {

// A small catalogue: id → parent and children. 1 is the root.
struct Node {
    // Empty for the root, which is where a walk up the parents ends: 30, 20, 10, 1.
    std::optional<uint32_t> parent;
    std::vector<uint32_t> children;
};
inline const std::map<uint32_t, Node>& catalogue() {
    // Built on the first call and shared by later ones, so iterators into it stay valid for the
    // whole run.
    static const std::map<uint32_t, Node> nodes = {
        {1, {std::nullopt, {5, 10}}}, {5, {1, {55}}},  {10, {1, {20, 21}}}, {20, {10, {30}}},
        {21, {10, {}}},               {30, {20, {}}}, {55, {5, {}}},
    };
    return nodes;
}

// A page screen of the shell: a department list page of the small catalogue, drawn as a coloured panel with its
// name. The test sets what its record says and tells the rebuilder when it "arrives".
class TestPage : public platform::UIViewController,
                 public SwipeNavigationBaseControllerIPad,
                 public DepartmentListPageIPad {
public:
    // A page whose record is still to come: no id and not loaded until arrive() is called.
    TestPage() = default;
    // A loaded page of the catalogue node.
    explicit TestPage(uint32_t id) : pageId(id), loaded(true) {
        // An id outside the catalogue, such as 40, still gives a loaded page with a title. It has
        // no parent and no children until the test sets them.
        auto it = catalogue().find(id);
        if (it != catalogue().end()) {
            parent = it->second.parent;
            children = it->second.children;
        }
        setTitle("Department " + std::to_string(id));
    }

    std::optional<uint32_t> id() const override { return pageId; }
    std::vector<uint32_t> childrenIds() const override { return children; }
    bool instanceLoaded() const override { return loaded; }
    bool preventHierarchyRebuild() const override { return prevent; }
    std::optional<uint32_t> parentId() const override { return parent; }
    bool isContentPage() const override { return content; }
    void setSwipeNavigationDelegate(const std::weak_ptr<SwipeNavigationDelegateIPad>& d) override { swipe = d; }
    // Holds one listener, weakly: a second add replaces the first, and the page does not keep a
    // rebuilder alive.
    void addListenerToAggregate(const std::shared_ptr<HierarchyRebuilder>& r) override { listener = r; }
    void removeListenerFromAggregate(const std::shared_ptr<HierarchyRebuilder>& r) override {
        // Only the registered rebuilder can take itself off, so a late removal by an earlier one
        // leaves the current listener in place.
        if (listener.lock() == r) listener.reset();
    }
    void updateLayout() override { ++layouts; }

    // The page's record arrives: id, parent and children as the catalogue has them.
    void arrive(uint32_t id) {
        pageId = id;
        auto it = catalogue().find(id);
        if (it != catalogue().end()) {
            parent = it->second.parent;
            children = it->second.children;
        }
        loaded = true;
        // Told last, when id, parent, children and the loaded flag are all set, because the
        // listener may read them back during the call.
        if (auto r = listener.lock()) r->updatedAggregate();
    }

    // The page draws a plain panel, so callers get no table and row requests end up in the log
    // instead.
    std::shared_ptr<platform::UITableView> tableView() override { return nullptr; }
    void setRowToSelectAfterLoading(const platform::NSIndexPath& path) override {
        log.push_back("select after loading " + std::to_string(path.row));
    }
    void removeHighlighting() override { log.push_back("remove highlighting"); }
    void setHighlightedForIndexPath(const platform::NSIndexPath& path) override {
        log.push_back("highlight " + std::to_string(path.row));
    }
    void scrollToIndexPath(const platform::NSIndexPath& path) override { log.push_back("scroll to " + std::to_string(path.row)); }
    void selectRowAsTouched(const platform::NSIndexPath& path) override {
        // Logged before the callback runs, so the touch stands ahead of whatever onTouch causes to
        // be logged on this page.
        log.push_back("touch row " + std::to_string(path.row));
        if (onTouch) onTouch(path);
    }

    void loadView() override {
        auto v = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 384, 900));
        v->setBackgroundColor(color ? color : platform::UIColor::colorWithWhite(0.9));
        auto label = std::make_shared<platform::UILabel>(platform::CGRectMake(20, 40, 340, 40));
        // The title is read once, when the view loads; a later setTitle() does not reach the
        // label.
        label->setText(title());
        label->setFont(platform::UIFont::boldSystemFontOfSize(24));
        label->setBackgroundColor(platform::UIColor::clearColor());
        v->addSubview(label);
        setView(v);
    }

    std::optional<uint32_t> pageId;
    std::vector<uint32_t> children;
    std::optional<uint32_t> parent;
    bool loaded = false;
    bool prevent = false;
    bool content = false;
    int layouts = 0;
    platform::UIColorPtr color;
    // What a touched row does (opens its entry, as the catalogue's list does).
    std::function<void(const platform::NSIndexPath&)> onTouch;
    std::vector<std::string> log;
    std::weak_ptr<SwipeNavigationDelegateIPad> swipe;
    std::weak_ptr<HierarchyRebuilder> listener;
};

// What the rebuilder reports.
class RecordingRebuilderDelegate : public HierarchyRebuilderDelegate {
public:
    // Callbacks go into one log in the order they come, so a test can check their sequence as well
    // as their content.
    void visibleConrollersReady() override { log.push_back("visible ready"); }
    void rebuildFinished(int32_t action) override { log.push_back("finished " + std::to_string(action)); }
    void scrollToController(const std::shared_ptr<platform::UIViewController>& c) override {
        log.push_back("scroll to " + c->title());
    }
    void setNavigationBarTitle(const std::string& title, bool) override { log.push_back("title \"" + title + "\""); }
    std::vector<std::string> log;
};

// Department answers from an engine-like thread; pages made by the factory, which notes whether it ran on the
// main thread.
struct FakeCatalogueSource {
    // When set, answers wait in `pending` until deliver().
    bool holdAnswers = false;
    // deliver() leaves entries in place, so indexes stay stable, answers can be given in any
    // order, and one can be given twice.
    std::vector<std::pair<uint32_t, std::shared_ptr<DepartmentReceiver>>> pending;
    // Ids asked for, in order, including those whose answers are held back.
    std::vector<uint32_t> loads;
    bool everyPageOnMainThread = true;
    int pagesMade = 0;

    // The receiver is called off the caller's thread, yet the join means the call has returned
    // before answer() does. That keeps the order of answers fixed; a receiver that waited for the
    // calling thread would hang here.
    void answer(uint32_t id, const std::shared_ptr<DepartmentReceiver>& receiver) {
        std::thread engine([id, receiver] { receiver->setDepartment(nullptr, id, false); });
        engine.join();
    }
    // The index must lie within pending; it is not checked.
    void deliver(size_t index) { answer(pending[index].first, pending[index].second); }

    void install(HierarchyRebuilder& rebuilder) {
        rebuilder.setRootDepartmentId([] { return std::optional<uint32_t>(1); });
        rebuilder.setDepartmentLoader([this](uint32_t id, std::shared_ptr<DepartmentReceiver> receiver) {
            loads.push_back(id);
            if (holdAnswers) pending.emplace_back(id, receiver);
            else answer(id, receiver);
        });
        rebuilder.setPageFactory([this](uint32_t id, RecordPtr<RDepartment>) -> std::shared_ptr<platform::UIViewController> {
            // The flag only ever falls to false, so one page made off the main thread shows up at
            // the end of the test.
            if (!platform::RunLoop::isMainThread()) everyPageOnMainThread = false;
            ++pagesMade;
            return std::make_shared<TestPage>(id);
        });
    }
};

// The ids of a row (0 for pages without one).
inline std::vector<uint32_t> idsOf(const PageList& pages) {
    // Keeps the row's order, so a comparison checks positions as well as members.
    std::vector<uint32_t> out;
    for (auto& page : pages) out.push_back(HierarchyRebuilder::idForController(page).value_or(0));
    return out;
}

}  // namespace pageshelltest
