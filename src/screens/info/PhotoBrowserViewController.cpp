/*
 * Shows one picture of a set in a zoomable view and turns to its neighbours by swipe. Every change
 * of picture goes through showPhotoAtIndex, which moves the index and title, cancels the load
 * under way, clears the view and starts the next load; the load's callback then shows either the
 * picture or a message. The load under way is kept in load_, which also tells whether the browser
 * is loading. loadView builds the views first and ends by showing the current index, so an index
 * chosen before the view exists is kept and loaded then.
 */
#include "screens/info/PhotoBrowserViewController.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "screens/info/GalleryPictureLoad.h"
#include "screens/info/PhotoSet.h"
#include "toolkit/ImageScrollView.h"

using namespace platform;

// The index is not checked here. One outside the set stays stored until showPhotoAtIndex finds no
// photo for it and leaves the screen black.
PhotoBrowserViewController::PhotoBrowserViewController(std::shared_ptr<PhotoSet> photos,
                                                       std::vector<std::string> originals, size_t index)
    : photos_(std::move(photos)), originals_(std::move(originals)), index_(index) {
    setHidesBottomBarWhenPushed(true);
}

PhotoBrowserViewController::~PhotoBrowserViewController() {
    // Ends a load still under way when the browser goes. Its callback holds only a weak pointer,
    // so it does not keep the browser alive.
    if (load_) load_->cancel();
}

void PhotoBrowserViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->setBackgroundColor(UIColor::blackColor());
    scrollView_ = std::make_shared<ImageScrollView>(root->bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setBackgroundColor(UIColor::blackColor());
    root->addSubview(scrollView_);
    // The message and the spinner are added after the scroll view so that they lie above the
    // picture.
    messageLabel_ = std::make_shared<UILabel>(CGRectMake(20, 0, frame.size.width - 40, frame.size.height));
    messageLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    messageLabel_->setBackgroundColor(UIColor::clearColor());
    messageLabel_->setTextColor(UIColor::lightGrayColor());
    messageLabel_->setFont(UIFont::systemFontOfSize(16));
    messageLabel_->setTextAlignment(NSTextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setHidden(true);
    root->addSubview(messageLabel_);
    spinner_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    spinner_->setCenter(CGPointMake(frame.size.width / 2, frame.size.height / 2));
    spinner_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                  UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    spinner_->setHidesWhenStopped(true);
    root->addSubview(spinner_);
    // The recognizers hang on views this controller owns. A strong pointer in their handlers would
    // close a cycle and the browser would never be freed.
    std::weak_ptr<PhotoBrowserViewController> weak = std::static_pointer_cast<PhotoBrowserViewController>(selfPtr());
    auto doubleTap = std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& recognizer) {
        // The point is taken in the browser's own view, the coordinates toggleZoomAtPoint expects,
        // although the recognizer sits on the scroll view.
        if (auto self = weak.lock()) self->toggleZoomAtPoint(recognizer.locationInView(self->view().get()));
    });
    doubleTap->setNumberOfTapsRequired(2);
    scrollView_->addGestureRecognizer(doubleTap);
    for (unsigned direction : {UISwipeGestureRecognizerDirectionLeft, UISwipeGestureRecognizerDirectionRight}) {
        auto swipe = std::make_shared<UISwipeGestureRecognizer>([weak, direction](UIGestureRecognizer&) {
            // Zoom is tested when the swipe arrives, not when the recognizer is made, so the same
            // swipe turns the page at the fitted size and does nothing while zoomed.
            if (auto self = weak.lock(); self && !self->isZoomed()) {
                if (direction == UISwipeGestureRecognizerDirectionLeft) self->showNext();
                else self->showPrevious();
            }
        });
        swipe->setDirection(direction);
        root->addGestureRecognizer(swipe);
    }
    setView(root);
    // Must come last: it uses the scroll view, label and spinner made above.
    showPhotoAtIndex(index_);
}

void PhotoBrowserViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

// No upper check here; at the last picture this relies on photoAtIndex giving null for the index
// past the end.
void PhotoBrowserViewController::showNext() { showPhotoAtIndex(index_ + 1); }

void PhotoBrowserViewController::showPrevious() {
    SC_ASSERT_MAIN_THREAD();
    // The index is unsigned, so 0 - 1 would wrap round to the largest value instead of becoming
    // negative.
    if (index_ > 0) showPhotoAtIndex(index_ - 1);
}

bool PhotoBrowserViewController::isLoading() const { return static_cast<bool>(load_); }

const std::shared_ptr<UIImageView>& PhotoBrowserViewController::imageView() const {
    SC_ASSERT_MAIN_THREAD();
    // The getter returns a reference, so the null pointer it gives before the view is loaded must
    // outlive the call.
    static const std::shared_ptr<UIImageView> none;
    return scrollView_ ? scrollView_->imageView() : none;
}

bool PhotoBrowserViewController::isZoomed() const {
    SC_ASSERT_MAIN_THREAD();
    // The 1% margin keeps small rounding differences from counting as zoom: with a smallest scale
    // of 0.5, the picture is zoomed above 0.505.
    return scrollView_ && scrollView_->zoomScale() > scrollView_->minimumZoomScale() * 1.01;
}

void PhotoBrowserViewController::toggleZoomAtPoint(CGPoint point) {
    SC_ASSERT_MAIN_THREAD();
    // While a picture is loading or could not be read there is no image, and the double tap does
    // nothing.
    if (!scrollView_ || !scrollView_->imageView()->image()) return;
    if (isZoomed()) return scrollView_->setZoomScale(scrollView_->minimumZoomScale(), true);
    // The tapped point of the picture comes to the middle at the largest zoom.
    const CGPoint inPicture = view()->convertPointToView(point, scrollView_->imageView().get());
    const CGSize bounds = scrollView_->bounds().size;
    const double scale = scrollView_->maximumZoomScale();
    // The part of the picture that fills the view at the largest zoom. With bounds of 320 x 480
    // and a scale of 2 it is 160 x 240, so a tap at (100, 200) in the picture asks for the
    // rectangle starting at (20, 80). Near an edge the rectangle may reach outside the picture: a
    // tap at x = 10 starts it at -70.
    const CGSize shown{bounds.width / scale, bounds.height / scale};
    scrollView_->zoomToRect(CGRectMake(inPicture.x - shown.width / 2, inPicture.y - shown.height / 2, shown.width, shown.height),
                            true);
}

// The scroll view must exist. The picture is set first because the largest scale is derived from
// the smallest one, which belongs to the picture shown: 0.5 gives 1.0. Null clears the view.
void PhotoBrowserViewController::showImage(const UIImagePtr& image) {
    scrollView_->setImage(image);
    // The fitted size is the smallest; the largest kMaxZoom times that.
    scrollView_->setMaximumZoomScale(scrollView_->minimumZoomScale() * kMaxZoom);
}

void PhotoBrowserViewController::showPhotoAtIndex(size_t index) {
    SC_ASSERT_MAIN_THREAD();
    auto photo = photos_ ? photos_->photoAtIndex(long(index)) : nullptr;
    // Index, title, picture and running load stay as they are when the set has no such photo.
    if (!photo) return;
    index_ = index;
    // Indexes count from 0 and the title from 1: index 0 of 12 gives "1" and "12".
    setTitle(ZDRLocalization::sharedLocalization().localizedFormat(
        "photo_x_of_y", {std::to_string(index + 1), std::to_string(photos_->numberOfPhotos())}));
    // The callback does not check which picture it belongs to, so the load before has to be
    // cancelled first, or a late answer could replace the newer picture.
    if (load_) load_->cancel();
    load_.reset();
    // Before loadView the index and title are enough; loadView calls this again to start the load.
    if (!scrollView_) return;
    showImage(nullptr);  // the picture before is let go before the next is read
    messageLabel_->setHidden(true);
    spinner_->startAnimating();
    std::weak_ptr<PhotoBrowserViewController> weak = std::static_pointer_cast<PhotoBrowserViewController>(selfPtr());
    // The list of originals may be shorter than the set; a photo without an entry gets an empty
    // fallback address.
    const std::string original = index < originals_.size() ? originals_[index] : std::string();
    // Decoding is bounded with the same kMaxZoom that limits the scroll view, so the two must
    // change together. The limits are 8 << 20 = 8,388,608 bytes and 60 seconds.
    load_ = GalleryPictureLoad::start(photo->urlLarge(), original, UIImage::screenDecodeBounds(kMaxZoom),
                                      {kMaxPictureBytes, std::chrono::seconds(60)}, [weak](const UIImagePtr& image) {
                                          auto self = weak.lock();
                                          if (!self) return;
                                          // Cleared on success and failure alike, so isLoading is
                                          // false from here on.
                                          self->load_.reset();
                                          self->spinner_->stopAnimating();
                                          if (image) {
                                              self->showImage(image);
                                              return;
                                          }
                                          // A null image means the picture could not be read. The
                                          // view was already emptied, so the message stands alone
                                          // until the next photo hides it.
                                          self->messageLabel_->setText(self->localized("photo_unavailable"));
                                          self->messageLabel_->setHidden(false);
                                      });
}
