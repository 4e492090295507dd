/*
 * Drives a map view of 320 × 480 points in a window and checks its geometry, region events, pins,
 * callouts, overlay tiles and degree grid. The delegate supplies the pin and overlay views and
 * logs what the map tells it; tests compare that log with the expected order of events. Touches go
 * in through the window, so they need window coordinates, and timed changes finish only when the
 * test advances the clock. The grid tests read recorded drawing operations instead of pixels,
 * either from a context pushed for one call or from the drawing the map's layer keeps.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/Locale.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/MKMapView.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

// A store with a name; the delegate gives stores red pins with a detail button and everything else green pins.
struct Store : MKPointAnnotation {
    using MKPointAnnotation::MKPointAnnotation;
};

// Events are kept as short texts in order of arrival, with animated region changes told apart from
// immediate ones. The heat view is set by the tests that want one and stays null otherwise.
struct Locator : MKMapViewDelegate {
    std::vector<std::string> events;
    std::shared_ptr<MKOverlayView> heat;
    void regionWillChangeAnimated(MKMapView&, bool animated) override { events.push_back(animated ? "will (animated)" : "will"); }
    void regionDidChangeAnimated(MKMapView&, bool animated) override { events.push_back(animated ? "did (animated)" : "did"); }
    std::shared_ptr<MKAnnotationView> viewForAnnotation(MKMapView& map, const std::shared_ptr<MKAnnotation>& a) override {
        bool store = std::dynamic_pointer_cast<Store>(a) != nullptr;
        std::string id = store ? "STORE" : "RESULT";
        // The cast gives null when the queue holds nothing under this identifier, and only then is
        // a new pin made. Colour, callout and accessory are set after that, on reused and new pins
        // alike. Stores and results have separate identifiers, so a reused result pin never brings
        // a store's detail button along.
        auto view = std::dynamic_pointer_cast<MKPinAnnotationView>(map.dequeueReusableAnnotationViewWithIdentifier(id));
        if (!view) view = std::make_shared<MKPinAnnotationView>(a, id);
        view->setPinColor(store ? MKPinAnnotationColor::Red : MKPinAnnotationColor::Green);
        view->setCanShowCallout(true);
        if (store) view->setRightCalloutAccessoryView(UIButton::buttonWithType(UIButtonType::DetailDisclosure));
        return view;
    }
    // Defined further down, because it needs the overlay type declared after this delegate.
    std::shared_ptr<MKOverlayView> viewForOverlay(MKMapView&, const std::shared_ptr<MKOverlay>& o) override;
    void didSelectAnnotationView(MKMapView&, MKAnnotationView& v) override { events.push_back("select " + v.annotation()->title()); }
    void didDeselectAnnotationView(MKMapView&, MKAnnotationView& v) override {
        events.push_back("deselect " + v.annotation()->title());
    }
    void calloutAccessoryControlTapped(MKMapView&, MKAnnotationView& v, UIControl&) override {
        events.push_back("callout " + v.annotation()->title());
    }
};

// The world as one overlay.
struct WorldOverlay : MKOverlay {
    MKMapRect boundingMapRect() const override { return MKMapRectWorld; }
    CLLocationCoordinate2D coordinate() const override { return {0, 0}; }
};

// A heat map over the stores: soft rings per store that darken one another where they overlap, then the whole
// made translucent; the rings keep their size on screen at every zoom.
struct HeatView : MKOverlayView {
    std::vector<CLLocationCoordinate2D> points;
    // One entry per call of drawMapRect, for comparing each tile's zoom with the map's.
    std::vector<double> zoomScales;
    using MKOverlayView::MKOverlayView;
    // Each point gets four discs, the largest first, with radii 28, 22, 16 and 10. Green falls
    // from 0.85 to 0.10 and blue from 0.5 to 0.05, while red stays at 1. Darken keeps the darker
    // value of each channel, so the inner discs show on the outer ones, and where two stores
    // overlap the order of the points makes no difference.
    void drawMapRect(const MKMapRect& mapRect, double zoomScale, CGContext& c) override {
        zoomScales.push_back(zoomScale);
        CGRect tile = rectForMapRect(mapRect);
        c.setBlendMode(CGBlendMode::Darken);
        for (const auto& coordinate : points) {
            CGPoint p = pointForMapPoint(MKMapPointForCoordinate(coordinate));
            for (int ring = 0; ring < 4; ++ring) {
                double r = 28 - ring * 6;
                c.setFillColor(UIColor::colorWithRed(1, 0.85 - ring * 0.25, 0.5 - ring * 0.15));
                c.fillEllipseInRect(CGRectMake(p.x - r, p.y - r, 2 * r, 2 * r));
            }
        }
        // DestinationIn keeps what is already drawn, multiplied by the alpha of the new fill; the
        // fill's white never shows. Filling the whole tile at 0.8 therefore brings the finished
        // discs down together. Giving each disc that alpha instead would let the overlaps add up.
        c.setBlendMode(CGBlendMode::DestinationIn);
        c.setFillColor(UIColor::colorWithWhite(1, 0.8));
        c.fillRect(tile);
        // Puts the mode back, so that later drawing in this context is not combined as
        // DestinationIn.
        c.setBlendMode(CGBlendMode::Normal);
    }
};

// Goes by the overlay's type and not by its identity: the heat view is built with a world overlay
// of its own, another object than the one added to the map. Other overlays get null, and the map
// then uses a view of its own for them, as the tile test shows with a shape.
std::shared_ptr<MKOverlayView> Locator::viewForOverlay(MKMapView&, const std::shared_ptr<MKOverlay>& overlay) {
    return std::dynamic_pointer_cast<WorldOverlay>(overlay) ? heat : nullptr;
}

// The delegate is made with the fixture, before SetUp hands it to the map. Setting the first
// region already produces events, so the log is cleared last and each test starts with an empty
// one.
class MapTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        map = std::make_shared<MKMapView>(CGRectMake(0, 0, 320, 480));
        map->setDelegate(locator);
        window->addSubview(map);
        map->setRegion(MKCoordinateRegionMakeWithDistance({52.51, 13.40}, 8000, 8000));
        locator->events.clear();
    }
    // Lays the map out first, so that pins and callouts added or opened since the last pass have
    // their frames. The result is in the window's coordinates, as its tap expects.
    CGPoint centreOf(const std::shared_ptr<UIView>& view) {
        map->layoutIfNeeded();
        CGRect r = view->convertRectToView(view->bounds(), window.get());
        return {CGRectGetMidX(r), CGRectGetMidY(r)};
    }

public:
    // Public because the region test's table holds functions that take a MapTest&; a test class
    // derived from this one may not reach protected members through a reference to the base.
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<MKMapView> map;
    std::shared_ptr<Locator> locator = std::make_shared<Locator>();
};

TEST(MapGeometryTest, RegionsInMetresAndMapPoints) {
    struct Case {
        double latitude, metres, latitudeDelta, longitudeDelta;
    } cases[] = {
        {0, 2000, 0.017966, 0.017966},
        {60, 2000, 0.017966, 0.035933},  // a degree of longitude is half as long at 60°
        {52.5, 5000, 0.044916, 0.073782},
        {90, 1000, 0.008983, 360},       // at the pole every longitude is near
    };
    // The same distance is used in both directions. At 52.5°, 5000 m are 0.044916° of latitude;
    // divided by the cosine, about 0.6088, that makes 0.0738° of longitude.
    for (const auto& c : cases) {
        auto r = MKCoordinateRegionMakeWithDistance({c.latitude, 10}, c.metres, c.metres);
        EXPECT_NEAR(r.span.latitudeDelta, c.latitudeDelta, 1e-6) << c.latitude;
        EXPECT_NEAR(r.span.longitudeDelta, c.longitudeDelta, 1e-6) << c.latitude;
        EXPECT_EQ(r.center, (CLLocationCoordinate2D{c.latitude, 10}));
    }
    // Map points start at the north-west corner, with x growing to the east and y to the south.
    // Both poles must land exactly on the edges of the world, not beyond them.
    EXPECT_EQ(MKMapPointForCoordinate({90, -180}), (MKMapPoint{0, 0}));
    EXPECT_EQ(MKMapPointForCoordinate({-90, 180}), (MKMapPoint{MKMapSizeWorld.width, MKMapSizeWorld.height}));
    auto back = MKCoordinateForMapPoint(MKMapPointForCoordinate({52.52, 13.405}));
    EXPECT_NEAR(back.latitude, 52.52, 1e-9);
    EXPECT_NEAR(back.longitude, 13.405, 1e-9);
    // One degree of latitude, as metres between the coordinates.
    EXPECT_NEAR(MKMetersBetweenCoordinates({52, 13}, {53, 13}), kMetersPerDegreeOfLatitude, 1);
}

TEST_F(MapTest, PointsAndCoordinatesConvertBothWays) {
    EXPECT_EQ(map->convertCoordinateToPoint({52.51, 13.40}), CGPointMake(160, 240));
    // Read back from the map, not worked out from the 8000 m asked for: that region is square and
    // the view is not, so the span shown can differ from the one requested.
    auto span = map->region().span;
    // The north-east corner of the region is the map's top right.
    CGPoint ne = map->convertCoordinateToPointToView(
        {52.51 + span.latitudeDelta / 2, 13.40 + span.longitudeDelta / 2}, window.get());
    EXPECT_NEAR(ne.x, 320, 1e-9);
    EXPECT_NEAR(ne.y, 0, 1e-9);
    auto sw = map->convertPointToCoordinateFromView({0, 480}, window.get());
    EXPECT_NEAR(sw.latitude, 52.51 - span.latitudeDelta / 2, 1e-12);
    EXPECT_NEAR(sw.longitude, 13.40 - span.longitudeDelta / 2, 1e-12);
    // The region shown, turned into a rectangle in the map's own coordinates, must be the map's
    // bounds again.
    CGRect all = map->convertRegionToRectToView(map->region(), map.get());
    EXPECT_NEAR(all.origin.x, 0, 1e-9);
    EXPECT_NEAR(all.origin.y, 0, 1e-9);
    EXPECT_NEAR(all.size.width, 320, 1e-9);
    EXPECT_NEAR(all.size.height, 480, 1e-9);
}

TEST_F(MapTest, RegionChangesTellWillAndDid) {
    struct Case {
        const char* name;
        std::function<void(MapTest&)> change;
        std::vector<std::string> atOnce, later;
    } cases[] = {
        {"set", [](MapTest& t) { t.map->setCenterCoordinate({52.52, 13.41}); }, {"will", "did"}, {}},
        {"set animated", [](MapTest& t) { t.map->setCenterCoordinate({52.50, 13.39}, true); },
         {"will (animated)"}, {"did (animated)"}},
        {"drag",
         [](MapTest& t) {
             // Three moves of 20 points take the finger from x 100 to 160. However many moves
             // there are, the delegate hears one "will" and one "did".
             auto touch = t.window->touchDown({100, 100});
             for (int i = 1; i <= 3; ++i) t.window->touchMove(touch, {100.0 + 20 * i, 100});
             t.window->touchUp(touch);
         },
         {"will", "did"}, {}},
    };
    // The cases share one map and build on one another: the animated change leaves the centre at
    // longitude 13.39, where the drag starts and which the check after the loop counts from.
    for (const auto& c : cases) {
        locator->events.clear();
        c.change(*this);
        EXPECT_EQ(locator->events, c.atOnce) << c.name;
        // The time passes for the immediate cases too, so an event that came late after a plain
        // change or a drag would show up as an extra entry.
        advance(MKMapView::kRegionAnimationDuration);
        auto all = c.atOnce;
        all.insert(all.end(), c.later.begin(), c.later.end());
        EXPECT_EQ(locator->events, all) << c.name;
    }
    // The drag moved the map with the finger: 60 points to the right show what lay to the west.
    EXPECT_NEAR(map->region().center.longitude, 13.39 - 60.0 / 320 * map->region().span.longitudeDelta, 1e-12);
}

TEST_F(MapTest, PinsCalloutsAndSingleRemoval) {
    auto mitte = std::make_shared<Store>(CLLocationCoordinate2D{52.52, 13.40}, "Store Mitte", "Open until 20:00");
    auto ost = std::make_shared<Store>(CLLocationCoordinate2D{52.50, 13.43}, "Store Ost");
    auto result = std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{52.51, 13.38}, "Alexanderplatz");
    map->addAnnotations({mitte, ost, result});
    auto mittePin = std::dynamic_pointer_cast<MKPinAnnotationView>(map->viewForAnnotation(mitte));
    ASSERT_TRUE(mittePin);
    EXPECT_EQ(mittePin->pinColor(), MKPinAnnotationColor::Red);
    EXPECT_EQ(std::dynamic_pointer_cast<MKPinAnnotationView>(map->viewForAnnotation(result))->pinColor(),
              MKPinAnnotationColor::Green);
    // The needle's tip stands on the coordinate.
    map->layoutIfNeeded();
    CGPoint at = map->convertCoordinateToPoint(mitte->coordinate());
    EXPECT_EQ(CGPointMake(CGRectGetMidX(mittePin->frame()), CGRectGetMaxY(mittePin->frame())), at);

    window->tap(centreOf(mittePin));
    ASSERT_TRUE(map->calloutView());
    EXPECT_EQ(map->selectedAnnotations(), std::vector<std::shared_ptr<MKAnnotation>>{mitte});
    // The accessory has a place in the window only while the callout is open, so this tap must
    // come before another pin or the bare map is tapped.
    window->tap(centreOf(mittePin->rightCalloutAccessoryView()));
    window->tap(centreOf(map->viewForAnnotation(ost)));
    window->tap({300, 460});  // the bare map
    // Tapping the accessory leaves the pin selected. Choosing another pin reports the old one's
    // deselection first, and the tap on the bare map deselects without selecting anything.
    EXPECT_EQ(locator->events, (std::vector<std::string>{"select Store Mitte", "callout Store Mitte", "deselect Store Mitte",
                                                         "select Store Ost", "deselect Store Ost"}));
    EXPECT_FALSE(map->calloutView());

    // Removing one annotation leaves the others and queues its view for the next store.
    map->removeAnnotation(ost);
    EXPECT_EQ(map->annotations(), (std::vector<std::shared_ptr<MKAnnotation>>{mitte, result}));
    EXPECT_FALSE(map->viewForAnnotation(ost));
    // The first call takes the removed pin out of the queue and the second finds none, so exactly
    // one view was queued under this identifier.
    auto queued = map->dequeueReusableAnnotationViewWithIdentifier("STORE");
    EXPECT_TRUE(queued);
    EXPECT_FALSE(map->dequeueReusableAnnotationViewWithIdentifier("STORE"));
}

TEST_F(MapTest, OverlayViewsDrawTileByTile) {
    auto heat = std::make_shared<HeatView>(std::make_shared<WorldOverlay>());
    heat->points = {{52.52, 13.40}};
    locator->heat = heat;
    map->addOverlay(std::make_shared<WorldOverlay>());
    ASSERT_EQ(map->viewForOverlay(map->overlays().front()), heat);
    // Tiles are drawn by the update pass, not by adding the overlay, so the tile list and the
    // zooms are read after it.
    UIView::runUpdatePass();
    // 320 × 480 points in tiles of 128: 3 × 4 tiles, each drawn at the map's zoom.
    EXPECT_EQ(heat->lastTiles().size(), 12u);
    // The zoom is screen points per map point: the view's width over the width of the map shown in
    // it.
    double zoom = 320 / map->visibleMapRect().size.width;
    for (double z : heat->zoomScales) EXPECT_DOUBLE_EQ(z, zoom);
    // The tiles cover the visible map rectangle without gaps.
    double area = 0;
    // Whole tiles would cover 384 × 512 points. The sum fits only if the last column is cut to 64
    // points and the last row to 96.
    for (const auto& tile : heat->lastTiles()) area += tile.size.width * tile.size.height;
    EXPECT_NEAR(area, map->visibleMapRect().size.width * map->visibleMapRect().size.height, 1);
    // A shape overlay outside the view is drawn by no tile.
    auto far = map->addOverlay(MKShapeOverlay({{10, 10}, {10.01, 10.01}}, false));
    UIView::runUpdatePass();
    // The shape does have a view, though the delegate gave none; it is merely given no tiles.
    EXPECT_TRUE(map->viewForOverlay(far)->lastTiles().empty());
    map->removeOverlay(far);
    EXPECT_EQ(map->overlays().size(), 1u);
}

TEST_F(MapTest, PictureOfAStoreLocatorWithPinsCalloutAndHeatMap) {
    uitest::usePangoText();
    map->setShowsUserLocation(true);
    map->updateUserLocation({52.505, 13.385}, 50);
    auto heat = std::make_shared<HeatView>(std::make_shared<WorldOverlay>());
    // Two groups, of three points and of two, each close enough together for the discs to overlap
    // and show the darkening.
    heat->points = {{52.525, 13.37}, {52.527, 13.375}, {52.53, 13.372}, {52.488, 13.42}, {52.49, 13.424}};
    locator->heat = heat;
    map->addOverlay(std::make_shared<WorldOverlay>());
    std::shared_ptr<Store> chosen;
    const std::pair<const char*, CLLocationCoordinate2D> stores[] = {
        {"Store Mitte", {52.52, 13.40}}, {"Store Ost", {52.50, 13.43}}, {"Store Süd", {52.485, 13.395}},
        {"Store West", {52.512, 13.36}}};
    for (const auto& [name, at] : stores) {
        auto store = std::make_shared<Store>(at, name, "Open until 20:00");
        map->addAnnotation(store);
        // Keeps the first store, Store Mitte, whose callout is opened once all pins are on the
        // map.
        if (!chosen) chosen = store;
    }
    // A plain annotation, not a Store, so the delegate gives it a green pin among the red ones.
    map->addAnnotation(std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{52.53, 13.41}, "Result"));
    map->selectAnnotation(chosen);
    uitest::writePicture(*window, "map-store-locator", 1);
}

}  // namespace

namespace {

// The grid's labels, as drawn: each whole inside the map and clear of the others (a Swiss-wide region on a
// tablet's narrow map put "6.0°" over "47.8°" and cut its last longitude to "8").
TEST_F(MapTest, GridLabelsNeitherOverlapNorRunOutOfTheMap) {
    struct Case {
        CGRect frame;
        MKCoordinateRegion region;
    };
    const Case cases[] = {
        {CGRectMake(0, 0, 320, 372), {{46.8182, 8.2275}, {2.0, 4.6}}},
        {CGRectMake(0, 0, 200, 300), {{46.8182, 8.2275}, {2.0, 4.6}}},
        {CGRectMake(0, 0, 768, 911), {{47.37, 8.54}, {0.04, 0.055}}},
    };
    for (const auto& c : cases) {
        // The frame comes before the region, because the map fits a region to the size it has at
        // that moment.
        map->setFrame(c.frame);
        map->setRegion(c.region);
        RecordingContext recording;
        // While this context is pushed, drawRect's calls are recorded as operations with their
        // numbers and text. It is a local object, so it must be popped before the loop turn ends.
        UIGraphicsPushContext(&recording);
        map->drawRect(map->bounds());
        UIGraphicsPopContext();
        std::vector<CGRect> labels;
        for (const auto& op : recording.ops())
            if (op.name == "drawText") {
                // The operation's numbers are the text's box: x, y, width and height. The checks
                // take the measured width of the text instead of the box's, since the box need not
                // be as wide as its text.
                CGRect r = CGRectMake(op.numbers[0], op.numbers[1], op.numbers[2], op.numbers[3]);
                EXPECT_GE(sizeWithFont(op.text, op.font).width, 0);
                EXPECT_LE(r.origin.x + sizeWithFont(op.text, op.font).width, c.frame.size.width + 1e-9) << op.text;
                EXPECT_LE(CGRectGetMaxY(r), c.frame.size.height + 1e-9) << op.text;
                labels.push_back(CGRectMake(r.origin.x, r.origin.y, sizeWithFont(op.text, op.font).width, r.size.height));
            }
        // Without a minimum, a grid that drew no labels would pass the comparison of pairs below.
        EXPECT_GE(labels.size(), 4u);
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(CGRectIntersectsRect(labels[i], labels[j])) << i << " and " << j;
    }
}

// A map widened (a turned tablet) draws its grid again across the new width: the drawing kept for the old width
// would leave the widened part without lines or labels.
TEST_F(MapTest, AWidenedMapDrawsItsGridAcrossTheNewWidth) {
    map->setFrame(CGRectMake(0, 0, 768, 911));
    map->setRegion({{46.8182, 8.2275}, {2.0, 4.6}});
    map->layer()->display();
    // The largest x at which a line starts in the drawing the layer keeps, or 0 if there is none.
    // It reads the kept drawing and does not cause a new one.
    auto rightmostLine = [&] {
        double right = 0;
        for (const auto& op : map->layer()->drawnContent()->ops())
            if (op.name == "moveToPoint") right = std::max(right, op.numbers[0]);
        return right;
    };
    EXPECT_LE(rightmostLine(), 768);
    map->setFrame(CGRectMake(0, 0, 1024, 655));
    // Unlike display above, this draws only if the layer is marked as needing it, so the change of
    // frame itself must have set the mark. With the old drawing kept, the rightmost line would
    // stay at 768 or less.
    map->layer()->displayIfNeeded();
    EXPECT_GT(rightmostLine(), 768);
}

}  // namespace

namespace {

// The degree labels take the decimal separator of the locale the map is given (a French shop: "47,6°"), and the
// process's own when it is given none.
TEST_F(MapTest, GridLabelsTakeTheMapsLocaleDecimalSeparator) {
    map->setFrame(CGRectMake(0, 0, 320, 372));
    map->setRegion({{46.8182, 8.2275}, {2.0, 4.6}});
    // Calls drawRect directly, so each call draws afresh in the locale set just before, whatever
    // the layer has kept. The labels are joined into one text to search for separators.
    auto labels = [&] {
        RecordingContext recording;
        UIGraphicsPushContext(&recording);
        map->drawRect(map->bounds());
        UIGraphicsPopContext();
        std::string all;
        for (const auto& op : recording.ops())
            if (op.name == "drawText") all += op.text + " ";
        return all;
    };
    // Each locale names the separator that must appear and the one that must not; a mixture of
    // both in one drawing fails too. The empty identifier stands for a map given no locale.
    const struct {
        const char* locale;
        const char* shows;
        const char* never;
    } cases[] = {{"fr_CH", ",", "."}, {"de_DE", ",", "."}, {"en_US", ".", ","}, {"", ".", ","}};
    // Fixes the process's locale, so the empty case has a known answer on every machine. It also
    // makes the French and German cases prove that the map's own locale goes before the process's.
    Locale::setCurrent(Locale("en_US"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        map->setLocaleIdentifier(c.locale);
        std::string drawn = labels();
        EXPECT_NE(drawn.find(c.shows), std::string::npos) << drawn;
        EXPECT_EQ(drawn.find(c.never), std::string::npos) << drawn;
    }
    // The current locale is shared by the whole process; left set, it would carry over into the
    // tests that run after this one.
    Locale::resetCurrent();
}

}  // namespace
