// The message tables of this library name their entries SOAP_*; they are the platform binding's XB_* entries.
// No include guard: every pass applies it again after the previous pass's end.
#define SOAP_ENUM XB_ENUM
#define SOAP_CLASS XB_CLASS
#define SOAP_ATTR XB_ATTR
#define SOAP_ELEM XB_ELEM
#define SOAP_ATTR_ENUM XB_ATTR_ENUM
#define SOAP_ELEM_ENUM XB_ELEM_ENUM
#define SOAP_CHILD XB_CHILD
#define SOAP_LIST XB_LIST
#define SOAP_VALUE_LIST XB_VALUE_LIST
#define SOAP_ENUM_LIST XB_ENUM_LIST
#define SOAP_METHODS XB_METHODS
#define SOAP_END XB_END
// The operations of a service table make nothing in the message passes (see SoapService.h).
#define SOAP_OPERATION(...)
#define SOAP_EMPTY_OPERATION(...)
