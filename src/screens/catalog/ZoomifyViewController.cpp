/*
 * Shows one zoomable image, first finding its address when the opener gave none. viewDidLoad
 * either starts the tiled view at once or asks for the article's detail; that answer returns
 * through the main loop, fills in the base URL and joins the same loadImage path. The tiled view
 * then reports back through the delegate methods, which drive the indicator and the bottom line.
 * The pending answer object doubles as the sign that an answer is still wanted: while it is empty,
 * a late one is dropped.
 */
#include "screens/catalog/ZoomifyViewController.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRLocalization.h"
#include "model/ModelServices.h"
#include "model/RArticleDetail.h"
#include "model/ResourceAccess.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "toolkit/ZDRImageAdditions.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectMake;

namespace {
// The button is larger than its 36 point icon, so touches slightly beside the drawing still count.
constexpr double kCloseButtonSide = 50;
constexpr double kCloseButtonMargin = 15;
constexpr double kCloseIconSide = 36;
constexpr double kHelpHeight = 40;
constexpr double kHelpInset = 5;
}  // namespace

// Receives the article detail that names the image, for a screen opened by its URL alone; moves the answer to
// the main loop, to the screen if it is still there.
class ZoomifyViewController::DetailAnswer : public ArticleDetailReceiver {
public:
    // The screen owns this receiver, so a strong pointer back would keep both alive forever.
    explicit DetailAnswer(std::weak_ptr<ZoomifyViewController> screen) : screen_(std::move(screen)) {}
    void setArticleDetail(const RecordPtr<RArticleDetail>& detail, uint32_t, bool hasFollowUp) override {
        // An answer with another to follow is passed over; detailAnswer_ stays set, so the later
        // one is still accepted.
        if (hasFollowUp) return;
        // No detail, or one without tiling URLs, gives an empty base, which loadImage treats as an
        // image without an address.
        std::string base = detail && !detail->imageTilingURLs().empty() ? detail->imageTilingURLs().front() : "";
        platform::MainLoop::post([screen = screen_, base] {
            auto self = screen.lock();
            // Tested on the main loop, because the screen may have gone or unloaded its view
            // between the post and this moment.
            if (!self || !self->detailAnswer_) return;
            // This may destroy the receiver itself; the closure goes on safely because it holds
            // its own copies and not the receiver.
            self->detailAnswer_.reset();
            self->baseURLString_ = base;
            self->loadImage();
        });
    }
    void loadArticleDetailError(const platform::ErrorPtr& error, uint32_t) override {
        platform::MainLoop::post([screen = screen_, error] {
            auto self = screen.lock();
            if (!self || !self->detailAnswer_) return;
            self->detailAnswer_.reset();
            // A failed detail request takes the same path as failed image properties, so the user
            // sees one message for both. The method needs a tiled view to refer to, hence the
            // test.
            if (self->shopTiledView_) self->endedLoadingPropertiesWithError(*self->shopTiledView_, self->cacheName_, error);
        });
    }

private:
    std::weak_ptr<ZoomifyViewController> screen_;
};

std::optional<uint32_t> ZoomifyViewController::articleIdOfCacheName(const std::string& cacheName) {
    // Without a "_" the whole name is taken as the id, since substr with npos runs to the end.
    size_t end = cacheName.find('_');
    std::string hex = cacheName.substr(0, end);
    // Eight hex digits are the most a uint32_t holds. Testing length and digits first keeps stoul
    // from throwing, and refuses the signs, spaces and "0x" it would accept. "1f_0" gives 31; "_0"
    // and "xyz_1" give none.
    if (hex.empty() || hex.size() > 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return uint32_t(std::stoul(hex, nullptr, 16));
}

void ZoomifyViewController::initWithCacheName(const std::string& cacheName, const platform::NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    cacheName_ = cacheName;
    // Without this value the base stays empty, which viewDidLoad takes as the order to ask for the
    // article's detail.
    auto base = query.find("zoomifyBaseURLString");
    if (base != query.end()) baseURLString_ = base->second.toString();
}

bool ZoomifyViewController::initWithNavigatorSelector(const std::string& selector,
                                                      const std::vector<std::string>& arguments,
                                                      const platform::NavigatorQuery& query) {
    // Refused before anything is stored, so a wrong selector leaves the screen unchanged.
    if (selector != "initWithCacheName:query:" || arguments.empty()) return false;
    initWithCacheName(arguments.front(), query);
    return true;
}

void ZoomifyViewController::loadView() {
    CGRect b = platform::UIScreen::mainScreen()->bounds();
    // The screen's bounds are taken as upright, so the sides are exchanged in landscape: 320 by
    // 480 becomes 480 by 320.
    if (platform::UIInterfaceOrientationIsLandscape(interfaceOrientation())) std::swap(b.size.width, b.size.height);
    auto root = std::make_shared<platform::UIView>(b);
    root->setBackgroundColor(platform::UIColor::whiteColor());
    root->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    root->setAutoresizesSubviews(true);
    setView(root);
    CGRect bounds = root->bounds();

    shopTiledView_ = std::make_shared<ShopTiledView>(bounds);
    shopTiledView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth |
                                        platform::UIViewAutoresizingFlexibleHeight);
    // shared_from_this needs the controller to be held by a shared_ptr before its view is loaded.
    shopTiledView_->setDelegate(std::dynamic_pointer_cast<ShopTiledViewDelegate>(shared_from_this()));
    shopTiledView_->setResourceAccess(access_);
    shopTiledView_->setStore(services().store());

    loadingIndicator_ = std::make_shared<platform::UIActivityIndicatorView>(platform::UIActivityIndicatorViewStyle::Gray);
    loadingIndicator_->setCenter({platform::CGRectGetMidX(bounds), platform::CGRectGetMidY(bounds)});
    // Stopping it is enough to make it disappear, so the delegate methods never hide it
    // themselves.
    loadingIndicator_->setHidesWhenStopped(true);

    // On a root 320 wide the left edge lies at 320 - 15 - 50 = 255. The flexible left margin keeps
    // the distance to the right edge when the width changes.
    closeButton_ = std::make_shared<ZDRIconButton>(
        CGRectMake(platform::CGRectGetMaxX(bounds) - kCloseButtonMargin - kCloseButtonSide, kCloseButtonMargin,
                   kCloseButtonSide, kCloseButtonSide));
    closeButton_->setImage(ZDRAdditions::imageForPDF("icon_close.pdf", {kCloseIconSide, kCloseIconSide}));
    closeButton_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin);
    closeButton_->setShadowRadius(3);
    closeButton_->setShadowColor(platform::UIColor::whiteColor());
    closeButton_->setAccessibilityLabel("close");
    // The screen holds the button and the button holds this action, so a strong capture would
    // close a cycle.
    std::weak_ptr<ZoomifyViewController> weak = std::static_pointer_cast<ZoomifyViewController>(shared_from_this());
    closeButton_->addTarget(this, [weak](platform::UIControl&, const platform::UIEvent*) {
        if (auto self = weak.lock()) self->closeButtonTapped();
    }, platform::UIControlEventTouchUpInside);

    // A strip 40 high at the bottom edge, drawn in by 5 on each side: on a 320 by 480 root it
    // starts at (5, 445) and measures 310 by 30.
    CGRect help = platform::CGRectInset(
        CGRectMake(bounds.origin.x, platform::CGRectGetMaxY(bounds) - kHelpHeight, bounds.size.width, kHelpHeight),
        kHelpInset, kHelpInset);
    helpLabel_ = std::make_shared<platform::UILabel>(help);
    helpLabel_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleTopMargin);
    helpLabel_->setFont(platform::UIFont::systemFontOfSize(12));
    helpLabel_->setTextColor(platform::UIColor::blackColor());
    helpLabel_->setBackgroundColor(platform::UIColor::clearColor());
    helpLabel_->setOpaque(false);
    helpLabel_->setTextAlignment(platform::NSTextAlignment::Center);
    helpLabel_->setNumberOfLines(1);
    helpLabel_->setAdjustsFontSizeToFitWidth(true);
    helpLabel_->setText(ZDRLocalization::sharedLocalization().localizedStringForKey("zoomify_use_of_fingers"));

    // Later subviews lie above earlier ones: the image goes in first so that it covers neither the
    // indicator, the button nor the help line.
    root->addSubview(shopTiledView_);
    root->addSubview(loadingIndicator_);
    root->addSubview(closeButton_);
    root->addSubview(helpLabel_);
}

void ZoomifyViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
    if (!baseURLString_.empty()) return loadImage();
    // Opened by the URL alone: the article's detail names the image.
    auto id = articleIdOfCacheName(cacheName_);
    // The access set on this screen wins; the store's is only the fallback.
    std::shared_ptr<ResourceAccess> ra = access_;
    if (!ra)
        if (auto store = services().store()) ra = store->ra();
    // With no id or nobody to ask, loadImage is still called: its empty-address branch logs the
    // case.
    if (!id || !ra) return loadImage();
    // Started by hand, because the tiled view has nothing to load yet and so cannot report a
    // beginning.
    loadingIndicator_->startAnimating();
    // Stored before the request goes out, since an answer that finds this member empty is
    // discarded.
    detailAnswer_ = std::make_shared<DetailAnswer>(std::static_pointer_cast<ZoomifyViewController>(shared_from_this()));
    ra->loadArticleDetail(ZDRIdent32::make(*id), detailAnswer_);
}

void ZoomifyViewController::loadImage() {
    // The view may not be loaded, and the image has nowhere to go without it.
    if (!shopTiledView_) return;
    if (baseURLString_.empty()) {
        // No image to show: the screen stays, with its close button.
        platform::log::write(platform::LogLevel::Warning, "the zoomed image " + cacheName_ + " has no address");
        // Ends the turning that viewDidLoad began for the detail request.
        loadingIndicator_->stopAnimating();
        return;
    }
    shopTiledView_->loadTiledImage(cacheName_, baseURLString_);
}

void ZoomifyViewController::viewDidAppear(bool animated) {
    ScreenViewController::viewDidAppear(animated);
    // Fits the image to the bounds the view has now, which may differ from those loadView derived
    // from the screen.
    if (shopTiledView_) shopTiledView_->adjustToBounds();
}

void ZoomifyViewController::viewDidUnload() {
    // Withdraws the wish for a detail: an answer already posted to the main loop finds the member
    // empty and does nothing.
    detailAnswer_.reset();
    // Leaving the superview cancels a load still under way.
    if (shopTiledView_) shopTiledView_->removeFromSuperview();
    shopTiledView_.reset();
    loadingIndicator_.reset();
    closeButton_.reset();
    helpLabel_.reset();
    UIViewController::viewDidUnload();
}

void ZoomifyViewController::willAnimateRotationToInterfaceOrientation(platform::UIInterfaceOrientation to,
                                                                      double duration) {
    UIViewController::willAnimateRotationToInterfaceOrientation(to, duration);
    if (shopTiledView_) shopTiledView_->adjustToBounds();
}

void ZoomifyViewController::closeButtonTapped() { dismissViewController(true); }

void ZoomifyViewController::beginsLoadingProperties(ShopTiledView&, const std::string&) {
    // The delegate methods test the subviews because viewDidUnload empties these members.
    if (loadingIndicator_) loadingIndicator_->startAnimating();
}

void ZoomifyViewController::endedLoadingProperties(ShopTiledView&, const std::string&) {
    if (loadingIndicator_) loadingIndicator_->stopAnimating();
}

// Called by the tiled view and also by DetailAnswer, so the failure may come before any image load
// was started. A null error is logged as "no reason".
void ZoomifyViewController::endedLoadingPropertiesWithError(ShopTiledView&, const std::string& identifier,
                                                            const platform::ErrorPtr& error) {
    platform::log::write(platform::LogLevel::Warning, "the zoomed image " + identifier + " did not load: " +
                                                          (error ? error->description() : std::string("no reason")));
    if (loadingIndicator_) loadingIndicator_->stopAnimating();
    if (helpLabel_)
        helpLabel_->setText(ZDRLocalization::sharedLocalization().localizedStringForKey("zoomify_picture_unavailable"));
}

void ZoomifyViewController::missingTilesChanged(ShopTiledView&, bool missing) {
    if (!helpLabel_) return;
    // The text depends on the flag alone: false puts the usage help back, whatever the line said
    // before.
    helpLabel_->setText(ZDRLocalization::sharedLocalization().localizedStringForKey(
        missing ? "zoomify_parts_missing" : "zoomify_use_of_fingers"));
}
