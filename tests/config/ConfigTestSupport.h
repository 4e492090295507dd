/*
 * Fixtures for the configuration tests: a temporary directory of files, a host with settable
 * answers, and helpers for namespaces and XML. A test writes its XML into the directory and hands
 * the configuration a lookup that calls locate, so files are found by plain name.
 */
#pragma once
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include "config/ConfigHost.h"
#include "config/ZDRApplicationConfig.h"
#include "platform/Xml.h"
#include "platform/soap/SoapNamespaceRegistry.h"
#include "support/TempDir.h"

namespace configtest {

inline std::string demoBundleDir() { return std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo"; }

// A directory of fixture files that lives as long as the object.
class FixtureDir {
public:
    // Writing a name again replaces the file's content, so one test can load several
    // configurations in turn. Binary mode keeps the bytes as given.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    // A missing file gives nullopt rather than a path that cannot be opened.
    std::optional<std::string> locate(const std::string& name) const {
        auto p = path_ / name;
        if (!std::filesystem::exists(p)) return std::nullopt;
        return p.string();
    }
    const std::filesystem::path& path() const { return path_; }

private:
    testsupport::TempDir dir_{"shopclient-config"};
    // Initialised from dir_, which must therefore stay declared before it.
    std::filesystem::path path_ = dir_.path();
};

// A host whose local user's configuration name a test sets.
class FakeHost : public config::ConfigHost {
public:
    std::optional<std::string> shopConfigName;
    std::shared_ptr<config::ZDRApplicationConfig> appConfig;
    std::shared_ptr<const config::ProjectPartList> partList;
    std::vector<long> syncMessageCodes;

    std::optional<std::string> localUserShopConfig() override { return shopConfigName; }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return appConfig; }
    // Records each call in order: an error of code 9 adds 9 and returns "sync text 9", a null
    // error adds -1 and returns "sync text -1".
    std::string syncMessageFromError(const platform::Error* error) override {
        syncMessageCodes.push_back(error ? error->code() : -1);
        return "sync text " + std::to_string(error ? error->code() : -1);
    }
    std::shared_ptr<const config::ProjectPartList> shopPartList() override { return partList; }
};

// The binding's namespaces as the shop configuration enters them at start.
inline void registerShopNamespaces() {
    // The registry is shared by the whole process, so these entries outlast the test that adds
    // them.
    auto& r = platform::SoapNamespaceRegistry::shared();
    r.add(platform::kXmlSchemaNamespace, "xsd");
    r.add("urn:com.quorvane.shop", "ZDRShopConfiguration");
}

// A parse failure is reported without ending the test, and the caller then receives null.
inline std::unique_ptr<platform::XmlDocument> parseXml(const std::string& text) {
    std::string error;
    auto doc = platform::XmlDocument::parse(text, &error);
    EXPECT_TRUE(doc) << error;
    return doc;
}

}  // namespace configtest
