#pragma once
#include <memory>
#include <string>
#include "webservice/CheckoutServiceMessages.h"
#include "webservice/SoapBinding.h"

// The client of the shop's checkout service (SOAP 1.1, namespace "urn:com/quorvane/xml/orvo", prefix
// "CheckoutService"): getDeliveryInformation, getSummary, placeOrder and ping, each one call of a
// CheckoutBinding. Time-out 10 s; HTTP errors in the domain "CheckoutBindingResponseHTTP", unreadable replies
// in "CheckoutBindingResponseXML". The exchange itself is SoapBinding's; the reply of ping holds faults only.
//
// Use: a loader makes a binding per call (CheckoutService::CheckoutBinding()), sets its address to the
// configured checkout URL, and starts the call on the main thread with the ...AsyncUsingParametersZDR call;
// the delegate (held weakly) hears the end once, on the main thread, unless the loader cancels first.
namespace webservice {

extern const SoapServiceDescription kCheckoutServiceDescription;

class CheckoutBinding;
class CheckoutBindingOperation;
class CheckoutBinding_getDeliveryInformation;
class CheckoutBinding_getSummary;
class CheckoutBinding_placeOrder;
class CheckoutBinding_ping;

class CheckoutBindingResponse : public SoapBindingResponse {};

class CheckoutBindingResponseDelegate {
public:
    virtual ~CheckoutBindingResponseDelegate() = default;
    // The call has ended: the response holds its body parts or its error.
    virtual void operationCompletedWithResponse(const std::shared_ptr<CheckoutBindingOperation>& operation,
                                                const std::shared_ptr<CheckoutBindingResponse>& response) = 0;
};

// Class-level set-up and the binding factory.
class CheckoutService {
public:
    // Enters the service's namespaces into the namespace table; once per process, before the first binding.
    static void initialize();
    // A new binding on the default address (which no request goes to: callers set the configured one).
    static std::shared_ptr<::webservice::CheckoutBinding> CheckoutBinding();
};

class CheckoutBinding : public SoapBinding, public CheckoutBindingResponseDelegate {
public:
    using Delegate = std::weak_ptr<CheckoutBindingResponseDelegate>;
    // Owned through a shared_ptr: use make.
    CheckoutBinding();
    static std::shared_ptr<CheckoutBinding> make();
    static std::shared_ptr<CheckoutBinding> makeWithAddress(const std::string& address);

    // Create the operation, start it and return it so that the caller can keep and cancel it.
    std::shared_ptr<CheckoutBinding_getDeliveryInformation> getDeliveryInformationAsyncUsingParametersZDR(
        std::shared_ptr<CheckoutService_getDeliveryInformation> parameters, Delegate delegate);
    std::shared_ptr<CheckoutBinding_getSummary> getSummaryAsyncUsingParametersZDR(
        std::shared_ptr<CheckoutService_getSummary> parameters, Delegate delegate);
    std::shared_ptr<CheckoutBinding_placeOrder> placeOrderAsyncUsingParametersZDR(
        std::shared_ptr<CheckoutService_placeOrder> parameters, Delegate delegate);
    void getDeliveryInformationAsyncUsingParameters(std::shared_ptr<CheckoutService_getDeliveryInformation> parameters,
                                                    Delegate delegate);
    void getSummaryAsyncUsingParameters(std::shared_ptr<CheckoutService_getSummary> parameters, Delegate delegate);
    void placeOrderAsyncUsingParameters(std::shared_ptr<CheckoutService_placeOrder> parameters, Delegate delegate);
    void pingAsyncWithDelegate(Delegate delegate);
    // Synchronous calls: run the calling thread's loop until the call has ended (a thread with a run loop
    // only, never from inside a delivery of that loop's own call).
    std::shared_ptr<CheckoutBindingResponse> getDeliveryInformationUsingParameters(
        std::shared_ptr<CheckoutService_getDeliveryInformation> parameters);
    std::shared_ptr<CheckoutBindingResponse> getSummaryUsingParameters(std::shared_ptr<CheckoutService_getSummary> parameters);
    std::shared_ptr<CheckoutBindingResponse> placeOrderUsingParameters(std::shared_ptr<CheckoutService_placeOrder> parameters);
    std::shared_ptr<CheckoutBindingResponse> pingUsing();
    std::shared_ptr<CheckoutBindingResponse> performSynchronousOperation(
        const std::shared_ptr<CheckoutBindingOperation>& operation);

    void operationCompletedWithResponse(const std::shared_ptr<CheckoutBindingOperation>& operation,
                                        const std::shared_ptr<CheckoutBindingResponse>& response) override;

private:
    std::shared_ptr<CheckoutBinding> self();
};

class CheckoutBindingOperation : public SoapBindingOperation {
public:
    CheckoutBindingOperation(std::shared_ptr<CheckoutBinding> binding, std::weak_ptr<CheckoutBindingResponseDelegate> delegate);
    std::shared_ptr<CheckoutBinding> binding() const;
    std::shared_ptr<CheckoutBindingResponse> response() const;
    std::shared_ptr<CheckoutBindingResponseDelegate> delegate() const { return delegate_.lock(); }

protected:
    std::shared_ptr<SoapBindingResponse> makeResponse() const override;
    bool reportCompletion() override;

private:
    std::weak_ptr<CheckoutBindingResponseDelegate> delegate_;
};

class CheckoutBinding_getDeliveryInformation : public CheckoutBindingOperation {
public:
    CheckoutBinding_getDeliveryInformation(std::shared_ptr<CheckoutBinding> binding, std::weak_ptr<CheckoutBindingResponseDelegate> delegate,
                                              std::shared_ptr<CheckoutService_getDeliveryInformation> parameters);
    const std::shared_ptr<CheckoutService_getDeliveryInformation>& parameters() const { return parameters_; }
    void setParameters(std::shared_ptr<CheckoutService_getDeliveryInformation> p) { parameters_ = std::move(p); }
    std::string operationName() const override { return "getDeliveryInformation"; }

protected:
    SoapEnvelopeWriter::Elements bodyElements() const override;
    const char* replyElementName() const override { return "getDeliveryInformationResponse"; }
    const SoapClass* replyClass() const override;

private:
    std::shared_ptr<CheckoutService_getDeliveryInformation> parameters_;
};

class CheckoutBinding_getSummary : public CheckoutBindingOperation {
public:
    CheckoutBinding_getSummary(std::shared_ptr<CheckoutBinding> binding, std::weak_ptr<CheckoutBindingResponseDelegate> delegate,
                                  std::shared_ptr<CheckoutService_getSummary> parameters);
    const std::shared_ptr<CheckoutService_getSummary>& parameters() const { return parameters_; }
    void setParameters(std::shared_ptr<CheckoutService_getSummary> p) { parameters_ = std::move(p); }
    std::string operationName() const override { return "getSummary"; }

protected:
    SoapEnvelopeWriter::Elements bodyElements() const override;
    const char* replyElementName() const override { return "getSummaryResponse"; }
    const SoapClass* replyClass() const override;

private:
    std::shared_ptr<CheckoutService_getSummary> parameters_;
};

class CheckoutBinding_placeOrder : public CheckoutBindingOperation {
public:
    CheckoutBinding_placeOrder(std::shared_ptr<CheckoutBinding> binding, std::weak_ptr<CheckoutBindingResponseDelegate> delegate,
                                  std::shared_ptr<CheckoutService_placeOrder> parameters);
    const std::shared_ptr<CheckoutService_placeOrder>& parameters() const { return parameters_; }
    void setParameters(std::shared_ptr<CheckoutService_placeOrder> p) { parameters_ = std::move(p); }
    std::string operationName() const override { return "placeOrder"; }

protected:
    SoapEnvelopeWriter::Elements bodyElements() const override;
    const char* replyElementName() const override { return "placeOrderResponse"; }
    const SoapClass* replyClass() const override;

private:
    std::shared_ptr<CheckoutService_placeOrder> parameters_;
};

// ping: an empty Body; the reply is examined for faults only.
class CheckoutBinding_ping : public CheckoutBindingOperation {
public:
    using CheckoutBindingOperation::CheckoutBindingOperation;
    std::string operationName() const override { return "ping"; }

protected:
    SoapEnvelopeWriter::Elements bodyElements() const override { return {}; }
    const char* replyElementName() const override { return nullptr; }
    const SoapClass* replyClass() const override { return nullptr; }
};

// The envelope writer of the checkout service, one shared instance without state.
class CheckoutBinding_envelope {
public:
    static const CheckoutBinding_envelope& sharedInstance();
    std::string serializedFormUsingHeaderElements(const SoapEnvelopeWriter::Elements& headerElements,
                                                  const SoapEnvelopeWriter::Elements& bodyElements) const;
};

}  // namespace webservice
