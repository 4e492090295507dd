#pragma once
#include <memory>
#include <string>
#include "webservice/LoginServiceMessages.h"
#include "webservice/SoapBinding.h"

// The client of the shop's login service (SOAP 1.1, namespace "urn:com/quorvane/xml", prefix
// "LoginService"): login and logout, each one call of a LoginBinding. Time-out 60 s; HTTP errors in the
// domain "LoginBindingResponseHTTP", unreadable replies in "LoginBindingResponseXML". The exchange itself is
// SoapBinding's.
//
// Use: a loader makes a binding per call (LoginService::LoginBinding()), sets its address to the configured
// login URL, and starts the call on the main thread with loginAsyncUsingParametersZDR; the delegate (held
// weakly) hears the end once, on the main thread, unless the loader cancels the operation first.
namespace webservice {

extern const SoapServiceDescription kLoginServiceDescription;

class LoginBinding;
class LoginBindingOperation;
class LoginBinding_login;
class LoginBinding_logout;

class LoginBindingResponse : public SoapBindingResponse {};

class LoginBindingResponseDelegate {
public:
    virtual ~LoginBindingResponseDelegate() = default;
    // The call has ended: the response holds its body parts or its error.
    virtual void operationCompletedWithResponse(const std::shared_ptr<LoginBindingOperation>& operation,
                                                const std::shared_ptr<LoginBindingResponse>& response) = 0;
};

// Class-level set-up and the binding factory.
class LoginService {
public:
    // Enters the service's namespaces into the namespace table; once per process, before the first binding
    // (the bindings call it).
    static void initialize();
    // A new binding on the default address (which no request goes to: callers set the configured one).
    static std::shared_ptr<::webservice::LoginBinding> LoginBinding();
};

class LoginBinding : public SoapBinding, public LoginBindingResponseDelegate {
public:
    // Owned through a shared_ptr: use make.
    LoginBinding();
    static std::shared_ptr<LoginBinding> make();
    static std::shared_ptr<LoginBinding> makeWithAddress(const std::string& address);

    // Create the operation, start it and return it so that the caller can keep and cancel it.
    std::shared_ptr<LoginBinding_login> loginAsyncUsingParametersZDR(
        std::shared_ptr<LoginService_login> parameters, std::weak_ptr<LoginBindingResponseDelegate> delegate);
    std::shared_ptr<LoginBinding_logout> logoutAsyncUsingParametersZDR(
        std::shared_ptr<LoginService_logout> parameters, std::weak_ptr<LoginBindingResponseDelegate> delegate);
    void loginAsyncUsingParameters(std::shared_ptr<LoginService_login> parameters,
                                   std::weak_ptr<LoginBindingResponseDelegate> delegate);
    void logoutAsyncUsingParameters(std::shared_ptr<LoginService_logout> parameters,
                                    std::weak_ptr<LoginBindingResponseDelegate> delegate);
    // Synchronous calls: run the calling thread's loop until the call has ended (a thread with a run loop
    // only, never from inside a delivery of that loop's own call).
    std::shared_ptr<LoginBindingResponse> loginUsingParameters(std::shared_ptr<LoginService_login> parameters);
    std::shared_ptr<LoginBindingResponse> logoutUsingParameters(std::shared_ptr<LoginService_logout> parameters);
    std::shared_ptr<LoginBindingResponse> performSynchronousOperation(
        const std::shared_ptr<LoginBindingOperation>& operation);

    void operationCompletedWithResponse(const std::shared_ptr<LoginBindingOperation>& operation,
                                        const std::shared_ptr<LoginBindingResponse>& response) override;

private:
    std::shared_ptr<LoginBinding> self();
};

class LoginBindingOperation : public SoapBindingOperation {
public:
    LoginBindingOperation(std::shared_ptr<LoginBinding> binding, std::weak_ptr<LoginBindingResponseDelegate> delegate);
    std::shared_ptr<LoginBinding> binding() const;
    std::shared_ptr<LoginBindingResponse> response() const;
    std::shared_ptr<LoginBindingResponseDelegate> delegate() const { return delegate_.lock(); }

protected:
    std::shared_ptr<SoapBindingResponse> makeResponse() const override;
    bool reportCompletion() override;

private:
    std::weak_ptr<LoginBindingResponseDelegate> delegate_;
};

class LoginBinding_login : public LoginBindingOperation {
public:
    LoginBinding_login(std::shared_ptr<LoginBinding> binding, std::weak_ptr<LoginBindingResponseDelegate> delegate,
                       std::shared_ptr<LoginService_login> parameters);
    const std::shared_ptr<LoginService_login>& parameters() const { return parameters_; }
    void setParameters(std::shared_ptr<LoginService_login> p) { parameters_ = std::move(p); }
    std::string operationName() const override { return "login"; }

protected:
    SoapEnvelopeWriter::Elements bodyElements() const override;
    const char* replyElementName() const override { return "loginResponse"; }
    const SoapClass* replyClass() const override;

private:
    std::shared_ptr<LoginService_login> parameters_;
};

class LoginBinding_logout : public LoginBindingOperation {
public:
    LoginBinding_logout(std::shared_ptr<LoginBinding> binding, std::weak_ptr<LoginBindingResponseDelegate> delegate,
                        std::shared_ptr<LoginService_logout> parameters);
    const std::shared_ptr<LoginService_logout>& parameters() const { return parameters_; }
    void setParameters(std::shared_ptr<LoginService_logout> p) { parameters_ = std::move(p); }
    std::string operationName() const override { return "logout"; }

protected:
    SoapEnvelopeWriter::Elements bodyElements() const override;
    const char* replyElementName() const override { return "logoutResponse"; }
    const SoapClass* replyClass() const override;

private:
    std::shared_ptr<LoginService_logout> parameters_;
};

// The envelope writer of the login service, one shared instance without state.
class LoginBinding_envelope {
public:
    static const LoginBinding_envelope& sharedInstance();
    std::string serializedFormUsingHeaderElements(const SoapEnvelopeWriter::Elements& headerElements,
                                                  const SoapEnvelopeWriter::Elements& bodyElements) const;
};

}  // namespace webservice
