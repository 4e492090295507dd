/*
 * Builds a grid header from two labels over a gradient image, places them from font metrics, and
 * moves them as the user swipes. The constructor creates the views and ends in setupLabels, which
 * leaves both labels with zero width; layoutSubviews later gives them the cell's width and fits
 * them to their text. The scroll ratio then changes only the title's x, while the base class
 * handles the subtitle. The slide-down ends by applying ratio 0.
 */
#include "screens/catalog/HeaderCellView.h"
#include <cmath>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIImage.h"
#include "platform/ThreadChecker.h"

using namespace platform;

HeaderCellView::HeaderCellView(const CGRect& frame, std::optional<std::string> section,
                               std::optional<std::string> subSection, bool animated)
    : LabelCellView(frame, std::move(subSection), "headerCell"), titleText_(std::move(section)),
      needsAnimation_(animated) {
    config::ConfigLook look;
    // Read before setupLabels runs, because the subtitle's y is computed from it; without a
    // configured value it is 0.
    sectionHeight_ = look.integer(config::kScopeShop, "sectionHeight").value_or(0);
    subTitleLabel_->setBackgroundColor(UIColor::clearColor());
    backgroundImageView_ = std::make_shared<UIImageView>(UIImage::imageNamed("MainBG_TopGradientAdd_t"));
    backgroundImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(backgroundImageView_);
    // The colour above the header when the table is pulled down.
    auto above = std::make_shared<UIView>(CGRectMake(0, -500, frame.size.width, 500));
    above->setBackgroundColor(UIColor::colorWithRed(230 / 255.0, 230 / 255.0, 230 / 255.0));
    addSubview(above);
    titleLabel_ = sectionLabelWithName(titleText_);
    addSubview(titleLabel_);
    // The fitted height matters: setupLabels keeps it for a header that is not animated.
    titleLabel_->sizeToFit();
    bringSubviewToFront(subTitleLabel_);
    setupLabels();
}

std::shared_ptr<UILabel> HeaderCellView::sectionLabelWithName(const std::optional<std::string>& name) {
    config::ConfigLook look;
    auto label = subSectionLabelWithName(name);
    label->setFont(look.fontOrDefault(config::kScopeShop, "sectionFont"));
    label->setTextColor(look.colorOrDefault(config::kScopeShop, "sectionFontColor"));
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

void HeaderCellView::setupLabels() {
    if (!titleLabel_) return;  // the label cell's own pass, before the title exists
    titleLabel_->setText(titleText_.value_or(""));
    subTitleLabel_->setText(subTitleText_.value_or(""));
    auto titleFont = titleLabel_->font();
    if (needsAnimation_) {
        // With a height of 77 the title ends at -77, wholly above the cell, until the slide-down
        // moves it.
        titleLabel_->setFrame(CGRectMake(sectionMarginLeft_, -154, 0, 77));  // above the cell
    } else {
        // Lifts the label by the space over its lowercase letters and 3 points more: an x-height
        // of 10 and an ascender of 19 give -9 - 3 = -12.
        double y = titleFont ? std::floor(titleFont->xHeight() - titleFont->ascender()) - 3 : 0;
        titleLabel_->setFrame(CGRectMake(sectionMarginLeft_, y, 0, titleLabel_->frame().size.height));
    }
    auto subFont = subTitleLabel_->font();
    // Brings the tops of the capitals to sectionHeight_: a cap height of 14, an ascender of 19 and
    // a section height of 60 give 55.
    double y = subFont ? std::floor(subFont->capHeight() - subFont->ascender() + sectionHeight_) : sectionHeight_;
    subTitleLabel_->setFrame(CGRectMake(subSectionMarginLeft_, y, 0, subTitleLabel_->frame().size.height));
    if (backgroundImageView_) sendSubviewToBack(backgroundImageView_);
}

void HeaderCellView::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    if (backgroundImageView_) sendSubviewToBack(backgroundImageView_);
    double width = bounds().size.width;
    for (const auto& label : {subTitleLabel_, titleLabel_}) {
        CGRect f = label->frame();
        // The full width comes first so that sizeToFit has room to work with; setupLabels left the
        // width at 0.
        label->setFrame(CGRectMake(f.origin.x, f.origin.y, width, f.size.height));
        label->sizeToFit();
    }
    if (backgroundImageView_) {
        CGRect f = backgroundImageView_->frame();
        backgroundImageView_->setFrame(CGRectMake(f.origin.x, -20, width, f.size.height));
    }
}

void HeaderCellView::updateLabelPositionWithScrollRatio(double ratio) {
    double span = kSectionSlideTo - kSectionMarginLeft;
    CGRect f = titleLabel_->frame();
    // The span is 463. Ratios from 0 up count from the left margin (0.5 gives 268.5), negative
    // ones back from the far end (-0.25 gives 384.25, -1 gives 37).
    double x = ratio >= 0 ? kSectionMarginLeft + ratio * span : kSectionSlideTo + ratio * span;
    titleLabel_->setFrame(CGRectMake(x, f.origin.y, f.size.width, f.size.height));
    if (backgroundImageView_) sendSubviewToBack(backgroundImageView_);
    LabelCellView::updateLabelPositionWithScrollRatio(ratio);
}

void HeaderCellView::startSlideDownAnimation() {
    if (RunLoop::isMainThread()) {
        startSlideDownAnimationOnMainThread();
        return;
    }
    // Needs a header already owned by a shared_ptr, so this cannot be called from the constructor.
    // The weak pointer keeps the posted call from prolonging the header's life.
    std::weak_ptr<HeaderCellView> weak = std::static_pointer_cast<HeaderCellView>(shared_from_this());
    MainLoop::post(weak, [](auto& self) { self.startSlideDownAnimationOnMainThread(); });
}

void HeaderCellView::startSlideDownAnimationOnMainThread() {
    SC_ASSERT_MAIN_THREAD();
    std::weak_ptr<HeaderCellView> weak = std::static_pointer_cast<HeaderCellView>(shared_from_this());
    auto title = titleLabel_;
    // The animation holds the title label itself but the header only weakly, so the end step is
    // skipped once the header has gone.
    UIView::animateWithDuration(
        0.5, 0.2, UIViewAnimationOptionCurveEaseIn | UIViewAnimationOptionAllowUserInteraction,
        [title] { title->setFrame(CGRectMake(kSectionMarginLeft, -68, 1024, 181)); },
        [weak](bool) {
            if (auto self = weak.lock()) self->slideDownAnimationDidStop();
        });
}

// Ratio 0 sets the title's x to 37 and passes the same ratio to the base class; the title keeps
// the y the animation gave it.
void HeaderCellView::slideDownAnimationDidStop() { updateLabelPositionWithScrollRatio(0); }
