#pragma once
#include <vector>
#include "platform/RunLoopFwd.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

namespace platform {

// A view that shows an image placed by its content mode (scaled to fill by default; a stretchable image keeps
// its caps), the highlighted image while highlighted, or a sequence of images while animating (a frame every
// duration ÷ count seconds on the main loop's clock, repeated the repeat count times, 0 for ever). No user
// interaction by default.
class UIImageView : public UIView {
public:
    explicit UIImageView(const CGRect& frame = CGRectZero);
    // Sized to the image.
    explicit UIImageView(UIImagePtr image);
    ~UIImageView() override;

    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image);
    const UIImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(UIImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    const std::vector<UIImagePtr>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<UIImagePtr> images);
    // Seconds for one cycle; 0 means 1/30 s per image.
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != 0; }
    // The image drawn now.
    UIImagePtr displayedImage() const;

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;
    void setContentMode(UIViewContentMode mode) override;
    // A new size places the image anew by the content mode: the drawing made for the old size would otherwise
    // be pictured where the image used to sit (a picture row widened by a turned device kept it off-centre).
    void layoutSubviews() override;

private:
    void advance();
    UIImagePtr image_, highlightedImage_;
    bool highlighted_ = false;
    std::vector<UIImagePtr> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    size_t frame_ = 0;
    int cycles_ = 0;
    RunLoopTaskId timer_ = 0;
    CGSize drawnSize_{};
};

}  // namespace platform
