/*
 * Answers the looks' questions by locking the weakly held delegate on each call; once it is gone
 * there is no configuration, no pending order, and the base class's shop id.
 */
#include "shell/AppViewHost.h"
#include "config/ZDRShopConfig.h"
#include "model/UserLists.h"
#include "shell/AppDelegate.h"

std::shared_ptr<const config::ZDRShopConfig> AppViewHost::shopConfig() {
    auto delegate = delegate_.lock();
    return delegate ? delegate->config() : nullptr;
}

uint32_t AppViewHost::shopId() {
    auto delegate = delegate_.lock();
    return delegate ? delegate->shopId() : ViewHost::shopId();
}

bool AppViewHost::hasPendingOrder() {
    auto delegate = delegate_.lock();
    return delegate && delegate->userLists()->pendingOrder() != nullptr;
}
