#pragma once
#include <memory>
#include <string>
#include "platform/ui/MKAnnotation.h"
#include "platform/ui/UIView.h"

namespace platform {

class UILabel;

// The view that marks one annotation on the map: placed by the map with its centre on the annotation's point
// moved by centerOffset, selected by a touch (or selectAnnotation), and then, when it canShowCallout, showing a
// callout above it with the annotation's title and subtitle and the accessory views. Views leaving the map go to
// the map's reuse queue by their identifier. Owned by the map while shown; main thread only.
class MKAnnotationView : public UIView {
public:
    MKAnnotationView(std::shared_ptr<MKAnnotation> annotation, std::string reuseIdentifier);
    const std::shared_ptr<MKAnnotation>& annotation() const { return annotation_; }
    void setAnnotation(std::shared_ptr<MKAnnotation> annotation) { annotation_ = std::move(annotation); }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    virtual void prepareForReuse() { setSelected(false); }

    CGPoint centerOffset() const { return centerOffset_; }
    void setCenterOffset(CGPoint offset) { centerOffset_ = offset; }
    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool can) { canShowCallout_ = can; }
    // Views in the callout, left and right of its text (a detail-disclosure button, say); a control among them
    // reports its touch to the map's delegate as the callout accessory tapped.
    const std::shared_ptr<UIView>& leftCalloutAccessoryView() const { return left_; }
    void setLeftCalloutAccessoryView(std::shared_ptr<UIView> view) { left_ = std::move(view); }
    const std::shared_ptr<UIView>& rightCalloutAccessoryView() const { return right_; }
    void setRightCalloutAccessoryView(std::shared_ptr<UIView> view) { right_ = std::move(view); }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);

private:
    std::shared_ptr<MKAnnotation> annotation_;
    std::string reuseIdentifier_;
    CGPoint centerOffset_;
    bool canShowCallout_ = false, selected_ = false;
    std::shared_ptr<UIView> left_, right_;
};

enum class MKPinAnnotationColor : int { Red = 0, Green = 1, Purple = 2 };

// The map's pin: a round head on a needle whose tip is on the coordinate, in one of three colours.
class MKPinAnnotationView : public MKAnnotationView {
public:
    MKPinAnnotationView(std::shared_ptr<MKAnnotation> annotation, std::string reuseIdentifier);
    MKPinAnnotationColor pinColor() const { return color_; }
    void setPinColor(MKPinAnnotationColor color);
    // Recorded only: pins appear in place at once, as every animation of this layer ends at once.
    bool animatesDrop() const { return animatesDrop_; }
    void setAnimatesDrop(bool drops) { animatesDrop_ = drops; }
    void drawRect(const CGRect& rect) override;

private:
    MKPinAnnotationColor color_ = MKPinAnnotationColor::Red;
    bool animatesDrop_ = false;
};

// The bubble above a selected annotation view: title (bold), subtitle and the accessory views. Made and placed
// by the map.
class MKCalloutView : public UIView {
public:
    explicit MKCalloutView(MKAnnotationView& for_);
    // Its size for the annotation's texts and accessories.
    CGSize preferredSize() const;
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    static constexpr double kHeight = 44, kArrowHeight = 10;

private:
    std::shared_ptr<UILabel> title_, subtitle_;
    std::shared_ptr<UIView> left_, right_;
};

}  // namespace platform
