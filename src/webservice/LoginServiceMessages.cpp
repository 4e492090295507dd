#include "webservice/LoginServiceMessages.h"
#include "webservice/detail/SoapFieldBuilders.h"

namespace webservice {

#include "webservice/detail/SoapDefinePass.h"
#include "webservice/LoginServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"

}  // namespace webservice
