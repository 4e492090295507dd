/*
 * Turns the common schema's .def list into type definitions and a registration function.
 */
#include "webservice/CommonSchema.h"
#include "webservice/detail/SoapFieldBuilders.h"

namespace webservice {

#include "webservice/detail/SoapDefinePass.h"
#include "webservice/CommonSchema.def"
#include "webservice/detail/SoapEndPass.h"

// An entry added to the .def reaches this body without an edit here.
void registerCommonSchema() {
#include "webservice/detail/SoapRegisterPass.h"
#include "webservice/CommonSchema.def"
#include "webservice/detail/SoapEndPass.h"
}

}  // namespace webservice
