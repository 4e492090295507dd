#include "screens/checkout/CheckoutScreens.h"

void registerCheckoutScreens() {}
