#include "webservice/WebserviceClasses.h"
#include "webservice/SoapMessage.h"

namespace webservice {

void registerWebserviceClasses() {
    ensureSoapNamespaces();
    (void)allSoapClasses();  // the first look-up enters every schema's classes
}

}  // namespace webservice
