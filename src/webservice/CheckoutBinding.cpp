#include "webservice/CheckoutBinding.h"
#include <mutex>

namespace webservice {

const SoapServiceDescription kCheckoutServiceDescription = {
    "CheckoutService",
    kCheckoutServiceNamespace,
    "http://soap.example.invalid:80/orvo/CheckoutService/Checkout",
    10.0,
    "CheckoutBindingResponseHTTP",
    "CheckoutBindingResponseXML",
    "urn:com/quorvane/xml/orvo/",
};

// ---- CheckoutService ----

void CheckoutService::initialize() {
    static std::once_flag once;
    std::call_once(once, [] { registerServiceNamespaces(kCheckoutServiceNamespace, "CheckoutService"); });
}

std::shared_ptr<CheckoutBinding> CheckoutService::CheckoutBinding() {
    return ::webservice::CheckoutBinding::makeWithAddress(kCheckoutServiceDescription.defaultAddress);
}

// ---- CheckoutBinding ----

CheckoutBinding::CheckoutBinding() : SoapBinding(kCheckoutServiceDescription) { CheckoutService::initialize(); }

std::shared_ptr<CheckoutBinding> CheckoutBinding::make() { return std::make_shared<CheckoutBinding>(); }

std::shared_ptr<CheckoutBinding> CheckoutBinding::makeWithAddress(const std::string& address) {
    auto binding = make();
    binding->setAddress(address);
    return binding;
}

std::shared_ptr<CheckoutBinding> CheckoutBinding::self() {
    return std::static_pointer_cast<CheckoutBinding>(shared_from_this());
}

std::shared_ptr<CheckoutBinding_getDeliveryInformation> CheckoutBinding::getDeliveryInformationAsyncUsingParametersZDR(
    std::shared_ptr<CheckoutService_getDeliveryInformation> parameters, Delegate delegate) {
    auto operation = std::make_shared<CheckoutBinding_getDeliveryInformation>(self(), std::move(delegate), std::move(parameters));
    operation->start();
    return operation;
}

void CheckoutBinding::getDeliveryInformationAsyncUsingParameters(std::shared_ptr<CheckoutService_getDeliveryInformation> parameters, Delegate delegate) {
    performAsynchronousOperation(std::make_shared<CheckoutBinding_getDeliveryInformation>(self(), std::move(delegate), std::move(parameters)));
}

std::shared_ptr<CheckoutBindingResponse> CheckoutBinding::getDeliveryInformationUsingParameters(std::shared_ptr<CheckoutService_getDeliveryInformation> parameters) {
    return performSynchronousOperation(std::make_shared<CheckoutBinding_getDeliveryInformation>(self(), self(), std::move(parameters)));
}

std::shared_ptr<CheckoutBinding_getSummary> CheckoutBinding::getSummaryAsyncUsingParametersZDR(
    std::shared_ptr<CheckoutService_getSummary> parameters, Delegate delegate) {
    auto operation = std::make_shared<CheckoutBinding_getSummary>(self(), std::move(delegate), std::move(parameters));
    operation->start();
    return operation;
}

void CheckoutBinding::getSummaryAsyncUsingParameters(std::shared_ptr<CheckoutService_getSummary> parameters, Delegate delegate) {
    performAsynchronousOperation(std::make_shared<CheckoutBinding_getSummary>(self(), std::move(delegate), std::move(parameters)));
}

std::shared_ptr<CheckoutBindingResponse> CheckoutBinding::getSummaryUsingParameters(std::shared_ptr<CheckoutService_getSummary> parameters) {
    return performSynchronousOperation(std::make_shared<CheckoutBinding_getSummary>(self(), self(), std::move(parameters)));
}

std::shared_ptr<CheckoutBinding_placeOrder> CheckoutBinding::placeOrderAsyncUsingParametersZDR(
    std::shared_ptr<CheckoutService_placeOrder> parameters, Delegate delegate) {
    auto operation = std::make_shared<CheckoutBinding_placeOrder>(self(), std::move(delegate), std::move(parameters));
    operation->start();
    return operation;
}

void CheckoutBinding::placeOrderAsyncUsingParameters(std::shared_ptr<CheckoutService_placeOrder> parameters, Delegate delegate) {
    performAsynchronousOperation(std::make_shared<CheckoutBinding_placeOrder>(self(), std::move(delegate), std::move(parameters)));
}

std::shared_ptr<CheckoutBindingResponse> CheckoutBinding::placeOrderUsingParameters(std::shared_ptr<CheckoutService_placeOrder> parameters) {
    return performSynchronousOperation(std::make_shared<CheckoutBinding_placeOrder>(self(), self(), std::move(parameters)));
}

void CheckoutBinding::pingAsyncWithDelegate(Delegate delegate) {
    performAsynchronousOperation(std::make_shared<CheckoutBinding_ping>(self(), std::move(delegate)));
}

std::shared_ptr<CheckoutBindingResponse> CheckoutBinding::pingUsing() {
    return performSynchronousOperation(std::make_shared<CheckoutBinding_ping>(self(), self()));
}

std::shared_ptr<CheckoutBindingResponse> CheckoutBinding::performSynchronousOperation(
    const std::shared_ptr<CheckoutBindingOperation>& operation) {
    if (!operation) return nullptr;
    operation->start();
    waitForCompletion(operation);
    return operation->response();
}

void CheckoutBinding::operationCompletedWithResponse(const std::shared_ptr<CheckoutBindingOperation>&,
                                                     const std::shared_ptr<CheckoutBindingResponse>&) {
    // The synchronous calls wait for the operation's own end; nothing else to do.
}

// ---- operations ----

CheckoutBindingOperation::CheckoutBindingOperation(std::shared_ptr<::webservice::CheckoutBinding> binding,
                                                   std::weak_ptr<CheckoutBindingResponseDelegate> delegate)
    : SoapBindingOperation(std::move(binding)), delegate_(std::move(delegate)) {}

std::shared_ptr<CheckoutBinding> CheckoutBindingOperation::binding() const {
    return std::static_pointer_cast<::webservice::CheckoutBinding>(SoapBindingOperation::binding());
}

std::shared_ptr<CheckoutBindingResponse> CheckoutBindingOperation::response() const {
    return std::static_pointer_cast<CheckoutBindingResponse>(SoapBindingOperation::response());
}

std::shared_ptr<SoapBindingResponse> CheckoutBindingOperation::makeResponse() const {
    return std::make_shared<CheckoutBindingResponse>();
}

bool CheckoutBindingOperation::reportCompletion() {
    auto delegate = delegate_.lock();
    if (!delegate) return false;
    delegate->operationCompletedWithResponse(std::static_pointer_cast<CheckoutBindingOperation>(shared_from_this()),
                                             response());
    return true;
}

CheckoutBinding_getDeliveryInformation::CheckoutBinding_getDeliveryInformation(std::shared_ptr<::webservice::CheckoutBinding> binding,
    std::weak_ptr<CheckoutBindingResponseDelegate> delegate, std::shared_ptr<CheckoutService_getDeliveryInformation> parameters)
    : CheckoutBindingOperation(std::move(binding), std::move(delegate)), parameters_(std::move(parameters)) {}

SoapEnvelopeWriter::Elements CheckoutBinding_getDeliveryInformation::bodyElements() const { return {{"getDeliveryInformation", parameters_}}; }
const SoapClass* CheckoutBinding_getDeliveryInformation::replyClass() const { return &CheckoutService_getDeliveryInformationResponse::messageClass(); }

CheckoutBinding_getSummary::CheckoutBinding_getSummary(std::shared_ptr<::webservice::CheckoutBinding> binding,
    std::weak_ptr<CheckoutBindingResponseDelegate> delegate, std::shared_ptr<CheckoutService_getSummary> parameters)
    : CheckoutBindingOperation(std::move(binding), std::move(delegate)), parameters_(std::move(parameters)) {}

SoapEnvelopeWriter::Elements CheckoutBinding_getSummary::bodyElements() const { return {{"getSummary", parameters_}}; }
const SoapClass* CheckoutBinding_getSummary::replyClass() const { return &CheckoutService_getSummaryResponse::messageClass(); }

CheckoutBinding_placeOrder::CheckoutBinding_placeOrder(std::shared_ptr<::webservice::CheckoutBinding> binding,
    std::weak_ptr<CheckoutBindingResponseDelegate> delegate, std::shared_ptr<CheckoutService_placeOrder> parameters)
    : CheckoutBindingOperation(std::move(binding), std::move(delegate)), parameters_(std::move(parameters)) {}

SoapEnvelopeWriter::Elements CheckoutBinding_placeOrder::bodyElements() const { return {{"placeOrder", parameters_}}; }
const SoapClass* CheckoutBinding_placeOrder::replyClass() const { return &CheckoutService_placeOrderResponse::messageClass(); }

// ---- envelope ----

const CheckoutBinding_envelope& CheckoutBinding_envelope::sharedInstance() {
    static const CheckoutBinding_envelope instance;
    return instance;
}

std::string CheckoutBinding_envelope::serializedFormUsingHeaderElements(
    const SoapEnvelopeWriter::Elements& headerElements, const SoapEnvelopeWriter::Elements& bodyElements) const {
    return SoapEnvelopeWriter(kCheckoutServiceDescription).serializedFormUsingHeaderElements(headerElements, bodyElements);
}

}  // namespace webservice
