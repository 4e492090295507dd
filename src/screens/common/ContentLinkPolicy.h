#pragma once
#include <memory>
#include <string>
#include <vector>
#include "model/RPage.h"
#include "platform/ui/UIWebView.h"

class NavigationServices;

// What a link in content from the shop's server (content pages, HTML cells, information pages) may do. Such
// content is outside input: it is loaded without a local-file base address (a relative reference reaches no file
// of the bundle or the data folder), its links never load inside the application's web views, and a link leaves
// the application only when its scheme is allowed and the user has confirmed leaving.
//
// Use it from a web view delegate that shows server content:
//     view->loadHTMLString(html, ContentLinkPolicy::kServerContentBaseURL);
//     bool shouldStartLoadWithRequest(UIWebView&, const std::string& url, UIWebViewNavigationType type) override {
//         return ContentLinkPolicy::shouldStartLoad(url, type, services().navigation());
//     }
//
// What opens goes through the navigation services handed in (the showing screen's): their navigator for the
// application's pages and the web page screen, their application for the system's links. Without them nothing
// opens (logged). The allowed schemes are a process-wide setting. Main thread only.
class ContentLinkPolicy {
public:
    // The base address server HTML is loaded with: the content pages' own, which reaches no file and no host
    // (only the two style sheets the page templates link).
    static constexpr const char* kServerContentBaseURL = kContentBaseURL;

    // The schemes a link may open outside the application, lower case; by default http, https, mailto and tel.
    static const std::vector<std::string>& allowedSchemes();
    // Replaces them (compared without regard to case); an empty list allows no link at all.
    static void setAllowedSchemes(std::vector<std::string> schemes);
    static void resetAllowedSchemes();

    // Whether the address has an allowed scheme.
    static bool isAllowed(const std::string& url);
    // The address's scheme, lower case; empty for a relative reference or a malformed scheme.
    static std::string schemeOf(const std::string& url);
    // Whether the address is one of the application's own (its URL scheme), which the URL navigator opens.
    static bool isApplicationURL(const std::string& url);

    // Follows a link of the application's own pages (menus and rows built from the configuration): an
    // application URL through the URL navigator, a phone, mail or map-service link by the system, another
    // allowed link through the navigator (the web page screen); any other address is refused (refuse). Answers
    // whether something opened.
    static bool follow(const std::string& url, const std::shared_ptr<NavigationServices>& navigation);
    // Hands an allowed address to the system once the user has confirmed leaving; an application URL or an
    // address whose scheme is not allowed is refused instead. Answers whether it was handed on.
    static bool openOutside(const std::string& url, const std::shared_ptr<NavigationServices>& navigation);
    // Tells the user that the address cannot be opened ("link_not_allowed") and logs the refusal.
    static void refuse(const std::string& url);

    // The web view decision for server content: the document's own load (at kServerContentBaseURL) and its two
    // style sheets go ahead; no other navigation happens inside the web view. A tapped link with an allowed scheme is offered to the
    // user (confirmLeaving); any other is refused and logged.
    static bool shouldStartLoad(const std::string& url, platform::UIWebViewNavigationType type,
                                const std::shared_ptr<NavigationServices>& navigation);

    // Asks the user whether to leave the application for the address (an alert with "dialog_choice_cancel" and
    // "dialog_choice_open"); the address is handed to the system only on "open". False, without an alert, for an
    // address whose scheme is not allowed.
    static bool confirmLeaving(const std::string& url, const std::shared_ptr<NavigationServices>& navigation);
};
