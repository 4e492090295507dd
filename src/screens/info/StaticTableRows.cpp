/*
 * Supplies the rows of the fixed tables: each makes or reuses its cell, gives its own height and,
 * where it can be tapped, acts on the tap. An information row's tap can take two steps: didSelect
 * sorts the address by infoLinkKind and may ask a question, and alertViewDidDismissWithButtonIndex
 * follows the address after a yes. Between the two, navigation_ keeps the way to the navigator.
 * Rows of one kind share cells by identifier, so a cell may still carry another row's content when
 * it arrives.
 */
#include "screens/info/StaticTableRows.h"
#include <algorithm>
#include <cmath>
#include "config/ThemeHelper.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "platform/Locale.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/common/ContentLinkPolicy.h"
#include "shell/SyncFlow.h"
#include "toolkit/CatalogRowCells.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/ZDRViewAdditions.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ServicesOf.h"
#include "platform/ui/MFMailComposeViewController.h"

using namespace platform;

namespace {

UIFontPtr infoFont(const char* name) { return ListShopConfig::getFont(config::kScopeInfo, name); }
UIColorPtr infoColor(const char* name) { return ListShopConfig::getColor(config::kScopeInfo, name); }

// The colour theme of the fixed tables, when the shop turns themes on.
void applyTheme(UITableViewCell& cell) {
    config::ThemeHelper theme("staticTableView");
    // Without a theme the colours set by the caller stay; with one they are replaced, which is why
    // rows call this after setting their own.
    if (!theme.useColorTheme()) return;
    cell.textLabel()->setTextColor(theme.textColor());
    cell.textLabel()->setHighlightedTextColor(theme.selectedTextColor());
    if (cell.detailTextLabel()) {
        cell.detailTextLabel()->setTextColor(theme.lightTextColor());
        cell.detailTextLabel()->setHighlightedTextColor(theme.lightTextColor());
    }
}

// The style counts only for a new cell, so each identifier must keep to one style and one class. A
// waiting cell of another class fails the cast and a new one is made.
template <class Cell = UITableViewCell>
std::shared_ptr<Cell> reuse(UITableView& table, const std::string& identifier, UITableViewCellStyle style) {
    auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) cell = std::make_shared<Cell>(style, identifier);
    return cell;
}

// The view controller that owns the table: the first one up its responder chain.
std::shared_ptr<UIViewController> owningController(UIView& view) {
    // The walk starts above the view itself and ends with null when no controller is in the chain.
    for (auto r = view.nextResponder(); r; r = r->nextResponder())
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(r)) return controller;
    return nullptr;
}

// What an info row's address asks of the user: phone and mail have their own dialogs, a web address is
// confirmed before the application is left, an application page is confirmed unless it is the address's map.
enum class InfoLinkKind { Application, Phone, Mail, Web, Refused };

// Application addresses are recognised first, before isAllowed is asked. Of the addresses it
// allows, "tel:123" is Phone, "mailto:a@b" is Mail and whatever remains is Web.
InfoLinkKind infoLinkKind(const std::string& url) {
    if (ContentLinkPolicy::isApplicationURL(url)) return InfoLinkKind::Application;
    if (!ContentLinkPolicy::isAllowed(url)) return InfoLinkKind::Refused;
    const std::string scheme = ContentLinkPolicy::schemeOf(url);
    if (scheme == "tel") return InfoLinkKind::Phone;
    if (scheme == "mailto") return InfoLinkKind::Mail;
    return InfoLinkKind::Web;
}

}  // namespace

// Counts breaks plus one: empty text gives 0, "a" gives 1, "a\nb" gives 2, and "a\n" also 2. Lines
// that arise from wrapping are not counted, so heights built on this cover written breaks only.
unsigned staticTableLineCount(const std::string& text) {
    if (text.empty()) return 0;
    return unsigned(std::count(text.begin(), text.end(), '\n')) + 1;
}

// ---- MenuItemRow

std::shared_ptr<MenuItemRow> MenuItemRow::menuItemRowWithIcon(UIImagePtr icon, std::string title, std::string actionURL) {
    auto row = std::make_shared<MenuItemRow>();
    row->icon_ = std::move(icon);
    row->title_ = std::move(title);
    row->actionURL_ = std::move(actionURL);
    return row;
}

std::shared_ptr<UITableViewCell> MenuItemRow::cellForStaticTableView(UITableView& table, const NSIndexPath&) {
    auto cell = reuse(table, "MenuItemRow", UITableViewCellStyle::Default);
    cell->textLabel()->setText(title_);
    cell->textLabel()->setFont(infoFont("bigBold"));
    cell->textLabel()->setTextColor(infoColor("textColor"));
    applyTheme(*cell);
    cell->imageView()->setImage(icon_);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::Blue);
    catalogrows::applyDepartmentAccessory(*cell);
    return cell;
}

// An icon 44 high gives 54; without an icon the row asks for 10.
double MenuItemRow::customHeight() { return icon_ ? icon_->size().height + 10 : 10; }

// Sorts out three cases before opening a screen: an empty address only deselects, an address
// outside the application goes to the link policy, and a table without navigation services
// deselects. On the paths that open a screen the row is not deselected here.
void MenuItemRow::didSelect(UITableView& table, const NSIndexPath& path) {
    if (actionURL_.empty()) {
        table.deselectRowAtIndexPath(path, true);
        return;
    }
    if (!ContentLinkPolicy::isApplicationURL(actionURL_)) {
        table.deselectRowAtIndexPath(path, true);
        ContentLinkPolicy::follow(actionURL_, servicesNear(table).navigation());
        return;
    }
    // Opened on the navigator of the screen the table shows in.
    auto navigation = servicesNear(table).navigation();
    if (!navigation) {
        table.deselectRowAtIndexPath(path, true);
        return;
    }
    auto& navigator = navigation->navigator();
    // On a tablet the screen is made here and pushed on the stack the table stands in. If there is
    // no screen or no stack, the tap falls through to openURL, as on a phone.
    if (ScreenLook::isTablet()) {
        auto screen = navigator.controllerForURL(actionURL_, {{"isPopover", Value(true)}});
        auto owner = owningController(table);
        // The owner may itself be a navigation controller; only otherwise is it asked for the one
        // around it.
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(owner);
        if (!navigation && owner) navigation = owner->navigationController();
        if (screen && navigation) {
            navigation->pushViewController(screen, true);
            return;
        }
    }
    navigator.openURL(actionURL_, true);
}

// ---- SyncItemRow

std::shared_ptr<SyncItemRow> SyncItemRow::syncItemRowWithIcon(UIImagePtr icon, std::string title,
                                                              ScreenServices services) {
    auto row = std::make_shared<SyncItemRow>();
    row->services_ = std::move(services);
    row->icon_ = std::move(icon);
    row->title_ = std::move(title);
    return row;
}

void SyncItemRow::update() {
    auto store = services_.store();
    auto ra = store ? store->ra() : nullptr;
    subtitle_ = subtitleForSyncDate(ra ? ra->lastSyncDate() : Date());
}

std::string SyncItemRow::subtitleForSyncDate(Date last) {
    // A date at or before zero gives an empty subtitle instead of a formatted one.
    if (last.seconds <= 0) return {};
    // In the shop's locale, as the page's words: not the device's.
    DateFormatter formatter(DateFormatter::Style::Medium, DateFormatter::Style::Medium,
                            ZDRLocalization::sharedLocalization().locale());
    return formatter.format(last);
}

std::shared_ptr<UITableViewCell> SyncItemRow::cellForStaticTableView(UITableView& table, const NSIndexPath&) {
    // Read again each time a cell is asked for, so a reloaded row shows the latest date.
    update();
    auto cell = reuse(table, "SyncItemRow", UITableViewCellStyle::Subtitle);
    cell->textLabel()->setText(title_);
    cell->textLabel()->setFont(infoFont("bigBold"));
    cell->textLabel()->setTextColor(infoColor("textColor"));
    cell->detailTextLabel()->setText(subtitle_);
    cell->detailTextLabel()->setFont(infoFont("small"));
    applyTheme(*cell);
    cell->imageView()->setImage(icon_);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::Blue);
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

double SyncItemRow::customHeight() { return icon_ ? icon_->size().height + 10 : 10; }

void SyncItemRow::didSelect(UITableView& table, const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    // With no current flow the tap does nothing beyond the deselection.
    if (auto flow = SyncFlow::current()) flow->startWithTransitionType(SyncFlow::kStartSync, nullptr);
}

// ---- AboutHeaderRow

void AboutHeaderRow::setText(std::string text) {
    text_ = std::move(text);
    lines_ = staticTableLineCount(text_);
}

// The image sits in an added view, not in the cell's imageView, so views would pile up in a reused
// cell if old ones were not removed. The loop runs over a copy, since removing a view changes the
// list it walks.
std::shared_ptr<UITableViewCell> AboutHeaderRow::cellForStaticTableView(UITableView& table, const NSIndexPath&) {
    auto cell = reuse(table, "AboutHeaderRow", UITableViewCellStyle::Default);
    // A reused cell's earlier image goes first.
    for (const auto& view : std::vector<std::shared_ptr<UIView>>(cell->contentView()->subviews()))
        if (std::dynamic_pointer_cast<UIImageView>(view) && view != cell->imageView()) view->removeFromSuperview();
    cell->textLabel()->setText(text_);
    cell->textLabel()->setFont(infoFont("bigBold"));
    cell->textLabel()->setTextColor(infoColor("textColor"));
    cell->textLabel()->setTextAlignment(NSTextAlignment::Center);
    applyTheme(*cell);
    if (lines_ > 1) {
        cell->textLabel()->setNumberOfLines(long(lines_));
        cell->textLabel()->setLineBreakMode(NSLineBreakMode::WordWrap);
    }
    if (image_) {
        auto view = std::make_shared<UIImageView>(image_);
        view->setFrame(cell->contentView()->bounds());
        // The cell may get its final size later: the flexible sides let the view grow with it, and
        // Center shows the image unscaled in the middle.
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        view->setContentMode(UIViewContentMode::Center);
        cell->contentView()->addSubview(view);
    }
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    cell->setAccessoryView(nullptr);
    return cell;
}

double AboutHeaderRow::customHeight() {
    // The larger of image and text counts: an image 67 high with one line gives max(67, 24) + 20 =
    // 87, two lines alone give 48 + 20 = 68.
    return std::max(image_ ? image_->size().height : 0.0, double(lines_) * 24) + 20;
}

// ---- AboutInfoRow

std::shared_ptr<AboutInfoRow> AboutInfoRow::make(std::string title, std::string info, std::string actionURL) {
    auto row = std::make_shared<AboutInfoRow>();
    row->setTitle(std::move(title));
    row->setInfo(std::move(info));
    row->setActionURL(std::move(actionURL));
    return row;
}

void AboutInfoRow::setTitle(std::string title) {
    title_ = std::move(title);
    // The row is as high as its longer side: a one-line title and a three-line info give 3,
    // whichever is set first.
    lines_ = std::max(lines_, staticTableLineCount(title_));
}

void AboutInfoRow::setInfo(std::string info) {
    info_ = std::move(info);
    lines_ = std::max(lines_, staticTableLineCount(info_));
}

std::shared_ptr<UITableViewCell> AboutInfoRow::cellForStaticTableView(UITableView& table, const NSIndexPath&) {
    auto cell = reuse(table, "AboutInfoRow", UITableViewCellStyle::Value1);
    cell->textLabel()->setText(title_);
    cell->textLabel()->setFont(infoFont("bigBold"));
    cell->textLabel()->setTextColor(infoColor("textColor"));
    cell->detailTextLabel()->setText(info_);
    cell->detailTextLabel()->setFont(infoFont("big"));
    cell->detailTextLabel()->setTextColor(infoColor("textColor"));
    if (lines_ > 1) {
        cell->detailTextLabel()->setNumberOfLines(long(lines_));
        cell->detailTextLabel()->setLineBreakMode(NSLineBreakMode::WordWrap);
    }
    // Comes after both colours are set, so with a theme the information takes the light text
    // colour.
    applyTheme(*cell);
    // The cell may come from a row that had a link, so a row without one must take the accessory
    // away.
    if (actionURL_.empty()) {
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setAccessoryType(UITableViewCellAccessoryType::None);
        cell->setAccessoryView(nullptr);
    } else {
        cell->setSelectionStyle(UITableViewCellSelectionStyle::Blue);
        catalogrows::applyDepartmentAccessory(*cell);
    }
    return cell;
}

double AboutInfoRow::customHeight() {
    auto font = infoFont("big");
    // Three lines with a line height of 22 give 86. Without a font 20 per line is taken, giving
    // 80.
    return double(lines_) * (font ? ZDRAdditions::ZDRLineHeight(*font) : 20) + 20;
}

// The alert has no delegate, so closing it leads to nothing further.
void AboutInfoRow::notice(const char* key) {
    auto alert = std::make_shared<UIAlertView>(ZDRLocalization::sharedLocalization().localizedFormat(key, {info_}), "",
                                               nullptr, ZDRLocalizedString("ok"));
    alert->show();
}

// The row is the alert's delegate, so the tap is finished in alertViewDidDismissWithButtonIndex.
// shared_from_this needs the row to be held by a shared_ptr, as make does. "no" is the cancel
// button, index 0, and "yes" is 1.
void AboutInfoRow::confirm(const char* key) {
    auto alert = std::make_shared<UIAlertView>(ZDRLocalization::sharedLocalization().localizedFormat(key, {info_}), "",
                                               shared_from_this(), ZDRLocalizedString("no"),
                                               std::vector<std::string>{ZDRLocalizedString("yes")});
    alert->show();
}

void AboutInfoRow::didSelect(UITableView& table, const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    if (actionURL_.empty()) return;
    // Kept for the alert's answer, which comes later and without the table. It is held weakly: if
    // the navigation is gone by then, null goes to the link policy.
    navigation_ = servicesNear(table).navigation();
    switch (infoLinkKind(actionURL_)) {
    case InfoLinkKind::Phone:
        if (ScreenLook::isTablet())
            notice("no_phone_available");
        else
            confirm("call_confirm");
        return;
    case InfoLinkKind::Mail:
        if (MFMailComposeViewController::canSendMail()) {
            if (auto owner = owningController(table)) {
                auto composer = MFMailComposeViewController::make();
                // The bar of every composer the application shows, as the sharing of a basket or list has it.
                composer->navigationBar()->setTintColor(ScreenLook::color("navigationTint"));
                // The recipient is the visible text, so info must be a bare mail address; the
                // mailto link only decides the kind of the row.
                composer->setToRecipients({info_});
                composer->setMailComposeDelegate(shared_from_this());
                owner->presentViewController(composer, true);
            }
        } else {
            notice("no_email_available");
        }
        return;
    case InfoLinkKind::Web:
        confirm("open_confirm");
        return;
    case InfoLinkKind::Refused:
        ContentLinkPolicy::refuse(actionURL_);
        return;
    case InfoLinkKind::Application:
        // An address row's map opens at once, other application pages after a question. The test
        // is on the localised title, so the title given to make is part of the behaviour.
        if (title_ == ZDRLocalizedString("address"))
            ContentLinkPolicy::follow(actionURL_, navigation_.lock());
        else
            confirm("select_confirm");
        return;
    }
}

void AboutInfoRow::mailComposeControllerDidFinish(MFMailComposeViewController& controller, ComposeResult result) {
    // A mail that could not be sent is said, as every other mail the application composes: dismissed in
    // silence, the user would take it for sent.
    if (result == ComposeResult::Failed) {
        auto alert = std::make_shared<UIAlertView>(ZDRLocalizedString("email"), ZDRLocalizedString("email_sending_failed"),
                                                   nullptr, ZDRLocalizedString("ok"));
        alert->show();
    }
    // Reached for every result, a cancelled mail too, since closing the composer is left to its
    // delegate.
    controller.dismissViewController(true);
}

void AboutInfoRow::alertViewDidDismissWithButtonIndex(UIAlertView&, long index) {
    // Index 1 is "yes"; a "no" ends here.
    if (index != 1 || actionURL_.empty()) return;
    // A row titled with the localised "web" goes to openOutside, every other confirmed address to
    // follow, whatever its kind.
    if (title_ == ZDRLocalizedString("web"))
        ContentLinkPolicy::openOutside(actionURL_, navigation_.lock());
    else
        ContentLinkPolicy::follow(actionURL_, navigation_.lock());
}

// ---- AboutLogoHeaderRow and its cell

std::shared_ptr<UITableViewCell> AboutLogoHeaderRow::cellForStaticTableView(UITableView& table, const NSIndexPath&) {
    auto cell = std::dynamic_pointer_cast<AboutLogoCell>(table.dequeueReusableCellWithIdentifier("AboutLogoHeaderRow"));
    if (!cell) cell = std::make_shared<AboutLogoCell>("AboutLogoHeaderRow");
    cell->setRow(shared_from_this());
    return cell;
}

double AboutLogoHeaderRow::customHeight() {
    // Padding of 10 above and 5 below a logo 50 high gives 65. In a cell of that height
    // AboutLogoCell::layoutSubviews takes the same padding off again, which leaves the logo its
    // 50.
    return padding_.top + (logo_ ? logo_->size().height : 0) + padding_.bottom;
}

AboutLogoCell::AboutLogoCell(const std::string& reuseIdentifier) : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    // One image view serves all rows the cell is used for. It starts without a size;
    // layoutSubviews gives it a frame, and Top keeps the logo unscaled at the upper edge.
    logoView_ = std::make_shared<UIImageView>(CGRectZero);
    logoView_->setContentMode(UIViewContentMode::Top);
    contentView()->addSubview(logoView_);
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    auto background = std::make_shared<UIView>(frame());
    background->setBackgroundColor(UIColor::clearColor());
    background->setOpaque(false);
    setBackgroundView(background);
}

void AboutLogoCell::setRow(std::shared_ptr<AboutLogoHeaderRow> row) {
    row_ = std::move(row);
    logoView_->setImage(row_ ? row_->logo() : nullptr);
    // The new row may have other padding, which is applied in layoutSubviews.
    setNeedsLayout();
}

void AboutLogoCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    UIEdgeInsets p = row_ ? row_->padding() : UIEdgeInsets{};
    CGRect b = contentView()->bounds();
    // With content 320 wide starting at 0, and padding of 10 left and right, the view starts at 10
    // and is 300 wide.
    logoView_->setFrame(CGRectMake(b.origin.x + p.left, b.origin.y + p.top, b.size.width - p.left - p.right,
                                   b.size.height - p.top - p.bottom));
}
