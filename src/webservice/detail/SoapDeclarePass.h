// Message tables, pass 2: the class definitions with typed fields and their accessors: a getter named like
// the field, a setter "set" + Name; list fields have the getter and "add" + Name.
#define SOAP_ENUM(E, ...)                                         \
    extern const ::webservice::SoapEnumTable E##_table;           \
    int32_t E##FromString(std::string_view text);                 \
    std::string E##ToString(int32_t code);
#define SOAP_CLASS(C, B, P, T)                                                                          \
    class C : public B {                                                                                \
    public:                                                                                             \
        static const ::webservice::SoapClass& messageClass();                                          \
        const ::webservice::SoapClass& soapClass() const override { return messageClass(); }           \
        static std::shared_ptr<C> deserializeNode(const _xmlNode* node,                                 \
                                                  ::platform::ErrorPtr* error = nullptr) {              \
            return std::static_pointer_cast<C>(::webservice::deserializeMessage(messageClass(), node, error)); \
        }
#define SOAP_VALUE_FIELD_(K, name, Name)                                                                \
    private:                                                                                            \
        std::optional<::webservice::soapkind::K::Type> f_##name;                                        \
    public:                                                                                             \
        const std::optional<::webservice::soapkind::K::Type>& name() const { return f_##name; }         \
        void set##Name(std::optional<::webservice::soapkind::K::Type> v) { f_##name = std::move(v); }
#define SOAP_ATTR(K, name, Name, xml) SOAP_VALUE_FIELD_(K, name, Name)
#define SOAP_ELEM(K, name, Name, xml) SOAP_VALUE_FIELD_(K, name, Name)
#define SOAP_ENUM_FIELD_(name, Name)                              \
    private:                                                      \
        int32_t f_##name = 0;                                     \
    public:                                                       \
        int32_t name() const { return f_##name; }                 \
        void set##Name(int32_t v) { f_##name = v; }
#define SOAP_ATTR_ENUM(E, name, Name, xml) SOAP_ENUM_FIELD_(name, Name)
#define SOAP_ELEM_ENUM(E, name, Name, xml) SOAP_ENUM_FIELD_(name, Name)
#define SOAP_CHILD(T, name, Name, xml)                                            \
    private:                                                                      \
        std::shared_ptr<T> f_##name;                                              \
    public:                                                                       \
        const std::shared_ptr<T>& name() const { return f_##name; }               \
        void set##Name(std::shared_ptr<T> v) { f_##name = std::move(v); }
#define SOAP_LIST(T, name, Name, xml)                                                      \
    private:                                                                               \
        std::vector<std::shared_ptr<T>> f_##name;                                          \
    public:                                                                                \
        const std::vector<std::shared_ptr<T>>& name() const { return f_##name; }           \
        std::vector<std::shared_ptr<T>>& name() { return f_##name; }                       \
        void add##Name(std::shared_ptr<T> v) {                                             \
            if (v) f_##name.push_back(std::move(v));                                       \
        }
#define SOAP_VALUE_LIST(K, name, Name, xml)                                                        \
    private:                                                                                       \
        std::vector<::webservice::soapkind::K::Type> f_##name;                                     \
    public:                                                                                        \
        const std::vector<::webservice::soapkind::K::Type>& name() const { return f_##name; }      \
        std::vector<::webservice::soapkind::K::Type>& name() { return f_##name; }                  \
        void add##Name(::webservice::soapkind::K::Type v) { f_##name.push_back(std::move(v)); }
#define SOAP_ENUM_LIST(E, name, Name, xml)                                 \
    private:                                                               \
        std::vector<int32_t> f_##name;                                     \
    public:                                                                \
        const std::vector<int32_t>& name() const { return f_##name; }      \
        std::vector<int32_t>& name() { return f_##name; }                  \
        void add##Name(int32_t code) { f_##name.push_back(code); }
#define SOAP_METHODS(...) \
    public:               \
        __VA_ARGS__
#define SOAP_END(C) \
    };
