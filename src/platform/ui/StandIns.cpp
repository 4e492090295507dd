#include "platform/ui/StandIns.h"
#include <algorithm>
#include <cmath>
#include <set>
#include "platform/ui/CGContext.h"

namespace platform {

// ---- small stand-ins ----

void MoviePlayer::finish(bool userExited) {
    state_ = State::Stopped;
    if (onFinish) onFinish(userExited);
}

namespace {
bool& canMail() {
    static bool can = true;
    return can;
}
bool& canText() {
    static bool can = true;
    return can;
}
// Holds only the exceptions: a service never named here counts as available.
std::set<std::string>& unavailableServices() {
    static std::set<std::string> services;
    return services;
}
}  // namespace

bool MailComposer::canSendMail() { return canMail(); }
void MailComposer::setCanSendMail(bool can) { canMail() = can; }
void MailComposer::finish(ComposeResult result) {
    result_ = result;
    if (onFinish) onFinish(result);
}

bool MessageComposer::canSendText() { return canText(); }
void MessageComposer::setCanSendText(bool can) { canText() = can; }
void MessageComposer::finish(ComposeResult result) {
    result_ = result;
    if (onFinish) onFinish(result);
}

bool SocialClient::isAvailable(const std::string& service) { return !unavailableServices().count(service); }
void SocialClient::setAvailable(const std::string& service, bool available) {
    if (available) unavailableServices().erase(service);
    else unavailableServices().insert(service);
}

void CardPaymentController::approve(const std::string& approval) {
    if (onApproved) onApproved(approval);
}
void CardPaymentController::decline(const std::string& error) {
    if (onDeclined) onDeclined(error);
}
void CardPaymentController::cancel() {
    if (onCancelled) onCancelled();
}

CrashReporter& CrashReporter::shared() {
    static CrashReporter reporter;
    return reporter;
}

std::optional<std::string> CrashReporter::takePendingReport() {
    auto report = std::move(pending_);
    // A moved-from optional still has a value, so without this hasPendingReport() would stay true.
    pending_.reset();
    return report;
}

// Assigns in place, so references from shared() stay valid while everything recorded is dropped.
void CrashReporter::reset() { *this = CrashReporter(); }

bool ContactPicker::pick(size_t index) {
    // With two contacts, index 2 returns false and onPick is not called.
    if (index >= contacts.size()) return false;
    if (onPick) onPick(contacts[index]);
    return true;
}

Accelerometer& Accelerometer::shared() {
    static Accelerometer accelerometer;
    return accelerometer;
}

}  // namespace platform
