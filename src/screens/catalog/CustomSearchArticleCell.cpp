/*
 * Sets the picker button's mode and hands taps to the cell's delegate; a tap is dropped when no
 * aggregate is bound, its stock is locked or no delegate is set.
 */
#include "screens/catalog/CustomSearchArticleCell.h"
#include "model/AggregateObject.h"
#include "screens/common/CustomPickerButton.h"
#include "screens/common/ListCellAggregate.h"

void CustomSearchArticleCell::customizePickerButton(CustomPickerButton& button) {
    button.setPickerButtonMode(PickerButtonMode::SearchArticle);
}

void CustomSearchArticleCell::buttonTapped(platform::UIControl& sender) {
    auto bound = aggregate();
    if (!bound || listcell::stockIsLocked(*bound)) return;
    if (auto handler = delegate()) handler->actionOccurredForCell(*this, &sender);
}
