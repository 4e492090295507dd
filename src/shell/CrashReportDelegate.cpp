/*
 * Both constructors hand the project hooks to start(), which copies the two identifiers, then
 * configures and starts the shared reporter only if neither is missing or empty.
 */
#include "shell/CrashReportDelegate.h"
#include "config/ProjectManager.h"
#include "platform/Log.h"
#include "platform/ui/StandIns.h"
#include "shell/AppDelegate.h"

CrashReportDelegate::CrashReportDelegate() {
    auto delegate = AppDelegate::shared();
    // Without an installed application delegate the hooks are null, and start() then leaves
    // reporting off.
    start(delegate ? delegate->settings().projectManager() : nullptr);
}

CrashReportDelegate::CrashReportDelegate(const std::shared_ptr<config::ProjectManager>& hooks) { start(hooks); }

void CrashReportDelegate::start(const std::shared_ptr<config::ProjectManager>& hooks) {
    if (hooks) {
        beta_ = hooks->crashReportBetaIdentifier();
        live_ = hooks->crashReportLiveIdentifier();
    }
    if (!beta_ || beta_->empty() || !live_ || live_->empty()) {
        platform::log::write(platform::LogLevel::Info, "crash reporting off: no crash report identifiers configured");
        return;
    }
    // Reached only with two non-empty identifiers, so both dereferences below hold a value.
    auto& reporter = platform::CrashReporter::shared();
    reporter.configure(*beta_, *live_);
    reporter.start();
    started_ = true;
    // The identifiers are deployment settings: they stay out of the log.
    platform::log::write(platform::LogLevel::Info, "crash reporting started");
}
