#include "screens/catalog/ZDRScanOverlayController.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include "config/ZDRShopConfig.h"
#include "engine/search/ZDRQuery.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/AggregateArticlePosition.h"
#include "model/ArticlePosition.h"
#include "model/ModelServices.h"
#include "platform/ClassRegistry.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/CustomTableViewCell.h"
#include "screens/common/ZDRSinglePicker.h"
#include "screens/common/ZDRSinglePickerDatasourceObject.h"
#include "toolkit/ListShopConfig.h"

using platform::CGRect;
using platform::CGRectMake;

namespace {

// The texts the overlay hands to the kit.
const char* const kKitTexts[] = {
    "barcodekit_init_message",
    "barcodekit_initial_scan_screen_state",
    "barcodekit_barcode_presence_detected",
    "barcodekit_barcode_decoding_in_progress",
    "barcodekit_no_barcode_was_recognized",
    "barcodekit_suggest_manual_entry",
    "barcodekit_use_most_likely_barcode",
    "barcodekit_searchbar_action_button_caption",
    "barcodekit_searchbar_cancel_button_caption",
    "barcodekit_searchbar_placeholder",
    "barcodekit_toolbar_button_caption",
};

constexpr double kIconSide = 60;
constexpr double kMessageHeight = 24;
constexpr double kInfoHeightWithResults = 30;
constexpr double kLayoutAnimation = 0.3;

// The table's text for the key, or the fallback where the table lacks it (the lookup answers the key itself).
std::string scanOverlayTextOr(const char* key, const char* fallback) {
    std::string text = ZDRLocalizedString(key);
    return text == key ? std::string(fallback) : text;
}

bool scanOverlayHasText(const char* key) { return ZDRLocalizedString(key) != key; }

std::string scanOverlayCountOf(size_t n, const char* none, const char* one, const char* many) {
    return n == 0   ? ZDRLocalizedString(none)
           : n == 1 ? ZDRLocalizedString(one)
                    : formatWithObjects(ZDRLocalizedString(many), {std::to_string(n)});
}
// The touch layer over the camera picture, which lays the results out again whenever its size changes: the
// device turned, the hits and their count line would stay where the upright layout put them, past the bottom.
class ZDRScanResultsLayer : public platform::UIControl {
public:
    explicit ZDRScanResultsLayer(CGRect frame, std::function<void()> relayout)
        : UIControl(frame), relayout_(std::move(relayout)) {}
    void layoutSubviews() override {
        UIControl::layoutSubviews();
        if (relayout_) relayout_();
    }

private:
    std::function<void()> relayout_;
};
}  // namespace

std::shared_ptr<ZDRScanOverlayController> ZDRScanOverlayController::make() {
    return std::shared_ptr<ZDRScanOverlayController>(new ZDRScanOverlayController());
}

ZDRScanOverlayController::ZDRScanOverlayController() {
    articleRowHeight_ = ListShopConfig::getFloat(config::kScopeCatalog, "articleRowHeight");
}

ZDRScanOverlayController::~ZDRScanOverlayController() {
    if (resultsTableView_) {
        resultsTableView_->setDataSource(nullptr);
        resultsTableView_->setTableDelegate(nullptr);
    }
}

void ZDRScanOverlayController::setServices(ScreenServices services) {
    SC_ASSERT_MAIN_THREAD();
    services_ = std::move(services);
    if (searchDatasource_) searchDatasource_->setStore(services_.store());
    subscribe();
}

void ZDRScanOverlayController::subscribe() {
    basketSubscription_ = {};
    if (auto store = services_.store())
        if (auto basket = store->basket())
            basketSubscription_ =
                basket->addBasketPositionListener(std::dynamic_pointer_cast<BasketPositionListener>(shared_from_this()));
}

std::shared_ptr<ZDRScanOverlayDelegate> ZDRScanOverlayController::scanDelegate() const {
    SC_ASSERT_MAIN_THREAD();
    return std::dynamic_pointer_cast<ZDRScanOverlayDelegate>(delegate());
}

const std::shared_ptr<SearchDatasource>& ZDRScanOverlayController::searchDatasource() {
    SC_ASSERT_MAIN_THREAD();
    if (!searchDatasource_) {
        if (const auto* registry = services_.classes())
            searchDatasource_ = std::dynamic_pointer_cast<SearchDatasource>(registry->createOverridden("SearchDatasource"));
        if (!searchDatasource_) searchDatasource_ = std::make_shared<SearchDatasource>();
        searchDatasource_->setStore(services_.store());
        searchDatasource_->initWithSearchDelegate(std::dynamic_pointer_cast<SearchDatasourceDelegate>(shared_from_this()));
        // The hits' rows hand their basket button's tap to the overlay (actionOccurredForCell): without it the
        // button of a hit did nothing.
        searchDatasource_->setAsyncTableViewCellDelegate(std::dynamic_pointer_cast<AsyncTableViewCellDelegate>(shared_from_this()));
        // On the phone the scanner covers the whole screen, tab bar included: a tapped hit opens over it as a
        // modal screen with a back item, which returns to the scanner and its results.
        searchDatasource_->setOpenModal(!platform::DeviceProfile::current().isTablet());
    }
    return searchDatasource_;
}

void ZDRScanOverlayController::loadView() {
    // The kit's own root (clear, flexible), which lays the kit's views out again at every change of size: a
    // plain root left the status line where the first, phone-sized layout put it, off centre on a tablet.
    BarcodePickerOverlayController::loadView();
    view()->setFrame(platform::UIScreen::mainScreen()->bounds());
}

void ZDRScanOverlayController::viewDidLoad() {
    BarcodePickerOverlayController::viewDidLoad();
    // The kit's texts first: its toolbar, made for the first layout below, takes its caption from them.
    for (const char* key : kKitTexts) setText(key, ZDRLocalizedString(key));
    resetScanState();  // the status line in the texts just given
    std::weak_ptr<ZDRScanOverlayController> weak = std::static_pointer_cast<ZDRScanOverlayController>(shared_from_this());
    touchOverlay_ = std::make_shared<ZDRScanResultsLayer>(view()->bounds(), [weak] {
        // The results shown (or none) laid out for the new size.
        if (auto self = weak.lock(); self && self->touchOverlay_ && self->infoLabel_)
            self->updateLayoutForResultCount(self->touchOverlay_->alpha() > 0 ? self->totalRows() : 0);
    });
    touchOverlay_->setBackgroundColor(platform::UIColor::clearColor());
    touchOverlay_->setOpaque(false);
    touchOverlay_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleHeight | platform::UIViewAutoresizingFlexibleWidth);
    touchOverlay_->addTarget(this, [weak](platform::UIControl&, const platform::UIEvent*) {
        if (auto self = weak.lock()) self->shouldContinue();
    }, platform::UIControlEventTouchUpInside);
    view()->addSubview(touchOverlay_);

    resultsTableView_ = std::make_shared<platform::UITableView>(platform::CGRectZero, platform::UITableViewStyle::Plain);
    touchOverlay_->addSubview(resultsTableView_);
    auto& source = searchDatasource();
    resultsTableView_->setDataSource(source);
    resultsTableView_->setTableDelegate(source);

    messageLabel_ = std::make_shared<platform::UILabel>();
    messageLabel_->setText(ZDRLocalizedString("tap_screen_to_reset"));
    messageLabel_->setFont(platform::UIFont::systemFontOfSize(14));
    messageLabel_->setTextColor(platform::UIColor::lightGrayColor());
    messageLabel_->setBackgroundColor(platform::UIColor::blackColor());
    messageLabel_->setOpaque(false);
    messageLabel_->setLineBreakMode(platform::NSLineBreakMode::WordWrap);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(platform::NSTextAlignment::Center);
    touchOverlay_->addSubview(messageLabel_);

    infoLabel_ = std::make_shared<platform::UILabel>();
    infoLabel_->setFont(platform::UIFont::boldSystemFontOfSize(17));
    infoLabel_->setAdjustsFontSizeToFitWidth(true);
    infoLabel_->setMinimumFontSize(10);
    infoLabel_->setTextColor(platform::UIColor::whiteColor());
    infoLabel_->setBackgroundColor(platform::UIColor::blackColor());
    infoLabel_->setOpaque(false);
    infoLabel_->setNumberOfLines(1);
    infoLabel_->setTextAlignment(platform::NSTextAlignment::Center);
    infoLabel_->setLineBreakMode(platform::NSLineBreakMode::TruncateTail);
    touchOverlay_->addSubview(infoLabel_);

    resetAnimated(false);
    setTorchImages(platform::UIImage::imageNamed("LightsOn.png"), platform::UIImage::imageNamed("LightsOff.png"));
    setShowsSearchBar(true);
    setShowsToolbar(true);
}

void ZDRScanOverlayController::viewDidUnload() {
    releaseUI();
    BarcodePickerOverlayController::viewDidUnload();
}

void ZDRScanOverlayController::releaseUI() {
    SC_ASSERT_MAIN_THREAD();
    if (resultsTableView_) {
        resultsTableView_->removeFromSuperview();
        resultsTableView_->setDataSource(nullptr);
        resultsTableView_->setTableDelegate(nullptr);
    }
    resultsTableView_.reset();
    touchOverlay_.reset();
    messageLabel_.reset();
    infoLabel_.reset();
}

void ZDRScanOverlayController::searchForCode(const std::string& code, bool sameReading) {
    SC_ASSERT_MAIN_THREAD();
    // An empty code (the search bar sent blank) searches nothing and leaves the code shown: a search still
    // answering (the shop's server is slow) belongs to that code, and its count line names it.
    if (code.empty() || (sameReading && code == searchString_)) return;
    searchString_ = code;
    resultsWanted_ = true;
    std::weak_ptr<ZDRScanOverlayController> weak = std::static_pointer_cast<ZDRScanOverlayController>(shared_from_this());
    // On the next turn of the loop, as the kit's callback has returned.
    platform::log::write(platform::LogLevel::Debug, "the scanner searches for the code " + code);
    platform::MainLoop::post(weak, [code](auto& self) {
        auto query = ZDRQuery::make(code);
        // A code of signs alone leaves no word to look up, and the index answers nothing for it: the count line
        // says so at once, and no hit of the code before stays under the new code.
        if (query->tokenCount() == 0) self.searchDatasource()->resetSearchList();
        self.searchDatasource()->searchWithQuery(query);
    });
}

size_t ZDRScanOverlayController::totalRows() {
    SC_ASSERT_MAIN_THREAD();
    // The hits only: the list's last row (how many hits the limit left out) is no hit, and has no height
    // unless the limit left some out, which it does only past the two rows the list shows.
    return searchDatasource_ ? searchDatasource_->totalRows() : 0;
}

std::string ZDRScanOverlayController::countText(size_t articles, size_t departments) {
    const char* const articleTexts[] = {"no_matching_articles", "one_matching_article", "n_matching_articles"};
    if (departments == 0 || !scanOverlayHasText("one_matching_department") || !scanOverlayHasText("n_matching_departments"))
        return scanOverlayCountOf(articles + departments, articleTexts[0], articleTexts[1], articleTexts[2]);
    std::string found = scanOverlayCountOf(departments, "", "one_matching_department", "n_matching_departments");
    if (articles == 0) return found;
    return formatWithObjects(scanOverlayTextOr("matching_articles_and_departments", "%@, %@"),
                             {scanOverlayCountOf(articles, articleTexts[0], articleTexts[1], articleTexts[2]), found});
}

std::string ZDRScanOverlayController::countLine(const std::string& code, const std::string& count) {
    return formatWithObjects(scanOverlayTextOr("scan_code_and_count", "%@: %@"), {code, count});
}

void ZDRScanOverlayController::updateAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (!infoLabel_) return;
    size_t n = totalRows();
    size_t articles = 0, departments = 0;
    if (n != 0) {
        const TableData& hits = searchDatasource_->tableData();
        for (bool remote : {false, true}) {
            articles += hits.countForSection(SearchDatasource::sectionKey(SearchDatasource::kResourceArticles, remote));
            departments += hits.countForSection(SearchDatasource::sectionKey(SearchDatasource::kResourceDepartments, remote));
        }
    }
    // Nothing found here while the shop's server could not be asked is no answer: "no matching articles" would
    // send the user away from an article the shop may hold. The line's short words, as the count's, so that a
    // code and they fit one line; a table without them says it in the search screen's sentence.
    bool notAsked = n == 0 && searchDatasource_ && searchDatasource_->remoteSearchFailed();
    std::string said = countText(articles, departments);
    if (notAsked)
        said = scanOverlayHasText("scan_shop_not_searched") ? ZDRLocalizedString("scan_shop_not_searched")
                                                            : ZDRLocalizedString("search_shop_unreachable");
    infoLabel_->setText(countLine(searchString_, said));
    if (animated) {
        platform::UIView::beginAnimations("scanResults");
        platform::UIView::setAnimationBeginsFromCurrentState(true);
        platform::UIView::setAnimationDuration(kLayoutAnimation);
    }
    touchOverlay_->setAlpha(1);
    updateLayoutForResultCount(n);
    if (animated) platform::UIView::commitAnimations();
}

void ZDRScanOverlayController::resetAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    resultsWanted_ = false;
    if (!touchOverlay_) return;
    if (animated) {
        platform::UIView::beginAnimations("scanReset");
        platform::UIView::setAnimationBeginsFromCurrentState(true);
        platform::UIView::setAnimationDuration(kLayoutAnimation);
    }
    touchOverlay_->setAlpha(0);
    updateLayoutForResultCount(0);
    if (animated) platform::UIView::commitAnimations();
}

void ZDRScanOverlayController::updateLayoutForResultCount(size_t n) {
    SC_ASSERT_MAIN_THREAD();
    if (!touchOverlay_) return;
    double t = toolbar()->frame().size.height, r = articleRowHeight_;
    double listHeight = std::min(std::floor(t + double(n) * r), std::floor(t + 2 * r));
    CGRect area = touchOverlay_->bounds();
    auto screen = platform::UIScreen::mainScreen();
    if (area.size.height == screen->bounds().size.height) area.size.height -= screen->statusBarHeight();
    double width = area.size.width, bottom = platform::CGRectGetMaxY(area);
    double infoHeight = n != 0 ? kInfoHeightWithResults : r;
    resultsTableView_->setFrame(CGRectMake(area.origin.x, bottom - listHeight, width, listHeight));
    infoLabel_->setFrame(CGRectMake(area.origin.x, bottom - listHeight - infoHeight, width, infoHeight));
    // The hint takes as many lines as it wraps to at the width (a longer language's needs two on a phone).
    double hintHeight = std::max(kMessageHeight, std::ceil(platform::sizeWithFont(messageLabel_->text(), messageLabel_->font(),
                                                                                 platform::CGSizeMake(width, 10000),
                                                                                 platform::NSLineBreakMode::WordWrap)
                                                               .height));
    messageLabel_->setFrame(CGRectMake(area.origin.x, bottom - listHeight - infoHeight - hintHeight, width, hintHeight));
    // The kit's status line under the viewfinder shows the code just read; where the results rise over it, it
    // would show cut in half, and the count line above the hits names the code already.
    if (const auto& status = statusLabel()) {
        CGRect hint = touchOverlay_->convertRectToView(messageLabel_->frame(), view().get());
        status->setHidden(touchOverlay_->alpha() > 0 && platform::CGRectGetMaxY(status->frame()) > hint.origin.y);
    }
    auto inset = resultsTableView_->contentInset();
    inset.bottom = t;
    resultsTableView_->setContentInset(inset);
}

void ZDRScanOverlayController::shouldContinue() {
    SC_ASSERT_MAIN_THREAD();
    if (auto d = scanDelegate()) d->zdrScanOverlayControllerShouldContinue(*this);
}

void ZDRScanOverlayController::actionOccurredForCell(AsyncTableViewCell& cell, platform::Object*) {
    auto article = std::dynamic_pointer_cast<AggregateArticle>(cell.object());
    if (!article || article->isLocked()) return;
    auto picker = ZDRSinglePicker::singlePicker();
    if (!picker) return;
    uint32_t step = std::max<uint32_t>(1, article->quantityStep());
    auto position = std::make_shared<ArticlePosition>(article->articleId(), step);

    std::shared_ptr<platform::UIImageView> flying;
    if (auto image = CustomTableViewCell::shownIconOf(cell)) {
        flying = std::make_shared<platform::UIImageView>(
            image->resizedImage({kIconSide, kIconSide}, platform::CGInterpolationQuality::High));
        CGRect origin = cell.convertRectToView(cell.bounds(), nullptr);
        flying->setFrame(CGRectMake(origin.origin.x, origin.origin.y, kIconSide, kIconSide));
    }
    picker->setAnimationView(flying);
    auto aggregate = AggregateArticlePosition::make(position, article->article());
    aggregate->setAmount(int32_t(step));
    std::shared_ptr<MutablePositionList> basket;
    if (auto store = services_.store()) basket = store->basket();
    picker->setSaveList(basket);
    // Every setting of this use is made here, so nothing of the picker's previous caller is left in force.
    picker->setServices(services_);
    picker->setSaveSamePosition(false);
    picker->setPopupDelegate({});
    picker->setPresentingView(view());
    picker->createDataSourceWithObject(std::make_shared<ZDRPickerPositionObject>(aggregate), position, false);
    picker->setNearView(cell.accessoryView());
    picker->addQtyForContext(kPickerContextScanner);
}

void ZDRScanOverlayController::basketDidUpdate() {
    SC_ASSERT_MAIN_THREAD();
    if (!resultsTableView_) return;
    for (const auto& cell : resultsTableView_->visibleCells()) {
        if (auto sub = std::dynamic_pointer_cast<config::ZDRConfiguredSubViewProtocol>(cell)) sub->setNeedsReload();
        else if (auto container = std::dynamic_pointer_cast<config::ZDRConfiguredContainerViewProtocol>(cell))
            container->setNeedsRefresh();
    }
}
