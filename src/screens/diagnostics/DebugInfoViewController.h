#pragma once
#include <memory>
#include <string>
#include "model/ResourceAccessConfigDelegate.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "toolkit/services/ScreenServices.h"

// The developers' read-only table of how the running build is configured: the debug flag, the tenant and data
// domain ids, the device name and platform sent with requests, the sync protocol version and direction, and the
// six service URLs of the running environment (without a password they may carry). 17 fixed rows of a label and
// a value read afresh whenever a row is drawn, so a shop change shows at the next scroll. A "crash" bar button ends the process at once, and only
// when the application configuration's debug flag is on (a build without it never shows the screen either).
//
// Opened only by the hidden gesture of DiagnosticsGestures, which hands it the page's services (none: empty
// values and zeros). Main thread only.
class DebugInfoViewController : public platform::UIViewController,
                                public platform::UITableViewDataSource,
                                public platform::UITableViewDelegate {
public:
    static constexpr long kRowCount = 17;

    explicit DebugInfoViewController(ScreenServices services = {});

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation) const override;
    unsigned supportedInterfaceOrientations() const override;

    long numberOfSectionsInTableView(platform::UITableView&) override { return 1; }
    long numberOfRowsInSection(platform::UITableView&, long) override { return kRowCount; }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;

    // The label and the value of a row, as shown.
    struct Row {
        std::string label;
        std::string value;
    };
    Row rowAtIndex(long row) const;

    // Ends the process at once (no alert, nothing saved) when the debug flag is on; otherwise refuses, logged.
    void crashAction();
    // What ends the process; the platform's abort unless a test puts its own in place.
    static void setProcessEnder(void (*ender)());

    static std::string debugTextBool(bool value);
    static std::string debugTextUInt(uint64_t value);
    // A service URL as the screen shows it: a password in its user part ("https://user:password@host/...", which
    // the HTTP client would send as the login of that service) is replaced by "***"; the rest as written.
    static std::string debugTextURL(const std::string& url);

    const std::shared_ptr<platform::UITableView>& tableView() const { return table_; }
    std::string className() const override { return "DebugInfoViewController"; }

private:
    // The customer's resource configuration, looked up once (none: rows 1 to 3 show 0).
    std::shared_ptr<ResourceAccessConfigDelegate> resourceAccessConfig_;
    ScreenServices services_;
    std::shared_ptr<platform::UITableView> table_;
};
