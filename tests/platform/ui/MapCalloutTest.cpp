/*
 * Selects a titled pin and then an untitled one through the map's own call, without touches, and
 * checks the callout, the selection and the order of the delegate's events. The delegate makes
 * both pins alike and writes each select and deselect down as text, so that one comparison at the
 * end covers which calls came and in what order.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/ui/MKMapView.h"

using namespace platform;

namespace {

struct CalloutSelections : MKMapViewDelegate {
    std::vector<std::string> events;
    std::shared_ptr<MKAnnotationView> viewForAnnotation(MKMapView&, const std::shared_ptr<MKAnnotation>& a) override {
        auto pin = std::make_shared<MKPinAnnotationView>(a, "PIN");
        // Both pins allow a callout, so the empty title alone decides whether one opens.
        pin->setCanShowCallout(true);
        return pin;
    }
    void didSelectAnnotationView(MKMapView&, MKAnnotationView& v) override { events.push_back("select " + v.annotation()->title()); }
    void didDeselectAnnotationView(MKMapView&, MKAnnotationView& v) override {
        events.push_back("deselect " + v.annotation()->title());
    }
};

class MapCalloutTest : public uitest::UiTest {};

// A pin whose annotation has no title is selected like any other, but opens no empty bubble over the place; the
// callout of the pin selected before it goes.
TEST_F(MapCalloutTest, AnAnnotationWithoutTitleIsSelectedWithoutCallout) {
    auto map = std::make_shared<MKMapView>(CGRectMake(0, 0, 320, 480));
    auto selections = std::make_shared<CalloutSelections>();
    map->setDelegate(selections);
    map->setRegion(MKCoordinateRegionMakeWithDistance({52.51, 13.40}, 8000, 8000));
    auto named = std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{52.52, 13.40}, "Store Mitte");
    auto bare = std::make_shared<MKPointAnnotation>(CLLocationCoordinate2D{52.50, 13.41}, "");
    map->addAnnotations({named, bare});

    map->selectAnnotation(named);
    ASSERT_TRUE(map->calloutView());
    map->selectAnnotation(bare);
    EXPECT_FALSE(map->calloutView());
    EXPECT_EQ(map->selectedAnnotations(), std::vector<std::shared_ptr<MKAnnotation>>{bare});
    EXPECT_TRUE(map->viewForAnnotation(bare)->isSelected());
    // The old pin is deselected before the new one is selected. The last entry ends in a space
    // because the bare annotation's title is empty.
    EXPECT_EQ(selections->events, (std::vector<std::string>{"select Store Mitte", "deselect Store Mitte", "select "}));
}

}  // namespace
