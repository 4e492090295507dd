// Message tables, pass 4 (inside a function body): enters every class into the closed registry.
#define SOAP_ENUM(E, ...)
#define SOAP_CLASS(C, B, P, T) ::webservice::registerSoapClass(C::messageClass());
#define SOAP_ATTR(K, name, Name, xml)
#define SOAP_ELEM(K, name, Name, xml)
#define SOAP_ATTR_ENUM(E, name, Name, xml)
#define SOAP_ELEM_ENUM(E, name, Name, xml)
#define SOAP_CHILD(T, name, Name, xml)
#define SOAP_LIST(T, name, Name, xml)
#define SOAP_VALUE_LIST(K, name, Name, xml)
#define SOAP_ENUM_LIST(E, name, Name, xml)
#define SOAP_METHODS(...)
#define SOAP_END(C)
