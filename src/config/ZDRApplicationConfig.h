#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include "platform/Error.h"
#include "platform/Object.h"
#include "platform/Mutex.h"

namespace config {

inline constexpr const char* kApplicationConfigErrorDomain = "ZDRApplicationConfig";
enum ApplicationConfigErrorCode : long {
    kApplicationConfigFileMissing = 1,      // no "ZDRApplicationConfig.xml" in the bundle
    kApplicationConfigFileUnreadable = 2,   // cannot be read, or empty
    kApplicationConfigNotXml = 3,           // not well-formed, a DOCTYPE, too large or too deep, no root
    kApplicationConfigNoEnvironment = 4,    // the environment chosen has no element in the file
    kApplicationConfigInvalidType = 5,      // (no longer given: an unusable xsi:type leaves its value empty)
    kApplicationConfigNotApplication = 6,   // another document: its root is not "application"
};

// The service addresses of the running environment and the shop configuration to start with, from the
// bundle file "ZDRApplicationConfig.xml". The environment (local, test, integration, acceptance, production)
// is chosen by the Info.plist key "RunningEnvironment". The file is read on the first getter call; a load
// that fails leaves every value none and is tried again on the next call. Used on the main thread.
class ZDRApplicationConfig : public platform::Object {
public:
    // The file's text, or none when the bundle has no readable file; the default reads the main bundle.
    using FileSource = std::function<std::optional<std::string>()>;
    // The Info.plist value of "RunningEnvironment", or none; the default reads the main bundle's.
    using EnvironmentSource = std::function<std::optional<std::string>()>;

    ZDRApplicationConfig();
    ZDRApplicationConfig(FileSource file, EnvironmentSource environment);

    // The environment number of the last successful load (1 local ... 5 production), 0 before.
    int32_t shopMode();
    // The shop configuration to start with (the root's "shopConfig"), whatever the environment.
    std::optional<std::string> fallbackShopConfig();
    // The crash report service's app identifier (the root's "crashReportIdentifier"); none: no crash reports.
    std::optional<std::string> crashReportIdentifier();
    // Whether this build offers the developers' diagnostics (the root's "debug"; false when absent or before
    // a load succeeded). Only then do the hidden gestures open them, and only then does their crash row end
    // the process.
    bool debug();
    std::optional<std::string> syncurl();
    std::optional<std::string> resourceurl();
    std::optional<std::string> checkouturl();
    std::optional<std::string> accounturl();
    std::optional<std::string> loginurl();
    std::optional<std::string> pictosurl();
    std::optional<std::string> longtailurl();
    std::optional<std::string> searchurl();
    std::optional<std::string> addressurl();
    std::optional<std::string> testingurl();
    std::optional<std::string> livebookurl();

    // Loads the file when no load has succeeded yet; returns the reason of a failure, else null.
    platform::ErrorPtr updateLocalConfig();
    bool isLoaded();

    // The environment number from "RunningEnvironment": "LOC…" 1, "DEV…" 2, "INT…" 3, "ACC…" 4 (prefixes
    // case-sensitive, tested in that order), anything else or no key 5.
    int32_t shopModeFromEnvironment();
    static int32_t shopModeFromEnvironmentValue(const std::optional<std::string>& value);

    // Parses the file's text and takes over the values of environment `environment` (0: the file's
    // "shopMode"). A root other than "application" loads with every value none.
    platform::ErrorPtr parseWithBuf(std::string_view text, int32_t environment);

    // Points every service URL on the loopback host (http://127.0.0.1:<port>/...) at `port` instead, so a
    // driver or test can run the demo server on a port of its choosing; 0 leaves the URLs as written.
    void setLoopbackPort(uint16_t port);

private:
    struct Values {
        int32_t shopMode = 0;
        std::optional<std::string> shopConfig, crashReportIdentifier;
        bool debug = false;
        std::optional<std::string> syncurl, resourceurl, checkouturl, accounturl, loginurl, pictosurl, longtailurl,
            searchurl, addressurl, testingurl, livebookurl;
    };
    std::optional<std::string> get(std::optional<std::string> Values::*field);
    std::optional<std::string> withPort(const std::optional<std::string>& url) const SC_REQUIRES(mutex_);

    FileSource file_;
    EnvironmentSource environment_;
    platform::RecursiveMutex mutex_;
    bool loaded_ SC_GUARDED_BY(mutex_) = false;
    Values values_ SC_GUARDED_BY(mutex_);
    uint16_t loopbackPort_ SC_GUARDED_BY(mutex_) = 0;
    // The failure the log was last told, so that a load failing the same way at every getter is said once.
    std::string failureSaid_ SC_GUARDED_BY(mutex_);
};

}  // namespace config
