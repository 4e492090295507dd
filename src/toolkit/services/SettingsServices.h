#pragma once
#include <cstdint>
#include <memory>

namespace config {
class ProjectManager;
}

// What the application's configuration decides for screens beside the looks: the catalogue's detail flags, the
// sync protocol version and the project hooks. Main thread.
class SettingsServices {
public:
    virtual ~SettingsServices() = default;
    // The catalog-scope flags "showArticleNameItemInArticleDetail" and "showPriceItemInArticleDetail".
    virtual bool showArticleNameItem() { return false; }
    virtual bool showPriceItem() { return false; }
    virtual uint32_t syncVersion() { return 0; }
    // The project hooks ("ProjectManagerImpl" when registered); none without them.
    virtual std::shared_ptr<config::ProjectManager> projectManager() { return nullptr; }
};
