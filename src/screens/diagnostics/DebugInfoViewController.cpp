/*
 * Lists configuration, sync and device values in a table for developers, and offers a button that
 * ends the process. Each cell request goes to rowAtIndex, which reads the services afresh and
 * turns most values into text through the debugText helpers. A missing service, configuration or
 * model yields 0, the "no" text or an empty string, so its row still appears. The button leads to
 * crashAction, which acts only while the application configuration has its debug flag on.
 */
#include "screens/diagnostics/DebugInfoViewController.h"
#include <cstdlib>
#include "config/ZDRApplicationConfig.h"
#include "foundation/ZDRDevice.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "model/ModelServices.h"
#include "shell/ShopConfigurationModel.h"
#include "toolkit/services/AccountServices.h"
#include "toolkit/services/SettingsServices.h"

using namespace platform;

namespace {

// Shared by all instances and replaceable through setProcessEnder, so the crash path can run
// without ending the process.
void (*processEnder)() = [] { std::abort(); };

}  // namespace

DebugInfoViewController::DebugInfoViewController(ScreenServices services)
    : resourceAccessConfig_(makeResourceAccessConfig()), services_(std::move(services)) {}

// Null restores the abort, so crashAction always has a function to call.
void DebugInfoViewController::setProcessEnder(void (*ender)()) { processEnder = ender ? ender : [] { std::abort(); }; }

void DebugInfoViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    table_ = std::make_shared<UITableView>(UIScreen::mainScreen()->applicationFrame(), UITableViewStyle::Plain);
    table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(selfPtr()));
    table_->setTableDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(selfPtr()));
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(table_);
    // The button belongs to this controller's navigation item, so a strong capture would be a
    // cycle that keeps the controller alive.
    std::weak_ptr<DebugInfoViewController> weak = std::static_pointer_cast<DebugInfoViewController>(selfPtr());
    navigationItem()->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>("crash", UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock()) self->crashAction();
        }));
}

bool DebugInfoViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
    return orientation == UIInterfaceOrientation::Portrait;
}

unsigned DebugInfoViewController::supportedInterfaceOrientations() const {
    return maskOf(UIInterfaceOrientation::Portrait);
}

std::string DebugInfoViewController::debugTextBool(bool value) { return ZDRLocalizedString(value ? "yes" : "no"); }

std::string DebugInfoViewController::debugTextUInt(uint64_t value) { return std::to_string(value); }

std::string DebugInfoViewController::debugTextURL(const std::string& url) {
    // The screen is read over a developer's shoulder and pictured: a service's password stays out of it.
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return url;
    size_t authorityStart = schemeEnd + 3;
    // The authority ends at the first slash, question mark or hash, so an @ in the path or query
    // is not taken for the end of the credentials.
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos) authorityEnd = url.size();
    size_t at = url.rfind('@', authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart) return url;
    size_t colon = url.find(':', authorityStart);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

DebugInfoViewController::Row DebugInfoViewController::rowAtIndex(long row) const {
    SC_ASSERT_MAIN_THREAD();
    auto store = services_.store();
    auto account = services_.account();
    auto settings = services_.settings();
    auto applicationConfig = store ? store->applicationConfig() : nullptr;
    auto model = account ? account->shopConfigurationModel() : nullptr;
    auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
    // Takes the getter as a member pointer, so every URL row passes the same null test and the
    // same masking.
    auto url = [&](std::optional<std::string> (config::ZDRApplicationConfig::*getter)()) {
        return applicationConfig ? debugTextURL(text(((*applicationConfig).*getter)())) : std::string();
    };
    const auto* resource = resourceAccessConfig_.get();
    switch (row) {
    case 0: return {"Debug", debugTextBool(applicationConfig && applicationConfig->debug())};
    case 1: return {"Tenant", debugTextUInt(resource ? resource->tenantId() : 0)};
    case 2: return {"Local domain id", debugTextUInt(resource ? resource->localDomainId() : 0)};
    case 3: return {"Configuration domain id", debugTextUInt(resource ? resource->configurationDomainId() : 0)};
    case 4: return {"User sync domain id", debugTextUInt(model ? model->userSyncDomainId() : 0)};
    case 5: return {"Shared sync domain id", debugTextUInt(model ? model->sharedSyncDomainId() : 0)};
    case 6: return {"Private sync domain id", debugTextUInt(model ? model->privateSyncDomainId() : 0)};
    case 7: return {"Device Name", ZDRDeviceHardware::syncDeviceName()};
    case 8: return {"Device Platform", ZDRDeviceHardware::platform()};
    case 9: return {"Protocol version", debugTextUInt(settings ? settings->syncVersion() : 0)};
    case 10: return {"Bidi sync", debugTextBool(store && store->isBidiSynchronized())};
    case 11: return {"Sync URL", url(&config::ZDRApplicationConfig::syncurl)};
    case 12: return {"Resource URL", url(&config::ZDRApplicationConfig::resourceurl)};
    case 13: return {"Checkout URL", url(&config::ZDRApplicationConfig::checkouturl)};
    case 14: return {"Account URL", url(&config::ZDRApplicationConfig::accounturl)};
    case 15: return {"Login URL", url(&config::ZDRApplicationConfig::loginurl)};
    case 16: return {"Address Verification URL", url(&config::ZDRApplicationConfig::addressurl)};
    // An index below 0 or beyond 16 gives an empty label and value.
    default: return {};
    }
}

std::shared_ptr<UITableViewCell> DebugInfoViewController::cellForRowAtIndexPath(UITableView& table,
                                                                                const NSIndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "Cell");
        // Set once, because a reused cell keeps it; label and value are overwritten for each row.
        cell->detailTextLabel()->setAdjustsFontSizeToFitWidth(true);
    }
    Row row = rowAtIndex(path.row);
    cell->textLabel()->setText(row.label);
    cell->detailTextLabel()->setText(row.value);
    return cell;
}

void DebugInfoViewController::crashAction() {
    SC_ASSERT_MAIN_THREAD();
    auto store = services_.store();
    auto applicationConfig = store ? store->applicationConfig() : nullptr;
    // Tested at the tap, not when the button is made, so the flag's current value decides; a
    // missing configuration counts as off.
    if (!applicationConfig || !applicationConfig->debug()) {
        log::write(LogLevel::Warning, "crash refused: the application configuration's debug flag is off");
        return;
    }
    processEnder();
}
