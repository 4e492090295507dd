/*
 * Passes on the application delegate's selectable shops, or an empty list without a delegate.
 */
#include "shell/AppStartModel.h"
#include "shell/AppDelegate.h"
#include "shell/ShopConfigurationModel.h"

std::vector<Shop> AppStartModel::selectableShops() const {
    auto delegate = AppDelegate::shared();
    return delegate ? delegate->shopConfigurationModel()->selectableShops() : std::vector<Shop>{};
}
