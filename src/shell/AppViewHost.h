#pragma once
#include <memory>
#include "config/ViewHost.h"

class AppDelegate;

// The looks' view of the application (themes, backgrounds, configured bars and views): the shop configuration
// in force, the selected shop and whether an order is being edited, read from the application delegate at the
// time of each call. The delegate makes and installs it at launch and keeps it. Main thread only.
class AppViewHost : public config::ViewHost {
public:
    explicit AppViewHost(std::weak_ptr<AppDelegate> delegate) : delegate_(std::move(delegate)) {}

    std::shared_ptr<const config::ZDRShopConfig> shopConfig() override;
    uint32_t shopId() override;
    bool hasPendingOrder() override;

private:
    std::weak_ptr<AppDelegate> delegate_;
};
