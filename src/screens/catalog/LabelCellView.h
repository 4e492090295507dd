#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "screens/catalog/GridCellView.h"

// A sub-section header of the swipe grid: a subtitle label 42 points from the left over the stretched bundle
// image "label_bg", in the shop's "subSectionFont" and "subSectionFontColor" on "groupedBackgroundColor". While
// the user swipes between pages the subtitle slides sideways with the scroll ratio (updateLabelPosition: 0 puts
// it at 42, 1 at 250, −1 back at 42). A touch asks the owning screen to toggle its thumb scroll bar. Main thread.
class LabelCellView : public platform::UITableViewCell {
public:
    static constexpr double kSubSectionMarginLeft = 42;
    static constexpr double kSubSectionSlideTo = 250;

    LabelCellView(const platform::CGRect& frame, std::optional<std::string> subSection, std::string reuseIdentifier);

    // A new subtitle label in the configured look; empty for no name.
    static std::shared_ptr<platform::UILabel> subSectionLabelWithName(const std::optional<std::string>& name);
    virtual void setupLabels();
    void layoutSubviews() override;
    virtual void updateLabelPositionWithScrollRatio(double ratio);
    void touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) override;

    const std::optional<std::string>& subTitleText() const { return subTitleText_; }
    const std::shared_ptr<platform::UILabel>& subTitleLabel() const { return subTitleLabel_; }
    const std::shared_ptr<platform::UIImageView>& backgroundImageView() const { return backgroundImageView_; }
    std::shared_ptr<GridCellViewDelegate> delegate() const { return labelDelegate_.lock(); }
    void setDelegate(const std::weak_ptr<GridCellViewDelegate>& delegate) { labelDelegate_ = delegate; }
    std::string className() const override { return "LabelCellView"; }

protected:
    // The subtitle's x for a scroll ratio.
    double subTitleXForRatio(double ratio) const;
    // Gives the subtitle the cell's width, sizes it to its text and keeps the background behind.
    void fitSubTitle();

    std::shared_ptr<platform::UILabel> subTitleLabel_;
    std::optional<std::string> subTitleText_;
    std::shared_ptr<platform::UIImageView> backgroundImageView_;
    std::weak_ptr<GridCellViewDelegate> labelDelegate_;
    double subSectionMarginLeft_ = kSubSectionMarginLeft;
};
