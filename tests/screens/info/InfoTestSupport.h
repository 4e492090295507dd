#pragma once
// What the tests of the information and store screens share: stores made from their record bytes (as the shop
// server sends them) and the screens' test ground with the model's and these screens' classes registered.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/ModelClasses.h"
#include "model/ModelServices.h"
#include "model/RPhysicalStore.h"
#include "platform/ClassRegistry.h"
#include "screens/info/InfoScreens.h"
#include "screens/ScreensTestSupport.h"
#include "toolkit/ListShopConfig.h"

namespace infotest {

inline void putText(std::string& out, const std::string& text) {
    out += char(uint8_t(text.size()));
    out += text;
}

inline void putDouble(std::string& out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) out += char((bits >> (8 * i)) & 0xFF);
}

// A store record read from its bytes: a location (unless `located` is false) with a view port of ±0.01°
// around it, an empty text page, no warehouse.
inline std::shared_ptr<const RPhysicalStore> makeStore(const std::string& name, double latitude, double longitude,
                                                       bool located = true) {
    std::string out;
    putText(out, "Street 1, " + name);
    out += char(located ? 1 : 0);
    if (located)
        for (double v : {latitude, longitude, latitude - 0.01, longitude - 0.01, latitude + 0.01, longitude + 0.01})
            putDouble(out, v);
    putText(out, name);
    out += std::string{char(2), char(0), char(0), char(0), char(0), char(0), char(0)};  // a text page, no text
    out += char(0);  // no warehouse
    out += char(1);  // active
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(out.data()), out.size())};
    return std::make_shared<const RPhysicalStore>(buffer);
}

// The model's services as the screens see them here: the shop configuration the test loaded (so application
// URLs carry the shop's scheme).
class ConfigServices : public ModelServices {
public:
    explicit ConfigServices(std::function<std::shared_ptr<config::ZDRShopConfig>()> source) : source_(std::move(source)) {}
    std::shared_ptr<config::ZDRShopConfig> config() override { return source_(); }

private:
    std::function<std::shared_ptr<config::ZDRShopConfig>()> source_;
};

class InfoTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerModelClasses();
        registerInfoScreens(platform::ClassRegistry::shared());
        ModelServices::setShared(std::make_shared<ConfigServices>(
            [this]() -> std::shared_ptr<config::ZDRShopConfig> { return std::const_pointer_cast<config::ZDRShopConfig>(host->config); }));
        // The lists read the same configuration, as the application hands it to them.
        ListShopConfig::setApplicationSource([this]() -> std::shared_ptr<const config::ZDRShopConfig> { return host->config; });
    }
    void TearDown() override {
        ListShopConfig::setApplicationSource(nullptr);
        ModelServices::setShared(nullptr);
        ScreensTest::TearDown();
    }
};

}  // namespace infotest
