#pragma once
#include <cstdint>
#include <memory>
#include "platform/ui/UILabel.h"
#include "screens/catalog/CustomArticlePositionCell.h"

// A position row with a quantity label ("3x") for a screen that places the label itself (the cell never makes
// it). No list names this class today. Its basket quantity counts whole quantity steps. Main thread only.
class CustomQtyChangeArticlePositionCell : public CustomArticlePositionCell {
public:
    void setQtyLabel(std::shared_ptr<platform::UILabel> label) { qtyLabel_ = std::move(label); }
    const std::shared_ptr<platform::UILabel>& qtyLabel() const { return qtyLabel_; }
    // The basket's quantity of the position's line in whole steps (a step of 0 counts as 1).
    uint32_t basketQuantity() const;
    void updateContentView(platform::UIView& contentView) override;
    std::string className() const override { return "CustomQtyChangeArticlePositionCell"; }

private:
    std::shared_ptr<platform::UILabel> qtyLabel_;
};
