#pragma once
// Builders of the field tables; used only by the define pass of the message tables.
#include "platform/xmlbinding/detail/XmlFieldBuilders.h"
#include "webservice/SoapMessage.h"
