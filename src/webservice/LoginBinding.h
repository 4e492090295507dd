#pragma once
#include <memory>
#include <string>
#include "webservice/LoginServiceMessages.h"
#include "webservice/SoapService.h"

// The client of the shop's login service (SOAP 1.1, namespace "urn:com/quorvane/xml", prefix
// "LoginService"): login and logout, each one call of a LoginBinding. Time-out 60 s; HTTP errors in the
// domain "LoginBindingResponseHTTP", unreadable replies in "LoginBindingResponseXML". The exchange itself is
// SoapBinding's. The operations (LoginBinding_login, LoginBinding_logout) and the binding's calls are made
// from the operation entries of LoginServiceMessages.def (SoapService.h).
//
// Use: a loader makes a binding per call (LoginService::LoginBinding()), sets its address to the configured
// login URL, and starts the call on the main thread with loginAsyncUsingParametersZDR; the delegate (held
// weakly) hears the end once, on the main thread, unless the loader cancels the operation first.
namespace webservice {

extern const SoapServiceDescription kLoginServiceDescription;

class LoginBinding;
using LoginBindingResponse = SoapServiceResponse<LoginBinding>;
using LoginBindingResponseDelegate = SoapServiceResponseDelegate<LoginBinding>;
using LoginBindingOperation = SoapServiceOperation<LoginBinding>;
using LoginBinding_envelope = SoapServiceEnvelope<LoginBinding>;

#include "webservice/detail/SoapOperationClassPass.h"
#include "webservice/LoginServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"

class LoginBinding : public SoapServiceBinding<LoginBinding> {
public:
    static const SoapServiceDescription& description() { return kLoginServiceDescription; }

    // loginAsyncUsingParametersZDR and logoutAsyncUsingParametersZDR (message, delegate): each creates its
    // operation, starts it and returns it.
#include "webservice/detail/SoapOperationCallPass.h"
#include "webservice/LoginServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"
};

// The binding factory.
class LoginService {
public:
    // A new binding on the default address (which no request goes to: callers set the configured one).
    static std::shared_ptr<::webservice::LoginBinding> LoginBinding() {
        return ::webservice::LoginBinding::makeWithAddress(kLoginServiceDescription.defaultAddress);
    }
};

}  // namespace webservice
