/*
 * Expands one .def list twice, into the message classes' definitions and into their registration.
 */
#include "webservice/CheckoutServiceMessages.h"
#include "webservice/detail/SoapFieldBuilders.h"

namespace webservice {

#include "webservice/detail/SoapDefinePass.h"
#include "webservice/CheckoutServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"

// The .def is included again here, so it must carry no include guard.
void registerCheckoutServiceMessages() {
#include "webservice/detail/SoapRegisterPass.h"
#include "webservice/CheckoutServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"
}

}  // namespace webservice
