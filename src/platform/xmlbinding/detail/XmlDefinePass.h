// Binding tables, pass 3 (in the .cpp of a table, after platform/xmlbinding/detail/XmlFieldBuilders.h): the
// enumeration tables and functions and the field table of each class.
#define XB_ENUM(E, ...)                                                                      \
    const ::platform::XmlEnumTable E##_table{#E, {__VA_ARGS__}};                              \
    int32_t E##FromString(std::string_view text) { return E##_table.fromString(text); }      \
    std::string E##ToString(int32_t code) { return E##_table.toString(code); }
// Opens a messageClass() definition that only XB_END closes. The field macros between them each
// expand to one list element with its own trailing comma, so table rows need no separators and the
// fields keep the row order. The static is built at the first call, and baseOf<B>() runs inside
// that, so a base class's table is complete before the derived one refers to it.
#define XB_CLASS(C, B, P, T)                                                                 \
    const ::platform::XmlClass& C::messageClass() {                                          \
        using Self [[maybe_unused]] = C;                                                     \
        static const ::platform::XmlClass cls{                                               \
            #C, P, T, ::platform::xmlbinding::baseOf<B>(),                                   \
            [] { return ::platform::XmlObjectPtr(std::make_shared<C>()); },                  \
            {
// One name gives both the key and the member: a row named id yields the key "id" and the member
// f_id. The Name argument is not used in this pass.
#define XB_ATTR(K, name, Name, xml)                                                                     \
    ::platform::xmlbinding::valueField<&Self::f_##name>(#name, xml, ::platform::XmlForm::Attribute,     \
                                                        ::platform::xmlkind::K::kind),
#define XB_ELEM(K, name, Name, xml)                                                                     \
    ::platform::xmlbinding::valueField<&Self::f_##name>(#name, xml, ::platform::XmlForm::Element,       \
                                                        ::platform::xmlkind::K::kind),
// The field keeps the address of E##_table, so that table must already be declared where the row
// stands.
#define XB_ATTR_ENUM(E, name, Name, xml) \
    ::platform::xmlbinding::enumField<&Self::f_##name>(#name, xml, ::platform::XmlForm::Attribute, &E##_table),
#define XB_ELEM_ENUM(E, name, Name, xml) \
    ::platform::xmlbinding::enumField<&Self::f_##name>(#name, xml, ::platform::XmlForm::Element, &E##_table),
#define XB_CHILD(T, name, Name, xml) ::platform::xmlbinding::childField<&Self::f_##name>(#name, xml),
#define XB_LIST(T, name, Name, xml) ::platform::xmlbinding::listField<&Self::f_##name>(#name, xml),
// Uses the same builder as single values. Only XmlForm::List tells a reader of the field that the
// member is a list.
#define XB_VALUE_LIST(K, name, Name, xml)                                                               \
    ::platform::xmlbinding::valueField<&Self::f_##name>(#name, xml, ::platform::XmlForm::List,          \
                                                        ::platform::xmlkind::K::kind),
#define XB_ENUM_LIST(E, name, Name, xml) \
    ::platform::xmlbinding::enumField<&Self::f_##name>(#name, xml, ::platform::XmlForm::List, &E##_table),
// Expands to nothing, so whatever a table declares through it adds no field here.
#define XB_METHODS(...)
// Self is the alias opened by XB_CLASS, so kXmlFamily and registerXmlFamily may be the class's own
// or inherited.
#define XB_END(C)                                          \
    }, Self::kXmlFamily, &Self::registerXmlFamily};        \
    return cls;                                            \
    }
