#pragma once
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include "config/ConfigHost.h"
#include "config/ZDRApplicationConfig.h"
#include "config/ZDRShopConfig.h"
#include "model/AggregateServices.h"
#include "model/ModelServices.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UIViewController.h"
#include "support/TempDir.h"
#include "toolkit/ListShopConfig.h"

namespace shelltest {

// A shop configuration read from a file of a temporary directory, installed as the model's services for the
// test's lifetime.
class ConfiguredShop : public config::ConfigHost, public ModelServices, public std::enable_shared_from_this<ConfiguredShop> {
public:
    std::optional<std::string> localUserShopConfig() override { return name; }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const platform::Error*) override { return {}; }
    std::shared_ptr<config::ZDRShopConfig> config() override { return shopConfig; }

    // Writes "<name>.xml" with the body (entries of the shop scope and scope elements) and loads it.
    void write(const std::string& fileName, const std::string& body) {
        std::ofstream(dir / (fileName + ".xml"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop><body>" << body << "</body></shop>\n";
        name = fileName;
        if (!shopConfig) {
            shopConfig = std::make_shared<config::ZDRShopConfig>(
                std::static_pointer_cast<config::ConfigHost>(shared_from_this()), [this](const std::string& f) -> std::optional<std::string> {
                    std::string path = dir / f;
                    if (!std::ifstream(path)) return std::nullopt;
                    return path;
                });
        } else {
            shopConfig->updateConfig();
        }
    }

    testsupport::TempDir dir{"shopclient-shell"};
    std::string name;
    std::shared_ptr<config::ZDRShopConfig> shopConfig;
};

// The shop installed where the launch installs the application's services: as the model's services, the
// lists' configuration and the aggregates' context, for the scope's lifetime.
class ScopedShop {
public:
    explicit ScopedShop(const std::shared_ptr<ConfiguredShop>& shop)
        : services_(shop), context_(AggregateContext::overStore(shop)) {
        ListShopConfig::setApplicationSource(
            [weak = std::weak_ptr<ConfiguredShop>(shop)]() -> std::shared_ptr<const config::ZDRShopConfig> {
                auto installed = weak.lock();
                return installed ? installed->shopConfig : nullptr;
            });
    }
    ~ScopedShop() { ListShopConfig::setApplicationSource(nullptr); }
    ScopedShop(const ScopedShop&) = delete;
    ScopedShop& operator=(const ScopedShop&) = delete;

private:
    ScopedModelServices services_;
    ScopedAggregateContext context_;
};

// A screen that notes how it was made.
class RecordingScreen : public platform::UIViewController {
public:
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& q) override {
        madeWith = "url " + url;
        query = q;
    }
    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& q) override {
        madeWith = selector;
        for (auto& a : arguments) madeWith += " " + a;
        query = q;
        return true;
    }
    std::string madeWith;
    platform::NavigatorQuery query;
};

// Registers screen classes for a test and removes them after.
class ScopedScreens {
public:
    explicit ScopedScreens(std::vector<std::string> names) : names_(std::move(names)) {
        for (auto& n : names_) platform::ClassRegistry::shared().add<RecordingScreen>(n);
    }
    ~ScopedScreens() {
        for (auto& n : names_) platform::ClassRegistry::shared().unregisterClass(n);
    }

private:
    std::vector<std::string> names_;
};

}  // namespace shelltest
