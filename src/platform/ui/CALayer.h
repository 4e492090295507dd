#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"

namespace platform {

class CGContext;
class RecordingContext;
class UIImage;

// Who draws a layer's content: a view draws its layer (drawRect).
class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
    virtual void drawLayerInContext(class CALayer& layer, CGContext& context) = 0;
};

// A layer as data: geometry (bounds, position of the anchor point in the superlayer, affine transform), the
// look the cairo backend draws (background, corner radius with clipping, border, shadow, opacity, contents image,
// the drawn content), a z position, and sublayers. A view's layer holds the layers of its subviews in the view
// order, besides any layer added directly (a gradient inserted at index 0 lies under the subviews).
//
// Drawn content: setNeedsDisplay marks the layer; display() asks the delegate (or drawInContext) to draw into a
// recording, which is kept and replayed whenever the layer is pictured. Main thread only.
class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    CALayer();
    virtual ~CALayer();
    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }

    CGRect bounds() const { return bounds_; }
    void setBounds(const CGRect& bounds) { bounds_ = bounds; }
    CGPoint position() const { return position_; }
    void setPosition(CGPoint position) { position_ = position; }
    // The point of the bounds (in unit coordinates) that sits at the position; (0.5, 0.5) by default.
    CGPoint anchorPoint() const { return anchor_; }
    void setAnchorPoint(CGPoint anchor) { anchor_ = anchor; }
    CGAffineTransform affineTransform() const { return transform_; }
    void setAffineTransform(const CGAffineTransform& t) { transform_ = t; }
    // The bounding box of the transformed bounds in the superlayer. Setting it sets the bounds size and the
    // position (the transform stays).
    CGRect frame() const;
    void setFrame(const CGRect& frame);
    // The transform from this layer's coordinates to its superlayer's.
    CGAffineTransform transformToSuperlayer() const;

    double zPosition() const { return zPosition_; }
    void setZPosition(double z) { zPosition_ = z; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    // Opaque black by default, as on the platform.
    const UIColorPtr& borderColor() const { return borderColor_; }
    void setBorderColor(UIColorPtr color) { borderColor_ = std::move(color); }
    const UIColorPtr& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(UIColorPtr color) { backgroundColor_ = std::move(color); }
    // The shadow is drawn only with an opacity above 0; it follows the layer's background shape.
    const UIColorPtr& shadowColor() const { return shadowColor_; }
    void setShadowColor(UIColorPtr color) { shadowColor_ = std::move(color); }
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset) { shadowOffset_ = offset; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius) { shadowRadius_ = radius; }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity) { shadowOpacity_ = opacity; }
    // An image that fills the bounds.
    const std::shared_ptr<const UIImage>& contents() const { return contents_; }
    void setContents(std::shared_ptr<const UIImage> image) { contents_ = std::move(image); }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    // Index clamped to the sublayer count.
    void insertSublayerAtIndex(const std::shared_ptr<CALayer>& layer, size_t index);
    void insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling);
    void insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling);
    void removeFromSuperlayer();

    CALayerDelegate* delegate() const { return delegate_; }
    void setDelegate(CALayerDelegate* delegate) { delegate_ = delegate; }
    void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    // Draws the content anew into the kept recording.
    void display();
    void displayIfNeeded() {
        if (needsDisplay_) display();
    }
    // The recording of the last display (none before the first).
    const std::shared_ptr<RecordingContext>& drawnContent() const { return drawn_; }
    // Draws the layer's own content; the base asks the delegate.
    virtual void drawInContext(CGContext& context);

    // Pictures the layer and its sublayers into the context, whose coordinates are the superlayer's.
    void renderInContext(CGContext& context);
    // Pictures the layer alone (its own coordinates) into the context.
    void renderContentsInContext(CGContext& context);
    // A picture of the layer, its bounds size at the scale (0: the screen's).
    std::shared_ptr<const UIImage> renderImage(double scale = 0);

protected:
    // Layer kinds with a look of their own draw it here, after the background and before the drawn content.
    virtual void drawOwnLook(CGContext&) {}

private:
    // renderContentsInContext; `callerRestores`: the caller restores the context's state right after, so the
    // state left behind need not be undone here.
    void renderContents(CGContext& context, bool callerRestores);

    CGRect bounds_;
    CGPoint position_;
    CGPoint anchor_{0.5, 0.5};
    CGAffineTransform transform_;
    double zPosition_ = 0;
    bool hidden_ = false;
    double opacity_ = 1;
    bool masksToBounds_ = false;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    UIColorPtr borderColor_;
    UIColorPtr backgroundColor_;
    UIColorPtr shadowColor_;
    CGSize shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    double shadowOpacity_ = 0;
    std::shared_ptr<const UIImage> contents_;
    std::string name_;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    std::weak_ptr<CALayer> superlayer_;
    CALayerDelegate* delegate_ = nullptr;
    bool needsDisplay_ = false;
    std::shared_ptr<RecordingContext> drawn_;
};

// A layer filled with a linear gradient: colours at locations (evenly spread when none are given) along the
// line from the start to the end point, both in unit coordinates of the bounds (top to bottom by default).
class CAGradientLayer : public CALayer {
public:
    static std::shared_ptr<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }
    const std::vector<UIColorPtr>& colors() const { return colors_; }
    void setColors(std::vector<UIColorPtr> colors) { colors_ = std::move(colors); }
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> locations) { locations_ = std::move(locations); }
    CGPoint startPoint() const { return start_; }
    void setStartPoint(CGPoint p) { start_ = p; }
    CGPoint endPoint() const { return end_; }
    void setEndPoint(CGPoint p) { end_ = p; }

protected:
    void drawOwnLook(CGContext& context) override;

private:
    std::vector<UIColorPtr> colors_;
    std::vector<double> locations_;
    CGPoint start_{0.5, 0};
    CGPoint end_{0.5, 1};
};

// Adds the rounded rectangle (radius limited to half the shorter side) to the context's path, closed.
void addRoundedRectToPath(CGContext& context, const CGRect& rect, double radius);

}  // namespace platform
