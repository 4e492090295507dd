/*
 * Lists the shop's warehouses with the stock of one article. The rows come from the shop and the
 * quantities from the article's stock record, so the table can be shown before that record is
 * there. The article is set apart from the view's life: listening starts with the article, and an
 * arriving record reloads the table only if there is one at that time.
 */
#include "screens/catalog/ArticleStockViewController.h"
#include "config/BackgroundView.h"
#include "config/ThemeHelper.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/RShop.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "screens/catalog/WarehouseStockCell.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

ArticleStockViewController::~ArticleStockViewController() { unsubscribe(); }

void ArticleStockViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) {
    setArticle(detaillook::queryObject<AggregateArticle>(query, "article"));
}

void ArticleStockViewController::subscribe() {
    if (article_) stockListening_ = article_->addStockListener(std::dynamic_pointer_cast<StockListener>(selfPtr()));
}

void ArticleStockViewController::unsubscribe() {
    stockListening_.reset();
}

// The old handle ends while the old article is still held, and the new listener is in place before
// stock() may start a load, so its answer is not missed.
void ArticleStockViewController::setArticle(std::shared_ptr<AggregateArticle> article) {
    SC_ASSERT_MAIN_THREAD();
    unsubscribe();
    article_ = std::move(article);
    subscribe();
    if (article_) article_->stock();  // starts the load when the record is not there yet
}

void ArticleStockViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    UIViewController::loadView();
    CGRect bounds = view()->bounds();
    table_ = std::make_shared<UITableView>(bounds, UITableViewStyle::Grouped);
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(selfPtr()));
    table_->setTableDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(selfPtr()));
    // The table's own colour is clear so that the background view set next shows through.
    table_->setBackgroundColor(UIColor::clearColor());
    table_->setBackgroundView(std::make_shared<config::BackgroundView>(bounds, "page"));
    view()->addSubview(table_);
}

void ArticleStockViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    setTitle(ZDRLocalizedString("availability"));
}

void ArticleStockViewController::viewDidUnload() {
    // Only the table goes; the article and its listener stay, which is why updatedStock tests
    // table_.
    table_.reset();
    UIViewController::viewDidUnload();
}

long ArticleStockViewController::numberOfRowsInSection(UITableView&, long) {
    auto shop = detaillook::shop();
    // Without a shop the table is empty.
    return shop ? long(shop->warehouses().size()) : 0;
}

std::shared_ptr<UITableViewCell> ArticleStockViewController::cellForRowAtIndexPath(UITableView& table,
                                                                                   const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<WarehouseStockCell>(table.dequeueReusableCellWithIdentifier("Stock"));
    if (!cell) cell = std::make_shared<WarehouseStockCell>(UITableViewCellStyle::Value1, "Stock");
    auto stock = article_ ? article_->stock() : nullptr;
    // The row number serves as the warehouse index. Without an article or record the cell gets a
    // null stock; the local pointer keeps the record alive during the call.
    cell->showWarehouse(uint32_t(path.row), stock.get());
    config::ThemeHelper::setCellBackgroundForCell(*cell, path, table, config::kScopeCatalog);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    return cell;
}

void ArticleStockViewController::updatedStock(const RecordPtr<RStock>&, AggregateObject& aggregate) {
    if (&aggregate != article_.get()) return;
    // The reload is put off to the main loop, and the view is tested when the block runs, since it
    // may have been unloaded in between. The weak pointer goes along because the block uses this.
    platform::MainLoop::post(weak_from_this(), [this] {
        if (isViewLoaded() && table_) table_->reloadData();
    });
}
