#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include "webservice/SoapBinding.h"

// What every service binding is made of, written once for all services. A service (the login service,
// LoginBinding.h; the checkout service, CheckoutBinding.h) is a binding class B that derives from
// SoapServiceBinding<B> and names its description; its operations are the SOAP_OPERATION and
// SOAP_EMPTY_OPERATION entries of its message table (LoginServiceMessages.def, CheckoutServiceMessages.def).
// From each entry the binding's header makes the operation class (B_name) and the binding's one call that
// creates it, starts it and returns it, so that the caller can keep it, recognise its end and cancel it:
//
//   SOAP_OPERATION(B, name, Request, Reply)  B_name; B::nameAsyncUsingParametersZDR(request, delegate).
//                                            The request message is the Body's one element, named after
//                                            the operation; the reply element is read with Reply's class.
//   SOAP_EMPTY_OPERATION(B, name)            B_name; B::nameAsyncWithDelegate(delegate). An empty Body;
//                                            the reply is examined for faults only.
//
// The SOAP action is the service's action prefix and the operation's name (SoapBindingOperation::soapAction).
// Every call is started on the main thread and reports its end there, to its delegate, held weakly.
namespace webservice {

template <class Binding>
class SoapServiceOperation;

// The result of one call of the service (SoapBindingResponse: body parts or an error).
template <class Binding>
class SoapServiceResponse : public SoapBindingResponse {};

// Who hears the end of a call of the service.
template <class Binding>
class SoapServiceResponseDelegate {
public:
    virtual ~SoapServiceResponseDelegate() = default;
    // The call has ended: the response holds its body parts or its error.
    virtual void operationCompletedWithResponse(const std::shared_ptr<SoapServiceOperation<Binding>>& operation,
                                                const std::shared_ptr<SoapServiceResponse<Binding>>& response) = 0;
};

// One call of the service; tells its delegate of its end, once, if the delegate is still there.
template <class Binding>
class SoapServiceOperation : public SoapBindingOperation {
public:
    using Response = SoapServiceResponse<Binding>;
    using ResponseDelegate = SoapServiceResponseDelegate<Binding>;

    SoapServiceOperation(std::shared_ptr<SoapBinding> binding, std::weak_ptr<ResponseDelegate> delegate)
        : SoapBindingOperation(std::move(binding)), delegate_(std::move(delegate)) {}
    std::shared_ptr<Binding> binding() const {
        return std::static_pointer_cast<Binding>(SoapBindingOperation::binding());
    }
    std::shared_ptr<Response> response() const {
        return std::static_pointer_cast<Response>(SoapBindingOperation::response());
    }
    std::shared_ptr<ResponseDelegate> delegate() const { return delegate_.lock(); }

protected:
    std::shared_ptr<SoapBindingResponse> makeResponse() const override { return std::make_shared<Response>(); }
    bool reportCompletion() override {
        auto delegate = delegate_.lock();
        if (!delegate) return false;
        delegate->operationCompletedWithResponse(std::static_pointer_cast<SoapServiceOperation>(shared_from_this()),
                                                 response());
        return true;
    }

private:
    std::weak_ptr<ResponseDelegate> delegate_;
};

// An operation that sends a Request message and reads a Reply message (SOAP_OPERATION).
template <class Binding, class Request, class Reply>
class SoapServiceCall : public SoapServiceOperation<Binding> {
public:
    SoapServiceCall(std::shared_ptr<SoapBinding> binding, std::weak_ptr<SoapServiceResponseDelegate<Binding>> delegate,
                    std::shared_ptr<Request> parameters)
        : SoapServiceOperation<Binding>(std::move(binding), std::move(delegate)), parameters_(std::move(parameters)) {}
    const std::shared_ptr<Request>& parameters() const { return parameters_; }

protected:
    SoapEnvelopeWriter::Elements bodyElements() const override { return {{this->operationName(), parameters_}}; }
    const char* replyElementName() const override { return Reply::messageClass().typeName.c_str(); }
    const SoapClass* replyClass() const override { return &Reply::messageClass(); }

private:
    std::shared_ptr<Request> parameters_;
};

// An operation without a message whose reply holds faults only (SOAP_EMPTY_OPERATION).
template <class Binding>
class SoapServiceEmptyCall : public SoapServiceOperation<Binding> {
public:
    SoapServiceEmptyCall(std::shared_ptr<SoapBinding> binding, std::weak_ptr<SoapServiceResponseDelegate<Binding>> delegate)
        : SoapServiceOperation<Binding>(std::move(binding), std::move(delegate)) {}

protected:
    SoapEnvelopeWriter::Elements bodyElements() const override { return {}; }
    const char* replyElementName() const override { return nullptr; }
    const SoapClass* replyClass() const override { return nullptr; }
};

// The binding of a service: Binding derives from SoapServiceBinding<Binding> and answers its description
// with a static description(). Owned through a shared_ptr (its operations hold it while they run).
template <class Binding>
class SoapServiceBinding : public SoapBinding {
public:
    using Delegate = std::weak_ptr<SoapServiceResponseDelegate<Binding>>;

    static std::shared_ptr<Binding> make() { return std::make_shared<Binding>(); }
    static std::shared_ptr<Binding> makeWithAddress(const std::string& address) {
        auto binding = make();
        binding->setAddress(address);
        return binding;
    }
    // Enters the service's namespace into the namespace table, once per process; every binding calls it.
    static void initialize() {
        static std::once_flag once;
        std::call_once(once, [] {
            const SoapServiceDescription& service = Binding::description();
            registerServiceNamespaces(service.serviceNamespace, service.servicePrefix);
        });
    }

protected:
    SoapServiceBinding() : SoapBinding(Binding::description()) { initialize(); }

    // Creates the operation, starts it (its request is sent at once) and returns it.
    template <class Call, class... Parameters>
    std::shared_ptr<Call> startCall(Delegate delegate, Parameters&&... parameters) {
        auto self = std::static_pointer_cast<SoapBinding>(shared_from_this());
        auto operation = std::make_shared<Call>(std::move(self), std::move(delegate), std::forward<Parameters>(parameters)...);
        operation->start();
        return operation;
    }
};

// The envelope writer of a service, one shared instance without state.
template <class Binding>
class SoapServiceEnvelope {
public:
    static const SoapServiceEnvelope& sharedInstance() {
        static const SoapServiceEnvelope instance;
        return instance;
    }
    std::string serializedFormUsingHeaderElements(const SoapEnvelopeWriter::Elements& headerElements,
                                                  const SoapEnvelopeWriter::Elements& bodyElements) const {
        return SoapEnvelopeWriter(Binding::description()).serializedFormUsingHeaderElements(headerElements, bodyElements);
    }
};

}  // namespace webservice
