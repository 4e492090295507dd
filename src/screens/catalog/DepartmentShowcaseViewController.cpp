/*
 * Pages through a department's articles one at a time, with buttons laid over the page and a grid
 * of all the articles that can be flipped in. The department's record supplies the article ids;
 * pages and tiles are then made by index through loadArticleForIndex, which keeps one aggregate
 * per index in a list parallel to the ids. The pager reports its current page, which becomes the
 * current article, and that article's detail decides which buttons show. After a sync the
 * department is made again and its ids replace the old ones, or, if the stores no longer hold it,
 * everything is emptied and a note appears.
 */
#include "screens/catalog/DepartmentShowcaseViewController.h"
#include <cmath>
#include <cstdlib>
#include "engine/core/ZDRStorageError.h"
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/RArticleDetail.h"
#include "model/RDepartment.h"
#include "model/RAction.h"
#include "model/RPage.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UILabel.h"
#include "screens/catalog/DepartmentScreenQuery.h"
#include "platform/ui/UIBarItems.h"
#include "screens/catalog/ArticleIconControl.h"
#include "screens/catalog/ArticlePageCell.h"
#include "shell/AggregateRoutes.h"
#include "toolkit/services/NavigationServices.h"
#include "shell/ShopNavigator.h"
#include "toolkit/ZDRImageAdditions.h"

using platform::CGRect;
using platform::CGRectMake;

namespace {

// Null without navigation services; the button actions then do nothing.
std::shared_ptr<ShopNavigator> showcaseRouter(const ScreenServices& services) {
    auto navigation = services.navigation();
    return navigation ? navigation->shopNavigator() : nullptr;
}

// The buttons' and arrows' fades run from where they are.
void fade(const std::function<void()>& changes) {
    platform::UIView::animateWithDuration(0.3, 0,
                                          platform::UIViewAnimationOptionBeginFromCurrentState |
                                              platform::UIViewAnimationOptionCurveEaseInOut,
                                          changes);
}

}  // namespace

DepartmentShowcaseViewController::DepartmentShowcaseViewController() = default;
DepartmentShowcaseViewController::~DepartmentShowcaseViewController() = default;

bool DepartmentShowcaseViewController::initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>&,
                                                                 const platform::NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    return initDepartmentScreen(*this, selector, query);
}

void DepartmentShowcaseViewController::initWithDepartment(std::shared_ptr<AggregateDepartment> department, const platform::NavigatorQuery&) {
    SC_ASSERT_MAIN_THREAD();
    department_ = std::move(department);
    // Without a department there is nothing to listen to and no sync to follow; the screen stays
    // without pages.
    if (!department_) return;
    // shared_from_this needs the screen to be owned by a shared_ptr already, so this cannot be
    // called from a constructor.
    auto self = std::dynamic_pointer_cast<DepartmentShowcaseViewController>(shared_from_this());
    departmentWatch_ = department_->addDepartmentListener(std::static_pointer_cast<DepartmentListener>(self));
    // A department made from the stores follows a sync that changed them.
    observeCatalogueChanges([this] { departmentAfterSync(); });
}

void DepartmentShowcaseViewController::departmentAfterSync() {
    SC_ASSERT_MAIN_THREAD();
    // The pages' articles keep the records they loaded: the department made again, its record's articles are
    // paged anew with their names, prices and stock as the sync wrote them. The pages shown stay until the new
    // record comes.
    auto again = departmentFromStoresAgain(department_);
    // A department that cannot be made from the stores stays as it is, with its pages and its
    // listener.
    if (!again) return;
    department_ = std::move(again);
    // Opens the way for setReceiverObject to take ids once more; with it still true the new
    // record's articles would be ignored.
    idsTaken_ = false;
    // From here on a "not found" from the stores means that the sync removed the department; see
    // loadDepartmentError.
    madeAfterSync_ = true;
    auto self = std::dynamic_pointer_cast<DepartmentShowcaseViewController>(shared_from_this());
    // The new registration takes the old one's place. Reports of the former aggregate that still
    // arrive are turned away by the address checks against department_.
    departmentWatch_ = department_->addDepartmentListener(std::static_pointer_cast<DepartmentListener>(self));
    // A record that is already there is taken at once instead of waiting for a report.
    if (department_->department()) setReceiverObject(*department_);
}

// ---- The views

void DepartmentShowcaseViewController::loadView() {
    auto root = std::make_shared<platform::UIView>(CGRectMake(0, 0, 320, 416));
    root->setAutoresizesSubviews(true);
    root->setBackgroundColor(platform::UIColor::whiteColor());
    // The root has to be set before showcaseView is called, because the views made there read
    // view()'s bounds.
    setView(root);
    root->addSubview(showcaseView());
    // The department may have gone while no view was loaded; the flag keeps that until there is a
    // view for the note.
    if (goneFromCatalogue_) showGoneNote();
}

void DepartmentShowcaseViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    // The record may have arrived before the view; this takes its ids if that has not happened and
    // sets the arrows.
    if (department_) setReceiverObject(*department_);
    navigationItem()->setBackBarButtonItem(
        std::make_shared<platform::UIBarButtonItem>(localized("back"), platform::UIBarButtonItemStyle::Bordered));
}

void DepartmentShowcaseViewController::viewDidUnload() {
    // Dropping the pointers makes the getters build new views on the next load. Ids, article
    // aggregates and the current article stay, so the new pager can page the same articles.
    swipeView_.reset();
    showcaseView_.reset();
    selectionView_.reset();
    colorButton_.reset();
    zoomButton_.reset();
    infoButton_.reset();
    handleButton_.reset();
    leftScrollIndicator_.reset();
    rightScrollIndicator_.reset();
    ScreenViewController::viewDidUnload();
}

const std::shared_ptr<platform::UIView>& DepartmentShowcaseViewController::showcaseView() {
    SC_ASSERT_MAIN_THREAD();
    if (!showcaseView_) {
        showcaseView_ = std::make_shared<platform::UIView>(view()->bounds());
        showcaseView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
        showcaseView_->setAutoresizesSubviews(true);
        // The order is the stacking order: the pager goes in first, so that buttons and arrows lie
        // above it and get the touches.
        for (const auto& sub : std::vector<std::shared_ptr<platform::UIView>>{swipeView(), colorButton(), zoomButton(), infoButton(),
                                                                              handleButton(), leftScrollIndicator(), rightScrollIndicator()})
            showcaseView_->addSubview(sub);
    }
    return showcaseView_;
}

const std::shared_ptr<ZDRPagedScrollView>& DepartmentShowcaseViewController::swipeView() {
    SC_ASSERT_MAIN_THREAD();
    if (!swipeView_) {
        swipeView_ = std::make_shared<ZDRPagedScrollView>(view()->bounds());
        swipeView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
        swipeView_->setDelegate(std::dynamic_pointer_cast<ZDRPagedScrollViewDelegate>(shared_from_this()));
    }
    return swipeView_;
}

const std::shared_ptr<ZDRGridView>& DepartmentShowcaseViewController::selectionView() {
    SC_ASSERT_MAIN_THREAD();
    // Made on the first use of the colour button and kept after the flip back, so its being there
    // does not mean that it is on show; isSelectionShown looks at its superview.
    if (!selectionView_) {
        selectionView_ = std::make_shared<ZDRGridView>(view()->bounds());
        selectionView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
        selectionView_->setBackgroundColor(platform::UIColor::whiteColor());
        selectionView_->setGridViewDelegate(std::dynamic_pointer_cast<ZDRGridViewDelegate>(shared_from_this()));
        selectionView_->setCellSize({100, 110});
        selectionView_->setMinimalPadding({10, 8, 10, 8});
        selectionView_->setScrollShadowColor(platform::UIColor::colorWithWhite(0, 1));
        selectionView_->setScrollShadowHeight(80);
    }
    return selectionView_;
}

std::shared_ptr<ZDRIconButton> DepartmentShowcaseViewController::makeIconButton(const char* pdf, double iconSize,
                                                                                void (DepartmentShowcaseViewController::*action)()) {
    auto button = std::make_shared<ZDRIconButton>(CGRectMake(0, 0, kButtonSize, kButtonSize));
    button->setImage(ZDRAdditions::imageForPDF(pdf, {iconSize, iconSize}));
    // The screen holds the button and the button holds this action. A strong pointer here would
    // close a circle and keep both alive.
    std::weak_ptr<DepartmentShowcaseViewController> weak =
        std::dynamic_pointer_cast<DepartmentShowcaseViewController>(shared_from_this());
    button->addTarget(this, [weak, action](platform::UIControl&, const platform::UIEvent*) {
        if (auto self = weak.lock()) (self.get()->*action)();
    }, platform::UIControlEventTouchUpInside);
    return button;
}

namespace {

void overlayButton(ZDRIconButton& button, unsigned margins) {
    button.setShadowColor(platform::UIColor::whiteColor());
    button.setShadowRadius(3);
    // Starts invisible; updateOverlayForArticle places the button and fades it in once the
    // article's detail is known.
    button.setAlpha(0);
    button.setAutoresizingMask(margins);
}

// A margin that may stretch is the one that gives way on resizing: with right and bottom flexible,
// the distances to the top and left edges stay fixed.
constexpr unsigned kKeepTopLeft = platform::UIViewAutoresizingFlexibleRightMargin | platform::UIViewAutoresizingFlexibleBottomMargin;
constexpr unsigned kKeepTopRight = platform::UIViewAutoresizingFlexibleLeftMargin | platform::UIViewAutoresizingFlexibleBottomMargin;
constexpr unsigned kAllMargins = platform::UIViewAutoresizingFlexibleLeftMargin | platform::UIViewAutoresizingFlexibleRightMargin |
                                 platform::UIViewAutoresizingFlexibleTopMargin | platform::UIViewAutoresizingFlexibleBottomMargin;

}  // namespace

const std::shared_ptr<ZDRIconButton>& DepartmentShowcaseViewController::colorButton() {
    SC_ASSERT_MAIN_THREAD();
    if (!colorButton_) {
        colorButton_ = makeIconButton("icon_color.pdf", 36, &DepartmentShowcaseViewController::colorButtonTapped);
        colorButton_->setAccessibilityLabel(localized("colors"));
        overlayButton(*colorButton_, kKeepTopLeft);
    }
    return colorButton_;
}

const std::shared_ptr<ZDRIconButton>& DepartmentShowcaseViewController::zoomButton() {
    SC_ASSERT_MAIN_THREAD();
    if (!zoomButton_) {
        zoomButton_ = makeIconButton("icon_zoom.pdf", 36, &DepartmentShowcaseViewController::zoomButtonTapped);
        overlayButton(*zoomButton_, kKeepTopLeft);
    }
    return zoomButton_;
}

const std::shared_ptr<ZDRIconButton>& DepartmentShowcaseViewController::infoButton() {
    SC_ASSERT_MAIN_THREAD();
    if (!infoButton_) {
        infoButton_ = makeIconButton("icon_info.pdf", 36, &DepartmentShowcaseViewController::infoButtonTapped);
        infoButton_->setAccessibilityLabel("info");
        overlayButton(*infoButton_, kKeepTopRight);
    }
    return infoButton_;
}

const std::shared_ptr<ZDRIconButton>& DepartmentShowcaseViewController::handleButton() {
    SC_ASSERT_MAIN_THREAD();
    if (!handleButton_) {
        handleButton_ = makeIconButton("icon_handle.pdf", 36, &DepartmentShowcaseViewController::handleButtonTapped);
        overlayButton(*handleButton_, kKeepTopRight);
    }
    return handleButton_;
}

const std::shared_ptr<ZDRIconButton>& DepartmentShowcaseViewController::leftScrollIndicator() {
    SC_ASSERT_MAIN_THREAD();
    if (!leftScrollIndicator_) {
        leftScrollIndicator_ = makeIconButton("arrow_prev.pdf", 30, &DepartmentShowcaseViewController::scrollLeft);
        leftScrollIndicator_->setContentMode(platform::UIViewContentMode::ScaleToFill);
        leftScrollIndicator_->setOpaque(false);
        leftScrollIndicator_->setAutoresizingMask(kAllMargins);
        auto bounds = view()->bounds();
        // Centred 23 points from the left edge at half the height. CGRectIntegral brings the frame
        // to whole points, since halving an odd height would leave it on half a point.
        leftScrollIndicator_->setFrame(
            platform::CGRectIntegral(CGRectMake(23 - kArrowSize / 2, bounds.size.height / 2 - kArrowSize / 2, kArrowSize, kArrowSize)));
    }
    return leftScrollIndicator_;
}

const std::shared_ptr<ZDRIconButton>& DepartmentShowcaseViewController::rightScrollIndicator() {
    SC_ASSERT_MAIN_THREAD();
    if (!rightScrollIndicator_) {
        rightScrollIndicator_ = makeIconButton("arrow_next.pdf", 30, &DepartmentShowcaseViewController::scrollRight);
        rightScrollIndicator_->setContentMode(platform::UIViewContentMode::ScaleToFill);
        rightScrollIndicator_->setOpaque(false);
        rightScrollIndicator_->setAutoresizingMask(kAllMargins);
        auto bounds = view()->bounds();
        // The mirror image of the left arrow: its centre is 23 points from the right edge, at 297
        // in a view 320 wide.
        rightScrollIndicator_->setFrame(platform::CGRectIntegral(CGRectMake(bounds.size.width - 23 - kArrowSize / 2,
                                                                             bounds.size.height / 2 - kArrowSize / 2, kArrowSize, kArrowSize)));
    }
    return rightScrollIndicator_;
}

// ---- Article ids and pages

void DepartmentShowcaseViewController::setReceiverObject(AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // An aggregate replaced after a sync can still report; its record must not overwrite the ids
    // of the new one.
    if (&aggregate != department_.get()) return;
    auto record = department_->department();
    // The ids are taken once for each department aggregate, so a repeated report does not reload
    // the pages under the user. An empty list does not count as taken, and a later record can
    // still fill the screen.
    if (!idsTaken_ && record && !record->articleIds().empty()) {
        idsTaken_ = true;
        articleIds_ = record->articleIds();
        // Entries belong to an index, not to an id. loadArticleForIndex rebuilds the list only
        // when the sizes differ, so a new id list of equal length would otherwise keep showing the
        // old articles. It has to be emptied before the pager reloads.
        articleLookup_.clear();
        if (swipeView_) swipeView_->reloadPages();
        // The page in view shows an article of the new lookup once the pager has reloaded; its buttons follow it.
        if (currentArticle_ && swipeView_ && swipeView_->currentPageIndex() != ZDRPagedScrollView::kNoPage)
            setCurrentArticle(loadArticleForIndex(swipeView_->currentPageIndex()));
    }
    // The arrows for the page shown (the first one until the pager has a page).
    long current = swipeView_ ? swipeView_->currentPageIndex() : ZDRPagedScrollView::kNoPage;
    updateScrollIndicatorsForIndex(current == ZDRPagedScrollView::kNoPage ? 0 : current);
}

void DepartmentShowcaseViewController::updatedDepartment(const RecordPtr<RDepartment>& record, AggregateObject& aggregate) {
    if (record && &aggregate == department_.get() && goneFromCatalogue_) {
        // A later sync brought it back: its articles are paged again.
        goneFromCatalogue_ = false;
        // The note exists only if there was a view to show it on while the department was gone.
        if (goneNote_) goneNote_->removeFromSuperview();
        goneNote_.reset();
    }
    setReceiverObject(aggregate);
}

void DepartmentShowcaseViewController::loadDepartmentError(const platform::ErrorPtr& error, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // Only the department read again after a sync, which the stores no longer hold, is gone; another failure
    // (a store that could not be read) says nothing of the catalogue.
    if (&aggregate != department_.get() || !madeAfterSync_ || department_->department()) return;
    // A department whose store could not be read keeps its pages; the error alone does not show
    // that it was removed.
    if (!isStorageNotFound(error)) return;
    // Set before the check for a loaded view, because loadView reads it to add the note later.
    goneFromCatalogue_ = true;
    // No page, tile or button is left to show, open or put into the basket what the catalogue no longer holds.
    articleIds_.clear();
    articleLookup_.clear();
    // Also ends listening to the article's detail, so a late answer cannot fade the buttons in
    // again.
    setCurrentArticle(nullptr);
    // Without a view the emptied lists and the flag are enough; going on would load the view just
    // to clear it.
    if (!isViewLoaded()) return;
    // If the grid is on show the screen flips back first, which also restores the title and the
    // back button.
    hideSelectionView();
    if (selectionView_) selectionView_->reloadCells();
    swipeView()->reloadPages();
    // Set by hand, because setCurrentArticle leaves the buttons as they are when it is given no
    // article.
    for (const auto& button : {colorButton(), zoomButton(), infoButton(), handleButton(), leftScrollIndicator(), rightScrollIndicator()})
        button->setAlpha(0);
    showGoneNote();
}

void DepartmentShowcaseViewController::showGoneNote() {
    // A second sync may report the department gone again; the earlier note is taken down so that
    // two do not lie over each other.
    if (goneNote_) goneNote_->removeFromSuperview();
    goneNote_ = catalogueNote(view()->bounds().size.width, localized("department_gone_from_catalogue"));
    view()->addSubview(goneNote_);
}

// Aggregates are made on first request and shared: a page and a tile for the same index get the
// same one while its entry is kept. An index outside the ids gives null.
std::shared_ptr<AggregateArticle> DepartmentShowcaseViewController::loadArticleForIndex(long index) {
    SC_ASSERT_MAIN_THREAD();
    if (articleIds_.empty() || index < 0 || size_t(index) >= articleIds_.size()) return nullptr;
    // Brings the list to the length of the ids with empty entries; this happens on the first
    // request after the ids changed and the list was cleared.
    if (articleLookup_.size() != articleIds_.size()) articleLookup_.assign(articleIds_.size(), nullptr);
    auto& entry = articleLookup_[size_t(index)];
    if (!entry) entry = AggregateArticle::make(articleIds_[size_t(index)]);
    return entry;
}

void DepartmentShowcaseViewController::unloadArticleForIndex(long index) {
    SC_ASSERT_MAIN_THREAD();
    // Just this entry lets go. currentArticle_ holds its own pointer, and the next request for the
    // index makes a new aggregate.
    if (index >= 0 && size_t(index) < articleLookup_.size()) articleLookup_[size_t(index)].reset();
}

bool DepartmentShowcaseViewController::isArticleLoaded(long index) const {
    SC_ASSERT_MAIN_THREAD();
    // Looks without making anything, unlike loadArticleForIndex. Before the first request the list
    // is empty, so the answer is false for every index.
    return index >= 0 && size_t(index) < articleLookup_.size() && articleLookup_[size_t(index)] != nullptr;
}

long DepartmentShowcaseViewController::numberOfPagesInPagedScrollView(ZDRPagedScrollView&) { return long(articleIds_.size()); }

ZDRPagedScrollViewCellPtr DepartmentShowcaseViewController::pageForIndex(ZDRPagedScrollView& pager, long index) {
    // A page taken from the pager's reuse pool still carries its former article, so navigation and
    // article are set on each request, whether the page is new or not.
    auto page = std::dynamic_pointer_cast<ArticlePageCell>(pager.dequeueReusablePageWithIdentifier(ArticlePageCell::kReuseIdentifier));
    if (!page) page = std::make_shared<ArticlePageCell>(pager.bounds(), ArticlePageCell::kReuseIdentifier);
    page->setNavigation(services().navigation());
    page->setArticle(loadArticleForIndex(index));
    return page;
}

void DepartmentShowcaseViewController::didUnloadPageAtIndex(ZDRPagedScrollView&, long index) { unloadArticleForIndex(index); }

void DepartmentShowcaseViewController::didChangeCurrentPageIndex(ZDRPagedScrollView&, long index) {
    // The one place where paging changes the current article: the buttons follow through
    // setCurrentArticle, the arrows through the line below.
    setCurrentArticle(loadArticleForIndex(index));
    updateScrollIndicatorsForIndex(index);
}

void DepartmentShowcaseViewController::setCurrentArticle(std::shared_ptr<AggregateArticle> article) {
    // The old registration ends before the article it belongs to may be released by the next line.
    currentListening_.reset();
    currentArticle_ = std::move(article);
    // No article: the buttons keep their last state, and a caller that wants them gone has to hide
    // them.
    if (!currentArticle_) return;
    auto self = std::dynamic_pointer_cast<DepartmentShowcaseViewController>(shared_from_this());
    currentListening_ = currentArticle_->addArticleDetailListener(std::static_pointer_cast<ArticleDetailListener>(self));
    // A detail already there shows its buttons at once; otherwise asking for it starts its load.
    if (currentArticle_->articleDetail()) updateOverlayForArticle(*currentArticle_);
}

void DepartmentShowcaseViewController::didChangePageSize(ZDRPagedScrollView& pager, platform::CGSize) {
    // A new page width, as after a rotation, moves where each page begins; scrolling to the same
    // index brings the page back into place.
    pager.scrollToPageAtIndex(pager.currentPageIndex(), true);
}

void DepartmentShowcaseViewController::pagedScrollViewDidBeginScrolling(ZDRPagedScrollView&) { hideScrollIndicators(); }

void DepartmentShowcaseViewController::pagedScrollViewDidEndScrolling(ZDRPagedScrollView& pager) {
    // Brings back the arrows hidden at the start of the drag, for the page the pager has come to
    // rest on.
    updateScrollIndicatorsForIndex(pager.currentPageIndex());
}

void DepartmentShowcaseViewController::updatedArticleDetail(const RecordPtr<RArticleDetail>&, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // A detail may arrive after the user has paged on; it must not set the buttons for an article
    // no longer in view.
    if (currentArticle_ && &aggregate == currentArticle_.get()) updateOverlayForArticle(*currentArticle_);
}

// ---- Arrows and overlay

void DepartmentShowcaseViewController::updateScrollIndicatorsForIndex(long index) {
    SC_ASSERT_MAIN_THREAD();
    auto left = leftScrollIndicator(), right = rightScrollIndicator();
    // With three articles, index 0 shows the right arrow, 1 both and 2 the left one; a single
    // article or none shows neither.
    bool hasLeft = index >= 1, hasRight = index + 1 < long(articleIds_.size());
    fade([left, right, hasLeft, hasRight] {
        left->setAlpha(hasLeft ? 1 : 0);
        right->setAlpha(hasRight ? 1 : 0);
    });
}

void DepartmentShowcaseViewController::hideScrollIndicators() {
    SC_ASSERT_MAIN_THREAD();
    auto left = leftScrollIndicator(), right = rightScrollIndicator();
    fade([left, right] {
        left->setAlpha(0);
        right->setAlpha(0);
    });
}

void DepartmentShowcaseViewController::scrollLeft() {
    SC_ASSERT_MAIN_THREAD();
    long current = swipeView()->currentPageIndex();
    // Nothing happens on the first page or while the pager has no page. The arrows are not touched
    // here; they follow from the pager's reports.
    if (current != ZDRPagedScrollView::kNoPage && current > 0) swipeView()->scrollToPageAtIndex(current - 1, true);
}

void DepartmentShowcaseViewController::scrollRight() {
    SC_ASSERT_MAIN_THREAD();
    long current = swipeView()->currentPageIndex();
    if (current != ZDRPagedScrollView::kNoPage && current + 1 < long(articleIds_.size())) swipeView()->scrollToPageAtIndex(current + 1, true);
}

bool DepartmentShowcaseViewController::shouldShowHandle() const {
    SC_ASSERT_MAIN_THREAD();
    auto detail = currentArticle_ ? currentArticle_->articleDetail() : nullptr;
    // More than one cell in the first group is needed because the handle button opens cell 1 of
    // that group.
    return detail && !detail->cellGroups().empty() && detail->cellGroups().front() && detail->cellGroups().front()->cells().size() > 1;
}

void DepartmentShowcaseViewController::updateOverlayForArticle(AggregateArticle& article) {
    SC_ASSERT_MAIN_THREAD();
    auto detail = article.articleDetail();
    size_t n = articleIds_.size();
    size_t z = detail ? detail->imageTilingURLs().size() : 0;
    size_t g = detail ? detail->cellGroups().size() : 0;
    bool h = shouldShowHandle();
    // The right column's centre is 28 points from the edge, at 292 for a width of 320. It is
    // worked out on each update, so it follows the current width.
    double r = showcaseView()->bounds().size.width - 28;
    infoButton()->setCenter({r, 28});
    colorButton()->setCenter({28, 28});
    // The zoom button moves up to the corner when there is a single article, since the colour
    // button is then hidden: (28, 28) for one article, (28, 79) below the colour button for two or
    // more.
    zoomButton()->setCenter(n < 2 ? platform::CGPoint{28, 28} : platform::CGPoint{28, 79});
    handleButton()->setCenter({r, 79});
    auto color = colorButton(), zoom = zoomButton(), info = infoButton(), handle = handleButton();
    // Captured by value, so the closure holds the buttons themselves and the numbers as they are
    // now, not references to locals.
    fade([=] {
        color->setAlpha(n >= 2 ? 1 : 0);
        zoom->setAlpha(z > 0 ? 1 : 0);
        info->setAlpha(g > 0 ? 1 : 0);
        handle->setAlpha(h ? 1 : 0);
    });
}

// ---- Buttons

RPagePtr DepartmentShowcaseViewController::detailPage(size_t index) const {
    SC_ASSERT_MAIN_THREAD();
    auto detail = currentArticle_ ? currentArticle_->articleDetail() : nullptr;
    // Only the first group is used. A missing detail, an empty group or an index past its cells
    // gives null, and openDetailPage then opens nothing.
    if (!detail || detail->cellGroups().empty() || !detail->cellGroups().front()) return nullptr;
    const auto& group = detail->cellGroups().front();
    const auto& cells = group->cells();
    if (index >= cells.size() || !cells[index]) return nullptr;
    const auto& cell = cells[index];
    // The content page shows pages, not cells: a cell that leads to a page opens that page; any other cell is
    // shown as a page of its own, under its key or title (the group's name when it has neither).
    if (auto action = std::dynamic_pointer_cast<const RPageAction>(cell->action()); action && action->page())
        return action->page();
    // Later lines overrule earlier ones: the group's name is the fallback, a key-value cell with
    // key "Material" is titled "Material", and a text cell without a title keeps the group's name.
    std::optional<std::string> title = group->name();
    if (auto kv = std::dynamic_pointer_cast<const RKeyValueCell>(cell); kv && !kv->key().empty()) title = kv->key();
    if (auto text = std::dynamic_pointer_cast<const RTextCell>(cell); text && text->title() && !text->title()->empty())
        title = text->title();
    return std::make_shared<RCellPage>(std::nullopt, title,
                                       std::vector<RCellGroupPtr>{std::make_shared<RCellGroup>(std::nullopt, std::nullopt,
                                                                                               std::vector<RCellPtr>{cell})});
}

void DepartmentShowcaseViewController::openDetailPage(size_t index) {
    auto router = showcaseRouter(services());
    auto page = detailPage(index);
    // The router takes a page that is not const while the records hand out const ones, hence the
    // cast.
    if (router && page) router->openArticleDetailPage(currentArticle_, std::const_pointer_cast<RPage>(page), "");
}

void DepartmentShowcaseViewController::zoomButtonTapped() {
    SC_ASSERT_MAIN_THREAD();
    auto router = showcaseRouter(services());
    auto routed = std::dynamic_pointer_cast<RoutedArticle>(AggregateRoutes::routed(currentArticle_));
    // The article goes through AggregateRoutes first because the router's zoom call takes a
    // RoutedArticle; with no current article or no such form, nothing opens.
    if (router && routed) router->openArticleZoomifyImage(routed, "");
}

// Info opens the first cell of the detail's first group and the handle the second;
// shouldShowHandle has to agree with these two indices.
void DepartmentShowcaseViewController::infoButtonTapped() { openDetailPage(0); }

void DepartmentShowcaseViewController::handleButtonTapped() { openDetailPage(1); }

void DepartmentShowcaseViewController::colorButtonTapped() {
    SC_ASSERT_MAIN_THREAD();
    // The arrows go before the flip and come back in articleIconControlTapped.
    hideScrollIndicators();
    showSelectionView();
}

// ---- The colour grid

bool DepartmentShowcaseViewController::isSelectionShown() const {
    SC_ASSERT_MAIN_THREAD();
    // The grid counts as shown while it is a direct child of the root view. isViewLoaded comes
    // before view(), so that asking does not load the view; the const_cast is there because view()
    // is not a const method.
    return selectionView_ && isViewLoaded() && selectionView_->superview() && selectionView_->superview().get() == const_cast<DepartmentShowcaseViewController*>(this)->view().get();
}

void DepartmentShowcaseViewController::showSelectionView() {
    SC_ASSERT_MAIN_THREAD();
    // A second tap during the flip finds the grid in place and must not start another.
    if (isSelectionShown()) return;
    auto grid = selectionView();
    // A department too large to hold whole gets tiles (and article aggregates) only for the rows near the view.
    grid->setMakesCellsNearViewOnly(department_ && department_->isWindowed());
    // A tile learns whether it is the selected one when it is made, so the tiles are made again to
    // mark the page now in view.
    grid->reloadCells();
    auto root = view();
    auto showcase = showcaseView();
    platform::UIView::transitionWithView(root, 0.5, platform::UIViewAnimationOptionTransitionFlipFromRight, [root, showcase, grid] {
        showcase->removeFromSuperview();
        // Outside the view tree the grid did not follow size changes of the root, so its frame is
        // set again on every showing.
        grid->setFrame(root->bounds());
        root->addSubview(grid);
    });
    setTitle(localized("colors"));
    // Lays the tiles out once more after the flip was given the root's bounds for the grid.
    grid->reloadCells();
    // While the grid is up the way back is a tap on a tile, so the back button is hidden;
    // hideSelectionView shows it again.
    navigationItem()->setHidesBackButton(true, true);
}

void DepartmentShowcaseViewController::hideSelectionView() {
    SC_ASSERT_MAIN_THREAD();
    // loadDepartmentError calls this without knowing whether the grid is up; otherwise the title
    // and back button would be reset for nothing.
    if (!isSelectionShown()) return;
    auto root = view();
    auto showcase = showcaseView();
    auto grid = selectionView();
    platform::UIView::transitionWithView(root, 0.5, platform::UIViewAnimationOptionTransitionFlipFromLeft, [root, showcase, grid] {
        grid->removeFromSuperview();
        // The showcase, kept alive by showcaseView_ while the grid was up, may have missed a
        // change of size and is fitted to the root again.
        showcase->setFrame(root->bounds());
        root->addSubview(showcase);
    });
    setTitle("");
    navigationItem()->setHidesBackButton(false, true);
}

long DepartmentShowcaseViewController::numberOfCellsInGridView(ZDRGridView&) { return long(articleIds_.size()); }

void DepartmentShowcaseViewController::didDropCellAtIndex(ZDRGridView&, long index) {
    // The tile scrolled away; the pages beside the one shown keep theirs.
    const long current = swipeView_ ? swipeView_->currentPageIndex() : ZDRPagedScrollView::kNoPage;
    // With page 5 in view, dropping tile 4, 5 or 6 keeps the aggregate and dropping tile 9
    // releases it. Without a page in view nothing in the pager needs it, so it is released.
    if (current == ZDRPagedScrollView::kNoPage || std::abs(index - current) > 1) unloadArticleForIndex(index);
}

std::shared_ptr<platform::UIView> DepartmentShowcaseViewController::viewForCellAtIndex(ZDRGridView&, long index) {
    // Smaller than the 100 by 110 cell set in selectionView, which leaves 10 points between
    // neighbouring tiles' pictures; the two sizes belong together.
    auto tile = std::make_shared<ArticleIconControl>(CGRectMake(0, 0, 90, 100));
    tile->setSelected(swipeView_ && swipeView_->currentPageIndex() == index);
    // The tag carries the index to articleIconControlTapped, which has no other way to tell which
    // article was tapped.
    tile->setTag(index);
    tile->setContentMode(platform::UIViewContentMode::Top);
    tile->setArticle(loadArticleForIndex(index));
    // Weak for the same reason as in makeIconButton: the screen holds the grid, and the grid its
    // tiles.
    std::weak_ptr<DepartmentShowcaseViewController> weak =
        std::dynamic_pointer_cast<DepartmentShowcaseViewController>(shared_from_this());
    tile->addTarget(this, [weak](platform::UIControl& sender, const platform::UIEvent*) {
        // The cast holds because this action is added to no control but the tile made above.
        if (auto self = weak.lock()) self->articleIconControlTapped(static_cast<ArticleIconControl&>(sender));
    }, platform::UIControlEventTouchUpInside);
    return tile;
}

void DepartmentShowcaseViewController::articleIconControlTapped(ArticleIconControl& tile) {
    SC_ASSERT_MAIN_THREAD();
    long index = tile.tag();
    // Set here for the tapped index because colorButtonTapped hid the arrows, and a tap on the
    // article already in view need not change the page.
    updateScrollIndicatorsForIndex(index);
    hideSelectionView();
    // Jumps without animation: the flip is already running, and a scroll across the pages in
    // between would load them on the way.
    swipeView()->scrollToPageAtIndex(index, false);
}
