/*
 * Defines the constants LoginBinding::description() hands out.
 */
#include "webservice/LoginBinding.h"

namespace webservice {

// Filled by position: keep the order of SoapServiceDescription's fields.
const SoapServiceDescription kLoginServiceDescription = {
    "LoginService",
    kLoginServiceNamespace,
    "http://soap.example.invalid:80/mcommerce/LoginService/Login",
    60.0,
    "LoginBindingResponseHTTP",
    "LoginBindingResponseXML",
    "urn:com/quorvane/sync/",
};

}  // namespace webservice
