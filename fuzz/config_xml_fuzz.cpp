// The XML configuration loaders: the application configuration (service addresses by environment) and the
// shop configuration (typed entries per scope, through the schema binding). The first input byte chooses
// the loader; the shop configuration is read as "fuzz.xml", which may extend the demo bundle's files.
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include "FuzzSupport.h"
#include "config/ConfigClasses.h"
#include "config/ConfigHost.h"
#include "config/ZDRApplicationConfig.h"
#include "config/ZDRShopConfig.h"
#include "platform/soap/SoapNamespaceRegistry.h"

namespace {

class Host : public config::ConfigHost {
public:
    std::optional<std::string> localUserShopConfig() override { return "fuzz"; }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const platform::Error*) override { return {}; }
    std::shared_ptr<const config::ProjectPartList> shopPartList() override { return nullptr; }
};

// Built once, as a static of the entry function, because the registrations and the directory serve
// all later inputs as well.
struct Setup {
    std::filesystem::path dir;
    std::shared_ptr<Host> host = std::make_shared<Host>();
    Setup() {
        config::registerConfigClasses();
        auto& r = platform::SoapNamespaceRegistry::shared();
        r.add(platform::kXmlSchemaNamespace, "xsd");
        r.add("urn:com.quorvane.shop", "ZDRShopConfiguration");
        dir = std::filesystem::temp_directory_path() / ("shopclient-fuzz-config-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~Setup() {
        // With an error code, remove_all stores a failure here instead of throwing it out of the
        // destructor, which would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    static Setup setup;
    // Without a first byte there is no loader to choose, and size - 1 would wrap round to a huge
    // length.
    if (size < 1) return 0;
    std::string_view text = fuzzsupport::text(data + 1, size - 1);
    if (data[0] & 1) {
        config::ZDRApplicationConfig app([text] { return std::optional<std::string>(text); },
                                         [] { return std::optional<std::string>("PRODUCTION"); });
        app.updateLocalConfig();
        (void)app.syncurl();
        (void)app.fallbackShopConfig();
        // Bit 0 is spent on the loader, so the upper seven bits give a number from 0 to 6: byte 5
        // gives 5 >> 1 = 2, byte 15 gives 7 % 7 = 0.
        app.parseWithBuf(text, int32_t(data[0] >> 1) % 7);
        return 0;
    }
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the shop configuration opens it; trunc drops the tail of a longer earlier input.
    std::ofstream(setup.dir / "fuzz.xml", std::ios::binary | std::ios::trunc) << text;
    const std::string demo = std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo/";
    // Looks in the temporary directory first, then, for names without a slash, in the demo bundle;
    // a name found in neither gives nullopt.
    config::ZDRShopConfig shop(setup.host, [&](const std::string& name) -> std::optional<std::string> {
        if (std::filesystem::exists(setup.dir / name)) return (setup.dir / name).string();
        if (name.find('/') == std::string::npos && std::filesystem::exists(demo + name)) return demo + name;
        return std::nullopt;
    });
    (void)shop.getString(0, "title");
    (void)shop.getColor(1, "background");
    (void)shop.getFormattedString(0, "format", {"a", "b"});
    return 0;
}
