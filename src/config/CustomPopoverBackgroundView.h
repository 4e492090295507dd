#pragma once
#include <memory>
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIPopoverController.h"

namespace config {

// The frame and arrow of popovers drawn from configured images ("popoverTopArrowImage", "popoverLeftArrowImage",
// "popoverBottomArrowImage", "popoverRightArrowImage", and the stretchable "popoverBgImage"). A popover whose
// background view class is "CustomPopoverBackgroundView" makes one and tells it the arrow's direction and offset.
// Reads the view host's configuration once, when made. Main thread only.
class CustomPopoverBackgroundView : public platform::UIPopoverBackgroundView {
public:
    // The platform's popover arrow directions.
    enum ArrowDirection : unsigned { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };
    static constexpr double kArrowBase = 35;
    static constexpr double kArrowHeight = 19;
    static constexpr double kContentViewInset = 8;

    explicit CustomPopoverBackgroundView(const platform::CGRect& frame = platform::CGRectZero);

    double arrowOffset() const override { return arrowOffset_; }
    void setArrowOffset(double offset) override;
    unsigned arrowDirection() const override { return arrowDirection_; }
    void setArrowDirection(unsigned direction) override;
    double arrowBase() const override { return kArrowBase; }
    double arrowHeight() const override { return kArrowHeight; }
    platform::UIEdgeInsets contentViewInsets() const override {
        return platform::UIEdgeInsetsMake(kContentViewInset, kContentViewInset, kContentViewInset, kContentViewInset);
    }
    const std::shared_ptr<platform::UIImageView>& arrowImageView() const { return arrow_; }
    const std::shared_ptr<platform::UIImageView>& popoverBackgroundImageView() const { return background_; }

    // The background and the arrow by the direction: the arrow centred on its side, moved by the offset and kept
    // 5 points from either end; any other direction shows the background over the whole view.
    void layoutSubviews() override;
    // The bar-button pictures of the whole application, from the shop strings "barButtonBg",
    // "barButtonBgPressed", "barButtonBgBack" and "barButtonBgBackPressed"; a picture that does not exist
    // leaves its setting as it was. Called by whoever sets up a popover with this background.
    static void setCustomButtonAppearance();
    std::string className() const override { return "CustomPopoverBackgroundView"; }

private:
    float arrowOffset_ = 0;
    unsigned arrowDirection_ = 0;
    platform::UIImagePtr top_, left_, bottom_, right_;
    std::shared_ptr<platform::UIImageView> arrow_, background_;
};

}  // namespace config
