#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <vector>
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"
#include "toolkit/AsyncImageLoader.h"
#include "toolkit/ImageScrollView.h"

class ResourceAccess;

// Catalogue images one per page, swiped sideways, each page zoomable, with a page control under the pages (for
// two images or more) and a close button in the top left corner. Opened by the application URL "image/detail"
// (query "imageIds", an array of image ids, and "hideBar", which hides the navigation bar while it is shown), or
// placed by the configured image scroller over a view.
//
// Pages are `ImageScrollView`s, tiled as the pager scrolls: pages out of sight go to a recycled set and come back
// for other indices. The images come through an image loader (resource 7, the images) made at the first page's
// configuration, which asks for every image at the viewer's size in pixels (its size in points times the
// screen's scale, once). Rotation keeps the first visible page and the fraction scrolled into it, and each page
// its centre point and zoom. A page whose picture cannot be shown (its id is missing, its load failed, its
// record holds no readable picture, or the list is empty) says "photo_unavailable" in its middle rather than
// leaving the user a blank screen; a picture already shown stays when only its better version fails.
//
// Threads: the loader reports on the main thread; page sets, pager and pages are touched there only.
class ZDRImageViewController : public platform::UIViewController, public AsyncImageLoaderDelegate {
public:
    ZDRImageViewController() = default;
    ~ZDRImageViewController() override;

    // Keys "imageIds" (array of numbers) and "hideBar" (anything answering a boolean); the URL is not used.
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    const std::vector<uint32_t>& imageIds() const { return imageIds_; }
    // Keeps the list when it differs from the current one. A loader made already keeps the ids it was made with.
    void setImageIds(const std::vector<uint32_t>& ids);
    size_t imageCount() const { return imageIds_.size(); }
    bool hideNavBar() const { return hideNavBar_; }
    void setHideNavBar(bool hide) { hideNavBar_ = hide; }

    // Made on first use; starts loading every image at once.
    std::shared_ptr<AsyncImageLoader> imageLoader();
    void setImageLoader(std::shared_ptr<AsyncImageLoader> loader);
    // Where the loader asks for images; none: the application's resource access.
    void setResourceAccess(std::shared_ptr<ResourceAccess> access) { resourceAccess_ = std::move(access); }
    // The size arguments of the image requests: the view's size in points, which the argument builder turns
    // into pixels by the screen scale.
    ZDRIdentArgs imageSizeArguments();

    // Frames the controller's view (the configured scroller places it so).
    void setFrame(const platform::CGRect& frame);
    // The close button's action: dismisses the viewer, animated; a viewer that was not presented hides its view.
    void hide();
    // The page control's action: scrolls the pager to the page control's page, animated.
    void changePage();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }
    void willRotateToInterfaceOrientation(platform::UIInterfaceOrientation to, double duration) override;
    void willAnimateRotationToInterfaceOrientation(platform::UIInterfaceOrientation to, double duration) override;

    // Tiling.
    void tilePages();
    std::shared_ptr<ImageScrollView> dequeueRecycledPage();
    std::shared_ptr<ImageScrollView> pageForIndex(uint32_t index) const;
    bool isDisplayingPageForIndex(uint32_t index) const { return pageForIndex(index) != nullptr; }
    void configurePage(const std::shared_ptr<ImageScrollView>& page, uint32_t index);
    platform::CGRect frameForPageAtIndex(uint32_t index) const;
    platform::CGSize contentSizeForPagingScrollView() const;
    // The main screen's bounds widened by 5 points on each side (the pages' border), for a pager laid over
    // the whole screen; the viewer's own pager takes its view's bounds.
    static platform::CGRect frameForPagingScrollView();
    void updateScrollViewSize();

    // Fading of the page control (nothing in the system triggers it).
    void togglePageControl(bool animated);
    void fadeInPageControl();
    void fadeOutPageControl(bool quick);

    const std::shared_ptr<platform::UIScrollView>& pager() const { return outerScrollView_; }
    const std::shared_ptr<platform::UIPageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<platform::UIButton>& closeButtonView() const { return closeButton_; }
    const std::set<std::shared_ptr<ImageScrollView>>& visiblePages() const { return visiblePages_; }
    const std::set<std::shared_ptr<ImageScrollView>>& recycledPages() const { return recycledPages_; }

    // Loader delegate.
    void didLoadImage(const platform::UIImagePtr& image, uint32_t id, size_t index, AsyncImageLoader&) override;
    void didFailLoadImage(uint32_t id, const platform::ErrorPtr& error, size_t index, AsyncImageLoader&) override;

    std::string className() const override { return "ZDRImageViewController"; }

private:
    class PagerEvents;
    std::shared_ptr<platform::UIButton> makeCloseButton();
    // Steps of the rotation that re-frame one page and restore its centre and zoom.
    void reframePage(const std::shared_ptr<ImageScrollView>& page);
    // The page says its picture cannot be shown, unless it shows one.
    void showUnavailable(const std::shared_ptr<ImageScrollView>& page);

    bool hideNavBar_ = false;
    std::shared_ptr<AsyncImageLoader> imageLoader_;
    std::shared_ptr<ResourceAccess> resourceAccess_;
    std::vector<uint32_t> imageIds_;
    std::shared_ptr<platform::UIScrollView> outerScrollView_;
    std::set<std::shared_ptr<ImageScrollView>> recycledPages_;
    std::set<std::shared_ptr<ImageScrollView>> visiblePages_;
    std::shared_ptr<platform::UIPageControl> pageControl_;
    std::shared_ptr<platform::UIButton> closeButton_;
    // Legible on the pager's ground: light on a dark one, dark on a light one.
    platform::UIColorPtr messageColor_;
    long firstVisiblePageIndexBeforeRotation_ = 0;
    double percentScrolledIntoFirstVisiblePage_ = 0;
    // The pager's delegate: tiles on every scroll.
    std::shared_ptr<PagerEvents> pagerEvents_;
};
