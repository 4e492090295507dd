#pragma once
#include "screens/catalog/LabelCellView.h"

// A section header of the swipe grid: a title (the shop's "sectionFont" and "sectionFontColor") 37 points from
// the left above the sub-section subtitle, over the stretched bundle image "MainBG_TopGradientAdd_t", with a
// light grey band above the cell for when the table is pulled down. While the user swipes between pages the
// title slides further than the subtitle (ratio 1 puts it at 500). An animated header starts with its title
// above the cell and slides it down (0.5 s after 0.2 s). Main thread only.
class HeaderCellView : public LabelCellView {
public:
    static constexpr double kSectionMarginLeft = 37;
    static constexpr double kSectionSlideTo = 500;

    HeaderCellView(const platform::CGRect& frame, std::optional<std::string> section,
                   std::optional<std::string> subSection, bool animated);

    static std::shared_ptr<platform::UILabel> sectionLabelWithName(const std::optional<std::string>& name);
    void setupLabels() override;
    void layoutSubviews() override;
    void updateLabelPositionWithScrollRatio(double ratio) override;
    // From any thread: the slide-down runs on the main thread.
    void startSlideDownAnimation();
    void startSlideDownAnimationOnMainThread();
    void slideDownAnimationDidStop();
    void setAnimationInitialState() {}

    const std::optional<std::string>& titleText() const { return titleText_; }
    const std::shared_ptr<platform::UILabel>& titleLabel() const { return titleLabel_; }
    double sectionHeight() const { return sectionHeight_; }
    std::string className() const override { return "HeaderCellView"; }

protected:
    std::shared_ptr<platform::UILabel> titleLabel_;
    std::optional<std::string> titleText_;
    bool needsAnimation_ = false;
    double sectionHeight_ = 0;
    double sectionMarginLeft_ = kSectionMarginLeft;
};
