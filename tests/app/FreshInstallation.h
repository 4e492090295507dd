#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include "foundation/ZDRLocalization.h"
#include "platform/KeyChain.h"
#include "platform/UserDefaults.h"
#include "shell/CommonProcessor.h"
#include "support/TempDir.h"

// A fresh data directory that the application sees as a fresh installation, however many runs the process made
// before. The standard user defaults and key chain are made once per process over the data directory in force at
// their first use (the application's directory never changes while it runs), the processors are singletons of
// the process and the localisation keeps the last shop's language: all of them are dropped when the directory is
// made and again when it goes, so that nothing of one run is read, or written into a deleted folder, by the next.
class FreshInstallation {
public:
    explicit FreshInstallation(const std::string& prefix) : data_(prefix) { forget(); }
    ~FreshInstallation() { forget(); }
    FreshInstallation(const FreshInstallation&) = delete;
    FreshInstallation& operator=(const FreshInstallation&) = delete;

    const std::string& path() const { return data_.path(); }

    // Ends the installation now and moves its directory aside, for the caller to remove: on a disk that discards
    // freed blocks at once, removing a synced data directory costs a third of a second, more than a start on it,
    // and can then run beside the next start. Empty when the directory could not be moved (it is then removed
    // with the object, as usual).
    std::string moveAside() {
        forget();
        std::string aside = data_.path() + "-used";
        std::error_code failed;
        std::filesystem::rename(data_.path(), aside, failed);
        return failed ? std::string() : aside;
    }

private:
    static void forget() {
        platform::UserDefaults::resetStandard();
        platform::KeyChain::resetStandard();
        CommonProcessor::resetInstances();
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::nullopt);
    }
    testsupport::TempDataDirectory data_;
};
