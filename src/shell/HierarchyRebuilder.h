#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "model/AggregateListeners.h"
#include "model/Receivers.h"
#include "platform/Object.h"
#include "shell/DoublePageScrollView.h"
#include "shell/SwipeNavigationIPad.h"
#include "platform/Mutex.h"

// What the rebuilder reports to the tablet shell. Every call comes on the main thread.
class HierarchyRebuilderDelegate {
public:
    virtual ~HierarchyRebuilderDelegate() = default;
    // The pages that fill the screen exist.
    virtual void visibleConrollersReady() {}
    // The row changed by the action (HierarchyRebuilder::Action).
    virtual void rebuildFinished(int32_t action) { (void)action; }
    // The screen is in the row already: show it.
    virtual void scrollToController(const std::shared_ptr<platform::UIViewController>& controller) { (void)controller; }
    virtual void setNavigationBarTitle(const std::string& title, bool hideHomeButton) {
        (void)title;
        (void)hideHomeButton;
    }
};

// Decides, for every screen opened in the tablet shell, how the row of pages changes: a child of the last page
// is appended, a sibling of it replaces it, a screen already in the row is scrolled to, and any other screen
// rebuilds the row: the screen first, then its parent departments loaded one by one and put in front of it until
// the root department is reached (the root is the shell's base layer, never a page) or a department already in
// the row is named as a parent (a loop in the catalogue, which would otherwise load for ever). It highlights, in each
// department list page, the row that leads to the page on its right.
//
// A rebuild is a chain of asynchronous steps: one department load per level. The department answers come on the
// engine's store thread; the rebuilder hands each one to the main thread before it acts on it, so the parent
// pages (screens) are made, and the row and the delegate are touched, on the main thread only. Aggregate updates
// of the pages arrive on the main thread already. The two waiting states (the current screen's id unknown, the
// first page not loaded) are flags read and cleared under a lock, so that of two updates only one continues.
//
// The row is the same list object as the double-page scroller's. Made by make(); main thread only apart from the
// receiver calls.
class HierarchyRebuilder : public platform::Object,
                           public DepartmentReceiver,
                           public DepartmentListener,
                           public ArticleListener {
public:
    enum Action : int32_t { kAppend = 0, kReplaceLast = 1, kScrollTo = 2, kRebuild = 3 };

    // Loads a department by id for a receiver (the resource access by default).
    using DepartmentLoader = std::function<void(uint32_t id, std::shared_ptr<DepartmentReceiver> receiver)>;
    // The page screen of a parent department (the router's department screen by default).
    using PageFactory = std::function<std::shared_ptr<platform::UIViewController>(uint32_t id, RecordPtr<RDepartment> record)>;
    // The shop's root department id, none without a shop record.
    using RootDepartmentId = std::function<std::optional<uint32_t>()>;

    static std::shared_ptr<HierarchyRebuilder> make(SharedPageList pages, uint32_t pagesPerFrame);
    HierarchyRebuilder(SharedPageList pages, uint32_t pagesPerFrame);  // use make()
    ~HierarchyRebuilder() override;

    void setDepartmentLoader(DepartmentLoader loader) { loader_ = std::move(loader); }
    void setPageFactory(PageFactory factory) { pageFactory_ = std::move(factory); }
    void setRootDepartmentId(RootDepartmentId root) { rootId_ = std::move(root); }

    // Places a newly opened screen.
    void rebuildHierarchyForController(const std::shared_ptr<platform::UIViewController>& controller);
    // What placing the current screen would do.
    Action requiredRebuildAction();
    void rebuildHierarchyIfNeeded();
    // Loads the first page's parent department.
    void topControllerIsReadyForRebuild();

    // Department answers (store thread; handed to the main thread).
    void setDepartment(const RecordPtr<RDepartment>& department, uint32_t id, bool hasFollowUp) override;
    void loadDepartmentError(const platform::ErrorPtr&, uint32_t) override {}
    // A parent department arrived (main thread).
    void departmentArrived(const RecordPtr<RDepartment>& department, uint32_t id);

    // Updates of the pages' aggregates.
    void updatedDepartment(const RecordPtr<RDepartment>&, AggregateObject&) override { updatedAggregate(); }
    void loadDepartmentError(const platform::ErrorPtr&, AggregateObject&) override {}
    void updatedArticle(const RecordPtr<RArticle>&, AggregateObject&) override { updatedAggregate(); }
    void loadArticleError(const platform::ErrorPtr&, AggregateObject&) override {}
    void updatedAggregate();

    void highlightChildRowForControllerAtIndex(size_t index, bool update);

    // The row.
    void insertViewController(const std::shared_ptr<platform::UIViewController>& controller, size_t index);
    void appendViewController(const std::shared_ptr<platform::UIViewController>& controller);
    void prependViewController(const std::shared_ptr<platform::UIViewController>& controller);
    void replaceLastViewController(const std::shared_ptr<platform::UIViewController>& controller);
    void addListenerToViewController(const std::shared_ptr<platform::UIViewController>& controller);
    void removeListenerFromViewController(const std::shared_ptr<platform::UIViewController>& controller);
    bool hasControllerWithId(std::optional<uint32_t> id);

    static std::optional<uint32_t> idForController(const std::shared_ptr<platform::UIViewController>& controller);
    static std::vector<uint32_t> childIdsForController(const std::shared_ptr<platform::UIViewController>& controller);
    static std::optional<uint32_t> parentIdForController(const std::shared_ptr<platform::UIViewController>& controller);
    static bool isContentPage(const std::shared_ptr<platform::UIViewController>& controller);

    bool isParentOfFirstControllerReady() const;
    bool isCurrentControllerIdReady() const;
    bool isFirstControllerReady() const;

    std::shared_ptr<HierarchyRebuilderDelegate> hierarchyRebuilderDelegate() const { return delegate_.lock(); }
    void setHierarchyRebuilderDelegate(const std::shared_ptr<HierarchyRebuilderDelegate>& d) { delegate_ = d; }
    std::shared_ptr<SwipeNavigationDelegateIPad> swipeNavigationDelegate() const { return swipeDelegate_.lock(); }
    void setSwipeNavigationDelegate(const std::shared_ptr<SwipeNavigationDelegateIPad>& d) { swipeDelegate_ = d; }

    const SharedPageList& viewControllers() const { return pages_; }
    const std::shared_ptr<platform::UIViewController>& currentController() const { return current_; }
    std::optional<uint32_t> loadingId() const { return loadingId_; }
    bool needsChecking() const;
    bool needsRebuilding() const;

    std::string className() const override { return "HierarchyRebuilder"; }

private:
    void callFinishedRebuild(Action action);
    void callVisibleControllersReady();
    void callSetNavigationBarTitle(const std::string& title);
    // The title "" once per rebuild and an empty placeholder second page, reported as a rebuild.
    void finishWithoutParent();
    // The top of the row is reached (the root's child, or a department met again going up): reported as a
    // rebuild, the first page's title shown.
    void finishAtTop();
    std::vector<uint32_t> idsOfPages() const;
    std::shared_ptr<HierarchyRebuilder> self();

    SharedPageList pages_;
    uint32_t pagesPerFrame_;
    std::weak_ptr<SwipeNavigationDelegateIPad> swipeDelegate_;
    std::weak_ptr<HierarchyRebuilderDelegate> delegate_;
    // Kept until it is placed: while its id is unknown nothing else holds it.
    std::shared_ptr<platform::UIViewController> current_;
    bool listensToCurrent_ = false;
    std::optional<uint32_t> loadingId_;
    std::weak_ptr<platform::UIViewController> lastFound_;
    bool newTitleSet_ = false;
    mutable platform::Mutex flagsMutex_;
    bool needsChecking_ SC_GUARDED_BY(flagsMutex_) = false;
    bool needsRebuilding_ SC_GUARDED_BY(flagsMutex_) = false;
    DepartmentLoader loader_;
    PageFactory pageFactory_;
    RootDepartmentId rootId_;
};
