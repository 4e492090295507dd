// shopclient: runs the shop application headless on Linux.
#include <cstdio>
#include <string>
#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/Directories.h"
#include "platform/Locale.h"

namespace {
std::string infoText(const platform::Bundle& bundle, const char* key) {
    const platform::Value& v = bundle.objectForInfoDictionaryKey(key);
    return v.isNone() ? std::string("(none)") : v.toString();
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out.empty() ? std::string("(none)") : out;
}
}  // namespace

int main(int, char**) {
    using namespace platform;
    std::printf("shopclient %s\n", SHOPCLIENT_VERSION);

    std::printf("data directory: %s\n", Directories::dataDirectory().c_str());

    auto bundle = Bundle::main();
    std::printf("bundle: %s\n", bundle->bundlePath().c_str());
    std::printf("  identifier %s, version %s (build %s), environment %s\n", infoText(*bundle, "CFBundleIdentifier").c_str(),
                infoText(*bundle, "CFBundleShortVersionString").c_str(), infoText(*bundle, "CFBundleVersion").c_str(),
                infoText(*bundle, "RunningEnvironment").c_str());
    std::printf("  localizations %s; preferred %s\n", joined(bundle->localizations()).c_str(),
                joined(bundle->preferredLocalizations()).c_str());

    Locale locale = Locale::current();
    std::printf("locale: %s (%s); languages %s\n", locale.identifier().c_str(), locale.englishDisplayName().c_str(),
                joined(Locale::preferredLanguages()).c_str());

    auto device = DeviceProfile::current();
    std::printf("device: %s, model %s, screen %gx%g@%gx, %s %s\n", device.isTablet() ? "tablet" : "phone",
                device.model.c_str(), device.screenWidth, device.screenHeight, device.scale,
                device.systemName.c_str(), device.systemVersion.c_str());
    return 0;
}
