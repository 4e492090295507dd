#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/Error.h"

namespace platform {

// What the social network client tells about the session; every message optional.
class SocialSessionDelegate {
public:
    virtual ~SocialSessionDelegate() = default;
    virtual void didLogin() {}
    virtual void didNotLogin(bool /*cancelled*/) {}
    virtual void didLogout() {}
};

// What it tells about one request to the network's method-call interface.
class SocialRequestDelegate {
public:
    virtual ~SocialRequestDelegate() = default;
    virtual void requestLoading() {}
    virtual void requestDidReceiveResponse() {}
    virtual void requestDidFailWithError(const ErrorPtr&) {}
    virtual void requestDidLoad(const std::string& /*result*/) {}
    virtual void requestDidLoadRawResponse(const std::string& /*raw*/) {}
};

// What it tells about one of its web dialogs.
class SocialDialogDelegate {
public:
    virtual ~SocialDialogDelegate() = default;
    virtual void dialogDidComplete() {}
    virtual void dialogCompleteWithUrl(const std::string&) {}
    virtual void dialogDidNotCompleteWithUrl(const std::string&) {}
    virtual void dialogDidNotComplete() {}
    virtual void dialogDidFailWithError(const ErrorPtr&) {}
};

// A stand-in for a social network's client, made with the application's id: it sends nothing and opens no
// dialog, but records every request and dialog it was asked for (what would be published), so tests and the
// driver read them. A test may answer a dialog (completeDialog) to drive its delegate. Delegates are not owned.
// Main thread only.
class SocialNetworkClient {
public:
    using Parameters = std::map<std::string, std::string>;
    struct Request {
        std::string method, httpMethod;
        Parameters parameters;
    };
    struct Dialog {
        std::string name;
        Parameters parameters;
    };

    explicit SocialNetworkClient(std::string appId, std::weak_ptr<SocialSessionDelegate> session = {});
    const std::string& appId() const { return appId_; }

    void requestWithMethodName(const std::string& method, const Parameters& parameters, const std::string& httpMethod,
                               std::weak_ptr<SocialRequestDelegate> delegate);
    void dialog(const std::string& name, const Parameters& parameters, std::weak_ptr<SocialDialogDelegate> delegate);

    const std::vector<Request>& requests() const { return requests_; }
    const std::vector<Dialog>& dialogs() const { return dialogs_; }
    // The last dialog's delegate hears that the user posted (true) or cancelled (false).
    void completeDialog(bool posted);
    // Everything any client recorded in this process, oldest first (the driver prints it).
    static const std::vector<Dialog>& publishedDialogs();
    static void clearPublished();

private:
    std::string appId_;
    std::weak_ptr<SocialSessionDelegate> session_;
    std::vector<Request> requests_;
    std::vector<Dialog> dialogs_;
    std::weak_ptr<SocialDialogDelegate> lastDialogDelegate_;
};

}  // namespace platform
