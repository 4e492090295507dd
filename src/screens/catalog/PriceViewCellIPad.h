#pragma once
#include <memory>
#include "screens/catalog/PriceViewCell.h"

class ZDRGroupedTableViewCellBackground;

// The tablet's price row, used where the shop's "priceViewCellClassName" names it: a framed single-cell
// background in the catalogue's detail colours, no VAT remark, the title centred vertically 10 points from the
// left. Main thread only.
class PriceViewCellIPad : public PriceViewCell {
public:
    PriceViewCellIPad(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                      const std::string& reuseIdentifier = "");

    void layoutSubviews() override;
    const std::shared_ptr<ZDRGroupedTableViewCellBackground>& frameBackground() const { return background_; }
    std::string className() const override { return "PriceViewCellIPad"; }

private:
    std::shared_ptr<ZDRGroupedTableViewCellBackground> background_;
};
