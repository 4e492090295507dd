/*
 * Connects the web-service loaders to the running application: their questions about window,
 * login, shop and sync are passed on to the application delegate, and their alerts are shown as
 * alert views. `install` registers both objects as the shared ones. The host holds the delegate
 * weakly and locks it anew in each call, so it doesn't keep the delegate alive; once the delegate
 * is gone, calls give an empty answer, do nothing further or fall back to the base `LoaderHost`.
 * Alerts work without the delegate, as each carries its own completion.
 */
#include "shell/AppLoaderHost.h"
#include "config/ConfigLook.h"
#include "config/ZDRApplicationConfig.h"
#include "config/ZDRShopConfig.h"
#include "model/ResourceAccess.h"
#include "platform/HttpClient.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "shell/AppDelegate.h"
#include "shell/RememberedLogin.h"
#include "shell/ShopConfigurationModel.h"

void AppLoaderHost::install(std::weak_ptr<AppDelegate> delegate) {
    webservice::LoaderHost::setShared(std::make_shared<AppLoaderHost>(std::move(delegate)));
    webservice::LoaderAlertPresenter::setShared(std::make_shared<LoaderAlertView>());
}

std::shared_ptr<platform::UIWindow> AppLoaderHost::window() {
    auto delegate = delegate_.lock();
    return delegate ? delegate->window() : nullptr;
}

platform::UIColorPtr AppLoaderHost::glassPaneColor(const std::string& name) {
    auto delegate = delegate_.lock();
    auto configuration = delegate ? delegate->config() : nullptr;
    // Null without a delegate or a configuration, so callers need to cope with having no colour.
    return configuration ? config::ConfigLook(configuration).color(config::kScopeShop, name) : nullptr;
}

std::shared_ptr<config::ProjectManager> AppLoaderHost::projectHooks() {
    // The application's hooks (a customer's ProjectManagerImpl when one is registered), as the alerts of
    // its loaders must speak with them.
    auto delegate = delegate_.lock();
    auto hooks = delegate ? delegate->settings().projectManager() : nullptr;
    return hooks ? hooks : LoaderHost::projectHooks();
}

std::optional<std::string> AppLoaderHost::loginURL() {
    auto delegate = delegate_.lock();
    return delegate ? delegate->applicationConfig()->loginurl() : std::nullopt;
}

std::optional<std::string> AppLoaderHost::checkoutURL() {
    auto delegate = delegate_.lock();
    return delegate ? delegate->checkoutURL() : std::nullopt;
}

std::optional<std::string> AppLoaderHost::username() {
    auto delegate = delegate_.lock();
    return delegate ? delegate->account().login().username() : std::nullopt;
}

std::optional<std::string> AppLoaderHost::password() {
    auto delegate = delegate_.lock();
    return delegate ? delegate->account().login().password() : std::nullopt;
}

bool AppLoaderHost::loggedIn() {
    auto delegate = delegate_.lock();
    return delegate && delegate->loggedIn();
}

uint32_t AppLoaderHost::shopId() {
    auto delegate = delegate_.lock();
    // Without a delegate the answer is the largest `uint32_t`, not 0, so a caller can't test for
    // zero to notice it.
    return delegate ? delegate->shopId() : 0xFFFFFFFFu;
}

void AppLoaderHost::didLoginUsername(const std::optional<std::string>& username, const std::optional<std::string>& password) {
    if (auto delegate = delegate_.lock()) delegate->didLoginUsername(username, password);
}

void AppLoaderHost::didLogout() {
    // Dropped before the delegate is told, so it goes even when the delegate is gone, and whatever
    // the delegate's logout runs already finds no session id here.
    sessionId_.reset();
    if (auto delegate = delegate_.lock()) delegate->didLogout();
}

std::shared_ptr<webservice::types_RequestContext> AppLoaderHost::requestContextForShopId(uint32_t shopId) {
    auto delegate = delegate_.lock();
    auto model = delegate ? delegate->shopConfigurationModel() : nullptr;
    return model ? model->requestContextForShopId(shopId) : LoaderHost::requestContextForShopId(shopId);
}

bool AppLoaderHost::syncWithShopId(uint32_t shopId) {
    auto delegate = delegate_.lock();
    auto access = delegate ? delegate->ra() : nullptr;
    // False also when there is no delegate or no resource access, in which case no sync was asked
    // for.
    return access && access->syncWithShopId(shopId);
}

void AppLoaderHost::cancelSync() {
    auto delegate = delegate_.lock();
    auto access = delegate ? delegate->ra() : nullptr;
    if (access) access->cancelSync();
}

void AppLoaderHost::syncDidFinishSuccessfullyWithShopId(uint32_t shopId) {
    auto delegate = delegate_.lock();
    // The delegate also moves the catalogue's expiry on.
    if (delegate) delegate->syncDidFinishSuccessfullyWithShopId(shopId);
}

// Rewords only the HTTP domain's bad-URL error; all others keep the base class's text. The address
// in the error is compared with the current login URL to tell which setting is at fault.
std::string AppLoaderHost::messageFromAsyncLoaderError(const platform::Error& error) {
    if (error.domain() != platform::kHttpErrorDomain || error.code() != long(platform::HttpErrorCode::BadUrl))
        return LoaderHost::messageFromAsyncLoaderError(error);
    const platform::Value& sentTo = error.userInfo()["url"];
    const std::string address = sentTo.isString() ? sentTo.string() : std::string();
    // An unset login URL counts as empty. With no login URL and no address in the error, both are
    // "" and the text is `login_address_missing`; with a login URL set, the same error gives
    // `service_address_not_valid`.
    if (address != loginURL().value_or("")) return localizedString("service_address_not_valid");
    return localizedString(address.empty() ? "login_address_missing" : "login_address_not_valid");
}

namespace {
// Keeps the completion until the alert is dismissed.
class LoaderAlertDelegate : public platform::UIAlertViewDelegate {
public:
    explicit LoaderAlertDelegate(webservice::LoaderAlertPresenter::Completion completion) : completion_(std::move(completion)) {}
    // Resetting `self_` may destroy this object, so the completion is moved to a local first and
    // no member is touched afterwards. Clearing `completion_` makes a second dismissal call
    // nothing.
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView&, long index) override {
        auto completion = std::move(completion_);
        completion_ = nullptr;
        self_.reset();
        if (completion) completion(int(index));
    }
    // A deliberate cycle that keeps the object alive after `show` returns; dismissal breaks it.
    std::shared_ptr<LoaderAlertDelegate> self_;

private:
    webservice::LoaderAlertPresenter::Completion completion_;
};
}  // namespace

void LoaderAlertView::show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                           Completion completion) {
    SC_ASSERT_MAIN_THREAD();
    auto delegate = std::make_shared<LoaderAlertDelegate>(std::move(completion));
    delegate->self_ = delegate;
    // The first button is passed on its own and the rest as `others`: three buttons give one and
    // two. The size check keeps `begin() + 1` from running past the end of an empty list, which
    // shows a single "ok".
    std::vector<std::string> others(buttons.size() > 1 ? buttons.begin() + 1 : buttons.end(), buttons.end());
    auto alert = std::make_shared<platform::UIAlertView>(title, message, delegate, buttons.empty() ? "ok" : buttons.front(),
                                                         others);
    alert->show();
}
