/*
 * Decides what happens to an address tapped in content or in a menu: it is refused, put to the
 * user in an alert, passed to the URL navigator or handed to the system. Each decision rests on
 * the scheme, which is compared with one process-wide list. Web view requests enter through
 * shouldStartLoad, which turns a tapped link into an alert whose delegate opens the address later,
 * on dismissal. The application's own rows enter through follow or openOutside, which act at once.
 */
#include "screens/common/ContentLinkPolicy.h"
#include <algorithm>
#include <cctype>
#include <memory>
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "model/RAction.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/URLNavigator.h"
#include "shell/ZDRURL.h"
#include "toolkit/services/NavigationServices.h"

namespace {

std::vector<std::string> defaultSchemes() { return {"http", "https", "mailto", "tel"}; }

// Built on first use and returned by reference, so the setters change the very list that isAllowed
// searches, and a reference from allowedSchemes shows later changes.
std::vector<std::string>& schemes() {
    static std::vector<std::string> allowed = defaultSchemes();
    return allowed;
}

std::string lowered(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool nothingOpens(const std::string& url) {
    platform::log::write(platform::LogLevel::Warning, "content link: nothing opens " + url);
    return false;
}

platform::UIApplication* applicationOf(const std::shared_ptr<NavigationServices>& navigation) {
    return navigation ? navigation->application() : nullptr;
}

// Opens the address once the user said "open"; lives until the alert is gone.
class LeaveDelegate : public platform::UIAlertViewDelegate {
public:
    // The weak pointer keeps an open alert from prolonging the life of the navigation services; if
    // they are gone by the time the user answers, the address is only logged.
    LeaveDelegate(std::string url, std::weak_ptr<NavigationServices> navigation)
        : url_(std::move(url)), navigation_(std::move(navigation)) {}
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override {
        // Ends the self-ownership before the early return, so cancelling frees the delegate too;
        // the local keeps the object alive until this method has finished with url_.
        auto keep = std::move(self);
        if (index == alert.cancelButtonIndex()) return;
        auto* application = applicationOf(navigation_.lock());
        if (!application || !application->openURL(url_)) nothingOpens(url_);
    }
    std::shared_ptr<LeaveDelegate> self;

private:
    std::string url_;
    std::weak_ptr<NavigationServices> navigation_;
};

}  // namespace

const std::vector<std::string>& ContentLinkPolicy::allowedSchemes() { return schemes(); }

void ContentLinkPolicy::setAllowedSchemes(std::vector<std::string> allowed) {
    // isAllowed compares exactly against a lower-case scheme, so an entry stored as "HTTPS" would
    // never match.
    for (auto& scheme : allowed) scheme = lowered(scheme);
    schemes() = std::move(allowed);
}

void ContentLinkPolicy::resetAllowedSchemes() { schemes() = defaultSchemes(); }

std::string ContentLinkPolicy::schemeOf(const std::string& url) { return addressScheme(url).value_or(""); }

bool ContentLinkPolicy::isApplicationURL(const std::string& url) {
    const std::string own = schemeOf(ZDRURL::URL(""));
    // Without the check for an empty own scheme, a relative reference, whose scheme is also empty,
    // would count as an application URL.
    return !own.empty() && schemeOf(url) == own;
}

bool ContentLinkPolicy::isAllowed(const std::string& url) {
    std::string scheme = schemeOf(url);
    if (scheme.empty()) return false;
    const auto& allowed = schemes();
    return std::find(allowed.begin(), allowed.end(), scheme) != allowed.end();
}

bool ContentLinkPolicy::shouldStartLoad(const std::string& url, platform::UIWebViewNavigationType type,
                                        const std::shared_ptr<NavigationServices>& navigation) {
    SC_ASSERT_MAIN_THREAD();
    if (type == platform::UIWebViewNavigationType::Other && (url == kServerContentBaseURL || contentStyleSheetForURL(url)))
        return true;
    // Both outcomes cancel the load: a tapped https link shows the alert and returns here, while
    // one with an unlisted scheme falls through to the log line.
    if (type == platform::UIWebViewNavigationType::LinkClicked && confirmLeaving(url, navigation)) return false;
    platform::log::write(platform::LogLevel::Info, "content link refused: " + url);
    return false;
}

bool ContentLinkPolicy::confirmLeaving(const std::string& url, const std::shared_ptr<NavigationServices>& navigation) {
    SC_ASSERT_MAIN_THREAD();
    if (!isAllowed(url)) return false;
    auto delegate = std::make_shared<LeaveDelegate>(url, navigation);
    // The delegate owns itself until the alert is dismissed, since the local pointer ends with
    // this function.
    delegate->self = delegate;
    auto alert = std::make_shared<platform::UIAlertView>(
        ZDRLocalizedString("dialog_title_leave_app"),
        formatWithObjects(ZDRLocalizedString("dialog_message_leave_app"), {url}), delegate,
        ZDRLocalizedString("dialog_choice_cancel"), std::vector<std::string>{ZDRLocalizedString("dialog_choice_open")});
    alert->show();
    // True means that the alert was shown, not that the user agreed.
    return true;
}

bool ContentLinkPolicy::follow(const std::string& url, const std::shared_ptr<NavigationServices>& navigation) {
    SC_ASSERT_MAIN_THREAD();
    // Tested before the allowed list, so the application's own scheme need not be in it.
    if (isApplicationURL(url)) {
        if (!navigation) return nothingOpens(url);
        navigation->navigator().openURL(url, true);
        return true;
    }
    if (!isAllowed(url)) {
        refuse(url);
        return false;
    }
    // Phone and mail links, and the map service's web links, are the system's; other links open a screen.
    const std::string scheme = schemeOf(url);
    if (scheme == "tel" || scheme == "mailto" ||
        platform::UIApplication::kindOfURL(url) == platform::UIApplication::URLKind::Map) {
        auto* application = applicationOf(navigation);
        return application ? application->openURL(url) : nothingOpens(url);
    }
    if (!navigation) return nothingOpens(url);
    navigation->navigator().openURL(url, true);
    return true;
}

bool ContentLinkPolicy::openOutside(const std::string& url, const std::shared_ptr<NavigationServices>& navigation) {
    SC_ASSERT_MAIN_THREAD();
    if (isApplicationURL(url) || !isAllowed(url)) {
        refuse(url);
        return false;
    }
    auto* application = applicationOf(navigation);
    return application ? application->openURL(url) : nothingOpens(url);
}

void ContentLinkPolicy::refuse(const std::string& url) {
    SC_ASSERT_MAIN_THREAD();
    platform::log::write(platform::LogLevel::Warning, "a link with a scheme that is not allowed was refused");
    auto alert = std::make_shared<platform::UIAlertView>(
        ZDRLocalization::sharedLocalization().localizedFormat("link_not_allowed", {url}), "", nullptr,
        ZDRLocalizedString("ok"));
    alert->show();
}
