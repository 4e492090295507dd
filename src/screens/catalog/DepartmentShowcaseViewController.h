#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/AggregateListeners.h"
#include "model/RPage.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/ZDRGridView.h"
#include "toolkit/ZDRIconButton.h"
#include "toolkit/ZDRPagedScrollView.h"

class AggregateArticle;
class AggregateDepartment;
class ArticleIconControl;
namespace platform {
class UILabel;
}  // namespace platform

// The screen of a department of style 2, the showcase: one article of the department per page, swiped sideways
// (ArticlePageCell), with arrows at the edges that step a page and icon buttons over the page: the colour grid
// of all the department's articles (flipped in place of the pages; a tile jumps to its article), the article's
// zoomable picture, and its first and second detail pages. A double tap on a page opens the zoomable picture.
//
// The article ids are the department record's, taken once (when the view loads, or when the record arrives). The
// colour grid of a windowed department (AggregateDepartment::isWindowed) makes tiles only near its view.
// A page's article aggregate is made when the pager asks for the page and dropped when it unloads the page.
// The overlay buttons show what the current article's detail offers: the colour button with two articles or
// more, zoom with a tiled picture, info with a first cell group, handle with two cells in it.
//
// The screen is one of its department's department listeners and of the current article's detail listeners
// (kept handles). A sync that takes the department out leaves no page, no tile and no button (nothing is left
// to open or to put into the basket) and the screen says the department is gone; a later sync that brings it back
// pages its articles again. Made by the router on the phone and the tablet alike. Main thread only.
class DepartmentShowcaseViewController : public ScreenViewController,
                                         public ZDRGridViewDelegate,
                                         public ZDRPagedScrollViewDelegate,
                                         public ArticleDetailListener,
                                         public DepartmentListener {
public:
    static constexpr double kButtonSize = 46;
    static constexpr double kArrowSize = 36;

    DepartmentShowcaseViewController();
    ~DepartmentShowcaseViewController() override;

    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;
    void initWithDepartment(std::shared_ptr<AggregateDepartment> department, const platform::NavigatorQuery& query);

    const std::shared_ptr<AggregateDepartment>& department() const { return department_; }
    const std::vector<uint32_t>& articleIds() const { return articleIds_; }
    const std::shared_ptr<AggregateArticle>& currentArticle() const { return currentArticle_; }

    // The views, made on first use.
    const std::shared_ptr<ZDRPagedScrollView>& swipeView();
    const std::shared_ptr<platform::UIView>& showcaseView();
    const std::shared_ptr<ZDRGridView>& selectionView();
    const std::shared_ptr<ZDRIconButton>& colorButton();
    const std::shared_ptr<ZDRIconButton>& zoomButton();
    const std::shared_ptr<ZDRIconButton>& infoButton();
    const std::shared_ptr<ZDRIconButton>& handleButton();
    const std::shared_ptr<ZDRIconButton>& leftScrollIndicator();
    const std::shared_ptr<ZDRIconButton>& rightScrollIndicator();

    // Takes the department's article ids once (when it is the screen's department and has them).
    void setReceiverObject(AggregateObject& aggregate);
    std::shared_ptr<AggregateArticle> loadArticleForIndex(long index);
    void unloadArticleForIndex(long index);
    // Whether the aggregate of the page is held now (tests).
    bool isArticleLoaded(long index) const;

    // The buttons.
    void colorButtonTapped();
    void zoomButtonTapped();
    void infoButtonTapped();
    void handleButtonTapped();
    void scrollLeft();
    void scrollRight();
    void articleIconControlTapped(ArticleIconControl& tile);

    // The overlay.
    bool shouldShowHandle() const;
    void updateOverlayForArticle(AggregateArticle& article);
    void showSelectionView();
    void hideSelectionView();
    bool isSelectionShown() const;
    void hideScrollIndicators();
    void updateScrollIndicatorsForIndex(long index);

    // The pager.
    long numberOfPagesInPagedScrollView(ZDRPagedScrollView&) override;
    ZDRPagedScrollViewCellPtr pageForIndex(ZDRPagedScrollView& view, long index) override;
    void didUnloadPageAtIndex(ZDRPagedScrollView&, long index) override;
    void didChangeCurrentPageIndex(ZDRPagedScrollView&, long index) override;
    void didChangePageSize(ZDRPagedScrollView& view, platform::CGSize size) override;
    void pagedScrollViewDidBeginScrolling(ZDRPagedScrollView&) override;
    void pagedScrollViewDidEndScrolling(ZDRPagedScrollView& view) override;
    // The colour grid.
    long numberOfCellsInGridView(ZDRGridView&) override;
    std::shared_ptr<platform::UIView> viewForCellAtIndex(ZDRGridView&, long index) override;
    void didDropCellAtIndex(ZDRGridView&, long index) override;

    void updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) override;
    void loadDepartmentError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    // Whether a sync took the department out of the catalogue, and the note that says so (none otherwise).
    bool isGoneFromCatalogue() const { return goneFromCatalogue_; }
    const std::shared_ptr<platform::UILabel>& goneNote() const { return goneNote_; }
    void updatedArticleDetail(const RecordPtr<RArticleDetail>& detail, AggregateObject& aggregate) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;

    // The page the info (index 0) or handle (index 1) button opens for the current article's first cell group's
    // cell at the index: the page the cell leads to, else a page holding the cell; none without such a cell.
    RPagePtr detailPage(size_t index) const;

private:
    std::shared_ptr<ZDRIconButton> makeIconButton(const char* pdf, double iconSize, void (DepartmentShowcaseViewController::*action)());
    void setCurrentArticle(std::shared_ptr<AggregateArticle> article);
    // After a sync that changed the stores: the department made again, its articles paged anew.
    void departmentAfterSync();
    void openDetailPage(size_t index);
    // Puts the note that the department is gone over the empty showcase.
    void showGoneNote();

    std::shared_ptr<AggregateDepartment> department_;
    platform::Subscription departmentWatch_;  // the department listener registration with department_
    std::vector<uint32_t> articleIds_;
    bool idsTaken_ = false;
    // The department is one made after a sync: a record it cannot find was taken out by the sync.
    bool madeAfterSync_ = false;
    bool goneFromCatalogue_ = false;
    std::shared_ptr<platform::UILabel> goneNote_;
    std::vector<std::shared_ptr<AggregateArticle>> articleLookup_;
    std::shared_ptr<AggregateArticle> currentArticle_;
    platform::Subscription currentListening_;
    std::shared_ptr<ZDRPagedScrollView> swipeView_;
    std::shared_ptr<platform::UIView> showcaseView_;
    std::shared_ptr<ZDRGridView> selectionView_;
    std::shared_ptr<ZDRIconButton> colorButton_, zoomButton_, infoButton_, handleButton_;
    std::shared_ptr<ZDRIconButton> leftScrollIndicator_, rightScrollIndicator_;
};
