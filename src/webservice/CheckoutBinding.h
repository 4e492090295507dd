#pragma once
#include <memory>
#include <string>
#include "webservice/CheckoutServiceMessages.h"
#include "webservice/SoapService.h"

// The client of the shop's checkout service (SOAP 1.1, namespace "urn:com/quorvane/xml/orvo", prefix
// "CheckoutService"): getDeliveryInformation, getSummary, placeOrder and ping, each one call of a
// CheckoutBinding. Time-out 10 s; HTTP errors in the domain "CheckoutBindingResponseHTTP", unreadable replies
// in "CheckoutBindingResponseXML". The exchange itself is SoapBinding's; the reply of ping holds faults only.
// The operations (CheckoutBinding_getSummary, …) and the binding's calls are made from the operation entries
// of CheckoutServiceMessages.def (SoapService.h).
//
// Use: a loader makes a binding per call (CheckoutService::CheckoutBinding()), sets its address to the
// configured checkout URL, and starts the call on the main thread with the ...AsyncUsingParametersZDR call;
// the delegate (held weakly) hears the end once, on the main thread, unless the loader cancels first.
namespace webservice {

extern const SoapServiceDescription kCheckoutServiceDescription;

class CheckoutBinding;
using CheckoutBindingResponse = SoapServiceResponse<CheckoutBinding>;
using CheckoutBindingResponseDelegate = SoapServiceResponseDelegate<CheckoutBinding>;
using CheckoutBindingOperation = SoapServiceOperation<CheckoutBinding>;
using CheckoutBinding_envelope = SoapServiceEnvelope<CheckoutBinding>;

#include "webservice/detail/SoapOperationClassPass.h"
#include "webservice/CheckoutServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"

class CheckoutBinding : public SoapServiceBinding<CheckoutBinding> {
public:
    static const SoapServiceDescription& description() { return kCheckoutServiceDescription; }

    // getDeliveryInformationAsyncUsingParametersZDR, getSummaryAsyncUsingParametersZDR,
    // placeOrderAsyncUsingParametersZDR (message, delegate) and pingAsyncWithDelegate (delegate): each creates
    // its operation, starts it and returns it.
#include "webservice/detail/SoapOperationCallPass.h"
#include "webservice/CheckoutServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"
};

// The binding factory.
class CheckoutService {
public:
    // A new binding on the default address (which no request goes to: callers set the configured one).
    static std::shared_ptr<::webservice::CheckoutBinding> CheckoutBinding() {
        return ::webservice::CheckoutBinding::makeWithAddress(kCheckoutServiceDescription.defaultAddress);
    }
};

}  // namespace webservice
