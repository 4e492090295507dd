#include "screens/checkout/CheckoutAddressTableViewCell.h"
#include <algorithm>
#include <cmath>
#include "model/RAddress.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutAddressValues.h"
#include "screens/checkout/CheckoutCheckMarkTableViewCell.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

namespace {
platform::UIFontPtr addressFont() {
    auto font = CheckoutFormLook::font("small");
    return font ? font : platform::UIFont::systemFontOfSize(12);
}

// What of the row's width the address's label never has: its margins, the editing control of the list's editing
// mode and the widest accessory (the 30-point box, or the disclosure, with the cell's gap).
constexpr double kAddressRowTakenWidth = 20 + platform::UITableViewCell::kEditingControlWidth + 30 + 10;

// The row's address: the record's target, the address's values.
std::shared_ptr<RAddress> addressOfRecord(const CheckoutTableViewCellConfiguration& configuration) {
    if (!configuration.target.isObject()) return nullptr;
    auto values = std::dynamic_pointer_cast<CheckoutAddressValues>(configuration.target.object());
    return values ? values->address() : nullptr;
}
}  // namespace

CheckoutAddressTableViewCell::CheckoutAddressTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    label_ = CheckoutFormLook::rowLabel(addressFont());
    label_->setNumberOfLines(0);
    label_->setLineBreakMode(platform::NSLineBreakMode::WordWrap);
    contentView()->addSubview(label_);
}

double CheckoutAddressTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration& configuration) {
    auto font = addressFont();
    double height = font->ascender() - font->descender() + 24 + 2 * font->lineHeight();
    // A line too long for the row wraps, and the row grows by the lines it takes beyond three: a long name must
    // not push the street and the town, which tell one address from another, out of the row.
    auto address = addressOfRecord(configuration);
    if (address && configuration.contentWidth > kAddressRowTakenWidth) {
        auto layout = platform::TextLayout::make(addressText(*address), *font,
                                                 platform::CGSizeMake(configuration.contentWidth - kAddressRowTakenWidth, 0),
                                                 platform::NSLineBreakMode::WordWrap);
        if (layout.lines.size() > 3) height += double(layout.lines.size() - 3) * font->lineHeight();
    }
    return std::round(height);
}

std::string CheckoutAddressTableViewCell::addressText(const RAddress& address) {
    std::string text;
    int lines = 0;
    auto addLine = [&](const std::string& line) {
        if (line.empty()) return;
        if (!text.empty()) text += '\n';
        text += line;
        ++lines;
    };
    auto joined = [](const std::string& first, const std::string& second) {
        if (first.empty()) return second;
        if (second.empty()) return first;
        return first + " " + second;
    };
    const auto& person = address.person();
    if (person) addLine(person->name);
    if (const auto& postal = address.postalAddress()) {
        addLine(joined(postal->street, postal->streetNumber.value_or("")));
        addLine(joined(postal->zip, postal->town));
    }
    if (person && lines <= 2 && person->eMail && !person->eMail->empty()) addLine(*person->eMail);
    if (person && lines <= 2 && person->phone) addLine(*person->phone);
    return text;
}

void CheckoutAddressTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                              const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                              const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    auto address = addressOfRecord(configuration);
    label_->setText(address ? addressText(*address) : std::string());
    setAccessibilityLabel(label_->text());
    if (address && address->isReadOnly()) {
        setEditingAccessoryView(nullptr);
        setEditingAccessoryType(platform::UITableViewCellAccessoryType::None);
    } else {
        CheckoutFormLook::setDisclosureAccessory(*this, true);
    }
    setNeedsLayout();
}

bool CheckoutAddressTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    handKeyboardBack();
    return true;
}

bool CheckoutAddressTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    handKeyboardBack();
    return true;
}

void CheckoutAddressTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    const platform::CGRect holder = label_->superview() ? label_->superview()->bounds() : contentView()->bounds();
    double width = holder.size.width;
    const auto& font = label_->font();
    // The label takes the row's height but its margins: three lines, or the more lines of a wrapped address.
    double height = std::max(font->ascender() - font->descender() + 2 * font->lineHeight(), holder.size.height - 24);
    label_->setFrame(platform::CGRectMake(9, 11, width - 20, height));
}

void CheckoutAddressTableViewCellWithCheckMark::setAccessoryTypeZDR(int type) {
    CheckoutCheckMarkTableViewCell::setCheckBoxAccessory(*this, type);
}
