// The URL router: its map in order, what URLs resolve to, objects turned into URLs, department screens by style,
// the open operations, open by id and screens that are not there yet.
#include <gtest/gtest.h>
#include <sstream>
#include "ShellTestSupport.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"
#include "shell/ShopNavigator.h"
#include "shell/ZDRURL.h"
#include "support/LogCapture.h"

using namespace platform;
using shelltest::RecordingScreen;
using shelltest::ScopedScreens;

namespace {

// The style doubles as the load state: without one isLoaded() is false. Tests play the model's
// part by calling load() when they want the record to arrive, and listener and cancels are public
// so that they can look at what the router left behind.
class FakeDepartment : public RoutedDepartment {
public:
    FakeDepartment(std::string id, std::optional<int64_t> style, bool children = false)
        : id_(std::move(id)), style_(style), children_(children) {}
    std::string identifier() const override { return id_; }
    bool isLoaded() const override { return style_.has_value(); }
    // One callback is kept at a time: a second request replaces the first without calling it.
    void requestRecord(std::function<void()> loaded) override { listener = std::move(loaded); }
    void cancelRecordRequest() override {
        listener = nullptr;
        ++cancels;
    }
    std::optional<int64_t> style() const override { return style_; }
    bool hasChildren() const override { return children_; }
    // The style is set before the callback runs, so a listener that asks isLoaded() or style()
    // already sees the record. Without a listener, as after a cancel, only the style changes.
    void load(int64_t style) {
        style_ = style;
        // std::exchange empties the member before the call, so a callback runs at most once, and
        // one that requests the record again from inside does not have its new listener wiped
        // afterwards.
        if (auto l = std::exchange(listener, nullptr)) l();
    }
    std::function<void()> listener;
    int cancels = 0;

private:
    std::string id_;
    std::optional<int64_t> style_;
    bool children_;
};

// Here the load state is a flag of its own, unlike in FakeDepartment, because an article's request
// can also end badly: load() and fail() both call the listener, and isLoaded() is what tells the
// two endings apart.
class FakeArticle : public RoutedArticle {
public:
    explicit FakeArticle(std::string id, std::vector<std::string> tiling = {}) : id_(std::move(id)), tiling_(std::move(tiling)) {}
    std::string identifier() const override { return id_; }
    bool isLoaded() const override { return loaded_; }
    void requestRecord(std::function<void()> loaded) override { listener = std::move(loaded); }
    void cancelRecordRequest() override { listener = nullptr; }
    std::vector<std::string> imageTilingURLs() const override { return tiling_; }
    void load() {
        loaded_ = true;
        if (auto l = std::exchange(listener, nullptr)) l();
    }
    // The load ended without a record (a number the catalogue lacks).
    void fail() {
        // loaded_ is left false on purpose: the listener gets the same call as after load() and
        // has to ask isLoaded() to notice that there is no record.
        if (auto l = std::exchange(listener, nullptr)) l();
    }
    std::function<void()> listener;

private:
    std::string id_;
    std::vector<std::string> tiling_;
    bool loaded_ = false;
};

class FakeSuggestion : public RoutedSuggestion {
public:
    std::string identifier() const override { return "77"; }
};
class FakeListPosition : public RoutedConfiguratorObject {};
class FakeArticlePosition : public RoutedArticlePosition {
public:
    // The id is a number here, where articles and suggestions answer a string; it must turn up in
    // decimal at the end of the URL.
    int32_t articleId() const override { return 815; }
};
class FakeDepartmentTeaser : public RoutedDepartmentTeaser {
public:
    // A null department is allowed and stands for a teaser that leads nowhere; navigationForObject
    // must then answer nothing.
    explicit FakeDepartmentTeaser(std::shared_ptr<RoutedDepartment> d) : d_(std::move(d)) {}
    std::shared_ptr<RoutedDepartment> aggregateDepartment() const override { return d_; }

private:
    std::shared_ptr<RoutedDepartment> d_;
};
// Both parts are optional, which gives the three cases the tests use: an article number, a web
// address, or neither.
class FakeTeaser : public RoutedTeaser {
public:
    FakeTeaser(std::optional<int32_t> article, std::optional<std::string> url) : article_(article), url_(std::move(url)) {}
    std::optional<int32_t> articleId() const override { return article_; }
    std::optional<std::string> url() const override { return url_; }

private:
    std::optional<int32_t> article_;
    std::optional<std::string> url_;
};
// The tests compare these fixed values with the location dictionary, where name() becomes the
// title and address() the subtitle.
class FakeStore : public RoutedStore {
public:
    std::string name() const override { return "Main street"; }
    std::string address() const override { return "Main street 1"; }
    double latitude() const override { return 47.5; }
    double longitude() const override { return 8.7; }
};

// Keeps weak references to what it hands out. Tests can so reach an aggregate to load it and later
// check with expired() that the router has let it go; strong references here would keep them alive
// and make those checks fail.
class Aggregates : public RoutedAggregateFactory {
public:
    // The department is made without a style and so counts as not loaded, which makes an open by
    // id wait until the test calls load().
    std::shared_ptr<RoutedDepartment> departmentForId(uint32_t id) override {
        auto d = std::make_shared<FakeDepartment>(std::to_string(id), std::nullopt);
        departments.push_back(d);
        return d;
    }
    std::shared_ptr<RoutedArticle> articleForId(uint32_t id) override {
        auto a = std::make_shared<FakeArticle>(std::to_string(id));
        articles.push_back(a);
        return a;
    }
    // In order of creation, and entries are not removed, so an index stays valid after its
    // aggregate is gone: [1] is the second department asked for, whatever became of the first.
    std::vector<std::weak_ptr<FakeDepartment>> departments;
    std::vector<std::weak_ptr<FakeArticle>> articles;
};

class ShopNavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        shop->write("test", "<boolean name=\"x\" value=\"true\"/><info><string name=\"URLscheme\" value=\"shop\"/></info>");
        window->makeKeyAndVisible();
        navigator.setWindow(window);
        navigator.urlMap().fromPush("*", "WebViewController");
        router->addToURLMap(navigator.urlMap());
    }
    // Screens go while the navigator, window and services still exist; the fixture's members are
    // destroyed only after TearDown.
    void TearDown() override {
        navigator.removeAllViewControllers();
        window->setRootViewController(nullptr);
    }
    // Null when nothing is open and also when the top screen is not a RecordingScreen, so tests
    // assert the result before they use it.
    std::shared_ptr<RecordingScreen> top() { return std::dynamic_pointer_cast<RecordingScreen>(navigator.topViewController()); }

    // Keep this order of members: services takes shop, and router takes the address of navigator.
    // Destruction runs in reverse, so the fixture drops its router before the navigator that the
    // router points to.
    std::shared_ptr<shelltest::ConfiguredShop> shop = std::make_shared<shelltest::ConfiguredShop>();
    shelltest::ScopedShop services{shop};
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    URLNavigator navigator;
    std::shared_ptr<ShopNavigator> router = std::make_shared<ShopNavigator>(&navigator);
};

// The words are those used in the expected map. The switch has no default, so compilers that check
// enum switches can point out a new kind; until it is added here, it shows as "?" and the map
// comparison fails.
const char* kindName(URLMapKind kind) {
    switch (kind) {
        case URLMapKind::Push: return "push";
        case URLMapKind::Shared: return "shared";
        case URLMapKind::Modal: return "modal";
        case URLMapKind::ModalWithTransition: return "modal 2";
    }
    return "?";
}

TEST(ZDRURLTest, SchemeComesFromTheConfigurationOnEveryCall) {
    auto shop = std::make_shared<shelltest::ConfiguredShop>();
    shelltest::ScopedShop services(shop);
    shop->write("one", "<info><string name=\"URLscheme\" value=\"shop\"/></info>");
    EXPECT_EQ(ZDRURL::URL("catalog/department/12"), "shop://catalog/department/12");
    // This write replaces the configuration in force, and the very next call must use the new
    // scheme. A scheme remembered from the first call would still give "shop" here.
    shop->write("two", "<info><string name=\"URLscheme\" value=\"other\"/></info>");
    EXPECT_EQ(ZDRURL::URL("catalog/department/12"), "other://catalog/department/12");
    // Without the entry the configuration's missing-string text stands.
    shop->write("three", "<string name=\"other\" value=\"x\"/>");
    EXPECT_EQ(ZDRURL::URL("x"), "????://x");
}

// A screen's URLs take the scheme of the store access handed to it, whatever the application's is; without one
// the missing-string text stands.
TEST(ZDRURLTest, TheHandedStoreNamesTheScheme) {
    auto application = std::make_shared<shelltest::ConfiguredShop>();
    shelltest::ScopedShop services(application);
    application->write("one", "<info><string name=\"URLscheme\" value=\"shop\"/></info>");
    auto handed = std::make_shared<shelltest::ConfiguredShop>();
    handed->write("two", "<info><string name=\"URLscheme\" value=\"other\"/></info>");
    EXPECT_EQ(ZDRURL::URL(handed, "catalog/department/12"), "other://catalog/department/12");
    // Handing over the application's own store must give the same URL as the form without a store.
    EXPECT_EQ(ZDRURL::URL(application, "catalog/department/12"), ZDRURL::URL("catalog/department/12"));
    // An empty store pointer is accepted, but it does not fall back to the application's scheme,
    // although that is "shop" at this point.
    EXPECT_EQ(ZDRURL::URL(std::shared_ptr<ModelServices>(), "x"), "????://x");
}

// The whole map, in registration order, after the fallback.
TEST_F(ShopNavigatorTest, MapHoldsEveryScreenInItsFixedOrder) {
    // A row is the pattern, the word from kindName() and the target: a class name, or "router" and
    // a selector for entries made by a factory. A new screen needs its row at the place where the
    // router registers it, because the lists are compared in order.
    const char* expected[] = {
        "* push WebViewController",
        "shop://tabBar modal TabBarController",
        "shop://shopNavBar modal ZDRConfiguredBarViewController",
        "shop://dummyRoot modal 2 DummyRootViewController",
        "shop://sync/(initWithType:) modal 2 SyncViewController",
        "shop://sync/fromBottom/(initWithType:) modal SyncViewController",
        "shop://sync/tab shared SyncViewControllerTabPlaceholder",
        "shop://shop push ShopNavigationController",
        "shop://promotion push ShopNavigationController",
        "shop://catalog/department/(viewControllerForDepartment:) push router viewControllerForDepartment:query:",
        "shop://catalog/department/detail/page/(initModal:) modal 2 PageViewController",
        "shop://catalog/department push DepartmentTableController",
        "shop://catalog/articlepage/(initWithArticlesIds:) push DepartmentTableController",
        "shop://catalog/article/detail/stock push ArticleStockViewController",
        "shop://catalog/article/detail/(initWithArticle:) push ArticleDetailViewController",
        "shop://catalog/article/detail/page push PageViewController",
        "shop://catalog/article/detail/information push PageViewController",
        "shop://catalog/article/zoomify/(initWithCacheName:) modal 2 ZoomifyViewController",
        "shop://documents push DocumentsViewController",
        "shop://documents/pdf push DocumentPdfViewController",
        "shop://stores/top push StoreLocatorViewController",
        "shop://stores/store/page push PageViewController",
        "shop://suppliers push SuppliersViewController",
        "shop://search push SearchViewController",
        "shop://search/article/detail/(initWithArticle:) modal 2 ArticleDetailViewController",
        "shop://search/department/(viewControllerForDepartment:) modal 2 router viewControllerForDepartment:query:",
        "shop://basket/detail shared BasketViewController",
        "shop://list/savetolist modal BasketSaveListViewController",
        "shop://favorites push FavoriteListViewController",
        "shop://image/detail modal 2 ZDRImageViewController",
        "shop://account/overview push AccountController",
        "shop://account/modify push AccountModifyController",
        "shop://account/list/(initWithAccountListMode:) push AccountListController",
        "shop://account/detail/(initWithMode:) push AccountListDetailController",
        "shop://account/renameList/(initWithShoppingList:) modal AccountListNameController",
        "shop://account/newList modal AccountListNameController",
        "shop://info/overview push InfoViewController",
        "shop://info/fromAccount push InfoViewController",
        "shop://info/terms push TermsAndConditionsViewController",
        "shop://checkout/chooserCell push CheckoutChooserCellViewController",
        "shop://checkout/dateCell push CheckoutDateCellViewController",
        "shop://info/deliverycost push DeliveryCostViewController",
        "shop://info/contact push ContactViewController",
        "shop://info/impressum push ImpressumViewController",
        "shop://info/impressumURL push ImpressumURLViewController",
        "shop://info/about push AboutViewController",
        "shop://info/lang push LanguageViewController",
        "shop://info/currency push CurrencyViewController",
        "shop://info/location/(initWithLocationId:) push LocationViewController",
        "shop://video shared VideoSelectionViewController",
        "shop://gallery shared JsonPhotoViewController",
        "shop://media shared MediaGalleryViewController",
        "shop://url push URLDocumentViewController",
    };
    std::vector<std::string> actual;
    for (const auto& e : navigator.urlMap().entries()) {
        std::string target = e.factory ? "router " + e.selector : e.className;
        // The transition number is checked apart from the row text: 2 for ModalWithTransition and
        // 0 for the other kinds. The "modal 2" in a row comes from the kind alone and would not
        // reveal a wrong number.
        EXPECT_EQ(e.transition, e.kind == URLMapKind::ModalWithTransition ? 2 : 0) << e.pattern;
        actual.push_back(e.pattern + " " + kindName(e.kind) + " " + target);
    }
    // Comparing whole vectors catches an extra, a lacking or a swapped entry alike.
    EXPECT_EQ(actual, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

TEST_F(ShopNavigatorTest, CustomBarClassesReplaceTheGenericOnes) {
    // The classes must be registered before addToURLMap runs, since that is when the bar classes
    // are chosen. For the same reason the test fills a map of its own: the fixture's was filled in
    // SetUp, without these classes, and holds the generic ones.
    ScopedScreens screens({"CustomTabBarController", "CustomZDRConfiguredBarViewController"});
    URLMap map;
    router->addToURLMap(map);
    EXPECT_EQ(map.match("shop://tabBar").entry->className, "CustomTabBarController");
    EXPECT_EQ(map.match("shop://shopNavBar").entry->className, "CustomZDRConfiguredBarViewController");
}

// Opened URLs and the entry that takes each: literal segments win over parameters, unmapped paths reach the
// web-page fallback.
TEST_F(ShopNavigatorTest, URLsResolveToTheirScreenOrAction) {
    struct Case {
        const char* url;
        const char* target;
    } cases[] = {
        {"shop://catalog/department/12", "router"},
        {"shop://catalog/department", "DepartmentTableController"},
        {"shop://catalog/article/detail/4711", "ArticleDetailViewController"},
        {"shop://catalog/article/detail/stock", "ArticleStockViewController"},
        {"shop://catalog/article/detail/page", "PageViewController"},
        {"shop://search/article/detail/4711", "ArticleDetailViewController"},
        {"shop://search/department/3", "router"},
        {"shop://catalog/article/zoomify/ff_0", "ZoomifyViewController"},
        {"shop://info/location/location", "LocationViewController"},
        {"shop://account/list/orders", "AccountListController"},
        {"shop://configurator", "WebViewController"},
        {"shop://dashboard", "WebViewController"},
        {"shop://pdf", "WebViewController"},
        {"shop://more", "WebViewController"},
        {"shop://anchor", "WebViewController"},
        {"shop://list/savetonew", "WebViewController"},
        {"other://shop", "WebViewController"},
    };
    for (const auto& c : cases) {
        auto match = navigator.urlMap().match(c.url);
        // ASSERT rather than EXPECT, because the next line dereferences the entry; a URL without a
        // match therefore ends the test and the remaining rows are not tried.
        ASSERT_TRUE(match.entry) << c.url;
        EXPECT_EQ(match.entry->factory ? std::string("router") : match.entry->className, c.target) << c.url;
    }
}

// These paths include the scheme of the fixture's configuration, so they can be opened as they
// are. The anchor URL has no entry of its own in the map and resolves to the web-page fallback.
TEST_F(ShopNavigatorTest, TabURLsAreFullApplicationURLs) {
    EXPECT_EQ(ShopNavigator::tabBarURLPath(), "shop://tabBar");
    EXPECT_EQ(ShopNavigator::basketTabURLPath(), "shop://basket/detail");
    EXPECT_EQ(ShopNavigator::syncTabURLPath(), "shop://sync/tab");
    EXPECT_EQ(ShopNavigator::storeInformationURL(), "shop://stores/store/page");
    EXPECT_EQ(ShopNavigator::anchorURLPath(), "shop://anchor");
}

TEST_F(ShopNavigatorTest, ObjectsBecomeURLs) {
    auto department = std::make_shared<FakeDepartment>("12", 0);
    auto article = std::make_shared<FakeArticle>("4711");
    NavigatorQuery scanner{{"fromScannerSearch", Value(true)}};
    struct Case {
        std::shared_ptr<Object> object;
        NavigatorQuery query;
        const char* url;  // empty: nothing opened
    } cases[] = {
        {department, {}, "shop://catalog/department/12"},
        {department, scanner, "shop://search/department/12"},
        {article, {}, "shop://catalog/article/detail/4711"},
        {article, scanner, "shop://search/article/detail/4711"},
        {std::make_shared<FakeSuggestion>(), {}, "shop://catalog/article/detail/77"},
        {std::make_shared<FakeArticlePosition>(), {}, "shop://catalog/article/detail/815"},
        {std::make_shared<FakeListPosition>(), {}, "shop://configurator"},
        {std::make_shared<FakeTeaser>(42, std::nullopt), {}, "shop://catalog/article/detail/42"},
        {std::make_shared<FakeTeaser>(std::nullopt, "https://example.org/a"), {}, "shop://url"},
        {std::make_shared<FakeTeaser>(std::nullopt, std::nullopt), {}, ""},
        {std::make_shared<FakeDepartmentTeaser>(nullptr), {}, ""},
        {std::make_shared<RecordingScreen>(), {}, ""},
        {nullptr, {}, ""},
    };
    for (const auto& c : cases) {
        // The result is empty when there is nothing to open: a null object, an object that is not
        // routed such as a screen, or a teaser without a target. Callers have to test it before
        // reading the URL.
        auto navigation = ShopNavigator::navigationForObject(c.object, c.query);
        EXPECT_EQ(navigation ? navigation->url : "", c.url);
    }
    auto scanned = ShopNavigator::navigationForObject(article, scanner);
    EXPECT_EQ(scanned->query.size(), 1u);  // the caller's query, unchanged
    auto url = ShopNavigator::navigationForObject(std::make_shared<FakeTeaser>(std::nullopt, "https://example.org/a"), {});
    EXPECT_EQ(url->query.at("url").toString(), "https://example.org/a");
    auto list = std::make_shared<FakeListPosition>();
    // The comparison is by pointer: the query must carry the very object that was passed in.
    EXPECT_EQ(ShopNavigator::navigationForObject(list, {})->query.at("configuratorObject").object(), list);
}

TEST_F(ShopNavigatorTest, DepartmentTeaserPicksTheStyleFromShowCaseAndChildren) {
    // Style 2 is expected only with showCase on and a department without children; the other three
    // combinations give 1.
    struct Case {
        bool showCase;
        bool children;
        int64_t style;
    } cases[] = {{true, false, 2}, {true, true, 1}, {false, false, 1}, {false, true, 1}};
    for (const auto& c : cases) {
        shop->write(c.showCase ? "showcase" : "plain",
                    std::string("<info><string name=\"URLscheme\" value=\"shop\"/></info><catalog><boolean name=\"showCase\" value=\"") +
                        (c.showCase ? "true" : "false") + "\"/></catalog>");
        // The department's own style is 1 in every round, so the 2 expected in the first row can
        // come only from the showCase setting and the lack of children.
        auto department = std::make_shared<FakeDepartment>("9", 1, c.children);
        auto navigation = ShopNavigator::navigationForObject(std::make_shared<FakeDepartmentTeaser>(department), {});
        ASSERT_TRUE(navigation);
        EXPECT_EQ(navigation->url, "shop://catalog/department/9");
        // The two flags are printed as digits when this fails: "10" means showCase on and no
        // children.
        EXPECT_EQ(navigation->query.at("departmentStyle").toInt(), c.style) << c.showCase << c.children;
        EXPECT_EQ(navigation->query.at("department").object(), department);
    }
}

TEST_F(ShopNavigatorTest, DepartmentStyleChoosesTheScreenClass) {
    // The empty screen name means that no class fits. Style 1 gives the grid unless
    // DepartmentControllerImpl is registered, and style 3 gives a screen only when the swipe class
    // is. Styles 0, 2 and 4 answer their class name even though it is not registered here. 5, 7,
    // -1 and a department that is not loaded give nothing.
    struct Case {
        std::optional<int64_t> style;
        bool swipeClass;
        bool implClass;
        const char* screen;
    } cases[] = {
        {0, false, false, "DepartmentTableController"},
        {1, false, false, "DepartmentGridController"},
        {1, false, true, "DepartmentControllerImpl"},
        {2, false, false, "DepartmentShowcaseViewController"},
        {3, false, false, ""},
        {3, true, false, "DepartmentSwipeViewController"},
        {4, false, false, "DepartmentStretchViewController"},
        {5, false, false, ""},
        {7, false, false, ""},
        {-1, false, false, ""},
        {std::nullopt, false, false, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> extra;
        if (c.swipeClass) extra.push_back("DepartmentSwipeViewController");
        if (c.implClass) extra.push_back("DepartmentControllerImpl");
        // Made anew in each round, so that the extra classes of one row are gone before the next
        // row is tried.
        ScopedScreens screens(extra);
        EXPECT_EQ(router->departmentClassForAggregate(FakeDepartment("1", c.style), false), c.screen);
    }
}

TEST_F(ShopNavigatorTest, DepartmentURLOpensTheStyleScreenWithTheAggregate) {
    // Only the showcase class is registered, so a screen on top shows that style 2 chose it.
    // className() below cannot show this, as it answers "RecordingScreen" whatever name the screen
    // was registered under.
    ScopedScreens screens({"DepartmentShowcaseViewController"});
    auto department = std::make_shared<FakeDepartment>("12", 2);
    ShopNavigator::navigateWithNavigator(navigator, department, {{"department", Value(std::static_pointer_cast<Object>(department))}},
                                         false);
    auto screen = top();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->className(), "RecordingScreen");
    EXPECT_EQ(screen->madeWith, "initWithDepartment:query:");
    // The screen must receive the opener's own department object and not another one made from the
    // id 12 in the URL.
    EXPECT_EQ(screen->query.at("department").object(), department);
    EXPECT_EQ(navigator.openedURLs().back().url, "shop://catalog/department/12");
}

// An opener that asks for the showcase ("departmentStyle" 2) gets it for a department of another style; the root
// keeps its own.
TEST_F(ShopNavigatorTest, AskingForTheShowcaseOpensItWhateverTheStyle) {
    ScopedScreens screens({"DepartmentShowcaseViewController"});
    auto department = std::make_shared<FakeDepartment>("12", 0);
    const NavigatorQuery query{{"department", Value(std::static_pointer_cast<Object>(department))}, {"departmentStyle", Value(2)}};
    // Style 0 alone would ask for DepartmentTableController, which is not registered here, so a
    // screen can come only from the query's request for style 2.
    EXPECT_TRUE(router->viewControllerForAggregateDepartment(department, query, false));
    // With true, the root case, the request is ignored. The department's own style 0 counts, and
    // since its class is not registered, the result is null.
    EXPECT_FALSE(router->viewControllerForAggregateDepartment(department, query, true));
    // A request for style 1 does not bring up the showcase.
    EXPECT_FALSE(router->viewControllerForAggregateDepartment(department, {{"departmentStyle", Value(1)}}, false));
}

// A supplier of one department is opened by its department's URL with the supplier and no department: the
// department table makes the department itself.
TEST_F(ShopNavigatorTest, ASuppliersDepartmentURLOpensTheDepartmentTable) {
    ScopedScreens screens({"DepartmentTableController"});
    const NavigatorQuery query{{"supplier", Value(std::make_shared<Object>())}};
    navigator.openURLAction(URLAction("shop://catalog/department/202", false).applyQuery(query));
    auto screen = top();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->madeWith, "initWithDepartment:query:");
    // The supplier reaches the screen, and the router must not add a "department" made from the
    // 202 in the URL.
    EXPECT_EQ(screen->query.count("supplier"), 1u);
    EXPECT_EQ(screen->query.count("department"), 0u);
}

// The department entries hold the router weakly: once it is let go (a memory warning) they open with the router
// that the router source answers (the application's of the moment), and with none nothing opens.
TEST_F(ShopNavigatorTest, DepartmentEntriesFindTheRouterOfTheMomentOnceTheirsIsGone) {
    ScopedScreens screens({"DepartmentShowcaseViewController"});
    // The router source is static and outlives the test. Clearing it in a destructor also covers
    // an ASSERT that returns early; otherwise later tests could be handed a router that points to
    // this test's destroyed navigator.
    struct SourceGuard {
        ~SourceGuard() { ShopNavigator::setRouterSource(nullptr); }
    } guard;
    // Resetting the fixture's pointer drops the last strong reference, which the expired() check
    // below confirms. The map entries are still there, but their router is gone.
    std::weak_ptr<ShopNavigator> filled = router;
    router.reset();
    EXPECT_TRUE(filled.expired());  // the map does not keep it
    auto department = std::make_shared<FakeDepartment>("12", 2);
    NavigatorQuery query{{"department", Value(std::static_pointer_cast<Object>(department))}};
    ShopNavigator::navigateWithNavigator(navigator, department, query, false);
    // The showcase class is registered and the department has style 2, so nothing but the lack of
    // a router keeps the screen from opening.
    EXPECT_FALSE(top());
    auto replacement = std::make_shared<ShopNavigator>(&navigator);
    // The lambda holds the replacement strongly, so it lives as long as the source is set. The map
    // is not filled again: the old entries must find the new router by themselves.
    ShopNavigator::setRouterSource([replacement] { return replacement; });
    ShopNavigator::navigateWithNavigator(navigator, department, query, false);
    auto screen = top();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->madeWith, "initWithDepartment:query:");
    EXPECT_EQ(screen->query.at("department").object(), department);
}

TEST_F(ShopNavigatorTest, OpenOperationsMakeTheirURLAndQuery) {
    ScopedScreens screens({"DepartmentTableController", "ArticleDetailViewController", "ZoomifyViewController", "PageViewController",
                           "LocationViewController"});
    // In the URL expected below, article 255 appears as "ff_0"; 255 in hexadecimal is ff. Of the
    // two tiling URLs, the first must be the one in the query.
    auto article = std::make_shared<FakeArticle>("255", std::vector<std::string>{"https://tiles/a", "https://tiles/b"});
    router->openDepartment(std::make_shared<FakeDepartment>("12", 0), "");
    router->openArticleDetail(article, "");
    router->openArticleZoomifyImage(article, "");
    router->openArticleZoomifyImage(std::make_shared<FakeArticle>("256"), "");  // no tiling URL: nothing
    router->openArticleDetailPage(article, nullptr, "");
    router->openPhysicalStorePage(std::make_shared<FakeStore>(), "");
    router->openPhysicalStoreMap(std::make_shared<FakeStore>(), "", true);
    // Seven calls give six URLs, because article 256 opens nothing. The positions used further
    // down, [2] for zoomify and [5] for the store map, depend on this order of calls.
    std::vector<std::string> urls;
    for (auto& opened : navigator.openedURLs()) {
        EXPECT_TRUE(opened.animated) << opened.url;
        urls.push_back(opened.url);
    }
    EXPECT_EQ(urls, (std::vector<std::string>{"shop://catalog/department/12", "shop://catalog/article/detail/255",
                                              "shop://catalog/article/zoomify/ff_0", "shop://catalog/article/detail/page",
                                              "shop://stores/store/page", "shop://info/location/location"}));
    EXPECT_EQ(navigator.openedURLs()[2].query.at("zoomifyBaseURLString").toString(), "https://tiles/a");
    // The store is not passed on as an object: its values are copied into a dictionary. The two
    // deltas are not among the values that FakeStore supplies.
    auto location = navigator.openedURLs()[5].query.at("location").dictionary();
    EXPECT_DOUBLE_EQ(location.at("latitude").toDouble(), 47.5);
    EXPECT_DOUBLE_EQ(location.at("latitudeDelta").toDouble(), 0.004385);
    EXPECT_DOUBLE_EQ(location.at("longitudeDelta").toDouble(), 0.004705);
    EXPECT_EQ(location.at("title").toString(), "Main street");
    EXPECT_EQ(location.at("subtitle").toString(), "Main street 1");
    EXPECT_TRUE(navigator.openedURLs()[5].query.at("bottomBarHidden").toBool());
    EXPECT_EQ(top()->madeWith, "initWithLocationId:query: location");
    // A null store is allowed: the dictionary is still made, with latitude 0 and without a title.
    auto noStore = ShopNavigator::locationForStore(nullptr).dictionary();
    EXPECT_EQ(noStore.at("latitude").toDouble(), 0);
    EXPECT_EQ(noStore.count("title"), 0u);
}

// Open by id keeps each aggregate with its listener until the screen opens or the open is cancelled, and
// then lets it go.
TEST_F(ShopNavigatorTest, OpenByIdReleasesItsAggregates) {
    // No screen classes: the navigator's log is then all that holds an opened aggregate besides the router.
    auto aggregates = std::make_shared<Aggregates>();
    router->setAggregateFactory(aggregates);
    // Both aggregates start without a record, so the opens stay pending and no URL is logged yet.
    router->openDepartmentForId(12, "");
    router->openArticleDetailForId(4711, "");
    EXPECT_EQ(router->pendingOpenCount(), 2u);
    EXPECT_TRUE(navigator.openedURLs().empty());

    // load() calls the router's listener, and the URL opens before load() returns. The pointer
    // from lock() lasts to the end of the statement, so the department outlives its own callback
    // even if the router releases it in there.
    aggregates->departments[0].lock()->load(0);
    EXPECT_EQ(navigator.openedURLs().back().url, "shop://catalog/department/12");
    EXPECT_EQ(router->pendingOpenCount(), 1u);

    aggregates->articles[0].lock()->load();
    EXPECT_EQ(navigator.openedURLs().back().url, "shop://catalog/article/detail/4711");
    EXPECT_EQ(router->pendingOpenCount(), 0u);
    // The log has to be emptied before the expired() checks, because it holds the opened
    // aggregates too. This also makes the later check for no opened URLs count from zero.
    navigator.clearLog();
    EXPECT_TRUE(aggregates->departments[0].expired());
    EXPECT_TRUE(aggregates->articles[0].expired());

    router->openDepartmentForId(13, "");
    // A strong reference is taken so that the department can still be examined after the cancel.
    // It has to be reset before the last expired() check, which it would otherwise defeat.
    auto waiting = aggregates->departments[1].lock();
    router->cancelAsynchronousOperations();
    EXPECT_EQ(router->pendingOpenCount(), 0u);
    // Cancelling must reach the aggregate itself: its callback is removed through
    // cancelRecordRequest(), called exactly once, and does not merely disappear from the router's
    // count.
    EXPECT_FALSE(waiting->listener);
    EXPECT_EQ(waiting->cancels, 1);
    waiting->load(0);  // too late: nothing opens
    EXPECT_TRUE(navigator.openedURLs().empty());
    waiting.reset();
    EXPECT_TRUE(aggregates->departments[1].expired());

    // Without a factory nothing is loaded and the log says so.
    testsupport::LogCapture log;
    ShopNavigator plain(&navigator);
    plain.setAggregateFactory(nullptr);
    plain.openArticleDetailForId(1, "");
    EXPECT_TRUE(log.contains("no aggregates to open article 1"));
}

// Mended fault: an open by id whose record could not be loaded only wrote a log line, so its opener could not
// tell the user. The opener's notice is called then, and only then.
TEST_F(ShopNavigatorTest, OpenByIdTellsItsOpenerWhenNothingOpens) {
    auto aggregates = std::make_shared<Aggregates>();
    router->setAggregateFactory(aggregates);
    int notOpened = 0;
    // One counter serves the whole test and is not reset, so the expected values add up: 1 after
    // the failed load, still 1 after the successful open and the cancel, and 3 at the end.
    auto count = [&] { ++notOpened; };

    router->openArticleDetailForId(4711, "", count);
    // The listener runs while isLoaded() is still false; this is what must lead to the notice
    // instead of an opened URL.
    aggregates->articles[0].lock()->fail();
    EXPECT_EQ(notOpened, 1);
    EXPECT_TRUE(navigator.openedURLs().empty());

    router->openArticleDetailForId(4712, "", count);
    aggregates->articles[1].lock()->load();
    EXPECT_EQ(notOpened, 1) << "opened: nothing to say";
    EXPECT_EQ(navigator.openedURLs().back().url, "shop://catalog/article/detail/4712");

    router->openArticleDetailForId(4713, "", count);
    router->cancelAsynchronousOperations();
    EXPECT_EQ(notOpened, 1) << "cancelled: the opener went away";

    // Without a factory there is no load to wait for: both calls give the notice before they
    // return, one for the article and one for the department, 1 + 2 = 3.
    router->setAggregateFactory(nullptr);
    router->openArticleDetailForId(4714, "", count);
    router->openDepartmentForId(12, "", count);
    EXPECT_EQ(notOpened, 3) << "nothing to load with";
}

// A screen of a later subsystem that is not built yet: the URL opens nothing, the driver says it is not available.
TEST_F(ShopNavigatorTest, ScreenNotBuiltYetIsNotAvailable) {
    // Answers the class name of the URL's entry when no such screen class is registered.
    EXPECT_EQ(ShopNavigator::missingScreen(navigator.urlMap(), "shop://favorites"), "FavoriteListViewController");
    // This entry is served by the router and names no class, so there is no name to report,
    // although no department screen is registered either.
    EXPECT_EQ(ShopNavigator::missingScreen(navigator.urlMap(), "shop://catalog/department/1"), std::nullopt);
    {
        // The name is registered for this block only. After it the screen is unknown again, which
        // the driver run below relies on.
        ScopedScreens screens({"FavoriteListViewController"});
        EXPECT_EQ(ShopNavigator::missingScreen(navigator.urlMap(), "shop://favorites"), std::nullopt);
    }
    std::ostringstream out, err;
    Driver driver(out, err);
    driver.registerApplicationCommands(navigator);
    std::istringstream script("open shop://favorites\n");
    // The failing command makes run() return 1, and the message starts with the script's name and
    // the line of the command, "script:1:".
    EXPECT_EQ(driver.run(script, "script"), 1);
    EXPECT_EQ(err.str(), "script:1: not available: shop://favorites (the screen FavoriteListViewController is not built yet)\n");
    // A department without a screen class opens nothing either.
    std::istringstream department("open shop://catalog/department/3\n");
    // missingScreen() has no class to name for such a URL, yet the command must still count as
    // failed when no screen comes of it.
    EXPECT_EQ(driver.run(department, "script"), 1);
}

}  // namespace
