#pragma once
#include <memory>
#include <vector>
#include "platform/RunLoopFwd.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScrollView.h"

class ZDRThumbImageView;

// Told when a thumb is touched. Held weakly.
class ZDRThumbImageViewDelegate {
public:
    virtual ~ZDRThumbImageViewDelegate() = default;
    virtual void thumbSelectionEnded(ZDRThumbImageView& thumb) = 0;
    virtual void thumbSelectionStarted(ZDRThumbImageView&) {}
};

// One framed thumb of 51 x 44 points: a frame image, the picture (aspect fit) and a grey veil. Selected it grows
// into an active frame with side shadows and no veil; unselected it shrinks back, in 0.3 s when animated. The
// bundle images are loaded once for all thumbs (looked for again while missing). Main thread only.
class ZDRThumbImageView : public platform::UIView {
public:
    ZDRThumbImageView(platform::UIImagePtr image, int32_t index);

    int32_t index() const { return index_; }
    const platform::CGRect& home() const { return home_; }
    void setHome(const platform::CGRect& home) { home_ = home; }
    std::shared_ptr<ZDRThumbImageViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ZDRThumbImageViewDelegate>& delegate) { delegate_ = delegate; }

    void setThumbImage(platform::UIImagePtr image);
    const std::shared_ptr<platform::UIImageView>& borderView() const { return borderView_; }
    const std::shared_ptr<platform::UIImageView>& thumbView() const { return thumbView_; }
    const std::shared_ptr<platform::UIImageView>& grayOverlay() const { return grayOverlay_; }
    // Made and added on first use.
    const std::shared_ptr<platform::UIImageView>& shadowLeftImageView();
    const std::shared_ptr<platform::UIImageView>& shadowRightImageView();

    void growWithAnimation(bool animated);
    void growEndState();
    void shrinkWithAnimation(bool animated);
    void shrinkEndState();

    void touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesCancelled(const platform::UITouchSet&, const platform::UIEvent*) override {}

    static constexpr double kAnimationDuration = 0.3;

private:
    void frameAndPicture(bool grown);
    void rest(bool grown);
    void animate(bool grown);

    platform::CGRect home_;
    int32_t index_;
    std::shared_ptr<platform::UIImageView> shadowRight_, shadowLeft_, borderView_, thumbView_, grayOverlay_;
    std::weak_ptr<ZDRThumbImageViewDelegate> delegate_;
};

class ZDRThumbScrollView;

// The strip's source of thumbs and its listener. Held weakly.
class ZDRThumbScrollViewDelegate {
public:
    virtual ~ZDRThumbScrollViewDelegate() = default;
    virtual int32_t numberOfThumbsInthumbScrollView(ZDRThumbScrollView&) = 0;
    virtual std::shared_ptr<ZDRThumbImageView> thumbScrollViewThumbAtIndex(ZDRThumbScrollView&, int32_t index) = 0;
    virtual void thumbsDidLoad() = 0;
    // None: the thumb keeps its picture.
    virtual platform::UIImagePtr thumbScrollViewThumbImageAtIndex(ZDRThumbScrollView&, int32_t index) = 0;
    virtual void thumbScrollViewDidMoveOut() = 0;
    virtual void thumbScrollViewDidChangeCurrentPageIndex(ZDRThumbScrollView&, int32_t index) = 0;
};

// A strip of thumbs along the bottom 44 points of the view: the thumbs centred while they fit, else scrolled so
// that the selected one is centred as far as the ends allow; white gradient bands at the ends show that more
// lies beyond. Hidden unless it holds more than one thumb. Fades in and out (0.5 s). Made with make_shared;
// main thread (fadeIn and reloadImageWithIndex move there from other threads without waiting).
class ZDRThumbScrollView : public platform::UIView,
                           public platform::UIScrollViewDelegate,
                           public ZDRThumbImageViewDelegate {
public:
    explicit ZDRThumbScrollView(const platform::CGRect& frame = platform::CGRectZero);
    ~ZDRThumbScrollView() override;

    std::shared_ptr<ZDRThumbScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ZDRThumbScrollViewDelegate>& delegate) { delegate_ = delegate; }
    int32_t currentThumbIndex() const { return currentThumbIndex_; }
    void setCurrentThumbIndex(int32_t index) { currentThumbIndex_ = index; }
    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }
    const std::vector<std::shared_ptr<ZDRThumbImageView>>& thumbs() const { return thumbs_; }
    const std::shared_ptr<platform::UIScrollView>& thumbScrollView() const { return thumbScrollView_; }
    const std::shared_ptr<platform::UIImageView>& leftBand() const { return transparentOverlayLeft_; }
    const std::shared_ptr<platform::UIImageView>& rightBand() const { return transparentOverlayRight_; }

    void setNeedsReload();
    void reloadIfNeeded();
    void layoutSubviews() override;
    void hideIfNeeded();
    void scrollToPageAtIndex(int32_t index, bool animated);
    void recalculateWhiteTransparency();
    void scrollViewDidScroll(platform::UIScrollView&) override { recalculateWhiteTransparency(); }
    void thumbSelectionEnded(ZDRThumbImageView& thumb) override;

    void fadeIn();
    void fadeInOnMainThread();
    void fadeOutWithDelay(double seconds);
    void fadeOut();
    void reloadImageWithIndex(int32_t index);
    void reloadImageOnMainThreadWithIndex(int32_t index);
    void didReceiveMemoryWarning() {}

    static constexpr double kStripHeight = 44, kFadeDuration = 0.5;

private:
    void fadeOutWithTimer();
    void linkScroller();

    std::shared_ptr<platform::UIScrollView> thumbScrollView_;
    std::shared_ptr<platform::UIImageView> transparentOverlayLeft_, transparentOverlayRight_, background_;
    std::vector<std::shared_ptr<ZDRThumbImageView>> thumbs_;
    int32_t currentThumbIndex_ = -1;
    int32_t thumbCount_ = 0;
    bool needsReload_ = false;
    std::weak_ptr<ZDRThumbScrollViewDelegate> delegate_;
    bool active_ = false;
    bool cancelAnimations_ = false;
    platform::RunLoopTaskId fadeInTimer_ = 0;
    double margin_ = 0;
    bool scrollerLinked_ = false;
};

// A scroll view that hands the end of a touch to its next responder instead of handling it.
class ZDRTopThumbScrollView : public platform::UIScrollView {
public:
    using platform::UIScrollView::UIScrollView;
    void touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
};
