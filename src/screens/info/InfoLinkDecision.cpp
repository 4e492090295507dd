/*
 * Sorts an address by its scheme and acts on the result: the URL navigator, the system or an alert
 * that refuses it. Both opening functions ask kindOf before anything else, so an address of kind
 * Refused gets no further than the alert. They differ on the application's own URLs, which open
 * follows and openOutside refuses.
 */
#include "screens/info/InfoLinkDecision.h"
#include <algorithm>
#include <cctype>
#include "foundation/ZDRLocalization.h"
#include "platform/Log.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/URLNavigator.h"
#include "shell/ZDRURL.h"

using namespace platform;

namespace infolinks {

namespace {

// The text before the first colon, in lower case; empty when there is no colon or when that text
// holds anything but letters, digits, "+", "-" and ".". So "MAILTO:x" gives "mailto", while
// "info/contact" gives nothing and kindOf refuses it.
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos) return {};
    std::string scheme = url.substr(0, colon);
    if (scheme.empty() || !std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '+' || c == '-' || c == '.';
        }))
        return {};
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return scheme;
}

void refuse(const std::string& url) {
    SC_LOG_WNG("An information link with a scheme that is not allowed was refused");
    auto alert = std::make_shared<UIAlertView>(ZDRLocalization::sharedLocalization().localizedFormat("link_not_allowed", {url}),
                                               "", nullptr, ZDRLocalizedString("ok"));
    alert->show();
}

}  // namespace

Kind kindOf(const std::string& url) {
    const std::string scheme = schemeOf(url);
    if (scheme.empty()) return Kind::Refused;
    // Taken from a URL that ZDRURL builds, so the application's scheme is not spelled out a second
    // time here.
    std::string own = schemeOf(ZDRURL::URL(""));
    if (!own.empty() && scheme == own) return Kind::Application;
    if (scheme == "http" || scheme == "https") return Kind::Web;
    if (scheme == "tel") return Kind::Phone;
    if (scheme == "mailto") return Kind::Mail;
    return Kind::Refused;
}

bool open(const std::string& url) {
    const Kind kind = kindOf(url);
    if (kind == Kind::Refused) {
        refuse(url);
        return false;
    }
    // Phone and mail links, and web links of the map service, are the system's; other links open a screen
    // (a web link the web page screen).
    if (kind == Kind::Phone || kind == Kind::Mail ||
        (kind == Kind::Web && UIApplication::kindOfURL(url) == UIApplication::URLKind::Map))
        return UIApplication::shared().openURL(url);
    URLNavigator::shared().openURL(url, true);
    return true;
}

bool openOutside(const std::string& url) {
    if (kindOf(url) == Kind::Refused || kindOf(url) == Kind::Application) {
        refuse(url);
        return false;
    }
    return UIApplication::shared().openURL(url);
}

}  // namespace infolinks
