// Message tables, pass 1: forward declarations of the classes. No include guard: used once per table.
#define SOAP_ENUM(E, ...)
#define SOAP_CLASS(C, B, P, T) class C;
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
