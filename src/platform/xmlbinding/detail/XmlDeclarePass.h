// Binding tables, pass 2: the class definitions with typed fields and their accessors.
//
// A table (<Schema>.def) lists, in declaration order, bases before derived classes:
//   XB_ENUM(Enum, "TEXT1", "TEXT2", ...)           an enumeration (codes 1, 2, ... ; 0 = not set), with the
//                                                  functions EnumFromString / EnumToString and Enum_table
//   XB_CLASS(Class, Base, "prefix", "TypeName")    Base is the family's root class for a base type
//     XB_ATTR(Kind, field, Field, "xml")           attribute of a base kind (String, Binary, Int, Long, Short,
//                                                  UnsignedShort, Byte, UnsignedByte, Float, Double, Boolean, Date)
//     XB_ELEM(Kind, field, Field, "xml")           child element holding a base value
//     XB_ATTR_ENUM / XB_ELEM_ENUM(Enum, field, Field, "xml")
//     XB_CHILD(Class2, field, Field, "xml")        nested object (Class2 or a class derived from it)
//     XB_LIST(Class2, field, Field, "xml")         one child element per entry
//     XB_VALUE_LIST(Kind, ...) / XB_ENUM_LIST(Enum, ...)   lists of base values or enumeration codes
//     XB_METHODS(declarations)                     further members, defined beside the table
//   XB_END(Class)
// A class gets a getter `field()`, a setter `setField()`, for lists `addField()` (null entries ignored), and
// `deserializeNode`. The header of a table runs the forward and declare passes inside the library's
// namespace, its .cpp the define pass (field tables) and the register pass (inside the family's registration
// function). The family's root class (derived from platform::XmlObject) declares
//   static constexpr const char* kXmlFamily = "...";  static void registerXmlFamily();
// No include guard.
#define XB_ENUM(E, ...)                                           \
    extern const ::platform::XmlEnumTable E##_table;              \
    int32_t E##FromString(std::string_view text);                 \
    std::string E##ToString(int32_t code);
#define XB_CLASS(C, B, P, T)                                                                            \
    class C : public B {                                                                                \
    public:                                                                                             \
        static const ::platform::XmlClass& messageClass();                                              \
        const ::platform::XmlClass& xmlClass() const override { return messageClass(); }                \
        static std::shared_ptr<C> deserializeNode(const _xmlNode* node, ::platform::ErrorPtr* error = nullptr, \
                                                  ::platform::XmlReadNotes* notes = nullptr) {          \
            return std::static_pointer_cast<C>(::platform::readXmlObject(messageClass(), node, error, notes)); \
        }
#define XB_VALUE_FIELD_(K, name, Name)                                                                  \
    private:                                                                                            \
        std::optional<::platform::xmlkind::K::Type> f_##name;                                           \
    public:                                                                                             \
        const std::optional<::platform::xmlkind::K::Type>& name() const { return f_##name; }            \
        void set##Name(std::optional<::platform::xmlkind::K::Type> v) { f_##name = std::move(v); }
#define XB_ATTR(K, name, Name, xml) XB_VALUE_FIELD_(K, name, Name)
#define XB_ELEM(K, name, Name, xml) XB_VALUE_FIELD_(K, name, Name)
#define XB_ENUM_FIELD_(name, Name)                                \
    private:                                                      \
        int32_t f_##name = 0;                                     \
    public:                                                       \
        int32_t name() const { return f_##name; }                 \
        void set##Name(int32_t v) { f_##name = v; }
#define XB_ATTR_ENUM(E, name, Name, xml) XB_ENUM_FIELD_(name, Name)
#define XB_ELEM_ENUM(E, name, Name, xml) XB_ENUM_FIELD_(name, Name)
#define XB_CHILD(T, name, Name, xml)                                              \
    private:                                                                      \
        std::shared_ptr<T> f_##name;                                              \
    public:                                                                       \
        const std::shared_ptr<T>& name() const { return f_##name; }               \
        void set##Name(std::shared_ptr<T> v) { f_##name = std::move(v); }
#define XB_LIST(T, name, Name, xml)                                                        \
    private:                                                                               \
        std::vector<std::shared_ptr<T>> f_##name;                                          \
    public:                                                                                \
        const std::vector<std::shared_ptr<T>>& name() const { return f_##name; }           \
        std::vector<std::shared_ptr<T>>& name() { return f_##name; }                       \
        void add##Name(std::shared_ptr<T> v) {                                             \
            if (v) f_##name.push_back(std::move(v));                                       \
        }
#define XB_VALUE_LIST(K, name, Name, xml)                                                          \
    private:                                                                                       \
        std::vector<::platform::xmlkind::K::Type> f_##name;                                        \
    public:                                                                                        \
        const std::vector<::platform::xmlkind::K::Type>& name() const { return f_##name; }         \
        std::vector<::platform::xmlkind::K::Type>& name() { return f_##name; }                     \
        void add##Name(::platform::xmlkind::K::Type v) { f_##name.push_back(std::move(v)); }
#define XB_ENUM_LIST(E, name, Name, xml)                                   \
    private:                                                               \
        std::vector<int32_t> f_##name;                                     \
    public:                                                                \
        const std::vector<int32_t>& name() const { return f_##name; }      \
        std::vector<int32_t>& name() { return f_##name; }                  \
        void add##Name(int32_t code) { f_##name.push_back(code); }
#define XB_METHODS(...) \
    public:             \
        __VA_ARGS__
#define XB_END(C) \
    };
