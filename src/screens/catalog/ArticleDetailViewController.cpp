/*
 * Shows one article as a grouped table and keeps it current while catalogue, user and favourites
 * change. initWithArticle makes the aggregate the screen reads from, registers the screen as
 * listener and starts the load. Records arrive later in the listener methods, which set
 * articleMissing_, articleGone_ and detailUnavailable_ and reload the table. The table methods
 * take the meaning of the leading rows from layout() and the rest from the detail's cell groups,
 * so a change in what layout() reads needs a reload. After a sync articleAfterSync puts a new
 * aggregate in place, and record callbacks from the old one are dropped by address.
 */
#include "screens/catalog/ArticleDetailViewController.h"
#include "screens/catalog/DepartmentScreenQuery.h"
#include <algorithm>
#include <cstdlib>
#include "config/BackgroundView.h"
#include "config/ThemeHelper.h"
#include "engine/core/ZDRStorageError.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/AggregateServices.h"
#include "model/AggregateUtil.h"
#include "model/ArticlePosition.h"
#include "model/RAction.h"
#include "model/RArticle.h"
#include "model/RArticleDetail.h"
#include "model/RPage.h"
#include "model/ShoppingList.h"
#include "platform/ClassRegistry.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/catalog/ActionMenuButton.h"
#include "screens/catalog/ArticleAvailabilityCell.h"
#include "screens/catalog/ArticleDetailViewCellBase.h"
#include "screens/catalog/CellFactory.h"
#include "screens/catalog/HtmlCell.h"
#include "screens/catalog/ImageCell.h"
#include "screens/catalog/KeyValueCell.h"
#include "screens/catalog/TextCell.h"
#include "screens/common/ArticleDetailLook.h"
#include "screens/common/ContentLinkPolicy.h"
#include "screens/common/PositionListObject.h"
#include "screens/common/SocialSharingCenter.h"
#include "screens/common/ZDRPickerButton.h"
#include "toolkit/services/AccountServices.h"
#include "toolkit/services/ListServices.h"
#include "toolkit/services/ScreenPartServices.h"
#include "shell/ZDRURL.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRGroupedTableViewHeaderFactory.h"
#include "toolkit/ZDRToolsToolbar.h"
#include "toolkit/services/NavigationServices.h"

using namespace platform;

namespace {

// These numbers travel as the menu buttons' tags and come back in actionMenuTypeTapped. The
// tablet's cell uses the same four as plain literals, so a change here has to be made there too.
constexpr int kNewList = 1, kExtendList = 2, kWithSms = 3, kWithMail = 4;
// The composers' failed results.
constexpr int kMailFailed = 3, kMessageFailed = 2;

}  // namespace

// Section 0 always holds the top cell; the name row comes before it; exactly one of the price and availability
// rows ends it, and with both they make the price section:
//
//   N P A   section 0                    price section   first cell group   top cell position
//   - - -   top                          -               1                  1 single
//   - x -   top, price                   -               1                  2 top
//   - - x   top, availability            -               1                  2 top
//   - x x   top                          price, avail.   2                  1 single
//   x - -   name, top                    -               1                  4 bottom
//   x x -   name, top, price             -               1                  3 middle
//   x - x   name, top, availability      -               1                  3 middle
//   x x x   name, top                    price, avail.   2                  4 bottom
ArticleDetailViewController::Layout ArticleDetailViewController::layoutFor(bool nameRow, bool priceRow, bool availabilityRow) {
    Layout layout;
    if (nameRow) layout.section0.push_back(HeaderRow::Name);
    layout.section0.push_back(HeaderRow::Top);
    if (priceRow && !availabilityRow) layout.section0.push_back(HeaderRow::Price);
    if (availabilityRow && !priceRow) layout.section0.push_back(HeaderRow::Availability);
    layout.priceSection = priceRow && availabilityRow;
    // This is the section number of the first cell group; the table methods subtract it to get a
    // group index. With a price section, section 3 is group 3 - 2 = 1; without one it is group 2.
    layout.cellSectionAdjustment = layout.priceSection ? 2 : 1;
    size_t rows = layout.section0.size();
    if (nameRow) layout.topCellPosition = rows == 2 ? 4 : 3;
    else layout.topCellPosition = rows == 1 ? 1 : 2;
    return layout;
}

std::vector<int> ArticleDetailViewController::actionMenuEntriesFor(bool stockLoaded, bool stockLocked, bool hasArticleURL) {
    std::vector<int> entries;
    // Both list entries need a loaded stock that is not locked, and both recommendations need the
    // article's URL, which the tablet cell's menu does not ask for. Unlocked stock without a URL
    // gives {1, 2}, a locked one with a URL {3, 4}, and neither condition an empty list.
    if (stockLoaded && !stockLocked) entries = {kNewList, kExtendList};
    if (hasArticleURL) {
        entries.push_back(kWithSms);
        entries.push_back(kWithMail);
    }
    return entries;
}

ArticleDetailViewController::ArticleDetailViewController() = default;

ArticleDetailViewController::~ArticleDetailViewController() = default;

bool ArticleDetailViewController::initWithNavigatorSelector(const std::string& selector,
                                                            const std::vector<std::string>& arguments,
                                                            const NavigatorQuery& query) {
    // Returning false leaves the screen without an article. Just the first argument is read, as
    // the article id.
    if ((selector != "initWithArticle:query:" && selector != "initWithArticle:") || arguments.empty()) return false;
    initWithArticle(arguments.front(), query);
    return true;
}

void ArticleDetailViewController::initWithArticle(const std::string& articleId, const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    // Text that does not start with a number gives 0, which articleAfterSync takes as having no
    // article.
    articleId_ = uint32_t(std::strtoul(articleId.c_str(), nullptr, 10));
    auto given = detaillook::queryObject<AggregateArticle>(query, "article");
    // A given aggregate lends only its record. The screen makes an aggregate of its own, so its
    // listeners and its address checks never depend on the caller's object.
    article_ = AggregateArticle::make(articleId_, given ? given->article() : nullptr);
    auto self = std::dynamic_pointer_cast<ArticleDetailViewController>(selfPtr());
    // The listeners are registered before the load starts on the next line, so that an early
    // answer is not lost.
    watchArticleAggregate();
    article_->articleDetail();  // starts the load
    observeCatalogueChanges([this] { articleAfterSync(); });
    setTitle(ZDRLocalizedString("article_details"));
    auto fromList = query.find("articleDetailSearch");
    // The query has to ask for the search, and a shop that already has one in its tab bar does not
    // get a second. The flag is read in viewDidLoad, so it must be settled before the view loads.
    searchEnabled_ = fromList != query.end() && fromList->second.toBool() &&
                     !detaillook::flag(detaillook::kShop, "hasTabbarSearch");
    if (auto modal = query.find("modal"); modal != query.end() && modal->second.toBool()) {
        modal_ = true;
        // The button's closure is reachable from the screen through its navigation item; a shared
        // pointer in it would keep the screen alive for good.
        std::weak_ptr<ArticleDetailViewController> weak = self;
        navigationItem()->setLeftBarButtonItem(ZDRActivityBarButtonItem::make(
            ZDRLocalizedString("back"), UIBarButtonItemStyle::Done, color("action"), [weak](UIBarButtonItem&) {
                if (auto screen = weak.lock()) screen->dismissModal();
            }));
    }
    auto lists = services().lists();
    auto favorites = lists ? lists->favoriteList() : nullptr;
    // Without a favourites list the article counts as no favourite. Later changes arrive through
    // changedFavorite.
    favorite_ = favorites && favorites->hasArticlePositionWithId(articleId_);
    updateItems(favorite_);
    if (favorites) keep(favorites->addFavoriteListListener(self));
    // The answer can be ignored here: it tells whether a shown table must be reloaded, and the
    // view's first load reads the new value anyway.
    updateShowPriceItemCell();
    if (auto user = detaillook::localUser(services())) keep(user->addUserListener(self));
}

void ArticleDetailViewController::watchArticleAggregate() {
    // The old registrations go before anything else, so they end even when there is no aggregate
    // to watch afterwards.
    articleWatch_.reset();
    auto self = std::dynamic_pointer_cast<ArticleDetailViewController>(selfPtr());
    if (!article_ || !self) return;
    auto held = std::make_shared<std::vector<platform::Subscription>>();
    held->push_back(article_->addArticleDetailListener(self));
    held->push_back(article_->addArticleListener(self));
    // Two registrations are bundled in one: the closure shares the vector, and clearing it ends
    // both. articleWatch_ is therefore the single thing to reset when the aggregate is replaced.
    articleWatch_ = platform::Subscription([held] { held->clear(); });
}

void ArticleDetailViewController::articleAfterSync() {
    SC_ASSERT_MAIN_THREAD();
    if (!articleId_) return;
    // The aggregate keeps the records it loaded: made again, it reads the article, its price and its stock as
    // the sync wrote them. An article the sync took out answers no record, and is then said to be gone.
    article_ = AggregateArticle::make(articleId_);
    watchArticleAggregate();
    // Cells already made hold the aggregate they were given, so they must be handed the new one or
    // they would go on showing the old records. The fields are tested directly, as the getters
    // would build cells nobody has asked for yet.
    if (topCell_) topCell_->setAggregateObject(article_, 0);
    if (priceCell_) priceCell_->setArticle(article_);
    articleShownChanged();
    if (searchSource_) searchSource_->searchAgainAfterCatalogueChange();
    // The records are asked for last, once listeners and cells are tied to the new aggregate. What
    // is not there yet is answered through the listener methods.
    article_->articleDetail();
    article_->article();
    article_->price();
    article_->stock();
}

bool ArticleDetailViewController::updateShowPriceItemCell() {
    auto user = detaillook::localUser(services());
    const bool shown = detaillook::flag(detaillook::kCatalog, "showPriceItemInArticleDetail") && (!user || user->isPriceVisible());
    // Answers whether the row appeared or vanished, not whether it is shown. Callers reload the
    // table on true, since the number of rows has changed. Without a local user the catalogue flag
    // alone decides.
    const bool changed = shown != showPriceItemCell_;
    showPriceItemCell_ = shown;
    return changed;
}

bool ArticleDetailViewController::showAvailabilityItemCell() const {
    SC_ASSERT_MAIN_THREAD();
    if (!detaillook::flag(detaillook::kCatalog, "showAvailabilityItemInArticleDetail")) return false;
    if (!detaillook::flag(detaillook::kCatalog, "showAvailabilityItemOnlyWhenLoggedIn")) return true;
    // Reached only when the row is reserved for customers who are logged in; missing account
    // services count as logged out.
    auto account = services().account();
    return account && account->loggedIn();
}

ArticleDetailViewController::Layout ArticleDetailViewController::layout() const {
    SC_ASSERT_MAIN_THREAD();
    // A gone article has neither price nor stock to show: its rows would show what the catalogue held before.
    return layoutFor(detaillook::flag(detaillook::kCatalog, "showArticleNameItemInArticleDetail"),
                     showPriceItemCell_ && !articleGone_, showAvailabilityItemCell() && !articleGone_);
}

const std::shared_ptr<ArticleDetailViewCellBase>& ArticleDetailViewController::topCell() {
    SC_ASSERT_MAIN_THREAD();
    if (!topCell_) {
        // The class comes from the registry by name, so another cell class can take the place.
        // Without a registry or a matching class topCell_ stays null and the next call tries
        // again; callers must check for null.
        if (const auto* registry = services().classes())
            topCell_ = registry->createAs<ArticleDetailViewCellBase>(registry->resolve(topCellClassName()));
        if (topCell_) {
            topCell_->setServices(services());
            topCell_->setAggregateObject(article_, 0);
            topCell_->setSelectionStyle(UITableViewCellSelectionStyle::None);
            // The cell draws its own ground: the views behind it stay clear.
            for (bool selected : {false, true}) {
                // A view has one superview at a time, so the normal and the selected state each
                // get their own.
                auto ground = std::make_shared<UIView>(topCell_->bounds());
                ground->setOpaque(false);
                ground->setBackgroundColor(UIColor::clearColor());
                if (selected) topCell_->setSelectedBackgroundView(ground);
                else topCell_->setBackgroundView(ground);
            }
        }
    }
    return topCell_;
}

const std::shared_ptr<PriceViewCell>& ArticleDetailViewController::priceCell() {
    SC_ASSERT_MAIN_THREAD();
    if (!priceCell_) {
        if (const auto* registry = services().classes())
            priceCell_ = registry->createAs<PriceViewCell>(registry->resolve("PriceViewCell"));
        // Unlike topCell(), this always ends with a cell, so callers use it without a check. The
        // article is not set here but in headerCell, each time the row is bound.
        if (!priceCell_) priceCell_ = std::make_shared<PriceViewCell>(UITableViewCellStyle::Default, "");
        priceCell_->setPriceViewCellDelegate(std::dynamic_pointer_cast<PriceViewCellDelegate>(selfPtr()));
        priceCell_->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    return priceCell_;
}

// ---- View

void ArticleDetailViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    UIViewController::loadView();
    CGRect bounds = view()->bounds();
    table_ = std::make_shared<UITableView>(bounds, tableViewStyle());
    // Added before the overlay, which has to lie above the table to take its taps.
    view()->addSubview(table_);
    grayOverlay_ = UIButton::buttonWithType(UIButtonType::Custom);
    grayOverlay_->setFrame(bounds);
    grayOverlay_->setBackgroundColor(UIColor::blackColor());
    grayOverlay_->setAlpha(0.5);
    grayOverlay_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    grayOverlay_->setHidden(true);
    std::weak_ptr<ArticleDetailViewController> weak = std::static_pointer_cast<ArticleDetailViewController>(selfPtr());
    grayOverlay_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        // A tap counts only in state 2, which showListPicker sets; in any other state there is no
        // picker to close.
        if (auto self = weak.lock(); self && self->overlayState_ == 2) self->dismissSaveListPicker();
    }, UIControlEventTouchUpInside);
    view()->addSubview(grayOverlay_);
    actionMenuController();
}

void ArticleDetailViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(selfPtr()));
    table_->setTableDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(selfPtr()));
    if (auto color = detaillook::colorIfPresent(detaillook::kCatalog, "tableViewBackgroundColor")) table_->setBackgroundColor(color);
    // The table's own height is the fallback. Whatever is set here is the lower limit for the rows
    // that heightForRowAtIndexPath measures.
    table_->setRowHeight(detaillook::numberOr(detaillook::kShop, "defaultRowHeight", float(table_->rowHeight())));
    table_->setBackgroundView(std::make_shared<config::BackgroundView>(view()->bounds(), "articleDetail"));
    if (auto color = detaillook::colorIfPresent(detaillook::kCatalog, "groupedSeparatorColor")) table_->setSeparatorColor(color);
    if (searchEnabled_) installSearch();
    // The load may have failed before there was a table to carry a note; the flags kept that, and
    // the note is put up now. A gone article comes first, as its note replaces the other.
    if (articleGone_) showArticleGone();
    else if (detailUnavailable_) showDetailUnavailable(true);
}

void ArticleDetailViewController::installSearch() {
    // The bar heads the table; the search display lays its results over the detail while the bar has text, and
    // the search data source (the customer's where there is one) searches and opens the hits.
    if (!searchBar_) {
        searchBar_ = std::make_shared<UISearchBar>(CGRectMake(0, 0, view()->bounds().size.width, 44));
        // Colours the shop leaves out stay the bar's own (never the absent colour's green).
        if (auto clear = detaillook::colorIfPresent(detaillook::kShop, "clear")) searchBar_->setBackgroundColor(clear);
        if (auto tint = detaillook::colorIfPresent(detaillook::kShop, "searchTint")) searchBar_->setTintColor(tint);
        searchBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        searchBar_->setPlaceholder(ZDRLocalizedString("search_hint"));
        searchDisplay_ = UISearchDisplayController::make(searchBar_, selfPtr());
        std::shared_ptr<SearchDatasource> source;
        // A customer's class registered under this name is preferred. If there is none, or it is
        // no SearchDatasource, the standard one is used, so the source is never null below.
        if (const auto* registry = services().classes())
            source = std::dynamic_pointer_cast<SearchDatasource>(registry->createOverridden("SearchDatasource"));
        if (!source) source = std::make_shared<SearchDatasource>();
        source->setStore(services().store());
        source->initWithSearchDelegate(std::dynamic_pointer_cast<SearchDatasourceDelegate>(selfPtr()));
        searchSource_ = source;
        searchBar_->setDelegate(source);
        searchDisplay_->setDelegate(source);
        searchDisplay_->setSearchResultsDataSource(source);
        searchDisplay_->setSearchResultsDelegate(source);
    }
    // Stands outside the guard: bar and source are built once, but each newly loaded table needs
    // the bar as its header.
    table_->setTableHeaderView(searchBar_);
}

std::shared_ptr<UITableView> ArticleDetailViewController::searchResultsTableView() {
    return searchDisplay_ ? searchDisplay_->searchResultsTableView() : nullptr;
}

void ArticleDetailViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    // A logout in another tab hides a shop's prices from guests without telling the user's listeners (only a
    // changed price permission does): the row is decided again whenever the screen comes back.
    if (updateShowPriceItemCell() && table_) table_->reloadData();
    refresh();
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, animated);
    if (grayOverlay_) grayOverlay_->setFrame(view()->frame());
}

void ArticleDetailViewController::viewDidUnload() {
    // What belongs to the view is dropped, while the aggregate and the state flags stay. Top cell,
    // menu and picker are built again by their getters on next use.
    topCell_.reset();
    grayOverlay_.reset();
    actionMenu_.reset();
    listPicker_.reset();
    detailUnavailableNote_.reset();
    table_.reset();
    UIViewController::viewDidUnload();
}

void ArticleDetailViewController::refresh() {
    SC_ASSERT_MAIN_THREAD();
    if (!table_ || !article_) return;
    // Reloads once article, price and stock are all there. The test stops at the first missing
    // one, so without an article the price and stock are not read here.
    if (!article_->article() || !article_->price() || !article_->stock()) return;
    table_->reloadData();
    if (topCell_) topCell_->setNeedsRefresh();
}

// ---- Table

long ArticleDetailViewController::numberOfSectionsInTableView(UITableView&) {
    auto detail = article_ ? article_->articleDetail() : nullptr;
    // Until the detail has arrived only the leading sections exist. With a price section and three
    // cell groups the table has 2 + 3 = 5 sections.
    return cellSectionAdjustment() + (detail ? long(detail->cellGroups().size()) : 0);
}

long ArticleDetailViewController::numberOfRowsInSection(UITableView&, long section) {
    Layout shown = layout();
    if (section == 0) return long(shown.section0.size());
    // The two rows are price and availability, in the order in which headerRowAt names them; both
    // places must agree.
    if (shown.priceSection && section == 1) return 2;
    auto detail = article_ ? article_->articleDetail() : nullptr;
    long group = section - shown.cellSectionAdjustment;
    // A section without a group answers 0 rows instead of reading past the end, for instance when
    // the detail is not loaded.
    if (!detail || group < 0 || group >= long(detail->cellGroups().size())) return 0;
    return long(detail->cellGroups()[size_t(group)]->cells().size());
}

std::optional<ArticleDetailViewController::HeaderRow> ArticleDetailViewController::headerRowAt(const NSIndexPath& path) const {
    Layout shown = layout();
    // An empty answer means that the row belongs to a cell group or does not exist; callers then
    // go on to modelCellAt. Both use the same layout, so no row can be claimed by both.
    if (path.section == 0 && path.row >= 0 && path.row < long(shown.section0.size())) return shown.section0[size_t(path.row)];
    if (shown.priceSection && path.section == 1 && (path.row == 0 || path.row == 1))
        return path.row == 0 ? HeaderRow::Price : HeaderRow::Availability;
    return std::nullopt;
}

bool ArticleDetailViewController::isAvailabilityRow(const NSIndexPath& path) const {
    SC_ASSERT_MAIN_THREAD();
    return headerRowAt(path) == HeaderRow::Availability;
}

RCellPtr ArticleDetailViewController::modelCellAt(const NSIndexPath& path) const {
    SC_ASSERT_MAIN_THREAD();
    auto detail = article_ ? article_->articleDetail() : nullptr;
    // Leading sections give a negative group and therefore null: with a price section, section 1
    // gives 1 - 2 = -1. Callers take null as a row without a model.
    long group = path.section - cellSectionAdjustment();
    if (!detail || group < 0 || group >= long(detail->cellGroups().size())) return nullptr;
    const auto& cells = detail->cellGroups()[size_t(group)]->cells();
    return path.row >= 0 && path.row < long(cells.size()) ? cells[size_t(path.row)] : nullptr;
}

std::optional<std::string> ArticleDetailViewController::titleForHeaderInSection(UITableView&, long section) {
    auto detail = article_ ? article_->articleDetail() : nullptr;
    long group = section - cellSectionAdjustment();
    // The leading sections have no title, as their group index is below zero.
    if (!detail || group < 0 || group >= long(detail->cellGroups().size())) return std::nullopt;
    return detail->cellGroups()[size_t(group)]->name();
}

std::optional<double> ArticleDetailViewController::heightForHeaderInSection(UITableView& table, long section) {
    // Made on first use by whichever method the table calls first. Height and view come from the
    // same factory, so they fit each other.
    if (!headerFactory_) headerFactory_ = detaillook::sectionHeaderFactory();
    return headerFactory_->heightForHeaderInSection(table, section);
}

std::shared_ptr<UIView> ArticleDetailViewController::viewForHeaderInSection(UITableView& table, long section) {
    if (!headerFactory_) headerFactory_ = detaillook::sectionHeaderFactory();
    return headerFactory_->viewForHeaderInSection(table, section);
}

std::shared_ptr<UITableViewCell> ArticleDetailViewController::headerCell(HeaderRow row, UITableView& table, const NSIndexPath& path) {
    switch (row) {
        case HeaderRow::Name: {
            auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "");
            cell->textLabel()->setFont(detaillook::previewTitleFont());
            cell->textLabel()->setTextColor(detaillook::colorOr(detaillook::kCatalog, "articleDetailTextcolor", UIColor::blackColor()));
            auto record = article_->article();
            cell->textLabel()->setText(record ? record->name() : std::string());
            cell->textLabel()->setTextAlignment(NSTextAlignment::Center);
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
            return cell;
        }
        case HeaderRow::Top: {
            auto& cell = topCell();
            // The table needs a cell for each row it was told of, so an empty one stands in when
            // no top cell could be made.
            if (!cell) return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "");
            cell->setNeedsRefresh();
            // Set at each binding, because the rows around the top cell come and go with login,
            // price permission and a gone article, and its position changes with them.
            cell->setPosition(layout().topCellPosition);
            // The load may have failed before the cell existed; loadArticleError can withdraw the
            // button only on a cell that is already there.
            if (articleMissing_) cell->setPickerButtonWithdrawn(true);
            return cell;
        }
        case HeaderRow::Price: {
            auto& cell = priceCell();
            cell->setArticle(article_);
            return cell;
        }
        case HeaderRow::Availability: {
            auto cell = std::make_shared<ArticleAvailabilityCell>(UITableViewCellStyle::Default, "");
            cell->setAggregateArticle(article_);
            cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
            cell->setAccessibilityLabel("availability");
            auto stock = article_->stock();
            // Without a loaded stock the cell keeps its initial delivery state; a later reload
            // makes a new cell and fills it in.
            if (stock) cell->setDeliveryStateId(stock->deliveryStateId(), stock);
            (void)table;
            (void)path;
            return cell;
        }
    }
    return nullptr;
}

std::shared_ptr<UITableViewCell> ArticleDetailViewController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    std::shared_ptr<UITableViewCell> cell;
    auto header = headerRowAt(path);
    if (header) {
        cell = headerCell(*header, table, path);
        // The top cell draws its own ground and skips the theme's background below;
        // willDisplayCell passes over it for the same reason.
        if (*header == HeaderRow::Top) return cell;
    } else {
        RCellPtr model = modelCellAt(path);
        // The model's class name is the reuse identifier, so a scrolled-out view is offered again
        // only to a model of the same kind.
        std::string identifier = model ? model->className() : "RCell";
        auto view = std::dynamic_pointer_cast<CellView>(table.dequeueReusableCellWithIdentifier(identifier));
        // A reused view takes the new model only if it was made for that class. In other cases,
        // also without a model, the factory makes a new view, and if that yields nothing a plain
        // cell is returned.
        if (view && model && view->cellClass() == model->className()) view->setCell(model);
        else view = CellFactory::createCellViewWithCell(model, UITableViewCellStyle::Default, identifier);
        if (!view) return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, identifier);
        if (auto html = std::dynamic_pointer_cast<HtmlCell>(view))
            html->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(selfPtr()));
        if (std::dynamic_pointer_cast<ImageCell>(view) && model) {
            view->setCellViewDelegate(std::dynamic_pointer_cast<CellViewDelegate>(selfPtr()));
            // Keeps the row where the image is shown, so that updateHeightForCell can reload just
            // that row when the image reports its height. The model's address is only a key;
            // nothing is read through it.
            indexPathForCellView_[model.get()] = path;
        }
        // The blue highlight goes only to rows with an action, the same ones that
        // willSelectRowAtIndexPath lets through.
        view->setSelectionStyle(model && model->action() ? UITableViewCellSelectionStyle::Blue
                                                         : UITableViewCellSelectionStyle::None);
        cell = view;
    }
    config::ThemeHelper::setCellBackgroundForCell(*cell, path, table, config::kScopeCatalog);
    return cell;
}

void ArticleDetailViewController::willDisplayCell(UITableView&, UITableViewCell& cell, const NSIndexPath& path) {
    if (headerRowAt(path) == HeaderRow::Top) return;
    cell.setBackgroundColor(detaillook::colorOr(detaillook::kCatalog, "groupedBackgroundColor", UIColor::whiteColor()));
}

std::optional<double> ArticleDetailViewController::heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    double R = table.rowHeight();
    // Room for a title line with 10 points to spare, but never below the row height: with R = 44 a
    // line of 20 gives 44 and a line of 40 gives 50.
    double standard = std::max(R, detaillook::previewTitleFont()->lineHeight() + 10);
    if (auto header = headerRowAt(path)) {
        switch (*header) {
            case HeaderRow::Name: return kNameRowHeight;
            case HeaderRow::Top: return kTopCellHeight;
            // Beside the top cell in section 0 the price is an ordinary row. In its own section it
            // gets the height its cell asks for, at least R.
            case HeaderRow::Price: return path.section == 0 ? standard : std::max(R, priceCell()->cellHeight());
            case HeaderRow::Availability: return standard;
        }
    }
    auto model = modelCellAt(path);
    if (!model) return standard;
    switch (model->cellType()) {
        case RCell::kKeyValueCell: return std::max(R, KeyValueCell::cellHeight(*model, table));
        case RCell::kTextCell: return std::max(R, TextCell::cellHeight(*model, table));
        case RCell::kHtmlCell: return std::max(R, HtmlCell::cellHeight(*model, table));
        case RCell::kImageCell: {
            // An image that loaded reports the height it needs.
            auto stored = heightForCellView_.find(model.get());
            // A reported height counts if it is above zero; until then the estimate from the model
            // serves. Either way the row is at least R high.
            double height = stored != heightForCellView_.end() && stored->second > 0 ? stored->second : ImageCell::cellHeight(*model, table);
            return std::max(R, height);
        }
        default: return standard;
    }
}

std::optional<NSIndexPath> ArticleDetailViewController::willSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) {
    if (isAvailabilityRow(path)) {
        auto stock = article_ ? article_->stock() : nullptr;
        // The stock page opens only when there are two or more warehouses to list. An empty answer
        // refuses the selection, so didSelectRowAtIndexPath is not reached from a tap.
        if (stock && stock->warehouseCount() >= 2) return path;
        return std::nullopt;
    }
    if (headerRowAt(path)) return std::nullopt;
    auto model = modelCellAt(path);
    if (!model || !model->action()) return std::nullopt;
    return path;
}

void ArticleDetailViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    if (isAvailabilityRow(path)) {
        if (auto navigation = services().navigation())
            navigation->navigator().openURLAction(URLAction(ZDRURL::URL(services().store(), "catalog/article/detail/stock"), true)
                                                      .applyQuery({{"article", Value(std::static_pointer_cast<Object>(article_))}}));
    } else if (auto model = modelCellAt(path); model && model->action()) {
        model->action()->trigger(articleId_, navigationController());
    }
    // Runs for both kinds of row, so no row stays highlighted when the user comes back.
    table.deselectRowAtIndexPath(path, true);
}

bool ArticleDetailViewController::shouldStartLoadWithRequest(UIWebView&, const std::string& url, UIWebViewNavigationType type) {
    return ContentLinkPolicy::shouldStartLoad(url, type, services().navigation());
}

void ArticleDetailViewController::webViewDidFinishLoad(UIWebView&) {
    // Makes the table ask for its cells and row heights again now that the page is complete.
    if (table_) table_->reloadData();
}

double ArticleDetailViewController::heightForCell(const RCell& cell) {
    auto it = heightForCellView_.find(&cell);
    if (it != heightForCellView_.end()) return it->second;
    return table_ ? table_->rowHeight() : 0;
}

void ArticleDetailViewController::updateHeightForCell(double height, const RCell& cell) {
    // Stored before the reload, because the reload asks heightForRowAtIndexPath, which reads this
    // map. Without a table or a known row the value just waits there for the next layout.
    heightForCellView_[&cell] = height;
    auto it = indexPathForCellView_.find(&cell);
    if (it == indexPathForCellView_.end() || !table_) return;
    table_->reloadRowsAtIndexPaths({it->second}, UITableViewRowAnimation::None);
}

// ---- Listeners

void ArticleDetailViewController::updatedArticleDetail(const RecordPtr<RArticleDetail>&, AggregateObject& aggregate) {
    if (&aggregate != article_.get()) return;
    // The detail arrives on the store thread: the reload waits for the main loop, the store thread for nothing.
    platform::MainLoop::post(weak_from_this(), [this] {
        showDetailUnavailable(false);
        if (table_) table_->reloadData();
    });
}

void ArticleDetailViewController::loadArticleDetailError(const platform::ErrorPtr& error, AggregateObject& aggregate) {
    if (&aggregate != article_.get()) return;
    // The stores hold no detail for the article and the shop has none either: there is nothing to tell.
    if (isStorageNotFound(error)) return;
    platform::MainLoop::post(weak_from_this(), [this] {
        // A failed refresh of a detail that is shown changes nothing. A failed load leaves the slot loading, so
        // this read asks for nothing again.
        if (article_ && article_->articleDetail()) return;
        showDetailUnavailable(true);
    });
}

void ArticleDetailViewController::showDetailUnavailable(bool shown) {
    SC_ASSERT_MAIN_THREAD();
    // Remembered even without a table, so that viewDidLoad can put the note up later.
    detailUnavailable_ = shown;
    if (!table_) return;  // the view, once loaded, shows what is due
    if (!shown) {
        // The footer is cleared only while it is this note's own: the note on a gone article may
        // have taken its place and must stay.
        if (detailUnavailableNote_ && detailUnavailableNote_->superview() == table_->tableFooterView())
            table_->setTableFooterView(nullptr);
        detailUnavailableNote_.reset();
        return;
    }
    if (detailUnavailableNote_ || articleGone_) return;  // a gone article's note says more
    detailUnavailableNote_ = footerNote(ZDRLocalizedString("article_details_unavailable"));
}

void ArticleDetailViewController::showArticleGone() {
    SC_ASSERT_MAIN_THREAD();
    if (!table_) return;  // the view, once loaded, shows what is due
    if (articleGoneNote_ && articleGoneNote_->superview() == table_->tableFooterView()) return;
    detailUnavailableNote_.reset();
    // The new footer replaces the old one in the table, so dropping the pointer to the other note
    // above is all the clearing it needs.
    articleGoneNote_ = footerNote(ZDRLocalizedString("article_gone_from_catalogue"));
}

std::shared_ptr<UILabel> ArticleDetailViewController::footerNote(const std::string& text) {
    const double width = table_->bounds().size.width;
    auto note = catalogueNote(width, text);
    // The note's distance from the top is repeated below it: with y 12 and a text height of 40 the
    // footer is 40 + 24 = 64 high.
    const double margin = note->frame().origin.y, textHeight = note->frame().size.height;
    auto footer = std::make_shared<UIView>(CGRectMake(0, 0, width, textHeight + 2 * margin));
    footer->setBackgroundColor(UIColor::clearColor());
    footer->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    footer->addSubview(note);
    table_->setTableFooterView(footer);
    // Returns the label, not the footer around it. Callers compare the label's superview with the
    // table's footer to tell whether their note is still the one shown.
    return note;
}

void ArticleDetailViewController::updatedPriceVisibility(bool) {
    SC_ASSERT_MAIN_THREAD();
    // The rows follow the layout: a row count that changed without a reload would bind the wrong cells.
    if (updateShowPriceItemCell() && table_) table_->reloadData();
}

bool ArticleDetailViewController::changesShownPrices(const std::string& userKey) {
    return userKey == "currencyIndex" || userKey == "accountType";
}

void ArticleDetailViewController::showPricesAnew(PriceViewCell& cell) {
    // The remark is written once as the cell is made: after a login it said "incl." over net amounts.
    cell.vatLabel()->setText(AggregateUtil::vatText());
    cell.computePrice();
}

void ArticleDetailViewController::userDidChange(const std::string& key) {
    SC_ASSERT_MAIN_THREAD();
    // Other changes of the user leave the shown prices alone and cost no reload.
    if (!changesShownPrices(key)) return;
    // Tests the field, since priceCell() would build a cell. One that is still to be made does not
    // need this correction.
    if (priceCell_) showPricesAnew(*priceCell_);
    if (table_) table_->reloadData();
}

void ArticleDetailViewController::changedFavorite(uint32_t articleId, bool isInFavorites) {
    // Several detail screens can be alive on one stack: each follows its own article only.
    if (articleId != articleId_) return;
    updateItems(isInFavorites);
}

void ArticleDetailViewController::heightDidChange() {
    if (table_) table_->reloadData();
}

// ---- Bar

bool ArticleDetailViewController::isFavorite() const { return favorite_; }

void ArticleDetailViewController::updateItems(bool isFavorite) {
    SC_ASSERT_MAIN_THREAD();
    // Kept for the calls that change something other than the star, such as loadArticleError,
    // which pass the stored value back in.
    favorite_ = isFavorite;
    std::weak_ptr<ArticleDetailViewController> weak = std::static_pointer_cast<ArticleDetailViewController>(selfPtr());
    auto action = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Action, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->showActionChoices();
    });
    // A missing article cannot be marked as a favourite, so only the action button remains.
    // updatedArticle brings the star back once the record is there.
    if (!flag("showFavorites") || articleMissing_) {
        navigationItem()->setRightBarButtonItem(action);
        return;
    }
    // The star is a button of its own, so that it shows its picture in any bar.
    auto starButton = UIButton::buttonWithType(UIButtonType::Custom);
    auto picture = UIImage::imageNamed(isFavorite ? "star_full.png" : "star.png");
    starButton->setImage(picture, UIControlStateNormal);
    starButton->setFrame(CGRectMake(0, 0, 30, 30));
    starButton->setAccessibilityLabel(isFavorite ? "star_full" : "star");
    starButton->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->toggleFavorite();
    }, UIControlEventTouchUpInside);
    auto star = std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(starButton));
    // Only a phone held in landscape gets the lower bar of 33 points; a tablet and a phone in
    // portrait get 44.
    double height = isTablet() || !UIInterfaceOrientationIsLandscape(interfaceOrientation()) ? 44 : 33;
    auto toolbar = std::make_shared<ZDRToolsToolbar>(CGRectMake(0, 0, 90, height));
    toolbar->setAutoresizingMask(UIViewAutoresizingNone);
    toolbar->setBackgroundColor(color("clear"));
    toolbar->setTintColor(color("navigationTint"));
    // A navigation item takes one right button here, so both buttons go into a toolbar that is set
    // as that button's view. The flexible space pushes the star to the left edge and the action to
    // the right one.
    toolbar->setItems({star, std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace), action});
    navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(toolbar)));
}

void ArticleDetailViewController::updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) {
    if (!article) return;
    if (&aggregate != article_.get()) return;  // an aggregate a sync replaced
    // The name row is written from the article record when the row is made: a record that comes after the
    // table's last reload (after the detail record) left the row empty.
    if (articleGone_) {
        // A later sync brought it back.
        articleGone_ = false;
        if (table_ && articleGoneNote_ && articleGoneNote_->superview() == table_->tableFooterView())
            table_->setTableFooterView(nullptr);
        articleGoneNote_.reset();
        // The detail may have failed while the other note was up. That was only remembered then,
        // and its note is due now.
        if (detailUnavailable_) showDetailUnavailable(true);
        articleShownChanged();
    }
    if (table_) table_->reloadData();
    // The remaining steps are needed only after a failed load: they give the bar its star back.
    if (!articleMissing_) return;
    articleMissing_ = false;
    updateItems(favorite_);
}

void ArticleDetailViewController::loadArticleError(const platform::ErrorPtr& error, AggregateObject& aggregate) {
    if (&aggregate != article_.get()) return;  // an aggregate a sync replaced
    if (article_ && article_->article()) return;  // a failed refresh of a record that is there
    // Set for any failed load, a broken connection included. Only a record the stores do not hold
    // also makes the article gone, which adds the note and takes rows away.
    articleMissing_ = true;
    updateItems(favorite_);
    if (topCell_) topCell_->setPickerButtonWithdrawn(true);
    // The stores hold no such record: a sync took the article out, or the link that opened it names an article
    // the catalogue does not hold. Either way the screen says so rather than showing a nameless article.
    if (!isStorageNotFound(error)) return;
    // A repeated answer after a further sync changes nothing on the screen.
    if (articleGone_) return;
    // Must be set before the reload below, because layout() reads it to drop the price and
    // availability rows.
    articleGone_ = true;
    showArticleGone();
    if (table_) table_->reloadData();
    articleShownChanged();
}

void ArticleDetailViewController::toggleFavorite() {
    SC_ASSERT_MAIN_THREAD();
    auto lists = services().lists();
    auto favorites = lists ? lists->favoriteList() : nullptr;
    if (!favorites) return;
    auto position = std::make_shared<ArticlePosition>(articleId_, 1);
    // Asks the list itself and not favorite_. The star is not touched here: the list tells its
    // listeners, and changedFavorite then redraws it.
    if (favorites->hasArticlePositionWithId(articleId_)) favorites->removeArticlePosition(position);
    else favorites->addArticlePosition(position);
}

void ArticleDetailViewController::dismissModal() { dismissViewController(true); }

// ---- Action menu

std::vector<int> ArticleDetailViewController::actionMenuEntries() {
    SC_ASSERT_MAIN_THREAD();
    if (!article_) return {};
    auto stock = article_->stock();
    auto detail = article_->articleDetail();
    // Until the detail has arrived there is no URL and so neither recommendation; an article
    // without stock or detail gives an empty menu.
    return actionMenuEntriesFor(bool(stock), article_->isLocked(), detail && detail->articleURL());
}

const std::shared_ptr<ActionMenuController>& ArticleDetailViewController::actionMenuController() {
    SC_ASSERT_MAIN_THREAD();
    if (!actionMenu_) {
        // These entries are only a start, as the menu is usually made in loadView before the
        // records are there. showActionChoices sets them again each time it opens.
        actionMenu_ = std::make_shared<ActionMenuController>(actionMenuEntries(), true);
        actionMenu_->setServices(services());
        actionMenu_->setModal(true);
        actionMenu_->setDelegate(std::dynamic_pointer_cast<ActionMenuDelegate>(selfPtr()));
    }
    return actionMenu_;
}

void ArticleDetailViewController::showActionChoices() {
    SC_ASSERT_MAIN_THREAD();
    auto& menu = actionMenuController();
    menu->setButtonTypes(actionMenuEntries());
    menu->showActionMenuInView(nullptr);
}

void ArticleDetailViewController::actionMenuButtonTapped(ActionMenuButton& button) { actionMenuTypeTapped(int(button.tag())); }

void ArticleDetailViewController::cancelButtonTapped() {
    // Uses the field, so that cancelling never builds a menu just to close it.
    if (actionMenu_) actionMenu_->dismissActionMenu();
}

void ArticleDetailViewController::actionMenuTypeTapped(int type) {
    SC_ASSERT_MAIN_THREAD();
    if (!article_) return;
    // The whole quantity step: a step above 65535 must not wrap to a small or zero quantity. A catalogue step of 0
    // means one piece, as at the basket button: a line of 0 would leave a new list empty and store a line of
    // nothing in an old one.
    std::vector<PositionPtr> positions{
        std::make_shared<ArticlePosition>(articleId_, std::max<uint32_t>(1, article_->quantityStep()))};
    // Closed before the choice is carried out, so that the next screen, picker or composer does
    // not come up under the menu.
    if (actionMenu_) actionMenu_->dismissActionMenu();
    auto parts = services().parts();
    auto center = parts ? std::dynamic_pointer_cast<SocialSharingCenter>(parts->socialSharingCenter()) : nullptr;
    switch (type) {
        case kNewList: {
            auto list = std::make_shared<ShoppingList>();
            for (const auto& position : positions) list->updatePositionQuantityWithPosition(position);
            NavigatorQuery query{{"positionList", PositionListObject::value(list)}, {"newList", Value(std::string("YES"))}};
            auto handed = services().navigation();
            auto screen = handed ? handed->navigator().controllerForURL(ZDRURL::URL(services().store(), "account/newList"), query) : nullptr;
            // Without navigation services or a matching screen the choice ends here, with the menu
            // already closed and no list stored.
            if (screen)
                if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
            break;
        }
        case kExtendList:
            // The picker is reused, so the positions are replaced before it is shown; otherwise it
            // would still hold those of an earlier choice.
            listPickerController()->setPositions(std::move(positions));
            showListPicker();
            break;
        case kWithSms:
            if (center) center->sendSMSRecommendationForArticle(*article_);
            break;
        case kWithMail:
            if (center) center->sendEmailRecommendationForArticle(*article_);
            break;
        default: break;
    }
}

const std::shared_ptr<SaveListPickerRollController>& ArticleDetailViewController::listPickerController() {
    SC_ASSERT_MAIN_THREAD();
    if (!listPicker_) {
        listPicker_ = std::make_shared<SaveListPickerRollController>();
        listPicker_->setServices(services());
        listPicker_->setPopupDelegate(std::dynamic_pointer_cast<SaveListPickerPopupDelegate>(selfPtr()));
        listPicker_->setPresentingView(isTablet() ? view() : nullptr);
    }
    return listPicker_;
}

void ArticleDetailViewController::showListPicker() {
    SC_ASSERT_MAIN_THREAD();
    auto& picker = listPickerController();
    // The picker outlives a single use, and lists may have been added or removed since; they are
    // read again before it appears.
    picker->updateShoppingLists();
    picker->showPicker();
    // Follows showPicker, as the picker's subviews are what gets adjusted. On a tablet the first
    // one is stretched to this view's width; an empty picker view is left alone, since front()
    // needs an element.
    if (isTablet() && !picker->view()->subviews().empty()) {
        auto first = picker->view()->subviews().front();
        CGRect frame = first->frame();
        frame.size.width = view()->bounds().size.width;
        first->setFrame(frame);
    }
    // Set last, when the picker is up: dismissSaveListPicker hides the picker only in this state.
    overlayState_ = 2;
}

void ArticleDetailViewController::dismissSaveListPicker() {
    // Only the hiding depends on the state. Overlay, table frame and state are reset in any case,
    // so a second call does no harm.
    if (overlayState_ == 2 && listPicker_) listPicker_->hidePicker();
    if (grayOverlay_) grayOverlay_->setHidden(true);
    if (table_) table_->setFrame(view()->bounds());
    overlayState_ = 0;
}

void ArticleDetailViewController::mailComposeFinished(int result) {
    SC_ASSERT_MAIN_THREAD();
    // Only a failure is reported; any other result just closes the composer. The two composers
    // number their results differently: 2 is a failure for a message but not for a mail.
    if (result == kMailFailed)
        std::make_shared<UIAlertView>(ZDRLocalizedString("email"), ZDRLocalizedString("email_sending_failed"), nullptr,
                                      ZDRLocalizedString("ok"))->show();
    // Dismisses only what this screen is presenting. Without the check the call could close this
    // screen itself when it was opened as a modal one.
    if (presentedViewController()) dismissViewController(true);
}

void ArticleDetailViewController::messageComposeFinished(int result) {
    SC_ASSERT_MAIN_THREAD();
    if (result == kMessageFailed)
        std::make_shared<UIAlertView>(ZDRLocalizedString("sms"), ZDRLocalizedString("unknown_error"), nullptr,
                                      ZDRLocalizedString("ok"))->show();
    if (presentedViewController()) dismissViewController(true);
}
