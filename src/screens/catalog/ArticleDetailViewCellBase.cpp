/*
 * Binds an article to the cell, keeps its buttons in step with it and starts the basket picker on
 * a tap. setAggregateObject moves the listener registrations and the picker button to the new
 * article; later listener calls only request a redraw or change the button's visibility.
 * updateContentView records the basket quantity and creates whatever buttons are due, so a later
 * binding can compare quantities and redraw on a difference. The drawing helpers and picture()
 * serve the subclasses, which supply the layout and the zoom action.
 */
#include "screens/catalog/ArticleDetailViewCellBase.h"
#include <algorithm>
#include <cmath>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRIdent.h"
#include "model/AggregateArticle.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/ModelServices.h"
#include "model/RArticle.h"
#include "model/RArticleDetail.h"
#include "model/RImage.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/ArticleDetailLook.h"
#include "screens/common/CustomTableViewCell.h"
#include "screens/common/ZDRPickerButton.h"
#include "screens/common/ZDRSinglePicker.h"
#include "screens/common/ZDRSinglePickerDatasourceObject.h"
#include "toolkit/ListShopConfig.h"

using namespace platform;

namespace detailcell {

UIFontPtr textFont() {
    return detaillook::fontOr(detaillook::kCatalog, "articleDetailFont", UIFont::systemFontOfSize(14));
}
UIFontPtr smallFont() {
    return detaillook::fontOr(detaillook::kCatalog, "articleDetailFontSmall", UIFont::systemFontOfSize(10));
}
UIFontPtr titleFont() {
    return detaillook::fontOr(detaillook::kCatalog, "articleDetailFontTitle", UIFont::boldSystemFontOfSize(15));
}
UIColorPtr darkGrey() { return UIColor::darkGrayColor(); }

// The text is measured within the box first, and the rectangle is then built around the centre
// from the measured size, so short text stays centred instead of filling the box from its top.
void drawCentredText(CGContext& context, const std::string& text, const UIFontPtr& font, CGSize box, CGPoint centre) {
    CGSize size = sizeWithFont(text, font, box, NSLineBreakMode::WordWrap);
    CGRect rect = CGRectIntegral(CGRectMake(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height));
    context.drawText(text, rect, font, NSLineBreakMode::WordWrap, NSTextAlignment::Center);
}

void drawPicturePanel(CGContext& context, const UIImagePtr& picture, const CGRect& rect) {
    context.setFillColor(UIColor::whiteColor());
    // The whole rectangle is filled before the picture is fitted, so a picture of another aspect
    // has white bands beside it.
    context.fillRect(rect);
    celldrawing::drawImageFitting(context, picture, rect);
}

}  // namespace detailcell

ArticleDetailViewCellBase::ArticleDetailViewCellBase(UITableViewCellStyle style, std::string reuseIdentifier)
    : AsyncTableViewCell(style, std::move(reuseIdentifier)) {}

ArticleDetailViewCellBase::~ArticleDetailViewCellBase() { subscriptions_.clear(); }

// Gives null when nothing is bound or the bound object is not an article, so callers test the
// result before using it.
std::shared_ptr<AggregateArticle> ArticleDetailViewCellBase::article() const {
    return std::dynamic_pointer_cast<AggregateArticle>(object());
}

// shared_from_this requires the cell to be owned by a shared_ptr already, so this cannot run from
// the constructor.
void ArticleDetailViewCellBase::subscribe(const std::shared_ptr<AggregateArticle>& bound) {
    subscriptions_.clear();
    if (!bound) return;
    auto self = std::static_pointer_cast<ArticleDetailViewCellBase>(shared_from_this());
    subscriptions_.push_back(bound->addArticleListener(std::static_pointer_cast<ArticleListener>(self)));
    subscriptions_.push_back(bound->addImageListener(std::static_pointer_cast<ImageListener>(self)));
    subscriptions_.push_back(bound->addIconListener(std::static_pointer_cast<IconListener>(self)));
}

void ArticleDetailViewCellBase::setAggregateObject(const DatasourceElementPtr& element, uint32_t rowIndex) {
    // The old registrations end before the base changes the object, so the previous article cannot
    // call the cell during the rebinding.
    subscriptions_.clear();
    AsyncTableViewCell::setAggregateObject(element, rowIndex);
    auto bound = article();
    subscribe(bound);
    if (button_) button_->setAggregateObject(bound);
    // basketQuantity_ still holds the figure from the last content update, possibly for the
    // previous article. Going from an article with 2 in the basket to one with 0 therefore asks
    // for a refresh.
    if (currentBasketQuantity() != basketQuantity_) setNeedsRefresh();
}

int32_t ArticleDetailViewCellBase::currentBasketQuantity() const {
    auto bound = article();
    auto store = services().store();
    auto basket = store ? store->basket() : nullptr;
    auto ident = bound ? bound->ident() : nullptr;
    return basket && ident ? int32_t(basket->quantityForIdent(*ident)) : 0;
}

uint32_t ArticleDetailViewCellBase::quantityStep() const {
    auto bound = article();
    // A catalogue step of 0 means one piece: the basket and list lines made of it are never lines of nothing.
    return bound ? std::max<uint32_t>(1, bound->quantityStep()) : 1;
}

// Later calls return the same button. A new one gets the current article before it is installed;
// setAggregateObject passes on later bindings.
std::shared_ptr<ZDRPickerButton> ArticleDetailViewCellBase::pickerButton() {
    if (button_) return button_;
    auto made = ZDRPickerButton::make(pickerButtonFrame(), services().store());
    made->setAggregateObject(article());
    return installPickerButton(made);
}

// For bounds 320 wide and a margin of 20 the fallback is 320 - 20 - 40 = 260. A button at x 250
// with the content view at x 10 gives 250 - 10 - 5 = 235, which wins; a button at x 290 gives 275,
// and 260 is kept. A result of 0 or less, as for a button not yet placed, also takes the fallback.
double ArticleDetailViewCellBase::textRightEdge(const CGRect& bounds, double margin) const {
    double fallback = bounds.size.width - margin - buttonSize().width;
    auto accessory = accessoryView();
    if (!accessory || accessory->isHidden() || accessory->frame().size.width <= 0) return fallback;
    // The texts are drawn inside the content view, which a grouped table insets from the cell's edge; the
    // button's frame is in the cell's coordinates. Unconverted, a text that nearly filled its line ran the inset
    // under the button and lost its last letters there, with no ellipsis.
    double left = accessory->frame().origin.x - contentView()->frame().origin.x - 5;
    return left > 0 ? std::min(left, fallback) : fallback;
}

CGRect ArticleDetailViewCellBase::pickerButtonFrame() {
    CGSize size = buttonSize();
    return CGRectMake(0, 0, std::ceil(size.width), std::ceil(size.height));
}

std::shared_ptr<ZDRPickerButton> ArticleDetailViewCellBase::installPickerButton(std::shared_ptr<ZDRPickerButton> made) {
    button_ = std::move(made);
    button_->setAccessibilityLabel("add to basket");
    // The cell holds the button and the button holds this handler; a strong pointer to the cell
    // would close the circle and keep both alive.
    std::weak_ptr<ArticleDetailViewCellBase> weak = std::static_pointer_cast<ArticleDetailViewCellBase>(shared_from_this());
    button_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->buttonTapped();
    }, UIControlEventTouchUpInside);
    setAccessoryView(button_);
    return button_;
}

// This may run any number of times: the picker button is reused, and the zoom button is made once,
// on the first run that finds the record, its icon id and the image.
void ArticleDetailViewCellBase::initButtons() {
    pickerButton();
    if (zoomButton_) return;
    auto bound = article();
    auto record = bound ? bound->article() : nullptr;
    if (!record || !record->iconId() || !bound->image()) return;  // the image's arrival runs this again
    zoomButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    zoomButton_->setAccessibilityLabel("zoom");
    auto config = ListShopConfig::get();
    // Without a configured or loadable icon the magnifier has no image but keeps its frame, so the
    // zoom button works and its layout needs no special case.
    std::string iconName = config ? config->getString(config::kScopeShop, "magnifierIconName") : std::string();
    auto icon = iconName.empty() ? nullptr : UIImage::imageNamed(iconName);
    magnifier_ = std::make_shared<UIImageView>(
        icon ? icon->resizedImageWithContentMode(UIViewContentMode::ScaleAspectFit, smallIconSize(), CGInterpolationQuality::High)
             : nullptr);
    magnifier_->setFrame(CGRectMake(0, 0, smallIconSize().width, smallIconSize().height));
    zoomButton_->addSubview(magnifier_);
    std::weak_ptr<ArticleDetailViewCellBase> weak = std::static_pointer_cast<ArticleDetailViewCellBase>(shared_from_this());
    zoomButton_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->zoom();
    }, UIControlEventTouchUpInside);
    addSubview(zoomButton_);
    // The zoom button has no place of its own yet; the subclass's layout pass gives it one.
    setNeedsLayout();
}

void ArticleDetailViewCellBase::updateContentView(UIView&) {
    SC_ASSERT_MAIN_THREAD();
    basketQuantity_ = currentBasketQuantity();
    initButtons();
}

// The flag is stored even when there is no button yet, so one created later is hidden by the next
// layout.
void ArticleDetailViewCellBase::setPickerButtonWithdrawn(bool withdrawn) {
    buttonWithdrawn_ = withdrawn;
    if (button_) button_->setHidden(withdrawn);
}

void ArticleDetailViewCellBase::layoutSubviews() {
    AsyncTableViewCell::layoutSubviews();
    // This only hides. Showing the button again is left to setPickerButtonWithdrawn(false), so the
    // order of layout and listener calls does not matter.
    if (button_ && buttonWithdrawn_) button_->setHidden(true);
    for (const auto& background : {backgroundView(), selectedBackgroundView()})
        if (background && !(background->frame() == bounds())) {
            background->setFrame(bounds());
            redraw();
        }
}

// Prepares the quantity picker completely and opens it with the last call, addQtyForContext. A tap
// without a record, with locked stock or without a picker ends before anything is changed.
void ArticleDetailViewCellBase::buttonTapped() {
    SC_ASSERT_MAIN_THREAD();
    auto bound = article();
    // An article whose record is missing has no name, price or stock: it is not put into the basket.
    if (!bound || !bound->article()) return;
    auto stock = bound->stock();
    // Only a stock record that is present and locked blocks the tap; an article without a stock
    // record can still be added.
    if (stock && stock->isLocked()) return;
    auto picker = ZDRSinglePicker::singlePicker();
    if (!picker) return;
    picker->setServices(services());
    // The step is kept whole: a step above 65535 must not wrap to a small or zero quantity.
    auto position = std::make_shared<ArticlePosition>(bound->articleId(), increment());
    auto store = services().store();
    picker->setSaveList(store ? store->basket() : nullptr);
    picker->setSaveSamePosition(ListShopConfig::getBoolean(config::kScopeShop, "pickerSaveSamePosition"));
    bound->setAmount(int32_t(bound->quantityStep()));
    auto image = bound->image();
    auto shown = image ? image->image() : nullptr;
    CGSize size = iconSize();
    auto flying = std::make_shared<UIImageView>(shown ? shown->resizedImage(size, CGInterpolationQuality::High) : nullptr);
    // The flying picture starts over the drawn one, but its position is given in the window's
    // coordinates, since the animation leaves the cell.
    CGPoint origin = convertPointToView(imageOffset(), window().get());
    flying->setFrame(CGRectMake(origin.x, origin.y, size.width, size.height));
    picker->setAnimationView(flying);
    picker->createDataSourceWithObject(std::make_shared<ZDRPickerArticleObject>(bound), position, false);
    picker->setPresentingView(superview());
    picker->setNearView(accessoryView());
    picker->addQtyForContext(kPickerContextArticleDetail);
}

// There are three outcomes: no icon id gives the placeholder with hasIcon false; a loaded image or
// icon is returned with hasIcon true; and null with hasIcon true means a picture is expected but
// not there yet. Callers must handle the last case.
UIImagePtr ArticleDetailViewCellBase::picture(bool& hasIcon) const {
    auto bound = article();
    auto record = bound ? bound->article() : nullptr;
    hasIcon = record && record->iconId();
    if (!hasIcon) return UIImage::imageNamed("no_image.png");
    if (auto image = bound->image())
        if (auto picture = image->image()) return picture;
    // The icon until the detail's own picture is in, and for good when the detail names none.
    auto icon = bound->icon();
    return icon ? icon->image() : nullptr;
}

// On false the query is left untouched. A loaded detail with no images still gives true, with an
// empty id list.
bool ArticleDetailViewCellBase::zoomQuery(NavigatorQuery& query) const {
    auto bound = article();
    auto detail = bound ? bound->articleDetail() : nullptr;
    if (!detail) return false;
    Value::Array ids;
    for (uint32_t id : detail->imageIds()) ids.push_back(Value(id));
    query["hideBar"] = Value(true);
    query["imageIds"] = Value(std::move(ids));
    return true;
}

// The record's arrival undoes the withdrawal made by loadArticleError, and the background is
// redrawn because the name and text lines come from that record.
void ArticleDetailViewCellBase::updatedArticle(const RecordPtr<RArticle>&, AggregateObject&) {
    setPickerButtonWithdrawn(false);
    doRefreshBackground();
}

void ArticleDetailViewCellBase::loadArticleError(const platform::ErrorPtr&, AggregateObject&) {
    auto bound = article();
    // A failed reload of an article whose record is already there leaves the button in place.
    if (bound && !bound->article()) setPickerButtonWithdrawn(true);
}

// The record passed in is not kept: picture() asks the article again when the cell is redrawn.
void ArticleDetailViewCellBase::updatedImage(const RecordPtr<RImage>&, AggregateObject&) { setNeedsRefresh(); }
void ArticleDetailViewCellBase::updatedIcon(const RecordPtr<RImage>&, AggregateObject&) { setNeedsRefresh(); }
