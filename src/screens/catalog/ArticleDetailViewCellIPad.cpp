/*
 * Draws and lays out the wide article cell and runs its action menu in a popover. A tap on the
 * action button reaches showActionChoices, which works out the entries from the article's present
 * stock, sizes the popover to the menu and presents it. The chosen button comes back through the
 * delegate as a number, and actionMenuTypeTapped acts on it: 1 and 2 push a further screen inside
 * the same popover, 3 and 4 go to the sharing center and close it. Popover, navigation controller
 * and menu are built together by the first call of popover(), so code that needs one of them calls
 * that first.
 */
#include "screens/catalog/ArticleDetailViewCellIPad.h"
#include "config/CustomPopoverBackgroundView.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/ArticlePosition.h"
#include "model/RArticle.h"
#include "model/ShoppingList.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/URLNavigator.h"
#include "screens/catalog/ActionMenuButton.h"
#include "screens/common/ArticleDetailLook.h"
#include "screens/common/PositionListObject.h"
#include "screens/common/SocialSharingCenter.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ScreenPartServices.h"
#include "shell/ZDRURL.h"
#include "toolkit/ZDRTableViewDelegate.h"
#include "toolkit/ZDRViewControllerAdditions.h"
#include "platform/ThreadChecker.h"

using namespace platform;

ArticleDetailViewCellIPad::ArticleDetailViewCellIPad(UITableViewCellStyle style, std::string reuseIdentifier)
    : ArticleDetailViewCell(style, std::move(reuseIdentifier)) {}

ArticleDetailViewCellIPad::~ArticleDetailViewCellIPad() {
    // Reads the field and not popover(): that call could build a new popover and use
    // shared_from_this, which throws once the cell is being destroyed.
    if (popover_ && popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(false);
}

const std::shared_ptr<UIPopoverController>& ArticleDetailViewCellIPad::popover() {
    SC_ASSERT_MAIN_THREAD();
    if (popover_) return popover_;
    menu_ = std::make_shared<ActionMenuController>(actionMenuEntries(), false);
    menu_->setServices(services());
    // shared_from_this needs a cell already held by a shared_ptr, so popover() must not be called
    // from the constructor.
    menu_->setDelegate(std::dynamic_pointer_cast<ActionMenuDelegate>(shared_from_this()));
    navigation_ = UINavigationController::withRoot(menu_);
    popover_ = std::make_shared<UIPopoverController>(navigation_);
    if (detaillook::flag(detaillook::kShop, "useCustomPopoverBackground")) {
        popover_->setPopoverBackgroundViewClass("CustomPopoverBackgroundView");
        config::CustomPopoverBackgroundView::setCustomButtonAppearance();
    }
    return popover_;
}

void ArticleDetailViewCellIPad::initButtons() {
    ArticleDetailViewCell::initButtons();
    // A second call keeps the existing button; without this return the cell would get another
    // button as a subview.
    if (actionButton_) return;
    actionButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    actionButton_->setAccessibilityLabel("actions");
    CGSize size{45, 45};
    auto normal = UIImage::imageNamed("action.png");
    auto highlighted = UIImage::imageNamed("actionHighlighted.png");
    if (normal) normal = normal->resizedImageWithContentMode(UIViewContentMode::ScaleAspectFit, size, CGInterpolationQuality::High);
    if (highlighted)
        highlighted = highlighted->resizedImageWithContentMode(UIViewContentMode::ScaleAspectFit, size, CGInterpolationQuality::High);
    actionButton_->setImage(normal, UIControlStateNormal);
    actionButton_->setImage(highlighted, UIControlStateHighlighted);
    // The frame follows the scaled picture, which may be narrower or lower than 45 because its
    // proportions are kept. A missing picture leaves the full 45 by 45 as the area to tap.
    CGSize shown = normal ? normal->size() : size;
    actionButton_->setFrame(CGRectMake(0, 0, shown.width, shown.height));
    // The cell owns the button and the button owns this closure: a shared pointer here would form
    // a cycle and keep both alive.
    std::weak_ptr<ArticleDetailViewCellIPad> weak = std::static_pointer_cast<ArticleDetailViewCellIPad>(shared_from_this());
    actionButton_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->showActionChoices();
    }, UIControlEventTouchUpInside);
    addSubview(actionButton_);
    setNeedsLayout();
}

void ArticleDetailViewCellIPad::drawBackground(CGContext& context, const CGRect& bounds, uint32_t, bool) {
    if (!drawCellFrame(context, bounds)) return;
    double W = bounds.size.width, H = bounds.size.height;
    CGSize icon = iconSize();
    double B = detaillook::numberOr(detaillook::kCatalog, "articleDetailBorderWidth", 1);
    // A stroke lies half on each side of its path. Inset by B / 2, a line of width B stays within
    // the square: for B = 1 the path runs from 0.5 to H - 0.5.
    context.strokeRect(CGRectInset(CGRectMake(0, 0, H, H), B / 2, B / 2));
    bool hasIcon = false;
    CGPoint at = imageOffset();
    if (auto shown = picture(hasIcon)) detailcell::drawPicturePanel(context, shown, CGRectMake(at.x, at.y, icon.width, icon.height));
    context.setLineWidth(1);
    // Decided apart from the panel: whenever hasIcon is still false after the call of picture, the
    // text is drawn, even over a panel that was just painted.
    if (!hasIcon) {
        context.setFillColor(detailcell::darkGrey());
        detailcell::drawCentredText(context, ZDRLocalizedString("no_image"), detailcell::smallFont(),
                                    CGSizeMake(icon.width, 2 * detailcell::textFont()->lineHeight()), CGPointMake(H / 2, H / 2));
    }
    auto record = article()->article();
    if (!record) return;
    setAccessibilityLabel(record->name());
    // The text starts 10 points right of the square and leaves the button's width and 20 points
    // free. With W 700, H 120 and a button 45 wide it starts at 130, is 700 - 195 = 505 wide and
    // ends at 635.
    drawNameAndLines(context, *record, bounds, H + 10, 10, W - (H + 10 + 20 + buttonSize().width), NSLineBreakMode::WordWrap);
}

void ArticleDetailViewCellIPad::layoutSubviews() {
    ArticleDetailViewCellBase::layoutSubviews();
    // Comes before layoutActionButton, which takes its x from the accessory's frame.
    placeAccessory();
    if (zoomButton()) layoutZoomButton();
    if (actionButton_) layoutActionButton();
}

void ArticleDetailViewCellIPad::layoutZoomButton() {
    CGRect content = contentView()->frame();
    zoomButton()->setFrame(CGRectMake(content.origin.x, content.origin.y, content.size.height, content.size.height));
    CGRect glass = magnifier()->frame();
    // Puts the glass 10 points from the right and bottom edges of the square: with a height of 120
    // and a glass of 30 by 30 its origin is (80, 80).
    glass.origin = CGPointMake(content.size.height - glass.size.width - 10, content.size.height - glass.size.height - 10);
    magnifier()->setFrame(glass);
}

void ArticleDetailViewCellIPad::layoutActionButton() {
    SC_ASSERT_MAIN_THREAD();
    auto accessory = accessoryView();
    // Without an accessory there is no column to align with, and the button keeps the frame it
    // has.
    if (!accessory) return;
    CGRect frame = actionButton_->frame();
    frame.origin = CGPointMake(accessory->frame().origin.x, 1);
    actionButton_->setFrame(frame);
}

CGPoint ArticleDetailViewCellIPad::imageOffset() const {
    // The margin that centres the picture vertically serves as the left margin too, so the picture
    // sits in the middle of the square: (120 - 100) / 2 = 10 gives (10, 10).
    double P = (bounds().size.height - iconSize().height) / 2;
    return CGPointMake(P, P);
}

void ArticleDetailViewCellIPad::zoom() {
    NavigatorQuery query;
    if (!zoomQuery(query)) return;
    auto owner = owningViewController(*this);
    if (owner && ZDRAdditions::isPopover(*owner)) {
        auto navigation = services().navigation();
        auto viewer = navigation ? navigation->navigator().controllerForURL(ZDRURL::URL(services().store(), "image/detail"), query) : nullptr;
        // In a popover there is no falling back to the base's zoom: without a viewer the tap does
        // nothing.
        if (!viewer) return;
        viewer->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
        owner->presentModalViewController(viewer, true);
        return;
    }
    ArticleDetailViewCell::zoom();
}

std::vector<int> ArticleDetailViewCellIPad::actionMenuEntries() {
    SC_ASSERT_MAIN_THREAD();
    std::vector<int> entries;
    auto bound = article();
    if (bound && !bound->isLocked() && bound->stock()) entries = {1, 2};
    entries.push_back(3);
    entries.push_back(4);
    return entries;
}

void ArticleDetailViewCellIPad::showActionChoices() {
    SC_ASSERT_MAIN_THREAD();
    // Must come first: menu_ and navigation_ are null until popover() has run once.
    auto& shown = popover();
    // The stock or the lock may have changed since the menu was made, so the entries are set again
    // before the sizes below are read.
    menu_->setButtonTypes(actionMenuEntries());
    CGRect frame = menu_->view()->frame();
    frame.size.height = menu_->minHeight();
    menu_->view()->setFrame(frame);
    // An earlier choice may have left a pushed screen on the stack; the popover has to open on the
    // menu again.
    navigation_->popToRootViewControllerAnimated(false);
    shown->setPopoverContentSize(menu_->minSize());
    // The button is a subview of the cell, so its frame is in the cell's coordinates and the cell
    // is the view to pass with it.
    shown->presentPopoverFromRect(actionButton_ ? actionButton_->frame() : bounds(), std::static_pointer_cast<UIView>(shared_from_this()), UIPopoverArrowDirectionUp, true);
}

void ArticleDetailViewCellIPad::actionMenuButtonTapped(ActionMenuButton& button) { actionMenuTypeTapped(int(button.tag())); }

void ArticleDetailViewCellIPad::actionMenuTypeTapped(int type) {
    SC_ASSERT_MAIN_THREAD();
    auto bound = article();
    if (!bound) return;
    std::vector<PositionPtr> positions{std::make_shared<ArticlePosition>(bound->articleId(), quantityStep())};
    auto parts = services().parts();
    auto center = parts ? std::dynamic_pointer_cast<SocialSharingCenter>(parts->socialSharingCenter()) : nullptr;
    switch (type) {
        case 1: {
            auto list = std::make_shared<ShoppingList>();
            for (const auto& position : positions) list->updatePositionQuantityWithPosition(position);
            NavigatorQuery query{{"positionList", PositionListObject::value(list)},
                                 {"newList", Value(std::string("YES"))},
                                 {"popover", Value(std::static_pointer_cast<Object>(popover()))}};
            auto navigation = services().navigation();
            if (auto screen = navigation ? navigation->navigator().controllerForURL(ZDRURL::URL(services().store(), "account/newList"), query)
                                         : nullptr)
                popoverNavigationController()->pushViewController(screen, true);
            break;
        }
        case 2:
            // The picker is kept between uses, so it gets the present article's positions before
            // each push.
            listPickerController()->setPositions(std::move(positions));
            popoverNavigationController()->pushViewController(listPickerController(), true);
            break;
        case 3:
            if (center) center->sendSMSRecommendationForArticle(*bound);
            // Closes the popover even when there is no sharing center to take the request.
            dismissPopover();
            break;
        case 4:
            if (center) center->sendEmailRecommendationForArticle(*bound);
            dismissPopover();
            break;
        default: break;
    }
}

void ArticleDetailViewCellIPad::dismissPopover() {
    SC_ASSERT_MAIN_THREAD();
    if (popover_ && popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(true);
}

const std::shared_ptr<SaveListPickerRollController>& ArticleDetailViewCellIPad::listPickerController() {
    SC_ASSERT_MAIN_THREAD();
    if (!listPicker_) {
        listPicker_ = std::make_shared<SaveListPickerRollController>();
        listPicker_->setServices(services());
        listPicker_->setPopupDelegate(std::dynamic_pointer_cast<SaveListPickerPopupDelegate>(shared_from_this()));
        // actionMenuController() builds the popover if need be, so the picker can be asked for
        // before the menu was ever shown.
        listPicker_->setPresentingView(actionMenuController()->view());
    }
    return listPicker_;
}
