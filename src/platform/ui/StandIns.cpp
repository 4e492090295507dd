#include "platform/ui/StandIns.h"
#include <algorithm>
#include <cmath>
#include <set>
#include "platform/ui/CGContext.h"

namespace platform {

// ---- map ----

MKMapView::MKMapView(const CGRect& frame) : UIView(frame) { setBackgroundColor(UIColor::colorWithRed(0.9, 0.92, 0.86)); }

void MKMapView::setRegion(const MKCoordinateRegion& region, bool animated) {
    region_ = region;
    region_.span.latitudeDelta = std::max(region_.span.latitudeDelta, 1e-6);
    region_.span.longitudeDelta = std::max(region_.span.longitudeDelta, 1e-6);
    if (animated) UIView::animateWithDuration(0.3, [&] { noteAnimatedChange(); });
    setNeedsDisplay();
    if (auto d = delegate()) d->regionDidChange(*this, animated);
}

void MKMapView::setCenterCoordinate(CLLocationCoordinate2D centre, bool animated) {
    setRegion({centre, region_.span}, animated);
}

MKCoordinateRegion MKMapView::regionThatFitsAnnotations(double margin) const {
    std::vector<CLLocationCoordinate2D> points;
    for (const auto& a : annotations_) points.push_back(a.coordinate);
    if (showsUser_ && user_) points.push_back(*user_);
    if (points.empty()) return region_;
    auto [minLat, maxLat] = std::minmax_element(points.begin(), points.end(),
                                                [](auto& a, auto& b) { return a.latitude < b.latitude; });
    auto [minLon, maxLon] = std::minmax_element(points.begin(), points.end(),
                                                [](auto& a, auto& b) { return a.longitude < b.longitude; });
    double dLat = std::max(maxLat->latitude - minLat->latitude, 0.01) * (1 + 2 * margin);
    double dLon = std::max(maxLon->longitude - minLon->longitude, 0.01) * (1 + 2 * margin);
    return {{(minLat->latitude + maxLat->latitude) / 2, (minLon->longitude + maxLon->longitude) / 2}, {dLat, dLon}};
}

void MKMapView::addAnnotation(MKAnnotation annotation) {
    annotations_.push_back(std::move(annotation));
    setNeedsDisplay();
}

void MKMapView::removeAllAnnotations() {
    annotations_.clear();
    selected_.reset();
    setNeedsDisplay();
}

void MKMapView::selectAnnotation(size_t index) {
    if (index >= annotations_.size()) return;
    selected_ = index;
    setNeedsDisplay();
    if (auto d = delegate()) d->didSelectAnnotation(*this, annotations_[index]);
}

void MKMapView::addOverlay(MKOverlay overlay) {
    overlays_.push_back(std::move(overlay));
    setNeedsDisplay();
}

void MKMapView::removeAllOverlays() {
    overlays_.clear();
    setNeedsDisplay();
}

void MKMapView::setShowsUserLocation(bool shows) {
    showsUser_ = shows;
    setNeedsDisplay();
}

void MKMapView::updateUserLocation(CLLocationCoordinate2D location) {
    user_ = location;
    setNeedsDisplay();
    if (showsUser_)
        if (auto d = delegate()) d->didUpdateUserLocation(*this, location);
}

CGPoint MKMapView::convertCoordinateToPoint(CLLocationCoordinate2D c) const {
    CGRect b = bounds();
    double x = (c.longitude - region_.center.longitude) / region_.span.longitudeDelta * b.size.width + CGRectGetMidX(b);
    double y = (region_.center.latitude - c.latitude) / region_.span.latitudeDelta * b.size.height + CGRectGetMidY(b);
    return {x, y};
}

CLLocationCoordinate2D MKMapView::convertPointToCoordinate(CGPoint p) const {
    CGRect b = bounds();
    return {region_.center.latitude - (p.y - CGRectGetMidY(b)) / b.size.height * region_.span.latitudeDelta,
            region_.center.longitude + (p.x - CGRectGetMidX(b)) / b.size.width * region_.span.longitudeDelta};
}

void MKMapView::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    if (touches.empty()) return;
    CGPoint p = touches.front()->locationInView(this);
    // The pin whose head is nearest the touch, within 22 points.
    std::optional<size_t> best;
    double bestDistance = 22;
    for (size_t i = 0; i < annotations_.size(); ++i) {
        CGPoint pin = convertCoordinateToPoint(annotations_[i].coordinate);
        double d = std::hypot(p.x - pin.x, p.y - (pin.y - 12));
        if (d < bestDistance) best = i, bestDistance = d;
    }
    if (best) selectAnnotation(*best);
}

void MKMapView::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    // A light grid every tenth of the span.
    c->setStrokeColor(UIColor::colorWithWhite(1, 0.7));
    c->setLineWidth(1);
    c->beginPath();
    for (int i = 1; i < 10; ++i) {
        c->moveToPoint(b.size.width * i / 10, 0);
        c->addLineToPoint(b.size.width * i / 10, b.size.height);
        c->moveToPoint(0, b.size.height * i / 10);
        c->addLineToPoint(b.size.width, b.size.height * i / 10);
    }
    c->strokePath();
    for (const auto& o : overlays_) {
        if (o.points.empty()) continue;
        c->beginPath();
        CGPoint first = convertCoordinateToPoint(o.points.front());
        c->moveToPoint(first.x, first.y);
        for (size_t i = 1; i < o.points.size(); ++i) {
            CGPoint p = convertCoordinateToPoint(o.points[i]);
            c->addLineToPoint(p.x, p.y);
        }
        if (o.closed) c->closePath();
        c->setLineWidth(o.lineWidth);
        c->setStrokeColor(o.strokeColor ? o.strokeColor : UIColor::blueColor());
        c->setFillColor(o.fillColor);
        c->drawPath(o.closed && o.fillColor ? CGPathDrawingMode::FillStroke : CGPathDrawingMode::Stroke);
    }
    for (size_t i = 0; i < annotations_.size(); ++i) {
        CGPoint p = convertCoordinateToPoint(annotations_[i].coordinate);
        c->setStrokeColor(UIColor::colorWithWhite(0.3));
        c->setLineWidth(2);
        c->beginPath();
        c->moveToPoint(p.x, p.y);
        c->addLineToPoint(p.x, p.y - 12);
        c->strokePath();
        c->setFillColor(selected_ == i ? UIColor::colorWithRed(0.2, 0.4, 0.9) : UIColor::colorWithRed(0.85, 0.15, 0.15));
        c->fillEllipseInRect(CGRectMake(p.x - 6, p.y - 24, 12, 12));
    }
    if (showsUser_ && user_) {
        CGPoint p = convertCoordinateToPoint(*user_);
        c->setFillColor(UIColor::whiteColor());
        c->fillEllipseInRect(CGRectMake(p.x - 9, p.y - 9, 18, 18));
        c->setFillColor(UIColor::colorWithRed(0.1, 0.45, 0.95));
        c->fillEllipseInRect(CGRectMake(p.x - 6, p.y - 6, 12, 12));
    }
}

// ---- small stand-ins ----

void MoviePlayer::finish(bool userExited) {
    state_ = State::Stopped;
    if (onFinish) onFinish(userExited);
}

namespace {
bool& canMail() {
    static bool can = true;
    return can;
}
bool& canText() {
    static bool can = true;
    return can;
}
std::set<std::string>& unavailableServices() {
    static std::set<std::string> services;
    return services;
}
}  // namespace

bool MailComposer::canSendMail() { return canMail(); }
void MailComposer::setCanSendMail(bool can) { canMail() = can; }
void MailComposer::finish(ComposeResult result) {
    result_ = result;
    if (onFinish) onFinish(result);
}

bool MessageComposer::canSendText() { return canText(); }
void MessageComposer::setCanSendText(bool can) { canText() = can; }
void MessageComposer::finish(ComposeResult result) {
    result_ = result;
    if (onFinish) onFinish(result);
}

bool SocialClient::isAvailable(const std::string& service) { return !unavailableServices().count(service); }
void SocialClient::setAvailable(const std::string& service, bool available) {
    if (available) unavailableServices().erase(service);
    else unavailableServices().insert(service);
}

void CardPaymentController::approve(const std::string& approval) {
    if (onApproved) onApproved(approval);
}
void CardPaymentController::decline(const std::string& error) {
    if (onDeclined) onDeclined(error);
}
void CardPaymentController::cancel() {
    if (onCancelled) onCancelled();
}

CrashReporter& CrashReporter::shared() {
    static CrashReporter reporter;
    return reporter;
}

std::optional<std::string> CrashReporter::takePendingReport() {
    auto report = std::move(pending_);
    pending_.reset();
    return report;
}

void CrashReporter::reset() { *this = CrashReporter(); }

bool ContactPicker::pick(size_t index) {
    if (index >= contacts.size()) return false;
    if (onPick) onPick(contacts[index]);
    return true;
}

Accelerometer& Accelerometer::shared() {
    static Accelerometer accelerometer;
    return accelerometer;
}

}  // namespace platform
