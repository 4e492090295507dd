#include "screens/checkout/CheckoutScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/checkout/BasketViewControllerIPad.h"
#include "screens/checkout/CheckoutChooserCellViewController.h"
#include "screens/checkout/CustomFullfillmentArticlePositionCell.h"
#include "screens/checkout/ZDRSinglePickerRollControllerIPhone.h"
#include "screens/checkout/ZDRSinglePickerRollControllerIpad.h"
#include "screens/checkout/ZDRSinglePickerRollControllerStrategy.h"
#include "screens/common/ZDRSinglePicker.h"

void registerCheckoutScreens() {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<ZDRSinglePickerRollControllerStrategy>();
    registry.add<ZDRSinglePickerRollControllerIPhone>();
    registry.add<ZDRSinglePickerRollControllerIpad>();
    // The checkout forms' chooser list, opened by chooser rows through "checkout/chooserCell".
    registry.add<CheckoutChooserCellViewController>();
    // "basket/detail", the basket tab; its tablet form only through the device-variant lookup.
    registry.add<BasketViewController, AccountListDetailController>();
    registry.add<BasketViewControllerIPad, BasketViewController>();
    // The fulfilment step's rows, named "FullfillmentArticlePositionCell" by its list.
    registry.add<CustomFullfillmentArticlePositionCell, CustomArticleCell>();
    // Every list, the article detail and the scanner reach the picker through common/.
    ZDRSinglePicker::setMaker([] { return std::static_pointer_cast<ZDRSinglePicker>(ZDRSinglePickerRollController::makeForDevice()); });
}
