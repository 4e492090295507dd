/*
 * Reads the bound aggregate afresh on each call, for the basket's amount of its ident in whole
 * quantity steps and for the position's number, which goes to a label the cell may not have been
 * given.
 */
#include "screens/catalog/CustomQtyChangeArticlePositionCell.h"
#include "model/AggregateObject.h"
#include "model/Basket.h"
#include "model/ModelServices.h"
#include "model/Position.h"
#include "screens/common/ListCellAggregate.h"
#include "platform/ThreadChecker.h"

uint32_t CustomQtyChangeArticlePositionCell::basketQuantity() const {
    SC_ASSERT_MAIN_THREAD();
    auto bound = aggregate();
    auto store = services().store();
    auto basket = store ? store->basket() : nullptr;
    if (!bound || !basket || !bound->ident()) return 0;
    // Integer division drops a started step: 7 in the basket with a step of 3 gives 2.
    return basket->quantityForIdent(*bound->ident()) / listcell::quantityStep(*bound);
}

void CustomQtyChangeArticlePositionCell::updateContentView(platform::UIView& contentView) {
    CustomArticlePositionCell::updateContentView(contentView);
    if (!qtyLabel_) return;
    auto bound = aggregate();
    auto position = bound ? listcell::position(*bound) : nullptr;
    uint32_t number = position ? position->number() : 0;
    // Without a position, or with number 0, the text is cleared so that an earlier row's count
    // does not linger.
    qtyLabel_->setText(number >= 1 ? std::to_string(number) + "x" : std::string());
}
