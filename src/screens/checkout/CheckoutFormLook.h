#pragma once
#include <string>
#include <string_view>
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace platform {
class UITableViewCell;
}

// What the checkout forms read of the shop's look: fonts, colours and pictures of the checkout scope (and of the
// shop scope where the form asks for it), the row heights built from them and the texts of the string table.
// Read when a row or screen is built or drawn, never cached. An absent font is the configuration's default (the
// system font of 24); an absent colour is none, so the platform's colour stays in place. Main thread only.
namespace CheckoutFormLook {

// Fonts of the checkout scope.
platform::UIFontPtr font(std::string_view name);
platform::UIFontPtr labelFont(bool mandatory);  // "fontTextLabelMandatory" / "fontTextLabelOptional"
platform::UIFontPtr fieldFont(bool mandatory);  // "fontTextFieldMandatory" / "fontTextFieldOptional"
// A colour of the checkout scope, or none.
platform::UIColorPtr color(std::string_view name);
// A colour of the shop scope, or none.
platform::UIColorPtr shopColor(std::string_view name);
// A string of the checkout scope, or empty.
std::string string(std::string_view name);
// The bundle picture named by a string entry of the scope (none when absent or no such picture).
platform::UIImagePtr picture(int scope, std::string_view name);

// The height of most rows: round(ascender − descender + 24) of "fontTextLabelMandatory".
double standardRowHeight();

// The string table's text of the key.
std::string localized(std::string_view key);
// The placeholder of a text field: "mandatory_text_field_placehoder" (none when that text is "_") for a
// mandatory row, "optional_text_field_placehoder" as it stands for an optional one.
std::string placeholder(bool mandatory);

// A picture scaled to fit a square of the side, its proportions kept (none stays none).
platform::UIImagePtr fitted(const platform::UIImagePtr& image, double side);

// The disclosure accessory of action and chooser rows, from the shop scope: the picture of "accessoryImage"; else
// a drawn arrow in "accessoryArrowColor"; else the toolkit's arrow. `editing` sets the editing accessory instead.
void setDisclosureAccessory(platform::UITableViewCell& cell, bool editing = false);

// The width of a form row's caption column: 35 % of the row's width, widened in steps of 50 until the caption and a
// gap of 10 fit, so the values of a form's rows start at one x.
double captionColumnWidth(const std::string& caption, const platform::UIFontPtr& font, double rowWidth);

}  // namespace CheckoutFormLook

namespace platform {
class UILabel;
class UITextField;
class UIView;
}  // namespace platform

namespace CheckoutFormLook {
// The rows' looks: the background "clear" (the clear colour when absent), flexible width, and for labels the
// text colour "textColor" and the font (when given).
void styleRowView(platform::UIView& view);
std::shared_ptr<platform::UILabel> rowLabel(platform::UIFontPtr font);
// The caption and the value field of a row whose value is chosen elsewhere (chooser, date): the caption at x 9,
// at least 95 wide, on the field's baseline; the field after it at y 11 to 10 points before the right edge; a
// row without caption gives the field the whole width.
void layoutCaptionAndField(const platform::UIView& contentView, platform::UILabel& label, platform::UITextField& field);
}  // namespace CheckoutFormLook
