#pragma once
#include "platform/ui/UIImageView.h"
#include "screens/catalog/HeaderCellView.h"

// The section header of an article section of the swipe grid: the header over the bundle image
// "MainBG_TopGradientAdd.png" (93 points high) and a tiled band "PDe_BG_01_Tile_2.png" behind everything, with
// the subtitle at (42, 24). Main thread only.
class ArticleHeaderCellView : public HeaderCellView {
public:
    ArticleHeaderCellView(const platform::CGRect& frame, std::optional<std::string> section,
                          std::optional<std::string> subSection, bool animated);
    void layoutSubviews() override;
    void setupLabels() override;
    std::string className() const override { return "ArticleHeaderCellView"; }

private:
    std::shared_ptr<platform::UIImageView> bgImageView_;
};
