/*
 * Creates two labels that share their colours and differ in font and wrapping, and adds them to a
 * view.
 */
#include "screens/catalog/PageTextLabels.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

PageTextLabels PageTextLabels::addTo(UIView& view) {
    auto color = detaillook::colorOr(detaillook::kCatalog, "articleDetailTextcolor", UIColor::blackColor());
    auto background = detaillook::colorOr(detaillook::kCatalog, "articleDetailBackground", UIColor::whiteColor());
    PageTextLabels labels{std::make_shared<UILabel>(), std::make_shared<UILabel>()};
    labels.title->setFont(detaillook::previewTitleFont());
    labels.text->setFont(detaillook::previewFont());
    // 0 lifts the limit on lines; the title keeps the label's default. The frames are left to the
    // caller.
    labels.text->setNumberOfLines(0);
    labels.text->setLineBreakMode(NSLineBreakMode::WordWrap);
    for (const auto& label : {labels.title, labels.text}) {
        label->setTextColor(color);
        label->setBackgroundColor(background);
        view.addSubview(label);
    }
    return labels;
}
