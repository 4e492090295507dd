#include "config/ShopConfigurationBinding.h"

namespace config {
namespace {

FieldSpec attr(const char* field, FieldKind kind, const char* xmlName = nullptr,
               const EnumerationSpec* enumeration = nullptr) {
    return FieldSpec{field, xmlName ? xmlName : field, kind, {}, enumeration};
}
FieldSpec str(const char* field) { return attr(field, FieldKind::String); }
FieldSpec integer(const char* field, const char* xmlName = nullptr) { return attr(field, FieldKind::Integer, xmlName); }
FieldSpec flt(const char* field) { return attr(field, FieldKind::Float); }
FieldSpec boolean(const char* field) { return attr(field, FieldKind::Boolean); }
FieldSpec enumeration(const char* field, const EnumerationSpec& e) {
    return attr(field, FieldKind::Enumeration, nullptr, &e);
}
FieldSpec child(const char* field, const char* type, const char* xmlName = nullptr) {
    return FieldSpec{field, xmlName ? xmlName : field, FieldKind::Child, std::string(kShopConfigurationPrefix) + "_" + type};
}
FieldSpec list(const char* field, const char* type) {
    return FieldSpec{field, field, FieldKind::List, std::string(kShopConfigurationPrefix) + "_" + type};
}

// A type of this schema: derived types mark their elements with their xsi:type, the others do not.
template <class C>
BindingType shopType(const char* localName, const BindingType* base, std::vector<FieldSpec> attributes,
                     std::vector<FieldSpec> elements) {
    BindingType t;
    t.className = std::string(kShopConfigurationPrefix) + "_" + localName;
    t.base = base;
    t.nsPrefix = kShopConfigurationPrefix;
    if (base) t.xsiType = std::string(kShopConfigurationPrefix) + ":" + localName;
    t.attributes = std::move(attributes);
    t.elements = std::move(elements);
    t.make = [] { return std::static_pointer_cast<XmlBindingObject>(std::make_shared<C>()); };
    return t;
}

const EnumerationSpec kLineBreakModes{
    {"WordWrap", "CharacterWrap", "Clip", "HeadTruncation", "TailTruncation", "MiddleTruncation"}};
const EnumerationSpec kAlignments{{"left", "center", "right"}};
const EnumerationSpec kVerticalAlignments{{"center", "top", "bottom", "fill"}};

std::vector<FieldSpec> entryFields() {
    return {child("boolean", "boolean"),   child("color", "color"),     child("float_", "float", "float"),
            child("point_", "point", "point"), child("rect", "rect"),   child("font", "font"),
            child("integer", "integer"),   child("string", "string"),   child("cellConfiguration", "cellConfiguration")};
}

}  // namespace

#define ZDR_SHOP_TYPE(Class, local, base, attrs, elems)                                 \
    const BindingType& Class::typeSpec() {                                              \
        static const BindingType t = shopType<Class>(local, base, attrs, elems);        \
        return t;                                                                       \
    }
#define BASE(Class) &Class::typeSpec()
#define FIELDS(...) std::vector<FieldSpec>{__VA_ARGS__}

// ---- cell configuration ----
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredRect, "configuredRect", nullptr,
              FIELDS(flt("x"), flt("y"), flt("width"), flt("height")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredInsets, "configuredInsets", nullptr,
              FIELDS(flt("top"), flt("left"), flt("bottom"), flt("right")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredColor, "configuredColor", nullptr,
              FIELDS(integer("red"), integer("green"), integer("blue"), flt("alpha")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredFont, "configuredFont", nullptr,
              FIELDS(str("type"), integer("size_", "size")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_conditionElement, "conditionElement", nullptr,
              FIELDS(boolean("useAppDelegate"), str("keyPath")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_conditionInteger, "conditionInteger", BASE(ZDRShopConfiguration_conditionElement),
              FIELDS(integer("value"), attr("operator_", FieldKind::String, "operator")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredElement, "configuredElement", nullptr,
              FIELDS(boolean("ZDRrendered"), str("format"), str("keyPath"), boolean("flexibleTop"),
                     boolean("flexibleRight"), boolean("flexibleBottom"), boolean("flexibleLeft"),
                     boolean("flexibleWidth"), boolean("flexibleHeight")),
              FIELDS(child("rect", "configuredRect"), child("color", "configuredColor"),
                     child("selectedColor", "configuredColor"), child("backgroundColor", "configuredColor"),
                     child("insets", "configuredInsets"), list("condition", "conditionElement")))
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredLabel, "configuredLabel", BASE(ZDRShopConfiguration_configuredElement),
              FIELDS(enumeration("lineBreakMode", kLineBreakModes), enumeration("alignment", kAlignments),
                     enumeration("verticalAlignment", kVerticalAlignments)),
              FIELDS(child("font", "configuredFont")))
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredPrice, "configuredPrice", BASE(ZDRShopConfiguration_configuredLabel),
              FIELDS(), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredRebateBanner, "configuredRebateBanner",
              BASE(ZDRShopConfiguration_configuredLabel), FIELDS(flt("positionX"), flt("degree")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredBadge, "configuredBadge", BASE(ZDRShopConfiguration_configuredLabel),
              FIELDS(boolean("showFrame"), boolean("shining"), flt("cornerRoundness"), flt("scaleFactor")),
              FIELDS(child("insetColor", "configuredColor"), child("frameColor", "configuredColor")))
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredImage, "configuredImage", BASE(ZDRShopConfiguration_configuredElement),
              FIELDS(integer("leftCapWidth"), integer("topCapHeight")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredFlags, "configuredFlags", BASE(ZDRShopConfiguration_configuredElement),
              FIELDS(integer("leftCapWidth"), integer("topCapHeight")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredButton, "configuredButton", BASE(ZDRShopConfiguration_configuredElement),
              FIELDS(str("selector"), integer("leftCapWidth"), integer("topCapHeight"), str("addQuantityKeyPath")),
              FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_configuredScroller, "configuredScroller",
              BASE(ZDRShopConfiguration_configuredElement), FIELDS(boolean("zoomable")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_cellConfiguration, "cellConfiguration", nullptr, FIELDS(str("name")),
              FIELDS(list("configuredElement", "configuredElement")))

// ---- document ----
ZDR_SHOP_TYPE(ZDRShopConfiguration_boolean, "boolean", nullptr, FIELDS(str("name"), boolean("value")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_color, "color", nullptr,
              FIELDS(str("name"), integer("red"), integer("green"), integer("blue"), flt("alpha")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_float, "float", nullptr, FIELDS(str("name"), flt("value")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_point, "point", nullptr, FIELDS(str("name"), flt("x"), flt("y")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_rect, "rect", nullptr,
              FIELDS(str("name"), flt("x"), flt("y"), flt("width"), flt("height")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_font, "font", nullptr, FIELDS(str("name"), str("type"), integer("size_", "size")),
              FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_integer, "integer", nullptr, FIELDS(str("name"), integer("value")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_string, "string", nullptr, FIELDS(str("name"), str("value")), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_head, "head", nullptr, FIELDS(), FIELDS(child("string", "string")))
ZDR_SHOP_TYPE(ZDRShopConfiguration_abstractProperties, "abstractProperties", nullptr, FIELDS(), entryFields())
ZDR_SHOP_TYPE(ZDRShopConfiguration_account, "account", BASE(ZDRShopConfiguration_abstractProperties), FIELDS(), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_catalog, "catalog", BASE(ZDRShopConfiguration_abstractProperties), FIELDS(), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_checkout, "checkout", BASE(ZDRShopConfiguration_abstractProperties), FIELDS(),
              FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_info, "info", BASE(ZDRShopConfiguration_abstractProperties), FIELDS(), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_search, "search", BASE(ZDRShopConfiguration_abstractProperties), FIELDS(), FIELDS())
ZDR_SHOP_TYPE(ZDRShopConfiguration_body, "body", BASE(ZDRShopConfiguration_abstractProperties), FIELDS(),
              FIELDS(child("catalog", "catalog"), child("account", "account"), child("checkout", "checkout"),
                     child("info", "info"), child("search", "search")))
ZDR_SHOP_TYPE(ZDRShopConfiguration_shop, "shop", nullptr, FIELDS(),
              FIELDS(child("head", "head"), child("body", "body")))

std::vector<const BindingType*> shopConfigurationBindingTypes() {
    return {&ZDRShopConfiguration_cellConfiguration::typeSpec(), &ZDRShopConfiguration_configuredElement::typeSpec(),
            &ZDRShopConfiguration_configuredLabel::typeSpec(), &ZDRShopConfiguration_configuredPrice::typeSpec(),
            &ZDRShopConfiguration_configuredRebateBanner::typeSpec(), &ZDRShopConfiguration_configuredBadge::typeSpec(),
            &ZDRShopConfiguration_configuredImage::typeSpec(), &ZDRShopConfiguration_configuredFlags::typeSpec(),
            &ZDRShopConfiguration_configuredButton::typeSpec(), &ZDRShopConfiguration_configuredScroller::typeSpec(),
            &ZDRShopConfiguration_configuredRect::typeSpec(), &ZDRShopConfiguration_configuredInsets::typeSpec(),
            &ZDRShopConfiguration_configuredColor::typeSpec(), &ZDRShopConfiguration_configuredFont::typeSpec(),
            &ZDRShopConfiguration_conditionElement::typeSpec(), &ZDRShopConfiguration_conditionInteger::typeSpec(),
            &ZDRShopConfiguration_shop::typeSpec(), &ZDRShopConfiguration_head::typeSpec(),
            &ZDRShopConfiguration_abstractProperties::typeSpec(), &ZDRShopConfiguration_body::typeSpec(),
            &ZDRShopConfiguration_account::typeSpec(), &ZDRShopConfiguration_catalog::typeSpec(),
            &ZDRShopConfiguration_checkout::typeSpec(), &ZDRShopConfiguration_info::typeSpec(),
            &ZDRShopConfiguration_search::typeSpec(), &ZDRShopConfiguration_boolean::typeSpec(),
            &ZDRShopConfiguration_color::typeSpec(), &ZDRShopConfiguration_float::typeSpec(),
            &ZDRShopConfiguration_point::typeSpec(), &ZDRShopConfiguration_rect::typeSpec(),
            &ZDRShopConfiguration_font::typeSpec(), &ZDRShopConfiguration_integer::typeSpec(),
            &ZDRShopConfiguration_string::typeSpec()};
}

}  // namespace config
