/*
 * Shows a region of the world as a labelled grid, with overlays, annotation views and one callout
 * on top. region_ is the state behind it all: setRegion and the gesture handlers change it through
 * applyRegion, which asks for a redraw of the grid and a new layout of the subviews. Layout and
 * drawing turn coordinates into points with the same linear conversion, so the layers line up.
 * Annotations and overlays are kept in ordered lists, with their views in maps keyed by object
 * address. Selection runs from a touch or a call through selectAnnotation to the callout and the
 * delegate.
 */
#include "platform/ui/MKMapView.h"
#include "platform/ui/TextMeasurer.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/RunLoop.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {

// A round step for grid lines: 3 to 10 lines across the span.
double gridStep(double span) {
    // The power of ten at or below the span is tried at 0.2, 0.5 and 1 times its size, and the
    // first that gives at most 10 intervals wins. A span of 1 gives 0.2, a span of 5 gives 0.5 and
    // a span of 9 gives 1. The lower limit keeps log10 away from zero.
    double step = std::pow(10.0, std::floor(std::log10(std::max(span, 1e-9))));
    for (double factor : {0.2, 0.5, 1.0}) {
        double s = step * factor;
        if (span / s <= 10) return s;
    }
    return step;
}

std::string degrees(double value, double step, const std::string& decimalSeparator) {
    // Uses just enough decimals to tell neighbouring lines apart: a step of 0.2 needs 1, 0.05
    // needs 2, and steps of 1 or more need none.
    int decimals = std::clamp(int(std::ceil(-std::log10(step))), 0, 6);
    char text[32];
    std::snprintf(text, sizeof text, "%.*f°", decimals, value);
    std::string label = text;
    // Only the first point is replaced, which is the decimal one: 12.4 with a comma as separator
    // becomes "12,4°".
    if (auto point = label.find('.'); point != std::string::npos) label.replace(point, 1, decimalSeparator);
    return label;
}

}  // namespace

MKMapView::MKMapView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::colorWithRed(0.9, 0.92, 0.86));
    setClipsToBounds(true);
    // The grid is drawn for the bounds: a map widened by a turned device draws it again across the new width
    // instead of keeping the old width's grid.
    setContentMode(UIViewContentMode::Redraw);
    // Both recognizers exist before either handler can run, which matters because handlePan reads
    // pinch_ as well.
    pan_ = std::make_shared<UIPanGestureRecognizer>([this](UIGestureRecognizer&) { handlePan(); });
    addGestureRecognizer(pan_);
    pinch_ = std::make_shared<UIPinchGestureRecognizer>([this](UIGestureRecognizer&) { handlePinch(); });
    addGestureRecognizer(pinch_);
}

MKMapView::~MKMapView() = default;

// ---- region

void MKMapView::applyRegion(const MKCoordinateRegion& region) {
    // Changes the state without telling the delegate; callers put regionWillChange before it and
    // regionDidChange after the change is complete.
    region_ = region;
    // The conversions divide by the spans, so these must stay above zero. The centre is taken as
    // given.
    region_.span.latitudeDelta = std::clamp(region_.span.latitudeDelta, 1e-6, 180.0);
    region_.span.longitudeDelta = std::clamp(region_.span.longitudeDelta, 1e-6, 360.0);
    setNeedsDisplay();
    setNeedsLayout();
}

void MKMapView::regionWillChange(bool animated) {
    if (auto d = delegate()) d->regionWillChangeAnimated(*this, animated);
}

void MKMapView::regionDidChange(bool animated) {
    if (auto d = delegate()) d->regionDidChangeAnimated(*this, animated);
}

void MKMapView::setRegion(const MKCoordinateRegion& region, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    // The delegate hears this while region_ still holds the old region.
    regionWillChange(animated);
    applyRegion(region);
    // Without animation both notices go out before setRegion returns. With it, the region still
    // changes at once and only the second notice waits for the duration.
    if (!animated) return regionDidChange(false);
    UIView::animateWithDuration(kRegionAnimationDuration, [&] { noteAnimatedChange(); });
    // The delayed task holds the map weakly, so it neither prolongs the map's life nor calls into
    // a destroyed one. shared_from_this requires that the map is owned by a shared_ptr.
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    RunLoop::main()->postDelayed(
        [weak] {
            if (auto self = std::static_pointer_cast<MKMapView>(weak.lock())) self->regionDidChange(true);
        },
        Clock::fromSeconds(kRegionAnimationDuration));
}

void MKMapView::setCenterCoordinate(CLLocationCoordinate2D centre, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    // Keeping the current span makes this a move without zoom, with the same notices as setRegion.
    setRegion({centre, region_.span}, animated);
}

// Only computes a region; the caller passes it to setRegion to show it. The margin is a fraction
// of the extent added on each side.
MKCoordinateRegion MKMapView::regionThatFitsAnnotations(double margin) const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<CLLocationCoordinate2D> points;
    for (const auto& a : annotations_) points.push_back(a->coordinate());
    // The user's place counts only while it is shown and a location has been received.
    if (showsUser_ && user_.located) points.push_back(user_.coordinate);
    // With nothing to fit, the current region comes back, so applying the result changes nothing.
    if (points.empty()) return region_;
    // Latitude and longitude are searched separately, since their extremes may belong to different
    // points.
    auto [minLat, maxLat] = std::minmax_element(points.begin(), points.end(),
                                                [](auto& a, auto& b) { return a.latitude < b.latitude; });
    auto [minLon, maxLon] = std::minmax_element(points.begin(), points.end(),
                                                [](auto& a, auto& b) { return a.longitude < b.longitude; });
    // Latitudes 10 and 12 with a margin of 0.1 give 2 * 1.2 = 2.4 around 11. A single point has no
    // extent, so the minimum of 0.01 stands in and gives 0.012.
    double dLat = std::max(maxLat->latitude - minLat->latitude, 0.01) * (1 + 2 * margin);
    double dLon = std::max(maxLon->longitude - minLon->longitude, 0.01) * (1 + 2 * margin);
    return {{(minLat->latitude + maxLat->latitude) / 2, (minLon->longitude + maxLon->longitude) / 2}, {dLat, dLon}};
}

void MKMapView::handlePan() {
    // A second finger or a recognized pinch takes the gesture over. Both handlers share
    // gestureStart_ and gestureChanging_, so only one may drive the region at a time.
    if (pinch_->hasRecognized() || pan_->numberOfTouches() > 1) return;
    auto state = pan_->state();
    if (state == UIGestureRecognizerState::Began) {
        gestureStart_ = region_;
        gestureChanging_ = true;
        regionWillChange(false);
    }
    // Covers a drag whose beginning was not taken here, and one whose change the pinch has already
    // closed.
    if (!gestureChanging_) return;
    CGPoint t = pan_->translationInView(this);
    CGRect b = bounds();
    // The translation is measured from the start of the drag, so it is applied to the region saved
    // then; adding it to the current region would count earlier movement again.
    MKCoordinateRegion r = gestureStart_;
    // The ground follows the finger: on a map 320 wide spanning 10 degrees, a drag of 32 to the
    // right moves the centre 1 degree west. Points grow downward while latitude grows upward,
    // hence the plus sign for y.
    r.center.longitude -= t.x / b.size.width * r.span.longitudeDelta;
    r.center.latitude += t.y / b.size.height * r.span.latitudeDelta;
    applyRegion(r);
    if (state == UIGestureRecognizerState::Ended || state == UIGestureRecognizerState::Cancelled) {
        gestureChanging_ = false;
        regionDidChange(false);
    }
}

void MKMapView::handlePinch() {
    auto state = pinch_->state();
    if (state == UIGestureRecognizerState::Began) {
        // Closes the drag's change first, so that each will-change notice is matched by a
        // did-change before the next one starts.
        if (gestureChanging_) regionDidChange(false);  // a drag that turned into a pinch
        // Taken from the region as the drag left it, so the zoom continues from what is on screen.
        gestureStart_ = region_;
        gestureChanging_ = true;
        regionWillChange(false);
    }
    if (!gestureChanging_) return;
    // The lower limit prevents a division by zero.
    double scale = std::max(pinch_->scale(), 1e-3);
    MKCoordinateRegion r = gestureStart_;
    // Spreading the fingers to scale 2 halves the span, 10 degrees becoming 5. The centre stays
    // where it was when the pinch began.
    r.span = {r.span.latitudeDelta / scale, r.span.longitudeDelta / scale};
    applyRegion(r);
    if (state == UIGestureRecognizerState::Ended || state == UIGestureRecognizerState::Cancelled) {
        gestureChanging_ = false;
        regionDidChange(false);
    }
}

// ---- annotations

void MKMapView::addAnnotation(const std::shared_ptr<MKAnnotation>& annotation) {
    SC_ASSERT_MAIN_THREAD();
    // Identity is the object's address: the same object is added once, while two objects with
    // equal values are both accepted.
    if (!annotation || views_.count(annotation.get())) return;
    // The list shares ownership, which keeps the address used as the key in views_ valid while the
    // annotation is on the map.
    annotations_.push_back(annotation);
    std::shared_ptr<MKAnnotationView> view;
    if (auto d = delegate()) view = d->viewForAnnotation(*this, annotation);
    if (!view) {
        // Without a delegate, or when it returns null, the annotation gets a standard pin. Its
        // empty identifier keeps it out of the reuse queue.
        auto pin = std::make_shared<MKPinAnnotationView>(annotation, "");
        pin->setCanShowCallout(true);
        view = pin;
    }
    // A view taken from the reuse queue still refers to its former annotation, and layout would
    // place it there.
    view->setAnnotation(annotation);
    views_[annotation.get()] = view;
    addSubview(view);
    setNeedsLayout();
}

std::shared_ptr<MKPointAnnotation> MKMapView::addAnnotation(const MKPointAnnotation& point) {
    SC_ASSERT_MAIN_THREAD();
    // The map holds a copy, so the caller needs the returned pointer to change, select or remove
    // the annotation; the original value object has no further link to it.
    auto annotation = std::make_shared<MKPointAnnotation>(point);
    addAnnotation(std::static_pointer_cast<MKAnnotation>(annotation));
    return annotation;
}

void MKMapView::addAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations) {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& a : annotations) addAnnotation(a);
}

void MKMapView::dropView(const std::shared_ptr<MKAnnotation>& annotation) {
    auto it = views_.find(annotation.get());
    if (it == views_.end()) return;
    // This copy keeps the view alive after its map entry is erased.
    auto view = it->second;
    views_.erase(it);
    view->removeFromSuperview();
    view->prepareForReuse();
    // A queued view holds on to its old annotation until setAnnotation replaces it. Views without
    // an identifier are not queued, since nothing could ask for them by kind.
    if (!view->reuseIdentifier().empty()) reuse_[view->reuseIdentifier()].push_back(view);
}

void MKMapView::removeAnnotation(const std::shared_ptr<MKAnnotation>& annotation) {
    SC_ASSERT_MAIN_THREAD();
    auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
    if (it == annotations_.end()) return;
    // Deselecting comes before the view is dropped, because deselectAnnotation looks the view up
    // in views_ to reset it and to pass it to the delegate.
    if (selected_ == annotation) deselectAnnotation(annotation);
    annotations_.erase(it);
    dropView(annotation);
}

void MKMapView::removeAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations) {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& a : annotations) removeAnnotation(a);
}

// Works on a copy of the list, as each removal erases from annotations_ and would invalidate the
// loop's iterators.
void MKMapView::removeAllAnnotations() { removeAnnotations(std::vector(annotations_)); }

std::shared_ptr<MKAnnotationView> MKMapView::viewForAnnotation(const std::shared_ptr<MKAnnotation>& annotation) const {
    SC_ASSERT_MAIN_THREAD();
    auto it = views_.find(annotation.get());
    // Null means that the annotation is not on the map.
    return it == views_.end() ? nullptr : it->second;
}

// Meant for the delegate's viewForAnnotation. The view leaves the queue for good, so the caller
// becomes responsible for it; null tells the caller to make a new one.
std::shared_ptr<MKAnnotationView> MKMapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
    SC_ASSERT_MAIN_THREAD();
    auto it = reuse_.find(identifier);
    if (it == reuse_.end() || it->second.empty()) return nullptr;
    auto view = it->second.back();
    it->second.pop_back();
    return view;
}

void MKMapView::selectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool) {
    SC_ASSERT_MAIN_THREAD();
    auto view = viewForAnnotation(annotation);
    // Selecting the selected annotation again does nothing, so the delegate is not told twice.
    if (!view || selected_ == annotation) return;
    // The copy is needed: deselectAnnotation takes a reference and resets selected_, so passing
    // selected_ itself would empty its argument before the view is looked up.
    if (auto before = selected_) deselectAnnotation(before);
    // Set before the callout is shown, because layoutSubviews places a callout only while
    // something is selected.
    selected_ = annotation;
    view->setSelected(true);
    bringSubviewToFront(view);
    // A callout says the annotation's title: one without a title would be an empty bubble over the place, so
    // its view is selected without one.
    if (view->canShowCallout() && !annotation->title().empty()) showCallout(*view);
    if (auto d = delegate()) d->didSelectAnnotationView(*this, *view);
}

void MKMapView::deselectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool) {
    SC_ASSERT_MAIN_THREAD();
    // Asking to deselect anything but the current selection leaves that selection alone.
    if (!annotation || selected_ != annotation) return;
    // The state is cleared and the callout gone before the delegate is called, so it finds nothing
    // selected if it asks.
    selected_.reset();
    hideCallout();
    if (auto view = viewForAnnotation(annotation)) {
        view->setSelected(false);
        if (auto d = delegate()) d->didDeselectAnnotationView(*this, *view);
    }
}

std::vector<std::shared_ptr<MKAnnotation>> MKMapView::selectedAnnotations() const {
    SC_ASSERT_MAIN_THREAD();
    return selected_ ? std::vector{selected_} : std::vector<std::shared_ptr<MKAnnotation>>{};
}

void MKMapView::showCallout(MKAnnotationView& view) {
    // At most one callout exists at a time.
    hideCallout();
    callout_ = std::make_shared<MKCalloutView>(view);
    // The view owns its accessories and an accessory keeps this handler; a strong pointer back to
    // the view would form a cycle that never gets freed.
    std::weak_ptr<MKAnnotationView> weakView = std::static_pointer_cast<MKAnnotationView>(view.shared_from_this());
    for (const auto& accessory : {view.leftCalloutAccessoryView(), view.rightCalloutAccessoryView()})
        if (auto control = std::dynamic_pointer_cast<UIControl>(accessory)) {
            // The control outlives the callout and returns with the next one. Without removing the
            // earlier handler, a second selection would report each tap twice.
            control->removeTarget(this, UIControlEventTouchUpInside);
            control->addTarget(
                this,
                [this, weakView](UIControl& sender, const UIEvent*) {
                    auto d = delegate();
                    if (auto v = weakView.lock(); d && v) d->calloutAccessoryControlTapped(*this, *v, sender);
                },
                UIControlEventTouchUpInside);
        }
    addSubview(callout_);
    setNeedsLayout();
}

void MKMapView::hideCallout() {
    if (callout_) callout_->removeFromSuperview();
    callout_.reset();
}

// ---- overlays

void MKMapView::addOverlay(const std::shared_ptr<MKOverlay>& overlay) {
    SC_ASSERT_MAIN_THREAD();
    // As with annotations, the address decides: null and an overlay already on the map are
    // ignored.
    if (!overlay || overlayViews_.count(overlay.get())) return;
    overlays_.push_back(overlay);
    std::shared_ptr<MKOverlayView> view;
    if (auto d = delegate()) view = d->viewForOverlay(*this, overlay);
    if (!view) {
        // Shapes get a view that is given the shape itself, and any other overlay falls back to
        // the plain overlay view.
        if (auto shape = std::dynamic_pointer_cast<MKShapeOverlay>(overlay)) view = std::make_shared<MKOverlayPathView>(shape);
        else view = std::make_shared<MKOverlayView>(overlay);
    }
    // Overlay views occupy the lowest subview positions in the order they were added. The list
    // already includes the new overlay, so the third one goes in at index 2, just above the first
    // two.
    overlayViews_[overlay.get()] = view;
    // Above the other overlays, below every annotation view.
    insertSubviewAtIndex(view, overlays_.size() - 1);
    setNeedsLayout();
}

std::shared_ptr<MKShapeOverlay> MKMapView::addOverlay(const MKShapeOverlay& shape) {
    SC_ASSERT_MAIN_THREAD();
    auto overlay = std::make_shared<MKShapeOverlay>(shape);
    addOverlay(std::static_pointer_cast<MKOverlay>(overlay));
    return overlay;
}

void MKMapView::removeOverlay(const std::shared_ptr<MKOverlay>& overlay) {
    SC_ASSERT_MAIN_THREAD();
    auto it = std::find(overlays_.begin(), overlays_.end(), overlay);
    if (it == overlays_.end()) return;
    // The list and the view map shrink together; the list's size decides where the next overlay
    // view is inserted.
    overlays_.erase(it);
    if (auto v = overlayViews_.find(overlay.get()); v != overlayViews_.end()) {
        v->second->removeFromSuperview();
        overlayViews_.erase(v);
    }
}

void MKMapView::removeAllOverlays() {
    SC_ASSERT_MAIN_THREAD();
    // Iterates over a copy because removeOverlay erases from overlays_.
    for (auto& overlay : std::vector(overlays_)) removeOverlay(overlay);
}

std::shared_ptr<MKOverlayView> MKMapView::viewForOverlay(const std::shared_ptr<MKOverlay>& overlay) const {
    SC_ASSERT_MAIN_THREAD();
    auto it = overlayViews_.find(overlay.get());
    return it == overlayViews_.end() ? nullptr : it->second;
}

// ---- the user

void MKMapView::setShowsUserLocation(bool shows) {
    SC_ASSERT_MAIN_THREAD();
    showsUser_ = shows;
    setNeedsDisplay();
}

void MKMapView::updateUserLocation(CLLocationCoordinate2D location, double horizontalAccuracy) {
    SC_ASSERT_MAIN_THREAD();
    // The location is stored even while it is not shown, so turning the display on later can draw
    // it at once.
    user_ = {true, location, horizontalAccuracy};
    setNeedsDisplay();
    // The delegate hears of updates only while the user's location is shown.
    if (showsUser_)
        if (auto d = delegate()) d->didUpdateUserLocation(*this, user_);
}

bool MKMapView::isUserLocationVisible() const {
    SC_ASSERT_MAIN_THREAD();
    if (!showsUser_ || !user_.located) return false;
    // Tests the centre of the dot only, not its 9 point radius.
    return CGRectContainsPoint(bounds(), convertCoordinateToPoint(user_.coordinate));
}

// ---- conversions

CGPoint MKMapView::convertCoordinateToPoint(CLLocationCoordinate2D c) const {
    SC_ASSERT_MAIN_THREAD();
    CGRect b = bounds();
    // The offset from the region's centre, as a share of the span, is scaled to the bounds. With
    // the centre at longitude 10, a span of 20 and a width of 320, longitude 15 lands at 5 / 20 *
    // 320 + 160 = 240.
    double x = (c.longitude - region_.center.longitude) / region_.span.longitudeDelta * b.size.width + CGRectGetMidX(b);
    double y = (region_.center.latitude - c.latitude) / region_.span.latitudeDelta * b.size.height + CGRectGetMidY(b);
    return {x, y};
}

CLLocationCoordinate2D MKMapView::convertPointToCoordinate(CGPoint p) const {
    SC_ASSERT_MAIN_THREAD();
    CGRect b = bounds();
    // The inverse of convertCoordinateToPoint: x = 240 in that example gives 10 + 80 / 320 * 20 =
    // 15. It divides by the size of the bounds, so the map needs a width and a height above zero.
    return {region_.center.latitude - (p.y - CGRectGetMidY(b)) / b.size.height * region_.span.latitudeDelta,
            region_.center.longitude + (p.x - CGRectGetMidX(b)) / b.size.width * region_.span.longitudeDelta};
}

CGPoint MKMapView::convertCoordinateToPointToView(CLLocationCoordinate2D coordinate, const UIView* view) const {
    SC_ASSERT_MAIN_THREAD();
    CGPoint p = convertCoordinateToPoint(coordinate);
    // A null view stands for the map's own coordinate system.
    return view ? convertPointToView(p, view) : p;
}

CLLocationCoordinate2D MKMapView::convertPointToCoordinateFromView(CGPoint point, const UIView* view) const {
    SC_ASSERT_MAIN_THREAD();
    return convertPointToCoordinate(view ? convertPointFromView(point, view) : point);
}

CGRect MKMapView::convertRegionToRectToView(const MKCoordinateRegion& r, const UIView* view) const {
    SC_ASSERT_MAIN_THREAD();
    // The north-west and south-east corners are converted and the rectangle is spanned between
    // them.
    CGPoint a = convertCoordinateToPointToView(
        {r.center.latitude + r.span.latitudeDelta / 2, r.center.longitude - r.span.longitudeDelta / 2}, view);
    CGPoint z = convertCoordinateToPointToView(
        {r.center.latitude - r.span.latitudeDelta / 2, r.center.longitude + r.span.longitudeDelta / 2}, view);
    return CGRectMake(a.x, a.y, z.x - a.x, z.y - a.y);
}

// ---- layout, drawing, touches

void MKMapView::layoutSubviews() {
    CGRect b = bounds();
    MKMapRect visible = visibleMapRect();
    for (auto& [key, view] : overlayViews_) {
        // Every overlay view covers the whole map and is told which part of the world that is, so
        // each change of region also needs a redraw.
        view->setFrame(b);
        view->setVisibleMapRect(visible);
        view->setNeedsDisplay();
    }
    for (auto& [key, view] : views_) {
        // Places the view's centre at the annotation's point plus its offset, keeping its size.
        // Coordinates are read afresh on every pass, so a moved annotation is followed at the next
        // layout.
        CGPoint p = convertCoordinateToPoint(view->annotation()->coordinate());
        CGSize s = view->frame().size;
        CGPoint o = view->centerOffset();
        view->setFrame(CGRectMake(p.x + o.x - s.width / 2, p.y + o.y - s.height / 2, s.width, s.height));
    }
    // Follows the annotation loop because it reads the pin's frame, which has just been set there.
    if (callout_ && selected_) {
        auto view = viewForAnnotation(selected_);
        CGSize s = callout_->preferredSize();
        CGRect pin = view->frame();
        // Centred over the pin but kept 4 points inside the edges: on a map 320 wide, a callout
        // 200 wide over a pin at 300 moves from 200 to 116. The inner max keeps the upper limit
        // from falling below the lower one, which std::clamp does not allow, when the callout is
        // wider than the map.
        double x = std::clamp(CGRectGetMidX(pin) - s.width / 2, 4.0, std::max(4.0, b.size.width - s.width - 4));
        callout_->setFrame(CGRectMake(std::round(x), std::round(pin.origin.y - s.height), s.width, s.height));
        bringSubviewToFront(callout_);
    }
}

void MKMapView::setGridLabelsClearOf(const CGRect& rect) {
    SC_ASSERT_MAIN_THREAD();
    // An unchanged rectangle asks for no redraw, so callers may set it repeatedly.
    if (rect == gridLabelsClearOf_) return;
    gridLabelsClearOf_ = rect;
    setNeedsDisplay();
}

void MKMapView::setLocaleIdentifier(std::string identifier) {
    SC_ASSERT_MAIN_THREAD();
    if (identifier == localeIdentifier_) return;
    // Affects only the decimal separator of the grid labels; an empty identifier means the current
    // locale.
    localeIdentifier_ = std::move(identifier);
    setNeedsDisplay();
}

void MKMapView::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    // The grid: round degrees of latitude and longitude, labelled along the top and left edges.
    double west = region_.center.longitude - region_.span.longitudeDelta / 2;
    double north = region_.center.latitude + region_.span.latitudeDelta / 2;
    double lonStep = gridStep(region_.span.longitudeDelta), latStep = gridStep(region_.span.latitudeDelta);
    auto font = UIFont::systemFontOfSize(9);
    c->setStrokeColor(UIColor::colorWithWhite(1, 0.9));
    c->setLineWidth(1);
    // Labels are whole or left out: one that would run into the label before it, or out of the map, is not
    // drawn (its line is); the latitudes keep clear of the band of longitude labels along the top, and no label is
    // drawn in the place kept clear (gridLabelsClearOf).
    constexpr double kLabelHeight = 12, kGap = 4;
    // If Locale::make yields nothing for the identifier, the current locale is used instead.
    std::optional<Locale> chosen = localeIdentifier_.empty() ? std::nullopt : Locale::make(localeIdentifier_);
    const std::string separator = NumberFormatter(NumberFormatter::Style::Decimal, chosen ? *chosen : Locale::current())
                                      .decimalSeparator();
    // Starting at minus the gap makes the first comparison one against 0, so the first label is
    // not held back by a label that does not exist.
    double lastRight = -kGap;
    // Begins at the first multiple of the step inside the western edge: west = -3.3 with a step of
    // 0.5 starts at -3.0.
    for (double lon = std::ceil(west / lonStep) * lonStep; lon < west + region_.span.longitudeDelta; lon += lonStep) {
        // The half point centres a line one point wide within a point column, so it does not
        // straddle two.
        double x = std::round(convertCoordinateToPoint({0, lon}).x) + 0.5;
        c->beginPath();
        c->moveToPoint(x, 0);
        c->addLineToPoint(x, b.size.height);
        c->strokePath();
        std::string label = degrees(lon, lonStep, separator);
        double width = std::ceil(sizeWithFont(label, font).width);
        if (x + 2 < lastRight + kGap || x + 2 + width > b.size.width) continue;
        if (CGRectIntersectsRect(CGRectMake(x + 2, 2, width, kLabelHeight), gridLabelsClearOf_)) continue;
        c->setFillColor(UIColor::colorWithWhite(0.45));
        c->drawText(label, CGRectMake(x + 2, 2, width, kLabelHeight), font, NSLineBreakMode::Clip, NSTextAlignment::Left);
        // Only a label that was drawn moves the limit, so one left out does not block its
        // neighbour.
        lastRight = x + 2 + width;
    }
    // Starts at 14, the bottom of the longitude labels: a line at y = 13.5 goes without a label,
    // while one at 14.5 gets its own.
    double lastBottom = 2 + kLabelHeight;
    // Runs from north to south, so y increases and each label is compared with the one above it.
    for (double lat = std::floor(north / latStep) * latStep; lat > north - region_.span.latitudeDelta; lat -= latStep) {
        double y = std::round(convertCoordinateToPoint({lat, 0}).y) + 0.5;
        c->beginPath();
        c->moveToPoint(0, y);
        c->addLineToPoint(b.size.width, y);
        c->strokePath();
        if (y + 1 < lastBottom + 1 || y + 1 + kLabelHeight > b.size.height) continue;
        std::string label = degrees(lat, latStep, separator);
        const double width = std::ceil(sizeWithFont(label, font).width);
        if (CGRectIntersectsRect(CGRectMake(2, y + 1, width, kLabelHeight), gridLabelsClearOf_)) continue;
        c->setFillColor(UIColor::colorWithWhite(0.45));
        c->drawText(label, CGRectMake(2, y + 1, width, kLabelHeight), font,
                    NSLineBreakMode::Clip, NSTextAlignment::Left);
        lastBottom = y + 1 + kLabelHeight;
    }
    if (showsUser_ && user_.located) {
        CGPoint p = convertCoordinateToPoint(user_.coordinate);
        // A white disc 18 across under a blue one of 12 leaves a white rim 3 points wide.
        c->setFillColor(UIColor::whiteColor());
        c->fillEllipseInRect(CGRectMake(p.x - 9, p.y - 9, 18, 18));
        c->setFillColor(UIColor::colorWithRed(0.1, 0.45, 0.95));
        c->fillEllipseInRect(CGRectMake(p.x - 6, p.y - 6, 12, 12));
    }
}

void MKMapView::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    // The end of a drag or pinch that is still changing the region must not count as a tap.
    if (touches.empty() || gestureChanging_) return;
    // The annotation view under the touch, if any.
    for (auto view = touches.front()->view(); view && view.get() != this; view = view->superview()) {
        // A touch on the callout leaves the selection as it is; without this return the code below
        // could deselect and close it.
        if (std::dynamic_pointer_cast<MKCalloutView>(view)) return;
        if (auto pin = std::dynamic_pointer_cast<MKAnnotationView>(view)) return selectAnnotation(pin->annotation());
    }
    // Else a view whose place was not laid out yet when the finger went down: the nearest within reach.
    layoutIfNeeded();
    CGPoint p = touches.front()->locationInView(this);
    std::shared_ptr<MKAnnotation> nearest;
    double best = kTouchReach;
    for (const auto& [key, view] : views_) {
        CGRect f = view->frame();
        // The distance to the frame along one axis, zero inside it: for a frame from 100 to 120, a
        // touch at 130 gives max(-30, 0, 10) = 10.
        double dx = std::max({f.origin.x - p.x, 0.0, p.x - CGRectGetMaxX(f)});
        double dy = std::max({f.origin.y - p.y, 0.0, p.y - CGRectGetMaxY(f)});
        // best starts at the reach and only shrinks, so views at or beyond that distance are never
        // chosen.
        if (double d = std::hypot(dx, dy); d < best) best = d, nearest = view->annotation();
    }
    if (nearest) return selectAnnotation(nearest);
    // A tap on open ground clears the selection. The copy matters here for the same reason as in
    // selectAnnotation.
    if (auto before = selected_) deselectAnnotation(before);
}

}  // namespace platform
