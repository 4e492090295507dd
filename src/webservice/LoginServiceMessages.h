#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "webservice/SoapMessage.h"
#include "webservice/TypesSchema.h"

// The message classes of LoginServiceMessages.def (the login service, namespace "urn:com/quorvane/xml"):
// typed fields with a getter, a setter "set" + Name; each reads itself with deserializeNode and writes itself
// with xmlNodeForDoc (SoapMessage).
namespace webservice {

#include "webservice/detail/SoapForwardPass.h"
#include "webservice/LoginServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"

#include "webservice/detail/SoapDeclarePass.h"
#include "webservice/LoginServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"

// Enters the four classes into the closed registry of message classes; LoginService calls it before its
// first binding exists. Entering them twice changes nothing.
void registerLoginServiceMessages();

}  // namespace webservice
