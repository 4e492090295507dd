// Message tables: the platform binding's forward pass under the SOAP_* names. No include guard.
#include "platform/xmlbinding/detail/XmlForwardPass.h"
#include "webservice/detail/SoapTableNames.h"
