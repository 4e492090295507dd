// Message tables: the platform binding's register pass under the SOAP_* names. No include guard.
#include "platform/xmlbinding/detail/XmlRegisterPass.h"
#include "webservice/detail/SoapTableNames.h"
