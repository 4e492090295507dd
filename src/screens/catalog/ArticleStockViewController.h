#pragma once
#include <memory>
#include <string>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UITableView.h"
#include "toolkit/ScreenViewController.h"

class AggregateArticle;

// The stock per warehouse of one article ("catalog/article/detail/stock", pushed, with the query's "article"):
// a grouped table of one row per warehouse of the shop, the user's preferred warehouse starred, each with the
// quantity in stock and on order while the stock record has an entry for it (a warehouse beyond the record
// shows its name only). It listens to the article's stock for its whole life and reloads when a new record
// arrives. Main thread only.
class ArticleStockViewController : public ScreenViewController,
                                   public platform::UITableViewDataSource,
                                   public platform::UITableViewDelegate,
                                   public StockListener {
public:
    ArticleStockViewController() = default;
    ~ArticleStockViewController() override;

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    void setArticle(std::shared_ptr<AggregateArticle> article);
    const std::shared_ptr<AggregateArticle>& article() const { return article_; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return table_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;

    long numberOfSectionsInTableView(platform::UITableView&) override { return 1; }
    long numberOfRowsInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;

    void updatedStock(const RecordPtr<RStock>& stock, AggregateObject& aggregate) override;
    std::string className() const override { return "ArticleStockViewController"; }

private:
    platform::Subscription stockListening_;  // to the article's stock, while there is one
    // The one place the screen registers with its article.
    void subscribe();
    void unsubscribe();

    std::shared_ptr<AggregateArticle> article_;
    std::shared_ptr<platform::UITableView> table_;
};
