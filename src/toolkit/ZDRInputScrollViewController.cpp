/*
 * Keeps the field being edited in view while a keyboard or custom input view covers the bottom of
 * a scrolling form. Binding callbacks and keyboard notifications both end in updateKeyboardSize,
 * which compares the input area on show with the wanted one, then shows, switches or hides it and
 * adjusts the scroll view's bottom inset. currentBinding_ decides the accessory bar and the
 * container, so it has to be set before that call. Hiding goes through a delayed request guarded
 * by shouldUpdate_, so moving from one field to the next becomes one switch instead of a hide and
 * a show. The validation part walks the binding chain and leads the user back to the first binding
 * with an error.
 */
#include "toolkit/ZDRInputScrollViewController.h"
#include <cmath>
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ZDRDrawingFunctions.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {

[[noreturn]] void inputInconsistency(const char* message) { throw Exception(kInternalInconsistencyException, message); }

// Only the size is read, since the input area is placed against the bottom edge of its container
// and the rectangle's origin isn't needed.
CGSize keyboardSizeOf(const Value& rect) { return CGSizeMake(rect["width"].toDouble(), rect["height"].toDouble()); }

}  // namespace

// ---- ZDRInputRootView

ZDRInputRootView::ZDRInputRootView(const CGRect& frame) : UIView(frame) {
    // The view spans its whole superview above the form, so it has to be see-through.
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

// A hit on this view itself becomes no hit, so touches beside the input views reach the form
// underneath. Hits on subviews are passed on unchanged.
std::shared_ptr<UIView> ZDRInputRootView::hitTest(CGPoint point, const UIEvent* event) {
    auto hit = UIView::hitTest(point, event);
    return hit.get() == this ? nullptr : hit;
}

// ---- ZDRInputScrollViewController

ZDRInputScrollViewController::ZDRInputScrollViewController() = default;

ZDRInputScrollViewController::~ZDRInputScrollViewController() {
    // Delayed calls are posted with this as their tag, which is what lets them be cancelled
    // together here.
    MainLoop::cancelDelayed(this);
    // The superview holds its own reference to the root view, so dropping the member alone would
    // leave it in the window.
    if (inputRootView_) inputRootView_->removeFromSuperview();
}

std::shared_ptr<ZDRInputScrollViewController> ZDRInputScrollViewController::self() {
    return std::static_pointer_cast<ZDRInputScrollViewController>(shared_from_this());
}

// A subclass or caller that supplies its own view must make it a UIScrollView, or this throws.
// view() may load the view, so callers that can run without one check isViewLoaded() first.
std::shared_ptr<UIScrollView> ZDRInputScrollViewController::scrollView() {
    SC_ASSERT_MAIN_THREAD();
    auto scroll = std::dynamic_pointer_cast<UIScrollView>(view());
    if (!scroll) inputInconsistency("UIScrollView expected.");
    return scroll;
}

void ZDRInputScrollViewController::loadView() {
    setView(std::make_shared<UIScrollView>(UIScreen::mainScreen()->applicationFrame()));
}

void ZDRInputScrollViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    // These values serve custom input views until the first keyboard report replaces them with the
    // system's own timing.
    duration_ = 0.3;
    curve_ = 0;
    auto scroll = scrollView();
    if (contentView_) {
        scroll->setContentSize(contentView_->frame().size);
        scroll->addSubview(contentView_);
    }
}

void ZDRInputScrollViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    // Appearing twice without a disappearance in between would otherwise register a second pair of
    // observers and handle each notification twice.
    if (!keyboardObservers_.empty()) return;
    // The controller owns the registrations, so their handlers hold it weakly to avoid a reference
    // cycle.
    std::weak_ptr<ZDRInputScrollViewController> weak = self();
    auto& center = NotificationCenter::defaultCenter();
    keyboardObservers_.push_back(center.addObserver(UIKeyboardWillShowNotification, nullptr, [weak](const Notification& n) {
        if (auto s = weak.lock()) s->keyboardWillShow(n.userInfo);
    }));
    keyboardObservers_.push_back(center.addObserver(UIKeyboardWillHideNotification, nullptr, [weak](const Notification&) {
        if (auto s = weak.lock()) s->keyboardWillHide();
    }));
}

void ZDRInputScrollViewController::viewWillDisappear(bool animated) {
    ScreenViewController::viewWillDisappear(animated);
    // Editing ends while the keyboard observers are still registered; they are dropped only in
    // viewDidDisappear, so a hide report during the transition still arrives.
    endEditing();
}

void ZDRInputScrollViewController::viewDidDisappear(bool animated) {
    ScreenViewController::viewDidDisappear(animated);
    keyboardObservers_.clear();
}

void ZDRInputScrollViewController::viewDidUnload() {
    UIViewController::viewDidUnload();
    inputView_.reset(), inputAccessoryView_.reset();
    delayedInputView_.reset(), delayedInputAccessoryView_.reset();
    // Each binding owns its next one, so releasing the first lets go of the chain as far as nobody
    // else holds its members.
    currentBinding_.reset(), firstBinding_.reset();
    contentView_.reset();
    if (inputRootView_) inputRootView_->removeFromSuperview();
    inputRootView_.reset();
}

void ZDRInputScrollViewController::willRotateToInterfaceOrientation(UIInterfaceOrientation to, double duration) {
    UIViewController::willRotateToInterfaceOrientation(to, duration);
    // Input views are placed from the container's bounds at the time they are shown, so they are
    // taken down before those bounds turn.
    endEditing();
}

void ZDRInputScrollViewController::beginEditing(ZDRInputBinding& binding) { binding.beginEditing(); }

void ZDRInputScrollViewController::continueEditingNext() {
    SC_ASSERT_MAIN_THREAD();
    if (currentBinding_) currentBinding_->continueEditingNext();
}

void ZDRInputScrollViewController::continueEditingPrevious() {
    SC_ASSERT_MAIN_THREAD();
    if (currentBinding_) currentBinding_->continueEditingPrevious();
}

void ZDRInputScrollViewController::endEditing() {
    SC_ASSERT_MAIN_THREAD();
    if (currentBinding_) currentBinding_->endEditing();
}

// ---- Validation

bool ZDRInputScrollViewController::validateBinding(const std::shared_ptr<ZDRInputBinding>& binding) {
    SC_ASSERT_MAIN_THREAD();
    // A hidden binding passes even with an error, because the user couldn't reach its field to
    // correct it. The error is the one kept from the last validation; nothing is validated again
    // here.
    if (!binding || binding->isHidden() || !binding->validationError()) return true;
    const auto& error = binding->validationError();
    auto alert = std::make_shared<UIAlertView>(
        error->message(), error->userInfo()["NSLocalizedRecoverySuggestion"].toString(), self(),
        Bundle::main() ? Bundle::main()->localizedStringForKey("OK", "") : std::string("OK"));
    // Kept for the alert's button callback, which arrives after this method has already returned
    // false.
    invalidBinding_ = binding;
    alert->show();
    return false;
}

bool ZDRInputScrollViewController::validate() {
    SC_ASSERT_MAIN_THREAD();
    // Stops at the first failing binding, so one call raises at most one alert. The chain has to
    // end in a null next binding for the loop to finish.
    for (auto b = firstBinding_; b; b = b->nextBinding())
        if (!validateBinding(b)) return false;
    return true;
}

void ZDRInputScrollViewController::alertViewClickedButtonAtIndex(UIAlertView&, long) {
    // The member is cleared only after editing has begun, so the binding stays alive throughout
    // the call.
    if (invalidBinding_) beginEditing(*invalidBinding_);
    invalidBinding_.reset();
}

// ---- Editing

void ZDRInputScrollViewController::inputBindingWillBeginEditing(ZDRInputBinding& binding) {
    // A binding outside the responder chain doesn't lose focus when another field takes it, so it
    // has to be ended explicitly.
    if (currentBinding_ && !currentBinding_->supportsFirstResponderChain()) currentBinding_->endEditing();
    // The reverse case: the new binding takes no focus, so a text field's keyboard would stay up
    // unless the view is told to resign it.
    if (!binding.supportsFirstResponderChain() && isViewLoaded()) view()->endEditing(true);
    // Set after the old binding has ended and before the update below, which reads it to choose
    // the container.
    currentBinding_ = std::static_pointer_cast<ZDRInputBinding>(binding.shared_from_this());
    // Size zero together with a view means a custom input view. A binding without one gets its
    // accessory bar from keyboardWillShow instead.
    if (auto input = binding.inputView()) updateKeyboardSize(CGSizeMake(0, 0), input, binding.inputAccessoryView(), true);
}

void ZDRInputScrollViewController::inputBindingDidBeginEditing(ZDRInputBinding&) {
    // The wait gives the input area time to set the bottom inset that scrolling relies on. The
    // current binding is looked up when the call runs, so after a quick move to another field the
    // newest one is scrolled to.
    MainLoop::postDelayed(std::weak_ptr<ZDRInputScrollViewController>(self()),
                          [](ZDRInputScrollViewController& s) { s.scrollToCurrentBinding(true); },
                          Clock::fromSeconds(0.2), this);
}

void ZDRInputScrollViewController::inputBindingWillEndEditing(ZDRInputBinding& binding) {
    // Only requested, not done at once: if the next binding shows its own input view first, that
    // update clears shouldUpdate_ and this hide is dropped.
    if (binding.inputView()) delayUpdateKeyboardSize(CGSizeMake(0, 0), nullptr, nullptr, true);
}

void ZDRInputScrollViewController::scrollToCurrentBinding(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (!currentBinding_ || !isViewLoaded()) return;
    auto scroll = scrollView();
    CGRect rect = currentBinding_->frameOfInterest();
    // Leaves 8 points of room above and below: a field at y 100 with height 30 becomes y 92 with
    // height 46, ending at 138.
    rect.origin.y -= 8;
    rect.size.height += 16;
    auto field = currentBinding_->inputField();
    // The frame of interest is taken to be in the coordinates of the field's superview. Without a
    // superview it is used unconverted.
    auto from = field ? field->superview() : nullptr;
    if (from) rect = from->convertRectToView(rect, scroll.get());
    scroll->scrollRectToVisible(rect, animated);
}

// ---- Keyboard reports

void ZDRInputScrollViewController::keyboardWillShow(const Value& info) {
    SC_ASSERT_MAIN_THREAD();
    // A report lacking the curve or duration keeps the previous value.
    curve_ = static_cast<int32_t>(info[UIKeyboardAnimationCurveUserInfoKey].toInt(curve_));
    duration_ = info[UIKeyboardAnimationDurationUserInfoKey].toDouble(duration_);
    CGSize size = keyboardSizeOf(info[UIKeyboardFrameEndUserInfoKey]);
    if (currentBinding_ && currentBinding_->inputView()) inputInconsistency("Keyboard and inputView at the same time does not work.");
    updateKeyboardSize(size, nullptr, currentBinding_ ? currentBinding_->inputAccessoryView() : nullptr, true);
    shouldUpdate_ = false;
}

void ZDRInputScrollViewController::keyboardWillHide() { delayUpdateKeyboardSize(CGSizeMake(0, 0), nullptr, nullptr, true); }

void ZDRInputScrollViewController::delayUpdateKeyboardSize(CGSize size, std::shared_ptr<UIView> inputView,
                                                           std::shared_ptr<UIView> accessoryView, bool animated) {
    // There is one slot for a pending update, so a later request overwrites an earlier one. The
    // first callback to run applies the latest values and clears shouldUpdate_; callbacks still
    // queued then return at once.
    delayedKeyboardSize_ = size;
    delayedInputView_ = std::move(inputView);
    delayedInputAccessoryView_ = std::move(accessoryView);
    delayedAnimated_ = animated;
    shouldUpdate_ = true;
    MainLoop::postDelayed(std::weak_ptr<ZDRInputScrollViewController>(self()),
                          &ZDRInputScrollViewController::delayedInputViewUpdate, Clock::Duration::zero(), this);
}

void ZDRInputScrollViewController::delayedInputViewUpdate() {
    if (!shouldUpdate_) return;
    updateKeyboardSize(delayedKeyboardSize_, delayedInputView_, delayedInputAccessoryView_, delayedAnimated_);
    delayedInputView_.reset();
    delayedInputAccessoryView_.reset();
}

// ---- The input area

std::shared_ptr<ZDRInputRootView> ZDRInputScrollViewController::inputRootView() {
    SC_ASSERT_MAIN_THREAD();
    if (!inputRootView_) {
        // Uses the window showing the form, then the key window; with neither, the view gets the
        // screen's bounds and no superview.
        auto window = isViewLoaded() ? view()->window() : nullptr;
        if (!window) window = UIWindow::keyWindow();
        inputRootView_ = std::make_shared<ZDRInputRootView>(window ? window->bounds() : UIScreen::mainScreen()->bounds());
        if (window) window->addSubview(inputRootView_);
    }
    // Repeated on each access, since the orientation or the order of the window's subviews may
    // have changed since the last one.
    updateInputRootView();
    return inputRootView_;
}

void ZDRInputScrollViewController::updateInputRootView() {
    CGAffineTransform rotation = CGAffineTransformRotationForOrientation(interfaceOrientation());
    inputRootView_->setTransform(rotation);
    if (auto super = inputRootView_->superview()) {
        // The bounds are the superview's size as seen after rotation: 320 by 480 under a quarter
        // turn gives 480 by 320, so input views can be laid out as if upright.
        CGRect turned = CGRectApplyAffineTransform(super->bounds(), rotation);
        inputRootView_->setBounds(CGRectMake(0, 0, std::fabs(turned.size.width), std::fabs(turned.size.height)));
        super->bringSubviewToFront(inputRootView_);
    }
}

std::shared_ptr<UIView> ZDRInputScrollViewController::inputContainer() {
    if (currentBinding_ && currentBinding_->addToViewInsteadOfWindow())
        if (auto nav = navigationController()) return nav->view();
    return inputRootView();
}

// Must be called between beginAnimations and commitAnimations, as it configures the open animation
// block. animating_ keeps the view alive until the stop handler runs, even after the members have
// let go of it.
void ZDRInputScrollViewController::animateRemoval(const std::string& name, const std::shared_ptr<UIView>& view,
                                                  bool fromCurrentState) {
    animating_[view.get()] = view;
    UIView::setAnimationBeginsFromCurrentState(fromCurrentState);
    UIView::setAnimationDuration(duration_);
    UIView::setAnimationCurve(static_cast<UIViewAnimationCurve>(curve_));
    std::weak_ptr<ZDRInputScrollViewController> weak = self();
    UIView::setAnimationDidStopHandler([weak](const std::string& id, bool finished, void* context) {
        if (auto s = weak.lock()) s->animationDidStop(id, finished, context);
    });
    (void)name;
}

void ZDRInputScrollViewController::animationDidStop(const std::string& name, bool finished, void* context) {
    SC_ASSERT_MAIN_THREAD();
    // The context is the view's address and serves only as a key, so an unknown one is ignored
    // without being dereferenced.
    auto it = animating_.find(context);
    if (it == animating_.end()) return;
    auto view = it->second;
    animating_.erase(it);
    // An interrupted animation leaves the view in its superview.
    if (finished && (name == "IV" || name == "IAV")) view->removeFromSuperview();
}

// P is the custom input view and Q the accessory bar. A keyboard comes as a height with no P, a
// custom view as P with size zero, and neither means hide. If nothing is shown and nothing is
// wanted, only the inset goes back to zero.
void ZDRInputScrollViewController::updateKeyboardSize(CGSize size, std::shared_ptr<UIView> P,
                                                      std::shared_ptr<UIView> Q, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    auto C = inputContainer();
    const double cw = C->bounds().size.width, ch = C->bounds().size.height;
    // An accessory bar alone doesn't count as shown; there has to be a keyboard or an input view
    // under it.
    const bool shown = keyboardSize_.height > 0 || inputView_;
    const bool somethingNew = P || size.height > 0;
    double insetHeight = 0;

    if (shown && somethingNew) {
        // A switch between keyboard and custom input view (or one custom view for another).
        auto old = inputView_;
        // Read before keyboardSize_ is overwritten below.
        const double oldKeyboard = keyboardSize_.height;
        double delay = 0, accessoryDuration = 0;
        if (!animated) {
            if (old) old->setAlpha(1), old->removeFromSuperview();
        } else if (old && !P && size.height >= old->frame().size.height) {
            // The keyboard comes up over the old input view: it stays until covered, then goes.
            old->setAlpha(0.99);
            UIView::beginAnimations("IV", old.get());
            animateRemoval("IV", old, false);
            // The step from 0.99 to 1 can't be seen, but gives the animation a change to run on,
            // so that its stop handler removes the view once the keyboard has covered it.
            old->setAlpha(1);
            UIView::commitAnimations();
            // The accessory bar waits until the rising keyboard reaches the top of the old view.
            // With a 200 point view, a 250 point keyboard and 0.3 seconds, it waits 0.24 and then
            // moves for 0.06.
            delay = size.height > 0 ? duration_ * old->frame().size.height / size.height : 0;
            accessoryDuration = duration_ - delay;
        } else {
            if (old) old->setAlpha(1), old->removeFromSuperview();
            accessoryDuration = duration_;
            if (!old && P && oldKeyboard > 0 && oldKeyboard >= P->frame().size.height)
                accessoryDuration = duration_ * (1 - P->frame().size.height / oldKeyboard);
        }
        double oldAccessoryHeight = inputAccessoryView_ ? inputAccessoryView_->bounds().size.height : 0;
        inputView_ = P;
        if (P) C->addSubview(P);
        keyboardSize_ = size;
        double h = P ? P->bounds().size.height : size.height;
        // In a container 320 by 480, a view 200 high is centred at (160, 380) and so fills 280 to
        // 480.
        if (P) P->setCenter(CGPointMake(cw / 2, ch - h / 2));
        updateInputAccessoryView(Q, C, delay, accessoryDuration);
        insetHeight = oldAccessoryHeight + h;
    } else if (shown) {
        // Hide.
        if (Q) inputInconsistency("Could not possibly have inputAccessoryView.");
        double h = inputView_ ? inputView_->bounds().size.height : keyboardSize_.height;
        double a = inputAccessoryView_ ? inputAccessoryView_->bounds().size.height : 0;
        if (!animated) {
            if (inputView_) inputView_->removeFromSuperview();
            if (inputAccessoryView_) inputAccessoryView_->removeFromSuperview();
        } else {
            if (inputView_) {
                UIView::beginAnimations("IV", inputView_.get());
                animateRemoval("IV", inputView_, true);
                // Both views travel h + a, so they slide out as one block. With ch 480, h 200 and
                // a 44, the input view's centre goes from 380 to 624 and the bar's from 258 to
                // 502, 244 points each.
                inputView_->setCenter(CGPointMake(cw / 2, ch + h / 2 + a));
                UIView::commitAnimations();
            }
            if (inputAccessoryView_) {
                // Each view has its own animation block, because the block's context names the
                // single view to remove.
                UIView::beginAnimations("IAV", inputAccessoryView_.get());
                animateRemoval("IAV", inputAccessoryView_, true);
                inputAccessoryView_->setCenter(CGPointMake(cw / 2, ch + a / 2));
                UIView::commitAnimations();
            }
        }
        keyboardSize_ = size;
        inputView_.reset();
        inputAccessoryView_.reset();
    } else if (somethingNew) {
        // Show.
        if (inputView_) inputInconsistency("Cannot possibly have inputView.");
        if (inputAccessoryView_) inputInconsistency("Cannot possibly have inputAccessoryView.");
        keyboardSize_ = size;
        inputView_ = P;
        inputAccessoryView_ = Q;
        if (P) C->addSubview(P);
        if (Q) C->addSubview(Q);
        double h = P ? P->bounds().size.height : size.height;
        double a = Q ? Q->bounds().size.height : 0;
        // The bar is stretched to the container's width but keeps its own height.
        if (Q) Q->setFrame(CGRectMake(0, Q->frame().origin.y, cw, a));
        auto place = [&](double inputY, double accessoryY) {
            if (P) P->setCenter(CGPointMake(cw / 2, inputY));
            if (Q) Q->setCenter(CGPointMake(cw / 2, accessoryY));
        };
        if (!animated) {
            place(ch - h / 2, ch - h - a / 2);
        } else {
            // The start position below the bottom edge is set without animation; otherwise the
            // jump to it would be animated too.
            UIView::performWithoutAnimation([&] { place(ch + h / 2 + a, ch + a / 2); });
            UIView::beginAnimations("IAV");
            UIView::setAnimationBeginsFromCurrentState(false);
            // The same timing as the keyboard's lets the bar rise together with it.
            UIView::setAnimationDuration(duration_);
            UIView::setAnimationCurve(static_cast<UIViewAnimationCurve>(curve_));
            place(ch - h / 2, ch - h - a / 2);
            UIView::commitAnimations();
        }
        insetHeight = a + h;
    }
    adjustScrollViewForInputHeight(insetHeight, animated);
    // Any hide still waiting is now outdated and will be skipped.
    shouldUpdate_ = false;
}

void ZDRInputScrollViewController::updateInputAccessoryView(std::shared_ptr<UIView> accessory,
                                                            std::shared_ptr<UIView> container, double delay,
                                                            double duration) {
    // Runs later even with a delay of zero, so until then inputAccessoryView_ is still the old
    // bar. The lambda owns the new bar and the container so that both last until it runs.
    auto apply = [accessory, container, duration](ZDRInputScrollViewController& view) {
        auto* s = &view;
        auto old = s->inputAccessoryView_;
        UIView::beginAnimations("IAV", old.get());
        UIView::setAnimationDuration(duration);
        UIView::setAnimationCurve(static_cast<UIViewAnimationCurve>(s->curve_));
        // Removal comes before adding, so a bar that is both old and new ends up in the container.
        if (old) old->removeFromSuperview();
        s->inputAccessoryView_ = accessory;
        if (accessory) {
            const double cw = container->bounds().size.width, ch = container->bounds().size.height;
            container->addSubview(accessory);
            double a = accessory->bounds().size.height;
            accessory->setFrame(CGRectMake(0, accessory->frame().origin.y, cw, a));
            // Read when the step runs, so the bar rests on whatever input is shown by then.
            double h = s->inputView_ ? s->inputView_->bounds().size.height : s->keyboardSize_.height;
            accessory->setCenter(CGPointMake(cw / 2, ch - h - a / 2));
        }
        UIView::commitAnimations();
    };
    // The wait happens on the main loop's clock, so the accessory move keeps its order with the other updates.
    MainLoop::postDelayed(std::weak_ptr<ZDRInputScrollViewController>(self()), apply,
                          Clock::fromSeconds(std::max(0.0, delay)), this);
}

void ZDRInputScrollViewController::adjustScrollViewForInputHeight(double height, bool) {
    SC_ASSERT_MAIN_THREAD();
    if (!isViewLoaded()) return;
    auto scroll = scrollView();
    auto root = inputRootView();
    CGRect rb = root->bounds();
    // Finds the top edge of the input area in the coordinates of the scroll view's frame, through
    // the root view because that one is rotated.
    CGPoint top = root->convertPointToView(CGPointMake(0, rb.origin.y + rb.size.height - height), scroll->superview().get());
    // Only the covered part counts, not the full input height. A scroll view from 64 to 431 in a
    // 480 point window, with 200 points of input starting at 280, gets an inset of 151. One that
    // ends above the input gets zero.
    double bottom = std::max(0.0, scroll->frame().origin.y + scroll->frame().size.height - top.y);
    UIEdgeInsets inset = scroll->contentInset();
    // Differences of up to half a point don't start an animation.
    if (std::fabs(bottom - inset.bottom) <= 0.5) return;
    inset.bottom = bottom;
    UIEdgeInsets indicators = scroll->scrollIndicatorInsets();
    indicators.bottom = bottom;
    // UIKit's animation options hold the curve from bit 16 upwards. The mask keeps two bits so
    // that a larger reported value can't set other options: 7 becomes 3.
    UIView::animateWithDuration(duration_, 0, UIViewAnimationOptionBeginFromCurrentState | (unsigned(curve_ & 3) << 16),
                                [scroll, inset, indicators] {
                                    scroll->setContentInset(inset);
                                    scroll->setScrollIndicatorInsets(indicators);
                                });
}
