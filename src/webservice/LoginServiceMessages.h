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
// with xmlNodeForDoc (SoapMessage). They are not entered into the closed registry of message classes: that
// registry serves xsi:type in replies, and no reply names a login message by xsi:type; the login binding reads
// its reply element with its class directly.
namespace webservice {

#include "webservice/detail/SoapForwardPass.h"
#include "webservice/LoginServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"

#include "webservice/detail/SoapDeclarePass.h"
#include "webservice/LoginServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"

}  // namespace webservice
