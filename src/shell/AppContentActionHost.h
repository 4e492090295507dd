#pragma once
#include <memory>
#include "model/ContentActionHost.h"

namespace platform {
class URLNavigator;
}

// What the actions of content pages reach of the application: screens by application path through the URL
// navigator (pushed onto the given navigation controller, else opened where the map says), confirmations as
// platform alerts, and addresses handed to the platform (dialler, browser, mail). The application delegate
// makes and installs it at launch. The mail composer belongs to the sharing service, which is not built yet:
// until it is, e-mail actions hand a "mailto:" address to the platform. Main thread only.
class AppContentActionHost : public ContentActionHost {
public:
    explicit AppContentActionHost(platform::URLNavigator& navigator) : navigator_(navigator) {}

    void openPath(const std::string& path, const platform::Value::Dictionary& query,
                  const std::shared_ptr<platform::UINavigationController>& navigationController) override;
    void confirm(const std::string& title, const std::string& cancelTitle, const std::string& confirmTitle,
                 std::function<void(int buttonIndex)> answer) override;
    bool openURL(const std::string& url) override;
    void sendEmail(const std::vector<std::string>& recipients) override;

private:
    platform::URLNavigator& navigator_;
};
