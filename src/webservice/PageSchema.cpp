/*
 * Expands the same PageSchema.def twice under different passes, first for the definitions, then as
 * the body of registerPageSchema.
 */
#include "webservice/PageSchema.h"
#include "webservice/detail/SoapFieldBuilders.h"

namespace webservice {

#include "webservice/detail/SoapDefinePass.h"
#include "webservice/PageSchema.def"
#include "webservice/detail/SoapEndPass.h"

void registerPageSchema() {
#include "webservice/detail/SoapRegisterPass.h"
#include "webservice/PageSchema.def"
#include "webservice/detail/SoapEndPass.h"
}

}  // namespace webservice
