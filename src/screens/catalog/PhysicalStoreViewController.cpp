/*
 * Shows a store as one grouped table whose leading sections come from a model page and whose last
 * one or two are fixed rows. All section arithmetic rests on mapSection, the number of cell
 * groups: lower sections index the page, that number is the map row and the next one the
 * directions row. The query has to fill in store and page before the table asks for rows, while
 * directionsURL is worked out afresh on each call and decides whether the last section exists.
 * Taps on fixed rows open other screens through the navigation service; rows of the page are
 * merely deselected.
 */
#include "screens/catalog/PhysicalStoreViewController.h"
#include <algorithm>
#include "config/BackgroundView.h"
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRStringAdditions.h"
#include "model/RAction.h"
#include "model/RPhysicalStore.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/catalog/CellFactory.h"
#include "screens/catalog/CellView.h"
#include "screens/catalog/HtmlCell.h"
#include "screens/catalog/ImageCell.h"
#include "screens/catalog/KeyValueCell.h"
#include "screens/catalog/TextCell.h"
#include "screens/common/ArticleDetailLook.h"
#include "screens/common/ContentLinkPolicy.h"
#include "shell/AggregateRoutes.h"
#include "toolkit/services/NavigationServices.h"
#include "shell/ShopNavigator.h"
#include "shell/ZDRURL.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRGroupedTableViewCellBackground.h"

using namespace platform;

namespace {

// A grouped background of the shop's "cellSelectedBackgroundColor" for a selected cell at that place of its
// section; none when the colour is not configured.
std::shared_ptr<UIView> selectedStoreCellBackground(const UITableViewCell& cell, int32_t position) {
    // A null result tells the callers to leave the cell's own selected background in place.
    auto color = detaillook::colorIfPresent(detaillook::kShop, "cellSelectedBackgroundColor");
    if (!color) return nullptr;
    auto background = std::make_shared<ZDRGroupedTableViewCellBackground>(cell.bounds());
    background->setTableViewPosition(position);
    background->setFillColor(color);
    return background;
}

}  // namespace

PhysicalStoreViewController::PhysicalStoreViewController() { setHidesBottomBarWhenPushed(true); }

void PhysicalStoreViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    auto found = query.find("store");
    // An object under "store" settles the source: even if it is not a PhysicalStoreRoute, the
    // method returns with a null store and does not go on to read "page".
    if (found != query.end() && found->second.isObject()) {
        auto route = std::dynamic_pointer_cast<PhysicalStoreRoute>(found->second.object());
        auto store = route ? route->store() : nullptr;
        if (store && store->page())
            initWithStylePage(UITableViewStyle::Grouped, std::dynamic_pointer_cast<const RPage>(store->page()));
        else
            initWithStyle(UITableViewStyle::Grouped);
        // The move empties the local pointer, so it has to follow the reads of the store's page
        // above.
        store_ = std::move(store);
        return;
    }
    initWithStylePage(UITableViewStyle::Grouped, detaillook::queryObject<const RPage>(query, "page"));
}

void PhysicalStoreViewController::initWithStyle(UITableViewStyle style) {
    SC_ASSERT_MAIN_THREAD();
    style_ = style;
    setHidesBottomBarWhenPushed(true);
}

void PhysicalStoreViewController::initWithStylePage(UITableViewStyle style, const RPagePtr& page) {
    SC_ASSERT_MAIN_THREAD();
    initWithStyle(style);
    // The cast gives null for a missing page or one of another kind, and the rest of the class
    // treats null as a page without sections.
    cellPage_ = std::dynamic_pointer_cast<const RCellPage>(page);
}

// Doubles as the count of page sections and the index of the first fixed one. Without a cell page
// it is 0, so the map row is section 0 and the directions row section 1.
long PhysicalStoreViewController::mapSection() const { return cellPage_ ? long(cellPage_->cellGroups().size()) : 0; }

std::optional<std::string> PhysicalStoreViewController::directionsURL() const {
    SC_ASSERT_MAIN_THREAD();
    auto config = ListShopConfig::get();
    std::string pattern = config ? config->getString(config::kScopeInfo, "driveInstructionsURL") : std::string();
    if (!store_ || store_->address().empty()) return std::nullopt;
    // The scheme test is case-sensitive and also turns away the empty pattern that stands for an
    // absent configuration.
    if (!pattern.starts_with("https://") && !pattern.starts_with("http://")) return std::nullopt;
    // The address goes in as one escaped component, so it can add no parameter of its own.
    auto at = pattern.find("%@");
    // Replaces the two characters of the first "%@" only. A pattern without it is returned
    // unchanged, so every store with an address then gets the same page.
    if (at != std::string::npos) pattern.replace(at, 2, ZDRAdditions::urlEncodedString(store_->address()));
    return pattern;
}

void PhysicalStoreViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    UIViewController::loadView();
    CGRect bounds = view()->bounds();
    table_ = std::make_shared<UITableView>(bounds, style_);
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setBackgroundView(std::make_shared<config::BackgroundView>(bounds, "physicalStore"));
    table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(selfPtr()));
    table_->setTableDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(selfPtr()));
    view()->addSubview(table_);
}

void PhysicalStoreViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    if (auto back = navigationItem()->backBarButtonItem()) back->setTitle(ZDRLocalizedString("back"));
}

void PhysicalStoreViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    // Done on each appearance, so a bar hidden by another screen does not stay hidden here.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
    setTitle(ZDRLocalizedString("drive_info"));
}

bool PhysicalStoreViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
    return orientation == UIInterfaceOrientation::Portrait;
}

// With 3 cell groups the page fills sections 0 to 2 and the map is section 3; the count is 5 when
// directions add section 4, otherwise 4.
long PhysicalStoreViewController::numberOfSectionsInTableView(UITableView&) {
    // The directions row only where a page can show them: nothing in the application finds a way by itself.
    return mapSection() + (directionsURL() ? 2 : 1);
}

long PhysicalStoreViewController::numberOfRowsInSection(UITableView& table, long section) {
    // The bound comes from the section count, so the directions section has no rows when
    // directionsURL gives none.
    if (section < 0 || section >= numberOfSectionsInTableView(table)) return 0;
    // Each fixed section holds one row. Past this test the cell page cannot be null, because
    // without it mapSection is 0 and every valid section returns here.
    if (section >= mapSection()) return 1;
    return long(cellPage_->cellGroups()[size_t(section)]->cells().size());
}

// Null marks a row that is not the page's: a fixed section or a path out of range. The height
// calculation relies on this to give fixed rows the plain height.
RCellPtr PhysicalStoreViewController::modelCellAt(const NSIndexPath& path) const {
    if (!cellPage_ || path.section < 0 || path.section >= mapSection()) return nullptr;
    const auto& cells = cellPage_->cellGroups()[size_t(path.section)]->cells();
    return path.row >= 0 && path.row < long(cells.size()) ? cells[size_t(path.row)] : nullptr;
}

std::shared_ptr<UITableViewCell> PhysicalStoreViewController::fixedCell(UITableView& table, const char* image, const char* key) {
    auto cell = table.dequeueReusableCellWithIdentifier("DefaultCell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "DefaultCell");
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    // A fixed row is alone in its section, hence the single position.
    if (auto selected = selectedStoreCellBackground(*cell, ZDRGroupedTableViewCellBackground::kSingle))
        cell->setSelectedBackgroundView(selected);
    // Both fixed rows share one reuse identifier, so a dequeued cell may still carry the other
    // row's image and text; both are set every time.
    cell->imageView()->setImage(UIImage::imageNamed(image));
    cell->textLabel()->setText(ZDRLocalizedString(key));
    return cell;
}

std::shared_ptr<UITableViewCell> PhysicalStoreViewController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    // The fixed sections are answered first, as they have no model cell to look up.
    if (path.section == mapSection()) return fixedCell(table, "map.png", "access_plan");
    if (path.section == instructionsSection()) return fixedCell(table, "info.png", "drive_instruction");
    RCellPtr model = modelCellAt(path);
    // The model's class name is the reuse identifier, which keeps the views of different cell
    // kinds in separate pools.
    const std::string identifier = model ? model->className() : "RCell";
    auto view = std::dynamic_pointer_cast<CellView>(table.dequeueReusableCellWithIdentifier(identifier));
    // A dequeued view is refilled only if it reports the model's own class; otherwise a new one is
    // made.
    if (view && model && view->cellClass() == model->className()) {
        view->setCell(model);
    } else {
        view = CellFactory::createCellViewWithCell(model, UITableViewCellStyle::Default, identifier);
        // The table needs a cell for every row it asks about, so a plain empty one stands in when
        // the factory makes none.
        if (!view) return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, identifier);
        if (auto selected = selectedStoreCellBackground(*view, ZDRGroupedTableViewCellBackground::positionWithTableView(table, path)))
            view->setSelectedBackgroundView(selected);
    }
    // Set on reused views too. It brings this screen both the question whether a link may load and
    // the notice that a document has finished, which triggers new row heights.
    if (auto html = std::dynamic_pointer_cast<HtmlCell>(view))
        html->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(selfPtr()));
    // A tap on a row of the page does nothing here (a telephone number is not called, a page is not opened),
    // so no row of the page offers one: no arrow for its action and no highlight.
    view->setDisclosureIndicatorVisible(false);
    view->setSelectionStyle(UITableViewCellSelectionStyle::None);
    return view;
}

std::optional<double> PhysicalStoreViewController::heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    // Cells are as high as their content needs, never lower than a plain row.
    double height = table.rowHeight();
    if (auto model = modelCellAt(path)) {
        // Each kind measures from the model and the table, so no cell view has to exist yet. Other
        // kinds, like the fixed rows, keep the table's row height.
        switch (model->cellType()) {
        case RCell::kKeyValueCell: height = KeyValueCell::cellHeight(*model, table); break;
        case RCell::kTextCell: height = TextCell::cellHeight(*model, table); break;
        case RCell::kHtmlCell: height = HtmlCell::cellHeight(*model, table); break;
        case RCell::kImageCell: height = ImageCell::cellHeight(*model, table); break;
        default: break;
        }
    }
    // With a plain row of 44, a text needing 30 still gets 44 and one needing 70 gets 70.
    return std::max(height, table.rowHeight());
}

void PhysicalStoreViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (path.section == mapSection()) {
        auto navigation = services().navigation();
        auto router = navigation ? navigation->shopNavigator() : nullptr;
        // A screen opened with only a page has no store, so a tap on its map row opens nothing.
        if (router && store_) router->openPhysicalStoreMap(AggregateRoutes::store(store_), "", true);
    } else if (path.section == instructionsSection()) {
        auto navigation = services().navigation();
        // The address is worked out again at the tap; if it or the navigation service is absent,
        // the row is only deselected.
        if (auto directions = directionsURL(); directions && navigation) {
            if (auto bar = navigationController()) bar->setNavigationBarHidden(false, true);
            // The directions address travels as the "url" value of an application route, so the
            // navigator picks the screen that shows it.
            navigation->navigator().openURLAction(
                URLAction(ZDRURL::URL(services().store(), "url"), true).applyQuery({{"url", Value(*directions)}}));
        }
    }
    // Reached on every path, including those that open nothing, so no row stays selected.
    table.deselectRowAtIndexPath(path, true);
}

bool PhysicalStoreViewController::shouldStartLoadWithRequest(UIWebView&, const std::string& url, UIWebViewNavigationType type) {
    // Nothing is decided here: the shared policy's answer goes back to the web view as it is.
    return ContentLinkPolicy::shouldStartLoad(url, type, services().navigation());
}

void PhysicalStoreViewController::webViewDidFinishLoad(UIWebView&) {
    if (!table_) return;
    // An empty update pair makes the table ask for its row heights again without reloading,
    // whereas a reload would also fetch the cells and their web views anew.
    table_->beginUpdates();
    table_->endUpdates();
}
