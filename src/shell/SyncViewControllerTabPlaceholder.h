#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIImage.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/ZDRTab.h"

// The root screen of the optional "sync" tab ("sync/tab", a shared entry of the URL map). It shows nothing of
// its own: choosing the tab switches back to the first tab (on the drawn bar the first one it shows) and then
// starts the sync flow (type 6), so the tab
// works as a sync button. Inside the drawn tab bar (the one holding it, else the application's) it starts the
// flow only after it really appeared there (readyForSync); inside the platform's tab bar on every
// disappearance. Only ever shown as a tab.
//
// Its tab icons are the sync screen's ("syncTabIcon", default "tabbar_sync.pdf"). Main thread only.
class SyncViewControllerTabPlaceholder : public ScreenViewController, public ZDRTabBarProtocol {
public:
    SyncViewControllerTabPlaceholder();
    // Title "sync", the platform's tab item and the drawn tab (icons and "tabItemFont").
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    // A tab of the title and no image when none is set yet.
    std::shared_ptr<ZDRTab> zdrTabBarItem() override;
    void setZdrTabBarItem(std::shared_ptr<ZDRTab> tab) override { zdrTabBarItem_ = std::move(tab); }
    bool readyForSync() const { return readyForSync_; }

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    static std::string iconImageName();
    static platform::UIImagePtr tabIcon();
    static platform::UIImagePtr tabIconOn();
    static platform::UIImagePtr tabIconOff();

    std::string className() const override { return "SyncViewControllerTabPlaceholder"; }

private:
    std::shared_ptr<ZDRTab> zdrTabBarItem_;
    bool readyForSync_ = false;
};
