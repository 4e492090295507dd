#include "screens/checkout/CheckoutScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/checkout/BasketViewControllerIPad.h"
#include "screens/checkout/CheckoutAddressListViewController.h"
#include "screens/checkout/CustomCheckoutAddressDetailViewController.h"
#include "screens/checkout/CheckoutChooserCellViewController.h"
#include "screens/checkout/CheckoutConsignmentViewController.h"
#include "screens/checkout/CheckoutDateCellViewController.h"
#include "screens/checkout/CheckoutDateViewController.h"
#include "screens/checkout/CheckoutDeliveryMethodViewController.h"
#include "screens/checkout/CheckoutDeliveryViewController.h"
#include "screens/checkout/CheckoutFullfillmentViewController.h"
#include "screens/checkout/CheckoutPartDeliveryViewController.h"
#include "screens/checkout/CheckoutPaymentViewController.h"
#include "screens/checkout/CheckoutQuantityDifferenceViewController.h"
#include "screens/checkout/CheckoutRemarkViewController.h"
#include "screens/checkout/CheckoutSummaryViewController.h"
#include "screens/checkout/CustomCheckoutOrderAcknowledgeViewController.h"
#include "screens/checkout/CustomCheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutReductionViewController.h"
#include "screens/checkout/CustomLoginViewController.h"
#include "screens/checkout/CustomFullfillmentArticlePositionCell.h"
#include "screens/checkout/ZDRSinglePickerRollControllerIPhone.h"
#include "screens/checkout/ZDRSinglePickerRollControllerIpad.h"
#include "screens/checkout/ZDRSinglePickerRollControllerStrategy.h"
#include "screens/common/ZDRSinglePicker.h"
#include "shell/DelegateScreenServices.h"

void registerCheckoutScreens(platform::ClassRegistry& registry) {
    // What the checkout makes without a screen to hand it the services gets them here, at each launch: the
    // process-wide checkout (its model's host and its form steps) and the quantity picker for a caller that has
    // none to hand (the scanner).
    screenServiceFactories().checkoutServices = [](const ScreenServices& services) {
        if (auto processor = CheckoutProcessor::instance()) processor->setServices(services);
        ZDRSinglePicker::setMaker([services] {
            auto picker = ZDRSinglePickerRollController::makeForDevice();
            if (picker) picker->setServices(services);
            return std::static_pointer_cast<ZDRSinglePicker>(picker);
        });
    };
    registry.add<ZDRSinglePickerRollControllerStrategy>();
    registry.add<ZDRSinglePickerRollControllerIPhone>();
    registry.add<ZDRSinglePickerRollControllerIpad>();
    // The checkout forms' chooser list, opened by chooser rows through "checkout/chooserCell".
    registry.add<CheckoutChooserCellViewController>();
    // The date screen of the forms' date rows, opened through "checkout/dateCell".
    registry.add<CheckoutDateCellViewController>();
    // The checkout: the generic flow and the customer's, which takes its place, and the step screens they make
    // by name for their states.
    registry.add<CheckoutProcessor>();
    registry.add<CustomCheckoutProcessor, CheckoutProcessor>();
    registry.add<CustomLoginViewController, CheckoutStepViewController>();
    registry.add<CheckoutDeliveryMethodViewController, CheckoutStepViewController>();
    registry.add<CheckoutAddressListViewController, CheckoutStepViewController>();
    registry.add<CheckoutAddressDetailViewController, CheckoutStepViewController>();
    registry.add<CustomCheckoutAddressDetailViewController, CheckoutAddressDetailViewController>();
    registry.add<CheckoutPartDeliveryViewController, CheckoutStepViewController>();
    registry.add<CheckoutDateViewController, CheckoutStepViewController>();
    registry.add<CheckoutReductionViewController, CheckoutStepViewController>();
    registry.add<CustomCheckoutReductionViewController, CheckoutReductionViewController>();
    registry.add<CheckoutRemarkViewController, CheckoutStepViewController>();
    registry.add<CheckoutFullfillmentViewController, TableModelTableViewController>();
    // The late steps a customer's flow may add (no state of this flow shows them).
    registry.add<CheckoutConsignmentViewController, CheckoutStepViewController>();
    registry.add<CheckoutDeliveryViewController, CheckoutStepViewController>();
    registry.add<CheckoutPaymentViewController, CheckoutStepViewController>();
    registry.add<CheckoutQuantityDifferenceViewController, CheckoutStepViewController>();
    registry.add<CheckoutSummaryViewController, CheckoutStepViewController>();
    registry.add<CheckoutOrderAcknowledgeViewController, CheckoutStepViewController>();
    registry.add<CustomCheckoutOrderAcknowledgeViewController, CheckoutOrderAcknowledgeViewController>();
    // "basket/detail", the basket tab; its tablet form only through the device-variant lookup.
    registry.add<BasketViewController, AccountListDetailController>();
    registry.add<BasketViewControllerIPad, BasketViewController>();
    // The basket's checkout button starts the process-wide checkout, which also says why it cannot.
    BasketViewController::setCheckoutHooks(BasketCheckoutHooks{
        [] { if (auto processor = CheckoutProcessor::instance()) processor->positionRemovedFromBasketIndication(); },
        [] { if (auto processor = CheckoutProcessor::instance()) processor->emptyBasketError(); },
        [](std::shared_ptr<platform::UINavigationController> navigation) {
            if (auto processor = CheckoutProcessor::instance())
                processor->startWithTransitionType(CheckoutProcessor::kStartCheckout, std::move(navigation));
        }});
    // The fulfilment step's rows, named "FullfillmentArticlePositionCell" by its list.
    registry.add<CustomFullfillmentArticlePositionCell, CustomArticleCell>();
    // Every list, the article detail and the scanner reach the picker through common/; it has no services until
    // a launch hands them (above).
    ZDRSinglePicker::setMaker([] { return std::static_pointer_cast<ZDRSinglePicker>(ZDRSinglePickerRollController::makeForDevice()); });
}
