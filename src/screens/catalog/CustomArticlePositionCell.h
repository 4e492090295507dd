#pragma once
#include <memory>
#include "platform/ui/UIButton.h"
#include "screens/common/CustomArticleCell.h"
#include "screens/common/SelectableListViewCell.h"

// The customer's drawn row of a position list (generic tables of article positions, favourites; the basket's
// and a shopping list's rows derive from it). The article row's layout with another price block, for one
// unit whatever the position's quantity:
//
//   plain   "<currency> <amount>" 14 black, right-aligned in (D + 61, c + 44, D, 20)
//   rebate  "<currency> <new>" red at c + 37, below it "<currency> <old>" black at c + 48, struck at c + 57
//           (3 points lower than the lines would sit flush, which let them touch the description and unit)
//   scale   the unit price the line's pieces are billed at (the step they reach) at c + 47, as many whole scale
//           steps as fit from that step on small and grey above it at c + 38
//
// Its button starts in mode 1 (the basket quantity of the position's line) and a tap goes to the cell
// delegate (the owning screen runs the picker), unless the stock is locked. It also carries a hidden
// selection button, made on the first content update and added to the cell itself, which the list screen
// shows in its selection modes. Main thread only.
class CustomArticlePositionCell : public CustomArticleCell, public SelectableListViewCell {
public:
    void updateContentView(platform::UIView& contentView) override;
    const std::shared_ptr<platform::UIButton>& selectionButton() const override { return selectionButton_; }
    void customizePickerButton(CustomPickerButton& button) override;
    void buttonTapped(platform::UIControl& sender) override;
    uint32_t priceMultiplier() const override;
    virtual bool showPrice() const { return true; }
    // The pieces of the position's line, as the basket bills them (its number, which counts pieces even where the
    // picker offers packs); 0 for an element that is no position or a line of none.
    static uint64_t linePieces(const AggregateObject& bound);
    // A row whose position marks an article rather than holding a line of it (a favourite, whose number is no
    // quantity anyone ordered): its scale price is the catalogue row's, what a piece costs at one quantity step,
    // not the price of the position's number of pieces (a screw sold in tens would show the base price of one).
    void setPricedAsCatalogueRow(bool catalogueRow) override { pricedAsCatalogueRow_ = catalogueRow; }

    std::string className() const override { return "CustomArticlePositionCell"; }

protected:
    void drawPriceBlock(platform::CGContext& context, const platform::CGRect& bounds, double c) override;
    // The tap goes to the delegate unless the stock is locked.
    void handTapToDelegate(platform::UIControl& sender);

private:
    std::shared_ptr<platform::UIButton> selectionButton_;
    bool pricedAsCatalogueRow_ = false;
};

// The basket's article rows: the position row as it is.
class CustomBasketArticlePositionCell : public CustomArticlePositionCell {
public:
    std::string className() const override { return "CustomBasketArticlePositionCell"; }
};
