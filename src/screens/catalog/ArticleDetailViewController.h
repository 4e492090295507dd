#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/AggregateListeners.h"
#include "model/FavoriteList.h"
#include "model/User.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWebView.h"
#include "screens/catalog/ActionMenuController.h"
#include "screens/catalog/CellView.h"
#include "screens/catalog/PriceViewCell.h"
#include "screens/common/SaveListPickerRollController.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/SearchDatasource.h"

class AggregateArticle;
class ArticleDetailViewCellBase;
class ZDRGroupedTableViewHeaderFactory;

// One article ("catalog/article/detail/<id>", pushed; "search/article/detail/<id>", modal with a "back" button):
// a grouped table whose first section shows the article at a glance (an optional name row, the drawn top cell
// with the basket and zoom buttons), then its price and availability, then one section per cell group of its
// detail record (key-value lines, texts, HTML, images, by CellFactory).
//
// Which header rows show follows three flags: N the name row (catalogue "showArticleNameItemInArticleDetail"), P
// the price row (catalogue "showPriceItemInArticleDetail" and the local user sees prices), A the availability row
// (catalogue "showAvailabilityItemInArticleDetail", only when logged in with "showAvailabilityItemOnlyWhenLoggedIn").
// With both P and A they form a section of their own; otherwise the one shown ends section 0 (see layoutFor).
//
// The bar: the action button (the action menu: new list and existing list for an article whose stock is loaded
// and not locked, recommendations by text message and e-mail when the detail has an article URL, cancel) and,
// with the shop's "showFavorites", the favourite star beside it. Tapping the availability row opens the stock
// screen when there are two warehouses or more; tapping a cell-group row with an action triggers it.
//
// The detail record arrives on the store thread: the table reload is handed to the main loop without waiting.
// Every other registration (the local user, the favourites, the article) ends with the screen. Main thread only.
class ArticleDetailViewController : public ScreenViewController,
                                    public platform::UITableViewDataSource,
                                    public platform::UITableViewDelegate,
                                    public platform::UIWebViewDelegate,
                                    public CellViewDelegate,
                                    public ArticleDetailListener,
                                    public ArticleListener,
                                    public UserListener,
                                    public FavoriteListListener,
                                    public PriceViewCellDelegate,
                                    public ActionMenuDelegate,
                                    public SaveListPickerPopupDelegate,
                                    public SearchDatasourceDelegate {
public:
    // The header rows of the table for the three flags.
    enum class HeaderRow { Name, Top, Price, Availability };
    struct Layout {
        std::vector<HeaderRow> section0;
        bool priceSection = false;       // section 1 holds the price row and the availability row
        int cellSectionAdjustment = 1;   // the sections before the first cell group
        int32_t topCellPosition = 1;     // 1 single, 2 top, 3 middle, 4 bottom
    };
    static Layout layoutFor(bool nameRow, bool priceRow, bool availabilityRow);
    // The action menu's button types (the menu adds cancel itself).
    static std::vector<int> actionMenuEntriesFor(bool stockLoaded, bool stockLocked, bool hasArticleURL);

    static constexpr double kTopCellHeight = 80;
    static constexpr double kNameRowHeight = 32;

    ArticleDetailViewController();
    ~ArticleDetailViewController() override;

    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;
    virtual void initWithArticle(const std::string& articleId, const platform::NavigatorQuery& query);
    virtual platform::UITableViewStyle tableViewStyle() const { return platform::UITableViewStyle::Grouped; }

    uint32_t articleId() const { return articleId_; }
    const std::shared_ptr<AggregateArticle>& article() const { return article_; }
    bool isModal() const { return modal_; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return table_; }
    Layout layout() const;
    bool showPriceItemCell() const { return showPriceItemCell_; }
    bool showAvailabilityItemCell() const;
    int priceItemSection() const { return layout().priceSection ? 1 : -1; }
    int cellSectionAdjustment() const { return layout().cellSectionAdjustment; }

    // The class the top cell is made from by name ("ArticleDetailViewCell"; the tablet's its own).
    virtual std::string topCellClassName() const { return "ArticleDetailViewCell"; }
    const std::shared_ptr<ArticleDetailViewCellBase>& topCell();
    const std::shared_ptr<PriceViewCell>& priceCell();

    // Bar and actions.
    void updateItems(bool isFavorite);
    void toggleFavorite();
    bool isFavorite() const;
    void showActionChoices();
    std::vector<int> actionMenuEntries();
    const std::shared_ptr<ActionMenuController>& actionMenuController();
    void actionMenuButtonTapped(ActionMenuButton& button) override;
    // By button type, as a tap on the menu's button of that type.
    void actionMenuTypeTapped(int type);
    void cancelButtonTapped() override;
    const std::shared_ptr<SaveListPickerRollController>& listPickerController();
    void showListPicker();
    void dismissSaveListPicker() override;
    int32_t overlayState() const { return overlayState_; }
    void dismissModal();
    // The composers' results: a failed message shows an alert ("email"/"sms").
    void mailComposeFinished(int result);
    void messageComposeFinished(int result);
    // Reloads when the article, its price and its stock have all loaded.
    void refresh();

    // The in-screen search: on for an article opened from a list ("articleDetailSearch") in a shop without a
    // search tab ("hasTabbarSearch" off). Its bar heads the table; hits open over the detail as from a list.
    bool searchEnabled() const { return searchEnabled_; }
    const std::shared_ptr<platform::UISearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::UISearchDisplayController>& searchDisplayController() const { return searchDisplay_; }
    const std::shared_ptr<SearchDatasource>& searchDatasource() const { return searchSource_; }
    std::shared_ptr<platform::UITableView> searchResultsTableView() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    long numberOfSectionsInTableView(platform::UITableView& table) override;
    long numberOfRowsInSection(platform::UITableView& table, long section) override;
    std::optional<std::string> titleForHeaderInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    std::optional<double> heightForHeaderInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UIView> viewForHeaderInSection(platform::UITableView& table, long section) override;
    std::optional<platform::NSIndexPath> willSelectRowAtIndexPath(platform::UITableView& table,
                                                                  const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell,
                         const platform::NSIndexPath& path) override;

    // The model cell at a row of a cell-group section; none elsewhere.
    RCellPtr modelCellAt(const platform::NSIndexPath& path) const;
    // Whether the row is the availability row.
    bool isAvailabilityRow(const platform::NSIndexPath& path) const;

    bool shouldStartLoadWithRequest(platform::UIWebView&, const std::string& url,
                                    platform::UIWebViewNavigationType type) override;
    void webViewDidFinishLoad(platform::UIWebView& view) override;
    double heightForCell(const RCell& cell) override;
    void updateHeightForCell(double height, const RCell& cell) override;

    void updatedArticleDetail(const RecordPtr<RArticleDetail>& detail, AggregateObject& aggregate) override;
    // A detail record that cannot be had (its file gone and the shop out of reach) would leave the screen with
    // its header rows alone, as if the article had no details: a note under them says so until it comes.
    void loadArticleDetailError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    // The note under the header rows while the detail record cannot be had; none otherwise.
    const std::shared_ptr<platform::UILabel>& detailUnavailableNote() const { return detailUnavailableNote_; }
    // True once the stores hold no record of the article (a sync took it out while the screen showed it, or the
    // link that opened the screen names an article the catalogue lacks): no price, no stock, no basket button,
    // and a note under the header rows says it is gone (what was shown stays readable).
    bool isArticleGone() const { return articleGone_; }
    const std::shared_ptr<platform::UILabel>& articleGoneNote() const { return articleGoneNote_; }
    // An article without a record (a link to an id the catalogue lacks) offers no star and no basket button:
    // it can be neither kept nor ordered.
    void updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) override;
    void loadArticleError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    void updatedPriceVisibility(bool visible) override;
    // Another currency chosen (in the account tab while this screen stays on its stack), or another account type
    // (a login or logout, which decides whether VAT is added): the price row shows the amounts, the currency name
    // and the VAT remark anew, as the catalogue's lists do.
    void userDidChange(const std::string& key) override;
    void changedFavorite(uint32_t articleId, bool isInFavorites) override;
    void heightDidChange() override;

    std::string className() const override { return "ArticleDetailViewController"; }

protected:
    // The shown row of section 0 or the price section at the path; none for a cell-group row.
    std::optional<HeaderRow> headerRowAt(const platform::NSIndexPath& path) const;
    void installSearch();
    std::shared_ptr<platform::UITableViewCell> headerCell(HeaderRow row, platform::UITableView& table,
                                                          const platform::NSIndexPath& path);
    // True when the price row came or went: the table's rows are then to be read anew.
    bool updateShowPriceItemCell();
    // Puts the note under the table's rows, or takes it away.
    void showDetailUnavailable(bool shown);
    // The stores changed under the open screen: the article is made again from them, so that its name, price and
    // stock are the ones the sync wrote, or it is said to be gone.
    void articleAfterSync();
    // Called when the article aggregate was replaced or found gone; the tablet rebinds and places its boxes.
    virtual void articleShownChanged() {}
    void showArticleGone();
    // True for the user's changes that change the shown prices: the currency and the account type.
    static bool changesShownPrices(const std::string& userKey);
    // Has a price row or box compute its amounts, its title and its VAT remark anew.
    static void showPricesAnew(PriceViewCell& cell);

private:
    void watchArticleAggregate();
    // Puts a note with the text under the table's rows (as its footer) and answers it.
    std::shared_ptr<platform::UILabel> footerNote(const std::string& text);

protected:
    const std::shared_ptr<platform::UITableView>& table() const { return table_; }

private:
    uint32_t articleId_ = 0;
    std::shared_ptr<AggregateArticle> article_;
    std::shared_ptr<ArticleDetailViewCellBase> topCell_;
    std::shared_ptr<PriceViewCell> priceCell_;
    std::shared_ptr<ZDRGroupedTableViewHeaderFactory> headerFactory_;
    std::shared_ptr<platform::UITableView> table_;
    std::shared_ptr<ActionMenuController> actionMenu_;
    std::shared_ptr<SaveListPickerRollController> listPicker_;
    std::shared_ptr<platform::UIButton> grayOverlay_;
    std::map<const RCell*, double> heightForCellView_;
    std::map<const RCell*, platform::NSIndexPath> indexPathForCellView_;
    bool searchEnabled_ = false;
    std::shared_ptr<platform::UISearchBar> searchBar_;
    std::shared_ptr<platform::UISearchDisplayController> searchDisplay_;
    std::shared_ptr<SearchDatasource> searchSource_;
    bool modal_ = false;
    bool showPriceItemCell_ = false;
    bool favorite_ = false;
    bool articleMissing_ = false;
    bool detailUnavailable_ = false;
    std::shared_ptr<platform::UILabel> detailUnavailableNote_;
    bool articleGone_ = false;
    std::shared_ptr<platform::UILabel> articleGoneNote_;
    platform::Subscription articleWatch_;
    int32_t overlayState_ = 0;
};
