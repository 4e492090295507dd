/*
 * Keeps each request and dialog in the client that was asked, and copies dialogs, but not
 * requests, into one process-wide list that outlives the clients. The latest dialog's delegate is
 * held weakly for completeDialog to answer.
 */
#include "platform/ui/SocialNetworkClient.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {
std::vector<SocialNetworkClient::Dialog>& published() {
    static std::vector<SocialNetworkClient::Dialog> all;
    return all;
}
}  // namespace

SocialNetworkClient::SocialNetworkClient(std::string appId, std::weak_ptr<SocialSessionDelegate> session)
    : appId_(std::move(appId)), session_(std::move(session)) {}

void SocialNetworkClient::requestWithMethodName(const std::string& method, const Parameters& parameters,
                                                const std::string& httpMethod, std::weak_ptr<SocialRequestDelegate> delegate) {
    SC_ASSERT_MAIN_THREAD();
    requests_.push_back({method, httpMethod, parameters});
    // Recorded first, so a delegate that reads requests() from this call already finds the new
    // one.
    if (auto d = delegate.lock()) d->requestLoading();
}

void SocialNetworkClient::dialog(const std::string& name, const Parameters& parameters,
                                 std::weak_ptr<SocialDialogDelegate> delegate) {
    SC_ASSERT_MAIN_THREAD();
    dialogs_.push_back({name, parameters});
    published().push_back(dialogs_.back());
    // A second dialog replaces the first one's delegate, which can then no longer be answered.
    lastDialogDelegate_ = std::move(delegate);
}

void SocialNetworkClient::completeDialog(bool posted) {
    SC_ASSERT_MAIN_THREAD();
    auto d = lastDialogDelegate_.lock();
    // No dialog yet, or its delegate is already destroyed: the answer is dropped.
    if (!d) return;
    if (posted)
        d->dialogDidComplete();
    else
        d->dialogDidNotComplete();
}

const std::vector<SocialNetworkClient::Dialog>& SocialNetworkClient::publishedDialogs() { return published(); }

// Each client's own dialogs() keep their entries.
void SocialNetworkClient::clearPublished() { published().clear(); }

}  // namespace platform
