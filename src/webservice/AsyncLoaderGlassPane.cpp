#include "webservice/AsyncLoaderGlassPane.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Mutex.h"
#include "platform/StartSteps.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "webservice/AsyncLoader.h"
#include "webservice/LoaderHost.h"

namespace webservice {

using platform::CGRect;
using platform::CGRectMake;
using platform::UIColor;
using platform::UIColorPtr;
using platform::UIView;

namespace {

platform::Mutex& paneMutex() {
    static platform::Mutex m;
    return m;
}

std::shared_ptr<AsyncLoaderGlassPane>& sharedPane() {
    static std::shared_ptr<AsyncLoaderGlassPane> pane;
    return pane;
}

// The runs started through the overlay, oldest first (held weakly: a loader holds itself while it runs).
std::vector<std::weak_ptr<AsyncLoader>>& runsSeen() {
    static std::vector<std::weak_ptr<AsyncLoader>> runs;
    return runs;
}

// A loader's run waiting for an animation of the overlay to end before its request goes out. The animation's end
// goes on with the run only while its ticket is still here and names the same run.
struct QueuedRun {
    uint64_t ticket = 0;
    std::weak_ptr<AsyncLoader> loader;
    uint64_t run = 0;
};

std::vector<QueuedRun>& queuedRuns() {
    static std::vector<QueuedRun> queued;
    return queued;
}

// Takes the ticket out; false when it was withdrawn.
bool redeem(uint64_t ticket) {
    auto& queued = queuedRuns();
    for (auto it = queued.begin(); it != queued.end(); ++it)
        if (it->ticket == ticket) {
            queued.erase(it);
            return true;
        }
    return false;
}

// Lets go of the handler at the outer end of the loader's chain (a wrapper is the handler of the loaders it runs).
void letGoOfOutermostHandler(std::shared_ptr<AsyncLoader> loader) {
    while (loader) {
        auto outer = std::dynamic_pointer_cast<AsyncLoader>(loader->responseHandler());
        if (!outer) break;
        loader = std::move(outer);
    }
    if (loader) loader->setResponseHandler({});
}

UIColorPtr paneColor(LoaderHost& host, const std::string& name, UIColorPtr fallback) {
    auto color = host.glassPaneColor(name);
    return color ? color : fallback;
}

}  // namespace

// ---- The cancel button

AsyncLoaderCancelButton::AsyncLoaderCancelButton(const CGRect& frame, platform::UIFontPtr font, const std::string& title)
    : UIView(frame) {
    layer()->setCornerRadius(4);
    layer()->setBorderWidth(1);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    label_ = std::make_shared<platform::UILabel>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    label_->setFont(std::move(font));
    label_->setTextAlignment(platform::NSTextAlignment::Center);
    label_->setBackgroundColor(UIColor::clearColor());
    label_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    label_->setUserInteractionEnabled(false);
    label_->setText(title);
    addSubview(label_);
    setTintColor(UIColor::whiteColor());
    setTitleColor(UIColor::whiteColor());
}


std::string AsyncLoaderCancelButton::title() const { return label_->text(); }

void AsyncLoaderCancelButton::setTitle(const std::string& title) { label_->setText(title); }

void AsyncLoaderCancelButton::setTintColor(UIColorPtr color) { layer()->setBorderColor(std::move(color)); }

void AsyncLoaderCancelButton::setTitleColor(UIColorPtr color) { label_->setTextColor(std::move(color)); }

void AsyncLoaderCancelButton::sendAction() {
    if (action_) action_();
}

void AsyncLoaderCancelButton::touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent*) {
    // Touch up inside: the touch ends within the button.
    for (const auto& touch : touches)
        if (pointInside(touch->locationInView(this), nullptr)) {
            sendAction();
            return;
        }
}

// ---- The overlay

AsyncLoaderGlassPane::AsyncLoaderGlassPane(const CGRect& frame, std::shared_ptr<LoaderHost> host)
    : UIView(frame), host_(std::move(host)), initialFrame_(frame) {
    auto asked = this->host();
    setBackgroundColor(paneColor(*asked, "glassPane", UIColor::colorWithWhite(0, 0.5)));
    setOpaque(false);
    setHidden(true);
    setAlpha(0);

    indicator_ = std::make_shared<platform::UIActivityIndicatorView>(platform::UIActivityIndicatorViewStyle::White);
    indicator_->setFrame(CGRectMake(frame.size.width * 0.5 - 15, frame.size.height * 0.5 - 15, 30, 30));
    indicator_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin |
                                    platform::UIViewAutoresizingFlexibleRightMargin |
                                    platform::UIViewAutoresizingFlexibleTopMargin |
                                    platform::UIViewAutoresizingFlexibleBottomMargin);
    if (auto color = asked->glassPaneColor("glassPaneActivityIndicator")) indicator_->setColor(color);
    addSubview(indicator_);

    cancelButton_ = std::make_shared<AsyncLoaderCancelButton>(CGRectMake(20, 50, 80, 30),
                                                              platform::UIFont::boldSystemFontOfSize(12),
                                                              asked->localizedString("cancel"));
    cancelButton_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleRightMargin |
                                       platform::UIViewAutoresizingFlexibleBottomMargin);
    cancelButton_->setTintColor(paneColor(*asked, "glassPaneCancelButton", UIColor::whiteColor()));
    cancelButton_->setTitleColor(paneColor(*asked, "glassPaneCancelButtonText", UIColor::whiteColor()));
    cancelButton_->setHidden(true);
    addSubview(cancelButton_);
}

AsyncLoaderGlassPane::~AsyncLoaderGlassPane() {
    if (timer_) platform::MainLoop::cancel(timer_);
}

std::shared_ptr<LoaderHost> AsyncLoaderGlassPane::host() const { return host_ ? host_ : LoaderHost::shared(); }

std::shared_ptr<AsyncLoaderGlassPane> AsyncLoaderGlassPane::make(const CGRect& frame, std::shared_ptr<LoaderHost> host) {
    auto pane = std::make_shared<AsyncLoaderGlassPane>(frame, std::move(host));
    std::weak_ptr<AsyncLoaderGlassPane> weak = pane;
    pane->cancelButton_->setAction([weak] {
        if (auto p = weak.lock()) p->cancelButtonAction();
    });
    pane->rotationObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        kOrientationDidChangeNotification, nullptr, [weak](const platform::Notification&) {
            // On a later turn, once the rotation has settled.
            platform::MainLoop::post(weak, [](AsyncLoaderGlassPane& p) { p.didRotate(); });
        });
    return pane;
}

std::shared_ptr<AsyncLoaderGlassPane> AsyncLoaderGlassPane::instance(const std::shared_ptr<LoaderHost>& host) {
    std::shared_ptr<AsyncLoaderGlassPane> pane;
    {
        platform::MutexLock lock(paneMutex());
        pane = sharedPane();
        if (!pane) {
            pane = make(platform::UIScreen::mainScreen()->bounds(), host);
            sharedPane() = pane;
        }
    }
    if (host) pane->host_ = host;
    auto asked = pane->host();
    if (!pane->windowMode_ && !pane->superview()) {
        // Placed on the window as soon as there is one (the shell may make it after the first loader ran).
        if (auto window = asked->window()) {
            window->addSubview(pane);
            pane->windowMode_ = true;
            pane->didRotate();
        }
    }
    pane->setClipsToBounds(true);
    pane->cancelButton_->setTitle(asked->localizedString("cancel"));
    pane->bringToFront();
    return pane;
}

std::shared_ptr<AsyncLoaderGlassPane> AsyncLoaderGlassPane::existingInstance() {
    platform::MutexLock lock(paneMutex());
    return sharedPane();
}

void AsyncLoaderGlassPane::retireShared() {
    std::shared_ptr<AsyncLoaderGlassPane> old;
    {
        platform::MutexLock lock(paneMutex());
        old = std::move(sharedPane());
        sharedPane().reset();
    }
    if (old) {
        // Nothing will lower the old overlay any more: take it out of the window.
        if (old->timer_) platform::MainLoop::cancel(old->timer_);
        old->timer_ = 0;
        old->setHidden(true);
        old->removeFromSuperview();
    }
}

void AsyncLoaderGlassPane::reset() {
    retireShared();
    instance();
}

void AsyncLoaderGlassPane::discard() { retireShared(); }

void AsyncLoaderGlassPane::resetWithFrame(const CGRect& frame, const std::shared_ptr<UIView>& superView,
                                          const CGRect& buttonFrame) {
    retireShared();
    auto pane = make(frame);
    pane->cancelButton_->setFrame(buttonFrame);
    pane->setClipsToBounds(true);
    pane->windowMode_ = false;
    if (superView) superView->addSubview(pane);
    platform::MutexLock lock(paneMutex());
    sharedPane() = pane;
}

void AsyncLoaderGlassPane::bringToFront() {
    auto parent = superview();
    if (parent) parent->bringSubviewToFront(std::static_pointer_cast<UIView>(shared_from_this()));
}

std::vector<std::shared_ptr<AsyncLoader>> AsyncLoaderGlassPane::loadersUnderWay() {
    std::vector<std::shared_ptr<AsyncLoader>> underWay;
    auto& runs = runsSeen();
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [&](const std::weak_ptr<AsyncLoader>& weak) {
                                  auto loader = weak.lock();
                                  if (!loader || !loader->isExecuting()) return true;
                                  underWay.push_back(std::move(loader));
                                  return false;
                              }),
               runs.end());
    return underWay;
}

void AsyncLoaderGlassPane::rememberRun(const std::shared_ptr<AsyncLoader>& loader) {
    // Runs that have ended go as a new one starts: a weak reference keeps a loader's memory, and a session
    // starts thousands of runs.
    auto& runs = runsSeen();
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [&](const std::weak_ptr<AsyncLoader>& weak) {
                                  auto seen = weak.lock();
                                  return !seen || seen == loader || !seen->isExecuting();
                              }),
               runs.end());
    runs.push_back(loader);
}

std::vector<std::shared_ptr<AsyncLoader>> AsyncLoaderGlassPane::withdrawQueuedLoaders(const std::string& why) {
    // Taken out first: a run ending here may start another loader, which queues anew.
    auto queued = std::move(queuedRuns());
    queuedRuns().clear();
    std::vector<std::shared_ptr<AsyncLoader>> withdrawn;
    for (const auto& entry : queued)
        if (auto loader = entry.loader.lock(); loader && loader->runCount() == entry.run &&
                                               loader->state() == AsyncLoader::State::Preparing)
            withdrawn.push_back(std::move(loader));
    for (const auto& loader : withdrawn) letGoOfOutermostHandler(loader);
    for (const auto& loader : withdrawn) {
        platform::log::write(platform::LogLevel::Info,
                             loader->className() + " withdrawn before its request went out: " + why);
        // Not ready: the run ends as cancelled.
        loader->onPreExecuteWithPrepareFinished(false);
    }
    return withdrawn;
}

std::vector<std::shared_ptr<AsyncLoader>> AsyncLoaderGlassPane::endLoadersUnderWay(const std::string& why) {
    withdrawQueuedLoaders(why);
    auto underWay = loadersUnderWay();
    for (const auto& loader : underWay) letGoOfOutermostHandler(loader);
    for (const auto& loader : underWay) {
        // A loader run by a wrapper is cancelled by it.
        if (!loader->isExecuting() || std::dynamic_pointer_cast<AsyncLoader>(loader->responseHandler())) continue;
        platform::log::write(platform::LogLevel::Info, loader->className() + " cancelled while under way: " + why);
        loader->cancel(true);
    }
    return loadersUnderWay();
}

void AsyncLoaderGlassPane::prepareWithAsyncLoader(const std::shared_ptr<AsyncLoader>& loader) {
    if (loader) rememberRun(loader);
    instance(loader ? loader->givenHost() : nullptr)->prepare(loader);
}

void AsyncLoaderGlassPane::preExecuteWithAsyncLoader(const std::shared_ptr<AsyncLoader>& loader) {
    instance(loader ? loader->givenHost() : nullptr)->preExecute(loader);
}

void AsyncLoaderGlassPane::finishWithAsyncLoader(const std::shared_ptr<AsyncLoader>& loader) {
    // Only an overlay there is has anything to lower: one made now (after the application's end) would stay.
    if (auto pane = existingInstance()) pane->finish(loader);
}

void AsyncLoaderGlassPane::prepare(const std::shared_ptr<AsyncLoader>& loader) {
    if (!loader) return;
    bringToFront();
    if (!outermost_) {
        outermost_ = loader;
        platform::noteStartStep("waiting overlay comes");
        // The button is offered as long after the fade-in's end as before, although the request goes out as
        // the fade-in starts.
        fadeInEnds_ = platform::MainLoop::now() + platform::Clock::fromSeconds(kAnimationDuration);
        suppress("prepare", loader->suppressGlassPane(), true, loader);
        return;
    }
    if (outermost_->suppressGlassPane() || !loader->suppressCancelButton() || loader->isWrapper()) {
        loader->onPreExecuteWithPrepareFinished(true);
        return;
    }
    // A nested loader that must not be cancelled withdraws the button while it runs.
    suppress("prepare", false, true, loader);
}

void AsyncLoaderGlassPane::preExecute(const std::shared_ptr<AsyncLoader>& loader) {
    if (!loader || !outermost_ || outermost_->suppressGlassPane() || loader->suppressCancelButton() || timer_ ||
        loader->isWrapper())
        return;
    auto id = std::make_shared<platform::RunLoop::TaskId>(0);
    std::weak_ptr<AsyncLoaderGlassPane> weak = std::static_pointer_cast<AsyncLoaderGlassPane>(shared_from_this());
    auto untilFadedIn = std::max(fadeInEnds_ - platform::MainLoop::now(), platform::Clock::Duration::zero());
    timer_ = platform::MainLoop::addTimer(weak, untilFadedIn + platform::Clock::fromSeconds(kCancelButtonDelay), false,
                                          [id](AsyncLoaderGlassPane& p) { p.showCancelButton(*id); });
    *id = timer_;
}

void AsyncLoaderGlassPane::showCancelButton(platform::RunLoop::TaskId timer) {
    if (timer == 0 || timer != timer_) return;
    timer_ = 0;
    suppress("showCancelButton", false, false, nullptr);
}

void AsyncLoaderGlassPane::finish(const std::shared_ptr<AsyncLoader>& loader) {
    if (!loader || loader != outermost_) return;
    outermost_.reset();
    suppress("finish", true, true, nullptr);  // lowering cancels the pending offer of the button
}

void AsyncLoaderGlassPane::cancelButtonAction() {
    if (auto loader = outermost_) loader->cancel(true);
}

void AsyncLoaderGlassPane::suppress(const std::string& animationID, bool suppressGlassPane, bool suppressCancelButton,
                                    std::shared_ptr<AsyncLoader> context) {
    if (suppressGlassPane) {
        // Lowering withdraws any pending offer of the button.
        if (timer_) platform::MainLoop::cancel(timer_);
        timer_ = 0;
    } else if (suppressCancelButton) {
        if (isHidden()) setAlpha(0);
        setHidden(false);
    } else {
        cancelButton_->setTitle(host()->localizedString("cancel"));
        if (isHidden() || cancelButton_->isHidden()) cancelButton_->setAlpha(0);
        setHidden(false);
        cancelButton_->setHidden(false);
    }
    uint64_t generation = ++animationGeneration_;
    std::weak_ptr<AsyncLoaderGlassPane> weak = std::static_pointer_cast<AsyncLoaderGlassPane>(shared_from_this());
    // A loader waiting for this animation is queued behind the overlay until the animation has started: its
    // request goes out on the next turn of the main loop, after the update pass that puts the overlay on the
    // screen, while the overlay fades in (waiting for the fade's end kept every start 0.3 s longer). Until then
    // it can be withdrawn, and a run that ended meanwhile, or was followed by a later one waiting for an
    // animation of its own, does not go on here.
    static uint64_t lastTicket = 0;
    if (animationID == "prepare" && context) {
        uint64_t ticket = ++lastTicket;
        uint64_t run = context->runCount();
        queuedRuns().push_back({ticket, context, run});
        platform::MainLoop::post([ticket, run, context = std::move(context)] {
            if (redeem(ticket) && context->runCount() == run) context->onPreExecuteWithPrepareFinished(true);
        });
    }
    UIView::beginAnimations(animationID, nullptr);
    UIView::setAnimationDuration(kAnimationDuration);
    UIView::setAnimationDidStopHandler([weak, generation, suppressGlassPane, suppressCancelButton](
                                           const std::string& id, bool finished, void*) {
        if (auto p = weak.lock()) p->animationDidStop(id, finished, generation, suppressGlassPane, suppressCancelButton);
    });
    if (suppressGlassPane) {
        setAlpha(0);
        cancelButton_->setAlpha(0);
        indicator_->stopAnimating();
    } else if (suppressCancelButton) {
        setAlpha(1);
        cancelButton_->setAlpha(0);
        indicator_->stopAnimating();
    } else {
        setAlpha(1);
        cancelButton_->setAlpha(1);
        indicator_->startAnimating();
    }
    UIView::commitAnimations();
}

void AsyncLoaderGlassPane::animationDidStop(const std::string&, bool finished, uint64_t generation,
                                            bool suppressGlassPane, bool suppressCancelButton) {
    // A later animation replaced this one: its hiding steps must not undo what the later one shows.
    bool current = finished && generation == animationGeneration_;
    if (suppressGlassPane) {
        if (current) {
            setHidden(true);
            cancelButton_->setHidden(true);
        }
    } else if (suppressCancelButton) {
        if (current) cancelButton_->setHidden(true);
    }
}

void AsyncLoaderGlassPane::didRotate() {
    if (!windowMode_) return;
    switch (platform::UIScreen::mainScreen()->statusBarOrientation()) {
        case platform::UIInterfaceOrientation::Portrait: setAngle(0); break;
        case platform::UIInterfaceOrientation::PortraitUpsideDown: setAngle(float(M_PI)); break;
        case platform::UIInterfaceOrientation::LandscapeRight: setAngle(float(M_PI / 2)); break;
        case platform::UIInterfaceOrientation::LandscapeLeft: setAngle(float(-M_PI / 2)); break;
        default: break;
    }
}

void AsyncLoaderGlassPane::setAngle(float angle) {
    setTransform(platform::CGAffineTransformIdentity);
    setTransform(platform::CGAffineTransformMakeRotation(angle));
    // Back onto the initial frame: turned a quarter, the overlay's own width runs along the screen's height.
    bool quarter = std::fabs(std::fabs(angle) - float(M_PI / 2)) < 1e-3f;
    platform::CGSize size = initialFrame_.size;
    if (quarter) std::swap(size.width, size.height);
    setBounds(platform::CGRect{{0, 0}, size});
    setCenter({initialFrame_.origin.x + initialFrame_.size.width / 2, initialFrame_.origin.y + initialFrame_.size.height / 2});
}

}  // namespace webservice
