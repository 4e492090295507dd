// Binding tables, pass 4 (inside a function body): enters every class into the closed registry.
#define XB_ENUM(E, ...)
#define XB_CLASS(C, B, P, T) ::platform::registerXmlClass(C::messageClass());
#define XB_ATTR(K, name, Name, xml)
#define XB_ELEM(K, name, Name, xml)
#define XB_ATTR_ENUM(E, name, Name, xml)
#define XB_ELEM_ENUM(E, name, Name, xml)
#define XB_CHILD(T, name, Name, xml)
#define XB_LIST(T, name, Name, xml)
#define XB_VALUE_LIST(K, name, Name, xml)
#define XB_ENUM_LIST(E, name, Name, xml)
#define XB_METHODS(...)
#define XB_END(C)
