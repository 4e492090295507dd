#include "webservice/LoaderHost.h"

#include "platform/MainLoop.h"
#include "platform/Mutex.h"
#include "config/ProjectManager.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "webservice/AsyncLoader.h"
#include "webservice/AsyncLoaderWrapper.h"
#include "webservice/SOAPFault.h"

namespace webservice {

namespace {

platform::Mutex& hostMutex() {
    static platform::Mutex m;
    return m;
}

std::shared_ptr<LoaderHost>& installedHost() {
    static std::shared_ptr<LoaderHost> host;
    return host;
}

std::shared_ptr<LoaderAlertPresenter>& installedPresenter() {
    static std::shared_ptr<LoaderAlertPresenter> presenter;
    return presenter;
}

std::shared_ptr<config::ProjectManager> genericProjectHooks() {
    static const auto hooks = std::make_shared<config::ProjectManager>();
    return hooks;
}

class LoggingAlertPresenter : public LoaderAlertPresenter {
public:
    void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
              Completion completion) override {
        platform::log::write(platform::LogLevel::Warning, "Loader alert (no alert view installed): " + title + ": " + message);
        (void)buttons;
        platform::MainLoop::post([completion = std::move(completion)] {
            if (completion) completion(0);
        });
    }
};

// What an alert shows of a shop's reason: a dozen lines or so, its start and its end (the alert cuts it further
// to the room it has).
constexpr size_t kShownReasonBytes = 1000;

// A fault as the user reads it: its reason without the exception's class name and the stack trace a server
// framework puts around it (neither says anything to a customer), and without the white space a server's
// indented XML puts around it, which would show as blank lines; either would keep the string tables from knowing
// the reason. None when there is nothing to take off; the error itself travels as it came (the log keeps it whole).
platform::ErrorPtr withReasonTrimmed(const platform::Error& error) {
    const platform::Value& reason = error.userInfo()["faultstring"];
    if (!reason.isString()) return nullptr;
    const std::string& text = reason.string();
    std::string trimmed = SOAPFault::withoutBlanksAround(SOAPFault::simpleFaultString(text));
    if (trimmed == text) return nullptr;
    platform::Value::Dictionary info = error.userInfo().dictionary();
    info["faultstring"] = platform::Value(trimmed);
    return platform::makeError(error.domain(), error.code(), trimmed, platform::Value(std::move(info)), error.underlying());
}

}  // namespace

std::shared_ptr<LoaderHost> LoaderHost::shared() {
    platform::MutexLock lock(hostMutex());
    auto& host = installedHost();
    if (!host) host = std::make_shared<LoaderHost>();
    return host;
}

void LoaderHost::setShared(std::shared_ptr<LoaderHost> host) {
    platform::MutexLock lock(hostMutex());
    installedHost() = std::move(host);
}

std::shared_ptr<types_RequestContext> LoaderHost::requestContext() { return requestContextForShopId(shopId()); }

std::shared_ptr<types_RequestContext> LoaderHost::requestContextForShopId(uint32_t shopId) {
    auto context = std::make_shared<types_RequestContext>();
    context->setTenantId(0);
    context->setDomainId(int32_t(shopId));
    return context;
}

std::shared_ptr<config::ProjectManager> LoaderHost::projectHooks() { return genericProjectHooks(); }

std::string LoaderHost::titleFromAsyncLoaderError(const platform::Error& error) {
    return projectHooks()->titleFromAsyncLoaderError(&error);
}

std::string LoaderHost::messageFromAsyncLoaderError(const platform::Error& error) {
    const LoaderFailure failure = loaderFailureOf(error);
    if (isLoaderOwnFailure(error)) return localizedString(loaderFailureTextKey(error));
    if (failure == LoaderFailure::Other || failure == LoaderFailure::Cancelled)
        return projectHooks()->messageFromAsyncLoaderError(&error);
    if (failure != LoaderFailure::ShopFault) return localizedString(loaderFailureTextKey(error));
    // A fault: the hooks know the shop's exceptions. Where they have nothing more to say about it than about
    // no error at all (their general text, which speaks of a missing connection), the shop's own reason is
    // shown, or, without one, that the shop refused the request: the shop was reached and answered.
    const platform::ErrorPtr trimmed = withReasonTrimmed(error);
    const platform::Error& fault = trimmed ? *trimmed : error;
    auto hooks = projectHooks();
    // Hooks that word every fault by its reason word one without a reason to read (blank, or only the exception
    // class and stack trace taken off above) as nothing, or as the general refusal this layer says last: neither
    // says more than what follows, which still tells a refused login by its exception.
    std::string text = hooks->messageFromAsyncLoaderError(&fault);
    if (!SOAPFault::withoutBlanksAround(text).empty() && text != hooks->messageFromAsyncLoaderError(nullptr) &&
        text != localizedString(loaderFailureTextKey(error)))
        return serverTextWithin(text, kShownReasonBytes);
    const platform::Value& reason = fault.userInfo()["faultstring"];
    if (reason.isString() && !reason.string().empty()) return serverTextWithin(reason.string(), kShownReasonBytes);
    // Without a reason the exception still says what was refused: a login's user name and password, or, once
    // a re-login the shop accepted was repeated, the session of the call (the user typed nothing it checked).
    if (asyncLoaderErrorIsException(error, "authenticationException"))
        return localizedString(failedAfterReLogin(error) ? "session_not_accepted" : "authentication_failed");
    return localizedString(loaderFailureTextKey(error));
}

int LoaderHost::errorTypeFromAsyncLoaderError(const platform::Error& error) {
    return projectHooks()->errorTypeFromAsyncLoaderError(&error);
}

bool LoaderHost::asyncLoaderErrorIsException(const platform::Error& error, const std::string& exceptionName) {
    return projectHooks()->asyncLoaderError(&error, &exceptionName);
}

std::string LoaderHost::localizedString(const std::string& key) {
    return ZDRLocalization::sharedLocalization().localizedStringForKey(key);
}

std::shared_ptr<LoaderAlertPresenter> LoaderAlertPresenter::shared() {
    platform::MutexLock lock(hostMutex());
    auto& presenter = installedPresenter();
    if (!presenter) presenter = std::make_shared<LoggingAlertPresenter>();
    return presenter;
}

void LoaderAlertPresenter::setShared(std::shared_ptr<LoaderAlertPresenter> presenter) {
    platform::MutexLock lock(hostMutex());
    installedPresenter() = std::move(presenter);
}

}  // namespace webservice
