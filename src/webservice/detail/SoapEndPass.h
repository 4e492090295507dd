// Ends a pass over a message table. No include guard.
#include "platform/xmlbinding/detail/XmlEndPass.h"
#undef SOAP_ENUM
#undef SOAP_CLASS
#undef SOAP_ATTR
#undef SOAP_ELEM
#undef SOAP_ATTR_ENUM
#undef SOAP_ELEM_ENUM
#undef SOAP_CHILD
#undef SOAP_LIST
#undef SOAP_VALUE_LIST
#undef SOAP_ENUM_LIST
#undef SOAP_METHODS
#undef SOAP_END
#undef SOAP_OPERATION
#undef SOAP_EMPTY_OPERATION
