/*
 * Decides which basket picture and which number a picker button shows, from its mode, its
 * aggregate and the basket. computeState comes first: it turns the mode into state_ and
 * basketQuantity_. iconNameFormat, basketQuantity and iconForStock read that result, so they
 * answer for the last computed state and not for a mode set since. iconForStock then weighs the
 * stock through compare and fills the name format with the key it chose.
 */
#include "screens/common/CustomPickerButton.h"
#include "foundation/ZDRFormat.h"
#include "model/AggregateObject.h"
#include "model/AggregateUtil.h"
#include "model/ModelServices.h"
#include "model/Position.h"
#include "model/RStock.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "screens/common/ListCellAggregate.h"

using namespace platform;

std::shared_ptr<CustomPickerButton> CustomPickerButton::make(const CGRect& frame, std::weak_ptr<ModelServices> store) {
    // The constructor is protected, so std::make_shared could not reach it. subscribe runs only
    // once a shared_ptr owns the button.
    std::shared_ptr<CustomPickerButton> button(new CustomPickerButton(frame));
    button->subscribe(std::move(store));
    return button;
}

CustomPickerButton::CustomPickerButton(const CGRect& frame) : ZDRPickerButton(frame) {
    titleLabel()->setFont(UIFont::boldSystemFontOfSize(14));
    setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
}

void CustomPickerButton::setPickerButtonMode(int32_t mode) {
    if (mode == mode_) return;
    mode_ = mode;
    updateBasketLabel();
}

void CustomPickerButton::setPickerButtonMode(int32_t mode, const std::shared_ptr<AggregateObject>& aggregate) {
    // Compared before the two writes below; after them the old mode and aggregate are gone and the
    // test would find no change.
    bool changed = mode != mode_ || aggregate != aggregateObject();
    mode_ = mode;
    setAggregateObject(aggregate);
    if (changed) updateBasketLabel();
}

uint32_t CustomPickerButton::quantityStep() {
    auto aggregate = aggregateObject();
    return aggregate ? listcell::quantityStep(*aggregate) : 1;
}

bool CustomPickerButton::compare(int32_t stock, int64_t quantity) {
    if (mode_ == PickerButtonMode::PositionRows) return stock >= quantity;
    // With a step of 10 and 20 held, 28 in stock fails (28 >= 30) and 30 passes. The sum is formed
    // in 64 bits, so a large quantity cannot wrap.
    return stock >= quantity + int64_t(quantityStep());
}

std::string CustomPickerButton::iconNameFormat() const {
    switch (state_) {
        case 0: return "qtycart_%@.png";
        case 1: return "cart_%@.png";
        case 2:
        case 3:
        case 4: return "qty_%@.png";
        default: return "%@";
    }
}

UIImagePtr CustomPickerButton::cartIconForKey(const std::string& key) const {
    return UIImage::imageNamed(formatWithObjects(iconNameFormat(), {key}));
}

uint32_t CustomPickerButton::positionNumber() const {
    auto aggregate = aggregateObject();
    auto position = aggregate ? listcell::position(*aggregate) : nullptr;
    return position ? position->number() : 0;
}

void CustomPickerButton::computeState() {
    SC_ASSERT_MAIN_THREAD();
    auto aggregate = aggregateObject();
    // Without an aggregate the last state, quantity and title insets stay as they are.
    if (!aggregate) return;
    auto services = store();
    auto basket = services ? services->basket() : nullptr;
    switch (mode_.load()) {
        case PickerButtonMode::PositionRows:
            basketQuantity_ = basket && aggregate->ident() ? basket->quantityForIdent(*aggregate->ident()) : 0;
            state_ = basketQuantity_ < 1 ? 1 : 0;
            break;
        case PickerButtonMode::ListDefault:
        case PickerButtonMode::ListDefaultReadOnly:
            basketQuantity_ = basket ? basket->quantityForAggregateObject(*aggregate) : 0;
            state_ = basketQuantity_ > 0 ? 0 : 2;
            break;
        case PickerButtonMode::CatalogueArticle:
        case PickerButtonMode::SearchArticle:
            basketQuantity_ = listcell::quantityInBasket(*aggregate);
            state_ = basketQuantity_ < 1 ? 1 : 0;
            break;
        // The modify modes leave basketQuantity_ alone, so computedBasketQuantity() may still tell
        // an earlier mode's number; basketQuantity() does not read it in states 3 and 4.
        case PickerButtonMode::ListModify: state_ = 3; break;
        case PickerButtonMode::ListModifyReadOnly: state_ = 4; break;
        default: break;  // an unknown mode keeps what was shown
    }
    // In state 0 the number sits in the upper half, above the cart.
    if (state_ == 0) setTitleEdgeInsets(UIEdgeInsetsMake(5, 0, bounds().size.height / 2, 0));
    else setTitleEdgeInsets(UIEdgeInsetsMake(0, 0, 0, 0));
}

uint32_t CustomPickerButton::basketQuantity() {
    switch (state_) {
        case 0:
        case 1: return basketQuantity_;
        case 2:
        case 3:
        case 4: return positionNumber();
        default: return 0;
    }
}

uint32_t CustomPickerButton::totalBasketQuantity() {
    // The picture weighs the stock, counted in pieces, against what is held: where the catalogue's and the
    // search's buttons count packs, the pieces those packs hold, or a third pack of ten with 28 in stock and two
    // packs held would look available.
    const bool packs = (mode_ == PickerButtonMode::CatalogueArticle || mode_ == PickerButtonMode::SearchArticle) &&
                       AggregateUtil::invisibleQtyStep();
    // The remaining modes weigh the number basketQuantity() gives, which in states 2 to 4 is the
    // position's own.
    if (mode_ != PickerButtonMode::PositionRows && !packs) return basketQuantity();
    auto aggregate = aggregateObject();
    auto services = store();
    auto basket = services ? services->basket() : nullptr;
    return aggregate && basket ? basket->quantityForAggregateObject(*aggregate) : 0;
}

UIImagePtr CustomPickerButton::iconForStock(const RStock* stock, int32_t, uint32_t quantity) {
    int32_t all = stock ? stock->stockForAllWarehouses() : 0;
    // A locked article's rows take no tap: a cart that looked available (no stock holds for no quantity) would
    // invite one that does nothing.
    const bool locked = stock && stock->isLocked();
    // Without a stock record the sum is 0: with nothing held, mode 1 finds that enough (0 >= 0),
    // while the other modes with a step of 1 do not. kNoValue is looked for in the low 16 bits
    // only, but compare gets the whole sum.
    bool available = !locked && (all & 0xFFFF) != RStock::kNoValue && compare(all, quantity);
    std::string key = available ? "in_stock" : "disabled";
    iconName_ = formatWithObjects(iconNameFormat(), {key});
    return cartIconForKey(key);
}
