#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/Object.h"

namespace config {
class ProjectManager;
}

// Starts crash reporting at the end of launch. The identifiers come from the project hooks (a customer build
// reads them from its application configuration; the generic hooks give none), so no identifier is built
// into the program. Reporting starts only when both the beta and the live identifier are there; with either
// missing it stays off. The reporter is the platform's stand-in: it records that it was started and with
// which identifiers, and sends nothing. Made once by the application delegate through the class registry
// (a customer class may take its place). Main thread.
class CrashReportDelegate : public platform::Object {
public:
    // With the hooks of the installed application delegate.
    CrashReportDelegate();
    explicit CrashReportDelegate(const std::shared_ptr<config::ProjectManager>& hooks);

    std::optional<std::string> crashReportBetaIdentifier() const { return beta_; }
    std::optional<std::string> crashReportLiveIdentifier() const { return live_; }
    // Whether this starter started the reporter.
    bool started() const { return started_; }
    // The reporter's question for a device identifier of beta updates: none.
    std::optional<std::string> customDeviceIdentifierForUpdateManager() const { return std::nullopt; }

private:
    void start(const std::shared_ptr<config::ProjectManager>& hooks);

    std::optional<std::string> beta_, live_;
    bool started_ = false;
};
