#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWebView.h"
#include "screens/catalog/CellView.h"

// The view of an HTML cell: the cell's document in a web view that takes no touches, with an indicator while it
// loads. Server content: it loads at the content pages' own base address (no local files), runs no scripts, and
// navigates nowhere. A view counts as loaded for its model cell once that cell's document has finished; its
// height is then the document's. Given another model cell while a load runs, the view starts over with the
// new cell's document, so it never shows an earlier cell's HTML.
//
// The class keeps which view finished which model cell (main thread only), so a screen can ask a row's height
// before the view is at hand; an entry lives as long as its view. Main thread only.
class HtmlCell : public CellView, public platform::UIWebViewDelegate {
public:
    HtmlCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
             const std::string& reuseIdentifier = "");
    ~HtmlCell() override;

    void setCell(RCellPtr cell) override;
    void layoutCellForWidth(double width) override;

    bool isLoaded() const;
    bool isLoading() const { return loading_; }
    // The document's size at the content width (measured again only when that width changed).
    platform::CGSize webViewSize();
    // The document's size at a width (measured again only when the width changed).
    platform::CGSize sizeAtWidth(double width);
    double cellHeight() { return webViewSize().height; }
    // The height of the view that finished the model cell, else the table's row height.
    static double cellHeight(const RCell& cell, const platform::UITableView& table);

    // The screen that hears when the document finished (not owned).
    void setDelegate(const std::shared_ptr<platform::UIWebViewDelegate>& delegate) { delegate_ = delegate; }

    bool shouldStartLoadWithRequest(platform::UIWebView&, const std::string& url,
                                    platform::UIWebViewNavigationType type) override;
    void webViewDidFinishLoad(platform::UIWebView& view) override;

    const std::shared_ptr<platform::UIWebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& activityView() const { return activity_; }
    std::string className() const override { return "HtmlCell"; }

private:
    static constexpr double kStandardRowHeight = 44;
    void forget();

    std::shared_ptr<platform::UIWebView> webView_;
    std::shared_ptr<platform::UIActivityIndicatorView> activity_;
    std::weak_ptr<platform::UIWebViewDelegate> delegate_;
    RCellPtr loadingCell_;  // the cell whose document is loading
    bool loading_ = false;
    platform::CGSize webViewSize_{};
    double measuredWidth_ = -1;
};
