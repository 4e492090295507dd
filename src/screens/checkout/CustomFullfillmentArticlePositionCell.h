#pragma once
#include <cstdint>
#include "screens/common/CustomArticleCell.h"
#include "screens/common/FullfillmentPositionCell.h"

// The fulfilment step's row, for each position of the summary with the date it will be delivered: the
// article row's columns without a basket button, the ordered quantity on the "qty_in_stock.png" picture at the
// right edge, and the price as the basket's row shows it (the price of one unit: for a scale price the one the
// whole order line is billed at, with the steps from there on; none for a user whose prices are hidden). The background stripes by zebraIndex (the row's group)
// instead of the row; a list sorted by article draws its separator in the stripe's colour ((221, 235, 237) on
// odd groups, white on even ones), any other list in grey (181, 181, 181). The quantity is drawn whatever the article:
// a line whose article the catalogue no longer holds shows it beside the "article_gone_from_catalogue" note (in
// the name's place, with the placeholder picture), so the step never hides a line the shop will deliver.
// Main thread only.
class CustomFullfillmentArticlePositionCell : public CustomArticleCell, public FullfillmentPositionCell {
public:
    bool isSortedByArticleId() const override { return sortedByArticleId_; }
    void setIsSortedByArticleId(bool sorted) override { sortedByArticleId_ = sorted; }
    uint32_t zebraIndex() const override { return zebraIndex_; }
    void setZebraIndex(uint32_t index) override { zebraIndex_ = index; }
    // The quantity of the whole order line this row delivers a part of (0: the row's own quantity): a scale
    // price is billed by the step the line reaches, whatever part of it comes on the row's day.
    void setLineNumber(uint32_t number) { lineNumber_ = number; }

    void drawCellBackground(platform::CGContext& context, const platform::CGRect& bounds, uint32_t rowIndex,
                            bool highlighted) override;
    void drawStaticCellContent(platform::CGContext& context, const platform::CGRect& bounds) override;
    // No controls.
    void updateContentView(platform::UIView& contentView) override;
    void buttonTapped(platform::UIControl&) override {}

    std::string className() const override { return "CustomFullfillmentArticlePositionCell"; }

private:
    void drawPlanPrice(platform::CGContext& context, AggregateObject& bound, double c, double H);

    bool sortedByArticleId_ = false;
    uint32_t zebraIndex_ = 0;
    uint32_t lineNumber_ = 0;
};
