#pragma once
#include <memory>
#include <optional>
#include <string>
#include "config/ConfigHost.h"
#include "config/ProjectManager.h"

// What the application does once at start, before its first job: every library's classes are registered,
// bottom up and the customer's last, and the project hooks are made and wired to the libraries that call
// them. Main thread.

// platform, foundation, engine, config, webservice, custom: each library's one registration function.
void registerApplicationClasses();

// Why the application must not start on this bundle, or none. The bundle's identifier names the settings file
// and the key chain's items: started without it (Info.plist missing, damaged or without CFBundleIdentifier), the
// application would look them up under another name, and the user's settings and login would seem gone.
std::optional<std::string> refusalToStart();

// The application's project hook object (the registered "ProjectManagerImpl" when there is one, else the
// generic one), which from now on also reads the details of every SOAP fault. Lives for the process.
std::shared_ptr<config::ProjectManager> installProjectHooks(std::weak_ptr<config::ConfigHost> host);

// The configuration host of the headless application until the shell's application delegate takes its
// place: the application configuration, no local user yet, the sync failure texts of the string table.
class ApplicationHost : public config::ConfigHost {
public:
    explicit ApplicationHost(std::shared_ptr<config::ZDRApplicationConfig> applicationConfig)
        : applicationConfig_(std::move(applicationConfig)) {}
    std::optional<std::string> localUserShopConfig() override { return std::nullopt; }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return applicationConfig_; }
    std::string syncMessageFromError(const platform::Error* error) override;

private:
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig_;
};
