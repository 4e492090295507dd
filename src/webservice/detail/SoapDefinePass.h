// Message tables, pass 3 (in the .cpp of a table): the enumeration tables and functions and the field
// table of each class.
// (the .cpp includes webservice/detail/SoapFieldBuilders.h before opening its namespace)
#define SOAP_ENUM(E, ...)                                                                    \
    const ::webservice::SoapEnumTable E##_table{#E, {__VA_ARGS__}};                           \
    int32_t E##FromString(std::string_view text) { return E##_table.fromString(text); }      \
    std::string E##ToString(int32_t code) { return E##_table.toString(code); }
#define SOAP_CLASS(C, B, P, T)                                                               \
    const ::webservice::SoapClass& C::messageClass() {                                       \
        using Self [[maybe_unused]] = C;                                                                    \
        static const ::webservice::SoapClass cls{                                            \
            #C, P, T, ::webservice::detail::baseOf<B>(),                                     \
            [] { return ::webservice::SoapMessagePtr(std::make_shared<C>()); },              \
            {
#define SOAP_ATTR(K, name, Name, xml)                                                         \
    ::webservice::detail::valueField<&Self::f_##name>(#name, xml, ::webservice::SoapForm::Attribute, \
                                                      ::webservice::soapkind::K::kind),
#define SOAP_ELEM(K, name, Name, xml)                                                         \
    ::webservice::detail::valueField<&Self::f_##name>(#name, xml, ::webservice::SoapForm::Element, \
                                                      ::webservice::soapkind::K::kind),
#define SOAP_ATTR_ENUM(E, name, Name, xml) \
    ::webservice::detail::enumField<&Self::f_##name>(#name, xml, ::webservice::SoapForm::Attribute, &E##_table),
#define SOAP_ELEM_ENUM(E, name, Name, xml) \
    ::webservice::detail::enumField<&Self::f_##name>(#name, xml, ::webservice::SoapForm::Element, &E##_table),
#define SOAP_CHILD(T, name, Name, xml) ::webservice::detail::childField<&Self::f_##name>(#name, xml),
#define SOAP_LIST(T, name, Name, xml) ::webservice::detail::listField<&Self::f_##name>(#name, xml),
#define SOAP_VALUE_LIST(K, name, Name, xml)                                                   \
    ::webservice::detail::valueField<&Self::f_##name>(#name, xml, ::webservice::SoapForm::List, \
                                                      ::webservice::soapkind::K::kind),
#define SOAP_ENUM_LIST(E, name, Name, xml) \
    ::webservice::detail::enumField<&Self::f_##name>(#name, xml, ::webservice::SoapForm::List, &E##_table),
#define SOAP_METHODS(...)
#define SOAP_END(C) \
    }};             \
    return cls;     \
    }
