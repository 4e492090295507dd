// Message tables: the platform binding's define pass under the SOAP_* names. No include guard.
#include "platform/xmlbinding/detail/XmlDefinePass.h"
#include "webservice/detail/SoapTableNames.h"
