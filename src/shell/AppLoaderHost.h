#pragma once
#include <memory>
#include <optional>
#include <string>
#include "webservice/LoaderHost.h"

class AppDelegate;

// The request loaders' view of the application, over the application delegate it is handed (held weakly: after
// the delegate it answers as the default host does): its window, the configured service addresses, the
// remembered login, the shop's request context, and the sync through the resource access. The session id of a
// login is kept here for the process. Errors of loaders are shown as platform alerts (LoaderAlertView) that a
// person or the driver presses. install() puts both in place. Main thread only.
class AppLoaderHost : public webservice::LoaderHost {
public:
    explicit AppLoaderHost(std::weak_ptr<AppDelegate> delegate) : delegate_(std::move(delegate)) {}
    // Installs a host over `delegate` and the alert presenter for the process.
    static void install(std::weak_ptr<AppDelegate> delegate);

    std::shared_ptr<platform::UIWindow> window() override;
    // The shop configuration's colour of that name (shop scope), or none while it has none, so that the overlay
    // keeps its own colour rather than the configuration's green of an absent entry.
    platform::UIColorPtr glassPaneColor(const std::string& name) override;
    std::shared_ptr<config::ProjectManager> projectHooks() override;
    std::optional<std::string> loginURL() override;
    std::optional<std::string> checkoutURL() override;
    std::optional<std::string> username() override;
    std::optional<std::string> password() override;
    bool loggedIn() override;
    uint32_t shopId() override;
    void didLoginUsername(const std::optional<std::string>& username, const std::optional<std::string>& password) override;
    void didLogout() override;
    std::optional<webservice::SoapData> sessionId() override { return sessionId_; }
    void setSessionId(std::optional<webservice::SoapData> sessionId) override { sessionId_ = std::move(sessionId); }
    std::shared_ptr<webservice::types_RequestContext> requestContextForShopId(uint32_t shopId) override;
    bool syncWithShopId(uint32_t shopId) override;
    void cancelSync() override;
    void syncDidFinishSuccessfullyWithShopId(uint32_t shopId) override;
    // An address the HTTP client cannot use (none, or not http or https) is no network fault: the application's
    // configuration lacks the service's address. The text says so, and names the login service when the
    // address was the login's; every other error reads as the default host reads it.
    std::string messageFromAsyncLoaderError(const platform::Error& error) override;

private:
    const std::weak_ptr<AppDelegate> delegate_;
    std::optional<webservice::SoapData> sessionId_;
};

// Shows a loader's error as a platform alert; the completion hears the button pressed.
class LoaderAlertView : public webservice::LoaderAlertPresenter {
public:
    void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
              Completion completion) override;
};
