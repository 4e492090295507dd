#include "screens/catalog/ArticleAvailabilityCell.h"
#include <algorithm>
#include <cmath>
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/RShop.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/catalog/WarehouseStockCell.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

ArticleAvailabilityCell::ArticleAvailabilityCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    contentView()->setAutoresizesSubviews(true);
    auto textColor = detaillook::colorIfPresent(detaillook::kCatalog, "articleDetailTextcolor");
    auto background = detaillook::colorIfPresent(detaillook::kCatalog, "articleDetailBackground");
    nameLabel_ = std::make_shared<UILabel>();
    nameLabel_->setFont(detaillook::fontOr(detaillook::kCatalog, "articleDetailPreviewFontTitle",
                                           UIFont::boldSystemFontOfSize(UIFont::kLabelFontSize)));
    nameLabel_->setText(ZDRLocalizedString("availability"));
    // A configured title font too large for the row shrinks to fit it, down to the rows' 11 points.
    nameLabel_->setAdjustsFontSizeToFitWidth(true);
    nameLabel_->setMinimumFontSize(std::min(11.0, nameLabel_->font()->pointSize()));
    statusLabel_ = std::make_shared<UILabel>();
    statusLabel_->setFont(detaillook::fontOr(detaillook::kCatalog, "articleDetailPreviewFont",
                                             UIFont::systemFontOfSize(UIFont::kSystemFontSize)));
    statusLabel_->setTextAlignment(NSTextAlignment::Right);
    for (const auto& label : {nameLabel_, statusLabel_}) {
        if (textColor) label->setTextColor(textColor);
        if (background) label->setBackgroundColor(background);
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin);
        contentView()->addSubview(label);
    }
}

ArticleAvailabilityCell::~ArticleAvailabilityCell() { unsubscribe(); }

void ArticleAvailabilityCell::subscribe() {
    if (article_) stockListening_ = article_->addStockListener(std::dynamic_pointer_cast<StockListener>(shared_from_this()));
}

void ArticleAvailabilityCell::unsubscribe() {
    stockListening_.reset();
}

void ArticleAvailabilityCell::setAggregateArticle(std::shared_ptr<AggregateArticle> article) {
    SC_ASSERT_MAIN_THREAD();
    if (article == article_) return;
    unsubscribe();
    article_ = std::move(article);
    subscribe();
}

ArticleAvailabilityCell::Availability ArticleAvailabilityCell::availability(uint32_t deliveryStateId,
                                                                            const RStock* stock, const RShop* shop,
                                                                            uint32_t preferredWarehouse) {
    Availability result;
    if (shop) {
        for (const auto& state : shop->deliveryStates()) {
            if (state.identifier() != deliveryStateId) continue;  // the last match wins
            result.colorNumber = state.number();
            result.text = state.name().value_or("");
        }
    }
    if (stock && stock->warehouseCount() >= 2) {
        result.disclosure = true;
        return result;
    }
    if (!stock) return result;
    // The figure that is tested is the one shown: a quantity as its number, a marker as its text. Only a quantity
    // above 0 goes in front of the state's name: an oversold warehouse's "-3" read "-3 In stock".
    uint32_t value = uint32_t(uint16_t(stock->stockAtIndex(preferredWarehouse)));
    int32_t figure = WarehouseStockCell::figure(value);
    std::string front;
    if (figure == WarehouseStockCell::kNoQuantity || figure == WarehouseStockCell::kAlwaysAvailable)
        front = WarehouseStockCell::stockText(value).text;
    else if (figure > 0)
        front = std::to_string(figure);
    if (!front.empty()) result.text = result.text.empty() ? front : front + " " + result.text;
    return result;
}

void ArticleAvailabilityCell::setDeliveryStateId(uint32_t deliveryStateId, const RecordPtr<RStock>& stock) {
    SC_ASSERT_MAIN_THREAD();
    deliveryStateId_ = deliveryStateId;
    Availability shown = availability(deliveryStateId, stock.get(), detaillook::shop().get(),
                                      detaillook::preferredWarehouseIndex());
    if (shown.colorNumber) {
        std::string key = "deliveryColor_" + std::to_string(*shown.colorNumber);
        if (auto color = detaillook::colorIfPresent(detaillook::kShop, key.c_str())) statusLabel_->setTextColor(color);
    }
    statusLabel_->setText(shown.text);
    setAccessoryType(shown.disclosure ? UITableViewCellAccessoryType::DisclosureIndicator
                                      : UITableViewCellAccessoryType::None);
    setNeedsLayout();
}

void ArticleAvailabilityCell::updatedStock(const RecordPtr<RStock>& stock, AggregateObject&) {
    // Never waits for the main thread: the update runs there on a later turn when called elsewhere.
    std::weak_ptr<Object> weak = weak_from_this();
    MainLoop::post(weak, [stock](Object& target) {
        auto& cell = static_cast<ArticleAvailabilityCell&>(target);
        cell.setDeliveryStateId(stock ? stock->deliveryStateId() : 0, stock);
    });
}

void ArticleAvailabilityCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    CGRect bounds = contentView()->bounds();
    // The name takes what its text needs (at most the row less a margin each side), the status the rest: a half
    // each cut a longer word ("Verfügbarkeit") while the status beside it had room to spare.
    double half = std::floor(bounds.size.width / 2);
    double needed = std::ceil(sizeWithFont(nameLabel_->text(), nameLabel_->font()).width) + 10;
    double nameWidth = std::min(std::max(half, needed), std::max(0.0, bounds.size.width - 10));
    // A name wider than the row leaves the status its room and shrinks instead (a large configured font).
    double status = statusLabel_->text().empty() ? 0 : std::ceil(sizeWithFont(statusLabel_->text(), statusLabel_->font()).width) + 10;
    if (nameWidth + status > bounds.size.width) nameWidth = std::max(half, bounds.size.width - status);
    nameLabel_->setFrame(CGRectInset(CGRectMake(bounds.origin.x, bounds.origin.y, nameWidth, bounds.size.height), 5, 8));
    statusLabel_->setFrame(CGRectInset(
        CGRectMake(bounds.origin.x + nameWidth, bounds.origin.y, std::max(10.0, bounds.size.width - nameWidth), bounds.size.height), 5, 8));
}
