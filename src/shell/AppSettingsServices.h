#pragma once
#include <cstdint>
#include <memory>
#include "platform/Mutex.h"
#include "toolkit/services/SettingsServices.h"

class ModelServices;
namespace config {
class ConfigHost;
}  // namespace config

// What the configuration decides for screens beside the looks: the catalogue's detail flags (read from the shop
// configuration `store` answers), the sync protocol version (of the resource configuration class) and the
// project hooks ("ProjectManagerImpl" when registered, made on first use over `host`). The application delegate
// owns it and hands it to screens as their SettingsServices. Any thread (the hooks are made under a lock).
class AppSettingsServices : public SettingsServices {
public:
    AppSettingsServices(std::weak_ptr<ModelServices> store, std::weak_ptr<config::ConfigHost> host)
        : store_(std::move(store)), host_(std::move(host)) {}

    bool showArticleNameItem() override;
    bool showPriceItem() override;
    // 0 without the resource configuration class "ResourceAccessConfigImpl".
    uint32_t syncVersion() override;
    std::shared_ptr<config::ProjectManager> projectManager() override;

private:
    bool catalogFlag(const char* name);

    const std::weak_ptr<ModelServices> store_;
    const std::weak_ptr<config::ConfigHost> host_;
    platform::Mutex mutex_;
    std::shared_ptr<config::ProjectManager> projectManager_ SC_GUARDED_BY(mutex_);
};
