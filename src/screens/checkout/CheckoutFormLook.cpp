/*
 * Looks up the checkout form's fonts, colours, pictures and texts by name and turns them into
 * styled labels, accessories and row measurements. Nothing is kept between calls: each lookup asks
 * the configuration or the localization again. Colours and pictures can be missing, and the
 * styling functions here then fall back to a default or leave the view as it is. A caption made by
 * rowLabel() needs its text and font before layoutCaptionAndField() can place it.
 */
#include "screens/checkout/CheckoutFormLook.h"
#include <algorithm>
#include <cmath>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "toolkit/ZDRAccessoryView.h"
#include "toolkit/ZDRTableViewAdditions.h"

namespace CheckoutFormLook {

using config::kScopeCheckout;
using config::kScopeShop;

platform::UIFontPtr font(std::string_view name) { return config::ConfigLook().fontOrDefault(kScopeCheckout, name); }

platform::UIFontPtr labelFont(bool mandatory) {
    return font(mandatory ? "fontTextLabelMandatory" : "fontTextLabelOptional");
}

platform::UIFontPtr fieldFont(bool mandatory) {
    return font(mandatory ? "fontTextFieldMandatory" : "fontTextFieldOptional");
}

platform::UIColorPtr color(std::string_view name) { return config::ConfigLook().color(kScopeCheckout, name); }

platform::UIColorPtr shopColor(std::string_view name) { return config::ConfigLook().color(kScopeShop, name); }

std::string string(std::string_view name) { return config::ConfigLook().string(kScopeCheckout, name).value_or(""); }

platform::UIImagePtr picture(int scope, std::string_view name) { return config::ConfigLook().image(scope, name); }

// The descender is negative below the baseline, so subtracting it adds its depth: ascender 16 and
// descender -4 give 16 + 4 + 24 = 44. The mandatory label's font sets the height for optional rows
// as well.
double standardRowHeight() {
    auto f = labelFont(true);
    return std::round(f->ascender() - f->descender() + 24);
}

std::string localized(std::string_view key) { return ZDRLocalization::sharedLocalization().localizedStringForKey(key); }

std::string placeholder(bool mandatory) {
    if (!mandatory) return localized("optional_text_field_placehoder");
    std::string text = localized("mandatory_text_field_placehoder");
    // A lone underscore in the mandatory text means no placeholder; the optional text is returned
    // without this check.
    return text == "_" ? std::string() : text;
}

platform::UIImagePtr fitted(const platform::UIImagePtr& image, double side) {
    if (!image) return nullptr;
    return image->resizedImageWithContentMode(platform::UIViewContentMode::ScaleAspectFit, {side, side},
                                              platform::CGInterpolationQuality::High);
}

// Starts at 35 percent of the row and widens in steps of 50 until the caption and its margin of 10
// fit, so captions of similar length share a column. Example: in a row of 300 a caption 150 wide
// needs 160, and the column goes from 105 over 155 to 205.
double captionColumnWidth(const std::string& caption, const platform::UIFontPtr& font, double rowWidth) {
    double needed = caption.empty() ? 10 : platform::sizeWithFont(caption, font).width + 10;
    double column = rowWidth * 0.35;
    while (column < needed) column += 50;
    return column;
}

// The configured picture wins over an arrow in the configured colour, and the platform's
// disclosure indicator is used when neither is set. Only the accessory for the given editing state
// is changed, so a cell that shows it in both states needs two calls.
void setDisclosureAccessory(platform::UITableViewCell& cell, bool editing) {
    config::ConfigLook look;
    std::shared_ptr<platform::UIView> view;
    if (auto image = look.image(kScopeShop, "accessoryImage")) {
        view = std::make_shared<platform::UIImageView>(image);
    } else if (auto arrow = look.color(kScopeShop, "accessoryArrowColor")) {
        auto accessory = ZDRAccessoryView::accessoryWithColor(platform::UIColor::clearColor(),
                                                              platform::UIColor::clearColor(), arrow);
        accessory->setAccessoryType(1);
        view = accessory;
    }
    if (view) {
        if (editing) cell.setEditingAccessoryView(view);
        else cell.setAccessoryView(view);
        return;
    }
    if (editing) ZDRAdditions::setEditingAccessoryTypeZDR(cell, platform::UITableViewCellAccessoryType::DisclosureIndicator);
    else ZDRAdditions::setAccessoryTypeZDR(cell, platform::UITableViewCellAccessoryType::DisclosureIndicator);
}

}  // namespace CheckoutFormLook

namespace CheckoutFormLook {

void styleRowView(platform::UIView& view) {
    auto clear = color("clear");
    // A configured colour named "clear" takes precedence over the platform's transparent one.
    view.setBackgroundColor(clear ? clear : platform::UIColor::clearColor());
    view.setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
}

std::shared_ptr<platform::UILabel> rowLabel(platform::UIFontPtr font) {
    auto label = std::make_shared<platform::UILabel>(platform::CGRectZero);
    styleRowView(*label);
    // Without a configured text colour or a given font the label keeps its own.
    if (auto text = color("textColor")) label->setTextColor(text);
    if (font) label->setFont(std::move(font));
    return label;
}

// Both fonts must be set, as they are used unchecked. Example for a width of 320: a caption 60
// wide is raised to 95, so the field starts at 114 with a width of 195 and ends at 309. With an
// empty caption it starts at 9 with a width of 300 and ends at 309 too.
void layoutCaptionAndField(const platform::UIView& contentView, platform::UILabel& label, platform::UITextField& field) {
    double width = contentView.bounds().size.width;
    const auto& labelFont = label.font();
    const auto& fieldFont = field.font();
    // The minimum of 95 lets the fields of rows with short captions start at the same place.
    double labelWidth = std::max(95.0, platform::sizeWithFont(label.text(), labelFont).width);
    // The top is chosen so that top plus label ascender equals 11 plus field ascender; the
    // baselines then meet even when the two fonts differ in size, given that the field starts at
    // 11.
    label.setFrame(platform::CGRectMake(9, fieldFont->ascender() + 12 - labelFont->ascender() - 1, labelWidth,
                                        labelFont->ascender() - labelFont->descender()));
    double fieldHeight = fieldFont->ascender() - fieldFont->descender();
    if (label.text().empty())
        field.setFrame(platform::CGRectMake(9, 11, width - 20, fieldHeight));
    else
        field.setFrame(platform::CGRectMake(labelWidth + 19, 11, width - 30 - labelWidth, fieldHeight));
}

}  // namespace CheckoutFormLook
