// shopclient: runs the shop application headless on Linux.
//
//   shopclient [--sync-port N] [--no-sync] [--drive SCRIPT|-] [--help]
//
// Prints the platform facts it sees, then launches the application through its delegate, brings the selected
// (or the device language's) shop's catalogue up to date from the sync server named by the bundle's application
// configuration and prints what was synced. --sync-port moves the loopback service addresses to port N
// (scripts/run starts the demo server on a free port); --no-sync stops after the facts.
// --drive runs the driver's commands from the script file (or standard input for "-") on the main loop after
// the facts, instead of the sync, with the application launched through its delegate, and exits with the
// script's result (docs/DRIVER.md).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include "Startup.h"
#include "SyncRun.h"
#include "config/ZDRApplicationConfig.h"
#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/Directories.h"
#include "platform/Locale.h"
#include "platform/StartSteps.h"
#include "platform/ui/TextWarmUp.h"
#include "toolkit/ZDRImageAdditions.h"
#include "DrivenRun.h"

namespace {
#define SHOPCLIENT_USAGE_LINE "usage: shopclient [--sync-port N] [--no-sync] [--drive SCRIPT|-] [--help]\n"
const char* const kUsageError = SHOPCLIENT_USAGE_LINE "(shopclient --help says more)\n";
const char* const kUsage =
    SHOPCLIENT_USAGE_LINE
    "  (no option)     launch the application and sync the selected shop's catalogue, then print what was synced\n"
    "  --sync-port N   the loopback services (sync, resources, login, shops) are on port N\n"
    "  --no-sync       print the platform facts only\n"
    "  --drive SCRIPT  launch the application and run the driver's commands of SCRIPT (- for standard input)\n"
    "  --help          this text\n"
    "Environment: SHOPCLIENT_HOME (data directory), SHOPCLIENT_BUNDLE, SHOPCLIENT_DEVICE=tablet, SHOPCLIENT_LOG=debug\n";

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

int main(int argc, char** argv) {
    using namespace platform;
    noteStartStep("main");
    // Line by line, even into a file: a log line written to standard error between two writes of standard
    // output then falls between two lines of a printed view tree, never into the middle of one.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool sync = true;
    long syncPort = 0;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--no-sync") {
            sync = false;
        } else if ((arg == "--drive" || arg == "--sync-port") && !hasValue) {
            std::fprintf(stderr, "shopclient: %s needs a value\n%s", arg.c_str(), kUsageError);
            return 2;
        } else if (arg == "--drive") {
            script = argv[++i];
        } else if (arg == "--sync-port") {
            char* end = nullptr;
            syncPort = std::strtol(argv[++i], &end, 10);
            if (!end || *end || syncPort <= 0 || syncPort > 65535) {
                std::fprintf(stderr, "shopclient: bad port %s\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "shopclient: unknown argument %s\n%s", arg.c_str(), kUsageError);
            return 2;
        }
    }
    // When the application comes up, its fonts load while the data directory, the bundle and the stores open.
    if (sync || !script.empty()) platform::warmTextOffMainThread();
    std::printf("shopclient %s\n", SHOPCLIENT_VERSION);
    // The data directory is taken first: the lock makes it, and a directory that cannot be made or is in use
    // is named once, before anything else asks for it.
    std::string dataDirectory = Directories::dataDirectoryPath();
    std::printf("data directory: %s\n", dataDirectory.c_str());
    std::string lockError;
    auto dataLock = DataDirectoryLock::acquire(dataDirectory, std::chrono::seconds(0), &lockError);
    if (!dataLock) {
        std::fprintf(stderr, "shopclient: %s\n", lockError.c_str());
        return 1;
    }
    // Backgrounds and tab icons rendered from the bundle's PDFs are read back at the next start (read ahead, beside
    // the start-up, when the application comes up).
    ZDRAdditions::setRenderedPDFCacheDirectory(Directories::cachesDirectory() + "/RenderedPDF");
    if (sync || !script.empty()) ZDRAdditions::readRenderedPDFsAhead();
    registerApplicationClasses();
    auto applicationConfig = std::make_shared<config::ZDRApplicationConfig>();
    auto host = std::make_shared<ApplicationHost>(applicationConfig);
    auto projectManager = installProjectHooks(host);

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
    std::printf("project hooks: %s\n", projectManager->className().c_str());
    if (!script.empty()) {
        std::fflush(stdout);
        // The application comes up through its delegate: services, URL map and the start-up flow; screens
        // that are not built yet are refused as not available.
        return runDriven(DrivenRun{script, uint16_t(syncPort), nullptr, nullptr}, std::cout, std::cerr);
    }
    if (!sync) return 0;

    std::fflush(stdout);
    SyncRun run;
    run.port = uint16_t(syncPort);
    return runSync(run, std::cout, std::cerr);
}
