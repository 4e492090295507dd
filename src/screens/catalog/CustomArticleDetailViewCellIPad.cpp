#include "screens/catalog/CustomArticleDetailViewCellIPad.h"
#include "model/AggregateArticle.h"
#include "screens/common/CustomPickerButton.h"

std::shared_ptr<ZDRPickerButton> CustomArticleDetailViewCellIPad::pickerButton() {
    if (button()) return button();
    auto made = CustomPickerButton::make(pickerButtonFrame(), services().store());
    made->setAggregateObject(article());
    made->setPickerButtonMode(PickerButtonMode::CatalogueArticle, article());
    return installPickerButton(made);
}
