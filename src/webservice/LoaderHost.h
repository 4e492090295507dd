#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Error.h"
#include "platform/ui/UIColor.h"
#include "webservice/SoapMessage.h"
#include "webservice/TypesSchema.h"

namespace platform {
class UIWindow;
}
namespace config {
class ProjectManager;
}

namespace webservice {

// What the request loaders ask of the application around them: the application delegate's services (window,
// configured URLs, the remembered login, the remote user's session, request contexts, sync) and the project
// hooks' error texts. The shell implements it over the application delegate and installs it with
// LoaderHost::setShared; until then the default below answers, which has no window, no URLs and no login.
// Main thread only, like the loaders.
class LoaderHost {
public:
    virtual ~LoaderHost() = default;

    // The installed host, or the default one.
    static std::shared_ptr<LoaderHost> shared();
    // Installs a host; none restores the default.
    static void setShared(std::shared_ptr<LoaderHost> host);

    // The window the waiting overlay lies in; none leaves the overlay outside any window.
    virtual std::shared_ptr<platform::UIWindow> window() { return nullptr; }
    // Colours of the waiting overlay by their shop-configuration names ("glassPane", "glassPaneCancelButton",
    // "glassPaneCancelButtonText", "glassPaneActivityIndicator"); none gives the built-in colour.
    virtual platform::UIColorPtr glassPaneColor(const std::string& name) { (void)name; return nullptr; }

    // The service addresses of the application configuration ("loginurl", "checkouturl").
    virtual std::optional<std::string> loginURL() { return std::nullopt; }
    virtual std::optional<std::string> checkoutURL() { return std::nullopt; }

    // The remembered login.
    virtual std::optional<std::string> username() { return std::nullopt; }
    virtual std::optional<std::string> password() { return std::nullopt; }
    virtual bool loggedIn() { return false; }
    // The shop the local user selected.
    virtual uint32_t shopId() { return 0; }
    // A login succeeded: record it and remember the credentials.
    virtual void didLoginUsername(const std::optional<std::string>& username, const std::optional<std::string>& password) {
        (void)username;
        (void)password;
    }
    virtual void didLogout() {}

    // The remote user record's session id (none when logged out) and its setter.
    virtual std::optional<SoapData> sessionId() { return std::nullopt; }
    virtual void setSessionId(std::optional<SoapData> sessionId) { (void)sessionId; }

    // The request context of the current shop and of a given one (the shop configuration model's).
    virtual std::shared_ptr<types_RequestContext> requestContext();
    virtual std::shared_ptr<types_RequestContext> requestContextForShopId(uint32_t shopId);

    // Sync, through the resource access: makes sure a remote user record is stored, starts the sync of a
    // shop (its progress goes out as the "syncFinished"/"syncFailed" notifications with the synced domain
    // ids), and asks a running sync to stop. syncWithShopId answers whether a sync started: one that did
    // not (no shop, no sync part) posts nothing, so its loader ends at once.
    virtual void ensureRemoteUserStored() {}
    virtual bool syncWithShopId(uint32_t shopId) { (void)shopId; return false; }
    virtual void cancelSync() {}
    virtual void syncDidFinishSuccessfullyWithShopId(uint32_t shopId) { (void)shopId; }
    virtual void syncDidFinishWithoutSuccess() {}

    // The project hooks of the application (its ProjectManager); the default answers the generic hooks.
    virtual std::shared_ptr<config::ProjectManager> projectHooks();

    // The reading of a loader error: title and text of its alert, its type, whether it is the fault of the
    // named server exception; from the project hooks, except the text of the failures the hooks cannot tell
    // apart (they give every one the text for a missing connection). Those get the text of their kind
    // (loaderFailureTextKey, AsyncLoader.h): no connection, time-out, an answer that cannot be read, a server
    // error, refused credentials
    // (or, of a service other than the login, a refused session). A shop fault gets the hooks' text when they have one for it, else the
    // shop's own reason ("faultstring"), else, for the fault "authenticationException", "authentication_failed"
    // ("session_not_accepted" for a call repeated after a re-login the shop accepted), else "shop_refused_request"; the hooks and the text see the reason
    // without the white space around it, and without a server framework's exception class and stack trace
    // (SOAPFault::simpleFaultString). A loader's own failure (isLoaderOwnFailure) gets "request_not_carried_out":
    // neither the network nor the shop is to blame. Other errors (the sync engine's) get the hooks' text.
    virtual std::string titleFromAsyncLoaderError(const platform::Error& error);
    virtual std::string messageFromAsyncLoaderError(const platform::Error& error);
    virtual int errorTypeFromAsyncLoaderError(const platform::Error& error);
    virtual bool asyncLoaderErrorIsException(const platform::Error& error, const std::string& exceptionName);

    // A text of the default string table.
    virtual std::string localizedString(const std::string& key);
};

// Shows the error alert of a loader: a title, a text and its buttons; `completion` gets the index of the
// button pressed. The UI layer's alert view stands behind it in the application; the default writes the alert
// to the log and presses its first button on the next turn of the main loop, so that a loader never waits for
// an alert that nobody can see. Tests install a presenter whose buttons they press. Main thread only.
class LoaderAlertPresenter {
public:
    using Completion = std::function<void(int buttonIndex)>;
    virtual ~LoaderAlertPresenter() = default;
    virtual void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                      Completion completion) = 0;

    static std::shared_ptr<LoaderAlertPresenter> shared();
    // Installs a presenter; none restores the default.
    static void setShared(std::shared_ptr<LoaderAlertPresenter> presenter);
};

}  // namespace webservice
