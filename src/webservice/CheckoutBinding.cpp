/*
 * Defines the constants that the checkout binding, its factory and the order loader's failure
 * checks share, including both error domains.
 */
#include "webservice/CheckoutBinding.h"

namespace webservice {

const SoapServiceDescription kCheckoutServiceDescription = {
    "CheckoutService",
    kCheckoutServiceNamespace,
    "http://soap.example.invalid:80/orvo/CheckoutService/Checkout",
    10.0,
    "CheckoutBindingResponseHTTP",
    "CheckoutBindingResponseXML",
    "urn:com/quorvane/xml/orvo/",
};

}  // namespace webservice
