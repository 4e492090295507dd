#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/MKAnnotationView.h"
#include "platform/ui/MKOverlayView.h"

namespace platform {

class MKMapView;
class UIControl;
class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;

// Where the location service says the user is (a test or the driver sets it).
struct MKUserLocation {
    bool located = false;
    CLLocationCoordinate2D coordinate;
    // Metres; negative when the fix is not valid.
    double horizontalAccuracy = -1;
};

// Every message is optional.
class MKMapViewDelegate {
public:
    virtual ~MKMapViewDelegate() = default;
    virtual void regionWillChangeAnimated(MKMapView&, bool /*animated*/) {}
    virtual void regionDidChangeAnimated(MKMapView&, bool /*animated*/) {}
    // None: the map's own red pin with a callout.
    virtual std::shared_ptr<MKAnnotationView> viewForAnnotation(MKMapView&, const std::shared_ptr<MKAnnotation>&) {
        return nullptr;
    }
    // None: a shape overlay's path view, for any other overlay nothing is drawn.
    virtual std::shared_ptr<MKOverlayView> viewForOverlay(MKMapView&, const std::shared_ptr<MKOverlay>&) {
        return nullptr;
    }
    virtual void didSelectAnnotationView(MKMapView&, MKAnnotationView&) {}
    virtual void didDeselectAnnotationView(MKMapView&, MKAnnotationView&) {}
    virtual void calloutAccessoryControlTapped(MKMapView&, MKAnnotationView&, UIControl&) {}
    virtual void didUpdateUserLocation(MKMapView&, const MKUserLocation&) {}
};

// A map without tiles from outside: a plain grid by latitude and longitude under its overlays' views, the
// annotations' views (pins) and the callout of the selected one. The region (centre and span in degrees) maps
// linearly onto the bounds, north up; map points (MKGeometry.h) are linear too.
//
// Region changes, by setRegion or by a finger (one drags, two pinch), tell the delegate will-change before and
// did-change after: at once without animation, after kRegionAnimationDuration on the main loop's clock with
// it, at the end of the gesture for a finger. Annotations are held by identity: each gets a view from the
// delegate (or a red pin) when added, which is dropped, and queued for reuse by its identifier, when the
// annotation is removed. A touch on an annotation view selects it (deselecting the one before) and shows its
// callout when it can show one and its annotation has a title; a control in the callout reports to calloutAccessoryControlTapped; a touch on the bare map deselects.
// Main thread only.
class MKMapView : public UIView {
public:
    explicit MKMapView(const CGRect& frame = CGRectZero);
    ~MKMapView() override;
    std::shared_ptr<MKMapViewDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(const std::shared_ptr<MKMapViewDelegate>& delegate) { delegate_ = delegate; }

    const MKCoordinateRegion& region() const { return region_; }
    void setRegion(const MKCoordinateRegion& region, bool animated = false);
    CLLocationCoordinate2D centerCoordinate() const { return region_.center; }
    void setCenterCoordinate(CLLocationCoordinate2D centre, bool animated = false);
    MKMapRect visibleMapRect() const { return MKMapRectForCoordinateRegion(region_); }
    // The smallest region around the annotations (and the user's location when shown), with a margin.
    MKCoordinateRegion regionThatFitsAnnotations(double margin = 0.1) const;
    static constexpr double kRegionAnimationDuration = 0.3;
    // How far from an annotation view a touch still selects it (points).
    static constexpr double kTouchReach = 8;

    // A place in the map's bounds where the grid draws no labels (its lines still run through): where a view of
    // the caller's lies over the map, such as a label saying how many stores the region holds. The empty rectangle
    // (the default) keeps none clear.
    void setGridLabelsClearOf(const CGRect& rect);
    const CGRect& gridLabelsClearOf() const { return gridLabelsClearOf_; }
    // The locale whose decimal separator the grid's degree labels take ("fr_CH": "47,6°"); empty or unknown: the
    // process's formatting locale.
    void setLocaleIdentifier(std::string identifier);
    const std::string& localeIdentifier() const { return localeIdentifier_; }

    // Annotations.
    void addAnnotation(const std::shared_ptr<MKAnnotation>& annotation);
    // A point annotation made of the values, added; answers it.
    std::shared_ptr<MKPointAnnotation> addAnnotation(const MKPointAnnotation& point);
    void addAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations);
    void removeAnnotation(const std::shared_ptr<MKAnnotation>& annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations);
    void removeAllAnnotations();
    const std::vector<std::shared_ptr<MKAnnotation>>& annotations() const { return annotations_; }
    std::shared_ptr<MKAnnotationView> viewForAnnotation(const std::shared_ptr<MKAnnotation>& annotation) const;
    std::shared_ptr<MKAnnotationView> dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);
    void selectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool animated = false);
    void deselectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool animated = false);
    std::vector<std::shared_ptr<MKAnnotation>> selectedAnnotations() const;
    // The callout shown now (none while nothing with a callout is selected).
    const std::shared_ptr<MKCalloutView>& calloutView() const { return callout_; }

    // Overlays, below the annotations, each drawn by its own view.
    void addOverlay(const std::shared_ptr<MKOverlay>& overlay);
    // A shape overlay made of the values, added; answers it.
    std::shared_ptr<MKShapeOverlay> addOverlay(const MKShapeOverlay& shape);
    void removeOverlay(const std::shared_ptr<MKOverlay>& overlay);
    void removeAllOverlays();
    const std::vector<std::shared_ptr<MKOverlay>>& overlays() const { return overlays_; }
    std::shared_ptr<MKOverlayView> viewForOverlay(const std::shared_ptr<MKOverlay>& overlay) const;

    bool showsUserLocation() const { return showsUser_; }
    void setShowsUserLocation(bool shows);
    const MKUserLocation& userLocation() const { return user_; }
    // What the location service reports (tests, the driver); the delegate hears it while the location shows.
    void updateUserLocation(CLLocationCoordinate2D location, double horizontalAccuracy = 0);
    bool isUserLocationVisible() const;

    // Between coordinates and points of the map (or of another view of the same window).
    CGPoint convertCoordinateToPoint(CLLocationCoordinate2D coordinate) const;
    CLLocationCoordinate2D convertPointToCoordinate(CGPoint point) const;
    CGPoint convertCoordinateToPointToView(CLLocationCoordinate2D coordinate, const UIView* view) const;
    CLLocationCoordinate2D convertPointToCoordinateFromView(CGPoint point, const UIView* view) const;
    CGRect convertRegionToRectToView(const MKCoordinateRegion& region, const UIView* view) const;

    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;

private:
    void regionWillChange(bool animated);
    void regionDidChange(bool animated);
    void applyRegion(const MKCoordinateRegion& region);
    void dropView(const std::shared_ptr<MKAnnotation>& annotation);
    void showCallout(MKAnnotationView& view);
    void hideCallout();
    void handlePan();
    void handlePinch();

    std::weak_ptr<MKMapViewDelegate> delegate_;
    MKCoordinateRegion region_{{0, 0}, {1, 1}};
    CGRect gridLabelsClearOf_ = CGRectZero;
    std::string localeIdentifier_;
    std::vector<std::shared_ptr<MKAnnotation>> annotations_;
    std::map<const MKAnnotation*, std::shared_ptr<MKAnnotationView>> views_;
    std::map<std::string, std::vector<std::shared_ptr<MKAnnotationView>>> reuse_;
    std::shared_ptr<MKAnnotation> selected_;
    std::shared_ptr<MKCalloutView> callout_;
    std::vector<std::shared_ptr<MKOverlay>> overlays_;
    std::map<const MKOverlay*, std::shared_ptr<MKOverlayView>> overlayViews_;
    bool showsUser_ = false;
    MKUserLocation user_;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    std::shared_ptr<UIPinchGestureRecognizer> pinch_;
    MKCoordinateRegion gestureStart_;
    bool gestureChanging_ = false;
};

}  // namespace platform
