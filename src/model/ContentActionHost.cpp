#include "model/ContentActionHost.h"
#include <cctype>
#include <mutex>
#include <string_view>
#include "platform/Log.h"

namespace {
std::mutex& hostMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<ContentActionHost>& installedHost() {
    static std::shared_ptr<ContentActionHost> host;
    return host;
}
void noScreens(const std::string& what) {
    platform::log::write(platform::LogLevel::Info, "Content action without an application host: " + what);
}
}  // namespace

std::shared_ptr<ContentActionHost> ContentActionHost::shared() {
    std::lock_guard lock(hostMutex());
    if (!installedHost()) installedHost() = std::make_shared<ContentActionHost>();
    return installedHost();
}

void ContentActionHost::setShared(std::shared_ptr<ContentActionHost> host) {
    std::lock_guard lock(hostMutex());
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
        url += percentEscaped(recipients[r], "@.-_~+", false);
    }
    return url;
}

std::string ContentActionHost::percentEscaped(std::string_view text, std::string_view kept, bool keepEscapes) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool keep = (c < 0x80 && std::isalnum(c)) || kept.find(char(c)) != std::string_view::npos;
        keep = keep || (keepEscapes && c == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]));
        if (keep) {
            out += char(c);
        } else {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        }
    }
    return out;
}
