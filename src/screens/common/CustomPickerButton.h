#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include "screens/common/ZDRPickerButton.h"

// The customer's basket button, made by every drawn list cell: a mode says who owns it, and the mode with the
// quantities gives one of five picture states, each a bundle picture named by a format filled with
// "in_stock" or "disabled".
//
//   mode  owner                                   quantity Q                         state
//   1     position rows (the initial mode)        basket quantity of the ident       1 when Q < 1, else 0
//   2     list rows, default                      basket quantity of the aggregate   0 when Q > 0, else 2
//   3     list rows, default of a read-only list  as 2                               as 2
//   4     catalogue article rows                  the aggregate's quantityInBasket   as 1
//   5     list rows, modify                       unchanged                          3
//   6     list rows, modify of a read-only list   unchanged                          4
//   7     search article rows                     as 4                               as 1
//
//   state 0 "qtycart_%@.png" (Q in the upper half), 1 "cart_%@.png" (Q), 2 to 4 "qty_%@.png" (the position's
//   own quantity; state 2 hides it for a locked article). A locked article's picture is the "disabled" one in
//   every state: its rows take no tap. The picture is "in_stock" when the stock (pieces) holds what is in the
//   basket and one step more; where modes 4 and 7 count packs, what is in the basket is weighed in pieces too.
//
// The state is computed on the main thread right before the picture and title are set (see ZDRPickerButton).
// Main thread only, like the generic button.
// The button's modes, by owner (the table above).
struct PickerButtonMode {
    enum : int32_t {
        PositionRows = 1,
        ListDefault = 2,
        ListDefaultReadOnly = 3,
        CatalogueArticle = 4,
        ListModify = 5,
        ListModifyReadOnly = 6,
        SearchArticle = 7
    };
};

class CustomPickerButton : public ZDRPickerButton {
public:
    static std::shared_ptr<CustomPickerButton> make(const platform::CGRect& frame, std::weak_ptr<ModelServices> store = {});

    // A different mode is kept and the button refreshed.
    void setPickerButtonMode(int32_t mode);
    // Keeps the mode and binds the aggregate, then refreshes once more when either changed.
    void setPickerButtonMode(int32_t mode, const std::shared_ptr<AggregateObject>& aggregate);
    int32_t pickerButtonMode() const { return mode_; }
    // The state and quantity of the last refresh.
    int32_t state() const { return state_; }
    uint32_t computedBasketQuantity() const { return basketQuantity_; }
    // The bundle picture name of the last refresh ("cart_in_stock.png").
    const std::string& iconName() const { return iconName_; }

    // The article's quantity step, 1 without an article.
    uint32_t quantityStep();
    // Enough stock: mode 1 for the quantity itself, the other modes for one step more.
    bool compare(int32_t stock, int64_t quantity);
    // The picture name format of the current state.
    std::string iconNameFormat() const;
    platform::UIImagePtr cartIconForKey(const std::string& key) const;

    uint32_t basketQuantity() override;
    uint32_t totalBasketQuantity() override;
    bool hideQuantityWhenLocked() const override { return state_ == 2; }
    platform::UIImagePtr iconForStock(const RStock* stock, int32_t warehouse, uint32_t quantity) override;

    std::string className() const override { return "CustomPickerButton"; }

protected:
    explicit CustomPickerButton(const platform::CGRect& frame);
    void computeState() override;

private:
    // The position's own quantity, shown in the states of the list modes.
    uint32_t positionNumber() const;

    std::atomic<int32_t> mode_{PickerButtonMode::PositionRows};
    int32_t state_ = 1;
    uint32_t basketQuantity_ = 0;
    std::string iconName_;
};
