#include "shell/SyncViewController.h"
#include <algorithm>
#include "config/BackgroundView.h"
#include "config/ProjectManager.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "model/SyncNotifications.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/UserDefaults.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "shell/LastSyncRun.h"
#include "shell/SyncFlow.h"
#include "shell/TabIcons.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRButton.h"
#include "toolkit/ZDRImageAdditions.h"
#include "toolkit/ZDRProgressView.h"
#include "toolkit/ZDRSplashScreen.h"
#include "webservice/LoaderHost.h"
#include "webservice/SyncRequestLoader.h"

using namespace platform;


namespace {
constexpr double kMaxSyncLabelHeight = 70;
bool isPhone() { return !ScreenLook::isTablet(); }

// The toolbar under the sync screen: a label, a fixed space and the progress bar, which takes the width the
// toolbar leaves beside the label (its width less 30 and the label's) whenever the toolbar lays out, so it
// follows the view's width however wide the view was when it was built.
class ProgressToolbar : public UIToolbar {
public:
    using UIToolbar::UIToolbar;
    void setProgress(std::shared_ptr<UIView> progress, std::shared_ptr<UIView> label) {
        progress_ = std::move(progress);
        label_ = std::move(label);
        fitProgress();
    }
    void layoutSubviews() override {
        fitProgress();
        UIToolbar::layoutSubviews();
    }

private:
    void fitProgress() {
        if (!progress_ || !label_) return;
        CGRect frame = progress_->frame();
        frame.size.width = std::max(0.0, bounds().size.width - 30 - label_->frame().size.width);
        progress_->setFrame(frame);
    }
    std::shared_ptr<UIView> progress_, label_;
};
}  // namespace

SyncViewController::SyncViewController() {
    setHidesBottomBarWhenPushed(true);
    prepareMovie();
    setTitle(localized("sync"));
}

SyncViewController::~SyncViewController() = default;

bool SyncViewController::initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>&,
                                                   const NavigatorQuery&) {
    return selector == "initWithType:";
}

uint32_t SyncViewController::syncShopId() const {
    SC_ASSERT_MAIN_THREAD();
    auto flow = SyncFlow::current();
    return flow ? flow->shopId() : kNoShopId;
}

// ---- Movie

void SyncViewController::prepareMovie() {
    auto screen = UIScreen::mainScreen();
    bool large = screen->bounds().size.width > 320 || screen->scale() == 2;
    std::string name = text(large ? "syncVideo" : "syncVideoSmall");
    bool typePresent = false;
    std::string type = text("syncVideoType", &typePresent);
    if (name.empty() || type.empty() || !typePresent) return;
    auto bundle = Bundle::main();
    auto path = bundle ? bundle->pathForResource(name, type) : std::nullopt;
    if (!path) return;
    movie_ = std::make_shared<MoviePlayer>();
    movie_->setContentURL("file://" + *path);
    movieURL_ = movie_->contentURL();
    movieView_ = std::make_shared<UIView>(CGRectZero);
    movieView_->setAutoresizingMask(UIViewAutoresizingNone);
    movieView_->setAccessibilityLabel("movie " + movieURL_);
}

void SyncViewController::moviePlayerMovieAvailable() {
    SC_ASSERT_MAIN_THREAD();
    if (!movie_ || SyncFlowServices::shared()->shopId() == kNoShopId) return;
    movie_->play();
    if (movieView_) movieView_->setHidden(false);
}

// ---- View

double SyncViewController::toolbarHeight() const {
    return isPhone() && UIInterfaceOrientationIsLandscape(interfaceOrientation()) ? 33 : 44;
}

double SyncViewController::textBoxBottomInset() const {
    double bottom = number("syncTextViewBottom");
    return flag("syncToolbarHide") ? bottom : toolbarHeight() + bottom;
}

void SyncViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::loadView();
    view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    observeSync();
    buildShopsLooks();
}

// Everything of the screen that the shop's configuration shapes, but the background (made anew at every
// appearance): the movie, the message box, the progress bar, the toolbar and the cancel buttons.
void SyncViewController::buildShopsLooks() {
    auto root = view();
    CGRect bounds = root->bounds();
    looksOf_ = configurationInForce();

    if (movie_ && movieView_) {
        auto movieBackground = std::make_shared<config::BackgroundView>(movieView_->bounds(), "movie");
        movieView_->addSubview(movieBackground);
        CGRect screen = UIScreen::mainScreen()->bounds();
        screen.origin = {0, -10};
        movieView_->setFrame(screen);
        movieView_->setHidden(true);
        root->addSubview(movieView_);
    }

    if (!flag("customSyncScreen")) {
        double margin = number("syncTextViewBorderLeftRight");
        textViewBg_ = std::make_shared<UIView>(CGRectMake(margin, 0, bounds.size.width - 2 * margin, 0));
        textViewBg_->layer()->setCornerRadius(8);
        textViewBg_->setBackgroundColor(color("navigationTint"));
        textViewBg_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight |
                                         UIViewAutoresizingFlexibleTopMargin);
        textViewBg_->setAlpha(0);
        CGRect box = textViewBg_->frame();
        box.origin.y = bounds.size.height - textBoxBottomInset() - box.size.height;
        textViewBg_->setFrame(box);
        textView_ = std::make_shared<UILabel>(CGRectMake(10, 10, box.size.width - 20, 0));
        textView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        textView_->setBackgroundColor(UIColor::clearColor());
        textView_->setTextColor(color("lightBackground"));
        textView_->setTextAlignment(NSTextAlignment::Center);
        textView_->setFont(font("mainViewFont"));
        textView_->setUserInteractionEnabled(false);
        textView_->setLineBreakMode(NSLineBreakMode::WordWrap);
        textView_->setNumberOfLines(0);
        textViewBg_->addSubview(textView_);
        root->addSubview(textViewBg_);
    }

    bool progressHidden = presentFlag("hideSyncProgress");
    if (!progressHidden) {
        if (flag("customProgressBar")) {
            auto barColour = color("syncProgressBarColor");
            progressView_ = ZDRProgressView::initWithProgressViewStyle(UIProgressViewStyle::Bar, barColour);
            // The shop's bar fills only what is done: a pale track of its colour behind it shows the whole bar,
            // so it is seen at the start and its share can be read.
            if (barColour) progressView_->setBackgroundColor(barColour->colorWithAlphaComponent(barColour->alpha() * 0.25));
            bool heightPresent = false;
            float height = number("syncProgressBarHeight", &heightPresent);
            if (heightPresent) {
                CGRect frame = progressView_->frame();
                frame.size.height = height;
                progressView_->setFrame(frame);
            }
        } else {
            progressView_ = ZDRProgressView::initWithProgressViewStyle(UIProgressViewStyle::Bar, nullptr);
        }
        progressView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    }

    if (flag("syncToolbarHide")) {
        if (progressView_) {
            CGRect frame = progressView_->frame();
            frame.size.width = bounds.size.width - 20;
            frame.origin = {10, bounds.size.height - 20 - frame.size.height};
            progressView_->setFrame(frame);
            root->addSubview(progressView_);
        }
    } else {
        double height = toolbarHeight();
        toolbar_ = std::make_shared<ProgressToolbar>(CGRectMake(0, 0, bounds.size.width, height));
        toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        toolbar_->setTintColor(color("navigationTint"));
        toolbar_->setBarStyle(UIBarStyle::Black);
        auto label = std::make_shared<UILabel>(CGRectZero);
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextColor(UIColor::whiteColor());
        label->setText(localized("progress"));
        label->sizeToFit();
        progressLabel_ = label;
        std::vector<std::shared_ptr<UIBarButtonItem>> items = {
            std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(label)),
            std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FixedSpace)};
        if (progressView_) {
            // In the toolbar the bar is as wide as the toolbar leaves beside the label, at every layout (the
            // toolbar follows the view's width); it does not resize itself with its bar item as well.
            progressView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
            static_cast<ProgressToolbar&>(*toolbar_).setProgress(progressView_, label);
            items.push_back(std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(progressView_)));
        }
        toolbar_->setItems(std::move(items));
        if (!progressHidden) {
            toolbar_->setFrame(CGRectMake(0, bounds.size.height - height, bounds.size.width, height));
            root->addSubview(toolbar_);
        }
    }

    std::weak_ptr<SyncViewController> weak = std::static_pointer_cast<SyncViewController>(selfPtr());
    cancelButton_ = std::make_shared<UIBarButtonItem>(localized("cancel"), UIBarButtonItemStyle::Bordered,
                                                      [weak](UIBarButtonItem&) {
                                                          if (auto self = weak.lock()) self->cancel();
                                                      });
    navigationItem()->setLeftBarButtonItem(nullptr);

    if (flag("syncNavigationbarHide")) {
        // The application's button, sized to its text; the tint it is given becomes the configured bar tint.
        cancelBtn_ = ZDRButton::make(font("mainViewFontBold"), localized("cancel"));
        cancelBtn_->setTintColor(color("navigationTint"));
        cancelBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
        cancelBtn_->addTarget(this, [weak](UIControl&, const UIEvent*) {
            if (auto self = weak.lock()) self->cancel();
        }, UIControlEventTouchUpInside);
        cancelBtn_->setHidden(true);
        syncButtonBottomRight_ = presentFlag("syncCancelBottomRight");
        root->addSubview(cancelBtn_);
    }
}

void SyncViewController::viewDidLoad() {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewDidLoad();
    buildActivityIndicator();
    setTitle(localized("sync"));
}

void SyncViewController::buildActivityIndicator() {
    if (flag("syncNavigationbarHide")) return;
    navigationItem()->setLeftBarButtonItem(nullptr);
    activityView_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    if (presentFlag("syncActivityCenter")) {
        CGRect app = UIScreen::mainScreen()->applicationFrame();
        activityView_->setCenter({app.size.width / 2,
                                  (app.size.height - toolbarHeight()) / 2 - 20 + number("syncActivityCenterOffsetY")});
        view()->addSubview(activityView_);
    } else {
        navigationItem()->setRightBarButtonItem(
            std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(activityView_)));
    }
}

std::optional<std::string> SyncViewController::configurationInForce() {
    auto config = ListShopConfig::get();
    return config ? config->shopConfig() : std::nullopt;
}

// The flow comes back to this screen for a shop chosen after the "list changed" question, whose configuration it
// put in force meanwhile. What the first shop's configuration built goes, and the shop's own is built in its
// place: its colours, fonts, bars and movie, as a screen made for it would show them.
void SyncViewController::wearShopsLooks() {
    if (!isViewLoaded() || configurationInForce() == looksOf_) return;
    if (movie_) movie_->stop();
    for (UIView* part : std::initializer_list<UIView*>{movieView_.get(), textViewBg_.get(), toolbar_.get(), cancelBtn_.get(),
                                                      progressView_.get(), activityView_.get()})
        if (part) part->removeFromSuperview();
    navigationItem()->setLeftBarButtonItem(nullptr);
    navigationItem()->setRightBarButtonItem(nullptr);
    movie_.reset();
    movieURL_.clear();
    movieView_.reset();
    textViewBg_.reset();
    textView_.reset();
    progressView_.reset();
    toolbar_.reset();
    progressLabel_.reset();
    cancelButton_.reset();
    cancelBtn_.reset();
    syncButtonBottomRight_ = false;
    activityView_.reset();
    prepareMovie();
    buildShopsLooks();
    buildActivityIndicator();
}

std::shared_ptr<UIView> SyncViewController::backgroundView() {
    SC_ASSERT_MAIN_THREAD();
    auto root = view();
    bool present = false;
    text("syncBackgroundImage", &present);
    if (present) {
        auto background = std::make_shared<config::BackgroundView>(root->bounds(), backgroundPrefix());
        background->setTag(kBackgroundTag);
        return background;
    }
    // The launch image centred on the screen, below the status bar when asked, on the configured colour.
    CGRect screen = UIScreen::mainScreen()->bounds();
    auto background = std::make_shared<UIView>(screen);
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    background->setBackgroundColor(color("syncBackgroundColor"));
    auto bundle = Bundle::main();
    std::string launchImage = "Default.png";
    if (bundle) {
        const Value& v = bundle->objectForInfoDictionaryKey("UILaunchImageFile");
        if (v.isString()) launchImage = v.toString();
    }
    if (auto image = ZDRAdditions::imageNamedZDR(launchImage)) {
        auto imageView = std::make_shared<UIImageView>(image);
        double top = flag("syncStatusBar") ? UIScreen::kStatusBarHeight : 0;
        CGSize size = image->size();
        imageView->setFrame(CGRectMake((screen.size.width - size.width) / 2,
                                       top + (screen.size.height - top - size.height) / 2, size.width, size.height));
        imageView->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                       UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        background->addSubview(imageView);
    }
    bool splashPresent = false;
    std::string splashImage = text("syncSplashImage", &splashPresent);
    if (splashPresent) {
        splashScreen_ = ZDRSplashScreen::make(background->frame(), UIImage::imageNamed(splashImage),
                                              text("syncSplashText"), localized("catalog_loading_short"));
        splashScreen_->animatedLabel()->setFont(font("syncSplashTextFont"));
        splashScreen_->animatedLabel()->setTextColor(color("syncSplashTextColor"));
        splashScreen_->syncLabel()->setFont(font("syncSplashSubTextFont"));
        splashScreen_->syncLabel()->setTextColor(color("syncSplashSubTextColor"));
        splashScreen_->setUserInteractionEnabled(false);
        background->addSubview(splashScreen_);
    }
    return background;
}

// ---- Appearance

// The flow comes back to this screen for the shop chosen after the "list changed" question, whose language it
// put in force meanwhile: the words the screen was built with are said again in the language in force.
void SyncViewController::sayOwnWords() {
    setTitle(localized("sync"));
    if (progressLabel_ && progressLabel_->text() != localized("progress")) {
        progressLabel_->setText(localized("progress"));
        progressLabel_->sizeToFit();
        if (toolbar_) toolbar_->setNeedsLayout();
    }
    if (cancelButton_) cancelButton_->setTitle(localized("cancel"));
    if (cancelBtn_) cancelBtn_->setTitle(localized("cancel"));
    // The earlier sync's message stays until the new sync's notifications replace it, and for good when that
    // sync cannot start: it is said again in the language in force (and for the login now in force). A box built
    // afresh for another shop's looks shows nothing until then, as before the first sync.
    if (messageType_ && textView_ && !textView_->text().empty()) {
        std::string message = messageForSyncType(*messageType_);
        if (message != textView_->text()) updateTextView(message);
    }
}

void SyncViewController::viewWillAppear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewWillAppear(animated);
    wearShopsLooks();
    sayOwnWords();
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(flag("syncNavigationbarHide"), false);
    if (progressView_) progressView_->setProgress(0);
    // The earlier background (and its splash) go; a new one lies at the back.
    auto root = view();
    for (auto& subview : std::vector<std::shared_ptr<UIView>>(root->subviews()))
        if (subview->tag() == kBackgroundTag) subview->removeFromSuperview();
    auto background = backgroundView();
    background->setFrame(root->bounds());
    background->setTag(kBackgroundTag);
    root->insertSubviewAtIndex(background, 0);
    if (splashScreen_) {
        splashScreen_->reset();
        splashScreen_->animate();
    }
    navigationItem()->setLeftBarButtonItem(nullptr);
    syncState_ = DisplayState::NotStarted;
    updateSyncProgressInfoWithSyncType(kSyncTypeFullLoad);
    if (movie_) platform::MainLoop::post(weak_from_this(), [this] { moviePlayerMovieAvailable(); });
}

// A failed sync of a logged-in user is repeated after a re-login, which sends the remembered user name and
// password with the request context of the shop being synced. That is the shop the login was made for only
// while no other shop is selected (the first start's) or the selected one is synced again; a switch to another
// shop ends the login once its sync is through, unless the shop keeps logins across shops
// ("doNotLogoutAfterShopIdChange"). Otherwise the credentials stay at home: the sync runs once and its own
// failure is told.
bool SyncViewController::loginHoldsForShop(uint32_t shop) {
    const uint32_t selected = SyncFlowServices::shared()->shopId();
    return selected == kNoShopId || selected == shop || flag("doNotLogoutAfterShopIdChange");
}

void SyncViewController::viewDidAppear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewDidAppear(animated);
    if (activityView_) activityView_->startAnimating();
    startSyncRequest();
    UIApplication::shared().setIdleTimerDisabled(true);
}

void SyncViewController::startSyncRequest() {
    auto self = std::dynamic_pointer_cast<webservice::ResponseHandler>(selfPtr());
    const uint32_t shop = syncShopId();
    syncRequestLoader_ = loginHoldsForShop(shop)
                             ? webservice::SyncRequestLoader::wrappedLoaderWithResponseHandler(self, shop)
                             : std::make_shared<webservice::SyncRequestLoader>(self, shop);
    syncRequestLoader_->setSuppressAlertDialog(true);
    syncRequestLoader_->setSuppressGlassPane(true);
    syncRequestLoader_->execute();
}

void SyncViewController::viewWillDisappear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (movieView_) movieView_->removeFromSuperview();
    if (movie_) movie_->stop();
    ScreenViewController::viewWillDisappear(animated);
}

bool SyncViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
    if (!flag("customSyncOrientationSupport")) return true;
    switch (orientation) {
        case UIInterfaceOrientation::Portrait: return flag("syncSupportPortrait");
        case UIInterfaceOrientation::PortraitUpsideDown: return flag("syncSupportPortraitUpsideDown");
        case UIInterfaceOrientation::LandscapeRight: return flag("syncSupportLandscapeRight");
        case UIInterfaceOrientation::LandscapeLeft: return flag("syncSupportLandscapeLeft");
        default: return false;
    }
}

unsigned SyncViewController::supportedInterfaceOrientations() const {
    if (!flag("customSyncOrientationSupport")) return UIInterfaceOrientationMaskAll;
    unsigned mask = 0;
    if (flag("syncSupportLandscapeLeft")) mask |= UIInterfaceOrientationMaskLandscapeLeft;
    if (flag("syncSupportLandscapeRight")) mask |= UIInterfaceOrientationMaskLandscapeRight;
    if (flag("syncSupportPortrait")) mask |= UIInterfaceOrientationMaskPortrait;
    if (flag("syncSupportPortraitUpsideDown")) mask |= UIInterfaceOrientationMaskPortraitUpsideDown;
    return mask;
}

// The message box is measured for the new width, and the in-view cancel button and progress bar are placed
// again: resizing alone would leave the button where it was and widen the bar under it.
void SyncViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    ScreenViewController::didRotateFromInterfaceOrientation(from);
    if (textView_) updateTextView(textView_->text());
    if (syncState_ == DisplayState::Running) {
        placeInViewCancelButton();
        fitInViewProgressBar(shownType_);
    }
}

// ---- Messages and progress

std::string SyncViewController::loadingText() const {
    SC_ASSERT_MAIN_THREAD();
    return localized(SyncFlowServices::shared()->loggedIn() ? "catalog_user_loading" : "catalog_loading");
}

std::string SyncViewController::updatingText() const {
    SC_ASSERT_MAIN_THREAD();
    return localized(SyncFlowServices::shared()->loggedIn() ? "catalog_user_updating" : "catalog_updating");
}

void SyncViewController::updateTextView(const std::string& message) {
    SC_ASSERT_MAIN_THREAD();
    if (!textView_ || !textViewBg_) return;
    // A message is shown as text, whatever it contains: the label draws no markup.
    textView_->setText(message);
    CGRect label = textView_->frame();
    CGRect box = textViewBg_->frame();
    if (!message.empty()) {
        CGSize size = sizeWithFont(message, textView_->font(), CGSizeMake(label.size.width, 100000),
                                   textView_->lineBreakMode());
        label.size.height = std::min(kMaxSyncLabelHeight, size.height);
        textViewBg_->setHidden(false);
        box.size.height = label.size.height + 20;
    } else {
        label.size.height = 0;
        textViewBg_->setHidden(true);
        box.size.height = 0;
    }
    label.origin.y = 10;
    box.origin.y = view()->bounds().size.height - textBoxBottomInset() - box.size.height;
    // The box first: its autoresizing would move the label again.
    textViewBg_->setFrame(box);
    textView_->setFrame(label);
    // A shop's number is the message's own transparency; the box that holds it is shown either way, or the
    // message would stay as unseen as the box is before the first one.
    bool alphaPresent = false;
    float alpha = number("syncToolbarHide", &alphaPresent);
    UIView::beginAnimations("syncBGView");
    UIView::setAnimationDuration(1.0);
    if (alphaPresent) textView_->setAlpha(std::clamp(alpha, 0.0f, 1.0f));
    textViewBg_->setAlpha(1);
    UIView::commitAnimations();
}

void SyncViewController::placeInViewCancelButton() {
    if (!flag("syncToolbarHide") || !cancelBtn_) return;
    CGRect bounds = view()->bounds();
    CGRect button = cancelBtn_->frame();
    if (syncButtonBottomRight_) {
        button.origin.x = bounds.size.width - 10 - button.size.width;
        double centreY = progressView_ ? progressView_->center().y : bounds.size.height - 20;
        button.origin.y = centreY - button.size.height / 2;
    } else {
        button.origin = {5, 7};
    }
    cancelBtn_->setFrame(button);
}

// The bar spans the view; an update's ends 20 points before the cancel button where the two would meet. It
// starts from the whole width each time, so a bar shortened for an earlier width is measured afresh.
void SyncViewController::fitInViewProgressBar(int32_t type) {
    if (!flag("syncToolbarHide") || !progressView_) return;
    if (type != kSyncTypeUpdate && type != kSyncTypeFullLoad) return;
    CGRect bar = progressView_->frame();
    bar.size.width = view()->bounds().size.width - 20;
    progressView_->setFrame(bar);
    if (type == kSyncTypeUpdate && cancelBtn_ && CGRectIntersectsRect(bar, cancelBtn_->frame())) {
        bar.size.width = cancelBtn_->frame().origin.x - 20 - bar.origin.x;
        progressView_->setFrame(bar);
        cancelBtn_->setFrame(CGRectIntegral(cancelBtn_->frame()));
    }
}

void SyncViewController::updateSyncProgressInfoWithSyncType(int32_t type) {
    SC_ASSERT_MAIN_THREAD();
    placeInViewCancelButton();
    UIView::beginAnimations("progressViewUpdate");
    if (type == kSyncTypeUpdate || type == kSyncTypeFullLoad) {
        syncState_ = DisplayState::Running;
        shownType_ = type;
        navigationItem()->setLeftBarButtonItem(type == kSyncTypeUpdate ? cancelButton_ : nullptr);
        fitInViewProgressBar(type);
    }
    bool running = syncState_ == DisplayState::Running;
    if (progressView_) progressView_->setHidden(!running);
    if (cancelBtn_) cancelBtn_->setHidden(!(running && type == kSyncTypeUpdate));
    UIView::commitAnimations();
}

int32_t SyncViewController::syncTypeFromNotification(const Notification& notification) {
    return int32_t(notification.userInfo[SyncNotification::kSyncTypeKey].toInt(-1));
}

float SyncViewController::progressFromNotification(const Notification& notification) {
    return float(notification.userInfo[SyncNotification::kProgressKey].toDouble(0));
}

// ---- Notifications

bool SyncViewController::isOwnSync(const Notification& notification) const {
    uint32_t shop = syncShopId();
    const Value& ids = notification.userInfo[SyncNotification::kDomainIdsKey];
    if (!ids.isArray() || shop == kNoShopId) return false;
    for (const auto& id : ids.array())
        if (id.isNumber() && id.toInt(-1) == int64_t(shop)) return true;
    return false;
}

void SyncViewController::observeSync() {
    if (observingSync_) return;  // a view loaded again keeps the first registrations
    observingSync_ = true;
    // Whose sync it is is decided on the main loop, where the flow's shop lives; "syncDataAvailable" changes
    // nothing here.
    using Handler = void (SyncViewController::*)(const Notification&);
    auto own = [this](Handler handler) {
        return [this, handler](const Notification& notification) {
            if (isOwnSync(notification)) (this->*handler)(notification);
        };
    };
    observe(SyncNotification::kWillSync, nullptr, own(&SyncViewController::willSync));
    observe(SyncNotification::kDoesSync, nullptr, own(&SyncViewController::doesSync));
    observe(SyncNotification::kSyncProgress, nullptr, own(&SyncViewController::syncProgress));
}

std::string SyncViewController::messageForSyncType(int32_t type) const {
    SC_ASSERT_MAIN_THREAD();
    return type == kSyncTypeUpdate ? updatingText() : type == kSyncTypeFullLoad ? loadingText() : std::string();
}

// The announcement speaks of the sync it announces: a first load that fails before it begins (no connection)
// must not be left saying that a catalogue is being updated when there is none yet.
void SyncViewController::willSync(const Notification& notification) {
    int32_t type = syncTypeFromNotification(notification);
    updateSyncProgressInfoWithSyncType(type);
    showMessageForSyncType(type);
}

void SyncViewController::doesSync(const Notification& notification) {
    int32_t type = syncTypeFromNotification(notification);
    updateSyncProgressInfoWithSyncType(type);
    showMessageForSyncType(type);
}

void SyncViewController::showMessageForSyncType(int32_t type) {
    messageType_ = type;
    updateTextView(messageForSyncType(type));
}

void SyncViewController::syncProgress(const Notification& notification) {
    if (progressView_) progressView_->setProgress(progressFromNotification(notification));
}

// ---- End of the sync

void SyncViewController::cancel() {
    SC_ASSERT_MAIN_THREAD();
    if (syncRequestLoader_) syncRequestLoader_->cancel(true);
}

void SyncViewController::finishWithoutIndicator() {
    navigationItem()->setLeftBarButtonItem(nullptr);
    if (activityView_) activityView_->stopAnimating();
    UIApplication::shared().setIdleTimerDisabled(false);
}

namespace {
constexpr const char* kLastSyncRunKey = "lastSyncRun";
}

platform::Date lastSyncRun() { return platform::Date(platform::UserDefaults::standard()->doubleForKey(kLastSyncRunKey)); }

void recordSyncRun(platform::Date when) { platform::UserDefaults::standard()->setDouble(when.seconds, kLastSyncRunKey); }

void SyncViewController::onRequestCompleted(const std::shared_ptr<Object>&) {
    SC_ASSERT_MAIN_THREAD();
    recordSyncRun(platform::Date::now());
    completed();
}

void SyncViewController::completed() {
    finishWithoutIndicator();
    if (auto flow = SyncFlow::current()) flow->nextWithTransitionType(1);
}

void SyncViewController::onRequestCancelled() {
    SC_ASSERT_MAIN_THREAD();
    finishWithoutIndicator();
    SyncFlowServices::shared()->setCancelSynchronization(true);
    if (auto flow = SyncFlow::current()) flow->abortWithTransitionType(2);
}

void SyncViewController::onRequestFailed(const platform::ErrorPtr& error) {
    SC_ASSERT_MAIN_THREAD();
    if (navigationItem()->leftBarButtonItem() == cancelButton_ && cancelButton_)
        SyncFlowServices::shared()->setCancelSynchronization(true);
    showSyncError(error);
}

void SyncViewController::showSyncError(const platform::ErrorPtr& error) {
    // The title and message are the loader's texts for the error's code: plain text, never the server's markup.
    std::string title = webservice::SyncRequestLoader::titleFromSyncError(error);
    std::string message = webservice::SyncRequestLoader::messageFromSyncError(error);
    const bool complete = SyncFlowServices::shared()->hasCompleteCatalogue();
    // An answer that is no sync answer changed nothing; that the user's catalogue stays is said only where one
    // exists: a first load has none yet.
    if (!complete && error && error->domain() == config::kSynchronizerErrorDomain && error->code() == 9 &&
        error->message() == webservice::SyncRequestLoader::kSyncAnswerNotSync)
        message = webservice::LoaderHost::shared()->localizedString("sync_answer_not_catalogue_first_load");
    SC_LOG_WNG("sync of shop " + std::to_string(syncShopId()) + " failed: " + (error ? error->description() : "unknown error"));
    auto self = std::dynamic_pointer_cast<UIAlertViewDelegate>(selfPtr());
    if (complete) {
        okAlertView_ = std::make_shared<UIAlertView>(title, message, self, localized("ok"));
        okAlertView_->show();
    } else {
        retryAlertView_ = std::make_shared<UIAlertView>(title, message, self, localized("retry"));
        retryAlertView_->show();
    }
}

void SyncViewController::alertViewDidDismissWithButtonIndex(UIAlertView& alert, long) {
    SC_ASSERT_MAIN_THREAD();
    if (okAlertView_.get() == &alert) {
        okAlertView_.reset();
        finishWithoutIndicator();
        // The user goes on with the catalogue of the earlier sync: the rebuild that may follow opens it, rather
        // than starting the sync that just failed again (a full load shows no cancel button, so the failure
        // above did not mark it).
        SyncFlowServices::shared()->setCancelSynchronization(true);
        if (auto flow = SyncFlow::current()) flow->abortWithTransitionType(1);
    } else if (retryAlertView_.get() == &alert) {
        retryAlertView_.reset();
        startSyncRequest();
    }
}

// ---- Tab icons

std::string SyncViewController::iconImageName() { return TabIcons::iconImageName("syncTabIcon", "tabbar_sync.pdf"); }
UIImagePtr SyncViewController::tabIcon() { return TabIcons::tabIcon(iconImageName()); }
UIImagePtr SyncViewController::tabIconOn() { return TabIcons::tabIconOn(iconImageName()); }
UIImagePtr SyncViewController::tabIconOff() { return TabIcons::tabIconOff(iconImageName()); }
