#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "webservice/SoapMessage.h"
#include "webservice/TypesSchema.h"

// The message classes of CheckoutServiceMessages.def: one class per schema type with typed fields, getters, setters "set" +
// Name and, for lists, "add" + Name. Each reads itself with deserializeNode and writes itself with
// xmlNodeForDoc (SoapMessage).
namespace webservice {

#include "webservice/detail/SoapForwardPass.h"
#include "webservice/CheckoutServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"

#include "webservice/detail/SoapDeclarePass.h"
#include "webservice/CheckoutServiceMessages.def"
#include "webservice/detail/SoapEndPass.h"

}  // namespace webservice
