#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/MKMapView.h"
#include "platform/ui/UIAlertView.h"
#include "toolkit/ScreenViewController.h"

// One place on the map: a coordinate with the span to show around it, the callout's title and subtitle, and the
// application URL its callout button opens (none: no button). Immutable once made; main thread.
class Location : public platform::MKAnnotation {
public:
    static constexpr double kLatitudeDelta = 0.004385, kLongitudeDelta = 0.004705;
    Location(platform::CLLocationCoordinate2D coordinate, platform::MKCoordinateSpan span, std::string title,
             std::string subtitle, std::string actionURL);
    // A location handed over in a query ("latitude", "longitude", "latitudeDelta", "longitudeDelta", "title",
    // "subtitle", "actionURL"); none without both coordinates.
    static std::shared_ptr<Location> fromValue(const platform::Value& value);
    // The shop's contact or imprint place from the info scope; none when its coordinates are not configured.
    static std::shared_ptr<Location> contactLocation();
    static std::shared_ptr<Location> impressumLocation();

    platform::CLLocationCoordinate2D coordinate() const override { return coordinate_; }
    const platform::MKCoordinateSpan& coordinateSpan() const { return span_; }
    std::string title() const override { return title_; }
    std::string subtitle() const override { return subtitle_; }
    const std::string& actionURL() const { return actionURL_; }
    platform::MKCoordinateRegion region() const { return {coordinate_, span_}; }

private:
    platform::CLLocationCoordinate2D coordinate_;
    platform::MKCoordinateSpan span_;
    std::string title_, subtitle_, actionURL_;
};

// The map page of one place ("info/location/<id>": "contactAddress", "impressumAddress", or a location in the
// query). A pin with an open callout marks the place; "Route" offers, after a confirmation, the web map
// service's route to it. Without a place (not configured, not in the query) the page shows the map alone, with
// no pin and no route. Each appearance moves the map back to the place; the region the user left is kept when
// the view is made again. Main thread only.
class LocationViewController : public ScreenViewController,
                               public platform::MKMapViewDelegate,
                               public platform::UIAlertViewDelegate {
public:
    LocationViewController();
    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;
    void initWithLocationId(const std::string& locationId, const platform::NavigatorQuery& query);

    const std::shared_ptr<Location>& location() const { return location_; }
    void setLocation(std::shared_ptr<Location> location);
    // The link the route hands to the system: "<map service>/maps?q=<name>@<lat>,<lon>" with six decimals.
    static std::string itineraryURL(const Location& location);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void itineraryPressed();
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;
    void regionDidChangeAnimated(platform::MKMapView& map, bool animated) override;
    std::shared_ptr<platform::MKAnnotationView> viewForAnnotation(
        platform::MKMapView& map, const std::shared_ptr<platform::MKAnnotation>& annotation) override;
    void calloutAccessoryControlTapped(platform::MKMapView&, platform::MKAnnotationView& view, platform::UIControl&) override;

    const std::shared_ptr<platform::MKMapView>& mapView() const { return map_; }
    const platform::MKCoordinateRegion& savedRegion() const { return savedRegion_; }
    std::string className() const override { return "LocationViewController"; }

private:
    std::shared_ptr<Location> location_;
    std::shared_ptr<platform::MKMapView> map_;
    platform::MKCoordinateRegion savedRegion_{};
};
