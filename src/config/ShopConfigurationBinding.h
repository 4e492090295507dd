#pragma once
#include "config/XmlBinding.h"

// The binding of the shop configuration schema (namespace "urn:com.quorvane.shop", standard prefix
// "ZDRShopConfiguration"): one class per schema type. The shop configuration reader uses the cell
// configuration types; the document types (shop, head, body, scopes, entries) read or write whole files.

namespace config {

inline constexpr const char* kShopConfigurationNamespace = "urn:com.quorvane.shop";
inline constexpr const char* kShopConfigurationPrefix = "ZDRShopConfiguration";

// Numbers of the label enumerations; 0 means not given or not one of the listed names.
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

// ---- cell configuration ----

class ZDRShopConfiguration_configuredRect : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredRect)
    ZDR_FLOAT_FIELD(x, X)
    ZDR_FLOAT_FIELD(y, Y)
    ZDR_FLOAT_FIELD(width, Width)
    ZDR_FLOAT_FIELD(height, Height)
};

class ZDRShopConfiguration_configuredInsets : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredInsets)
    ZDR_FLOAT_FIELD(top, Top)
    ZDR_FLOAT_FIELD(left, Left)
    ZDR_FLOAT_FIELD(bottom, Bottom)
    ZDR_FLOAT_FIELD(right, Right)
};

class ZDRShopConfiguration_configuredColor : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredColor)
    ZDR_INTEGER_FIELD(red, Red)
    ZDR_INTEGER_FIELD(green, Green)
    ZDR_INTEGER_FIELD(blue, Blue)
    ZDR_FLOAT_FIELD(alpha, Alpha)
};

class ZDRShopConfiguration_configuredFont : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredFont)
    ZDR_STRING_FIELD(type, Type)
    ZDR_INTEGER_FIELD(size_, Size_)
};

class ZDRShopConfiguration_conditionElement : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_conditionElement)
    ZDR_BOOLEAN_FIELD(useAppDelegate, UseAppDelegate)
    ZDR_STRING_FIELD(keyPath, KeyPath)
};

class ZDRShopConfiguration_conditionInteger : public ZDRShopConfiguration_conditionElement {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_conditionInteger)
    ZDR_INTEGER_FIELD(value, Value)
    // "operator" in the file; "le", "lt", "ge", "gt", "ne", anything else equality.
    ZDR_STRING_FIELD(operator_, Operator_)
};

class ZDRShopConfiguration_configuredElement : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredElement)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_configuredRect, rect, Rect)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_configuredColor, color, Color)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_configuredColor, selectedColor, SelectedColor)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_configuredColor, backgroundColor, BackgroundColor)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_configuredInsets, insets, Insets)
    ZDR_LIST_FIELD(ZDRShopConfiguration_conditionElement, condition, Condition)
    ZDR_BOOLEAN_FIELD(ZDRrendered, ZDRrendered)
    ZDR_STRING_FIELD(format, Format)
    ZDR_STRING_FIELD(keyPath, KeyPath)
    ZDR_BOOLEAN_FIELD(flexibleTop, FlexibleTop)
    ZDR_BOOLEAN_FIELD(flexibleRight, FlexibleRight)
    ZDR_BOOLEAN_FIELD(flexibleBottom, FlexibleBottom)
    ZDR_BOOLEAN_FIELD(flexibleLeft, FlexibleLeft)
    ZDR_BOOLEAN_FIELD(flexibleWidth, FlexibleWidth)
    ZDR_BOOLEAN_FIELD(flexibleHeight, FlexibleHeight)
};

class ZDRShopConfiguration_configuredLabel : public ZDRShopConfiguration_configuredElement {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredLabel)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_configuredFont, font, Font)
    ZDR_ENUM_FIELD(lineBreakMode, LineBreakMode)
    ZDR_ENUM_FIELD(alignment, Alignment)
    ZDR_ENUM_FIELD(verticalAlignment, VerticalAlignment)
};

class ZDRShopConfiguration_configuredPrice : public ZDRShopConfiguration_configuredLabel {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredPrice)
};

class ZDRShopConfiguration_configuredRebateBanner : public ZDRShopConfiguration_configuredLabel {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredRebateBanner)
    ZDR_FLOAT_FIELD(positionX, PositionX)
    ZDR_FLOAT_FIELD(degree, Degree)
};

class ZDRShopConfiguration_configuredBadge : public ZDRShopConfiguration_configuredLabel {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredBadge)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_configuredColor, insetColor, InsetColor)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_configuredColor, frameColor, FrameColor)
    ZDR_BOOLEAN_FIELD(showFrame, ShowFrame)
    ZDR_BOOLEAN_FIELD(shining, Shining)
    ZDR_FLOAT_FIELD(cornerRoundness, CornerRoundness)
    ZDR_FLOAT_FIELD(scaleFactor, ScaleFactor)
};

class ZDRShopConfiguration_configuredImage : public ZDRShopConfiguration_configuredElement {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredImage)
    ZDR_INTEGER_FIELD(leftCapWidth, LeftCapWidth)
    ZDR_INTEGER_FIELD(topCapHeight, TopCapHeight)
};

class ZDRShopConfiguration_configuredFlags : public ZDRShopConfiguration_configuredElement {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredFlags)
    ZDR_INTEGER_FIELD(leftCapWidth, LeftCapWidth)
    ZDR_INTEGER_FIELD(topCapHeight, TopCapHeight)
};

class ZDRShopConfiguration_configuredButton : public ZDRShopConfiguration_configuredElement {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredButton)
    ZDR_STRING_FIELD(selector, Selector)
    ZDR_INTEGER_FIELD(leftCapWidth, LeftCapWidth)
    ZDR_INTEGER_FIELD(topCapHeight, TopCapHeight)
    ZDR_STRING_FIELD(addQuantityKeyPath, AddQuantityKeyPath)
};

class ZDRShopConfiguration_configuredScroller : public ZDRShopConfiguration_configuredElement {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_configuredScroller)
    ZDR_BOOLEAN_FIELD(zoomable, Zoomable)
};

class ZDRShopConfiguration_cellConfiguration : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_cellConfiguration)
    ZDR_LIST_FIELD(ZDRShopConfiguration_configuredElement, configuredElement, ConfiguredElement)
    ZDR_STRING_FIELD(name, Name)
};

// ---- document ----

class ZDRShopConfiguration_boolean : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_boolean)
    ZDR_STRING_FIELD(name, Name)
    ZDR_BOOLEAN_FIELD(value, Value)
};

class ZDRShopConfiguration_color : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_color)
    ZDR_STRING_FIELD(name, Name)
    ZDR_INTEGER_FIELD(red, Red)
    ZDR_INTEGER_FIELD(green, Green)
    ZDR_INTEGER_FIELD(blue, Blue)
    ZDR_FLOAT_FIELD(alpha, Alpha)
};

class ZDRShopConfiguration_float : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_float)
    ZDR_STRING_FIELD(name, Name)
    ZDR_FLOAT_FIELD(value, Value)
};

class ZDRShopConfiguration_point : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_point)
    ZDR_STRING_FIELD(name, Name)
    ZDR_FLOAT_FIELD(x, X)
    ZDR_FLOAT_FIELD(y, Y)
};

class ZDRShopConfiguration_rect : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_rect)
    ZDR_STRING_FIELD(name, Name)
    ZDR_FLOAT_FIELD(x, X)
    ZDR_FLOAT_FIELD(y, Y)
    ZDR_FLOAT_FIELD(width, Width)
    ZDR_FLOAT_FIELD(height, Height)
};

class ZDRShopConfiguration_font : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_font)
    ZDR_STRING_FIELD(name, Name)
    ZDR_STRING_FIELD(type, Type)
    ZDR_INTEGER_FIELD(size_, Size_)
};

class ZDRShopConfiguration_integer : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_integer)
    ZDR_STRING_FIELD(name, Name)
    ZDR_INTEGER_FIELD(value, Value)
};

class ZDRShopConfiguration_string : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_string)
    ZDR_STRING_FIELD(name, Name)
    ZDR_STRING_FIELD(value, Value)
};

class ZDRShopConfiguration_head : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_head)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_string, string, String)
};

// The entries that the body and every scope hold; each kind at most once per object (the last one read).
class ZDRShopConfiguration_abstractProperties : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_abstractProperties)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_boolean, boolean, Boolean)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_color, color, Color)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_float, float_, Float_)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_point, point_, Point_)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_rect, rect, Rect)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_font, font, Font)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_integer, integer, Integer)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_string, string, String)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_cellConfiguration, cellConfiguration, CellConfiguration)
};

class ZDRShopConfiguration_account : public ZDRShopConfiguration_abstractProperties {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_account)
};
class ZDRShopConfiguration_catalog : public ZDRShopConfiguration_abstractProperties {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_catalog)
};
class ZDRShopConfiguration_checkout : public ZDRShopConfiguration_abstractProperties {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_checkout)
};
class ZDRShopConfiguration_info : public ZDRShopConfiguration_abstractProperties {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_info)
};
class ZDRShopConfiguration_search : public ZDRShopConfiguration_abstractProperties {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_search)
};

class ZDRShopConfiguration_body : public ZDRShopConfiguration_abstractProperties {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_body)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_catalog, catalog, Catalog)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_account, account, Account)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_checkout, checkout, Checkout)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_info, info, Info)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_search, search, Search)
};

// The document root. The "extends" attribute of a shop file is the shop configuration reader's business,
// not a field of the type.
class ZDRShopConfiguration_shop : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRShopConfiguration_shop)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_head, head, Head)
    ZDR_CHILD_FIELD(ZDRShopConfiguration_body, body, Body)
};

// Every type of this binding, for the registry of named binding types.
std::vector<const BindingType*> shopConfigurationBindingTypes();

}  // namespace config
