#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "platform/RunLoop.h"
#include "platform/ui/MKMapView.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "screens/common/EmptyResultNote.h"
#include "screens/info/HeatMapOverlay.h"
#include "screens/info/PhysicalStoreDatasource.h"
#include "screens/info/StoreMapAnnotations.h"
#include "screens/info/ZDRGeocodingConnection.h"
#include "toolkit/ScreenViewController.h"

namespace platform {
class UIActivityIndicatorView;
class UIControl;
class UILabel;
}
class HeatMapOverlayView;

// The map of the shop's stores ("stores/top"; also the "stores" tab). While at most kMaxPins stores lie in the
// visible box they show as red pins whose callout button opens the store's page; above that the pins go, a heat
// map of all stores covers the map and a label says how many stores the region holds. A search bar looks a place
// up through the geocoding service and moves the map to it; a bar button switches following the user's own
// position on and off.
//
// Pin and label updates wait kUpdateDelay after the map stops moving (a new move cancels the wait), and change
// only the difference between the old and the new visible sets.
//
// The screen listens to the application's store source from when its view loads until it goes away (the handle
// is a member); a running place search ends with the screen. Main thread only.
class StoreLocatorViewController : public ScreenViewController,
                                   public PhysicalStoreDatasourceListener,
                                   public ZDRGeocodingDelegate,
                                   public platform::MKMapViewDelegate,
                                   public platform::UISearchBarDelegate,
                                   public platform::UISearchDisplayDelegate,
                                   public platform::UITableViewDataSource,
                                   public platform::UITableViewDelegate {
public:
    static constexpr size_t kMaxPins = 100;
    static constexpr double kUpdateDelay = 0.3;
    // The smallest region around the user, metres across.
    static constexpr double kMinimumUserRegionMeters = 2000;

    StoreLocatorViewController();
    ~StoreLocatorViewController() override;
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    // The store source to listen to; the application's when none is set before the view loads.
    void setDatasource(std::shared_ptr<PhysicalStoreDatasource> source) { source_ = std::move(source); }

    static std::string iconImageName();
    static platform::UIImagePtr tabIcon();
    // Where place searches go: the shop's "geocodingServiceURL" (a bare host means https), else the scheme and
    // host of the shop's own sync service.
    std::string geocodingServiceURL() const;

    // A place search under way, a place found but not yet shown, the map moving to it or its stores not yet
    // counted: the label still counts the stores of where the map was, so whoever waits for the application to
    // settle waits for the count of where it is.
    bool isStillLoading() const override {
        return geocoding_ || placingStart_ || placesToShow_ > 0 || mapMoving_ || pendingUpdate_;
    }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    // ---- Stores
    void physicalStoresDidBecomeAvailable(const RecordsById<RPhysicalStore>& stores) override;
    void physicalStoresDidBecomeUnavailable() override {}
    void physicalStoresCouldNotBeLoaded() override;
    // Pins or the heat map for the visible box, and the label.
    void updateMapInfo();
    void setMapLabelText(const std::string& text);

    // ---- Place search
    void startGeocodingWithSearchString(const std::string& text);
    void cancelGeocoding();
    // The start place is found (or not): the map's label counts its stores from now on.
    void endPlacingStart();
    // From any thread: the result is shown on a later turn of the main loop.
    void showGeocodingResult(const ZDRGeocodingResultPtr& result);
    void geocodingDidFinishWithResults(ZDRGeocodingConnection&, const std::vector<ZDRGeocodingResultPtr>& results) override;
    void geocodingDidFailWithError(ZDRGeocodingConnection&, const platform::ErrorPtr& error) override;
    void textDidChange(platform::UISearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::UISearchBar& bar) override;
    void searchDisplayControllerWillEndSearch(platform::UISearchDisplayController&) override;
    bool shouldReloadTableForSearchScope(platform::UISearchDisplayController&, long) override { return false; }
    void mapOverlayTouched();

    // ---- Following the user
    void setShouldFollowUserLocation(bool follow);
    void toggleShouldFollowUserLocation() { setShouldFollowUserLocation(!follow_); }
    void followUserLocation(const platform::MKUserLocation& location);
    bool shouldFollowUserLocation() const { return follow_; }

    // ---- Map
    void regionWillChangeAnimated(platform::MKMapView&, bool animated) override;
    void regionDidChangeAnimated(platform::MKMapView&, bool animated) override;
    std::shared_ptr<platform::MKAnnotationView> viewForAnnotation(
        platform::MKMapView& map, const std::shared_ptr<platform::MKAnnotation>& annotation) override;
    std::shared_ptr<platform::MKOverlayView> viewForOverlay(platform::MKMapView& map,
                                                            const std::shared_ptr<platform::MKOverlay>& overlay) override;
    void calloutAccessoryControlTapped(platform::MKMapView&, platform::MKAnnotationView& view, platform::UIControl&) override;
    void didUpdateUserLocation(platform::MKMapView&, const platform::MKUserLocation& location) override;

    // ---- Results table
    long numberOfRowsInSection(platform::UITableView&, long) override { return long(results_.size()); }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;

    // What tests and the driver look at.
    const std::shared_ptr<platform::MKMapView>& mapView() const { return map_; }
    const std::shared_ptr<platform::UILabel>& mapLabel() const { return label_; }
    const std::shared_ptr<platform::UISearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::UISearchDisplayController>& searchController() const { return search_; }
    const std::shared_ptr<platform::UIControl>& searchOverlayView() const { return dimming_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& searchIndicator() const { return indicator_; }
    const std::vector<std::shared_ptr<PhysicalStoreMapAnnotation>>& physicalStoreAnnotations() const { return stores_; }
    // The store pins on the map now; none while the heat map shows.
    const std::optional<std::vector<std::shared_ptr<PhysicalStoreMapAnnotation>>>& visibleAnnotations() const {
        return visible_;
    }
    const std::shared_ptr<HeatMapOverlay>& heatMapOverlay() const { return heat_; }
    bool isHeatMapShown() const;
    const std::shared_ptr<GeocodingResultMapAnnotation>& currentResultAnnotation() const { return currentResult_; }
    const std::vector<ZDRGeocodingResultPtr>& geocodingResults() const { return results_; }
    // "no_search_results" over the results list while a finished search found no place.
    const EmptyResultNote& noPlaceNote() const { return noPlaceNote_; }
    const std::string& geocodingQuery() const { return query_; }
    const std::shared_ptr<ZDRGeocodingConnection>& geocodingConnection() const { return geocoding_; }
    std::string className() const override { return "StoreLocatorViewController"; }

private:
    void updateNoPlaceNote(bool searched);
    // The box the map shows: south-west under its bottom-left corner, north-east under its top-right one.
    ZDRCoordinateBounds visibleBox() const;
    void delayedShowGeocodingResult(const ZDRGeocodingResultPtr& result);
    void showResultsTable(bool shown);
    std::shared_ptr<platform::UIView> followButton();

    std::shared_ptr<PhysicalStoreDatasource> source_;
    platform::Subscription listening_;
    std::shared_ptr<platform::MKMapView> map_;
    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UISearchBar> searchBar_;
    std::shared_ptr<platform::UISearchDisplayController> search_;
    std::shared_ptr<platform::UIControl> dimming_;
    std::shared_ptr<platform::UIActivityIndicatorView> indicator_;
    std::vector<std::shared_ptr<PhysicalStoreMapAnnotation>> stores_;
    std::optional<std::vector<std::shared_ptr<PhysicalStoreMapAnnotation>>> visible_;
    std::shared_ptr<HeatMapOverlay> heat_;
    std::shared_ptr<GeocodingResultMapAnnotation> currentResult_;
    std::shared_ptr<ZDRGeocodingConnection> geocoding_;
    std::string query_;
    std::vector<ZDRGeocodingResultPtr> results_;
    EmptyResultNote noPlaceNote_;
    bool follow_ = false;
    bool supportsOverlays_ = false;
    // Until the stores are read and the start place is found, the map is not yet where it will be: its label
    // says it is loading rather than "no store in this region" (over a map still at 0°/0°).
    bool storesIn_ = false;
    // The stores could not be read before any came: the label says so instead of loading for ever.
    bool storesFailed_ = false;
    bool placingStart_ = false;
    bool followButtonMade_ = false;
    platform::RunLoop::TaskId pendingUpdate_ = 0;
    // Places found whose showing is posted to the main loop (showGeocodingResult may be called from any thread).
    std::atomic<int> placesToShow_{0};
    // Between the map's word that its region changes and its word that it has changed.
    bool mapMoving_ = false;
};
