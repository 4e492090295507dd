#pragma once
#include <memory>
#include <string>
#include "model/Basket.h"
#include "platform/ui/BarcodePickerController.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/SearchDatasource.h"
#include "toolkit/services/ScreenServices.h"

class ZDRScanOverlayController;
class AggregateArticle;

// What the result overlay asks of the scan screen.
class ZDRScanOverlayDelegate {
public:
    virtual ~ZDRScanOverlayDelegate() = default;
    // The user tapped the result area: hide the results and scan on.
    virtual void zdrScanOverlayControllerShouldContinue(ZDRScanOverlayController&) = 0;
    virtual void zdrScanOverlayControllerDidSelectArticle(ZDRScanOverlayController&,
                                                          const std::shared_ptr<AggregateArticle>& article) = 0;
};

// The scan screen's overlay over the camera picture: the kit's viewfinder, search bar and toolbar, and over them
// a transparent touch layer holding the results of the last code: a hint, a count line ("<code>: <count>", or
// "<code>: shop not searched" when nothing was found and the server search failed) and a
// short result list (at most two rows in sight above the toolbar). Codes are searched through the search data
// source (made once, through the class-override lookup "SearchDatasource"), which fills the list and reports when
// its results are complete; on the phone a tapped hit opens as a modal screen with a back item. A tap on the
// result area asks the scan screen to go on scanning; a hit's basket button adds one quantity step to the basket
// (picker context 3) unless the article's stock is locked.
//
// The kit's delegate must be the scan screen (a ZDRScanOverlayDelegate as well); it is not owned. The overlay is
// a basket position listener from the moment the scan screen hands it the application's services (setServices)
// for its life, so visible hits show basket changes. Made through make(); main thread only.
class ZDRScanOverlayController : public platform::BarcodePickerOverlayController,
                                 public SearchDatasourceDelegate,
                                 public AsyncTableViewCellDelegate,
                                 public BasketPositionListener {
public:
    static std::shared_ptr<ZDRScanOverlayController> make();
    ~ZDRScanOverlayController() override;

    // The application's services (the basket, the search's store access), handed in by the scan screen before
    // it shows; the overlay listens to that basket from then on. Without them the hits find no basket.
    void setServices(ScreenServices services);
    const ScreenServices& services() const { return services_; }

    std::shared_ptr<ZDRScanOverlayDelegate> scanDelegate() const;
    const std::shared_ptr<SearchDatasource>& searchDatasource();
    const std::string& searchString() const { return searchString_; }
    float articleRowHeight() const { return articleRowHeight_; }

    // A search for a code just read (or typed); sameReading: the stored code shown again, which searches only
    // when it is not the code searched last. An empty code searches nothing and changes nothing: the code last
    // searched stays, and a late answer for it still names it.
    void searchForCode(const std::string& code, bool sameReading = false);
    void resetAnimated(bool animated);
    void updateAnimated(bool animated);
    void updateLayoutForResultCount(size_t count);
    // The hits the search data source holds now (not its omitted-results row).
    size_t totalRows();
    // The count line's words for a and d hits of articles and departments: a department is not called an
    // article. A string table without the department texts keeps its old words, every hit an article.
    static std::string countText(size_t articles, size_t departments);
    // The code and the count joined by the language's own punctuation ("%@ : %@" with a no-break space in
    // French); a string table without it joins them with ": ".
    static std::string countLine(const std::string& code, const std::string& count);
    // The touch layer's action.
    void shouldContinue();
    void basketDidUpdate();
    void releaseUI();

    const std::shared_ptr<platform::UIControl>& touchOverlay() const { return touchOverlay_; }
    const std::shared_ptr<platform::UITableView>& resultsTableView() const { return resultsTableView_; }
    const std::shared_ptr<platform::UILabel>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<platform::UILabel>& infoLabel() const { return infoLabel_; }

    // Search data source.
    std::shared_ptr<platform::UITableView> searchResultsTableView() override { return resultsTableView_; }
    // Shows the results, unless the user scanned on since their code was read (a late answer stays hidden).
    void searchResultsUpdated() override {
        if (resultsWanted_) updateAnimated(true);
    }
    // A hit's basket button.
    void actionOccurredForCell(AsyncTableViewCell& cell, platform::Object* sender) override;
    // The hits' cells read the basket through the services handed in here.
    std::optional<ScreenServices> cellServices() const override { return services_; }
    void updatedBasketPosition(const PositionPtr&, Basket&) override { basketDidUpdate(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;

    std::string className() const override { return "ZDRScanOverlayController"; }

protected:
    ZDRScanOverlayController();

private:
    // Every registration of the overlay, made again when services are handed in.
    void subscribe();

    ScreenServices services_;
    std::shared_ptr<SearchDatasource> searchDatasource_;
    std::string searchString_;
    // A code searched and its results not dismissed since.
    bool resultsWanted_ = false;
    float articleRowHeight_ = 0;
    std::shared_ptr<platform::UIControl> touchOverlay_;
    std::shared_ptr<platform::UITableView> resultsTableView_;
    std::shared_ptr<platform::UILabel> messageLabel_;
    std::shared_ptr<platform::UILabel> infoLabel_;
    platform::Subscription basketSubscription_;
};
