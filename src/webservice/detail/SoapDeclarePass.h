// Message tables: the platform binding's declare pass under the SOAP_* names. No include guard.
#include "platform/xmlbinding/detail/XmlDeclarePass.h"
#include "webservice/detail/SoapTableNames.h"
