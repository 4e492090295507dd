#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "model/RPage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWebView.h"
#include "screens/catalog/CellView.h"
#include "toolkit/ScreenViewController.h"

class ZDRGroupedTableViewHeaderFactory;
namespace platform {
class UILabel;
}  // namespace platform

// One content page: a page of grouped cells (key-value, text, HTML and image cells, by CellFactory), one HTML
// document, or one plain text. Opened by the URL map with the query's "page" (or an "informationIdentifier" of
// the application's information records) and "articleId", pushed or modal (a close button). An HTML page is one
// table row, or fills the screen when the shop's "htmlPagesFullScreen" is on. Rows are measured by their cell
// kinds; an image or HTML cell that needs another height gets it through the screen (CellViewDelegate). A tap
// on a cell with an action triggers it with the page's article id.
//
// HTML from the server loads at the content pages' own base address, runs no scripts and navigates nowhere: a
// tapped link leaves the application only with an allowed scheme after the user confirmed. The developers'
// hidden gestures on the page "about" exist only with the application configuration's debug flag.
//
// Main thread only.
class PageViewController : public ScreenViewController,
                           public platform::UITableViewDataSource,
                           public platform::UITableViewDelegate,
                           public platform::UIWebViewDelegate,
                           public CellViewDelegate {
public:
    PageViewController();
    ~PageViewController() override;

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;
    // As initWithNavigatorURL, shown modally with a close button.
    void initModal(const platform::NavigatorQuery& query);

    const RPagePtr& page() const { return page_; }
    uint32_t articleId() const { return articleId_; }
    bool isModal() const { return modal_; }
    bool htmlFullScreen() const { return htmlFullScreen_; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return table_; }
    const std::shared_ptr<platform::UIWebView>& webView();
    // The note that the page asked for is not in the catalogue (an information record or a page the link names
    // and the stores do not hold): the table's footer, so that the screen does not stand empty and untitled
    // without a word. None while there is a page.
    const std::shared_ptr<platform::UILabel>& missingNote() const { return missingNote_; }
    // What the page "about" keeps of the developers' hidden gestures; none when they are not offered.
    const std::shared_ptr<void>& hiddenGestures() const { return gestures_; }

    // Makes the view of a model cell (the tablet uses its own factory).
    virtual std::shared_ptr<CellView> createCellViewWithCell(const RCellPtr& cell, platform::UITableViewCellStyle style,
                                                             const std::string& identifier);
    void dismiss();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    long numberOfSectionsInTableView(platform::UITableView&) override;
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

    bool shouldStartLoadWithRequest(platform::UIWebView&, const std::string& url,
                                    platform::UIWebViewNavigationType type) override;
    void webViewDidFinishLoad(platform::UIWebView& view) override;

    double heightForCell(const RCell& cell) override;
    void updateHeightForCell(double height, const RCell& cell) override;
    void updateIndexPathForCell(const platform::NSIndexPath& path, const RCell& cell);

    // The model cell at a row of a cell page; none elsewhere.
    RCellPtr modelCellAt(const platform::NSIndexPath& path) const;
    // The text page's row height for a table width, as the text font needs it.
    static double textPageHeight(const std::string& text, double tableWidth, double rowHeight);

    std::string className() const override { return "PageViewController"; }

protected:
    bool isCellPage() const;
    bool isHtmlPage() const;
    bool isTextPage() const;
    bool showsHtmlFullScreen() const { return isHtmlPage() && htmlFullScreen_; }

private:
    void readQuery(const platform::NavigatorQuery& query);

    RPagePtr page_;
    bool fromInformation_ = false;
    uint32_t articleId_ = 0;
    bool modal_ = false;
    bool htmlFullScreen_ = false;
    std::shared_ptr<platform::UITableView> table_;
    std::shared_ptr<platform::UIWebView> webView_;
    std::shared_ptr<ZDRGroupedTableViewHeaderFactory> headerFactory_;
    std::map<const RCell*, double> heightForCellView_;
    std::map<const RCell*, platform::NSIndexPath> indexPathForCellView_;
    std::shared_ptr<void> gestures_;
    std::shared_ptr<platform::UILabel> missingNote_;
};
