#include <gtest/gtest.h>
#include "../ScreensTestSupport.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/ModelServices.h"
#include "model/RArticle.h"
#include "platform/ClassRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationController.h"
#include "screens/catalog/CatalogScreens.h"
#include "KeyboardRoomCheck.h"
#include "screens/catalog/SearchViewController.h"
#include "screens/catalog/SearchViewControllerIPad.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/AsyncTableViewCell.h"

namespace {

using namespace platform;

// The shared picker, recording each use; shown or not as the test says.
class SearchRecordingPicker : public ZDRSinglePicker {
public:
    struct Use {
        bool listSet = false, same = false, popupSet = false, nearSet = false, flying = false;
        int32_t context = -1;
        int32_t amount = 0;
        std::shared_ptr<UIView> presenting;
    };
    std::vector<Use> uses;
    Use current;
    bool shown = false;
    int hidden = 0;
    void setSaveList(std::shared_ptr<MutablePositionList>) override { current.listSet = true; }
    void setSaveSamePosition(bool same) override { current.same = same; }
    bool saveSamePosition() const override { return current.same; }
    void setAnimationView(std::shared_ptr<UIImageView> view) override { current.flying = view != nullptr; }
    void createDataSourceWithObject(std::shared_ptr<ZDRSinglePickerDatasourceObject> object, PositionPtr, bool) override {
        current.amount = object->amount();
    }
    void setPopupDelegate(std::weak_ptr<ZDRSinglePickerPopupDelegate> d) override { current.popupSet = !d.expired(); }
    void setPresentingView(std::shared_ptr<UIView> view) override { current.presenting = std::move(view); }
    void setNearView(std::shared_ptr<UIView> view) override { current.nearSet = view != nullptr; }
    void addQtyForContext(int32_t context) override {
        current.context = context;
        uses.push_back(std::exchange(current, Use{}));
    }
    double pickerTop() override { return 300; }
    bool isShown() const override { return shown; }
    void hidePicker() override {
        ++hidden;
        shown = false;
    }
};

class ResultCell : public AsyncTableViewCell {
public:
    void drawBackground(CGContext&, const CGRect&, uint32_t, bool) override {}
    void updateContentView(UIView&) override {}
};

// The configuration the tab icons read, as the application hands it out.
class SearchServices : public ModelServices {
public:
    std::shared_ptr<config::ZDRShopConfig> shopConfig;
    std::shared_ptr<config::ZDRShopConfig> config() override { return shopConfig; }
};

class SearchScreenTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
        ModelServices::setShared(services);
        ListShopConfig::setApplicationSource([this]() -> std::shared_ptr<const config::ZDRShopConfig> { return services->shopConfig; });
        ZDRSinglePicker::setMaker([this] { return picker; });
        ZDRSinglePicker::resetShared();
    }
    void TearDown() override {
        registerCheckoutScreens(platform::ClassRegistry::shared());  // the application's picker again
        ListShopConfig::setApplicationSource(nullptr);
        ModelServices::setShared(nullptr);
        ScreensTest::TearDown();
    }
    // The search screen pushed over a first screen, as a list opens it.
    std::shared_ptr<SearchViewController> pushSearch(std::shared_ptr<SearchViewController> search = nullptr) {
        if (!search) search = std::make_shared<SearchViewController>();
        search->initWithNavigatorURL("search", {});
        navigation = UINavigationController::withRoot(std::make_shared<UIViewController>());
        makeWindow()->setRootViewController(navigation);
        turn();
        navigation->pushViewController(search, false);
        advance(1);
        return search;
    }
    void configure(const std::string& body) {
        useConfigBody(body);
        services->shopConfig = std::const_pointer_cast<config::ZDRShopConfig>(host->config);
    }
    std::shared_ptr<SearchServices> services = std::make_shared<SearchServices>();
    std::shared_ptr<SearchRecordingPicker> picker = std::make_shared<SearchRecordingPicker>();
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(SearchScreenTest, TabIconsGoThroughTheCheckedFormatter) {
    struct Case {
        const char* name;
        std::string body;
        bool on, off;  // whether the selected and normal pictures are bundle images
    } cases[] = {
        // "checkbox_%@.png" with "on" and "off" names the bundle's two check boxes.
        {"both states", R"(<string name="searchTabIcon" value="checkbox_%@.png"/>
            <string name="controlStateSelected" value="on"/><string name="controlStateNormal" value="off"/>)", true, true},
        // Directives other than %@ are text: the name is wrong and shows no picture, nothing is read.
        {"stray directives", R"(<string name="searchTabIcon" value="checkbox_%s%n%d%@.png"/>
            <string name="controlStateSelected" value="on"/>)", false, false},
        {"no state names", R"(<string name="searchTabIcon" value="checkbox_on.png"/>)", true, true},
    };
    for (const auto& c : cases) {
        configure(c.body);
        EXPECT_EQ(SearchViewController::tabIconOn() != nullptr, c.on) << c.name;
        EXPECT_EQ(SearchViewController::tabIconOff() != nullptr, c.off) << c.name;
    }
    configure(R"(<string name="searchTabIcon" value="checkbox_%@.png"/><string name="controlStateSelected" value="on"/>)");
    auto on = SearchViewController::tabIconOn();
    ASSERT_TRUE(on);
    EXPECT_EQ(on->size(), UIImage::imageNamed("checkbox_on.png")->size());
    // Without a state name the normal picture is the icon itself (here a name that is no image).
    EXPECT_FALSE(SearchViewController::tabIconOff());

    configure("");
    EXPECT_EQ(SearchViewController::iconImageName(), "tabbar_search.pdf");
    auto screen = std::make_shared<SearchViewController>();
    EXPECT_EQ(screen->title(), "Search");
    EXPECT_EQ(screen->tabBarItem()->title(), "Search");
    ASSERT_TRUE(screen->zdrTabBarItem());
    EXPECT_EQ(screen->zdrTabBarItem()->title(), "Search");
}

TEST_F(SearchScreenTest, ViewHasTheSearchBarOnTopWithItsHint) {
    useConfigBody(R"(<float name="defaultRowHeight" value="66"/>)");
    auto search = pushSearch();
    auto& bar = *search->searchBar();
    ASSERT_EQ(bar.superview(), search->view());
    EXPECT_EQ(bar.frame(), CGRectMake(0, 0, search->view()->bounds().size.width, 44));
    EXPECT_EQ(bar.searchField()->placeholder(), "Search");
    EXPECT_EQ(bar.traits().autocapitalizationType, UITextAutocapitalizationType::None);
    EXPECT_EQ(bar.traits().autocorrectionType, UITextAutocorrectionType::No);
    EXPECT_EQ(search->tableView()->frame().origin.y, 44);
    EXPECT_EQ(search->searchResultsTableView()->rowHeight(), 66);
    ASSERT_TRUE(search->searchResultsTableView()->tableFooterView());
    // Not activated without the configuration: no keyboard.
    EXPECT_FALSE(search->searchController()->isActive());
    EXPECT_FALSE(bar.isFirstResponderOrEditing());
}

TEST_F(SearchScreenTest, AutoActivatedSearchClosesWithTheScreenOrOnlyThePicker) {
    // The phone's screen, and the tablet's outside the bar's popover (its search tab): there the dimmed area,
    // taken over from the search, must still close it.
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet) useTablet();
        useConfigBody(R"(<color name="emptySearchBackground" red="10" green="20" blue="30"/>
            <search><boolean name="autoActivateSearch" value="true"/></search>)");
        picker->hidden = 0;
        auto search = pushSearch(tablet ? std::make_shared<SearchViewControllerIPad>() : nullptr);
        ASSERT_TRUE(search->searchController()->isActive());
        EXPECT_TRUE(search->searchBar()->isFirstResponderOrEditing());
        auto dimming = search->searchController()->dimmingView();
        ASSERT_TRUE(dimming);
        EXPECT_TRUE(dimming->backgroundColor()->isEqual(*UIColor::colorWithRed(10 / 255.0, 20 / 255.0, 30 / 255.0)));

        // With the picker up, a touch on the dimmed area closes the picker alone.
        picker->shown = true;
        dimming->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_EQ(picker->hidden, 1);
        EXPECT_TRUE(search->searchController()->isActive());
        EXPECT_EQ(navigation->topViewController(), search);

        // Then it closes the search and the screen.
        dimming->sendActionsForControlEvents(UIControlEventTouchUpInside);
        advance(1);
        EXPECT_FALSE(search->searchController()->isActive());
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
    }
}

TEST_F(SearchScreenTest, CancelWhileThePickerIsUpClosesOnlyThePicker) {
    auto search = pushSearch();
    picker->shown = true;
    search->searchBarCancelButtonClicked(*search->searchBar());
    EXPECT_EQ(picker->hidden, 1);
    EXPECT_EQ(navigation->topViewController(), search);
}

TEST_F(SearchScreenTest, QuickAddTakesArticleRowsOnly) {
    useConfigBody(R"(<boolean name="pickerSaveSamePosition" value="true"/>)");
    auto search = pushSearch();
    auto department = std::make_shared<ResultCell>();
    department->setAggregateObject(AggregateDepartment::makeWithDepartmentId(5), 0);
    search->actionOccurredForCell(*department, nullptr);
    EXPECT_TRUE(picker->uses.empty());

    RArticle::Fields fields;
    fields.name = "Cordless Drill 18 V";
    fields.quantityStep = RShortValue(uint16_t(5));
    auto article = AggregateArticle::make(1, std::make_shared<const RArticle>(fields), std::make_shared<screenstest::FakeStock>(std::vector<int16_t>{9}));
    auto cell = std::make_shared<ResultCell>();
    cell->setAggregateObject(article, 0);
    auto button = std::make_shared<UIControl>();
    search->actionOccurredForCell(*cell, button.get());
    ASSERT_EQ(picker->uses.size(), 1u);
    const auto& use = picker->uses.front();
    EXPECT_EQ(use.context, kPickerContextSearchResults);
    EXPECT_EQ(use.amount, 5);
    EXPECT_TRUE(use.same);
    EXPECT_TRUE(use.listSet);
    EXPECT_TRUE(use.popupSet);
    EXPECT_TRUE(use.nearSet);
    EXPECT_TRUE(use.flying);
    EXPECT_EQ(use.presenting, search->view());
    EXPECT_EQ(search->pickedCell(), cell);
}

TEST_F(SearchScreenTest, ResultsMakeRoomForThePhonesPickerAndTheKeyboard) {
    auto search = pushSearch();
    auto results = search->searchResultsTableView();
    search->searchBar()->becomeFirstResponder();
    search->searchBar()->setText("drill");
    ASSERT_TRUE(results->superview());
    EXPECT_EQ(results->frame().origin.y, 44);
    // The picker's top is in window coordinates.
    search->willShowSinglePicker(*picker);
    EXPECT_EQ(CGRectGetMaxY(results->convertRectToView(results->bounds(), nullptr)), 300);
    search->singlePickerDismissed();
    EXPECT_EQ(CGRectGetMaxY(results->frame()), CGRectGetMaxY(search->view()->bounds()));

    results->setContentInset(UIEdgeInsets{0, 0, 216, 0});
    NotificationCenter::defaultCenter().post(UIKeyboardDidHideNotification);
    turn();
    EXPECT_EQ(results->contentInset(), (UIEdgeInsets{0, 0, 0, 0}));
    EXPECT_EQ(results->scrollIndicatorInsets(), (UIEdgeInsets{0, 0, 0, 0}));
    // A screen that is gone from sight no longer follows the keyboard.
    navigation->popViewControllerAnimated(false);
    advance(1);
    results->setContentInset(UIEdgeInsets{0, 0, 216, 0});
    NotificationCenter::defaultCenter().post(UIKeyboardDidHideNotification);
    turn();
    EXPECT_EQ(results->contentInset().bottom, 216);
}

TEST_F(SearchScreenTest, LastHitsScrollAboveTheKeyboard) {
    // While the keyboard shows, the part of the results table it covers is the table's bottom inset, so that the
    // last hits can be scrolled into sight above the keys: upright and turned on the phone, and on the tablet.
    auto expectRoomAboveKeys = [this](SearchViewController& screen) {
        expectResultsRoomAboveKeys(*screen.searchResultsTableView(), *window);
    };
    UIApplication::shared();  // the application brings the keyboard up for the first responder
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet) useTablet();
        auto search = pushSearch();
        // The keyboard comes up first; the results table shows with the first text typed, and the answer says so.
        search->searchBar()->becomeFirstResponder();
        advance(1);
        ASSERT_TRUE(UIKeyboard::shared().isShown());
        search->searchBar()->setText("drill");
        search->searchFinished();
        expectRoomAboveKeys(*search);
        {
            // Another screen over the search takes the keyboard away while the search does not listen; back in
            // sight, the hits reach the table's bottom again, and the keyboard brought up again makes room anew.
            SCOPED_TRACE("another screen and back");
            navigation->pushViewController(std::make_shared<UIViewController>(), false);
            advance(1);
            ASSERT_FALSE(UIKeyboard::shared().isShown());
            navigation->popViewControllerAnimated(false);
            advance(1);
            EXPECT_EQ(search->searchResultsTableView()->contentInset().bottom, 0);
            search->searchBar()->becomeFirstResponder();
            advance(1);
            expectRoomAboveKeys(*search);
        }
        if (!tablet) {
            SCOPED_TRACE("turned");
            UIApplication::shared().rotateInterface(UIInterfaceOrientation::LandscapeLeft, 0);
            advance(1);
            expectRoomAboveKeys(*search);
            UIApplication::shared().rotateInterface(UIInterfaceOrientation::Portrait, 0);
            advance(1);
            expectRoomAboveKeys(*search);
        }
        // Scrolled to the end above the keys; the keyboard gone, the last row comes down to the table's bottom.
        auto results = search->searchResultsTableView();
        results->setContentSize(CGSizeMake(results->bounds().size.width, 2000));
        results->setContentOffset(results->maximumContentOffset());
        search->searchBar()->resignFirstResponder();
        advance(1);
        EXPECT_EQ(results->contentInset().bottom, 0);
        EXPECT_EQ(results->scrollIndicatorInsets().bottom, 0);
        EXPECT_EQ(results->contentOffset().y, 2000 - results->bounds().size.height);
    }
}

TEST_F(SearchScreenTest, NothingFoundWhileTheShopCouldNotBeAskedSaysSo) {
    useConfigBody(R"(<search><boolean name="hasRemoteArticleSearch" value="true"/></search>)");
    auto search = pushSearch();
    auto source = search->searchDatasource();
    search->searchBar()->setText("drill");
    source->searchWithQuery("drill");
    search->searchFinished();  // the local search found nothing
    ASSERT_TRUE(search->noHitsNote().isShown());
    EXPECT_EQ(search->noHitsNote().label()->text(), ZDRLocalizedString("no_search_results"));
    source->remoteArticleSearchFinishedWithError(nullptr, ZDRQuery::make("drill"));
    turn();
    ASSERT_TRUE(search->noHitsNote().isShown());
    EXPECT_EQ(search->noHitsNote().label()->text(), ZDRLocalizedString("search_shop_unreachable"));
    EXPECT_NE(ZDRLocalizedString("search_shop_unreachable"), ZDRLocalizedString("no_search_results"));
    // Asked again with the shop in reach, nothing found is "no results" once more.
    search->searchBar()->setText("drills");
    source->searchWithQuery("drills");
    search->searchFinished();
    EXPECT_EQ(search->noHitsNote().label()->text(), ZDRLocalizedString("no_search_results"));
}

TEST_F(SearchScreenTest, TabletVariantShowsThePickerOverItsPopover) {
    useTablet();
    auto search = std::make_shared<SearchViewControllerIPad>();
    pushSearch(search);
    EXPECT_EQ(search->presentingView(), search->view()->superview());
    picker->shown = true;
    search->dismissAutoActivatedSearch();
    EXPECT_EQ(picker->hidden, 1);
    // Without a shell popover, opening a result closes the keyboard and nothing else.
    search->searchBar()->becomeFirstResponder();
    search->searchTableViewDidSelectRowAtIndexPath(*search->searchResultsTableView(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_FALSE(search->searchBar()->isFirstResponderOrEditing());
}

}  // namespace
