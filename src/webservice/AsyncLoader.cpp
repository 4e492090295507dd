#include "webservice/AsyncLoader.h"

#include <string_view>
#include "config/ProjectManager.h"
#include "foundation/ZDRWriter.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "webservice/AsyncLoaderGlassPane.h"
#include "webservice/LoaderHost.h"
#include "webservice/LoginBinding.h"
#include "webservice/SOAPFault.h"
#include "webservice/SoapBinding.h"
#include "webservice/SoapResponse.h"
#include "webservice/SyncRequestLoader.h"

namespace webservice {

platform::ErrorPtr loaderError(const char* domain) { return platform::makeError(domain, kLoaderErrorCode); }

namespace {

// Every binding names its two error domains "<Service>BindingResponseHTTP" and "<Service>BindingResponseXML".
bool isBindingDomain(std::string_view domain, std::string_view suffix) {
    return domain.size() > suffix.size() && domain.ends_with(suffix) &&
           domain.substr(0, domain.size() - suffix.size()).ends_with("Binding");
}

// Within "no connection", an address the client cannot use, a server name that does not resolve and a
// connection that broke off are named as what they are: none is a missing network; a redirect loop too.
const char* connectionFailureName(const platform::Error& error) {
    if (error.domain() == platform::kHttpErrorDomain) {
        switch (platform::HttpErrorCode(error.code())) {
            case platform::HttpErrorCode::BadUrl: return "bad address";
            case platform::HttpErrorCode::HostNotFound: return "host not found";
            case platform::HttpErrorCode::ConnectionLost: return "connection broke off";
            case platform::HttpErrorCode::TooManyRedirects: return "redirect loop";
            default: break;
        }
    }
    return loaderFailureName(loaderFailureOf(error));
}

// The synchroniser's codes as the log names them; a status it did not expect is its own code.
struct SyncCodeName {
    long code;
    const char* name;
};
constexpr SyncCodeName kSyncCodeNames[] = {
    {0, "sync answer unreadable"},  // an exception while the answer was read
    {2, "cancelled"},
    {3, "sync unsupported"},        // server at its end of life, another protocol version or tenant
    {4, "authentication"},
    {5, "concurrent modification"},
    {6, "server error"},            // 500, 502 or 503
    {7, "server in maintenance"},
    {8, "client no longer supported"},
    {9, "sync answer unreadable"},
};

// The log's name of an error of kind Other: the sync engine's by their code (a failed connection by its cause,
// an answer that ended early as the connection it broke), a sync that did not start as such.
const char* syncFailureName(const platform::Error& error) {
    if (error.domain() == SyncRequestLoader::kSyncNotStartedDomain) return "sync not started";
    if (error.domain() != config::kSynchronizerErrorDomain) return loaderFailureName(LoaderFailure::Other);
    const long code = error.code();
    if (code == 1) return error.underlying() ? connectionFailureName(*error.underlying()) : "no connection";
    if (code == 9 && error.message() == SyncRequestLoader::kSyncAnswerEndedEarly) return "connection broke off";
    if (code == 9 && error.message() == SyncRequestLoader::kSyncAnswerNotSync) return "not a sync answer";
    for (const auto& [known, name] : kSyncCodeNames)
        if (known == code) return name;
    if (code >= 300 && code < 400) return "redirect";
    return code >= 400 ? "HTTP status" : loaderFailureName(LoaderFailure::Other);
}

}  // namespace

bool isLoaderOwnFailure(const platform::Error& error) {
    const std::string& domain = error.domain();
    return domain == kLoaderErrorParameters || domain == kLoaderErrorFatal || domain == kLoaderErrorBindingOperation;
}

LoaderFailure loaderFailureOf(const platform::Error& error) {
    const std::string& domain = error.domain();
    const long code = error.code();
    if (domain == platform::kHttpErrorDomain) {
        switch (platform::HttpErrorCode(code)) {
            case platform::HttpErrorCode::TimedOut: return LoaderFailure::TimedOut;
            case platform::HttpErrorCode::Cancelled: return LoaderFailure::Cancelled;
            // The shop was reached and answered, with nothing a reader could take.
            case platform::HttpErrorCode::ResponseTooLarge:
            case platform::HttpErrorCode::BadResponse: return LoaderFailure::UnreadableReply;
            // The server was reached and sent the request on, round and round or to an address of another scheme
            // (where it was not sent): no missing network.
            case platform::HttpErrorCode::TooManyRedirects:
            case platform::HttpErrorCode::RedirectRefused: return LoaderFailure::Redirected;
            default: return LoaderFailure::NoConnection;
        }
    }
    if (domain == kSoapFaultErrorDomain) return LoaderFailure::ShopFault;
    if (isBindingDomain(domain, "ResponseXML")) return LoaderFailure::UnreadableReply;
    if (isBindingDomain(domain, "ResponseHTTP")) {
        if (code == 401 || code == 403) return LoaderFailure::Authentication;
        if (code >= 300 && code < 400) return LoaderFailure::Redirected;
        return code >= 400 ? LoaderFailure::ServerError : LoaderFailure::UnreadableReply;
    }
    if (domain == kConnectionAuthenticationErrorDomain || domain == kLoaderErrorLoggedOut ||
        domain == kLoaderErrorShopChanged || domain == kLoaderErrorShopLeft)
        return LoaderFailure::Authentication;
    if (domain == kSoapMappingErrorDomain || domain == kLoaderErrorBodyParts || domain == kLoaderErrorBindingResponse ||
        domain == kLoaderErrorResult)
        return LoaderFailure::UnreadableReply;
    return LoaderFailure::Other;
}

const char* loaderFailureName(LoaderFailure failure) {
    switch (failure) {
        case LoaderFailure::NoConnection: return "no connection";
        case LoaderFailure::TimedOut: return "time-out";
        case LoaderFailure::ShopFault: return "shop fault";
        case LoaderFailure::UnreadableReply: return "unreadable reply";
        case LoaderFailure::ServerError: return "server error";
        case LoaderFailure::Redirected: return "redirect";
        case LoaderFailure::Authentication: return "authentication";
        case LoaderFailure::Cancelled: return "cancelled";
        case LoaderFailure::Other: break;
    }
    return "other";
}

std::string loaderFailureTextKey(const platform::Error& error) {
    switch (loaderFailureOf(error)) {
        case LoaderFailure::NoConnection:
            if (error.domain() == platform::kHttpErrorDomain) {
                // A connection that broke off was there: the shop was reached and its answer stopped short. An
                // address the client cannot use is the configuration's fault, not the network's. A server
                // name that does not resolve is said as such: the network may well be there.
                if (error.code() == long(platform::HttpErrorCode::ConnectionLost)) return "connection_broke_off";
                if (error.code() == long(platform::HttpErrorCode::BadUrl)) return "service_address_not_valid";
                if (error.code() == long(platform::HttpErrorCode::HostNotFound)) return "server_not_found";
            }
            return "no_network_connection";
        case LoaderFailure::TimedOut: return "request_timed_out";
        case LoaderFailure::ShopFault: return "shop_refused_request";
        case LoaderFailure::UnreadableReply: return "unreadable_reply";
        case LoaderFailure::ServerError:
            return error.code() == 503 ? "service_temporarily_unavailable_error" : "shop_server_error";
        case LoaderFailure::Redirected:
            // A request that follows redirects (the sync) and went round until the client gave up went somewhere
            // each time: "nothing was sent there" would not be true of it.
            if (error.domain() == platform::kHttpErrorDomain &&
                error.code() == long(platform::HttpErrorCode::TooManyRedirects))
                return "service_redirect_loop";
            return "service_redirected";
        case LoaderFailure::Authentication:
            // Not the credentials: the user's own logout ended what the call needed.
            if (error.domain() == kLoaderErrorLoggedOut) return "logged_out_during_request";
            // Nor the credentials: the login was for the shop the user left meanwhile.
            if (error.domain() == kLoaderErrorShopChanged) return "shop_changed_during_login";
            // Nor the session: the call was made for the shop the user left, whose session it no longer has.
            if (error.domain() == kLoaderErrorShopLeft) return "shop_left_call_not_carried_out";
            // Only the login service reads a user name and password. Any other service that refuses a call
            // with 401 or 403 refused the session the call came with: the user typed nothing it could check.
            if (isBindingDomain(error.domain(), "ResponseHTTP") && error.domain() != kLoginServiceDescription.httpErrorDomain)
                return "session_not_accepted";
            return "authentication_failed";
        case LoaderFailure::Other:
            // The loader's own failure, before or after the call: neither the network nor the shop is at fault,
            // and the project hooks would word it as a missing connection.
            if (isLoaderOwnFailure(error)) return "request_not_carried_out";
            break;
        case LoaderFailure::Cancelled: break;
    }
    return {};
}

namespace {
constexpr size_t kLogLineBytes = 2000;
}  // namespace

std::string serverTextWithin(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    static constexpr std::string_view kCut = " \u2026 ";
    if (maxBytes <= kCut.size()) return maxBytes < 3 ? std::string() : std::string(kCut.substr(1, 3));
    const auto continues = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    constexpr size_t kWordRoom = 24;  // how far a cut moves to fall between two words
    const size_t room = maxBytes - kCut.size();
    size_t head = room * 2 / 3;
    for (size_t at = head; at > 0 && head - at < kWordRoom; --at)
        if (text[at] == ' ') {
            head = at;
            break;
        }
    head = ZDRUTF8SafeCut(text, uint32_t(head));
    size_t tail = text.size() - (room - head);
    for (size_t at = tail; at < text.size() && at - tail < kWordRoom; ++at)
        if (text[at - 1] == ' ') {
            tail = at;
            break;
        }
    while (tail < text.size() && continues(tail)) ++tail;
    std::string_view start = text.substr(0, head), end = text.substr(tail);
    while (!start.empty() && start.back() == ' ') start.remove_suffix(1);
    while (!end.empty() && end.front() == ' ') end.remove_prefix(1);
    return std::string(start) + std::string(kCut) + std::string(end);
}

std::string describeLoaderFailure(const platform::Error& error) {
    const LoaderFailure failure = loaderFailureOf(error);
    const char* name = failure == LoaderFailure::Other ? syncFailureName(error) : connectionFailureName(error);
    std::string text = std::string(name) + " (" +
                       (error.hasMessage() || error.underlying() ? error.description()
                                                                 : error.domain() + " " + std::to_string(error.code()));
    if (failure == LoaderFailure::ShopFault) {
        // What the shop said: the exception's name and its reason, cut to a line's length.
        for (const char* key : {"detail", "faultstring"}) {
            const platform::Value& value = error.userInfo()[key];
            if (!value.isString() || (error.hasMessage() && value.string() == error.message())) continue;
            std::string said = serverTextWithin(value.string(), 200);
            text += std::string(", ") + key + " \"" + said + "\"";
        }
    }
    // One line: a text from the server (a fault's reason over several lines, with its stack trace) neither breaks
    // the line up nor starts a line of its own that would read as another entry.
    for (auto& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    // A line, not a copy of whatever the server sent.
    return serverTextWithin(text, kLogLineBytes) + ")";
}

std::string asyncLoaderErrorMessage(const platform::Error& error) {
    return LoaderHost::shared()->messageFromAsyncLoaderError(error);
}

AsyncLoader::AsyncLoader(std::weak_ptr<ResponseHandler> handler, std::shared_ptr<LoaderHost> host)
    : handler_(std::move(handler)), host_(std::move(host)) {}

std::shared_ptr<LoaderHost> AsyncLoader::host() const { return host_ ? host_ : LoaderHost::shared(); }

AsyncLoader::~AsyncLoader() = default;

void AsyncLoader::execute() {
    if (platform::RunLoop::isMainThread()) {
        onPrepare();
        return;
    }
    platform::MainLoop::post([loader = sharedLoader()] { loader->onPrepare(); });
}

bool AsyncLoader::cancel(bool) {
    if (platform::RunLoop::isMainThread()) {
        onCancelled();
    } else {
        platform::MainLoop::post([loader = sharedLoader()] { loader->onCancelled(); });
    }
    return true;
}

void AsyncLoader::onPrepare() {
    if (isExecuting()) return;
    self_ = sharedLoader();
    state_ = State::Preparing;
    ++runs_;
    AsyncLoaderGlassPane::prepareWithAsyncLoader(self_);
}

void AsyncLoader::onPreExecuteWithPrepareFinished(bool finished) {
    if (state_ != State::Preparing) return;
    if (!finished) {
        // The overlay could not be raised: end the run as cancelled rather than leave it hanging.
        AsyncLoader::onCancelled();
        return;
    }
    state_ = State::Running;
    onPreExecute();
}

void AsyncLoader::onPreExecute() {
    if (!isExecuting()) return;
    AsyncLoaderGlassPane::preExecuteWithAsyncLoader(sharedLoader());
}

void AsyncLoader::onPostExecute(const std::shared_ptr<platform::Object>& result) {
    if (state_ != State::Preparing && state_ != State::Running) return;
    auto keep = sharedLoader();
    AsyncLoaderGlassPane::finishWithAsyncLoader(keep);
    if (auto handler = handler_.lock()) {
        if (auto block = handler->completionBlock())
            block(result);
        else
            handler->onRequestCompleted(result);
    }
    finish();
}

void AsyncLoader::onError(const platform::ErrorPtr& error) {
    if (state_ != State::Preparing && state_ != State::Running) return;
    auto keep = sharedLoader();
    AsyncLoaderGlassPane::finishWithAsyncLoader(keep);
    auto handler = handler_.lock();
    auto* wrapper = handler ? dynamic_cast<AsyncLoader*>(handler.get()) : nullptr;
    // One line per failure: a warning where it reaches the user (alert or handler), a debug line where a
    // wrapper takes it and decides (it may log in again and repeat, or report it itself).
    const std::string what = className() + " failed: " + (error ? describeLoaderFailure(*error) : std::string("no error given"));
    if (wrapper) {
        platform::log::write(platform::LogLevel::Debug, what + "; handed to " + wrapper->className());
        onErrorFinish(error);
    } else {
        SC_LOG_WNG(what);
        showAlertDialog(error);
    }
}

void AsyncLoader::showAlertDialog(const platform::ErrorPtr& error) {
    if (suppressAlertDialogForError(error)) {
        onErrorFinish(error);
        return;
    }
    finishingError_ = error;
    state_ = State::Alerting;
    alertRun_ = runs_;
    std::weak_ptr<AsyncLoader> weak = sharedLoader();
    uint64_t run = runs_;
    LoaderAlertPresenter::shared()->show(titleFromError(error), messageFromError(error),
                                         {host()->localizedString("ok")}, [weak, run](int index) {
                                             auto loader = weak.lock();
                                             // A button of an earlier run's alert does nothing.
                                             if (loader && loader->alertRun_ == run) loader->alertViewClickedButtonAtIndex(index);
                                         });
}

void AsyncLoader::alertViewClickedButtonAtIndex(int) {
    if (state_ != State::Alerting) return;
    auto error = finishingError_;
    onErrorFinish(error);
}

void AsyncLoader::onErrorFinish(const platform::ErrorPtr& error) {
    if (!isExecuting()) return;
    auto keep = sharedLoader();
    if (auto handler = handler_.lock()) {
        if (auto block = handler->failureBlock())
            block(error);
        else
            handler->onRequestFailed(error);
    }
    finish();
}

void AsyncLoader::onCancelled() {
    if (!isExecuting()) return;
    auto keep = sharedLoader();
    if (state_ != State::Alerting) AsyncLoaderGlassPane::finishWithAsyncLoader(keep);
    if (auto handler = handler_.lock()) {
        if (auto block = handler->cancelBlock())
            block();
        else
            handler->onRequestCancelled();
    }
    finish();
}

void AsyncLoader::finish() {
    if (!isExecuting()) return;
    state_ = State::Idle;
    finishingError_.reset();
    alertRun_ = 0;
    if (self_) {
        // The last reference may be this one: let code still on the stack finish first.
        platform::MainLoop::post([self = std::move(self_)] {});
        self_.reset();
    }
}

bool AsyncLoader::suppressAlertDialogForError(const platform::ErrorPtr&) const { return suppressAlertDialog_; }

std::string AsyncLoader::titleFromError(const platform::ErrorPtr& error) const {
    return error ? host()->titleFromAsyncLoaderError(*error) : std::string();
}

std::string AsyncLoader::messageFromError(const platform::ErrorPtr& error) const {
    return error ? host()->messageFromAsyncLoaderError(*error) : std::string();
}

std::shared_ptr<types_RequestContext> AsyncLoader::requestContext() const { return host()->requestContext(); }

std::shared_ptr<types_RequestContext> AsyncLoader::requestContextForShopId(uint32_t shopId) const {
    return host()->requestContextForShopId(shopId);
}

void AsyncLoader::finishBindingCall(bool awaited, bool pending, const std::shared_ptr<platform::Object>& reply) {
    if (!awaited) {
        // A call the loader no longer waits for; a finished or cancelled loader ignores it.
        if (pending) onError(loaderError(kLoaderErrorBindingOperation));
        return;
    }
    auto reduced = SoapResponse::soapResponseWithBindingResponse(reply);
    if (reduced->bodyPart())
        onPostExecute(reduced->bodyPart());
    else
        onError(reduced->error());
}

}  // namespace webservice
