// The department showcase without a catalogue: a page per article id, the arrows by page, the overlay buttons
// by what the current article's detail offers, the colour grid's flip and a tile landing on its page, pages
// releasing their articles, and ids taken once.
#include <functional>
#include "engine/core/ZDRStorageError.h"
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/RArticle.h"
#include "model/RArticleDetail.h"
#include "model/RDepartment.h"
#include "platform/ClassRegistry.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/ArticleIconControl.h"
#include "screens/catalog/ArticlePageCell.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/DepartmentShowcaseViewController.h"
#include "screens/catalog/PageViewController.h"
#include "model/RAction.h"
#include "model/RPage.h"
#include "model/RTag.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"

using namespace platform;

namespace {

class ShowcaseScreenTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
        ArticlePageCell::resetPictureSize();
    }
    std::shared_ptr<DepartmentShowcaseViewController> open(std::vector<uint32_t> articleIds) {
        department = AggregateDepartment::makeWithDepartmentId(7, std::make_shared<RDepartment>("Showroom", std::move(articleIds)));
        auto screen = std::make_shared<DepartmentShowcaseViewController>();
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithDepartment:query:", {}, {{"department", Value(std::shared_ptr<Object>(department))}}));
        makeWindow()->setRootViewController(screen);
        settle();
        return screen;
    }
    void settle() {
        window->layoutIfNeeded();
        advance(0.5);  // fades end
        window->layoutIfNeeded();
    }
    // The current article's detail arrives: tiling URLs and a first cell group of that many cells.
    static void detailArrives(DepartmentShowcaseViewController& screen, size_t tilingURLs, std::optional<size_t> cells) {
        std::vector<RCellGroupPtr> groups;
        if (cells) groups.push_back(std::make_shared<RCellGroup>(std::nullopt, std::nullopt, std::vector<RCellPtr>(*cells)));
        auto detail = std::make_shared<RArticleDetail>(std::vector<uint32_t>{}, groups, std::vector<std::string>(tilingURLs, "/zoom/"),
                                                       std::nullopt, std::nullopt);
        auto article = screen.currentArticle();
        article->setArticleDetail(detail, article->articleId(), false);
    }
    std::shared_ptr<AggregateDepartment> department;
};

}  // namespace

TEST_F(ShowcaseScreenTest, APagePerArticleAndTheArrowsFollowThePage) {
    auto screen = open({11, 12, 13});
    auto pager = screen->swipeView();
    EXPECT_EQ(pager->pageCount(), 3);
    ASSERT_EQ(pager->currentPageIndex(), 0);
    EXPECT_EQ(screen->currentArticle()->articleId(), 11u);
    // First page: no way left; last page: no way right; both hidden while the user drags.
    EXPECT_EQ(screen->leftScrollIndicator()->alpha(), 0);
    EXPECT_EQ(screen->rightScrollIndicator()->alpha(), 1);
    screen->scrollRight();
    settle();
    screen->scrollRight();
    settle();
    screen->scrollRight();  // at the last page: nothing
    settle();
    EXPECT_EQ(pager->currentPageIndex(), 2);
    EXPECT_EQ(screen->leftScrollIndicator()->alpha(), 1);
    EXPECT_EQ(screen->rightScrollIndicator()->alpha(), 0);
    screen->pagedScrollViewDidBeginScrolling(*pager);
    settle();
    EXPECT_EQ(screen->leftScrollIndicator()->alpha(), 0);
    // The arrows sit at the edges, half way down.
    EXPECT_EQ(screen->leftScrollIndicator()->frame().size, (CGSize{36, 36}));
    EXPECT_DOUBLE_EQ(screen->leftScrollIndicator()->center().x, 23);
}

TEST_F(ShowcaseScreenTest, TheOverlayShowsWhatTheDetailOffers) {
    struct Case {
        const char* what;
        std::vector<uint32_t> ids;
        size_t tiling;
        std::optional<size_t> cells;
        bool color, zoom, info, handle;
        CGPoint zoomCentre;
    } cases[] = {
        {"one article: no colour grid, zoom moves up", {11}, 1, std::nullopt, false, true, false, false, {28, 28}},
        {"several, a first group of two cells", {11, 12}, 0, 2, true, false, true, true, {28, 79}},
        {"a first group of one cell: no handle", {11, 12}, 1, 1, true, true, true, false, {28, 79}},
    };
    for (const auto& c : cases) {
        auto screen = open(c.ids);
        detailArrives(*screen, c.tiling, c.cells);
        settle();
        EXPECT_EQ(screen->colorButton()->alpha() == 1, c.color) << c.what;
        EXPECT_EQ(screen->zoomButton()->alpha() == 1, c.zoom) << c.what;
        EXPECT_EQ(screen->infoButton()->alpha() == 1, c.info) << c.what;
        EXPECT_EQ(screen->handleButton()->alpha() == 1, c.handle) << c.what;
        EXPECT_EQ(screen->zoomButton()->center(), c.zoomCentre) << c.what;
        EXPECT_EQ(screen->infoButton()->center(), (CGPoint{320 - 28, 28})) << c.what;
    }
}

TEST_F(ShowcaseScreenTest, TheColourGridFlipsInAndATileLandsOnItsPage) {
    auto screen = open({11, 12, 13, 14});
    screen->colorButtonTapped();
    settle();
    ASSERT_TRUE(screen->isSelectionShown());
    EXPECT_EQ(screen->title(), ZDRLocalization::sharedLocalization().localizedStringForKey("colors"));
    EXPECT_TRUE(screen->navigationItem()->hidesBackButton());
    auto tiles = screen->selectionView()->cells();
    ASSERT_EQ(tiles.size(), 4u);
    auto third = std::dynamic_pointer_cast<ArticleIconControl>(tiles[2]);
    ASSERT_TRUE(third);
    EXPECT_TRUE(std::dynamic_pointer_cast<ArticleIconControl>(tiles[0])->isSelected());  // the current page's
    third->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_FALSE(screen->isSelectionShown());
    EXPECT_EQ(screen->swipeView()->currentPageIndex(), 2);
    EXPECT_EQ(screen->title(), "");
    EXPECT_FALSE(screen->navigationItem()->hidesBackButton());
    EXPECT_EQ(screen->leftScrollIndicator()->alpha(), 1);
    EXPECT_EQ(screen->rightScrollIndicator()->alpha(), 1);
}

TEST_F(ShowcaseScreenTest, AWindowedDepartmentsColourGridMakesTilesOnlyNearItsView) {
    AggregateDepartment::setWindowedArticleLimit(100);
    struct ShowcaseLimitBack {
        ~ShowcaseLimitBack() { AggregateDepartment::setWindowedArticleLimit(10000); }
    } limitBack;
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= 5000; ++id) ids.push_back(id);
    auto screen = open(ids);
    screen->colorButtonTapped();
    settle();
    ASSERT_TRUE(screen->isSelectionShown());
    auto& grid = *screen->selectionView();
    size_t tiles = 0, articles = 0;
    for (const auto& cell : grid.cells()) tiles += cell != nullptr;
    for (long index = 0; index < 5000; ++index) articles += screen->isArticleLoaded(index);
    // A cell for every article; tiles and aggregates for a few screenfuls, not for 5,000.
    EXPECT_EQ(grid.cells().size(), 5000u);
    EXPECT_GT(tiles, 0u);
    EXPECT_LE(tiles, 120u);
    EXPECT_LE(articles, tiles + 3);
    // The last tile, scrolled to, lands on its page.
    grid.setContentOffset(CGPointMake(0, grid.contentSize().height - grid.bounds().size.height));
    grid.layoutIfNeeded();
    auto last = std::dynamic_pointer_cast<ArticleIconControl>(grid.cells().back());
    ASSERT_TRUE(last);
    EXPECT_FALSE(grid.cells().front());
    last->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_EQ(screen->swipeView()->currentPageIndex(), 4999);
}

TEST_F(ShowcaseScreenTest, UnloadedPagesReleaseTheirArticlesAndIdsAreTakenOnce) {
    auto screen = open({11, 12, 13});
    auto first = screen->loadArticleForIndex(0);
    screen->didUnloadPageAtIndex(*screen->swipeView(), 0);
    EXPECT_FALSE(screen->isArticleLoaded(0));
    EXPECT_NE(screen->loadArticleForIndex(0), first);  // a new aggregate
    // A department update after the ids were taken does not replace them.
    auto changed = std::make_shared<RDepartment>("Showroom", std::vector<uint32_t>{99});
    department->setDepartment(changed, 7, false);
    screen->updatedDepartment(changed, *department);
    EXPECT_EQ(screen->articleIds(), (std::vector<uint32_t>{11, 12, 13}));
    // Without articles: one empty page asked for nothing, no arrows, no buttons.
    auto empty = open({});
    EXPECT_EQ(empty->swipeView()->pageCount(), 0);
    EXPECT_EQ(empty->rightScrollIndicator()->alpha(), 0);
    EXPECT_EQ(empty->colorButton()->alpha(), 0);
}

TEST_F(ShowcaseScreenTest, TheInfoAndHandleButtonsOpenPagesWithTheCellsContent) {
    auto screen = open({11, 12});
    auto voltage = std::make_shared<RKeyValueCell>(RCell::Head{}, "Voltage",
                                                   std::vector<RTagPtr>{std::make_shared<RPCData>("18 V")}, std::nullopt);
    auto more = std::make_shared<RCellPage>(std::string("more"), std::string("In the box"),
                                            std::vector<RCellGroupPtr>{std::make_shared<RCellGroup>(std::nullopt, std::nullopt,
                                                                                                    std::vector<RCellPtr>{voltage})});
    auto leading = std::make_shared<RKeyValueCell>(RCell::Head{std::nullopt, std::make_shared<RPageAction>(more), std::nullopt},
                                                   "Contents", std::nullopt, std::nullopt);
    auto detail = std::make_shared<RArticleDetail>(
        std::vector<uint32_t>{},
        std::vector<RCellGroupPtr>{std::make_shared<RCellGroup>(std::nullopt, std::string("Technical data"),
                                                                std::vector<RCellPtr>{voltage, leading})},
        std::vector<std::string>{}, std::nullopt, std::nullopt);
    auto article = screen->currentArticle();
    article->setArticleDetail(detail, article->articleId(), false);
    // The info button: a page holding the first cell, under its key.
    auto info = std::dynamic_pointer_cast<const RCellPage>(screen->detailPage(0));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title(), std::optional<std::string>("Voltage"));
    ASSERT_EQ(info->cellGroups().size(), 1u);
    EXPECT_EQ(info->cellGroups()[0]->cells(), std::vector<RCellPtr>{voltage});
    // The handle button: the page the second cell leads to.
    EXPECT_EQ(screen->detailPage(1), more);
    EXPECT_FALSE(screen->detailPage(2));

    // The page the info button opens shows the cell, titled.
    auto page = std::make_shared<PageViewController>();
    page->initWithNavigatorURL("catalog/article/detail/page",
                               {{"page", Value(std::const_pointer_cast<Object>(std::static_pointer_cast<const Object>(info)))}});
    window->setRootViewController(UINavigationController::withRoot(page));
    settle();
    EXPECT_EQ(page->title(), "Voltage");
    ASSERT_EQ(page->tableView()->numberOfSections(), 1);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    TextMeasurer::setCurrent(TextMeasurer::pango());
    window->layoutIfNeeded();
    UIView::runUpdatePass();
    EXPECT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/showcase-info-page.png"));
    TextMeasurer::setCurrent(TextMeasurer::fixed());
}

TEST_F(ShowcaseScreenTest, APageWithoutPicturesStopsWaiting) {
    auto screen = open({11});
    auto page = std::make_shared<ArticlePageCell>(CGRectMake(0, 0, 320, 400), ArticlePageCell::kReuseIdentifier);
    page->setArticle(screen->currentArticle());
    EXPECT_TRUE(page->loadingIndicator()->isAnimating()) << "the detail has not come yet";
    detailArrives(*screen, 0, 1);  // a detail without pictures
    EXPECT_FALSE(page->loadingIndicator()->isAnimating());
    EXPECT_FALSE(page->imageView()->image());
}

// A detail that cannot be loaded (the shop out of reach, or none in the shop) names no picture: the page stops
// waiting instead of turning its spinner for good; a detail that comes later with a picture waits for it again.
TEST_F(ShowcaseScreenTest, APageWhoseDetailCannotBeLoadedStopsWaiting) {
    const auto unreachable = makeError(kZDRStorageErrorDomain, kZDRStorageErrorFailure, "Could not connect to the server.");
    const auto noneInTheShop = makeError(kZDRStorageErrorDomain, kZDRStorageErrorNotFound, "Resource not found");
    for (const auto& error : {unreachable, noneInTheShop}) {
        auto screen = open({11});
        auto page = std::make_shared<ArticlePageCell>(CGRectMake(0, 0, 320, 400), ArticlePageCell::kReuseIdentifier);
        auto article = screen->currentArticle();
        page->setArticle(article);
        ASSERT_TRUE(page->loadingIndicator()->isAnimating());
        article->loadArticleDetailError(error, article->articleId());
        turn();
        EXPECT_FALSE(page->loadingIndicator()->isAnimating()) << error->code();
        article->setArticleDetail(std::make_shared<RArticleDetail>(std::vector<uint32_t>{4}, std::vector<RCellGroupPtr>{},
                                                                   std::vector<std::string>{}, std::nullopt, std::nullopt),
                                  article->articleId(), false);
        turn();
        EXPECT_TRUE(page->loadingIndicator()->isAnimating()) << "its picture is on its way; " << error->code();
    }
}

namespace {

const platform::ErrorPtr& notInTheStores() {
    static const auto error = makeError(kZDRStorageErrorDomain, kZDRStorageErrorNotFound, "Resource not found");
    return error;
}

RecordPtr<RArticle> showcaseArticle(std::optional<uint32_t> iconId, std::string name = "Akkubohrer 18 V") {
    RArticle::Fields fields;
    fields.name = std::move(name);
    fields.iconId = iconId;
    return std::make_shared<const RArticle>(fields);
}

// Words up to the length.
std::string wordsOf(size_t length) {
    std::string words;
    while (words.size() < length) words += "Schraube ";
    return words.substr(0, length);
}

RecordPtr<RArticleDetail> detailWithPictures(std::vector<uint32_t> imageIds) {
    return std::make_shared<RArticleDetail>(std::move(imageIds), std::vector<RCellGroupPtr>{}, std::vector<std::string>{},
                                            std::nullopt, std::nullopt);
}

// A colour grid tile showing the article.
std::shared_ptr<ArticleIconControl> tileShowing(const std::shared_ptr<AggregateArticle>& article) {
    auto tile = std::make_shared<ArticleIconControl>(CGRectMake(0, 0, 100, 110));
    tile->setArticle(article);
    return tile;
}

// The tile waits (its spinner turning) or shows the bundle's placeholder.
void expectWaits(const ArticleIconControl& tile, bool waits, const char* name) {
    EXPECT_EQ(tile.loadingIndicator()->isAnimating(), waits) << name;
    EXPECT_EQ(tile.image() == UIImage::imageNamed("no_image.png"), !waits) << name;
}

}  // namespace

// A colour grid tile waits for a picture only while one may come: once the article's record names no icon (or
// its icon cannot be read) and its detail names no picture (or there is none), or the catalogue no longer holds
// the article, the tile shows the bundle's placeholder instead of turning its spinner for good.
TEST_F(ShowcaseScreenTest, ATileWithNoPictureToComeShowsThePlaceholder) {
    ASSERT_TRUE(UIImage::imageNamed("no_image.png"));
    struct Case {
        const char* name;
        std::function<void(AggregateArticle&)> answers;
        bool waits;
    };
    const Case cases[] = {
        {"no icon, a detail without pictures",
         [](AggregateArticle& a) {
             a.setArticle(showcaseArticle(std::nullopt), 11, false);
             a.setArticleDetail(detailWithPictures({}), 11, false);
         },
         false},
        {"no icon, no detail to be had",
         [](AggregateArticle& a) {
             a.setArticle(showcaseArticle(std::nullopt), 11, false);
             a.loadArticleDetailError(notInTheStores(), 11);
         },
         false},
        {"an icon that cannot be read, a detail without pictures",
         [](AggregateArticle& a) {
             a.setArticle(showcaseArticle(5), 11, false);
             a.loadIconError(notInTheStores(), 11);
             a.setArticleDetail(detailWithPictures({}), 11, false);
         },
         false},
        {"no icon, the detail's picture cannot be read",
         [](AggregateArticle& a) {
             a.setArticle(showcaseArticle(std::nullopt), 11, false);
             a.setArticleDetail(detailWithPictures({8}), 11, false);
             a.loadImageError(notInTheStores(), 11);
         },
         false},
        {"the article gone from the catalogue", [](AggregateArticle& a) { a.loadArticleError(notInTheStores(), 11); }, false},
        {"an icon on its way",
         [](AggregateArticle& a) {
             a.setArticle(showcaseArticle(5), 11, false);
             a.setArticleDetail(detailWithPictures({}), 11, false);
         },
         true},
        {"no icon, the detail's picture on its way",
         [](AggregateArticle& a) {
             a.setArticle(showcaseArticle(std::nullopt), 11, false);
             a.setArticleDetail(detailWithPictures({8}), 11, false);
         },
         true},
    };
    for (const auto& c : cases) {
        auto article = AggregateArticle::make(11);
        auto tile = tileShowing(article);
        c.answers(*article);
        turn();
        expectWaits(*tile, c.waits, c.name);
    }
}

// A tile whose icon or record could not be had shows the placeholder; only "not found" is final: after a store or
// network failure the article's next arrival asks again and the tile waits for the picture it names.
TEST_F(ShowcaseScreenTest, ATileTriesAgainAfterAFailureThatWasNotFinal) {
    ASSERT_TRUE(UIImage::imageNamed("no_image.png"));
    const auto unreachable = makeError(kZDRStorageErrorDomain, kZDRStorageErrorFailure, "Could not connect to the server.");
    struct Case {
        const char* name;
        std::function<void(AggregateArticle&)> fails;
        bool waitsAfterTheUpdate;
    };
    const Case cases[] = {
        {"the icon unreachable",
         [&](AggregateArticle& a) {
             a.setArticle(showcaseArticle(5), 11, false);
             a.setArticleDetail(detailWithPictures({}), 11, false);
             a.loadIconError(unreachable, 11);
         },
         true},
        {"the icon not in the stores",
         [&](AggregateArticle& a) {
             a.setArticle(showcaseArticle(5), 11, false);
             a.setArticleDetail(detailWithPictures({}), 11, false);
             a.loadIconError(notInTheStores(), 11);
         },
         false},
        {"the record unreachable",
         [&](AggregateArticle& a) {
             a.setArticleDetail(detailWithPictures({}), 11, false);
             a.loadArticleError(unreachable, 11);
         },
         true},
    };
    for (const auto& c : cases) {
        auto article = AggregateArticle::make(11);
        auto tile = tileShowing(article);
        c.fails(*article);
        turn();
        expectWaits(*tile, false, c.name);
        // The record arrives (again), naming its icon.
        article->setArticle(showcaseArticle(5), 11, false);
        turn();
        expectWaits(*tile, c.waitsAfterTheUpdate, c.name);
    }
}

// A page whose article the catalogue no longer holds (a sync took it out while the showcase is open; its ids are
// taken once) says so where the name stands, stops waiting and opens no zoom; a store that could not be read
// says nothing of the catalogue, and a record that comes back is shown again.
TEST_F(ShowcaseScreenTest, APageOfAnArticleTheCatalogueNoLongerHoldsSaysSo) {
    const auto unreachable = makeError(kZDRStorageErrorDomain, kZDRStorageErrorFailure, "Could not connect to the server.");
    const std::string gone = ZDRLocalization::sharedLocalization().localizedStringForKey("article_gone_from_catalogue");
    ASSERT_FALSE(gone.empty());
    struct Case {
        const char* name;
        platform::ErrorPtr error;
        std::string shown;
        bool waits;
    };
    const Case cases[] = {{"not in the stores", notInTheStores(), gone, false}, {"stores out of reach", unreachable, "", true}};
    for (const auto& c : cases) {
        auto article = AggregateArticle::make(11);
        auto page = std::make_shared<ArticlePageCell>(CGRectMake(0, 0, 320, 400), ArticlePageCell::kReuseIdentifier);
        page->setArticle(article);
        article->loadArticleError(c.error, 11);
        turn();
        EXPECT_EQ(page->nameLabel()->text(), c.shown) << c.name;
        EXPECT_EQ(page->loadingIndicator()->isAnimating(), c.waits) << c.name;
        article->setArticle(showcaseArticle(std::nullopt), 11, false);
        turn();
        EXPECT_EQ(page->nameLabel()->text(), "Akkubohrer 18 V") << c.name;
    }
}

// A name or a description too long for its line shrinks to a legible size and is cut there, instead of being
// drawn a point or two high; one that fits keeps its size.
TEST_F(ShowcaseScreenTest, APagesLongTextsShrinkNoFurtherThanALegibleSize) {
    struct Case {
        const char* name;
        std::string text;
        double size;
    };
    const Case cases[] = {
        {"a short name", "Akkubohrer 18 V", 18},
        {"300 characters of words", wordsOf(300), ArticlePageCell::kSmallestTextSize},
        {"one long word", std::string(120, 'W'), ArticlePageCell::kSmallestTextSize},
    };
    for (const auto& c : cases) {
        auto article = AggregateArticle::make(11, showcaseArticle(std::nullopt, c.text));
        auto page = std::make_shared<ArticlePageCell>(CGRectMake(0, 0, 320, 400), ArticlePageCell::kReuseIdentifier);
        page->setArticle(article);
        page->layoutIfNeeded();
        EXPECT_EQ(page->nameLabel()->text(), c.text) << c.name;
        EXPECT_DOUBLE_EQ(page->nameLabel()->fontForDrawing()->pointSize(), c.size) << c.name;
    }
}
