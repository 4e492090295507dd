#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/UIView.h"

namespace platform {

// Stand-ins for what the phone has and Linux does not: each records what it was asked and answers what a test
// or the driver gives it (the map has files of its own: MKMapView.h). Those that the phone shows as screens (composers, pickers, payment) are plain objects
// here with their state and result callbacks; the controller layer presents them. Main thread only.

// The movie player: what it was asked to play and whether it plays; finishing is what a test or the driver does.
class MoviePlayer {
public:
    enum class State { Stopped, Playing, Paused };
    std::function<void(bool userExited)> onFinish;
    void setContentURL(std::string url) { url_ = std::move(url); }
    const std::string& contentURL() const { return url_; }
    void play() { state_ = State::Playing; }
    void pause() { state_ = State::Paused; }
    void stop() { state_ = State::Stopped; }
    State state() const { return state_; }
    // The end of the movie (or the user leaving it).
    void finish(bool userExited = false);

private:
    std::string url_;
    State state_ = State::Stopped;
};

// The mail and text-message composers: what the application filled in, and the result the "user" chose.
enum class ComposeResult { Cancelled, Saved, Sent, Failed };
class MailComposer {
public:
    // False when the device cannot send mail (the driver and tests may say so).
    static bool canSendMail();
    static void setCanSendMail(bool can);
    std::string subject, body;
    bool bodyIsHTML = false;
    std::vector<std::string> toRecipients, ccRecipients, bccRecipients;
    struct Attachment {
        std::vector<uint8_t> data;
        std::string mimeType, fileName;
    };
    std::vector<Attachment> attachments;
    void addAttachment(std::vector<uint8_t> data, std::string mimeType, std::string fileName) {
        attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
    }
    std::function<void(ComposeResult)> onFinish;
    void finish(ComposeResult result);
    std::optional<ComposeResult> result() const { return result_; }

private:
    std::optional<ComposeResult> result_;
};

class MessageComposer {
public:
    static bool canSendText();
    static void setCanSendText(bool can);
    std::string body;
    std::vector<std::string> recipients;
    std::function<void(ComposeResult)> onFinish;
    void finish(ComposeResult result);
    std::optional<ComposeResult> result() const { return result_; }

private:
    std::optional<ComposeResult> result_;
};

// The social-network client: posts are recorded; the answer (done or cancelled) is the test's.
class SocialClient {
public:
    struct Post {
        std::string service, text, url;
        bool hasImage = false;
    };
    static bool isAvailable(const std::string& service);
    static void setAvailable(const std::string& service, bool available);
    std::function<void(bool done)> onFinish;
    void compose(Post post) { posts_.push_back(std::move(post)); }
    const std::vector<Post>& posts() const { return posts_; }
    void finish(bool done) {
        if (onFinish) onFinish(done);
    }

private:
    std::vector<Post> posts_;
};

// The card-payment controller: the payment it was asked for, and the outcome a test gives (an approval code
// or an error text). No card data passes through it.
class CardPaymentController {
public:
    struct Request {
        std::string amount, currency, reference;
    };
    std::function<void(const std::string& approval)> onApproved;
    std::function<void(const std::string& error)> onDeclined;
    std::function<void()> onCancelled;
    void begin(Request request) { requests_.push_back(std::move(request)); }
    const std::vector<Request>& requests() const { return requests_; }
    void approve(const std::string& approval);
    void decline(const std::string& error);
    void cancel();

private:
    std::vector<Request> requests_;
};

// The crash reporter: what the application logged and reported; a pending report from the last run may be set.
class CrashReporter {
public:
    static CrashReporter& shared();
    void start(std::string appKey) { appKey_ = std::move(appKey), started_ = true; }
    // The reporter with beta updates: configured with the beta and the live application identifiers, then
    // started (nothing is sent anywhere; the identifiers are kept for a test to see).
    void configure(std::string betaIdentifier, std::string liveIdentifier) {
        betaIdentifier_ = std::move(betaIdentifier), liveIdentifier_ = std::move(liveIdentifier);
    }
    void start() { start(liveIdentifier_); }
    const std::string& betaIdentifier() const { return betaIdentifier_; }
    const std::string& liveIdentifier() const { return liveIdentifier_; }
    bool isStarted() const { return started_; }
    void log(std::string line) { lines_.push_back(std::move(line)); }
    void setUserValue(const std::string& key, std::string value) { values_[key] = std::move(value); }
    const std::vector<std::string>& lines() const { return lines_; }
    const std::map<std::string, std::string>& userValues() const { return values_; }
    void setPendingReport(std::optional<std::string> report) { pending_ = std::move(report); }
    bool hasPendingReport() const { return pending_.has_value(); }
    std::optional<std::string> takePendingReport();
    void reset();

private:
    std::string appKey_;
    std::string betaIdentifier_, liveIdentifier_;
    bool started_ = false;
    std::vector<std::string> lines_;
    std::map<std::string, std::string> values_;
    std::optional<std::string> pending_;
};

// The contact picker: the contacts on offer are the test's; picking or cancelling reports to the callbacks.
class ContactPicker {
public:
    struct Contact {
        std::string firstName, lastName, organisation;
        std::vector<std::string> phones, emails;
        std::map<std::string, std::string> address;  // "Street", "City", "ZIP", "Country"
    };
    std::vector<Contact> contacts;
    std::function<void(const Contact&)> onPick;
    std::function<void()> onCancel;
    bool pick(size_t index);
    void cancel() {
        if (onCancel) onCancel();
    }
};

// The accelerometer: samples a test or the driver feeds in reach the handler at the update interval's pace of
// the caller's choosing.
class Accelerometer {
public:
    struct Acceleration {
        double x = 0, y = 0, z = 0, timestamp = 0;
    };
    static Accelerometer& shared();
    double updateInterval() const { return interval_; }
    void setUpdateInterval(double seconds) { interval_ = seconds; }
    std::function<void(const Acceleration&)> onAcceleration;
    void feed(const Acceleration& a) {
        if (onAcceleration) onAcceleration(a);
    }

private:
    double interval_ = 0.1;
};

}  // namespace platform
