/*
 * Shows a list of pictures in a horizontal pager and keeps its pages in step with the scroll
 * position. Every scroll event passes through PagerEvents to tilePages, which recycles pages that
 * left the visible range and configures those that entered it from the shared loader. Pictures
 * that arrive later come through the loader's delegate calls and are matched by index to the
 * visible pages. Rotation takes two steps: one records the position under the old bounds, the
 * other restores it under the new ones. The viewer must be owned by a shared_ptr before loadView
 * or imageLoader runs, because both call shared_from_this.
 */
#include "toolkit/ZDRImageViewController.h"
#include <cmath>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateUtil.h"
#include "model/ResourceAccess.h"
#include "model/ResourceIds.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ThreadChecker.h"

using platform::CGPoint;
using platform::CGRect;
using platform::CGRectMake;
using platform::CGSize;
using platform::UIScrollView;
using platform::UIView;

namespace {
// The page control's strip under the pages, and the border each page leaves inside its page-wide slot.
constexpr double kImageViewerPageControlHeight = 36;
constexpr double kImageViewerPageBorder = 5;
}  // namespace

// Forwards the pager's scroll events to the viewer. It is kept in pagerEvents_ and refers back by
// plain reference, so it must not be called once the viewer is gone.
class ZDRImageViewController::PagerEvents : public platform::UIScrollViewDelegate {
public:
    explicit PagerEvents(ZDRImageViewController& owner) : owner_(owner) {}
    void scrollViewDidScroll(UIScrollView&) override { owner_.tilePages(); }

private:
    ZDRImageViewController& owner_;
};

ZDRImageViewController::~ZDRImageViewController() {
    // The loader is shared and can outlive the viewer, so it is told to stop reporting here.
    if (imageLoader_) imageLoader_->setDelegate({});
}

// A key missing from the query leaves the current setting as it is, and so does an "imageIds"
// value that is no array.
void ZDRImageViewController::initWithNavigatorURL(const std::string&, const platform::NavigatorQuery& query) {
    auto ids = query.find("imageIds");
    if (ids != query.end() && ids->second.isArray()) {
        std::vector<uint32_t> list;
        for (const auto& id : ids->second.array()) list.push_back(static_cast<uint32_t>(id.toInt()));
        setImageIds(list);
    }
    auto hideBar = query.find("hideBar");
    if (hideBar != query.end()) hideNavBar_ = hideBar->second.toBool();
}

void ZDRImageViewController::setImageIds(const std::vector<uint32_t>& ids) {
    SC_ASSERT_MAIN_THREAD();
    if (ids != imageIds_) imageIds_ = ids;
}

// The frame is read at the moment of the call. imageLoader calls this once, when it makes the
// loader, so a later rotation does not change the size that loader was given.
ZDRIdentArgs ZDRImageViewController::imageSizeArguments() {
    SC_ASSERT_MAIN_THREAD();
    CGSize size = view()->frame().size;
    return AggregateUtil::dictionaryForWidth(float(size.width), float(size.height));
}

std::shared_ptr<AsyncImageLoader> ZDRImageViewController::imageLoader() {
    SC_ASSERT_MAIN_THREAD();
    if (!imageLoader_) {
        // The loader gets only a weak reference to the viewer; a strong one would make a cycle, as
        // the viewer owns the loader. The ids and size are fixed at this point, so set the ids
        // before the first page is configured.
        auto self = std::dynamic_pointer_cast<ZDRImageViewController>(shared_from_this());
        imageLoader_ = AsyncImageLoader::make(std::weak_ptr<AsyncImageLoaderDelegate>(self), kResourceImage, imageIds_,
                                              imageSizeArguments(), resourceAccess_);
    }
    return imageLoader_;
}

// The replaced loader is detached, so that its late reports cannot put pictures of another list on
// the pages. The new one is stored as it comes: its delegate is not set here.
void ZDRImageViewController::setImageLoader(std::shared_ptr<AsyncImageLoader> loader) {
    SC_ASSERT_MAIN_THREAD();
    if (imageLoader_ && imageLoader_ != loader) imageLoader_->setDelegate({});
    imageLoader_ = std::move(loader);
}

void ZDRImageViewController::setFrame(const CGRect& frame) { view()->setFrame(frame); }

void ZDRImageViewController::hide() {
    SC_ASSERT_MAIN_THREAD();
    if (presentingViewController()) {
        dismissViewController(true);
        return;
    }
    // Shown as a plain view over a list (a configured scroller puts it there): nothing would dismiss it, so the
    // close button hides the view, which the scroller shows again on its next toggle.
    if (isViewLoaded()) view()->setHidden(true);
}

// Each page fills a slot as wide as the pager, so with a pager 320 wide page 2 starts at x = 640.
// The pages themselves are placed by tilePages as the pager reports its scrolling.
void ZDRImageViewController::changePage() {
    SC_ASSERT_MAIN_THREAD();
    if (!outerScrollView_ || !pageControl_) return;
    CGRect f = outerScrollView_->frame();
    outerScrollView_->scrollRectToVisible(
        CGRectMake(f.size.width * double(pageControl_->currentPage()), 0, f.size.width, f.size.height), true);
}

void ZDRImageViewController::loadView() {
    UIViewController::loadView();
    auto root = view();
    config::ConfigLook look;
    CGRect b = root->bounds();

    outerScrollView_ = std::make_shared<UIScrollView>(b);
    pagerEvents_ = std::make_shared<PagerEvents>(*this);
    outerScrollView_->setDelegate(pagerEvents_);
    outerScrollView_->setAutoresizesSubviews(true);
    outerScrollView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth |
                                          platform::UIViewAutoresizingFlexibleHeight);
    outerScrollView_->setShowsHorizontalScrollIndicator(false);
    outerScrollView_->setShowsVerticalScrollIndicator(false);
    outerScrollView_->setPagingEnabled(true);
    // The shop's own ground for pictures, else its screens' ground, else black as a picture viewer has: never
    // the loud colour that marks a colour the configuration lacks.
    auto background = look.color(config::kScopeShop, "imageDetailBackgroundColor");
    if (!background) background = look.color(config::kScopeShop, "appBackgroundColor");
    if (!background) background = platform::UIColor::blackColor();
    outerScrollView_->setBackgroundColor(background);
    // Weighs the ground's brightness to choose a legible text colour. White gives 1 and takes dark
    // grey text; pure red gives 0.299 and takes light grey. A colour that cannot be split into
    // components counts as dark.
    double red = 0, green = 0, blue = 0, alpha = 1;
    const bool light = background->getRed(&red, &green, &blue, &alpha) && 0.299 * red + 0.587 * green + 0.114 * blue > 0.5;
    messageColor_ = light ? platform::UIColor::darkGrayColor() : platform::UIColor::lightGrayColor();
    root->addSubview(outerScrollView_);

    pageControl_ = std::make_shared<platform::UIPageControl>(
        CGRectMake(0, b.size.height - kImageViewerPageControlHeight, b.size.width, kImageViewerPageControlHeight));
    pageControl_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth |
                                      platform::UIViewAutoresizingFlexibleTopMargin);
    pageControl_->setHidesForSinglePage(true);
    pageControl_->setBackgroundColor(look.colorOrDefault(config::kScopeShop, "textColor"));
    pageControl_->setHidden(false);
    // The viewer owns the page control, so the handler holds the viewer weakly; a strong capture
    // would keep both alive for good.
    std::weak_ptr<ZDRImageViewController> weakSelf = std::dynamic_pointer_cast<ZDRImageViewController>(shared_from_this());
    pageControl_->valueChangedHandler = [weakSelf](platform::UIPageControl&) {
        if (auto self = weakSelf.lock()) self->changePage();
    };
    root->addSubview(pageControl_);

    // Pages left from an earlier load belong to the old pager. Were they kept as visible,
    // tilePages would take their indices for shown and leave the new pager without them.
    recycledPages_.clear();
    visiblePages_.clear();
    // Added last, so that the button lies above the pager and can be touched.
    closeButton_ = makeCloseButton();
    root->addSubview(closeButton_);
}

std::shared_ptr<platform::UIButton> ZDRImageViewController::makeCloseButton() {
    std::shared_ptr<platform::UIButton> button;
    if (auto icon = config::ConfigLook().image(config::kScopeShop, "minifierIconName")) {
        button = platform::UIButton::buttonWithType(platform::UIButtonType::Custom);
        button->setImage(icon->resizedImage({40, 40}, platform::CGInterpolationQuality::High), platform::UIControlStateNormal);
        button->setContentMode(platform::UIViewContentMode::ScaleAspectFit);
        button->setFrame(CGRectMake(5, 5, 40, 40));
    } else {
        // Without a configured icon the system's info button keeps its own size and only moves to
        // the same corner.
        button = platform::UIButton::buttonWithType(platform::UIButtonType::InfoDark);
        CGRect f = button->frame();
        button->setFrame(CGRectMake(5, 5, f.size.width, f.size.height));
    }
    // Named as the zoomed picture's close button is: the shop's icon alone tells nothing to those who cannot see it.
    button->setAccessibilityLabel("close");
    std::weak_ptr<ZDRImageViewController> weakSelf = std::dynamic_pointer_cast<ZDRImageViewController>(shared_from_this());
    button->addTarget(this, [weakSelf](platform::UIControl&, const platform::UIEvent*) {
        if (auto self = weakSelf.lock()) self->hide();
    }, platform::UIControlEventTouchUpInside);
    return button;
}

void ZDRImageViewController::viewWillAppear(bool animated) {
    if (hideNavBar_) {
        if (auto nav = navigationController()) nav->setNavigationBarHidden(true, animated);
        if (outerScrollView_) outerScrollView_->setContentSize(contentSizeForPagingScrollView());
        // tilePages leaves a page alone while its index is shown, so pages kept from an earlier
        // appearance have to be re-framed here.
        for (const auto& page : visiblePages_) reframePage(page);
    }
    UIViewController::viewWillAppear(animated);
    // The order matters: the pager first takes the whole view, updateScrollViewSize then cuts off
    // the page control's strip, and tilePages comes last because it works from the pager's final
    // bounds.
    outerScrollView_->setFrame(view()->bounds());
    outerScrollView_->setContentSize(contentSizeForPagingScrollView());
    updateScrollViewSize();
    tilePages();
}

void ZDRImageViewController::viewWillDisappear(bool animated) {
    if (hideNavBar_)
        if (auto nav = navigationController()) nav->setNavigationBarHidden(false, animated);
    UIViewController::viewWillDisappear(animated);
}

// The loader is kept, so pages built after the next loadView ask the same loader for their
// pictures.
void ZDRImageViewController::viewDidUnload() {
    outerScrollView_.reset();
    pageControl_.reset();
    recycledPages_.clear();
    visiblePages_.clear();
    UIViewController::viewDidUnload();
}

// Fewer than two pictures need no page control, and the pager takes the whole view. Otherwise its
// strip is left free: a view 480 high gives a pager 444 high.
void ZDRImageViewController::updateScrollViewSize() {
    SC_ASSERT_MAIN_THREAD();
    if (!outerScrollView_ || !pageControl_) return;
    CGRect b = view()->bounds();
    if (imageIds_.size() < 2) {
        outerScrollView_->setFrame(b);
        pageControl_->setHidden(true);
    } else {
        outerScrollView_->setFrame(CGRectMake(b.origin.x, b.origin.y, b.size.width, b.size.height - kImageViewerPageControlHeight));
        pageControl_->setHidden(false);
    }
}

// The slot is as wide as the pager and the page is inset by the border on all sides. With a pager
// of 320 by 444, page 2 gets x = 645, y = 5, width 310 and height 434, and neighbouring pages
// stand 10 points apart.
CGRect ZDRImageViewController::frameForPageAtIndex(uint32_t index) const {
    SC_ASSERT_MAIN_THREAD();
    CGSize b = outerScrollView_ ? outerScrollView_->bounds().size : CGSize{};
    return CGRectMake(b.width * double(index) + kImageViewerPageBorder, kImageViewerPageBorder, b.width - 2 * kImageViewerPageBorder,
                      b.height - 2 * kImageViewerPageBorder);
}

// One slot for each picture: three pictures in a pager 320 wide make 960. An empty list gives a
// width of 0, although tilePages still places one page for the message.
CGSize ZDRImageViewController::contentSizeForPagingScrollView() const {
    SC_ASSERT_MAIN_THREAD();
    CGSize b = outerScrollView_ ? outerScrollView_->bounds().size : CGSize{};
    return {b.width * double(imageIds_.size()), b.height};
}

CGRect ZDRImageViewController::frameForPagingScrollView() {
    const double border = kImageViewerPageBorder;
    return platform::CGRectInset(platform::UIScreen::mainScreen()->bounds(), -border, -border);
}

// Which page comes out is arbitrary, since the set is ordered by pointer. The page still has its
// former index and picture until configurePage gives it new ones; null tells the caller to make a
// page.
std::shared_ptr<ImageScrollView> ZDRImageViewController::dequeueRecycledPage() {
    SC_ASSERT_MAIN_THREAD();
    if (recycledPages_.empty()) return nullptr;
    auto page = *recycledPages_.begin();
    recycledPages_.erase(recycledPages_.begin());
    return page;
}

std::shared_ptr<ImageScrollView> ZDRImageViewController::pageForIndex(uint32_t index) const {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& page : visiblePages_)
        if (page->index() == index) return page;
    return nullptr;
}

// Runs before the page joins the visible set, so a report the loader makes meanwhile does not find
// it by index. For that reason the picture and the failure status are both asked of the loader
// directly.
void ZDRImageViewController::configurePage(const std::shared_ptr<ImageScrollView>& page, uint32_t index) {
    SC_ASSERT_MAIN_THREAD();
    page->setIndex(index);
    page->setFrame(frameForPageAtIndex(index));
    if (index >= imageIds_.size()) {
        showUnavailable(page);  // an empty list still shows one page
        return;
    }
    auto loader = imageLoader();
    // Set before the failure check, because showUnavailable looks at the picture the page now has.
    page->setImage(loader->imageAtIndex(index));
    if (loader->statusAtIndex(index) == AsyncImageLoader::kFailed) showUnavailable(page);
}

void ZDRImageViewController::showUnavailable(const std::shared_ptr<ImageScrollView>& page) {
    SC_ASSERT_MAIN_THREAD();
    if (page->imageView()->image()) return;
    page->showMessage(ZDRLocalization::sharedLocalization().localizedStringForKey("photo_unavailable"), messageColor_);
}

// Works out which slots the pager's bounds touch, frees the pages outside them and fills the gaps.
// Calling it again without scrolling changes no page. A pager without width is left alone, as the
// width is the divisor.
void ZDRImageViewController::tilePages() {
    SC_ASSERT_MAIN_THREAD();
    if (!outerScrollView_) return;
    CGRect visible = outerScrollView_->bounds();
    double w = visible.size.width;
    if (w <= 0) return;
    long first = static_cast<long>(std::floor(platform::CGRectGetMinX(visible) / w));
    // The right edge counts one point less, so that a page at rest does not pull in its neighbour.
    // With width 320 and x = 320 the edge is 640, and 639 / 320 gives page 1 alone; at x = 330
    // pages 1 and 2 are both needed.
    long last = static_cast<long>(std::floor((platform::CGRectGetMaxX(visible) - 1) / w));
    first = std::max(0L, first);
    long count = static_cast<long>(imageIds_.size());
    // Pulling past the last page must not create another. An empty list is not clamped, so that
    // page 0 still appears and carries the message.
    if (count > 0 && last >= count) last = count - 1;

    for (const auto& page : visiblePages_) {
        long index = static_cast<long>(page->index());
        if (index < first || index > last) {
            recycledPages_.insert(page);
            page->removeFromSuperview();
        }
    }
    // Done after the loop, since erasing from the visible set while walking it would invalidate
    // the iterator.
    for (const auto& page : recycledPages_) visiblePages_.erase(page);

    for (long index = first; index <= last; ++index) {
        if (isDisplayingPageForIndex(uint32_t(index))) continue;
        auto page = dequeueRecycledPage();
        if (!page) page = std::make_shared<ImageScrollView>();
        configurePage(page, uint32_t(index));
        outerScrollView_->addSubview(page);
        visiblePages_.insert(page);
    }
    if (pageControl_) {
        pageControl_->setNumberOfPages(count);
        // The leftmost visible page counts as current, so on a swipe from page 0 to page 1 the
        // control changes only once page 0 has left the view.
        pageControl_->setCurrentPage(first);
    }
}

// A picture for a page out of sight is dropped here; configurePage fetches it from the loader when
// that index comes into view.
void ZDRImageViewController::didLoadImage(const platform::UIImagePtr& image, uint32_t, size_t index, AsyncImageLoader&) {
    if (auto page = pageForIndex(uint32_t(index))) page->setImage(image);
}

void ZDRImageViewController::didFailLoadImage(uint32_t, const platform::ErrorPtr&, size_t index, AsyncImageLoader&) {
    // Heard on the main thread; a page being configured is not visible yet and asks the loader's status itself.
    if (auto page = pageForIndex(uint32_t(index))) showUnavailable(page);
}

// Must run while the pager still has its old bounds. At x = 480 and width 320 it records page 1
// and the fraction 0.5; a pager pulled to x = -32 gives page 0 and -0.1.
void ZDRImageViewController::willRotateToInterfaceOrientation(platform::UIInterfaceOrientation, double) {
    firstVisiblePageIndexBeforeRotation_ = 0;
    percentScrolledIntoFirstVisiblePage_ = 0;
    if (!outerScrollView_) return;
    double w = outerScrollView_->bounds().size.width;
    if (w <= 0) return;
    double x = outerScrollView_->contentOffset().x;
    if (x >= 0) {
        firstVisiblePageIndexBeforeRotation_ = static_cast<long>(std::floor(x / w));
        percentScrolledIntoFirstVisiblePage_ = (x - w * double(firstVisiblePageIndexBeforeRotation_)) / w;
    } else {
        firstVisiblePageIndexBeforeRotation_ = 0;
        percentScrolledIntoFirstVisiblePage_ = x / w;
    }
}

// Centre and scale are read before the frame changes, since they describe the old bounds. The zoom
// limits are then renewed for the new bounds before the old view of the picture is restored.
void ZDRImageViewController::reframePage(const std::shared_ptr<ImageScrollView>& page) {
    CGPoint center = page->pointToCenterAfterRotation();
    double scale = page->scaleToRestoreAfterRotation();
    page->setFrame(frameForPageAtIndex(page->index()));
    page->setMaxMinZoomScalesForCurrentBounds();
    page->restoreCenterPoint(center, scale);
}

// The content size is widened first, so that the restored offset lies within it. Page 1 and
// fraction 0.5 at a new width of 480 give 240 + 480 = 720.
void ZDRImageViewController::willAnimateRotationToInterfaceOrientation(platform::UIInterfaceOrientation, double) {
    if (!outerScrollView_) return;
    outerScrollView_->setContentSize(contentSizeForPagingScrollView());
    for (const auto& page : visiblePages_) reframePage(page);
    double w = outerScrollView_->bounds().size.width;
    outerScrollView_->setContentOffset(
        {w * percentScrolledIntoFirstVisiblePage_ + w * double(firstVisiblePageIndexBeforeRotation_), 0});
}

void ZDRImageViewController::togglePageControl(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (!pageControl_) return;
    if (pageControl_->isHidden()) fadeInPageControl();
    else fadeOutPageControl(animated);
}

void ZDRImageViewController::fadeInPageControl() {
    SC_ASSERT_MAIN_THREAD();
    if (!pageControl_ || pageControl_->numberOfPages() <= 1) return;
    // Made transparent before it is shown, so that it does not flash at full strength ahead of the
    // fade.
    pageControl_->setAlpha(0);
    pageControl_->setHidden(false);
    UIView::beginAnimations("hidePageControl");
    pageControl_->setAlpha(1);
    UIView::commitAnimations();
}

void ZDRImageViewController::fadeOutPageControl(bool quick) {
    SC_ASSERT_MAIN_THREAD();
    if (!pageControl_ || pageControl_->isHidden()) return;
    pageControl_->setAlpha(1);
    UIView::beginAnimations("hidePageControl");
    // A quick fade keeps the animation's default duration; the slow one takes a second.
    if (!quick) UIView::setAnimationDuration(1);
    // The control is hidden only once the fade has ended, and the weak reference lets it go away
    // in the meantime.
    std::weak_ptr<platform::UIPageControl> control = pageControl_;
    UIView::setAnimationDidStopHandler([control](const std::string&, bool, void*) {
        if (auto c = control.lock()) c->setHidden(true);
    });
    pageControl_->setAlpha(0);
    UIView::commitAnimations();
}
