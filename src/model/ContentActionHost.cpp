/*
 * Keeps one process-wide content action host behind a mutex and supplies the behaviour used when
 * no other host is installed. In that default the screen actions only write an info line to the
 * log, and where a result is due they give the negative one immediately. The annotation and the
 * mailto address need no screen, so they are really built here.
 */
#include "model/ContentActionHost.h"
#include <string_view>
#include "foundation/ZDRStringAdditions.h"
#include "platform/Log.h"
#include "platform/Mutex.h"

namespace {
platform::Mutex& hostMutex() {
    static platform::Mutex m;
    return m;
}
// Read and replaced only while hostMutex() is held.
std::shared_ptr<ContentActionHost>& installedHost() {
    static std::shared_ptr<ContentActionHost> host;
    return host;
}
void noScreens(const std::string& what) {
    platform::log::write(platform::LogLevel::Info, "Content action without an application host: " + what);
}
}  // namespace

std::shared_ptr<ContentActionHost> ContentActionHost::shared() {
    platform::MutexLock lock(hostMutex());
    // Empty at first and again after setShared(nullptr). Testing and filling under one lock gives
    // concurrent first callers the same object.
    if (!installedHost()) installedHost() = std::make_shared<ContentActionHost>();
    return installedHost();
}

void ContentActionHost::setShared(std::shared_ptr<ContentActionHost> host) {
    platform::MutexLock lock(hostMutex());
    installedHost() = std::move(host);
}

void ContentActionHost::openPath(const std::string& path, const platform::Value::Dictionary&,
                                 const std::shared_ptr<platform::UINavigationController>&) {
    noScreens("open \"" + path + "\"");
}

platform::Value ContentActionHost::locationAnnotation(double latitude, double longitude, double latitudeDelta,
                                                      double longitudeDelta) {
    return platform::Value::Dictionary{{"latitude", latitude},
                                       {"longitude", longitude},
                                       {"latitudeDelta", latitudeDelta},
                                       {"longitudeDelta", longitudeDelta}};
}

void ContentActionHost::confirm(const std::string&, const std::string&, const std::string&,
                                std::function<void(int)> answer) {
    noScreens("confirmation");
    // Runs before confirm returns, so the caller's state must be ready beforehand; calling an
    // empty std::function would throw.
    if (answer) answer(0);
}

bool ContentActionHost::openURL(const std::string&) {
    noScreens("open an address");
    return false;
}

void ContentActionHost::sendEmail(const std::vector<std::string>&) { noScreens("mail composer"); }

std::string ContentActionHost::mailtoURL(const std::vector<std::string>& recipients) {
    std::string url = "mailto:";
    for (size_t r = 0; r < recipients.size(); ++r) {
        if (r > 0) url += ',';
        url += ZDRAdditions::percentEscaped(recipients[r], "@.-_~+", false);
    }
    return url;
}
