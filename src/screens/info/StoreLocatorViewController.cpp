/*
 * Shows the shop's stores on a map and moves the map to places the user searches for. Store
 * deliveries, map movements and rotation lead to updateMapInfo, which counts the stores in the
 * visible box and shows pins for a few or a heat map for many. Searches use one geocoding
 * connection at a time; its results move the map or fill the search table. A configured start
 * place uses the same connection, marked by placingStart_, which holds back counting until it is
 * settled. Following the user's location ends when the map is moved away from it.
 */
#include "screens/info/StoreLocatorViewController.h"
#include <algorithm>
#include <cmath>
#include "foundation/ZDRLocalization.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/info/HeatMapOverlayView.h"
#include "screens/info/InfoLook.h"
#include "screens/info/InfoSections.h"
#include "screens/info/StorePage.h"
#include "screens/info/ZDRCoordinateBounds.h"
#include "model/ModelServices.h"
#include "toolkit/ZDRImageAdditions.h"

using namespace platform;
using ZDRAdditions::imageForPDF;

namespace {
// Room kept free of the map grid's labels around the label that counts the stores (points).
constexpr double kGridLabelRoom = 2;

// The text of the number of stores in view.
std::string storesText(size_t n, bool shown) {
    auto& texts = ZDRLocalization::sharedLocalization();
    // Tested before the count: a set too large for pins gets the wording that says so, and the
    // zero and singular texts belong to the pin display.
    if (!shown) return texts.localizedFormat("x_stores_in_this_region_not_shown", {std::to_string(n)});
    if (n == 0) return texts.localizedStringForKey("no_stores_in_this_region");
    if (n == 1) return texts.localizedStringForKey("one_store_in_this_region");
    return texts.localizedFormat("x_stores_in_this_region", {std::to_string(n)});
}

}  // namespace

StoreLocatorViewController::StoreLocatorViewController() {
    setTitle(localized("stores"));
    // The tab item takes its text from title(), so the title has to be set before this line.
    setTabBarItem(std::make_shared<UITabBarItem>(title(), tabIcon(), 0));
}

StoreLocatorViewController::~StoreLocatorViewController() {
    if (pendingUpdate_) MainLoop::cancel(pendingUpdate_);
    if (geocoding_) {
        // The delegate is cleared before cancelling, so the connection has no way to call back
        // into a screen being destroyed.
        geocoding_->setDelegate(nullptr);
        geocoding_->cancel();
    }
}

// The URL and its query are ignored; the screen's settings come from the configuration.
void StoreLocatorViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {}

std::string StoreLocatorViewController::iconImageName() {
    return infosections::tabIconName("storesTabIcon", "tabbar_stores.pdf");
}

UIImagePtr StoreLocatorViewController::tabIcon() { return infosections::tabIconNamed(iconImageName()); }

// Picks the service by precedence: a configured URL, then the origin given by ownServiceOrigin,
// then the connection's default. A configured but empty text counts as not configured.
std::string StoreLocatorViewController::geocodingServiceURL() const {
    SC_ASSERT_MAIN_THREAD();
    bool present = false;
    std::string configured = text("geocodingServiceURL", &present);
    if (present && !configured.empty()) return configured;
    std::string own = infolook::ownServiceOrigin(services());
    return own.empty() ? ZDRGeocodingConnection::defaultServiceURL() : own;
}

// The order of the addSubview calls is the stacking order: the count label lies above the map, and
// the dimming layer covers both. The search display controller comes after the search bar because
// it is built around it.
void StoreLocatorViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    frame.origin = CGPointMake(0, 0);
    frame.size.height -= 44;  // under the navigation bar
    auto root = std::make_shared<UIView>(frame);
    root->setAutoresizesSubviews(true);
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto self = selfPtr();

    // The y at which the map begins: 44 under a visible search bar, 0 without one, so the map
    // takes over the space. In a root 416 points high the map gets 372 or 416.
    double top = 0;
    searchBar_ = std::make_shared<UISearchBar>(CGRectMake(0, 0, frame.size.width, 44));
    searchBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    searchBar_->setTintColor(infolook::barTint("navigationTint"));
    searchBar_->setPlaceholder(localized("search_place"));
    searchBar_->setDelegate(std::dynamic_pointer_cast<UISearchBarDelegate>(self));
    // A hidden bar is shrunk to nothing and kept out of the view tree, but it still exists for the
    // search display controller made below.
    if (flag("storeLocatorHideSearchBar"))
        searchBar_->setFrame(CGRectZero);
    else {
        root->addSubview(searchBar_);
        top = 44;
    }

    map_ = std::make_shared<MKMapView>(CGRectMake(0, top, frame.size.width, frame.size.height - top));
    map_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    map_->setDelegate(std::dynamic_pointer_cast<MKMapViewDelegate>(self));
    map_->setLocaleIdentifier(ZDRLocalization::sharedLocalization().locale().identifier());  // the shop's numbers
    map_->setShowsUserLocation(true);
    map_->setUserInteractionEnabled(true);
    root->addSubview(map_);

    // Starts without a frame and fully clear; setMapLabelText sizes it and fades it in once there
    // is a text.
    label_ = std::make_shared<UILabel>(CGRectZero);
    label_->layer()->setCornerRadius(5);
    label_->setBackgroundColor(UIColor::colorWithWhite(1, 0.8));
    label_->setFont(UIFont::boldSystemFontOfSize(13));
    label_->setTextColor(UIColor::blackColor());
    label_->setTextAlignment(NSTextAlignment::Center);
    label_->setNumberOfLines(0);
    label_->setAlpha(0);
    root->addSubview(label_);

    // Takes the map's frame, not the whole screen's, so the search bar stays bright and usable
    // while the map is dimmed.
    dimming_ = std::make_shared<UIControl>(map_->frame());
    dimming_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    dimming_->setBackgroundColor(UIColor::colorWithWhite(0, 0.8));
    dimming_->setHidden(true);
    // The screen owns the control, so a strong pointer in its handler would form a cycle and keep
    // the screen alive.
    std::weak_ptr<StoreLocatorViewController> weak = std::static_pointer_cast<StoreLocatorViewController>(self);
    dimming_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto screen = weak.lock()) screen->mapOverlayTouched();
    }, UIControlEventTouchUpInside);
    root->addSubview(dimming_);

    indicator_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    // Touches on the indicator fall through to the dimming layer, so a tap there ends the search
    // too.
    indicator_->setUserInteractionEnabled(false);
    CGRect overlay = dimming_->bounds();
    indicator_->setCenter(CGPointMake(overlay.size.width / 2, overlay.size.height / 4));
    indicator_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                    UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    dimming_->addSubview(indicator_);

    search_ = UISearchDisplayController::make(searchBar_, std::static_pointer_cast<UIViewController>(self));
    search_->setDelegate(std::dynamic_pointer_cast<UISearchDisplayDelegate>(self));
    search_->setSearchResultsDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self));
    search_->setSearchResultsDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self));

    setView(root);

    // A configured start place is searched for; without one the screen follows the user. follow_
    // is only noted here, and viewDidLoad hands it to setShouldFollowUserLocation.
    bool present = false;
    std::string start = text("storeLocatorStartLocation", &present);
    if (present && !start.empty()) {
        startGeocodingWithSearchString(start);
        // Set after the call, not before: startGeocodingWithSearchString goes through
        // cancelGeocoding, which would clear the flag again.
        placingStart_ = true;
    }
    else
        follow_ = true;
}

void StoreLocatorViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    if (!source_) source_ = PhysicalStoreDatasource::of(services());
    if (source_)
        listening_ = source_->addListener(std::dynamic_pointer_cast<PhysicalStoreDatasourceListener>(selfPtr()));
    else
        storesIn_ = true;  // no store source: no store to wait for
    // From here on updateMapInfo may create the heat map overlay; before this it works with pins
    // and label only.
    supportsOverlays_ = true;
    map_->addOverlay(std::make_shared<DummyOverlay>());
    setShouldFollowUserLocation(follow_);
}

void StoreLocatorViewController::viewDidAppear(bool animated) {
    ScreenViewController::viewDidAppear(animated);
    // The visible box depends on the map's bounds, so the stores are counted again once the view
    // is on screen.
    updateMapInfo();
}

void StoreLocatorViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    ScreenViewController::didRotateFromInterfaceOrientation(from);
    // The label was sized and centred for the width before the turn: a line laid out across a landscape map ran
    // past the side of an upright one. Counted and placed again for the map as it is now.
    updateMapInfo();
}

// ---- Stores

void StoreLocatorViewController::physicalStoresDidBecomeAvailable(const RecordsById<RPhysicalStore>& stores) {
    // The new set gets new annotation objects, and updateMapInfo compares by pointer, so the old
    // pins are of no use to it. They leave the map here, and with visible_ reset each store in
    // view is added as new.
    if (visible_ && map_) {
        map_->removeAnnotations({visible_->begin(), visible_->end()});
        visible_.reset();
    }
    stores_.clear();
    storesIn_ = true;
    // A delivery wipes out an earlier failure, so the label changes from the failure text to a
    // count.
    storesFailed_ = false;
    std::string unusable;
    size_t unusableCount = 0;
    for (const auto& [id, store] : stores) {
        if (!store || !store->hasLocation()) continue;
        auto annotation = std::make_shared<PhysicalStoreMapAnnotation>(store, id);
        // A store whose place no map can hold (NaN, infinite, beyond ±90° or ±180°) would blank the map and the
        // heat map: it is left out of both and of the count, and named in the log.
        if (!ZDRIsUsableCoordinate(annotation->coordinate())) {
            // The log names the first 20 ids and only counts the rest. The comparison uses the
            // count before this store: the 20th sees 19 and is listed, the 21st sees 20 and is
            // not.
            if (unusableCount++ < 20) unusable += (unusable.empty() ? "" : ", ") + std::to_string(id);
            continue;
        }
        stores_.push_back(std::move(annotation));
    }
    if (unusableCount > 0)
        log::write(LogLevel::Warning, "store locator: " + std::to_string(unusableCount) +
                                          " stores left off the map, their coordinates being out of range (" +
                                          unusable + (unusableCount > 20 ? ", ..." : "") + ")");
    // A heat map of the old set shows the new one.
    if (heat_ && map_)
        if (auto view = std::dynamic_pointer_cast<HeatMapOverlayView>(map_->viewForOverlay(heat_)))
            view->setAnnotations({stores_.begin(), stores_.end()});
    // Comes last because it reads the stores and flags set above.
    updateMapInfo();
}

void StoreLocatorViewController::physicalStoresCouldNotBeLoaded() {
    SC_ASSERT_MAIN_THREAD();
    // A set already shown stays, as after a withdrawal: only a screen that has none yet learns of the failure.
    if (storesIn_) return;
    storesFailed_ = true;
    updateMapInfo();
}

// The bottom left corner of the map is the south-west and the top right the north-east, because y
// grows downwards in a view while latitude grows to the north.
ZDRCoordinateBounds StoreLocatorViewController::visibleBox() const {
    CGRect b = map_->bounds();
    return {map_->convertPointToCoordinate(CGPointMake(b.origin.x, b.origin.y + b.size.height)),
            map_->convertPointToCoordinate(CGPointMake(b.origin.x + b.size.width, b.origin.y))};
}

// Asks the map's own overlay list, since heat_ can exist without being shown, as after zooming in
// from the heat map to pins.
bool StoreLocatorViewController::isHeatMapShown() const {
    SC_ASSERT_MAIN_THREAD();
    if (!heat_ || !map_) return false;
    const auto& overlays = map_->overlays();
    return std::find(overlays.begin(), overlays.end(), heat_) != overlays.end();
}

// Brings pins, heat map and label in line with the visible box. While the start place or the
// stores are still awaited, or the stores failed to load, only the label changes and the map's
// contents stay as they are.
void StoreLocatorViewController::updateMapInfo() {
    SC_ASSERT_MAIN_THREAD();
    if (!map_) return;
    // A count taken before the map reaches its start place would be for the wrong region, so the
    // loading text covers that wait too. endPlacingStart queues the update that replaces it.
    if (placingStart_ || (!storesIn_ && !storesFailed_)) return setMapLabelText(localized("catalog_loading_short"));
    if (!storesIn_) return setMapLabelText(localized("stores_not_loaded"));
    const ZDRCoordinateBounds box = visibleBox();
    std::vector<std::shared_ptr<PhysicalStoreMapAnnotation>> inside;
    for (const auto& store : stores_) {
        auto c = store->coordinate();
        // Both ends of each range are included, so a store exactly on the edge counts.
        if (c.latitude >= box.southWest.latitude && c.latitude <= box.northEast.latitude &&
            c.longitude >= box.southWest.longitude && c.longitude <= box.northEast.longitude)
            inside.push_back(store);
    }
    const size_t n = inside.size();
    // Made once and kept: later calls add or remove this same object, which isHeatMapShown and
    // viewForOverlay recognise by pointer.
    if (supportsOverlays_ && !heat_) heat_ = std::make_shared<HeatMapOverlay>();
    if (n <= kMaxPins) {
        // Compares the pins on the map with those wanted, so only the differences reach the map.
        // With A and B shown and B and C inside, A is removed, C is added and B is left alone;
        // adding B afresh would replay its drop animation.
        std::set<const PhysicalStoreMapAnnotation*> now, before;
        for (const auto& a : inside) now.insert(a.get());
        std::vector<std::shared_ptr<MKAnnotation>> gone, added;
        if (visible_)
            for (const auto& a : *visible_) {
                before.insert(a.get());
                if (!now.count(a.get())) gone.push_back(a);
            }
        // When visible_ was unset, as after a heat map, before is empty and each store inside is
        // added.
        for (const auto& a : inside)
            if (!before.count(a.get())) added.push_back(a);
        map_->removeAnnotations(gone);
        map_->addAnnotations(added);
        visible_ = std::move(inside);
        setMapLabelText(storesText(n, true));
        if (supportsOverlays_ && isHeatMapShown()) map_->removeOverlay(heat_);
    } else {
        // Too many for pins: those on the map go, and the reset records that none is shown any
        // more.
        if (visible_) map_->removeAnnotations({visible_->begin(), visible_->end()});
        visible_.reset();
        setMapLabelText(storesText(n, false));
        // The check keeps the overlay from being added again each time the map moves while the
        // heat map is up.
        if (supportsOverlays_ && !isHeatMapShown()) map_->addOverlay(heat_);
    }
}

void StoreLocatorViewController::setMapLabelText(const std::string& text) {
    SC_ASSERT_MAIN_THREAD();
    if (!label_ || !map_) return;
    // The grid's own labels would show through the half-clear label, or be hidden by it: the map draws none
    // where the label lies (with a little room around it).
    map_->setGridLabelsClearOf(CGRectZero);
    // The block runs during this call, as in UIKit, so the captures by reference hold and the
    // label's new frame can be read below.
    UIView::animateWithDuration(0.3, [&] {
        if (text.empty()) {
            // Only the alpha changes, so the old text stays in place while it fades out.
            label_->setAlpha(0);
            return;
        }
        label_->setAlpha(1);
        label_->setNumberOfLines(0);
        label_->setText(text);
        CGRect m = map_->frame();
        // The text wraps inside the map less 30 points each way. The label is 10 points larger
        // than its text, centred across the map and 5 points below its top: on a map 320 wide, a
        // text 100 wide gives a label 110 wide at x 105.
        CGSize size = sizeWithFont(text, label_->font(), CGSizeMake(m.size.width - 30, m.size.height - 30),
                                   NSLineBreakMode::WordWrap);
        CGRect frame = CGRectMake(m.origin.x + (m.size.width - size.width - 10) / 2, m.origin.y + 5, size.width + 10,
                                  size.height + 10);
        // Rounds the frame outwards to whole points, so the text does not lose any of its room.
        label_->setFrame(CGRectIntegral(frame));
    });
    if (!text.empty()) {
        CGRect m = map_->frame();
        // The label's frame is in the root view's coordinates and the map expects its own, so the
        // map's origin is taken off: under a 44 point search bar, a label at y 49 becomes y 5. The
        // negative inset then widens the area on each side.
        CGRect clear = CGRectOffset(label_->frame(), -m.origin.x, -m.origin.y);
        map_->setGridLabelsClearOf(CGRectInset(clear, -kGridLabelRoom, -kGridLabelRoom));
    }
}

// ---- Place search

void StoreLocatorViewController::startGeocodingWithSearchString(const std::string& text) {
    SC_ASSERT_MAIN_THREAD();
    // Comes first because it clears the query and results set below. It also cuts off the
    // connection of an earlier search, so a late answer does not land in the new one.
    cancelGeocoding();
    geocoding_ = ZDRGeocodingConnection::makeWithAddress(text);
    geocoding_->setServiceURL(geocodingServiceURL());
    if (auto store = services().store()) geocoding_->setResultsLanguage(store->language());
    geocoding_->setDelegate(std::dynamic_pointer_cast<ZDRGeocodingDelegate>(selfPtr()));
    if (map_) geocoding_->setQueryBounds(visibleBox());
    query_ = text;
    results_.clear();
    updateNoPlaceNote(false);
    if (indicator_) indicator_->startAnimating();
    // A callback made during start() resets geocoding_; this second pointer keeps the connection
    // alive until start() returns.
    auto running = geocoding_;
    running->start();
}

// Puts the search back to rest, both before a new search and when the search display ends. It may
// be called with nothing running.
void StoreLocatorViewController::cancelGeocoding() {
    SC_ASSERT_MAIN_THREAD();
    endPlacingStart();
    if (geocoding_) {
        geocoding_->setDelegate(nullptr);
        geocoding_->cancel();
        geocoding_.reset();
    }
    query_.clear();
    results_.clear();
    updateNoPlaceNote(false);
    if (indicator_) indicator_->stopAnimating();
}

// True is passed only when a search has finished with an answer; starting, cancelling and typing
// pass false.
void StoreLocatorViewController::updateNoPlaceNote(bool searched) {
    if (search_) noPlaceNote_.update(*search_->searchResultsTableView(), localized("no_search_results"), searched);
}

void StoreLocatorViewController::geocodingDidFinishWithResults(ZDRGeocodingConnection&,
                                                               const std::vector<ZDRGeocodingResultPtr>& results) {
    // A place the map cannot show is no result.
    std::vector<ZDRGeocodingResultPtr> usable;
    for (const auto& result : results) {
        if (result && ZDRIsUsableCoordinate(result->geometry().location()))
            usable.push_back(result);
        else
            log::write(LogLevel::Warning, "store locator: a place search result left out, its coordinates being out of range");
    }
    // Let go before the results are shown: closing the search below leads to cancelGeocoding,
    // which would otherwise cancel this connection from inside its own callback.
    geocoding_.reset();
    if (indicator_) indicator_->stopAnimating();
    // The flag is cleared here only when no result is usable. Otherwise delayedShowGeocodingResult
    // clears it after moving the map, so the old region is not counted in between.
    if (placingStart_) {
        // The start place only moves the map: a search the user began meanwhile stays as it is.
        if (usable.empty()) endPlacingStart();
        else showGeocodingResult(usable.front());
        return;
    }
    results_ = std::move(usable);
    if (search_) search_->searchResultsTableView()->reloadData();
    // A place the service does not know left an empty list that said nothing.
    updateNoPlaceNote(true);
    // A single hit is shown at once and the search closes. Several stay in the table to choose
    // from, and none leaves the table up with its note.
    if (results_.size() == 1) {
        // The posted task holds its own pointer to the result, so it survives the closing of the
        // search, which empties results_.
        showGeocodingResult(results_.front());
        if (search_) search_->setActive(false, true);
    } else {
        // The dimming layer goes so that the results are not covered by it.
        if (dimming_) dimming_->setHidden(true);
        showResultsTable(true);
    }
}

void StoreLocatorViewController::endPlacingStart() {
    SC_ASSERT_MAIN_THREAD();
    if (!placingStart_) return;
    // Cleared before the post, so the queued update gets past the loading text and a second call
    // queues nothing.
    placingStart_ = false;
    // The map is where it starts (or stays where it was, the place not found): its stores can be counted.
    platform::MainLoop::post(weak_from_this(), [this] { updateMapInfo(); });
}

void StoreLocatorViewController::geocodingDidFailWithError(ZDRGeocodingConnection&, const ErrorPtr& error) {
    geocoding_.reset();
    if (indicator_) indicator_->stopAnimating();
    if (placingStart_) return endPlacingStart();  // a search the user began meanwhile stays
    // The user's own search: ending it without a word cleared what they typed and left them to guess that the
    // place was not found. The search stays, its text ready to be sent again, and the failure is named.
    log::write(LogLevel::Warning, "store locator: the place search failed: " + (error ? error->description() : std::string()));
    // A service that answered but refused (denied, not understood, too many searches) is not a connection to check.
    const long code = error && error->domain() == ZDRGeocodingConnection::kErrorDomain ? error->code() : 0;
    // These three codes select the text about a refusal. An error from another domain had its
    // number dropped above, so a chance match with one of them does not count.
    const bool refused = code == ZDRGeocodingConnection::kErrorRequestDenied ||
                         code == ZDRGeocodingConnection::kErrorInvalidRequest ||
                         code == ZDRGeocodingConnection::kErrorOverQueryLimit;
    auto alert = std::make_shared<UIAlertView>(localized("error"), localized(refused ? "place_search_refused" : "place_search_failed"),
                                               nullptr, localized("ok"));
    alert->show();
}

void StoreLocatorViewController::showResultsTable(bool shown) {
    // Outside an active search the table is left untouched.
    if (search_ && search_->isActive()) search_->searchResultsTableView()->setHidden(!shown);
}

void StoreLocatorViewController::textDidChange(UISearchBar&, const std::string& text) {
    updateNoPlaceNote(false);  // a new text is no longer the search that found nothing
    // Typing swaps the two layers: with text the map is dimmed and the old results are hidden, and
    // an emptied field does the reverse.
    if (dimming_) dimming_->setHidden(text.empty());
    showResultsTable(text.empty());
}

void StoreLocatorViewController::searchBarSearchButtonClicked(UISearchBar& bar) {
    // Nothing typed (or blanks only) is nothing to look for: sent, the service refused it and the refusal was
    // shown as a failed connection. The search key of such a field does nothing, as the system's does.
    if (bar.text().find_first_not_of(" \t\r\n") == std::string::npos) return;
    startGeocodingWithSearchString(bar.text());
}

void StoreLocatorViewController::searchDisplayControllerWillEndSearch(UISearchDisplayController&) {
    // The setActive(false) calls in this class lead here too, so the connection, query and results
    // are dropped in one place however the search was closed.
    cancelGeocoding();
    if (searchBar_) searchBar_->setText("");
    if (dimming_) dimming_->setHidden(true);
    showResultsTable(true);
}

void StoreLocatorViewController::mapOverlayTouched() {
    SC_ASSERT_MAIN_THREAD();
    if (search_) search_->setActive(false, true);
}

// Moves the map from a posted task, after the calling callback has returned. placesToShow_ is
// above zero while such a task is waiting.
void StoreLocatorViewController::showGeocodingResult(const ZDRGeocodingResultPtr& result) {
    ++placesToShow_;
    platform::MainLoop::post(weak_from_this(), [this, result] {
        --placesToShow_;
        delayedShowGeocodingResult(result);
    });
}

void StoreLocatorViewController::delayedShowGeocodingResult(const ZDRGeocodingResultPtr& result) {
    currentResult_ = std::make_shared<GeocodingResultMapAnnotation>(result);
    const MKCoordinateRegion region = currentResult_->region();
    // A viewport out of range shows the place itself instead of a region no map can take.
    const bool usable = ZDRIsUsableCoordinate(region.center) && std::isfinite(region.span.latitudeDelta) &&
                        std::isfinite(region.span.longitudeDelta) && region.span.latitudeDelta >= 0 &&
                        region.span.longitudeDelta >= 0;
    if (map_) {
        if (usable) map_->setRegion(region, true);
        else map_->setCenterCoordinate(currentResult_->coordinate(), true);
    }
    // Comes after the map has been given its new place, so the count is not queued before the move
    // is asked for. For the user's own search, with no start place pending, it does nothing.
    endPlacingStart();
}

std::shared_ptr<UITableViewCell> StoreLocatorViewController::cellForRowAtIndexPath(UITableView& table,
                                                                                   const NSIndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier("StoreLocatorCell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "StoreLocatorCell");
    if (path.row >= 0 && size_t(path.row) < results_.size()) {
        cell->textLabel()->setText(results_[size_t(path.row)]->formattedAddress());
        cell->detailTextLabel()->setText("");
    }
    return cell;
}

void StoreLocatorViewController::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) {
    if (path.row < 0 || size_t(path.row) >= results_.size()) return;
    // A pointer of its own, because closing the search below empties results_.
    auto result = results_[size_t(path.row)];
    showGeocodingResult(result);
    if (search_) search_->setActive(false, true);
}

// ---- Following

std::shared_ptr<UIView> StoreLocatorViewController::followButton() {
    auto control = std::make_shared<UISegmentedControl>();
    // Momentary, so the segment does not stay pressed and each tap counts as a change. The tint
    // shows whether following is on.
    control->setMomentary(true);
    control->setSegmentedControlStyle(UISegmentedControlStyle::Bar);
    control->insertSegmentWithImage(imageForPDF("icon_location.pdf", CGSizeMake(20, 20)), 0);
    // The tint is set when the button is made, which is why setShouldFollowUserLocation makes a
    // new button for each change.
    control->setTintColor(follow_ ? color("action") : UIColor::darkGrayColor());
    control->sizeToFit();
    std::weak_ptr<StoreLocatorViewController> weak = std::static_pointer_cast<StoreLocatorViewController>(selfPtr());
    control->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto screen = weak.lock()) screen->toggleShouldFollowUserLocation();
    }, UIControlEventValueChanged);
    return control;
}

void StoreLocatorViewController::setShouldFollowUserLocation(bool follow) {
    SC_ASSERT_MAIN_THREAD();
    // An unchanged value is ignored only once the button exists, so the first call builds it even
    // when follow_ already has that value.
    if (follow == follow_ && followButtonMade_) return;
    follow_ = follow;
    followButtonMade_ = true;
    navigationItem()->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(followButton()));
    // Moves the map at once if a location is known, instead of waiting for the next location
    // update.
    if (follow && map_) followUserLocation(map_->userLocation());
}

void StoreLocatorViewController::followUserLocation(const MKUserLocation& location) {
    SC_ASSERT_MAIN_THREAD();
    if (!map_ || !location.located) return;
    // By Core Location's convention a negative accuracy marks an invalid position. The map is then
    // not zoomed to it, only centred there if the user is out of view.
    if (location.horizontalAccuracy >= 0) {
        // The lower limit keeps a very precise position from zooming the map in to a few metres.
        double across = std::max(location.horizontalAccuracy, kMinimumUserRegionMeters);
        map_->setRegion(MKCoordinateRegionMakeWithDistance(location.coordinate, across, across), true);
    } else if (!map_->isUserLocationVisible()) {
        map_->setCenterCoordinate(location.coordinate, true);
    }
}

void StoreLocatorViewController::didUpdateUserLocation(MKMapView&, const MKUserLocation& location) {
    // Updates arrive whether or not following is on, so the flag is tested for each one.
    if (follow_) followUserLocation(location);
}

// ---- Map

void StoreLocatorViewController::regionWillChangeAnimated(MKMapView&, bool) {
    // A recount still waiting would be for a region about to change; regionDidChangeAnimated
    // queues a new one when the move ends.
    if (pendingUpdate_) MainLoop::cancel(pendingUpdate_);
    pendingUpdate_ = 0;
    mapMoving_ = true;
}

void StoreLocatorViewController::regionDidChangeAnimated(MKMapView& map, bool) {
    mapMoving_ = false;
    if (pendingUpdate_) MainLoop::cancel(pendingUpdate_);
    std::weak_ptr<StoreLocatorViewController> weak = std::static_pointer_cast<StoreLocatorViewController>(selfPtr());
    // The delay gathers a run of moves into one recount, because each further move cancels the one
    // waiting.
    pendingUpdate_ = MainLoop::postDelayed(weak, [](StoreLocatorViewController& screen) {
        // Cleared as the task runs, so a later move does not try to cancel a task that is already
        // done.
        screen.pendingUpdate_ = 0;
        screen.updateMapInfo();
    }, Clock::fromSeconds(kUpdateDelay));
    const MKUserLocation& user = map.userLocation();
    // Without a known location there is nothing to compare, so following stays on until the first
    // one arrives.
    if (user.located) {
        CLLocationCoordinate2D centre = map.centerCoordinate();
        // Following ends when the centre is more than 0.0001 degrees from the user, about 11
        // metres in latitude. A difference of 0.00005, as rounding may leave after centring on the
        // user, keeps it on; 0.0002 turns it off.
        if (std::fabs(centre.latitude - user.coordinate.latitude) > 0.0001 ||
            std::fabs(centre.longitude - user.coordinate.longitude) > 0.0001)
            setShouldFollowUserLocation(false);
    }
}

std::shared_ptr<MKAnnotationView> StoreLocatorViewController::viewForAnnotation(MKMapView& map,
                                                                                const std::shared_ptr<MKAnnotation>& annotation) {
    const bool isResult = std::dynamic_pointer_cast<GeocodingResultMapAnnotation>(annotation) != nullptr;
    const bool isStore = std::dynamic_pointer_cast<PhysicalStoreMapAnnotation>(annotation) != nullptr;
    // For other annotations, such as the user's own position, null leaves the map to draw its
    // default view.
    if (!isResult && !isStore) return nullptr;
    // Separate identifiers keep place and store pins from reusing each other's views.
    const std::string identifier = isResult ? "RESULT" : "STORE";
    auto pin = std::dynamic_pointer_cast<MKPinAnnotationView>(map.dequeueReusableAnnotationViewWithIdentifier(identifier));
    if (pin)
        pin->setAnnotation(annotation);
    else
        pin = std::make_shared<MKPinAnnotationView>(annotation, identifier);
    // From here the settings are applied to new and reused pins alike, so nothing is left over
    // from an earlier use.
    pin->setCanShowCallout(true);
    if (isResult) {
        pin->setPinColor(MKPinAnnotationColor::Green);
        pin->setAnimatesDrop(false);
        pin->setRightCalloutAccessoryView(nullptr);
    } else {
        pin->setPinColor(MKPinAnnotationColor::Red);
        pin->setAnimatesDrop(true);
        pin->setTag(long(std::static_pointer_cast<PhysicalStoreMapAnnotation>(annotation)->storeId()));
        // The button that opens the store's page, named for those who cannot see it.
        auto button = UIButton::buttonWithType(UIButtonType::DetailDisclosure);
        button->setAccessibilityLabel(localized("drive_info"));
        pin->setRightCalloutAccessoryView(button);
    }
    return pin;
}

std::shared_ptr<MKOverlayView> StoreLocatorViewController::viewForOverlay(MKMapView&, const std::shared_ptr<MKOverlay>& overlay) {
    // Starts with the current stores; a later delivery hands its new set to this view in
    // physicalStoresDidBecomeAvailable.
    if (overlay && overlay == heat_) {
        auto view = std::make_shared<HeatMapOverlayView>(overlay);
        view->setAnnotations({stores_.begin(), stores_.end()});
        view->setHeatAlpha(0.8);
        view->setSplatImage(UIImage::imageNamed("Heatsplat.png"));
        return view;
    }
    // Other overlays, the DummyOverlay from viewDidLoad among them, get a plain view.
    return std::make_shared<MKOverlayView>(overlay);
}

void StoreLocatorViewController::calloutAccessoryControlTapped(MKMapView&, MKAnnotationView& view, UIControl&) {
    // The cast gives null for a place found by search, so only a store's pin opens a page.
    auto store = std::dynamic_pointer_cast<PhysicalStoreMapAnnotation>(view.annotation());
    if (!store) return;
    storepage::open(store->store(), navigationController(), services());
}
