// Service tables: the pass inside a binding class that makes its one call per operation entry: it creates
// the operation, starts it and returns it (SoapService.h). The message entries make nothing here. No include
// guard.
#include "webservice/detail/SoapMessagesIgnoredPass.h"
#define SOAP_OPERATION(B, name, Request, Reply)                                                            \
    std::shared_ptr<B##_##name> name##AsyncUsingParametersZDR(std::shared_ptr<Request> parameters,         \
                                                              Delegate delegate) {                         \
        return startCall<B##_##name>(std::move(delegate), std::move(parameters));                          \
    }
#define SOAP_EMPTY_OPERATION(B, name)                                                                      \
    std::shared_ptr<B##_##name> name##AsyncWithDelegate(Delegate delegate) {                               \
        return startCall<B##_##name>(std::move(delegate));                                                 \
    }
