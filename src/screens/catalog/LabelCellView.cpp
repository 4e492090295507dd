/*
 * Builds and places a header's subtitle and its background image. The constructor makes the label
 * and gives it its start position; the first layout pass adds the background, and each pass sizes
 * the label to its text. Scrolling changes only the label's x, which layout keeps, so the two can
 * come in either order.
 */
#include "screens/catalog/LabelCellView.h"
#include <cmath>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "platform/ui/UIImage.h"
#include "platform/ThreadChecker.h"

using namespace platform;

LabelCellView::LabelCellView(const CGRect& frame, std::optional<std::string> subSection, std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)), subTitleText_(std::move(subSection)) {
    setFrame(frame);
    subTitleLabel_ = subSectionLabelWithName(subTitleText_);
    addSubview(subTitleLabel_);
    // Called from the constructor, this runs the version of this class even if a subclass
    // overrides it.
    setupLabels();
}

std::shared_ptr<UILabel> LabelCellView::subSectionLabelWithName(const std::optional<std::string>& name) {
    config::ConfigLook look;
    auto label = std::make_shared<UILabel>();
    label->setBackgroundColor(look.colorOrDefault(config::kScopeShop, "groupedBackgroundColor"));
    label->setFont(look.fontOrDefault(config::kScopeShop, "subSectionFont"));
    label->setTextColor(look.colorOrDefault(config::kScopeShop, "subSectionFontColor"));
    label->setTextAlignment(NSTextAlignment::Left);
    if (name) label->setText(*name);
    return label;
}

void LabelCellView::setupLabels() {
    SC_ASSERT_MAIN_THREAD();
    subTitleLabel_->setText(subTitleText_.value_or(""));
    auto font = subTitleLabel_->font();
    // Moves the label up by the space between the top of the capitals and the font's ascender: a
    // cap height of 14 and an ascender of 19.5 give floor(−5.5) = −6. The width stays 0 until
    // fitSubTitle.
    double y = font ? std::floor(font->capHeight() - font->ascender()) : 0;
    subTitleLabel_->setFrame(CGRectMake(subSectionMarginLeft_, y, 0, subTitleLabel_->frame().size.height));
    if (backgroundImageView_) sendSubviewToBack(backgroundImageView_);
}

void LabelCellView::fitSubTitle() {
    CGRect f = subTitleLabel_->frame();
    subTitleLabel_->setFrame(CGRectMake(f.origin.x, f.origin.y, bounds().size.width, f.size.height));
    subTitleLabel_->sizeToFit();
    if (backgroundImageView_) sendSubviewToBack(backgroundImageView_);
}

void LabelCellView::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    if (!backgroundImageView_) {
        backgroundImageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, bounds().size.width, bounds().size.height));
        if (auto image = UIImage::imageNamed("label_bg")) backgroundImageView_->setImage(image->stretchableImageWithLeftCapWidth(1, 78));
        // The new view lands in front of the label, so fitSubTitle has to follow to send it to the
        // back.
        addSubview(backgroundImageView_);
    }
    fitSubTitle();
}

double LabelCellView::subTitleXForRatio(double ratio) const {
    double span = kSubSectionSlideTo - kSubSectionMarginLeft;
    // The span is 208. A ratio of 0.5 gives 42 + 104 = 146; −0.25 counts back from the other end,
    // 250 − 52 = 198. Ratios outside −1 to 1 are not clamped.
    return ratio >= 0 ? kSubSectionMarginLeft + ratio * span : kSubSectionSlideTo + ratio * span;
}

void LabelCellView::updateLabelPositionWithScrollRatio(double ratio) {
    SC_ASSERT_MAIN_THREAD();
    CGRect f = subTitleLabel_->frame();
    subTitleLabel_->setFrame(CGRectMake(subTitleXForRatio(ratio), f.origin.y, f.size.width, f.size.height));
}

void LabelCellView::touchesBegan(const UITouchSet&, const UIEvent*) {
    // The delegate is held weakly; once it is gone the touch has no effect.
    if (auto delegate = labelDelegate_.lock()) delegate->toggleThumbScrollbar();
}
