#include "config/ApplicationConfigurationBinding.h"

namespace config {
namespace {

const EnumerationSpec kShopModes{{"local", "test", "integration", "acceptance", "production"}};

FieldSpec url(const char* name) { return FieldSpec{name, name, FieldKind::TextElement, {}}; }
FieldSpec environmentField(const char* name) {
    return FieldSpec{name, name, FieldKind::Child, std::string(kApplicationConfigurationPrefix) + "_" + name};
}

template <class C>
BindingType applicationType(const char* localName, const BindingType* base, std::vector<FieldSpec> attributes,
                            std::vector<FieldSpec> elements) {
    BindingType t;
    t.className = std::string(kApplicationConfigurationPrefix) + "_" + localName;
    t.base = base;
    t.nsPrefix = kApplicationConfigurationPrefix;
    if (base) t.xsiType = std::string(kApplicationConfigurationPrefix) + ":" + localName;
    t.attributes = std::move(attributes);
    t.elements = std::move(elements);
    t.make = [] { return std::static_pointer_cast<XmlBindingObject>(std::make_shared<C>()); };
    return t;
}

}  // namespace

int32_t applicationShopModeFromString(std::string_view text) { return kShopModes.numberOf(text); }

const BindingType& ZDRApplicationConfiguration_configuration::typeSpec() {
    static const BindingType t = applicationType<ZDRApplicationConfiguration_configuration>(
        "configuration", nullptr, {},
        {url("syncurl"), url("resourceurl"), url("checkouturl"), url("accounturl"), url("loginurl"),
         url("pictosurl"), url("longtailurl"), url("searchurl"), url("addressurl"), url("testingurl"),
         url("livebookurl")});
    return t;
}

#define ZDR_ENVIRONMENT_TYPE(Class, local)                                                                  \
    const BindingType& Class::typeSpec() {                                                                  \
        static const BindingType t =                                                                        \
            applicationType<Class>(local, &ZDRApplicationConfiguration_configuration::typeSpec(), {}, {});  \
        return t;                                                                                           \
    }
ZDR_ENVIRONMENT_TYPE(ZDRApplicationConfiguration_local, "local")
ZDR_ENVIRONMENT_TYPE(ZDRApplicationConfiguration_test, "test")
ZDR_ENVIRONMENT_TYPE(ZDRApplicationConfiguration_integration, "integration")
ZDR_ENVIRONMENT_TYPE(ZDRApplicationConfiguration_acceptance, "acceptance")
ZDR_ENVIRONMENT_TYPE(ZDRApplicationConfiguration_production, "production")

const BindingType& ZDRApplicationConfiguration_application::typeSpec() {
    static const BindingType t = applicationType<ZDRApplicationConfiguration_application>(
        "application", nullptr,
        {FieldSpec{"shopMode", "shopMode", FieldKind::Enumeration, {}, &kShopModes},
         FieldSpec{"shopConfig", "shopConfig", FieldKind::String, {}},
         FieldSpec{"crashReportIdentifier", "crashReportIdentifier", FieldKind::String, {}}},
        {environmentField("local"), environmentField("test"), environmentField("integration"),
         environmentField("acceptance"), environmentField("production")});
    return t;
}

std::shared_ptr<ZDRApplicationConfiguration_configuration> ZDRApplicationConfiguration_application::environment(
    int32_t number) const {
    switch (number) {
        case ZDRApplicationConfiguration_shopMode_local: return local();
        case ZDRApplicationConfiguration_shopMode_test: return test();
        case ZDRApplicationConfiguration_shopMode_integration: return integration();
        case ZDRApplicationConfiguration_shopMode_acceptance: return acceptance();
        case ZDRApplicationConfiguration_shopMode_production: return production();
        default: return nullptr;
    }
}

std::vector<const BindingType*> applicationConfigurationBindingTypes() {
    return {&ZDRApplicationConfiguration_application::typeSpec(),
            &ZDRApplicationConfiguration_configuration::typeSpec(), &ZDRApplicationConfiguration_local::typeSpec(),
            &ZDRApplicationConfiguration_test::typeSpec(), &ZDRApplicationConfiguration_integration::typeSpec(),
            &ZDRApplicationConfiguration_acceptance::typeSpec(), &ZDRApplicationConfiguration_production::typeSpec()};
}

}  // namespace config
