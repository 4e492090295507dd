#pragma once
#include "config/XmlBinding.h"

// The binding of the shop configuration schema (namespace "urn:com.quorvane.shop", standard prefix
// "ZDRShopConfiguration"): one class per schema type. The shop configuration reader uses the cell
// configuration types; the document types (shop, head, body, scopes, entries) read or write whole files.
// Every class is described once, in ShopConfiguration.def.

namespace config {

inline constexpr const char* kShopConfigurationNamespace = "urn:com.quorvane.shop";
inline constexpr const char* kShopConfigurationPrefix = "ZDRShopConfiguration";

// Numbers of the label enumerations (their tables are in ShopConfiguration.def); 0 means not given or not one
// of the listed names.
enum ZDRShopConfiguration_lineBreakMode : int32_t {
    ZDRShopConfiguration_lineBreakMode_none = 0,
    ZDRShopConfiguration_lineBreakMode_WordWrap = 1,
    ZDRShopConfiguration_lineBreakMode_CharacterWrap = 2,
    ZDRShopConfiguration_lineBreakMode_Clip = 3,
    ZDRShopConfiguration_lineBreakMode_HeadTruncation = 4,
    ZDRShopConfiguration_lineBreakMode_TailTruncation = 5,
    ZDRShopConfiguration_lineBreakMode_MiddleTruncation = 6,
};
enum ZDRShopConfiguration_alignment : int32_t {
    ZDRShopConfiguration_alignment_none = 0,
    ZDRShopConfiguration_alignment_left = 1,
    ZDRShopConfiguration_alignment_center = 2,
    ZDRShopConfiguration_alignment_right = 3,
};
enum ZDRShopConfiguration_verticalAlignment : int32_t {
    ZDRShopConfiguration_verticalAlignment_none = 0,
    ZDRShopConfiguration_verticalAlignment_center = 1,
    ZDRShopConfiguration_verticalAlignment_top = 2,
    ZDRShopConfiguration_verticalAlignment_bottom = 3,
    ZDRShopConfiguration_verticalAlignment_fill = 4,
};

#include "platform/xmlbinding/detail/XmlForwardPass.h"
#include "config/ShopConfiguration.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"

#include "platform/xmlbinding/detail/XmlDeclarePass.h"
#include "config/ShopConfiguration.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"

}  // namespace config
