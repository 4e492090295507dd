/*
 * Gives loader tests a scripted world whose every reaction can be read afterwards. A
 * LoaderEnvironment makes its FakeHost and FakeAlerts the shared instances and, unless told
 * otherwise, puts a manual clock on the main run loop, so time passes when a test calls advance().
 * The doubles answer from plain fields that a test sets beforehand and note the calls they receive
 * in vectors, so both the fact and the order of a call can be checked. FakeCheckoutModel is not
 * installed by the environment; a test creates it and links it to the same host to share the
 * session.
 */
#pragma once
// Doubles for the loader tests: a host that answers like an application delegate, an alert presenter whose
// buttons a test presses, a handler that records outcomes, and a checkout model.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "webservice/AsyncLoader.h"
#include "webservice/AsyncLoaderGlassPane.h"
#include "webservice/CheckoutLoaderModel.h"
#include "webservice/LoaderHost.h"

namespace loadertest {

// The fields ending in an underscore are the answers, and login, logout and session callbacks
// write back to them. A loader that reads the host after such a callback therefore sees the new
// state, as it would with a real application.
struct FakeHost : webservice::LoaderHost {
    std::shared_ptr<platform::UIWindow> window_;
    std::optional<std::string> loginURL_, checkoutURL_;
    std::optional<std::string> username_, password_;
    bool loggedIn_ = false;
    std::optional<webservice::SoapData> sessionId_;
    std::vector<std::string> events;  // what the application was told, in order
    // Counts starts and cancels of a sync. A cancel leaves no entry in events, so syncCancels is
    // the one place to see it.
    int syncStarts = 0, syncCancels = 0;

    std::shared_ptr<platform::UIWindow> window() override { return window_; }
    std::optional<std::string> loginURL() override { return loginURL_; }
    std::optional<std::string> checkoutURL() override { return checkoutURL_; }
    std::optional<std::string> username() override { return username_; }
    std::optional<std::string> password() override { return password_; }
    bool loggedIn() override { return loggedIn_; }
    uint32_t shopId_ = 1;  // the shop selected now
    uint32_t shopId() override { return shopId_; }
    void didLoginUsername(const std::optional<std::string>& u, const std::optional<std::string>& p) override {
        // A missing user name is recorded as "didLogin -". The password is left out of the event
        // and can be checked in password_.
        events.push_back("didLogin " + u.value_or("-"));
        loggedIn_ = true;
        username_ = u;
        password_ = p;
    }
    void didLogout() override {
        // Drops the login flag alone: username_, password_ and sessionId_ keep their values until
        // something else changes them.
        events.push_back("didLogout");
        loggedIn_ = false;
    }
    std::optional<webservice::SoapData> sessionId() override { return sessionId_; }
    void setSessionId(std::optional<webservice::SoapData> id) override {
        // The event is the same whether an id is stored or cleared; sessionId_ tells which it was.
        events.push_back("setSessionId");
        sessionId_ = std::move(id);
    }
    std::shared_ptr<webservice::types_RequestContext> requestContextForShopId(uint32_t shopId) override {
        // The base class builds the context for the shop that was asked for, which may differ from
        // shopId_. Country and language are then fixed to CH and de, so requests do not depend on
        // the machine's locale.
        auto context = LoaderHost::requestContextForShopId(shopId);
        context->setCountryCode("CH");
        context->setLanguageCode("de");
        // The exchange empties the member before the hook runs. The hook can thus ask for another
        // context without calling itself again, and may install a successor that survives this
        // call.
        if (onNextRequestContext) std::exchange(onNextRequestContext, nullptr)(shopId);
        return context;
    }
    // Called once, as the next request takes its shop's context (the request is then all but built): a test
    // changes the world there, while the call is on its way.
    std::function<void(uint32_t shopId)> onNextRequestContext;
    void ensureRemoteUserStored() override { events.push_back("ensureRemoteUser"); }
    bool syncWithShopId(uint32_t shopId) override {
        // The attempt is counted and recorded even when syncCanStart is false and the caller is
        // told that no sync began.
        ++syncStarts;
        events.push_back("sync " + std::to_string(shopId));
        return syncCanStart;
    }
    bool syncCanStart = true;
    void cancelSync() override { ++syncCancels; }
    void syncDidFinishSuccessfullyWithShopId(uint32_t shopId) override {
        events.push_back("syncDidFinish " + std::to_string(shopId));
    }
    void syncDidFinishWithoutSuccess() override { events.push_back("syncDidFinishWithoutSuccess"); }
    // Returns the key in angle brackets, so "ok" becomes "<ok>". Tests can then expect exact
    // titles and messages without a string table, and a text that skipped localization stands out.
    std::string localizedString(const std::string& key) override { return "<" + key + ">"; }
};

// Shows nothing on screen and runs no completion by itself: an alert stays unanswered until the
// test calls press(), which leaves room to change things while it is open.
struct FakeAlerts : webservice::LoaderAlertPresenter {
    struct Shown {
        std::string title, message;
        std::vector<std::string> buttons;
        Completion completion;
    };
    // In order of appearance. Pressing a button does not remove the entry, so indexes stay valid
    // and shown.size() is the number of alerts so far.
    std::vector<Shown> shown;
    void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
              Completion completion) override {
        shown.push_back({title, message, buttons, std::move(completion)});
    }
    void press(size_t alert = 0, int button = 0) {
        // Works on a copy because the completion may show another alert; that push_back can
        // reallocate the vector and would destroy the function while it runs. An index with no
        // alert makes at() throw.
        auto completion = shown.at(alert).completion;
        completion(button);
    }
};

// Adds one entry per callback, so a request that ends twice shows up as two outcomes. result and
// error hold what the latest completion or failure delivered and are not cleared by other
// outcomes.
struct Recorder : webservice::ResponseHandler {
    std::vector<std::string> outcomes;
    std::shared_ptr<platform::Object> result;
    platform::ErrorPtr error;
    void onRequestCompleted(const std::shared_ptr<platform::Object>& r) override {
        outcomes.push_back("completed");
        result = r;
    }
    void onRequestFailed(const platform::ErrorPtr& e) override {
        outcomes.push_back("failed " + (e ? e->domain() : std::string("-")));
        error = e;
    }
    void onRequestCancelled() override { outcomes.push_back("cancelled"); }
};

// Installs the doubles, a window, and a manual clock on the main loop; takes them away again.
class LoaderEnvironment {
public:
    explicit LoaderEnvironment(bool manualClock = true) {
        host->window_ = std::make_shared<platform::UIWindow>(platform::CGRectMake(0, 0, 320, 480));
        webservice::LoaderHost::setShared(host);
        webservice::LoaderAlertPresenter::setShared(alerts);
        if (manualClock) {
            // The old clock is kept for the destructor. With manualClock false previousClock stays
            // null, and the loop's clock is left alone at both ends.
            previousClock = platform::RunLoop::main()->clock();
            platform::RunLoop::main()->setClock(clock);
        }
        // The glass pane and the animation log are shared by the whole process, so what an earlier
        // test left there is dropped before this one starts.
        webservice::AsyncLoaderGlassPane::reset();
        platform::UIView::clearAnimationLog();
    }
    ~LoaderEnvironment() {
        // Must come first: work still queued on the main loop then runs against the doubles and
        // the manual clock, not after they have been taken away or in the next test.
        platform::RunLoop::main()->runPending();
        if (previousClock) platform::RunLoop::main()->setClock(previousClock);
        webservice::LoaderHost::setShared(nullptr);
        webservice::LoaderAlertPresenter::setShared(nullptr);
        webservice::AsyncLoaderGlassPane::reset();
    }
    // Moves the virtual clock on, running what falls due.
    void advance(double seconds) { platform::RunLoop::main()->runFor(platform::Clock::fromSeconds(seconds)); }
    std::shared_ptr<webservice::AsyncLoaderGlassPane> pane() const { return webservice::AsyncLoaderGlassPane::instance(); }
    std::vector<std::string> animationNames() const {
        std::vector<std::string> names;
        // The constructor cleared the log, so the names are those of animations logged since then,
        // in log order.
        for (const auto& record : platform::UIView::animationLog()) names.push_back(record.name);
        return names;
    }

    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::shared_ptr<FakeAlerts> alerts = std::make_shared<FakeAlerts>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::Clock> previousClock;
};

// A checkout model that records what the loaders store.
struct FakeCheckoutModel : webservice::CheckoutLoaderModel {
    std::shared_ptr<webservice::types_Device> device_;
    std::shared_ptr<webservice::types_Order> order_;
    std::shared_ptr<FakeHost> host;  // the session comes from the remote user, as in the application
    std::optional<webservice::SoapData> checkoutId_;
    // Handed out by summaryCheckoutId() and separate from checkoutId_; setCheckoutId() does not
    // touch it.
    std::optional<webservice::SoapData> pendingCheckoutId_;  // of an order of this basket with an unknown outcome
    std::optional<webservice::SoapData> addressId_, methodId_;
    std::vector<std::shared_ptr<webservice::types_OrderComment>> comments_;
    std::optional<std::string> voucher_;
    std::optional<platform::Date> date_;
    bool partDelivery_ = false;
    std::vector<std::string> calls;
    std::shared_ptr<webservice::types_Summary> summary;
    std::optional<std::string> acceptanceMessage;
    std::shared_ptr<webservice::types_Order> placed;
    // Sizes of the lists last received; the entries are not kept. Zero can mean an empty list or
    // no call at all, which the calls vector tells apart.
    size_t addresses = 0, methods = 0;

    std::shared_ptr<webservice::types_Device> device() const override { return device_; }
    std::shared_ptr<webservice::types_Order> order() const override { return order_; }
    // Read from the host at each call, so a session stored or cleared there is seen here at once.
    // Without a host there is no session.
    std::optional<webservice::SoapData> sessionId() const override { return host ? host->sessionId_ : std::nullopt; }
    std::optional<webservice::SoapData> checkoutId() const override { return checkoutId_; }
    std::optional<webservice::SoapData> summaryCheckoutId() const override { return pendingCheckoutId_; }
    std::optional<webservice::SoapData> selectedDeliveryAddressId() const override { return addressId_; }
    std::optional<webservice::SoapData> selectedDeliveryMethodId() const override { return methodId_; }
    std::optional<platform::Date> deliveryDate() const override { return date_; }
    std::vector<std::shared_ptr<webservice::types_OrderComment>> orderComments() const override { return comments_; }
    bool partDeliverySelected() const override { return partDelivery_; }
    std::optional<std::string> voucher() const override { return voucher_; }
    void setCheckoutId(std::optional<webservice::SoapData> id) override {
        calls.push_back("setCheckoutId");
        checkoutId_ = std::move(id);
    }
    void updateAddresses(const std::vector<std::shared_ptr<webservice::types_Address>>& a) override {
        calls.push_back("updateAddresses");
        addresses = a.size();
    }
    void setDeliveryMethods(const std::vector<std::shared_ptr<webservice::types_DeliveryMethod>>& m) override {
        calls.push_back("setDeliveryMethods");
        methods = m.size();
    }
    void setSummary(std::shared_ptr<webservice::types_Summary> s) override {
        calls.push_back("setSummary");
        summary = std::move(s);
    }
    void updateWithSoapFullfillments(const std::vector<std::shared_ptr<webservice::CheckoutService_FullfillmentEntry>>&) override {
        calls.push_back("updateWithSoapFullfillments");
    }
    void setAcceptanceMessage(std::optional<std::string> m) override {
        calls.push_back("setAcceptanceMessage");
        acceptanceMessage = std::move(m);
    }
    void finalizeWithSoapOrder(std::shared_ptr<webservice::types_Order> o) override {
        calls.push_back("finalizeWithSoapOrder");
        // Kept apart from order_, so order() goes on returning the basket the test set up even
        // after an order was placed.
        placed = std::move(o);
    }
};

}  // namespace loadertest
