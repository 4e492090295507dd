#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "platform/NotificationCenter.h"
#include "platform/ui/StandIns.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIProgressView.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/ZDRButton.h"
#include "webservice/AsyncLoader.h"

class ZDRSplashScreen;

// The sync screen: while it is shown it runs one sync of the sync flow's shop and shows a configured
// background (the launch image, a configured background or an animated splash, optionally a looping movie),
// a message box with what is happening, a progress bar and, while an existing catalogue is updated, a cancel
// button. When the sync ends it hands control back to the flow: on success to the next step, on cancellation
// or on an acknowledged error to abort; a failed first sync offers only a retry.
//
// Only the notifications of its own sync count: those whose synced domains include the flow's shop (a sync
// of another shop, or one started elsewhere, changes nothing here). The sync loader shows no alert and no
// waiting overlay of its own; this screen shows the error, as text.
//
// The movie is the platform's stand-in: the screen records what it would play (movieURL) and starts it once a
// shop is chosen. Notifications arrive on the engine's threads and reach the screen on the main loop, while it
// exists (ScreenViewController::observe); everything else is main thread only.
class SyncViewController : public ScreenViewController,
                           public webservice::ResponseHandler,
                           public platform::UIAlertViewDelegate {
public:
    static constexpr int kBackgroundTag = 456;
    static constexpr int kSyncTypeUpdate = 0;
    static constexpr int kSyncTypeFullLoad = 1;
    enum class DisplayState : int32_t { NotStarted = 0, Running = 2 };

    SyncViewController();
    ~SyncViewController() override;
    // The router's patterns "sync/(initWithType:)": the type is not used.
    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation) const override;
    unsigned supportedInterfaceOrientations() const override;
    void didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) override;

    virtual std::string backgroundPrefix() const { return "sync"; }
    // A new background on every call: the configured one, else the launch image (with the splash on top).
    std::shared_ptr<platform::UIView> backgroundView();

    void updateTextView(const std::string& text);
    void updateSyncProgressInfoWithSyncType(int32_t type);
    std::string loadingText() const;
    std::string updatingText() const;
    // The message of a sync of that type: loading for a full load, updating for an update, none for another.
    std::string messageForSyncType(int32_t type) const;
    static int32_t syncTypeFromNotification(const platform::Notification& notification);
    static float progressFromNotification(const platform::Notification& notification);

    // The user's cancel: asks the loader to stop.
    void cancel();

    // ---- ResponseHandler
    void onRequestCompleted(const std::shared_ptr<platform::Object>& result) override;
    void onRequestFailed(const platform::ErrorPtr& error) override;
    void onRequestCancelled() override;
    // ---- UIAlertViewDelegate
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;

    // The movie's player became ready: it plays once a shop is chosen.
    void moviePlayerMovieAvailable();

    // Tab icons of the sync screen (the same family as the sync tab's).
    static std::string iconImageName();
    static platform::UIImagePtr tabIcon();
    static platform::UIImagePtr tabIconOn();
    static platform::UIImagePtr tabIconOff();

    // What tests and the driver read.
    const std::shared_ptr<platform::UIView>& textViewBg() const { return textViewBg_; }
    const std::shared_ptr<platform::UILabel>& textView() const { return textView_; }
    const std::shared_ptr<platform::UIProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<platform::UIBarButtonItem>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<ZDRButton>& cancelBtn() const { return cancelBtn_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& activityView() const { return activityView_; }
    const std::shared_ptr<ZDRSplashScreen>& splashScreen() const { return splashScreen_; }
    const std::shared_ptr<platform::UIToolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<webservice::AsyncLoader>& syncRequestLoader() const { return syncRequestLoader_; }
    DisplayState syncState() const { return syncState_; }
    // The movie resource it would play (empty without one), and whether it plays.
    const std::string& movieURL() const { return movieURL_; }
    bool isMoviePlaying() const { return movie_ && movie_->state() == platform::MoviePlayer::State::Playing; }
    // The shop whose sync this screen runs.
    uint32_t syncShopId() const;

    std::string className() const override { return "SyncViewController"; }

protected:
    // Points: 44, or 33 in landscape on a phone.
    double toolbarHeight() const;
    void showSyncError(const platform::ErrorPtr& error);
    void finishWithoutIndicator();
    // Whether the remembered login belongs to `shop`, so that its sync may log in again after a failure.
    static bool loginHoldsForShop(uint32_t shop);
    // Makes a new loader for the shop's sync and runs it: at the screen's appearance and for every retry. A
    // loader (and the wrapper's re-login) keeps what its last run ended with, so a retry run by the same one
    // reported the earlier failure, or a logout, in place of its own.
    void startSyncRequest();
    // The part of the flow's next step after a completed sync (the customer's form runs its own first).
    virtual void completed();
    // The screen's parts in the looks of the shop configuration in force, which it notes: when the view is made,
    // and again when the screen shows for a shop of another configuration. A subclass that dresses the parts
    // further does it here, so that the parts built again are dressed too.
    virtual void buildShopsLooks();

private:
    void prepareMovie();
    // The activity indicator, in the navigation bar or the middle, unless the navigation bar is hidden.
    void buildActivityIndicator();
    // Built again when another shop's configuration came into force since they were built.
    void wearShopsLooks();
    // The name of the shop configuration in force.
    static std::optional<std::string> configurationInForce();
    // Sets the title, the toolbar's label, the cancel buttons' titles and the message shown in the language in
    // force.
    void sayOwnWords();
    // The message for a sync of the given type, remembered so that it can be said again.
    void showMessageForSyncType(int32_t type);
    // Listens to the sync's notifications, from the engine's threads, on the main loop until the screen goes.
    void observeSync();
    // Whether a notification belongs to this screen's sync.
    bool isOwnSync(const platform::Notification& notification) const;
    void willSync(const platform::Notification& notification);
    void doesSync(const platform::Notification& notification);
    void syncProgress(const platform::Notification& notification);
    double textBoxBottomInset() const;
    // With the toolbar hidden: the in-view cancel button placed for the view's width, and the progress bar
    // fitted to the view and, in an update's form, to the button.
    void placeInViewCancelButton();
    void fitInViewProgressBar(int32_t type);

    std::shared_ptr<platform::MoviePlayer> movie_;
    std::string movieURL_;
    std::shared_ptr<platform::UIView> movieView_;
    std::shared_ptr<platform::UIView> textViewBg_;
    std::shared_ptr<platform::UILabel> textView_;
    std::shared_ptr<platform::UIProgressView> progressView_;
    std::shared_ptr<platform::UIToolbar> toolbar_;
    std::shared_ptr<platform::UILabel> progressLabel_;
    std::shared_ptr<platform::UIBarButtonItem> cancelButton_;
    std::shared_ptr<ZDRButton> cancelBtn_;
    bool syncButtonBottomRight_ = false;
    std::shared_ptr<platform::UIActivityIndicatorView> activityView_;
    std::shared_ptr<ZDRSplashScreen> splashScreen_;
    DisplayState syncState_ = DisplayState::NotStarted;
    // The form shown while running: an update's (with the cancel button) or a full load's.
    int32_t shownType_ = kSyncTypeFullLoad;
    // The sync type whose message the box shows; none before the first notification.
    std::optional<int32_t> messageType_;
    std::shared_ptr<webservice::AsyncLoader> syncRequestLoader_;
    std::shared_ptr<platform::UIAlertView> okAlertView_, retryAlertView_;
    bool observingSync_ = false;
    // The shop configuration whose looks the screen's parts wear.
    std::optional<std::string> looksOf_;
};
