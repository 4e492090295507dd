#include "webservice/LoginRequestLoader.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "webservice/LoaderHost.h"
#include "webservice/RDevice.h"
#include "webservice/SoapResponse.h"

namespace webservice {

namespace {
constexpr const char* kAuthenticationException = "authenticationException";
}

// ---- LoginAsyncLoader

LoginAsyncLoader::LoginAsyncLoader(std::weak_ptr<ResponseHandler> handler, std::shared_ptr<LoaderHost> host)
    : AsyncLoader(std::move(handler), std::move(host)), url_(this->host()->loginURL()) {}

LoginAsyncLoader::~LoginAsyncLoader() {
    if (bindingOperation_ && platform::RunLoop::isMainThread()) bindingOperation_->cancel();
}

std::shared_ptr<LoginBinding> LoginAsyncLoader::binding() const {
    auto binding = LoginService::LoginBinding();
    binding->setAddress(url_);
    binding->setLogXMLInOut(logXMLInOut());
    return binding;
}

std::weak_ptr<LoginBindingResponseDelegate> LoginAsyncLoader::selfAsDelegate() {
    return std::dynamic_pointer_cast<LoginBindingResponseDelegate>(sharedLoader());
}

void LoginAsyncLoader::operationCompletedWithResponse(const std::shared_ptr<LoginBindingOperation>& operation,
                                                      const std::shared_ptr<LoginBindingResponse>& response) {
    auto completion = std::make_shared<LoginAsyncResponse>(operation, response);
    if (platform::RunLoop::isMainThread() && !starting_) {
        loginResponse(completion);
        return;
    }
    auto self = std::static_pointer_cast<LoginAsyncLoader>(sharedLoader());
    platform::MainLoop::post([self, completion] { self->loginResponse(completion); });
}

void LoginAsyncLoader::startCall(const std::function<std::shared_ptr<LoginBindingOperation>()>& start) {
    starting_ = true;
    bindingOperation_ = start();
    starting_ = false;
}

void LoginAsyncLoader::loginResponse(const std::shared_ptr<LoginAsyncResponse>& response) {
    const bool awaited = response && bindingOperation_ && response->operation() == bindingOperation_;
    const bool pending = bindingOperation_ != nullptr;
    bindingOperation_.reset();
    finishBindingCall(awaited, pending, awaited ? response->response() : nullptr);
}

void LoginAsyncLoader::onCancelled() {
    if (bindingOperation_) {
        bindingOperation_->cancel();
        bindingOperation_.reset();
    }
    AsyncLoader::onCancelled();
}

// ---- LoginRequestLoader

LoginRequestLoader::LoginRequestLoader(std::weak_ptr<ResponseHandler> handler, std::optional<std::string> username,
                                       std::optional<std::string> password, uint32_t shopId, std::shared_ptr<LoaderHost> host)
    : LoginAsyncLoader(std::move(handler), std::move(host)),
      username_(std::move(username)),
      password_(std::move(password)),
      shopId_(shopId) {}

bool LoginRequestLoader::rememberedLoginWasEnded() {
    if (!renewsRememberedLogin_ || !username_) return false;
    auto host = this->host();
    return host->username() != username_ || host->password() != password_;
}

bool LoginRequestLoader::shopWasSwitchedAway() {
    if (!selectedWhenSent_) return false;
    const uint32_t selected = host()->shopId();
    return selected != *selectedWhenSent_ && selected != shopId_;
}

void LoginRequestLoader::endSessionAtTheShop(const SoapData& sessionId) {
    auto message = std::make_shared<LoginService_logout>();
    message->setSessionId(sessionId);
    message->setRequestContext(requestContextForShopId(shopId_));
    // The running call keeps itself alive; with no delegate its end is told to nobody.
    binding()->logoutAsyncUsingParametersZDR(message, std::weak_ptr<LoginBindingResponseDelegate>());
    platform::log::write(platform::LogLevel::Info,
                         className() + ": the user chose another shop while the login was out; its session is ended");
}

void LoginRequestLoader::onPreExecute() {
    if (!isExecuting()) return;
    if (rememberedLoginWasEnded()) {
        onError(loaderError(kLoaderErrorLoggedOut));
        return;
    }
    auto host = this->host();
    selectedWhenSent_ = host->shopId();
    if (!username_) username_ = host->username();
    if (!password_) password_ = host->password();
    RDevice device;
    auto message = std::make_shared<LoginService_login>();
    message->setUsername(username_);
    message->setPassword(password_);
    message->setDevice(device.soapDevice());
    message->setRequestContext(requestContextForShopId(shopId_));
    startCall([&] { return binding()->loginAsyncUsingParametersZDR(message, selfAsDelegate()); });
    AsyncLoader::onPreExecute();
}

void LoginRequestLoader::onPostExecute(const std::shared_ptr<platform::Object>& result) {
    if (!isExecuting()) return;
    auto reply = std::dynamic_pointer_cast<LoginService_loginResponse>(result);
    // A reply without a session id, or with an empty one, is no login: report a failure and keep what is
    // stored (an empty id would count as logged in and every later call would carry no session).
    if (!reply || !reply->result() || reply->result()->empty()) {
        onError(loaderError(kLoaderErrorResult));
        return;
    }
    if (rememberedLoginWasEnded()) {
        onError(loaderError(kLoaderErrorLoggedOut));
        return;
    }
    if (shopWasSwitchedAway()) {
        endSessionAtTheShop(*reply->result());
        onError(loaderError(kLoaderErrorShopChanged));
        return;
    }
    auto host = this->host();
    host->setSessionId(reply->result());
    // A renewal logs in as the login already remembered: reporting it again would remember it anew, the
    // password kept in the key chain although the user chose not to keep it, and tell every listener of a
    // login that did not change.
    if (recordsLogin_ && !renewsRememberedLogin_) host->didLoginUsername(username_, password_);
    AsyncLoader::onPostExecute(result);
}

void LoginRequestLoader::onError(const platform::ErrorPtr& error) {
    if (!isExecuting()) return;
    // A renewal refused after the user logged in anew (or out) speaks of credentials no longer remembered: the
    // login the user has now stays.
    if (rememberedLoginWasEnded() && !(error && error->domain() == kLoaderErrorLoggedOut)) {
        AsyncLoader::onError(loaderError(kLoaderErrorLoggedOut));
        return;
    }
    auto host = this->host();
    const bool refused = error && host->asyncLoaderErrorIsException(*error, kAuthenticationException);
    // Refused by the shop the user left meanwhile, the login speaks of no login the user has now: nobody is
    // logged out.
    if (refused && shopWasSwitchedAway()) {
        AsyncLoader::onError(loaderError(kLoaderErrorShopChanged));
        return;
    }
    if (refused && host->loggedIn()) host->didLogout();
    AsyncLoader::onError(error);
}

// ---- LogoutRequestLoader

void LogoutRequestLoader::onPreExecute() {
    if (!isExecuting()) return;
    auto message = std::make_shared<LoginService_logout>();
    message->setSessionId(host()->sessionId());
    startCall([&] { return binding()->logoutAsyncUsingParametersZDR(message, selfAsDelegate()); });
    AsyncLoader::onPreExecute();
}

void LogoutRequestLoader::onPostExecute(const std::shared_ptr<platform::Object>& result) {
    if (!isExecuting()) return;
    if (!std::dynamic_pointer_cast<LoginService_logoutResponse>(result)) {
        onError(loaderError(kLoaderErrorResult));
        return;
    }
    host()->didLogout();
    AsyncLoader::onPostExecute(result);
}

void LogoutRequestLoader::onError(const platform::ErrorPtr& error) {
    if (!isExecuting()) return;
    auto host = this->host();
    const bool sessionGone =
        error && ((error->domain() == kLoginServiceDescription.httpErrorDomain && (error->code() == 401 || error->code() == 403)) ||
                  host->asyncLoaderErrorIsException(*error, kAuthenticationException));
    if (!sessionGone) {
        AsyncLoader::onError(error);
        return;
    }
    platform::log::write(platform::LogLevel::Info, className() + ": the shop no longer held the session (" +
                                                        describeLoaderFailure(*error) + "); logged out here");
    host->didLogout();
    AsyncLoader::onPostExecute(nullptr);
}

}  // namespace webservice
