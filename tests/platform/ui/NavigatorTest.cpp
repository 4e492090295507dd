#include <gtest/gtest.h>
#include "ControllerTestSupport.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/URLNavigator.h"

using namespace platform;

namespace {

// A screen that remembers how the navigator made it.
class MappedController : public UIViewController {
public:
    void initWithNavigatorURL(const std::string& url, const NavigatorQuery& query) override {
        how = "url " + url;
        this->query = query;
    }
    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const NavigatorQuery& query) override {
        // Refuses before how or query is touched, so how still reads "plain" afterwards. That also
        // proves the navigator does not turn to initWithNavigatorURL after a refusal.
        if (selector == "initWithSync:query:") return false;  // a name it does not know
        how = selector;
        // Selector and arguments are joined by spaces: "initWithArticle:query:" with "4711" gives
        // "initWithArticle:query: 4711".
        for (auto& a : arguments) how += " " + a;
        this->query = query;
        return true;
    }
    // Survives only when neither initialiser has stored anything.
    std::string how = "plain";
    NavigatorQuery query;
};
// This class and the next two add nothing; they are distinct types so that a dynamic_pointer_cast
// can tell which entry made a controller.
class DetailController : public MappedController {};
class PageController : public MappedController {};
class WebController : public MappedController {};
class TabsController : public UITabBarController {};

// A container of its own, as the drawn tab controller is: two children, one shown.
class DrawnTabs : public UIViewController {
public:
    bool canContainControllers() const override { return true; }
    std::shared_ptr<UIViewController> topSubcontroller() const override { return shown; }
    // A controller that is already a child is only selected, not added twice. Anything else is
    // passed on to the shown child, and with no child shown the answer is false.
    bool addSubcontroller(const std::shared_ptr<UIViewController>& c, bool animated, int transition) override {
        for (auto& child : childViewControllers())
            if (child == c) {
                shown = c;
                return true;
            }
        return shown && shown->addSubcontroller(c, animated, transition);
    }
    // Selects without checking that c is a child, so callers must pass one.
    void bringControllerToFront(const std::shared_ptr<UIViewController>& c, bool) override { shown = c; }
    // Null until set from outside; adding a child does not fill it.
    std::shared_ptr<UIViewController> shown;
};

class NavigatorTest : public uitest::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // The registry is shared beyond this fixture, so the names added here are taken out again
        // in TearDown. A class added here belongs in that list too.
        auto& registry = ClassRegistry::shared();
        registry.add<MappedController>("MappedController");
        registry.add<DetailController>("DetailController");
        registry.add<PageController>("PageController");
        registry.add<WebController>("WebController");
        registry.add<TabsController>("TabsController");
        navigator.setWindow(window);
        auto& map = navigator.urlMap();
        // Catches whatever no other pattern matches, other schemes included. It is registered
        // first and still loses to the later entries, so its place in this list does not give it
        // priority.
        map.from("*", URLMapKind::Push, "WebController");
        map.fromModalWithTransition("shop://dummyRoot", "MappedController", 2);
        map.fromModal("shop://tabBar", "TabsController");
        // The parenthesised part stands for one path segment and names the initialiser that
        // receives it.
        map.fromPush("shop://catalog/article/detail/(initWithArticle:)", "DetailController");
        // Overlaps the entry above, which would also accept "page" as its argument; the literal
        // segment wins.
        map.fromPush("shop://catalog/article/detail/page", "PageController");
        // Transition 2 is what later shows up as CrossDissolve on the presented controller.
        map.fromModalWithTransition("shop://search/article/detail/(initWithArticle:)", "DetailController", 2);
        map.fromShared("shop://basket/detail", "MappedController");
        map.fromShared("shop://favorites", "PageController");
        // MappedController refuses the selector built from this pattern, which makes this the
        // entry for the refused-initialiser case.
        map.fromModal("shop://sync/(initWithSync:)", "MappedController");
        map.from("shop://catalog/department/(viewControllerForDepartment:)", URLMapKind::Push,
                 [this](const std::vector<std::string>& args, const NavigatorQuery& query) -> std::shared_ptr<UIViewController> {
                     // Recorded before the "none" check, so a call that returns no controller is
                     // still counted.
                     factoryCalls.push_back(args.empty() ? "" : args[0]);
                     if (query.count("none")) return nullptr;
                     return std::make_shared<PageController>();
                 });
        map.from("shop://routeSelection/(selectRow:)/(inSection:)", URLMapKind::Push,
                 [this](const std::vector<std::string>& args, const NavigatorQuery&) -> std::shared_ptr<UIViewController> {
                     // Arguments arrive in path order: routeSelection/3/1 gives "3" and then "1",
                     // recorded as "3,1".
                     factoryCalls.push_back(args[0] + "," + args[1]);
                     return nullptr;
                 });
    }
    void TearDown() override {
        // Lets go of the root and the shared controllers while their classes are still registered
        // and before the base fixture is torn down.
        navigator.removeAllViewControllers();
        for (auto name : {"MappedController", "DetailController", "PageController", "WebController", "TabsController"})
            ClassRegistry::shared().unregisterClass(name);
        ControllerTest::TearDown();
    }
    URLNavigator navigator;
    std::vector<std::string> factoryCalls;
};

struct PatternCase {
    const char* url;
    const char* pattern;  // expected entry
    // Matched segments joined by single spaces, or an empty string when there are none.
    const char* arguments;
};

TEST_F(NavigatorTest, PatternsMatchLiteralsBeforeParameters) {
    // A parameter takes exactly one segment, so both detail with nothing after it and detail/1/2
    // fall through to "*". The query plays no part in matching: 12?x=1 yields the argument "12".
    const PatternCase cases[] = {
        {"shop://catalog/article/detail/4711", "shop://catalog/article/detail/(initWithArticle:)", "4711"},
        {"shop://catalog/article/detail/page", "shop://catalog/article/detail/page", ""},
        {"shop://search/article/detail/12?x=1", "shop://search/article/detail/(initWithArticle:)", "12"},
        {"shop://catalog/department/12", "shop://catalog/department/(viewControllerForDepartment:)", "12"},
        {"shop://routeSelection/3/1", "shop://routeSelection/(selectRow:)/(inSection:)", "3 1"},
        {"shop://catalog/article/detail", "*", ""},
        {"shop://catalog/article/detail/1/2", "*", ""},
        {"other://basket/detail", "*", ""},
        {"shop://dashboard", "*", ""},
        {"shop://basket/detail", "shop://basket/detail", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto match = navigator.urlMap().match(c.url);
        // Must be an ASSERT, because the next line dereferences the entry.
        ASSERT_TRUE(match.entry);
        EXPECT_EQ(match.entry->pattern, c.pattern);
        std::string args;
        for (auto& a : match.arguments) args += (args.empty() ? "" : " ") + a;
        EXPECT_EQ(args, c.arguments);
    }
    // The selector is the pattern's parenthesised parts run together with "query:" added at the
    // end, so (selectRow:)/(inSection:) becomes selectRow:inSection:query:.
    EXPECT_EQ(navigator.urlMap().match("shop://catalog/article/detail/1").entry->selector, "initWithArticle:query:");
    EXPECT_EQ(navigator.urlMap().match("shop://routeSelection/3/1").entry->selector, "selectRow:inSection:query:");
}

TEST_F(NavigatorTest, ControllersAreMadeByTheirEntries) {
    NavigatorQuery query{{"article", Value("A")}};
    auto detail = std::dynamic_pointer_cast<DetailController>(navigator.controllerForURL("shop://catalog/article/detail/4711", query));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->how, "initWithArticle:query: 4711");
    EXPECT_EQ(detail->query.at("article").toString(), "A");
    auto page = std::dynamic_pointer_cast<PageController>(navigator.controllerForURL("shop://catalog/article/detail/page"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->how, "url shop://catalog/article/detail/page");
    // An initialiser the class does not know leaves it made plainly.
    auto sync = std::dynamic_pointer_cast<MappedController>(navigator.controllerForURL("shop://sync/1"));
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->how, "plain");
    // An object's method receives the matched segment and the query; no controller opens nothing.
    EXPECT_TRUE(navigator.controllerForURL("shop://catalog/department/7"));
    // The "none" key makes the factory return null, and the opening then yields null as well. The
    // "8" in the next check shows that the factory was asked.
    EXPECT_FALSE(navigator.openURLAction(URLAction("shop://catalog/department/8").applyQuery({{"none", Value(true)}})));
    EXPECT_EQ(factoryCalls, (std::vector<std::string>{"7", "8"}));
    // Shared entries keep one controller per URL.
    EXPECT_EQ(navigator.controllerForURL("shop://basket/detail"), navigator.controllerForURL("shop://basket/detail"));
    // Push entries are not shared, so two requests for one URL build two controllers.
    EXPECT_NE(navigator.controllerForURL("shop://catalog/article/detail/1"),
              navigator.controllerForURL("shop://catalog/article/detail/1"));
}

// The steps build on one another: each opening starts from the screens left by the one before, and
// the log checks at the end count all five.
TEST_F(NavigatorTest, OpeningShowsByKindAndLogs) {
    // The first screen becomes the root, in a navigation controller.
    auto root = navigator.openURL("shop://dummyRoot");
    // The mapped controller is not the root itself; the navigator wraps it, so the root is the
    // navigation controller and the mapped one is its top.
    auto rootNav = std::dynamic_pointer_cast<UINavigationController>(navigator.rootViewController());
    ASSERT_TRUE(rootNav);
    EXPECT_EQ(window->rootViewController(), rootNav);
    EXPECT_EQ(navigator.topViewController(), root);
    // Push goes on the top navigation stack.
    auto detail = navigator.openURLAction(URLAction("shop://catalog/article/detail/5", true));
    // This push was asked to animate, so settle() comes before the stack is read.
    settle();
    EXPECT_EQ(rootNav->topViewController(), detail);
    // Modal with transition: in a navigation controller of its own, cross-dissolve.
    auto modal = navigator.openURL("shop://search/article/detail/9");
    auto presented = rootNav->presentedViewController();
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->modalTransitionStyle(), UIModalTransitionStyle::CrossDissolve);
    EXPECT_EQ(modal->navigationController(), presented);
    EXPECT_EQ(navigator.topViewController(), modal);
    // An unknown path reaches the fallback, pushed over the modal screen.
    auto web = navigator.openURL("shop://list/savetonew");
    EXPECT_TRUE(std::dynamic_pointer_cast<WebController>(web));
    EXPECT_EQ(std::dynamic_pointer_cast<WebController>(web)->how, "url shop://list/savetonew");
    EXPECT_EQ(navigator.topViewController(), web);
    // A container opened by a modal entry becomes the root.
    auto tabs = navigator.openURL("shop://tabBar");
    // Unlike the first screen, a tab controller is not wrapped in a navigation controller: the
    // root is the very object that openURL returned.
    EXPECT_EQ(navigator.rootViewController(), tabs);
    EXPECT_EQ(window->rootViewController(), tabs);
    EXPECT_EQ(rootNav->presentedViewController(), nullptr);

    // Order of the log: dummyRoot, detail/5, search, list, tabBar. Index 1 is therefore the
    // animated push and index 3 the fallback.
    ASSERT_EQ(navigator.openedURLs().size(), 5u);
    EXPECT_EQ(navigator.openedURLs()[1].url, "shop://catalog/article/detail/5");
    EXPECT_TRUE(navigator.openedURLs()[1].animated);
    EXPECT_EQ(navigator.openedURLs()[3].controllerClass, "WebController");
}

TEST_F(NavigatorTest, TabControllersGetTheirChildrenByURL) {
    auto tabs = std::dynamic_pointer_cast<TabsController>(navigator.openURL("shop://tabBar"));
    ASSERT_TRUE(tabs);
    // The tab controller resolves the URLs through the navigator passed here and puts the results,
    // in order, into navigation controllers of their own.
    tabs->setTabURLs({"shop://basket/detail", "shop://catalog/department/3", "shop://favorites"}, &navigator);
    ASSERT_EQ(tabs->viewControllers().size(), 3u);
    for (auto& c : tabs->viewControllers()) EXPECT_TRUE(std::dynamic_pointer_cast<UINavigationController>(c));
    // The entry is shared, so this is the same object that already sits at the root of the first
    // tab.
    auto basket = navigator.controllerForURL("shop://basket/detail");
    EXPECT_EQ(basket->navigationController(), tabs->viewControllers()[0]);
    // Opening a shared tab root selects its tab.
    navigator.openURL("shop://favorites");
    EXPECT_EQ(tabs->selectedIndex(), 2);
    // Goes onto the stack of the selected tab, index 2, because favorites was opened just before.
    auto pushed = navigator.openURL("shop://catalog/article/detail/1");
    EXPECT_EQ(pushed->navigationController(), tabs->viewControllers()[2]);
    navigator.openURL("shop://basket/detail");
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

TEST_F(NavigatorTest, CustomContainersWorkThroughTheContainerInterface) {
    auto tabs = std::make_shared<DrawnTabs>();
    navigator.setRootViewController(tabs);
    std::vector<std::shared_ptr<UIViewController>> roots;
    for (auto url : {"shop://basket/detail", "shop://favorites"}) {
        // Wraps the screen in a navigation controller, which the cast at the end of this test
        // depends on.
        auto root = navigator.rootControllerForController(navigator.controllerForURL(url));
        tabs->addChildViewController(root);
        roots.push_back(root);
    }
    // Has to be set by hand, since addChildViewController leaves it null and the navigator finds
    // the top screen through it.
    tabs->shown = roots[0];
    EXPECT_EQ(navigator.topViewController(), navigator.controllerForURL("shop://basket/detail"));
    auto pushed = navigator.openURL("shop://catalog/article/detail/3");
    EXPECT_EQ(pushed->navigationController(), roots[0]);
    navigator.openURL("shop://favorites");
    EXPECT_EQ(tabs->shown, roots[1]);
    navigator.openURL("shop://basket/detail");  // back to the first tab, its stack popped to the root
    EXPECT_EQ(tabs->shown, roots[0]);
    // The stack held basket and detail/3; reopening basket removed the detail, leaving one.
    EXPECT_EQ(std::static_pointer_cast<UINavigationController>(roots[0])->viewControllers().size(), 1u);
}

TEST_F(NavigatorTest, AWaitingOverlayStaysAboveANewRoot) {
    auto pane = std::make_shared<UIView>(window->bounds());
    window->addSubview(pane);
    navigator.openURL("shop://dummyRoot");
    // The pane was there before any root, so the two subviews are the pane and the root's view.
    // The last subview is the one drawn on top.
    ASSERT_EQ(window->subviews().size(), 2u);
    EXPECT_EQ(window->subviews().back(), pane);
    navigator.removeAllViewControllers();
    navigator.openURL("shop://tabBar");
    EXPECT_EQ(window->subviews().back(), pane);
    EXPECT_EQ(window->subviews().front(), navigator.rootViewController()->view());
}

TEST_F(NavigatorTest, ParentURLIsOpenedFirstWhenNotShown) {
    auto tabs = std::dynamic_pointer_cast<TabsController>(navigator.openURL("shop://tabBar"));
    tabs->setTabURLs({"shop://basket/detail", "shop://favorites"}, &navigator);
    // The parent is the second tab's root. Opening it first selects index 1, and the detail then
    // lands on that tab's stack.
    auto detail = navigator.openURLAction(
        URLAction("shop://catalog/article/detail/77").applyParentURL("shop://favorites").applyAnimated(false));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(detail->navigationController(), tabs->viewControllers()[1]);
    // Logged in the order asked: the action, then the parent it opened first.
    auto& opened = navigator.openedURLs();
    ASSERT_GE(opened.size(), 2u);
    // Counted from the end, so openings made earlier in the test do not shift the positions.
    EXPECT_EQ(opened[opened.size() - 2].parentURL, "shop://favorites");
    EXPECT_EQ(opened.back().url, "shop://favorites");
}

TEST_F(NavigatorTest, RemovedEntriesFallBackAndReregisteredOnesWin) {
    // With the literal entry gone, "page" is an ordinary segment and matches as an article
    // argument.
    navigator.urlMap().removeURL("shop://catalog/article/detail/page");
    EXPECT_EQ(navigator.urlMap().match("shop://catalog/article/detail/page").entry->pattern,
              "shop://catalog/article/detail/(initWithArticle:)");
    navigator.urlMap().fromPush("shop://catalog/article/detail/page", "WebController");
    EXPECT_TRUE(std::dynamic_pointer_cast<WebController>(navigator.controllerForURL("shop://catalog/article/detail/page")));
    // Without the catch-all an unknown URL has no entry, and openURL returns null.
    navigator.urlMap().removeURL("*");
    EXPECT_EQ(navigator.openURL("shop://nothing"), nullptr);
}

TEST_F(NavigatorTest, RemoveAllViewControllersForgetsRootAndSharedControllers) {
    navigator.openURL("shop://dummyRoot");
    // Keeping this pointer holds the old controller alive, so a new one cannot reuse its address
    // and the final comparison is meaningful.
    auto basket = navigator.controllerForURL("shop://basket/detail");
    navigator.removeAllViewControllers();
    EXPECT_EQ(navigator.rootViewController(), nullptr);
    EXPECT_EQ(window->rootViewController(), nullptr);
    EXPECT_NE(navigator.controllerForURL("shop://basket/detail"), basket);
}

}  // namespace
