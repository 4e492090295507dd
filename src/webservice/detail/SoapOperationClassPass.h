// Service tables: the operation pass that makes one class per SOAP_OPERATION / SOAP_EMPTY_OPERATION entry
// (SoapService.h); the message entries make nothing here. No include guard.
#include "webservice/detail/SoapMessagesIgnoredPass.h"
#define SOAP_OPERATION(B, name, Request, Reply)                                    \
    class B##_##name final : public SoapServiceCall<B, Request, Reply> {          \
    public:                                                                       \
        using SoapServiceCall<B, Request, Reply>::SoapServiceCall;                \
        std::string operationName() const override { return #name; }              \
    };
#define SOAP_EMPTY_OPERATION(B, name)                                             \
    class B##_##name final : public SoapServiceEmptyCall<B> {                     \
    public:                                                                       \
        using SoapServiceEmptyCall<B>::SoapServiceEmptyCall;                      \
        std::string operationName() const override { return #name; }              \
    };
