// The store source, the store list and the store locator: pins or the heat map by the number of stores in view,
// the label, the place search's answers, following the user, and screens that stop listening when they go.
#include <atomic>
#include <future>
#include <cmath>
#include <limits>
#include "foundation/ZDRLocalization.h"
#include "platform/ui/MKMapView.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISegmentedControl.h"
#include "screens/ReadablePicture.h"
#include "screens/info/HeatMapOverlayView.h"
#include "screens/info/InfoTestSupport.h"
#include "screens/info/StoreListViewController.h"
#include "screens/info/StoreLocatorViewController.h"
#include "support/LogCapture.h"
#include "toolkit/ScreenLook.h"
#include "support/RawHttpServer.h"

using namespace platform;

namespace {

using Stores = RecordsById<RPhysicalStore>;

// n stores on a grid of 0.001° around (47.0, 8.0), ids from `first`.
Stores storesAround(size_t n, uint32_t first = 1) {
    Stores stores;
    for (size_t i = 0; i < n; ++i)
        stores[first + uint32_t(i)] =
            infotest::makeStore("Store " + std::to_string(first + i), 47.0 + double(i % 20) * 0.001, 8.0 + double(i / 20) * 0.001);
    return stores;
}

// Counts what it hears, in order.
class Listener : public PhysicalStoreDatasourceListener {
public:
    void physicalStoresDidBecomeAvailable(const Stores& stores) override { events.push_back("available " + std::to_string(stores.size())); }
    void physicalStoresDidBecomeUnavailable() override { events.push_back("unavailable"); }
    std::vector<std::string> events;
};

class StoreSourceTest : public infotest::InfoTest {};

TEST_F(StoreSourceTest, ListenersHearEachSetAfterTheWithdrawalOfTheOneBefore) {
    auto source = PhysicalStoreDatasource::make(nullptr);
    auto first = std::make_shared<Listener>(), second = std::make_shared<Listener>();
    auto a = source->addListener(first);
    auto b = source->addListener(second);
    source->setAllPhysicalStores(storesAround(2));
    source->setAllPhysicalStores(storesAround(3));
    source->loadAllPhysicalStoresError(makeError("test", 1));
    source->loadAllPhysicalStoresError(makeError("test", 1));  // nothing held: nobody is told
    const std::vector<std::string> expected{"available 2", "unavailable", "available 3", "unavailable"};
    EXPECT_EQ(first->events, expected);
    EXPECT_EQ(second->events, expected);
    EXPECT_FALSE(source->physicalStores());

    // An empty set is a set: a newcomer hears it at once.
    source->setAllPhysicalStores({});
    auto late = std::make_shared<Listener>();
    auto c = source->addListener(late);
    EXPECT_EQ(late->events, (std::vector<std::string>{"available 0"}));
}

TEST_F(StoreSourceTest, DroppedHandlesAndGoneListenersHearNothing) {
    auto source = PhysicalStoreDatasource::make(nullptr);
    auto kept = std::make_shared<Listener>(), dropped = std::make_shared<Listener>(), gone = std::make_shared<Listener>();
    auto keptHandle = source->addListener(kept);
    auto droppedHandle = source->addListener(dropped);
    auto goneHandle = source->addListener(gone);
    droppedHandle.reset();
    std::weak_ptr<Listener> goneWeak = gone;
    gone.reset();  // the source never kept it alive
    EXPECT_TRUE(goneWeak.expired());
    source->setAllPhysicalStores(storesAround(1));
    EXPECT_EQ(kept->events.size(), 1u);
    EXPECT_TRUE(dropped->events.empty());
    EXPECT_EQ(source->listenerCount(), 1u);
}

TEST_F(StoreSourceTest, AnswersFromAnotherThreadArriveOnTheMainLoop) {
    auto source = PhysicalStoreDatasource::make(nullptr);
    auto listener = std::make_shared<Listener>();
    auto handle = source->addListener(listener);
    std::thread([source] { source->setAllPhysicalStores(storesAround(4)); }).join();
    EXPECT_TRUE(listener->events.empty());
    RunLoop::main()->runPending();
    EXPECT_EQ(listener->events, (std::vector<std::string>{"available 4"}));
}

TEST_F(StoreSourceTest, TheStoreListShowsLocatedStoresInDeliveryOrder) {
    auto source = PhysicalStoreDatasource::make(nullptr);
    Stores stores{{3, infotest::makeStore("Gamma", 47.1, 8.1)},
                  {1, infotest::makeStore("Alpha", 47.3, 8.3)},
                  {2, infotest::makeStore("Nowhere", 0, 0)},
                  {4, infotest::makeStore("Unplaced", 0, 0, false)}};
    source->setAllPhysicalStores(stores);
    auto list = std::make_shared<StoreListViewController>();
    list->setDatasource(source);
    list->view();
    ASSERT_TRUE(list->sortedRows());
    ASSERT_EQ(list->sortedRows()->size(), 2u);
    auto cell = list->cellForRowAtIndexPath(*list->tableView(), NSIndexPath::indexPathForRow(1, 0));
    EXPECT_EQ(cell->textLabel()->text(), "Gamma");
    EXPECT_EQ(cell->detailTextLabel()->text(), "Street 1, Gamma");
    source->loadAllPhysicalStoresError(nullptr);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);

    // The list goes away: the source holds nothing of it.
    std::weak_ptr<StoreListViewController> weak = list;
    list.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(source->listenerCount(), 0u);
}

TEST_F(StoreSourceTest, RowsSortByDistanceWithUnplacedStoresLast) {
    StoreListRow near(infotest::makeStore("Near", 47.0, 8.0)), far(infotest::makeStore("Far", 48.0, 8.0)),
        unplaced(infotest::makeStore("Unplaced", 0, 0, false));
    for (auto* row : {&near, &far, &unplaced}) row->calculateDistanceToLocation({47.0, 8.0});
    EXPECT_DOUBLE_EQ(near.distance(), 0);
    EXPECT_NEAR(far.distance(), 111.195, 0.01);
    EXPECT_EQ(unplaced.distance(), std::numeric_limits<double>::infinity());
    const struct {
        const StoreListRow *a, *b;
        int order;
    } cases[] = {{&near, &far, -1}, {&far, &near, 1}, {&far, &far, 0}, {&far, &unplaced, -1}, {&unplaced, &near, 1}};
    for (const auto& c : cases) EXPECT_EQ(c.a->compareDistance(*c.b), c.order) << c.a->store()->name() << " / " << c.b->store()->name();
}

// The demo shop names a start place, so the locator looks it up as its view loads. The look-up goes to a place
// search of this test's own that refuses it at once, and the fixture waits until the locator has heard that: a
// look-up out on the network (a name that cannot resolve) ended at any time, in the middle of a test or after
// the test program had begun to end.
class StoreLocatorTest : public infotest::InfoTest {
protected:
    void SetUp() override {
        InfoTest::SetUp();
        useDemoConfig();
        placeSearch = std::make_unique<testsupport::RawHttpServer>([this](int fd, const testsupport::RawHttpServer::Request&) {
            ++placeSearches;
            testsupport::RawHttpServer::respond(fd, 503, "no place search here");
        });
        previousPlaceSearch = ZDRGeocodingConnection::defaultServiceURL();
        ZDRGeocodingConnection::setDefaultServiceURL(placeSearch->url(""));
        source = PhysicalStoreDatasource::make(nullptr);
        makeWindow();
        locator = std::make_shared<StoreLocatorViewController>();
        locator->setDatasource(source);
        navigation = std::make_shared<UINavigationController>();
        navigation->pushViewController(locator, false);
        window->setRootViewController(navigation);
        advance(1);
        ASSERT_TRUE(RunLoop::runUntil([&] { return !locator->geocodingConnection(); }, std::chrono::seconds(30)))
            << "the start place's look-up did not end";
        ASSERT_EQ(placeSearches.load(), 1);
        advance(1);
    }
    void TearDown() override {
        locator.reset();
        navigation.reset();
        InfoTest::TearDown();
        placeSearch.reset();
        ZDRGeocodingConnection::setDefaultServiceURL(previousPlaceSearch);
    }
    // Shows the box around the centre and lets the deferred update run.
    void showRegion(double latitude, double longitude, double latitudeDelta, double longitudeDelta) {
        locator->mapView()->setRegion({{latitude, longitude}, {latitudeDelta, longitudeDelta}});
        advance(StoreLocatorViewController::kUpdateDelay + 0.01);
    }
    size_t storePins() const {
        size_t n = 0;
        for (const auto& a : locator->mapView()->annotations()) n += std::dynamic_pointer_cast<PhysicalStoreMapAnnotation>(a) ? 1 : 0;
        return n;
    }
    std::shared_ptr<PhysicalStoreDatasource> source;
    std::shared_ptr<StoreLocatorViewController> locator;
    std::shared_ptr<UINavigationController> navigation;
    std::unique_ptr<testsupport::RawHttpServer> placeSearch;
    std::string previousPlaceSearch;
    std::atomic<int> placeSearches{0};
};

TEST_F(StoreLocatorTest, AHundredStoresShowAsPinsAndOneMoreAsAHeatMap) {
    struct Case {
        size_t stores;
        size_t pins;
        bool heat;
        const char* label;
    };
    const Case cases[] = {
        {0, 0, false, "No store in this region"},
        {1, 1, false, "One store in this region"},
        {2, 2, false, "2 stores in this region"},
        {100, 100, false, "100 stores in this region"},
        {101, 0, true, "101 stores in this region: zoom in to see them"},
        {7, 7, false, "7 stores in this region"},  // back from the heat map
    };
    for (const auto& c : cases) {
        source->setAllPhysicalStores(storesAround(c.stores));
        showRegion(47.05, 8.05, 0.2, 0.2);
        EXPECT_EQ(storePins(), c.pins) << c.stores;
        EXPECT_EQ(locator->isHeatMapShown(), c.heat) << c.stores;
        EXPECT_EQ(locator->visibleAnnotations().has_value(), !c.heat) << c.stores;
        EXPECT_EQ(locator->mapLabel()->text(), c.label) << c.stores;
        EXPECT_EQ(locator->mapLabel()->alpha(), 1) << c.stores;
    }
}

// Stores that could not be read before any came: the label said "Loading…" for ever. It names the failure until a
// set comes; a set already shown stays, with its count, when a later load fails.
TEST_F(StoreLocatorTest, AFailedLoadIsNamedUntilStoresComeAndASetShownStays) {
    screenstest::useFontMetrics();
    navigation->navigationBar()->setNeedsLayout();  // its title measured again, as the picture draws it
    showRegion(47.05, 8.05, 0.2, 0.2);
    EXPECT_EQ(locator->mapLabel()->text(), "Loading…");
    source->loadAllPhysicalStoresError(makeError("test", 1));
    showRegion(47.05, 8.05, 0.2, 0.2);
    EXPECT_EQ(locator->mapLabel()->text(), "The stores could not be loaded. They will appear after the next sync.");
    EXPECT_EQ(locator->mapLabel()->alpha(), 1);
    EXPECT_EQ(storePins(), 0u);
    ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/stores-not-loaded.png"));
    screenstest::expectReadable(*window, "stores-not-loaded.png");

    source->setAllPhysicalStores(storesAround(3));
    showRegion(47.05, 8.05, 0.2, 0.2);
    EXPECT_EQ(locator->mapLabel()->text(), "3 stores in this region");
    source->loadAllPhysicalStoresError(makeError("test", 1));
    showRegion(47.05, 8.05, 0.2, 0.2);
    EXPECT_EQ(locator->mapLabel()->text(), "3 stores in this region");
    EXPECT_EQ(storePins(), 3u);
}

// The label laid out across the map turned sideways ran past the window's side once the phone stood upright again:
// it is laid out again for the map's width at every turn.
TEST_F(StoreLocatorTest, TheLabelFitsTheMapAfterEachTurn) {
    source->setAllPhysicalStores(storesAround(101));
    auto expectFitted = [&](const char* when) {
        const CGRect label = locator->mapLabel()->frame(), map = locator->mapView()->frame();
        EXPECT_GE(label.origin.x, map.origin.x) << when;
        EXPECT_LE(CGRectGetMaxX(label), CGRectGetMaxX(map)) << when;
        EXPECT_NEAR(CGRectGetMidX(label), CGRectGetMidX(map), 1) << when;
    };
    showRegion(47.05, 8.05, 0.2, 0.2);
    expectFitted("upright");
    UIApplication::shared().rotateInterface(UIInterfaceOrientation::LandscapeLeft, 0);
    advance(1);
    expectFitted("turned");
    showRegion(47.05, 8.05, 0.2, 0.2);  // counted again across the wide map
    UIApplication::shared().rotateInterface(UIInterfaceOrientation::Portrait, 0);
    advance(1);
    expectFitted("upright again");
    EXPECT_EQ(locator->mapLabel()->text(), "101 stores in this region: zoom in to see them");
}

TEST_F(StoreLocatorTest, StoresWithCoordinatesNoMapCanHoldAreLeftOutAndLogged) {
    // Mended fault: 6 of 300 stores with NaN, infinite or out-of-range coordinates drew the country view blank.
    testsupport::LogCapture log;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    auto stores = storesAround(294);
    const std::pair<double, double> bad[] = {{nan, 8.0}, {47.0, inf}, {-inf, 8.0}, {91, 8.0}, {47.0, 181}, {-90.5, -180.5}};
    uint32_t id = 1000;
    for (const auto& [latitude, longitude] : bad) {
        stores[id] = infotest::makeStore("Bad " + std::to_string(id), latitude, longitude);
        ++id;
    }
    source->setAllPhysicalStores(stores);
    showRegion(51, 10, 12, 12);  // the country
    EXPECT_TRUE(locator->isHeatMapShown());
    EXPECT_EQ(locator->mapLabel()->text(), "294 stores in this region: zoom in to see them");
    auto heat = std::dynamic_pointer_cast<HeatMapOverlayView>(locator->mapView()->viewForOverlay(locator->heatMapOverlay()));
    ASSERT_TRUE(heat);
    EXPECT_EQ(heat->annotations().size(), 294u);
    EXPECT_TRUE(log.contains("6 stores left off the map"));
}

TEST_F(StoreLocatorTest, ZoomingInChangesOnlyTheDifferenceAndStoresOnTheEdgeCount) {
    source->setAllPhysicalStores(storesAround(300));
    showRegion(47.05, 8.05, 1, 1);
    EXPECT_TRUE(locator->isHeatMapShown());
    EXPECT_EQ(storePins(), 0u);
    // The south-west corner store (47.0, 8.0) lies exactly on the box's edge.
    auto region = MKCoordinateRegion{{47.002, 8.002}, {0.004, 0.004}};
    locator->mapView()->setRegion(region);
    advance(StoreLocatorViewController::kUpdateDelay + 0.01);
    EXPECT_FALSE(locator->isHeatMapShown());
    const size_t pins = storePins();
    EXPECT_GT(pins, 0u);
    EXPECT_LE(pins, StoreLocatorViewController::kMaxPins);
    bool cornerShown = false;
    std::map<const MKAnnotation*, std::shared_ptr<MKAnnotationView>> views;
    for (const auto& a : locator->mapView()->annotations()) {
        views[a.get()] = locator->mapView()->viewForAnnotation(a);
        cornerShown = cornerShown || a->coordinate() == CLLocationCoordinate2D{47.0, 8.0};
    }
    EXPECT_TRUE(cornerShown);
    // A small move: pins that stay keep their views.
    locator->mapView()->setRegion({{47.0025, 8.0025}, {0.004, 0.004}});
    advance(StoreLocatorViewController::kUpdateDelay + 0.01);
    size_t stayed = 0;
    for (const auto& a : locator->mapView()->annotations()) {
        auto before = views.find(a.get());
        if (before == views.end()) continue;
        ++stayed;
        EXPECT_EQ(locator->mapView()->viewForAnnotation(a), before->second);
    }
    EXPECT_GT(stayed, 0u);
    EXPECT_LT(stayed, pins);
}

TEST_F(StoreLocatorTest, UpdatesWaitUntilTheMapStopsMoving) {
    source->setAllPhysicalStores(storesAround(3));
    showRegion(47.0, 8.0, 0.2, 0.2);
    ASSERT_EQ(storePins(), 3u);
    locator->mapView()->setRegion({{10, 10}, {0.2, 0.2}});
    advance(0.2);
    locator->mapView()->setRegion({{20, 20}, {0.2, 0.2}});  // moves again: the first update is cancelled
    advance(0.2);
    EXPECT_EQ(storePins(), 3u);
    advance(0.2);
    EXPECT_EQ(storePins(), 0u);
}

// From a place found until the map has moved there and counted its stores, the label still counts where the map
// was ("3 stores" over a town with none): the screen is still loading, so that whoever waits for the application
// to settle (a journey, the text walker's pictures) reads the count of where the map is.
TEST_F(StoreLocatorTest, TheCountOfWhereTheMapWasIsStillLoading) {
    source->setAllPhysicalStores(storesAround(3));
    showRegion(47.0, 8.0, 0.2, 0.2);
    ASSERT_EQ(locator->mapLabel()->text(), "3 stores in this region");
    EXPECT_FALSE(locator->isStillLoading());
    auto far = ZDRGeocodingConnection::parseAnswer(R"({"status":"OK","results":[{"formatted_address":"Berlin",
        "geometry":{"location":{"lat":52.52,"lng":13.4},"viewport":{"southwest":{"lat":52.3,"lng":13.1},
        "northeast":{"lat":52.7,"lng":13.8}}}}]})").results;
    auto dummy = ZDRGeocodingConnection::makeWithAddress("Berlin");
    locator->geocodingDidFinishWithResults(*dummy, far);
    EXPECT_TRUE(locator->isStillLoading());  // the place is shown on a later turn of the loop
    advance(0.01);
    ASSERT_TRUE(locator->currentResultAnnotation());
    EXPECT_TRUE(locator->isStillLoading());  // the map moves there, then waits before it counts
    EXPECT_EQ(locator->mapLabel()->text(), "3 stores in this region");
    advance(2);
    EXPECT_FALSE(locator->isStillLoading());
    EXPECT_EQ(locator->mapLabel()->text(), "No store in this region");
}

TEST_F(StoreLocatorTest, PinsCalloutsAndAStoreWithoutName) {
    Stores stores{{1, infotest::makeStore("", 47.0, 8.0)}};
    source->setAllPhysicalStores(stores);
    showRegion(47.0, 8.0, 0.1, 0.1);
    ASSERT_EQ(locator->physicalStoreAnnotations().size(), 1u);
    auto annotation = locator->physicalStoreAnnotations().front();
    EXPECT_EQ(annotation->title(), " ");
    auto pin = std::dynamic_pointer_cast<MKPinAnnotationView>(locator->mapView()->viewForAnnotation(annotation));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->reuseIdentifier(), "STORE");
    EXPECT_EQ(pin->pinColor(), MKPinAnnotationColor::Red);
    EXPECT_TRUE(pin->animatesDrop());
    EXPECT_TRUE(pin->canShowCallout());
    EXPECT_TRUE(pin->rightCalloutAccessoryView());
    auto region = annotation->region();
    EXPECT_NEAR(region.span.latitudeDelta, 0.02, 1e-9);
}

TEST_F(StoreLocatorTest, PlaceSearchAnswersMoveTheMapOrListTheResults) {
    auto answer = [](const char* body) { return ZDRGeocodingConnection::parseAnswer(body).results; };
    auto one = answer(R"({"status":"OK","results":[{"formatted_address":"Bern","geometry":{"location":{"lat":46.95,"lng":7.45},
        "viewport":{"southwest":{"lat":46.9,"lng":7.3},"northeast":{"lat":47.0,"lng":7.6}}}}]})");
    auto dummy = ZDRGeocodingConnection::makeWithAddress("x");
    locator->searchController()->setActive(true);
    locator->geocodingDidFinishWithResults(*dummy, one);
    advance(1);
    ASSERT_TRUE(locator->currentResultAnnotation());
    EXPECT_EQ(locator->currentResultAnnotation()->title(), "Bern");
    EXPECT_NEAR(locator->mapView()->region().center.latitude, 46.95, 1e-9);
    EXPECT_NEAR(locator->mapView()->region().span.longitudeDelta, 0.3, 1e-9);
    EXPECT_FALSE(locator->searchController()->isActive());

    auto several = answer(R"({"status":"OK","results":[{"formatted_address":"Basel"},{"formatted_address":"Baden"}]})");
    locator->searchController()->setActive(true);
    locator->searchBar()->setText("Ba");
    locator->geocodingDidFinishWithResults(*dummy, several);
    EXPECT_TRUE(locator->searchController()->isActive());
    EXPECT_TRUE(locator->searchOverlayView()->isHidden());
    auto table = locator->searchController()->searchResultsTableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(locator->cellForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(1, 0))->textLabel()->text(), "Baden");

    EXPECT_FALSE(locator->noPlaceNote().isShown());
    // No place found: the list says so (it stood empty without a word), until the text changes.
    locator->geocodingDidFinishWithResults(*dummy, {});
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    ASSERT_TRUE(locator->noPlaceNote().isShown());
    EXPECT_EQ(locator->noPlaceNote().label()->text(), ScreenLook::localized("no_search_results"));
    locator->textDidChange(*locator->searchBar(), "B");
    EXPECT_FALSE(locator->noPlaceNote().isShown());
    locator->searchBar()->setText("Ba");

    // A search that fails (no network, a service that refuses) keeps what the user typed, to be sent again, and
    // says so: it was ended without a word, its text cleared.
    UIAlertBase::clearHistory();
    locator->geocodingDidFailWithError(*dummy, makeError(ZDRGeocodingConnection::kErrorDomain, 10004));
    EXPECT_TRUE(locator->searchController()->isActive());
    EXPECT_EQ(locator->searchBar()->text(), "Ba");
    ASSERT_EQ(UIAlertBase::history().size(), 1u);
    EXPECT_EQ(UIAlertBase::history().front().message, ScreenLook::localized("place_search_failed"));
    // A service that answered with a refusal was named a failed connection: it says that the service refused.
    const struct {
        long code;
        const char* message;
    } failures[] = {
        {ZDRGeocodingConnection::kErrorRequestDenied, "The place search service refused the search. Please try again later."},
        {ZDRGeocodingConnection::kErrorInvalidRequest, "The place search service refused the search. Please try again later."},
        {ZDRGeocodingConnection::kErrorOverQueryLimit, "The place search service refused the search. Please try again later."},
        {ZDRGeocodingConnection::kErrorNotJson, "The place could not be looked up. Please check the connection and try again."},
        {ZDRGeocodingConnection::kErrorUnknown, "The place could not be looked up. Please check the connection and try again."},
    };
    for (const auto& failure : failures) {
        UIAlertBase::dismissAllSilently();
        UIAlertBase::clearHistory();
        locator->geocodingDidFailWithError(*dummy, makeError(ZDRGeocodingConnection::kErrorDomain, failure.code));
        ASSERT_EQ(UIAlertBase::history().size(), 1u) << failure.code;
        EXPECT_EQ(UIAlertBase::history().front().message, failure.message) << failure.code;
    }
}

// The search key with nothing typed sent an empty place search, whose refusal the user was shown as a failed
// connection: nothing (or blanks only) is now nothing to look for.
TEST_F(StoreLocatorTest, AnEmptySearchAsksNothing) {
    UIAlertBase::clearHistory();
    for (const char* text : {"", "   ", " \t "}) {
        locator->searchBar()->setText(text);
        locator->searchBarSearchButtonClicked(*locator->searchBar());
        EXPECT_FALSE(locator->geocodingConnection()) << "\"" << text << "\"";
    }
    EXPECT_TRUE(UIAlertBase::history().empty());
    locator->searchBar()->setText("Bern");
    locator->searchBarSearchButtonClicked(*locator->searchBar());
    EXPECT_TRUE(locator->geocodingConnection());
    EXPECT_EQ(locator->geocodingQuery(), "Bern");
    ASSERT_TRUE(RunLoop::runUntil([&] { return !locator->geocodingConnection(); }, std::chrono::seconds(30)));
    EXPECT_EQ(placeSearches.load(), 2);  // the start place's, and this one
}

TEST_F(StoreLocatorTest, FollowingTheUserUntilTheMapIsMovedAway) {
    // The demo shop names a start place: the screen looked it up and does not follow the user.
    EXPECT_FALSE(locator->shouldFollowUserLocation());
    EXPECT_EQ(locator->geocodingQuery(), "Europe");
    locator->setShouldFollowUserLocation(true);
    auto button = [&] {
        return std::dynamic_pointer_cast<UISegmentedControl>(locator->navigationItem()->leftBarButtonItem()->customView());
    };
    ASSERT_TRUE(button());
    const struct {
        double accuracy, metresAcross;
    } cases[] = {{50, 2000}, {5000, 5000}};
    for (const auto& c : cases) {
        locator->mapView()->updateUserLocation({46.0, 7.0}, c.accuracy);
        advance(1);
        auto span = locator->mapView()->region().span;
        EXPECT_NEAR(span.latitudeDelta * kMetersPerDegreeOfLatitude, c.metresAcross, 1) << c.accuracy;
        EXPECT_TRUE(locator->shouldFollowUserLocation());
    }
    locator->mapView()->setRegion({{46.01, 7.0}, {0.1, 0.1}});
    EXPECT_FALSE(locator->shouldFollowUserLocation());
    EXPECT_TRUE(sameColor(button()->tintColor(), UIColor::darkGrayColor()));
    button()->sendActionsForControlEvents(UIControlEventValueChanged);
    advance(1);
    EXPECT_TRUE(locator->shouldFollowUserLocation());
    EXPECT_NEAR(locator->mapView()->region().center.latitude, 46.0, 1e-9);
}

TEST_F(StoreLocatorTest, TheLocatorGoesAwayWithItsNavigationAndStopsListening) {
    source->setAllPhysicalStores(storesAround(3));
    EXPECT_EQ(source->listenerCount(), 1u);
    std::weak_ptr<StoreLocatorViewController> weak = locator;
    window->setRootViewController(nullptr);
    navigation.reset();
    locator.reset();
    advance(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(source->listenerCount(), 0u);
    source->setAllPhysicalStores(storesAround(2));  // nobody left to call
}

// The heat map's splats: one per point, centred on it, the same size on screen at every zoom, only where they
// meet the tile.
TEST(HeatMapOverlayViewTest, SplatsSitOnTheirPointsAtAConstantSize) {
    auto overlay = std::make_shared<HeatMapOverlay>();
    HeatMapOverlayView view(overlay);
    view.setFrame(CGRectMake(0, 0, 256, 256));
    // The view shows 0°..1° east and 1°..0° north... as a map rectangle.
    MKMapPoint nw = MKMapPointForCoordinate({1, 0}), se = MKMapPointForCoordinate({0, 1});
    view.setVisibleMapRect(MKMapRectMake(nw.x, nw.y, se.x - nw.x, se.y - nw.y));
    view.setAnnotations({std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{0.5, 0.5}, "centre"),
                         std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{0.75, 0.25}, "north-west"),
                         std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{0.5, 3}, "far east")});
    EXPECT_TRUE(view.splatRectsForMapRect(view.visibleMapRect(), view.zoomScale()).empty()) << "no image, no splats";
    Bitmap bitmap;
    bitmap.width = 20;
    bitmap.height = 10;
    bitmap.pixels.assign(200, 0xFF000000u);
    view.setSplatImage(UIImage::imageWithBitmap(std::move(bitmap)));
    const double scale = view.zoomScale();
    struct Case {
        const char* name;
        CGRect tile;
        std::vector<CGRect> splats;
    };
    const Case cases[] = {
        {"whole view", CGRectMake(0, 0, 256, 256), {CGRectMake(118, 123, 20, 10), CGRectMake(54, 59, 20, 10)}},
        {"top-left tile", CGRectMake(0, 0, 128, 128), {CGRectMake(118, 123, 20, 10), CGRectMake(54, 59, 20, 10)}},
        {"bottom-right tile: the centre splat straddles it too", CGRectMake(128, 128, 128, 128), {CGRectMake(118, 123, 20, 10)}},
        {"a tile away from both", CGRectMake(200, 0, 56, 56), {}},
    };
    for (const auto& c : cases) {
        auto rects = view.splatRectsForMapRect(view.mapRectForRect(c.tile), scale);
        ASSERT_EQ(rects.size(), c.splats.size()) << c.name;
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_NEAR(rects[i].origin.x, c.splats[i].origin.x, 1e-6) << c.name;
            EXPECT_NEAR(rects[i].origin.y, c.splats[i].origin.y, 1e-6) << c.name;
            EXPECT_NEAR(rects[i].size.width, 20, 1e-6) << c.name;
            EXPECT_NEAR(rects[i].size.height, 10, 1e-6) << c.name;
        }
    }
    // A point no map can hold gives no splat (it would put NaN into the drawing and blank the overlay).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    view.setAnnotations({std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{nan, 0.5}, "nan"),
                         std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{91, 0.5}, "beyond the pole"),
                         std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{0.5, 0.5}, "centre")});
    EXPECT_EQ(view.splatRectsForMapRect(view.visibleMapRect(), scale).size(), 1u);
    view.setAnnotations({std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{0.5, 0.5}, "centre"),
                         std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{0.75, 0.25}, "north-west")});
    // Zoomed out twice as far, a splat keeps its size on screen.
    view.setVisibleMapRect(MKMapRectMake(nw.x, nw.y, 2 * (se.x - nw.x), 2 * (se.y - nw.y)));
    auto zoomed = view.splatRectsForMapRect(view.visibleMapRect(), view.zoomScale());
    ASSERT_EQ(zoomed.size(), 2u);
    EXPECT_NEAR(zoomed[0].size.width, 20, 1e-6);
    EXPECT_NEAR(zoomed[0].origin.x, 64 - 10, 1e-6);
}

}  // namespace

namespace {

// The start place's answer comes after the user has begun a search of their own: it moves the map to the start
// place, and the user's search stays active with its bar taking the typing (the answer ended it, so the first
// letters typed went nowhere). Until then the label says the map is loading, never "no store" over 0°/0°.
class StoreLocatorStartTest : public infotest::InfoTest {};

TEST_F(StoreLocatorStartTest, TheStartPlaceMovesTheMapAndLeavesTheUsersSearchAlone) {
    useDemoConfig();
    std::promise<void> release;
    auto released = release.get_future().share();
    testsupport::RawHttpServer placeSearch([released](int fd, const testsupport::RawHttpServer::Request&) {
        released.wait_for(std::chrono::seconds(20));
        testsupport::RawHttpServer::respond(
            fd, 200,
            R"({"status":"OK","results":[{"formatted_address":"Switzerland","types":["country"],"geometry":{"location":{"lat":46.8182,"lng":8.2275},)"
            R"("location_type":"APPROXIMATE","viewport":{"southwest":{"lat":45.8179,"lng":5.9559},"northeast":{"lat":47.8084,"lng":10.4921}}}}]})",
            "application/json");
    });
    std::string previous = ZDRGeocodingConnection::defaultServiceURL();
    ZDRGeocodingConnection::setDefaultServiceURL(placeSearch.url(""));
    auto source = PhysicalStoreDatasource::make(nullptr);
    makeWindow();
    auto locator = std::make_shared<StoreLocatorViewController>();
    locator->setDatasource(source);
    auto navigation = std::make_shared<UINavigationController>();
    navigation->pushViewController(locator, false);
    window->setRootViewController(navigation);
    advance(1);
    source->setAllPhysicalStores(storesAround(3));
    advance(1);
    ASSERT_TRUE(locator->geocodingConnection());
    EXPECT_EQ(locator->mapLabel()->text(), ZDRLocalizedString("catalog_loading_short"));

    // The user taps the place search while the start place is still being looked up.
    locator->searchBar()->becomeFirstResponder();
    advance(1);
    ASSERT_TRUE(locator->searchController()->isActive());
    release.set_value();
    EXPECT_TRUE(RunLoop::runUntil([&] { return !locator->geocodingConnection(); }, std::chrono::seconds(20)));
    advance(StoreLocatorViewController::kUpdateDelay + 1);
    EXPECT_TRUE(locator->searchController()->isActive());
    EXPECT_TRUE(locator->searchBar()->isFirstResponderOrEditing());
    EXPECT_NEAR(locator->mapView()->region().center.latitude, 46.81, 0.05);
    EXPECT_NE(locator->mapLabel()->text(), ZDRLocalizedString("catalog_loading_short"));

    locator->searchController()->setActive(false, false);
    locator.reset();
    navigation.reset();
    window->setRootViewController(nullptr);
    advance(1);
    ZDRGeocodingConnection::setDefaultServiceURL(previous);
}

}  // namespace

// The map writes its degrees with the shop's decimal separator, whatever language the device speaks.
TEST_F(StoreLocatorTest, TheMapTakesTheShopsLocale) {
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("fr_CH");
    auto french = std::make_shared<StoreLocatorViewController>();
    french->setDatasource(source);
    french->view();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !french->geocodingConnection(); }, std::chrono::seconds(30)));
    EXPECT_EQ(french->mapView()->localeIdentifier(), "fr_CH");
    ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::nullopt);
}
