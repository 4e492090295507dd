#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Subscription.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIView.h"

namespace platform {
class UIActivityIndicatorView;
class UILabel;
}  // namespace platform

namespace webservice {

class AsyncLoader;
class LoaderHost;

// The cancel button of the waiting overlay: a one-segment button showing its title in a tinted frame. A tap
// (touch up inside) calls its action.
class AsyncLoaderCancelButton : public platform::UIView {
public:
    AsyncLoaderCancelButton(const platform::CGRect& frame, platform::UIFontPtr font, const std::string& title);
    std::string title() const;
    void setTitle(const std::string& title);
    void setTintColor(platform::UIColorPtr color);
    void setTitleColor(platform::UIColorPtr color);
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // What a tap does, also for tests and the driver.
    void sendAction();
    void touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    std::string className() const override { return "ZDRButton"; }

private:
    std::shared_ptr<platform::UILabel> label_;
    std::function<void()> action_;
};

// The waiting overlay: one full-screen view over the whole window while request loaders run, taking every
// touch. It fades in (0.3 s) when the outermost loader starts, offers a cancel button with a turning indicator
// 3.0 s after that fade-in ended, and fades out when the outermost loader finishes; nested loaders
// share it. The cancel button cancels the outermost loader.
//
// One shared instance (instance()), created on first use on its LoaderHost's window. Timers and animation
// ends arrive on the main loop and are measured on its clock, so tests move them with a manual clock.
// reset() takes the old overlay out of the window (a visible overlay that nothing would lower never stays
// behind); a loader whose run the old overlay showed still ends normally, without touching the new one.
//
// A loader's run starts here (prepareWithAsyncLoader) and its request goes out as the overlay's animation (its
// fade-in, or the button withdrawn) starts, on the next turn of the main loop: until then the loader is queued
// behind the overlay. The button is still offered 3.0 s after the fade-in has ended. Whoever replaces
// the screens those loaders belong to (the application's end, a rebuild of the interface) withdraws them
// (withdrawQueuedLoaders): their requests never go out, so nothing of one start's work runs in the next.
// loadersUnderWay() names every run this overlay has seen start and that has not ended.
// Main thread only (creation is guarded).
class AsyncLoaderGlassPane : public platform::UIView {
public:
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kCancelButtonDelay = 3.0;
    // The device-orientation-change notification the overlay observes.
    static constexpr const char* kOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

    // `host` gives the overlay's window, colours and button text; none: the installed LoaderHost, asked each time.
    explicit AsyncLoaderGlassPane(const platform::CGRect& frame, std::shared_ptr<LoaderHost> host = nullptr);
    // A new overlay with its layout, its button wired and its rotation observed.
    static std::shared_ptr<AsyncLoaderGlassPane> make(const platform::CGRect& frame, std::shared_ptr<LoaderHost> host = nullptr);
    ~AsyncLoaderGlassPane() override;

    // The shared overlay, created when needed. A loader hands in the host it was given, which the overlay
    // asks from then on; none keeps the overlay's host.
    static std::shared_ptr<AsyncLoaderGlassPane> instance(const std::shared_ptr<LoaderHost>& host = nullptr);
    // The host the overlay asks.
    std::shared_ptr<LoaderHost> host() const;
    // The shared overlay when there is one (never creates).
    static std::shared_ptr<AsyncLoaderGlassPane> existingInstance();
    // Replaces the shared overlay by a new one on the window.
    static void reset();
    // Takes the shared overlay out of its window and lets go of it, making no new one (the application's end).
    static void discard();
    // Replaces the shared overlay by a new one of the frame inside the superview instead of over the window
    // (not turned with the status bar), its cancel button at the button frame, its content clipped to its bounds.
    static void resetWithFrame(const platform::CGRect& frame, const std::shared_ptr<platform::UIView>& superView,
                               const platform::CGRect& buttonFrame);

    // The loaders whose run started here and has not ended (preparing, running, or with their failure's alert
    // up), oldest first.
    static std::vector<std::shared_ptr<AsyncLoader>> loadersUnderWay();
    // Ends the run of every loader queued behind the overlay, whose request has not gone out: its outermost
    // handler (the one that is not itself a loader) is let go of first, since the screens and flows it belongs
    // to are being replaced, then the run ends as cancelled (a loader chained in a wrapper ends the wrapper
    // with it). What the loader's owner wrote before it started stays (an order marked as being sent is asked
    // for under its id again). Answers the loaders withdrawn, each named in the log.
    static std::vector<std::shared_ptr<AsyncLoader>> withdrawQueuedLoaders(const std::string& why);
    // The application's end: the queued loaders are withdrawn as above, then every other run still under way is
    // cancelled with its outermost handler let go of (a running request is stopped as its loader stops it: a
    // sync by the engine, which keeps the catalogue it had; an order's call, whose order stays marked as being
    // sent). Answers the loaders still under way, which end as their cancellation is confirmed (a sync's by
    // the engine, on a later turn); each is named in the log.
    static std::vector<std::shared_ptr<AsyncLoader>> endLoadersUnderWay(const std::string& why);

    static void prepareWithAsyncLoader(const std::shared_ptr<AsyncLoader>& loader);
    static void preExecuteWithAsyncLoader(const std::shared_ptr<AsyncLoader>& loader);
    static void finishWithAsyncLoader(const std::shared_ptr<AsyncLoader>& loader);

    void prepare(const std::shared_ptr<AsyncLoader>& loader);
    void preExecute(const std::shared_ptr<AsyncLoader>& loader);
    void finish(const std::shared_ptr<AsyncLoader>& loader);
    void showCancelButton(platform::RunLoop::TaskId timer);
    void cancelButtonAction();
    void didRotate();
    void setAngle(float angle);

    const std::shared_ptr<AsyncLoaderCancelButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& activityIndicator() const { return indicator_; }
    std::shared_ptr<AsyncLoader> outermostAsyncLoader() const { return outermost_; }
    bool hasPendingCancelButtonTimer() const { return timer_ != 0; }
    std::string className() const override { return "AsyncLoaderGlassPane"; }

private:
    static void rememberRun(const std::shared_ptr<AsyncLoader>& loader);
    // One visibility animation ("prepare", "finish", "showCancelButton"); the loader, when given, is told
    // onPreExecuteWithPrepareFinished on the next turn, as the animation starts.
    void suppress(const std::string& animationID, bool suppressGlassPane, bool suppressCancelButton,
                  std::shared_ptr<AsyncLoader> context);
    void bringToFront();
    // Takes the shared overlay out of the shared place and out of its superview, its timer stopped.
    static void retireShared();
    void animationDidStop(const std::string& animationID, bool finished, uint64_t generation, bool suppressGlassPane,
                          bool suppressCancelButton);

    std::shared_ptr<LoaderHost> host_;  // none: the installed one
    platform::RunLoop::TaskId timer_ = 0;
    std::shared_ptr<AsyncLoaderCancelButton> cancelButton_;
    std::shared_ptr<AsyncLoader> outermost_;
    platform::CGRect initialFrame_;
    std::shared_ptr<platform::UIActivityIndicatorView> indicator_;
    platform::Subscription rotationObserver_;
    bool windowMode_ = false;
    platform::Clock::TimePoint fadeInEnds_{};  // of the outermost loader's fade-in
    uint64_t animationGeneration_ = 0;  // an end step of an animation that a later one replaced hides nothing
};

}  // namespace webservice
