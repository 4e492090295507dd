/*
 * Shows a supplier's name in one label whose look is read from the shop configuration once, at
 * construction. setSupplier changes the text and asks for layout; layoutSubviews then measures the
 * name and places the label.
 */
#include "screens/info/SupplierCell.h"
#include "config/ZDRShopConfig.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UILabel.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRAccessoryView.h"
#include "platform/ThreadChecker.h"

using namespace platform;

SupplierCell::SupplierCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    label_ = std::make_shared<UILabel>(CGRectZero);
    bool present = false;
    // The flag is written anew by each lookup, so it must be tested before the next one.
    auto font = ListShopConfig::getFont(config::kScopeCatalog, "normalFontBold", &present);
    label_->setFont(present ? font : UIFont::systemFontOfSize(UIFont::kLabelFontSize));
    auto background = ListShopConfig::getColor(config::kScopeCatalog, "articleDetailBackground", &present);
    label_->setBackgroundColor(present ? background : UIColor::whiteColor());
    auto text = ListShopConfig::getColor(config::kScopeCatalog, "articleDetailTextcolor", &present);
    label_->setTextColor(present ? text : UIColor::blackColor());
    label_->setNumberOfLines(1);
    contentView()->addSubview(label_);
}

void SupplierCell::setSupplier(std::shared_ptr<const RSupplier> supplier) {
    SC_ASSERT_MAIN_THREAD();
    // Compares pointers, not contents: a new record with the same name still counts as a change.
    if (supplier == supplier_) return;
    supplier_ = std::move(supplier);
    label_->setText(supplier_ ? supplier_->name() : std::string());
    setNeedsLayout();
}

void SupplierCell::setDisclosureIndicatorVisible(bool visible) {
    SC_ASSERT_MAIN_THREAD();
    // The arrow is made on first need and kept, so hiding and showing it again reuses the same
    // view and colour.
    if (visible && !disclosure_) {
        bool present = false;
        auto arrow = ListShopConfig::getColor(config::kScopeShop, "accessoryArrowColor", &present);
        disclosure_ = ZDRAccessoryView::accessoryWithColor(UIColor::clearColor(), UIColor::clearColor(),
                                                           present ? arrow : UIColor::blackColor());
    }
    setAccessoryView(visible ? disclosure_ : nullptr);
}

void SupplierCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    if (!supplier_ || supplier_->name().empty()) return;
    CGSize size = sizeWithFont(supplier_->name(), label_->font());
    CGRect content = contentView()->bounds();
    // CGRectIntegral widens to whole points: in a height of 44, a text 20.4 high starts at 11.8
    // and ends at 32.2, so the label spans 11 to 33.
    label_->setFrame(CGRectIntegral(CGRectMake(5, (content.size.height - size.height) / 2, size.width, size.height)));
}
