#include "screens/common/CustomArticleCell.h"
#include <algorithm>
#include <cstdlib>
#include <limits>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/AggregateServices.h"
#include "model/AggregateUtil.h"
#include "model/ArticlePosition.h"
#include "model/ModelServices.h"
#include "model/RArticle.h"
#include "model/RImage.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/User.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/CustomPickerButton.h"
#include "screens/common/ListCellAggregate.h"
#include "screens/common/ZDRSinglePicker.h"
#include "screens/common/ZDRSinglePickerDatasourceObject.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/services/ServicesOf.h"

using namespace platform;
using namespace celldrawing;

namespace cellprices {

std::string amountText(const RPrice& price, bool old, uint64_t quantity) {
    return AggregateUtil::formattedTotalPrice(&price, quantity, old).value_or("");
}

uint64_t rowQuantity(AggregateObject& aggregate) {
    const bool packs = AggregateUtil::invisibleQtyStep() && dynamic_cast<const AggregateArticle*>(&aggregate);
    return packs ? listcell::quantityStep(aggregate) : 1;
}

namespace {
// The text of the currency the user chose, as the prices of the rows name it.
std::string shownCurrency() {
    auto shop = aggregates::currentShop();
    auto user = aggregates::localUser();
    return shop ? shop->currency(user ? user->currencyIndex() : 0) : std::string();
}
}  // namespace

std::string priceText(const RPrice& price, bool old, uint64_t quantity) {
    // A price without an amount (a kind this version cannot read) shows nothing, not the currency alone.
    std::string amount = amountText(price, old, quantity);
    return amount.empty() ? std::string() : shownCurrency() + " " + amount;
}

// The scale texts read the effective price ("salesPrice": the entry of the user's warehouse for a warehouse
// price, else the record itself). A warehouse record has no steps of its own: read directly, its steps were its
// one total line.
constexpr const char* kEffectivePrice = "price.salesPrice";

std::string scaleStepsText(AggregateObject& aggregate, double width, const UIFontPtr& font, uint64_t pieces) {
    auto price = aggregate.priceRecord();
    if (!price || !price->totalPrice() || !price->totalPrice()->isScale()) return {};
    // The step a line of that many pieces reaches: the last whose limit it meets (0: below the first step).
    uint64_t reached = 0;
    for (const auto& step : price->totalPrice()->scalePrices())
        if (step.limit() <= pieces) reached = std::max<uint64_t>(reached, step.limit());
    std::string text;
    for (const auto& line : AggregateUtil::priceLines(aggregate, kEffectivePrice)) {
        // Each step line reads "+<limit> <price>".
        if (reached && std::strtoull(line.c_str() + 1, nullptr, 10) < reached) continue;
        std::string longer = text.empty() ? line : text + "  " + line;
        // Whole steps only: a step cut in the middle would show a wrong price.
        if (sizeWithFont(longer, font).width > width) break;
        text = longer;
    }
    return text;
}

// What a piece costs at the smallest quantity that can be bought, one quantity step: the base price below the
// first scale step, but the first step's price for screws sold in tens whose first step starts at 10, whose base
// price never applies. Where quantities count in packs, the price of one pack, as the basket bills it.
std::string scaleBaseText(AggregateObject& aggregate, uint64_t pieces) {
    auto price = aggregate.priceRecord();
    const RPrice* effective = price ? price->totalPrice() : nullptr;
    if (!effective || !effective->isScale()) return {};
    if (pieces) {
        const Decimal unit = AggregateUtil::priceForQuantity(effective, pieces);
        return unit.isNaN() ? std::string() : AggregateUtil::formattedMoney(shownCurrency(), unit);
    }
    const uint64_t step = listcell::quantityStep(aggregate);
    const Decimal amount = rowQuantity(aggregate) > 1 ? AggregateUtil::totalPrice(effective, step)
                                                      : AggregateUtil::priceForQuantity(effective, step);
    if (amount.isNaN()) return {};
    return AggregateUtil::formattedMoney(shownCurrency(), amount);
}

// The price column's font: the given one, a point smaller at a time (down to 11 points) while the text is wider
// than the column, so that a long currency name ("Franken 98,99") is read whole rather than cut.
UIFontPtr fittingFont(const std::string& text, const UIFontPtr& font, double width) {
    UIFontPtr fitted = font;
    while (sizeWithFont(text, fitted).width > width && fitted->pointSize() - 1 >= 11)
        fitted = fitted->fontWithSize(fitted->pointSize() - 1);
    return fitted;
}

FittedPrice fitPrice(const std::string& text, const std::string& currency, const std::string& code,
                     const UIFontPtr& font, double width) {
    FittedPrice fitted{text, fittingFont(text, font, width)};
    if (sizeWithFont(text, fitted.font).width <= width) return fitted;
    // The column is narrower than the currency's name and the amount even at the smallest size (a Swiss franc on
    // the phone): the name gives way to its code, never a digit of the amount to an ellipsis.
    const std::string named = currency + " ";
    if (currency.empty() || code.empty() || code == currency || text.compare(0, named.size(), named) != 0)
        return fitted;
    fitted.text = code + text.substr(currency.size());
    fitted.font = fittingFont(fitted.text, font, width);
    return fitted;
}

FittedPrice fitPrice(const std::string& text, const UIFontPtr& font, double width) {
    auto shop = aggregates::currentShop();
    if (!shop) return {text, fittingFont(text, font, width)};
    auto user = aggregates::localUser();
    const uint32_t index = user ? user->currencyIndex() : 0;
    return fitPrice(text, shop->currency(index), shop->currencyCode(index), font, width);
}

double drawPrice(CGContext& context, const FittedPrice& price, double x, double top, double width,
                 const UIColorPtr& color) {
    const double wide = sizeWithFont(price.text, price.font).width;
    const double drawn = std::max(width, wide);
    drawLine(context, price.text, CGRectMake(x + width - drawn, top, drawn, 20), price.font, color,
             NSTextAlignment::Right);
    return wide;
}

void drawPositionPrice(CGContext& context, const RPrice& price, double x, double width, double top) {
    const RPrice* effective = price.totalPrice();
    if (!effective) return;
    if (!effective->isRebate()) {
        drawPrice(context, fitPrice(priceText(price, false), system14(), width), x, top + 44, width, black());
        return;
    }
    // The rebate price on top, the old one struck through below it, small as in the catalogue's rows: two lines
    // of the large font do not fit under the unit and overlap each other.
    constexpr double kRebateTop = 37;
    const std::string now = priceText(price, false), old = priceText(price, true);
    const auto fittedNow = fitPrice(now, system14(), width);
    drawPrice(context, fittedNow, x, top + kRebateTop, width, red());
    // The old price names its currency as the new one above it does: by its code once the new one needs it (fitted
    // into no room, the name gives way at once).
    const auto fittedOld = fitPrice(old, system10(), fittedNow.text == now ? width : 0);
    const double struck = drawPrice(context, fittedOld, x, top + kRebateTop + 15, width, black());
    strokeLine(context, x + width - struck, x + width, top + kRebateTop + 21, black());
}

void drawScalePrice(CGContext& context, AggregateObject& aggregate, double x, double width, double top, double height,
                    uint64_t pieces) {
    if (height >= top + CustomArticleCell::kStepsBelowTop + CustomArticleCell::kStepsLineHeight) {
        // Room below: the base price, which is what one piece costs, where a plain price stands, and the scale
        // steps under it, clear of the unit above.
        drawPrice(context, fitPrice(scaleBaseText(aggregate, pieces), system14(), width), x, top + 44, width, black());
        auto steps = UIFont::systemFontOfSize(CustomArticleCell::kStepsFontSize);
        drawLine(context, scaleStepsText(aggregate, width, steps, pieces),
                 CGRectMake(x, top + CustomArticleCell::kStepsBelowTop, width, CustomArticleCell::kStepsLineHeight), steps,
                 grey(), NSTextAlignment::Right);
        return;
    }
    // A low row: the scale steps small above the base price.
    drawLine(context, scaleStepsText(aggregate, width, system10(), pieces), CGRectMake(x, top + 38, width, 20), system10(), grey(),
             NSTextAlignment::Right);
    drawPrice(context, fitPrice(scaleBaseText(aggregate, pieces), system14(), width), x, top + 47, width, black());
}

bool pricesVisible(const std::shared_ptr<ModelServices>& store) {
    auto user = store ? store->lUser() : nullptr;
    return !user || user->isPriceVisible();
}

}  // namespace cellprices

CustomArticleCell::CustomArticleCell() = default;

CustomArticleCell::~CustomArticleCell() = default;

std::shared_ptr<AggregateObject> CustomArticleCell::aggregate() const {
    SC_ASSERT_MAIN_THREAD();
    return std::dynamic_pointer_cast<AggregateObject>(object());
}

uint32_t CustomArticleCell::quantityStep() const {
    SC_ASSERT_MAIN_THREAD();
    auto bound = aggregate();
    return bound ? listcell::quantityStep(*bound) : 1;
}

void CustomArticleCell::subscribe(const std::shared_ptr<AggregateObject>& bound) {
    auto self = std::static_pointer_cast<CustomArticleCell>(shared_from_this());
    subscriptions_.push_back(bound->addArticleListener(std::static_pointer_cast<ArticleListener>(self)));
    subscriptions_.push_back(bound->addIconListener(std::static_pointer_cast<IconListener>(self)));
    subscriptions_.push_back(bound->addPriceListener(std::static_pointer_cast<PriceListener>(self)));
    listenedToAddress_ = bound.get();
}

void CustomArticleCell::unsubscribe() {
    subscriptions_.clear();
    listenedToAddress_ = nullptr;
}

void CustomArticleCell::followBinding() {
    auto bound = aggregate();
    if (bound.get() != listenedToAddress_) {
        unsubscribe();
        if (bound) subscribe(bound);
        // A line whose article has not come may have failed before this row listened.
        if (bound && listcell::position(*bound) && !listcell::article(*bound)) {
            std::weak_ptr<CustomArticleCell> weak = std::static_pointer_cast<CustomArticleCell>(shared_from_this());
            listcell::askWhetherArticleIsGone(*bound, [weak] {
                if (auto self = weak.lock()) self->doRefreshBackground();
            });
        }
    }
    if (button_) button_->setAggregateObject(bound);
}

void CustomArticleCell::makeButtonOnce() {
    if (button_) return;
    button_ = CustomPickerButton::make(CGRectMake(0, 0, buttonSize().width, buttonSize().height), services().store());
    button_->setAggregateObject(aggregate());
    customizePickerButton(*button_);
    std::weak_ptr<CustomArticleCell> weak = std::static_pointer_cast<CustomArticleCell>(shared_from_this());
    button_->addTarget(this, [weak](UIControl& sender, const UIEvent*) {
        if (auto self = weak.lock()) self->buttonTapped(sender);
    }, UIControlEventTouchUpInside);
    setAccessoryView(button_);
}

void CustomArticleCell::updateContentView(UIView&) {
    SC_ASSERT_MAIN_THREAD();
    followBinding();
    makeButtonOnce();
}

void CustomArticleCell::layoutSubviews() {
    CustomTableViewCell::layoutSubviews();
    redraw();
}

void CustomArticleCell::prepareForReuse() {
    if (button_) button_->setAggregateObject(nullptr);
    unsubscribe();
    forgetIcon();
    CustomTableViewCell::prepareForReuse();
}

void CustomArticleCell::customizePickerButton(CustomPickerButton& button) { button.setPickerButtonMode(4); }

void CustomArticleCell::updatedArticle(const RecordPtr<RArticle>&, AggregateObject&) { doRefreshBackground(); }
void CustomArticleCell::updatedIcon(const RecordPtr<RImage>&, AggregateObject&) { doRefreshBackground(); }
void CustomArticleCell::updatedPrice(const RecordPtr<RPrice>&, AggregateObject&) { doRefreshBackground(); }

void CustomArticleCell::loadArticleError(const platform::ErrorPtr&, AggregateObject& failed) {
    SC_ASSERT_MAIN_THREAD();
    if (&failed != listenedToAddress_) return;
    listcell::noteArticleGone(failed);
    doRefreshBackground();
}

RecordPtr<RArticle> CustomArticleCell::drawArticleColumns(CGContext& context, const CGRect& bounds, double c,
                                                          double priceLeft) {
    auto bound = aggregate();
    if (!bound) return nullptr;
    double W = bounds.size.width, H = bounds.size.height;
    double D = (W - 113) / 2 - 10;
    auto icon = listcell::icon(*bound);
    drawIconPanel(context, icon, c, H);
    auto article = listcell::article(*bound);
    if (!article) {
        if (listcell::articleIsGone(*bound)) {
            const std::string note = ZDRLocalizedString("article_gone_from_catalogue");
            if (!icon) celldrawing::drawIconPanel(context, platform::UIImage::imageNamed("no_image.png"), c, H);
            setAccessibilityLabel(note);
            // Over the name's and the description's lines, which the row has free: the note is read whole.
            context.setFillColor(grey());
            context.drawText(note, CGRectMake(61, c + 4, W - 113, 40), bold14(), NSLineBreakMode::WordWrap,
                             NSTextAlignment::Left);
        }
        return nullptr;
    }
    // An article without an icon keeps the column of pictures with the bundle's placeholder, so that its row
    // does not open a gap among rows with pictures.
    if (!article->iconId()) celldrawing::drawIconPanel(context, platform::UIImage::imageNamed("no_image.png"), c, H);
    // The row is one picture: its label is how the driver and assistive tools read it.
    setAccessibilityLabel(article->name());
    // Each text reads whole where the row has room (fitRowText): a smaller size, or the description on a second
    // line; what has no room is cut between words, never inside a number.
    const double nameWidth = W - 113;
    const auto name = fitRowText(article->name(), bold14(), nameWidth, nameWidth, 0);
    drawFitted(context, name, 61, c + 4, nameWidth, nameWidth, black());
    // The texts below the description's first line end 4 points short of the price beside them (what the price
    // leaves of the row, at least the supplier's designed column).
    const double besidePrice = std::max(D, std::min(nameWidth, priceLeft - 61 - 4));
    // The description stops before a unit, so a long one never runs into it; its second line, when it needs one,
    // has the room beside the price and pushes the supplier down by the same.
    const auto unit = unitPlace(article->unit(), W - 72, c + 24, W - 173);
    const double supplierHeight = article->supplier().empty() ? 0 : system14()->lineHeight();
    const auto description =
        fitRowText(article->description(), system14(), unit.descriptionWidth, besidePrice, H - (c + 24) - supplierHeight);
    drawFitted(context, description, 61, c + 24, unit.descriptionWidth, besidePrice, grey());
    const double supplierTop = description.lines.size() > 1 ? c + 24 + 2 * description.lineHeight() : c + 44;
    const auto supplier = fitRowText(article->supplier(), system14(), besidePrice, besidePrice, 0);
    drawFitted(context, supplier, 61, supplierTop, besidePrice, besidePrice, grey());
    drawLine(context, article->unit(), unit.unit, system14(), grey(), NSTextAlignment::Right);
    return article;
}

namespace {
// Where the leftmost text of a drawing begins (none: past every row).
double leftmostTextOfPriceBlock(const RecordingContext& drawn) {
    double left = std::numeric_limits<double>::infinity();
    for (const auto& op : drawn.ops()) {
        if (op.kind != RecordingContext::Kind::DrawText || op.numbers.size() < 6 || !op.font) continue;
        const double x = op.numbers[0], w = op.numbers[2];
        const double wide = std::min(w, sizeWithFont(op.text, op.font).width);
        const auto alignment = NSTextAlignment(int(op.numbers[5]));
        left = std::min(left, alignment == NSTextAlignment::Right    ? x + w - wide
                              : alignment == NSTextAlignment::Center ? x + (w - wide) / 2
                                                                     : x);
    }
    return left;
}
}  // namespace

void CustomArticleCell::drawStaticCellContent(CGContext& context, const CGRect& bounds) {
    double c = highlightOffset(drawsHighlighted());
    // The price is laid out first: the supplier and the description's second line take the room it leaves.
    RecordingContext price;
    drawPriceBlock(price, bounds, c);
    if (!drawArticleColumns(context, bounds, c, leftmostTextOfPriceBlock(price))) return;
    price.replay(context);
}

void CustomArticleCell::drawPriceBlock(CGContext& context, const CGRect& bounds, double c) {
    auto bound = aggregate();
    auto price = bound ? listcell::price(*bound) : nullptr;
    const RPrice* effective = price ? price->totalPrice() : nullptr;
    if (!effective || !cellprices::pricesVisible(services().store())) return;
    double D = (bounds.size.width - 113) / 2 - 10;
    double right = 2 * D + 61;
    // Where quantities count in packs every kind of price names one pack's, as the scale price does: rows of one
    // list that named a piece's price beside a pack's could not be told apart.
    const uint64_t quantity = cellprices::rowQuantity(*bound);
    if (effective->isRebate()) {
        // The rebate price stands where a plain price stands, clear of the unit above it; the old amount, small and
        // struck through, goes below it when the row has room, else (a short row) between the two.
        const bool roomBelow = bounds.size.height >= c + kOldPriceBelowTop + kOldPriceLineHeight;
        const double oldTop = roomBelow ? c + kOldPriceBelowTop : c + 38;
        const double nowTop = roomBelow ? c + 44 : c + 47;
        std::string old = cellprices::amountText(*price, true, quantity);
        drawLine(context, old, CGRectMake(D + 61, oldTop, D, 20), system10(), black(), NSTextAlignment::Right);
        double width = std::min(D, sizeWithFont(old, system10()).width);
        strokeLine(context, right - width, right, oldTop + 6, black());
        cellprices::drawPrice(context, cellprices::fitPrice(cellprices::priceText(*price, false, quantity), system14(), D),
                              D + 61, nowTop, D, red());
    } else if (effective->isScale()) {
        cellprices::drawScalePrice(context, *bound, D + 61, D, c, bounds.size.height);
    } else {
        cellprices::drawPrice(context, cellprices::fitPrice(cellprices::priceText(*price, false, quantity), system14(), D),
                              D + 61, c + 44, D, black());
    }
}

void CustomArticleCell::buttonTapped(UIControl&) {
    SC_ASSERT_MAIN_THREAD();
    auto article = std::dynamic_pointer_cast<AggregateArticle>(aggregate());
    if (!article || listcell::stockIsLocked(*article)) return;
    auto picker = ZDRSinglePicker::singlePicker();
    if (!picker) return;
    auto position = std::make_shared<ArticlePosition>(article->articleId(), increment());
    auto services = servicesNear(*this);
    auto store = services.store();
    picker->setServices(services);
    picker->setSaveList(store ? store->basket() : nullptr);
    picker->setSaveSamePosition(ListShopConfig::getBoolean(config::kScopeShop, "pickerSaveSamePosition"));
    article->setAmount(int32_t(article->quantityStep()));
    auto picture = shownIconOf(*this);
    CGRect frame = imageFrame();
    auto flying = std::make_shared<UIImageView>(
        picture ? picture->resizedImage(frame.size, CGInterpolationQuality::High) : nullptr);
    flying->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
    CGPoint origin = convertPointToView(frame.origin, window().get());
    flying->setFrame(CGRectMake(origin.x, origin.y, frame.size.width, frame.size.height));
    picker->setAnimationView(flying);
    picker->createDataSourceWithObject(std::make_shared<ZDRPickerArticleObject>(article), position, false);
    picker->setPresentingView(superview());
    picker->setNearView(accessoryView());
    picker->addQtyForContext(kPickerContextCatalogueCell);
}
