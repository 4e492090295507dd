#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "webservice/AsyncLoader.h"
#include "webservice/LoginBinding.h"

namespace webservice {

// One completion of a login-service call, carried to the main thread.
class LoginAsyncResponse : public platform::Object {
public:
    LoginAsyncResponse(std::shared_ptr<LoginBindingOperation> operation, std::shared_ptr<LoginBindingResponse> response)
        : operation_(std::move(operation)), response_(std::move(response)) {}
    const std::shared_ptr<LoginBindingOperation>& operation() const { return operation_; }
    const std::shared_ptr<LoginBindingResponse>& response() const { return response_; }

private:
    std::shared_ptr<LoginBindingOperation> operation_;
    std::shared_ptr<LoginBindingResponse> response_;
};

// The base of the login-service loaders: the login URL (read once from the host, when the loader is made), the running
// call, and the evaluation of its completion. Each run makes a new binding, so no run reuses the cookies of
// an earlier one. A cancelled call, or one running when the loader is destroyed, has its connection cancelled;
// a completion of any other call than the running one fails the loader with "BINDINGOPERATION".
class LoginAsyncLoader : public AsyncLoader, public LoginBindingResponseDelegate {
public:
    explicit LoginAsyncLoader(std::weak_ptr<ResponseHandler> handler = {}, std::shared_ptr<LoaderHost> host = nullptr);
    ~LoginAsyncLoader() override;

    void operationCompletedWithResponse(const std::shared_ptr<LoginBindingOperation>& operation,
                                        const std::shared_ptr<LoginBindingResponse>& response) override;
    void loginResponse(const std::shared_ptr<LoginAsyncResponse>& response);
    void onCancelled() override;

    const std::shared_ptr<LoginBindingOperation>& bindingOperation() const { return bindingOperation_; }
    void setBindingOperation(std::shared_ptr<LoginBindingOperation> op) { bindingOperation_ = std::move(op); }
    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> url) { url_ = std::move(url); }

protected:
    // A new binding pointed at the loader's URL, logging as the loader says.
    std::shared_ptr<LoginBinding> binding() const;
    std::weak_ptr<LoginBindingResponseDelegate> selfAsDelegate();
    // Starts the call and keeps it; a completion that arrives while it is being started waits a turn.
    void startCall(const std::function<std::shared_ptr<LoginBindingOperation>()>& start);

private:
    std::shared_ptr<LoginBindingOperation> bindingOperation_;
    std::optional<std::string> url_;
    bool starting_ = false;
};

// Logs in with a user name and password (the remembered ones when absent) for a shop. On success the remote
// user record gets the session id and the application is told of the login before the handler hears of it.
// A reply without a session id, or with an empty one, is a failure ("RESULT"): no session stored, no login
// reported. A rejected login ("authenticationException") of a logged-in user logs the user out first.
class LoginRequestLoader : public LoginAsyncLoader {
public:
    LoginRequestLoader(std::weak_ptr<ResponseHandler> handler, std::optional<std::string> username,
                       std::optional<std::string> password, uint32_t shopId, std::shared_ptr<LoaderHost> host = nullptr);

    void onPreExecute() override;
    void onPostExecute(const std::shared_ptr<platform::Object>& result) override;
    void onError(const platform::ErrorPtr& error) override;

    const std::optional<std::string>& username() const { return username_; }
    void setUsername(std::optional<std::string> v) { username_ = std::move(v); }
    const std::optional<std::string>& password() const { return password_; }
    void setPassword(std::optional<std::string> v) { password_ = std::move(v); }
    uint32_t shopId() const { return shopId_; }
    // Whether a successful login is reported to the application (with the password remembered). A form that
    // asks the user whether to remember the password turns this off and reports the login itself, once, with
    // the user's choice; the session id is stored either way.
    bool recordsLogin() const { return recordsLogin_; }
    void setRecordsLogin(bool records) { recordsLogin_ = records; }
    // A re-login made to renew the remembered login it was given (a wrapped call's): it belongs to that login
    // only. When the host no longer remembers that user name and password, before the call or when its answer
    // comes (the user logged out, or in anew, meanwhile), it sends nothing or keeps nothing of the answer (no
    // session, no login reported, no logout for a refusal) and fails with "LOGGEDOUT": a call still out never
    // logs a user back in, nor out of the login the user made since. Its success stores the new session and
    // reports no login: the one remembered stays as the user left it (remember-password included).
    bool renewsRememberedLogin() const { return renewsRememberedLogin_; }
    void setRenewsRememberedLogin(bool renews) { renewsRememberedLogin_ = renews; }
    // A login answered after the user chose another shop than the one selected when it was sent, other than
    // the shop it logged in to, was for the shop the user left: it keeps nothing (no session, which the new
    // shop's calls would carry, no login reported, which the switch ended), ends the session the shop opened
    // for it (a logout sent to the login service that issued it), and fails with "SHOPCHANGED"; so does its
    // refusal, which logs nobody out. A login for a
    // shop not yet selected (the start flow logs in before it syncs the shop chosen) is kept while the
    // selection stays, and so is one whose shop became the selected one.
    bool shopWasSwitchedAway();

private:
    bool rememberedLoginWasEnded();
    // Sends a logout of `sessionId` to the login service and forgets the call: nothing of its outcome concerns
    // the user's login.
    void endSessionAtTheShop(const SoapData& sessionId);

    std::optional<std::string> username_;
    std::optional<std::string> password_;
    uint32_t shopId_;
    std::optional<uint32_t> selectedWhenSent_;  // the host's selected shop when the call left
    bool recordsLogin_ = true;
    bool renewsRememberedLogin_ = false;
};

// Ends the remote session of the remote user record; on success the application is told of the logout.
// A shop that refuses the logout for its session (401 or 403 of the login service, or its fault
// "authenticationException") no longer holds that session: what the user asked for is done, so the
// application is told of the logout and the loader completes without a result and without an alert. Any
// other failure (no network, a server error) is reported as such and the user stays logged in.
class LogoutRequestLoader : public LoginAsyncLoader {
public:
    using LoginAsyncLoader::LoginAsyncLoader;
    void onPreExecute() override;
    void onPostExecute(const std::shared_ptr<platform::Object>& result) override;
    void onError(const platform::ErrorPtr& error) override;
};

}  // namespace webservice
