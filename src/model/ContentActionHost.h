#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/Value.h"

namespace platform {
class UINavigationController;
}

// What the actions of content pages need of the application: opening a screen by its application path,
// the map annotation of the location screen, a confirmation alert, opening an address outside the program
// (dialler, browser, mail) and the mail composer. The shell installs its router-backed host at start; tests
// install a fake. The default host has no screens: it logs what it was asked, opens nothing and answers every
// confirmation with its cancel button.
//
// Main thread only, like the actions that call it.
class ContentActionHost {
public:
    virtual ~ContentActionHost() = default;

    // The installed host, or the default one.
    static std::shared_ptr<ContentActionHost> shared();
    // Installs a host; none restores the default.
    static void setShared(std::shared_ptr<ContentActionHost> host);

    // Opens the screen of an application path ("documents", "catalog/article/detail/17") with its query:
    // made by the URL map and pushed, animated, onto the navigation controller when one is given, else opened
    // by the shared URL navigator, which decides where it goes.
    virtual void openPath(const std::string& path, const platform::Value::Dictionary& query,
                          const std::shared_ptr<platform::UINavigationController>& navigationController);
    // The annotation the location screen shows, at a coordinate with a span (degrees). The default is a
    // dictionary of the four numbers ("latitude", "longitude", "latitudeDelta", "longitudeDelta").
    virtual platform::Value locationAnnotation(double latitude, double longitude, double latitudeDelta,
                                               double longitudeDelta);
    // Shows an alert with the title and two buttons, the cancel button at index 0 and the confirming one at
    // index 1, and calls `answer` with the index pressed once it is dismissed.
    virtual void confirm(const std::string& title, const std::string& cancelTitle, const std::string& confirmTitle,
                         std::function<void(int buttonIndex)> answer);
    // Hands an address to the program that opens it; false when none can.
    virtual bool openURL(const std::string& url);
    // Opens the mail composer with these recipients (or tells the user that no mail account is set up).
    virtual void sendEmail(const std::vector<std::string>& recipients);

    // A "mailto:" address for the recipients, for a host without a composer of its own: each address
    // percent-escaped but for letters, digits and "@.-_~+", so that no address can add a header ("?", "&")
    // or another recipient (","); the recipients joined by ",".
    static std::string mailtoURL(const std::vector<std::string>& recipients);
};
