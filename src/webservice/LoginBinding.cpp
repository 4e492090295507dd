#include "webservice/LoginBinding.h"
#include <mutex>

namespace webservice {

const SoapServiceDescription kLoginServiceDescription = {
    "LoginService",
    kLoginServiceNamespace,
    "http://soap.example.invalid:80/mcommerce/LoginService/Login",
    60.0,
    "LoginBindingResponseHTTP",
    "LoginBindingResponseXML",
    "urn:com/quorvane/sync/",
};

// ---- LoginService ----

void LoginService::initialize() {
    static std::once_flag once;
    std::call_once(once, [] { registerServiceNamespaces(kLoginServiceNamespace, "LoginService"); });
}

std::shared_ptr<LoginBinding> LoginService::LoginBinding() {
    return ::webservice::LoginBinding::makeWithAddress(kLoginServiceDescription.defaultAddress);
}

// ---- LoginBinding ----

LoginBinding::LoginBinding() : SoapBinding(kLoginServiceDescription) { LoginService::initialize(); }

std::shared_ptr<LoginBinding> LoginBinding::make() { return std::make_shared<LoginBinding>(); }

std::shared_ptr<LoginBinding> LoginBinding::makeWithAddress(const std::string& address) {
    auto binding = make();
    binding->setAddress(address);
    return binding;
}

std::shared_ptr<LoginBinding> LoginBinding::self() {
    return std::static_pointer_cast<LoginBinding>(shared_from_this());
}

std::shared_ptr<LoginBinding_login> LoginBinding::loginAsyncUsingParametersZDR(
    std::shared_ptr<LoginService_login> parameters, std::weak_ptr<LoginBindingResponseDelegate> delegate) {
    auto operation = std::make_shared<LoginBinding_login>(self(), std::move(delegate), std::move(parameters));
    operation->start();
    return operation;
}

std::shared_ptr<LoginBinding_logout> LoginBinding::logoutAsyncUsingParametersZDR(
    std::shared_ptr<LoginService_logout> parameters, std::weak_ptr<LoginBindingResponseDelegate> delegate) {
    auto operation = std::make_shared<LoginBinding_logout>(self(), std::move(delegate), std::move(parameters));
    operation->start();
    return operation;
}

void LoginBinding::loginAsyncUsingParameters(std::shared_ptr<LoginService_login> parameters,
                                             std::weak_ptr<LoginBindingResponseDelegate> delegate) {
    performAsynchronousOperation(std::make_shared<LoginBinding_login>(self(), std::move(delegate), std::move(parameters)));
}

void LoginBinding::logoutAsyncUsingParameters(std::shared_ptr<LoginService_logout> parameters,
                                              std::weak_ptr<LoginBindingResponseDelegate> delegate) {
    performAsynchronousOperation(std::make_shared<LoginBinding_logout>(self(), std::move(delegate), std::move(parameters)));
}

std::shared_ptr<LoginBindingResponse> LoginBinding::loginUsingParameters(std::shared_ptr<LoginService_login> parameters) {
    return performSynchronousOperation(std::make_shared<LoginBinding_login>(self(), self(), std::move(parameters)));
}

std::shared_ptr<LoginBindingResponse> LoginBinding::logoutUsingParameters(std::shared_ptr<LoginService_logout> parameters) {
    return performSynchronousOperation(std::make_shared<LoginBinding_logout>(self(), self(), std::move(parameters)));
}

std::shared_ptr<LoginBindingResponse> LoginBinding::performSynchronousOperation(
    const std::shared_ptr<LoginBindingOperation>& operation) {
    if (!operation) return nullptr;
    operation->start();
    waitForCompletion(operation);
    return operation->response();
}

void LoginBinding::operationCompletedWithResponse(const std::shared_ptr<LoginBindingOperation>&,
                                                  const std::shared_ptr<LoginBindingResponse>&) {
    // The synchronous calls wait for the operation's own end; nothing else to do.
}

// ---- operations ----

LoginBindingOperation::LoginBindingOperation(std::shared_ptr<::webservice::LoginBinding> binding,
                                             std::weak_ptr<LoginBindingResponseDelegate> delegate)
    : SoapBindingOperation(std::move(binding)), delegate_(std::move(delegate)) {}

std::shared_ptr<LoginBinding> LoginBindingOperation::binding() const {
    return std::static_pointer_cast<::webservice::LoginBinding>(SoapBindingOperation::binding());
}

std::shared_ptr<LoginBindingResponse> LoginBindingOperation::response() const {
    return std::static_pointer_cast<LoginBindingResponse>(SoapBindingOperation::response());
}

std::shared_ptr<SoapBindingResponse> LoginBindingOperation::makeResponse() const {
    return std::make_shared<LoginBindingResponse>();
}

bool LoginBindingOperation::reportCompletion() {
    auto delegate = delegate_.lock();
    if (!delegate) return false;
    delegate->operationCompletedWithResponse(std::static_pointer_cast<LoginBindingOperation>(shared_from_this()),
                                             response());
    return true;
}

LoginBinding_login::LoginBinding_login(std::shared_ptr<::webservice::LoginBinding> binding,
                                       std::weak_ptr<LoginBindingResponseDelegate> delegate,
                                       std::shared_ptr<LoginService_login> parameters)
    : LoginBindingOperation(std::move(binding), std::move(delegate)), parameters_(std::move(parameters)) {}

SoapEnvelopeWriter::Elements LoginBinding_login::bodyElements() const { return {{"login", parameters_}}; }
const SoapClass* LoginBinding_login::replyClass() const { return &LoginService_loginResponse::messageClass(); }

LoginBinding_logout::LoginBinding_logout(std::shared_ptr<::webservice::LoginBinding> binding,
                                         std::weak_ptr<LoginBindingResponseDelegate> delegate,
                                         std::shared_ptr<LoginService_logout> parameters)
    : LoginBindingOperation(std::move(binding), std::move(delegate)), parameters_(std::move(parameters)) {}

SoapEnvelopeWriter::Elements LoginBinding_logout::bodyElements() const { return {{"logout", parameters_}}; }
const SoapClass* LoginBinding_logout::replyClass() const { return &LoginService_logoutResponse::messageClass(); }

// ---- envelope ----

const LoginBinding_envelope& LoginBinding_envelope::sharedInstance() {
    static const LoginBinding_envelope instance;
    return instance;
}

std::string LoginBinding_envelope::serializedFormUsingHeaderElements(const SoapEnvelopeWriter::Elements& headerElements,
                                                                     const SoapEnvelopeWriter::Elements& bodyElements) const {
    return SoapEnvelopeWriter(kLoginServiceDescription).serializedFormUsingHeaderElements(headerElements, bodyElements);
}

}  // namespace webservice
