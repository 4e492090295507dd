#include "screens/catalog/ArticleDetailViewControllerIPad.h"
#include "shell/HierarchyRebuilder.h"
#include <algorithm>
#include "config/ZDRShopConfig.h"
#include "model/AggregateArticle.h"
#include "model/AggregateServices.h"
#include "model/RAction.h"
#include "model/RArticleDetail.h"
#include "model/RPage.h"
#include "model/User.h"
#include "platform/ClassRegistry.h"
#include "platform/MainLoop.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIPopoverController.h"
#include "screens/catalog/ArticleDetailSeparatorBackground.h"
#include "screens/catalog/ArticleDetailViewCellBase.h"
#include "screens/catalog/CellFactory.h"
#include "screens/catalog/HtmlCell.h"
#include "screens/catalog/SectionHeaderView.h"
#include "screens/common/ArticleDetailLook.h"
#include "toolkit/services/AccountServices.h"
#include "toolkit/services/SettingsServices.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRViewControllerAdditions.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {

// The availability box's frame lines: all four sides, or all but the top under the price box.
constexpr int32_t kAllSides = 15, kNoTop = 14;

}  // namespace

ArticleDetailViewControllerIPad::ArticleDetailViewControllerIPad() = default;

ArticleDetailViewControllerIPad::~ArticleDetailViewControllerIPad() = default;

void ArticleDetailViewControllerIPad::initWithArticle(const std::string& articleId, const NavigatorQuery& query) {
    // The bar keeps the action button and the star: the customer's tablet top cell has no action button of its
    // own, and the favourites have no other way in.
    // The page takes no in-screen search: its table starts below the top cell and the price and availability
    // boxes, so a bar heading it would sit between the availability and the article's data. The page's search
    // is the shell's.
    NavigatorQuery pageQuery = query;
    pageQuery.erase("articleDetailSearch");
    ArticleDetailViewController::initWithArticle(articleId, pageQuery);
    if (auto it = query.find("preventHierarchyRebuild"); it != query.end()) preventHierarchyRebuild_ = it->second.toBool();
    selectedColor_ = detaillook::colorOr(detaillook::kShop, "selectedCellBackground", UIColor::darkGrayColor());
    topCellHeight_ = detaillook::numberOr(detaillook::kCatalog, "articleDetailViewCellHeight", 120);
}

double ArticleDetailViewControllerIPad::border() const {
    SC_ASSERT_MAIN_THREAD();
    bool landscape = UIInterfaceOrientationIsLandscape(interfaceOrientation());
    // The margins are whole numbers in the configuration (one below 0 is refused when it is read).
    auto config = ListShopConfig::get();
    bool present = false;
    const int32_t margin = config ? config->getInteger(detaillook::kCatalog,
                                                       landscape ? "articleDetailBorderLandscape" : "articleDetailBorderPortrait",
                                                       &present)
                                  : 0;
    return present ? margin : 20;
}

void ArticleDetailViewControllerIPad::loadView() {
    ArticleDetailViewController::loadView();
    if (auto& top = topCell()) view()->addSubview(top);
    auto settings = services().settings();
    if (settings && settings->showPriceItem()) {
        const auto* registry = services().classes();
        std::string named;
        if (auto shop = ListShopConfig::get()) named = shop->getString(detaillook::kShop, "priceViewCellClassName");
        if (registry && !named.empty()) priceBox_ = registry->createAs<PriceViewCell>(named);
        if (!priceBox_) priceBox_ = std::make_shared<PriceViewCell>(UITableViewCellStyle::Default, "PriceViewCell");
        priceBox_->setPriceViewCellDelegate(std::dynamic_pointer_cast<PriceViewCellDelegate>(selfPtr()));
        priceBox_->setArticle(article());
        priceBox_->setSelectionStyle(UITableViewCellSelectionStyle::None);
        view()->addSubview(priceBox_);
        availabilityBox_ = std::make_shared<ArticleAvailabilityOverviewCell>();
        availabilityBox_->setBorders(kNoTop);
        availabilityBox_->setStore(services().store());
        availabilityBox_->setAggObject(article());
        availabilityBox_->setAccessibilityLabel("availability");
        view()->addSubview(availabilityBox_);
    }
    setContentSizeForViewInPopover(CGSizeMake(384, 1024));
}

void ArticleDetailViewControllerIPad::viewDidLoad() {
    ArticleDetailViewController::viewDidLoad();
    auto& table = tableView();
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    table->setBackgroundColor(UIColor::clearColor());
    table->setBackgroundView(nullptr);
    setThemedBackground("articleDetail");
}

void ArticleDetailViewControllerIPad::viewWillAppear(bool animated) {
    ArticleDetailViewController::viewWillAppear(animated);
    updateCells();
}

void ArticleDetailViewControllerIPad::heightDidChange() {
    ArticleDetailViewController::heightDidChange();
    std::weak_ptr<ArticleDetailViewControllerIPad> weak =
        std::static_pointer_cast<ArticleDetailViewControllerIPad>(selfPtr());
    MainLoop::post(weak, [](ArticleDetailViewControllerIPad& self) { self.updateCells(); });
}

void ArticleDetailViewControllerIPad::viewDidUnload() {
    priceBox_.reset();
    availabilityBox_.reset();
    ArticleDetailViewController::viewDidUnload();
}

void ArticleDetailViewControllerIPad::updatedPriceVisibility(bool visible) {
    ArticleDetailViewController::updatedPriceVisibility(visible);
    if (isViewLoaded()) updateCellsWithPrice(visible);
}

void ArticleDetailViewControllerIPad::articleShownChanged() {
    SC_ASSERT_MAIN_THREAD();
    if (priceBox_) priceBox_->setArticle(article());
    if (availabilityBox_) availabilityBox_->setAggObject(article());
    updateCells();
}

void ArticleDetailViewControllerIPad::userDidChange(const std::string& key) {
    ArticleDetailViewController::userDidChange(key);
    // The box beside the table is a cell of its own, not the table's price row.
    if (changesShownPrices(key) && priceBox_) showPricesAnew(*priceBox_);
}

void ArticleDetailViewControllerIPad::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation to, double duration) {
    ArticleDetailViewController::willAnimateRotationToInterfaceOrientation(to, duration);
    // The layout is otherwise made only as the page appears: without this the top cell and the boxes kept the
    // width they had before the turn while the table beside them stretched, and the rows laid out for the old
    // width kept their separators and pictures there.
    updateLayout();
    // A stock popover open at the turn was placed at the box's place before it: it is placed at the box again.
    if (availabilityBox_ && !availabilityBox_->isHidden())
        if (const auto& popover = availabilityBox_->popover(); popover && popover->isPopoverVisible()) {
            const CGRect box = availabilityBox_->bounds();
            popover->presentPopoverFromRect(CGRectMake(0, 0, box.size.width, box.size.height), availabilityBox_,
                                            UIPopoverArrowDirectionAny, false);
        }
}

void ArticleDetailViewControllerIPad::updateCells() {
    SC_ASSERT_MAIN_THREAD();
    auto user = detaillook::localUser(services());
    updateCellsWithPrice(!user || user->isPriceVisible());
}

void ArticleDetailViewControllerIPad::updateCellsWithPrice(bool priceVisible) {
    SC_ASSERT_MAIN_THREAD();
    if (!isViewLoaded()) return;
    double b = border(), W = view()->bounds().size.width, H = view()->bounds().size.height;
    CGRect top = CGRectMake(b, 10, W - 2 * b, topCellHeight_);
    if (auto& cell = topCell()) cell->setFrame(top);
    auto account = services().account();
    bool loggedIn = account && account->loggedIn();
    // A gone article has neither price nor stock: the boxes would show what the catalogue held before.
    if (isArticleGone()) priceVisible = loggedIn = false;
    double y = CGRectGetMaxY(top) + 10, boxHeight = priceCell()->cellHeight();
    bool placed = false;
    if (priceBox_) {
        priceBox_->setHidden(!priceVisible);
        if (priceVisible) {
            // The boxes are as high as the detail's price row, but a price box whose own row is higher (a
            // rebate comment of the customer's row, measured at the box's width) gets its height: else the
            // comment ran below the box, under the availability box.
            priceBox_->setFrame(CGRectMake(b, y, top.size.width, boxHeight));
            priceBox_->layoutIfNeeded();
            const double priceHeight = std::max(boxHeight, priceBox_->cellHeight());
            if (priceHeight != boxHeight) priceBox_->setFrame(CGRectMake(b, y, top.size.width, priceHeight));
            priceBox_->setNeedsDisplay();
            y += priceHeight;
            placed = true;
        }
    }
    if (availabilityBox_) {
        availabilityBox_->setHidden(!loggedIn);
        if (loggedIn) {
            availabilityBox_->setBorders(priceVisible && priceBox_ ? kNoTop : kAllSides);
            availabilityBox_->setFrame(CGRectMake(b, y, top.size.width, boxHeight));
            availabilityBox_->setNeedsDisplay();
            y += boxHeight;
            placed = true;
        }
    }
    if (placed) y += 10;
    tableView()->setFrame(CGRectMake(b, y, W - 2 * b, std::max(0.0, H - y)));
}

// ---- Table

RCellPtr ArticleDetailViewControllerIPad::cellForSection(long section) const {
    SC_ASSERT_MAIN_THREAD();
    auto detail = article() ? article()->articleDetail() : nullptr;
    if (!detail || section < 0) return nullptr;
    for (const auto& group : detail->cellGroups()) {
        long count = long(group->cells().size());
        if (section < count) return group->cells()[size_t(section)];
        section -= count;
    }
    return nullptr;
}

bool ArticleDetailViewControllerIPad::isSelfTitledSection(long section) const {
    SC_ASSERT_MAIN_THREAD();
    auto record = cellForSection(section);
    return record && record->cellType() == RCell::kKeyValueCell && CellFactoryIPad::numberOfRowsInCell(*record) == 1 &&
           CellFactoryIPad::cellForRow(0, record) == record;
}

RCellPtr ArticleDetailViewControllerIPad::rowCell(const NSIndexPath& path) const {
    auto record = cellForSection(path.section);
    return record ? CellFactoryIPad::cellForRow(path.row, record) : nullptr;
}

long ArticleDetailViewControllerIPad::numberOfSectionsInTableView(UITableView&) {
    auto detail = article() ? article()->articleDetail() : nullptr;
    long sections = 0;
    if (detail)
        for (const auto& group : detail->cellGroups()) sections += long(group->cells().size());
    return sections;
}

long ArticleDetailViewControllerIPad::numberOfRowsInSection(UITableView&, long section) {
    auto record = cellForSection(section);
    return record ? CellFactoryIPad::numberOfRowsInCell(*record) : 0;
}

std::optional<std::string> ArticleDetailViewControllerIPad::titleForHeaderInSection(UITableView&, long section) {
    auto record = cellForSection(section);
    if (!record || isSelfTitledSection(section)) return std::nullopt;
    return CellFactoryIPad::titleForCell(*record);
}

std::optional<double> ArticleDetailViewControllerIPad::heightForHeaderInSection(UITableView& table, long section) {
    if (isSelfTitledSection(section)) return 0.0;
    return SectionHeaderView::heightForTitle(titleForHeaderInSection(table, section).value_or(""), table.bounds().size.width);
}

std::shared_ptr<UIView> ArticleDetailViewControllerIPad::viewForHeaderInSection(UITableView& table, long section) {
    if (isSelfTitledSection(section)) return nullptr;
    std::string title = titleForHeaderInSection(table, section).value_or("");
    double width = table.bounds().size.width;
    return std::make_shared<SectionHeaderView>(CGRectMake(0, 0, width, SectionHeaderView::heightForTitle(title, width)), title);
}

std::shared_ptr<UITableViewCell> ArticleDetailViewControllerIPad::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto record = rowCell(path);
    std::string identifier = record ? record->className() : "RCell";
    auto view = record ? cache_.cellViewForCell(record, path, table, identifier) : nullptr;
    if (!view) return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, identifier);
    if (auto html = std::dynamic_pointer_cast<HtmlCell>(view))
        html->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(selfPtr()));
    // A picture that arrives tells the screen the height it needs.
    view->setCellViewDelegate(std::dynamic_pointer_cast<CellViewDelegate>(selfPtr()));
    view->setUserInteractionEnabled(record->action() != nullptr);
    // Rows are separated within a section, and from a header-less section that follows (self-titled rows in a
    // run read as one list, as on the phone).
    bool last = path.row == numberOfRowsInSection(table, path.section) - 1 &&
                (path.section + 1 >= numberOfSectionsInTableView(table) || !isSelfTitledSection(path.section + 1));
    view->setBackgroundView(last ? nullptr : std::make_shared<ArticleDetailSeparatorBackground>(view->frame()));
    auto selected = std::make_shared<UIView>(view->frame());
    selected->setBackgroundColor(selectedColor_);
    view->setSelectedBackgroundView(selected);
    return view;
}

std::optional<double> ArticleDetailViewControllerIPad::heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    double width = table.bounds().size.width;
    if (width <= 0) return table.rowHeight();
    auto record = rowCell(path);
    auto view = record ? cache_.cellViewForCell(record, path, table, record->className()) : nullptr;
    return view ? view->heightForCellWidth(width) : table.rowHeight();
}

void ArticleDetailViewControllerIPad::updateHeightForCell(double height, const RCell& cell) {
    ArticleDetailViewController::updateHeightForCell(height, cell);
    // The rows' heights are their views' own: asked again.
    if (tableView()) tableView()->reloadData();
}

std::optional<NSIndexPath> ArticleDetailViewControllerIPad::willSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto cell = table.cellForRowAtIndexPath(path);
    if (!cell || (cell->accessoryType() == UITableViewCellAccessoryType::None && !cell->accessoryView())) return std::nullopt;
    auto record = rowCell(path);
    if (record && std::dynamic_pointer_cast<const RURLAction>(record->action())) {
        // A web address asks before it leaves the application, and leaves no highlight behind.
        record->action()->trigger(articleId());
        return std::nullopt;
    }
    return path;
}

bool ArticleDetailViewControllerIPad::instanceLoaded() const {
    const auto& aggregate = article();
    return aggregate && aggregate->article() != nullptr;
}

void ArticleDetailViewControllerIPad::addListenerToAggregate(const std::shared_ptr<HierarchyRebuilder>& rebuilder) {
    if (!article() || !rebuilder) return;
    rebuilderListening_.insert_or_assign(rebuilder.get(), article()->addArticleListener(rebuilder));
}

void ArticleDetailViewControllerIPad::removeListenerFromAggregate(const std::shared_ptr<HierarchyRebuilder>& rebuilder) {
    rebuilderListening_.erase(rebuilder.get());
}

std::optional<uint32_t> ArticleDetailViewControllerIPad::parentId() const {
    const auto& aggregate = article();
    auto record = aggregate ? aggregate->article() : nullptr;
    return record ? record->parentId() : std::nullopt;
}

void ArticleDetailViewControllerIPad::updateLayout() {
    if (!isViewLoaded()) return;
    // The table takes its new frame first, so that the rows are laid out again for the width they are shown at.
    updateCells();
    tableView()->reloadData();
}

void ArticleDetailViewControllerIPad::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    removeHighlightning();
    if (!ZDRAdditions::isPopover(*this)) setHighlighted(path, table);
    // The pages right of this one go before the action opens the next.
    if (auto shell = swipeNavigationDelegate_.lock()) shell->popToController(selfPtr());
    auto record = rowCell(path);
    if (record && record->action()) record->action()->trigger(articleId(), navigationController());
}

void ArticleDetailViewControllerIPad::setHighlighted(const NSIndexPath& path, UITableView& table) {
    highlighted_ = path;
    highlightedTable_ = std::static_pointer_cast<UITableView>(table.shared_from_this());
    if (auto cell = table.cellForRowAtIndexPath(path)) cell->setHighlighted(true, false);
}

void ArticleDetailViewControllerIPad::removeHighlightning() {
    SC_ASSERT_MAIN_THREAD();
    auto table = highlightedTable_.lock();
    if (table && highlighted_)
        if (auto cell = table->cellForRowAtIndexPath(*highlighted_)) cell->setHighlighted(false, false);
    highlighted_.reset();
    highlightedTable_.reset();
}

void ArticleDetailViewControllerIPad::willDisplayCell(UITableView& table, UITableViewCell& cell, const NSIndexPath& path) {
    if (highlighted_ && *highlighted_ == path && highlightedTable_.lock().get() == &table) cell.setHighlighted(true, false);
}
