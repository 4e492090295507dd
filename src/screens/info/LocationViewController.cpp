/*
 * Shows one place on a map with a pin, and offers to open the way there in the web map service. A
 * route's location id is resolved by initWithLocationId, from the shop configuration or from the
 * query, into a Location that setLocation stores with its region. Both loadView and viewDidLoad
 * read that location, so it has to be set before the view loads for the pin and the itinerary
 * button to appear. The button leads through a confirmation alert to itineraryURL, while the pin's
 * callout follows the location's own action address.
 */
#include "screens/info/LocationViewController.h"
#include <cstdio>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScreen.h"
#include "screens/common/ContentLinkPolicy.h"
#include "screens/info/InfoLook.h"
#include "screens/info/InfoSections.h"
#include "shell/ZDRURL.h"
#include "toolkit/services/NavigationServices.h"

using namespace platform;

namespace {

// Accepts real numbers only: a coordinate given as text counts as missing, whereas 0 is a value
// like any other.
std::optional<double> numberIn(const Value::Dictionary& d, const char* key) {
    auto it = d.find(key);
    if (it == d.end() || !(it->second.isNumber())) return std::nullopt;
    return it->second.toDouble(0);
}

std::string textIn(const Value::Dictionary& d, const char* key) {
    auto it = d.find(key);
    return it != d.end() && it->second.isString() ? it->second.string() : std::string();
}

// Both coordinates must be configured, or there is no location at all; a missing name merely
// leaves the title empty. Places made here lead to the contact page from their callout.
std::shared_ptr<Location> configured(const char* latitude, const char* longitude, const char* name, std::string subtitle) {
    auto lat = infolook::number(config::kScopeInfo, latitude), lon = infolook::number(config::kScopeInfo, longitude);
    if (!lat || !lon) return nullptr;
    return std::make_shared<Location>(CLLocationCoordinate2D{double(*lat), double(*lon)},
                                      MKCoordinateSpan{Location::kLatitudeDelta, Location::kLongitudeDelta},
                                      infolook::textOrEmpty(config::kScopeInfo, name), std::move(subtitle),
                                      ZDRURL::URL("info/contact"));
}

}  // namespace

Location::Location(CLLocationCoordinate2D coordinate, MKCoordinateSpan span, std::string title, std::string subtitle,
                   std::string actionURL)
    : coordinate_(coordinate), span_(span), title_(std::move(title)), subtitle_(std::move(subtitle)),
      actionURL_(std::move(actionURL)) {}

// Only latitude and longitude are required. A dictionary with just these two gets the default span
// and empty texts, which later means a pin without callout or detail button.
std::shared_ptr<Location> Location::fromValue(const Value& value) {
    if (!value.isDictionary()) return nullptr;
    const auto& d = value.dictionary();
    auto lat = numberIn(d, "latitude"), lon = numberIn(d, "longitude");
    if (!lat || !lon) return nullptr;
    return std::make_shared<Location>(CLLocationCoordinate2D{*lat, *lon},
                                      MKCoordinateSpan{numberIn(d, "latitudeDelta").value_or(kLatitudeDelta),
                                                       numberIn(d, "longitudeDelta").value_or(kLongitudeDelta)},
                                      textIn(d, "title"), textIn(d, "subtitle"), textIn(d, "actionURL"));
}

std::shared_ptr<Location> Location::contactLocation() {
    return configured("contactLatitude", "contactLongitude", "contactName", infosections::contactAddressText());
}

std::shared_ptr<Location> Location::impressumLocation() {
    return configured("impressumLatitude", "impressumLongitude", "impressumName", infosections::impressumAddressText());
}

LocationViewController::LocationViewController() { setTitle(localized("location")); }

bool LocationViewController::initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                                       const NavigatorQuery& query) {
    // Compares the beginning only, so a selector with further parts after the location id is
    // accepted as well. For any other selector the screen is left untouched and false is returned.
    if (selector.rfind("initWithLocationId:", 0) != 0) return false;
    initWithLocationId(arguments.empty() ? std::string() : arguments.front(), query);
    return true;
}

void LocationViewController::initWithLocationId(const std::string& locationId, const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    setTitle(localized("location"));
    if (locationId == "contactAddress")
        setLocation(Location::contactLocation());
    else if (locationId == "impressumAddress")
        setLocation(Location::impressumLocation());
    else {
        // An id that is neither of the two configured places, the empty one included, takes its
        // place from the query. Without a "location" entry the current location stays, which on a
        // new screen is none.
        auto it = query.find("location");
        if (it != query.end()) setLocation(Location::fromValue(it->second));
        auto hides = query.find("bottomBarHidden");
        if (hides != query.end()) setHidesBottomBarWhenPushed(hides->second.toBool(false));
    }
}

void LocationViewController::setLocation(std::shared_ptr<Location> location) {
    SC_ASSERT_MAIN_THREAD();
    location_ = std::move(location);
    // The saved region starts at the place itself and then follows the map. The zero region stored
    // without a location is not used, as loadView checks the location first.
    savedRegion_ = location_ ? location_->region() : MKCoordinateRegion{};
}

std::string LocationViewController::itineraryURL(const Location& location) {
    std::string name = location.title().empty() ? ZDRLocalizedString("itinerary") : location.title();
    char coordinates[96];
    // Six decimals are fixed for both numbers. Latitude -90 and longitude -180 take 23 characters,
    // and snprintf cuts anything longer than the buffer.
    std::snprintf(coordinates, sizeof coordinates, "@%1.6f,%1.6f", location.coordinate().latitude,
                  location.coordinate().longitude);
    return infosections::mapServiceBase() + "/maps?q=" + infolook::queryValue(name) + coordinates;
}

void LocationViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    map_ = std::make_shared<MKMapView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    map_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    map_->setDelegate(std::dynamic_pointer_cast<MKMapViewDelegate>(selfPtr()));
    map_->setLocaleIdentifier(ZDRLocalization::sharedLocalization().locale().identifier());  // the shop's numbers
    if (location_) {
        // Uses the saved region rather than the location's own, so a view made again starts where
        // the map was last left.
        map_->setRegion(savedRegion_);
        map_->addAnnotation(location_);
    }
    setView(map_);
}

void LocationViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    // Without a place there is nowhere to lead to, so the itinerary button is left out.
    if (!location_) return;
    std::weak_ptr<LocationViewController> weak = std::static_pointer_cast<LocationViewController>(selfPtr());
    auto button = std::make_shared<UIBarButtonItem>(localized("itinerary"), UIBarButtonItemStyle::Bordered,
                                                    [weak](UIBarButtonItem&) {
                                                        if (auto self = weak.lock()) self->itineraryPressed();
                                                    });
    bool tinted = false;
    auto tint = color("navigationTint", kShop, &tinted);
    // The tint is applied only when the lookup reports one; otherwise the button keeps its
    // standard colour.
    if (tinted) button->setTintColor(tint);
    navigationItem()->setRightBarButtonItem(button);
}

// Runs at every appearance: the map moves back to the place and the pin is selected, which opens
// its callout if it has a name to show.
void LocationViewController::viewDidAppear(bool animated) {
    ScreenViewController::viewDidAppear(animated);
    if (!location_ || !map_) return;
    map_->setRegion(location_->region(), true);
    map_->selectAnnotation(location_, true);
}

void LocationViewController::itineraryPressed() {
    SC_ASSERT_MAIN_THREAD();
    auto alert = std::make_shared<UIAlertView>(localized("itinerary_confirm"), "",
                                               std::dynamic_pointer_cast<UIAlertViewDelegate>(selfPtr()), localized("no"),
                                               std::vector<std::string>{localized("yes")});
    alert->show();
}

// Index 0 is the "no" button and 1 the only other one, "yes". The address is opened after the
// alert has gone, and the location is checked again at that point.
void LocationViewController::alertViewDidDismissWithButtonIndex(UIAlertView&, long index) {
    if (index == 1 && location_) ContentLinkPolicy::openOutside(itineraryURL(*location_), services().navigation());
}

void LocationViewController::regionDidChangeAnimated(MKMapView& map, bool) { savedRegion_ = map.region(); }

std::shared_ptr<MKAnnotationView> LocationViewController::viewForAnnotation(MKMapView& map,
                                                                            const std::shared_ptr<MKAnnotation>& annotation) {
    // Returning no view for a foreign annotation leaves its appearance to the map.
    if (!location_ || annotation != location_) return nullptr;
    auto pin = std::dynamic_pointer_cast<MKPinAnnotationView>(map.dequeueReusableAnnotationViewWithIdentifier("Location"));
    if (pin)
        pin->setAnnotation(annotation);
    else
        pin = std::make_shared<MKPinAnnotationView>(annotation, "Location");
    // A place without a name (a content page's map action gives only coordinates) has nothing to say in a
    // callout: as the system's maps do, its pin opens none rather than an empty box over the place.
    pin->setCanShowCallout(!location_->title().empty());
    // The detail button appears only with an action address; assigning null also removes one left
    // on a reused pin.
    pin->setRightCalloutAccessoryView(location_->actionURL().empty() ? nullptr
                                                                     : UIButton::buttonWithType(UIButtonType::DetailDisclosure));
    return pin;
}

// Answers only for the screen's own pin with an action address. That address may name a page of
// the app, such as "info/contact", so it goes through follow and not through openOutside as the
// itinerary does.
void LocationViewController::calloutAccessoryControlTapped(MKMapView&, MKAnnotationView& view, UIControl&) {
    if (location_ && view.annotation() == location_ && !location_->actionURL().empty()) ContentLinkPolicy::follow(location_->actionURL(), services().navigation());
}
