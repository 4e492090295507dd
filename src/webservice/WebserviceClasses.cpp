/*
 * Runs the namespace and schema registrations as one block that completes once per process.
 */
#include "webservice/WebserviceClasses.h"
#include <mutex>
#include "webservice/SoapMessage.h"

namespace webservice {

// Defined by the message tables: they enter their classes.
void registerCommonSchema();
void registerPageSchema();
void registerTypesSchema();
void registerCheckoutServiceMessages();

void registerWebserviceClasses() {
    static std::once_flag once;
    // Concurrent callers wait until the block is done; if it throws, the next call repeats it from
    // the start.
    std::call_once(once, [] {
        registerServiceNamespaces(kCheckoutServiceNamespace, "CheckoutService");
        registerCommonSchema();
        registerPageSchema();
        registerTypesSchema();
        registerCheckoutServiceMessages();
    });
}

}  // namespace webservice
