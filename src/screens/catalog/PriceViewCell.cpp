#include "screens/catalog/PriceViewCell.h"
#include <algorithm>
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRStringAdditions.h"
#include "model/AggregateArticle.h"
#include "model/AggregateServices.h"
#include "model/AggregateUtil.h"
#include "model/RArticle.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/User.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/common/ArticleDetailLook.h"
#include "screens/common/CustomTableViewCell.h"

using namespace platform;

namespace {

// The currency the amounts are in, by its name or its code: the shop's, in the local user's choice.
std::string currencyText(bool code) {
    auto shop = aggregates::currentShop();
    if (!shop) return {};
    auto user = aggregates::localUser();
    const uint32_t index = user ? user->currencyIndex() : 0;
    return code ? shop->currencyCode(index) : shop->currency(index);
}

// The smallest size a fitted amount takes, as in the article rows, and the gap between the title and a column.
constexpr double kSmallestSize = 11, kGap = 7;

double widthOf(const std::string& text, const UIFontPtr& font) {
    return sizeWithFont(text, font, 1e6, NSLineBreakMode::TruncateTail).width;
}

}  // namespace

PriceViewCell::PriceViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    titleFont_ = detaillook::previewTitleFont();
    textFont_ = detaillook::previewFont();
    auto textColor = detaillook::colorIfPresent(detaillook::kCatalog, "articleDetailTextcolor");
    auto background = detaillook::colorIfPresent(detaillook::kCatalog, "articleDetailBackground");
    auto make = [&](const UIFontPtr& font) {
        auto label = std::make_shared<UILabel>();
        label->setFont(font);
        if (textColor) label->setTextColor(textColor);
        label->setBackgroundColor(background ? background : UIColor::clearColor());
        contentView()->addSubview(label);
        return label;
    };
    title_ = make(titleFont_);
    showTitle();
    vat_ = make(textFont_);
    vat_->setText(AggregateUtil::vatText());
    for (int i = 0; i < kColumns; ++i) {
        priceLabels_[size_t(i)] = make(titleFont_);
        limitLabels_[size_t(i)] = make(textFont_);
    }
    rebatePrice_ = make(titleFont_);
    oldPrice_ = make(titleFont_);
    line_ = make(titleFont_);
    line_->setBackgroundColor(textColor ? textColor : UIColor::blackColor());
    line_->setFrame(CGRectZero);
}

PriceViewCell::~PriceViewCell() { unsubscribe(); }

void PriceViewCell::subscribe() {
    if (!article_) return;
    priceListening_ = article_->addPriceListener(std::dynamic_pointer_cast<PriceListener>(shared_from_this()));
    articleListening_ = article_->addArticleListener(std::dynamic_pointer_cast<ArticleListener>(shared_from_this()));
}

void PriceViewCell::unsubscribe() {
    priceListening_.reset();
    articleListening_.reset();
}

void PriceViewCell::setArticle(std::shared_ptr<AggregateArticle> article) {
    SC_ASSERT_MAIN_THREAD();
    if (article == article_) return;
    unsubscribe();
    article_ = std::move(article);
    subscribe();
    computePrice();
}

void PriceViewCell::widen(const std::string& text, const UIFontPtr& font) {
    const double width = widthOf(text, font);
    maxLabelWidth_ = std::max(maxLabelWidth_, width);
    if (font == textFont_) {
        limitWidth_ = std::max(limitWidth_, width);
    } else if (widestPrice_.empty() || widthOf(text, titleFont_) > widthOf(widestPrice_, titleFont_)) {
        widestPrice_ = text;
    }
}

std::string PriceViewCell::textForVat(uint8_t vat, uint32_t price, const UIFontPtr& font) {
    SC_ASSERT_MAIN_THREAD();
    std::string text = AggregateUtil::formattedAmount(AggregateUtil::roundedAmount(AggregateUtil::dividedPrice(price, vat)));
    widen(text, font);
    return text;
}

void PriceViewCell::addLabels(uint8_t vat, uint32_t price, uint32_t limit, int index) {
    SC_ASSERT_MAIN_THREAD();
    if (index < 0 || index >= kColumns) return;
    std::string limitText = ZDRAdditions::stringWithFormat(ZDRLocalizedString("from_amount"), {std::to_string(limit)});
    widen(limitText, textFont_);
    limitLabels_[size_t(index)]->setText(limitText);
    priceLabels_[size_t(index)]->setText(textForVat(vat, price, titleFont_));
}

std::shared_ptr<const RPrice> PriceViewCell::shownPrice() const {
    SC_ASSERT_MAIN_THREAD();
    auto record = article_ ? article_->price() : nullptr;
    if (!record) return nullptr;
    // A price per warehouse shows the preferred warehouse's entry, as the list rows do.
    return AggregateUtil::priceWithQuantity(1, record);
}

std::string PriceViewCell::titleText(bool code) const {
    return formatWithObjects("%@ %@", {ZDRLocalizedString("price"), currencyText(code)});
}

void PriceViewCell::showTitle() { title_->setText(titleText(false)); }

void PriceViewCell::fitRow(double width) {
    auto column = [&](const UIFontPtr& font) {
        return widestPrice_.empty() ? limitWidth_ : std::max(limitWidth_, widthOf(widestPrice_, font));
    };
    auto apply = [&](const std::string& title, const UIFontPtr& font) {
        title_->setText(title);
        title_->setFont(font);
        priceFont_ = font;
        priceColumn_ = column(font);
        for (const auto& label : priceLabels_) label->setFont(font);
        for (const auto& label : {rebatePrice_, oldPrice_}) label->setFont(font);
    };
    std::vector<std::string> titles{titleText(false)};
    if (std::string coded = titleText(true); coded != titles.front() && !currencyText(true).empty()) titles.push_back(coded);
    // A configured title font below the rows' smallest size is kept as it is.
    const double smallest = std::min(titleFont_->pointSize(), kSmallestSize);
    auto next = [&](const UIFontPtr& font) {
        return font->pointSize() - 1 >= smallest ? font->fontWithSize(font->pointSize() - 1) : nullptr;
    };
    // Scale columns: where the currency's code leaves room for more columns than its name, the code is taken at
    // the title's own size, so that no price of the scale is left out for the sake of the name.
    if (pricesCount_ > 1 && titles.size() > 1) {
        const double each = column(titleFont_);
        auto fitting = [&](const std::string& title) {
            const double caption = std::max(widthOf(title, titleFont_), widthOf(vat_->text(), textFont_));
            int n = 0;
            while (n < pricesCount_ && caption + kGap + (n + 1) * each + n * 15 < width) ++n;
            return n;
        };
        if (fitting(titles.back()) > fitting(titles.front())) return apply(titles.back(), titleFont_);
    }
    for (const auto& title : titles)
        for (UIFontPtr font = titleFont_; font; font = next(font))
            if (widthOf(title, font) + kGap + column(font) <= width) return apply(title, font);
    // Not even the code makes room: the smallest size, and the title cut after a whole word rather than the amount.
    const UIFontPtr font = titleFont_->fontWithSize(smallest);
    apply(celldrawing::wholeWordsFitting(titles.back(), font, width - kGap - column(font)), font);
}

void PriceViewCell::computePrice() {
    SC_ASSERT_MAIN_THREAD();
    // The title names the currency the amounts are converted into: both follow the user's choice together.
    showTitle();
    pricesCount_ = 0;
    for (const auto& label : priceLabels_) label->setText("");
    for (const auto& label : limitLabels_) label->setText("");
    rebatePrice_->setText("");
    oldPrice_->setText("");
    auto price = shownPrice();
    if (price) {
        switch (price->priceType()) {
        case RPrice::kPlain:
        case RPrice::kPromotion:
            pricesCount_ = 1;
            addLabels(price->vat(), price->price(), 1, 0);
            break;
        case RPrice::kRebate:
            rebatePrice_->setText(textForVat(price->vat(), price->price(), titleFont_));
            oldPrice_->setText(textForVat(price->vat(), price->oldPrice(), titleFont_));
            break;
        case RPrice::kScale: {
            // The base price heads the steps from the smallest quantity that can be bought (one step) whenever
            // that quantity is below the first step's limit: two bulbs sold in pairs cost the base price, which
            // the row must show before the cheaper prices from 4 or 10. Where the first step starts at one step
            // (screws in tens priced from 10), the base price never applies and is left out.
            auto record = article_->article();
            const auto& steps = price->scalePrices();
            if (record) {
                const uint32_t smallest = std::max<uint32_t>(1, record->quantityStep());
                if (smallest == 1 || steps.empty() || steps.front().limit() > smallest) {
                    addLabels(price->vat(), price->price(), smallest, 0);
                    pricesCount_ = 1;
                }
            }
            for (const auto& step : steps) {
                if (pricesCount_ >= kColumns) break;
                addLabels(price->vat(), step.price(), step.limit(), pricesCount_);
                ++pricesCount_;
            }
            // A scale without steps of an article sold in steps: its base price is the one price there is,
            // rather than a row without any.
            if (pricesCount_ == 0) {
                addLabels(price->vat(), price->price(), 1, 0);
                pricesCount_ = 1;
            }
            break;
        }
        default:
            break;  // a warehouse entry that is itself per warehouse: nothing to show
        }
    }
    setNeedsLayout();
}

double PriceViewCell::cellHeight() const { return titleFont_->lineHeight() + textFont_->lineHeight() + 10; }

void PriceViewCell::updatedPrice(const RecordPtr<RPrice>&, AggregateObject&) {
    std::weak_ptr<Object> weak = weak_from_this();
    MainLoop::post(weak, [](Object& target) { static_cast<PriceViewCell&>(target).computePrice(); });
}

void PriceViewCell::updatedArticle(const RecordPtr<RArticle>&, AggregateObject&) {
    std::weak_ptr<Object> weak = weak_from_this();
    MainLoop::post(weak, [](Object& target) { static_cast<PriceViewCell&>(target).computePrice(); });
}

void PriceViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    CGRect content = contentView()->bounds();
    double W = content.size.width, H = content.size.height;
    // The title starts 5 points in and the columns end 10 points before the right side.
    fitRow(W - 15);
    const double column = priceColumn_;
    double titleLine = priceFont_->lineHeight(), textLine = textFont_->lineHeight();
    // A row made for the configured size holds the fitted lines at its top, the price on the title's line.
    if (priceFont_ != titleFont_) H = std::min(H, titleLine + textLine + 10);
    linesHeight_ = H;
    double R = W - 10 - column;
    // The title and the VAT remark keep left of the first column: neither runs under an amount.
    const double captionRoom = std::max(0.0, R - kGap - 5);
    double titleWidth = std::min(widthOf(title_->text(), priceFont_), captionRoom);
    double vatWidth = std::min(widthOf(vat_->text(), textFont_), captionRoom);
    title_->setFrame(CGRectIntegral(CGRectMake(5, 5, titleWidth, titleLine)));
    vat_->setFrame(CGRectIntegral(CGRectMake(5, H - 5 - textLine, vatWidth, textLine)));
    for (const auto& label : priceLabels_) label->setFrame(CGRectZero);
    for (const auto& label : limitLabels_) label->setFrame(CGRectZero);
    for (const auto& label : {rebatePrice_, oldPrice_, line_}) label->setFrame(CGRectZero);

    double T = std::max(title_->frame().size.width, vat_->frame().size.width);
    if (pricesCount_ == 1) {
        const auto& label = priceLabels_[0];
        label->setTextAlignment(NSTextAlignment::Right);
        label->setFrame(CGRectIntegral(CGRectMake(R, content.origin.y + H / 2 - titleLine / 2, column, titleLine)));
    } else if (pricesCount_ > 1) {
        // As many columns as fit beside the title, from the right; those left out are the largest quantities.
        // Kept are the smallest, whose price a buyer of a few pays: without them the row would offer only the
        // cheaper prices of larger quantities, or none at all. The first column stands even beside a long title,
        // as a single price does.
        int fitting = 0;
        for (double r = R; fitting < pricesCount_ && T + kGap < r; r -= column + 15) ++fitting;
        for (int i = std::max(fitting, 1) - 1; i >= 0; --i) {
            priceLabels_[size_t(i)]->setTextAlignment(NSTextAlignment::Left);
            limitLabels_[size_t(i)]->setTextAlignment(NSTextAlignment::Left);
            priceLabels_[size_t(i)]->setFrame(CGRectIntegral(CGRectMake(R, 5, column, titleLine)));
            limitLabels_[size_t(i)]->setFrame(CGRectIntegral(CGRectMake(R, H - 5 - textLine, column, textLine)));
            R -= column + 15;
        }
    } else {
        rebatePrice_->setTextAlignment(NSTextAlignment::Left);
        oldPrice_->setTextAlignment(NSTextAlignment::Left);
        rebatePrice_->setFrame(CGRectIntegral(CGRectMake(R, 5, column, titleLine)));
        oldPrice_->setFrame(CGRectIntegral(CGRectMake(R, H - 5 - titleLine, column, titleLine)));
        CGRect old = oldPrice_->frame();
        line_->setFrame(CGRectIntegral(CGRectMake(old.origin.x, old.origin.y + old.size.height / 2, old.size.width, 0.5)));
    }
}
