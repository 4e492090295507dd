#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/ThreadChecker.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIResponder.h"

namespace platform {

class CGContext;
class UIGestureRecognizer;
class UIImage;
class UIWindow;

// Autoresizing mask bits, as the platform numbers them.
enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class UIViewAnimationCurve : int { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

// Options of block animations and transitions (the bits the screens use), as the platform numbers them.
enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionNone = 0,
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionRepeat = 1 << 3,
    UIViewAnimationOptionAutoreverse = 1 << 4,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
    UIViewAnimationOptionTransitionNone = 0 << 20,
    UIViewAnimationOptionTransitionFlipFromLeft = 1 << 20,
    UIViewAnimationOptionTransitionFlipFromRight = 2 << 20,
    UIViewAnimationOptionTransitionCurlUp = 3 << 20,
    UIViewAnimationOptionTransitionCurlDown = 4 << 20,
    UIViewAnimationOptionTransitionCrossDissolve = 5 << 20,
};

// The receiver of did-stop messages of a begin/commit animation block.
class UIViewAnimationDelegate {
public:
    virtual ~UIViewAnimationDelegate() = default;
    virtual void animationDidStop(const std::string& animationID, bool finished, void* context) = 0;
};

// One committed animation, as the animation log keeps it.
struct UIViewAnimationRecord {
    std::string name;          // the begin/commit block's name; "block" for block animations, "transition" for transitions
    double duration = 0;       // seconds
    double delay = 0;
    UIViewAnimationCurve curve = UIViewAnimationCurve::EaseInOut;
    double repeatCount = 0;
    bool autoreverses = false;
    bool beginsFromCurrentState = false;
    unsigned options = 0;
    std::vector<std::weak_ptr<UIView>> views;  // the views whose animatable values changed in the block, in order
    bool finished = false;     // set when its completion ran
};

// A view: a rectangle of the screen that draws itself and its subviews and receives touches. Views live in
// std::shared_ptr (make them with std::make_shared); a view keeps its subviews and knows its superview weakly.
//
// Geometry is the layer's: frame (in the superview), bounds (own coordinates), center, transform. When the
// bounds size changes the subviews are resized by their autoresizing masks and a layout is asked for.
//
// Layout and drawing are passes coalesced per turn of the main run loop: setNeedsLayout and setNeedsDisplay
// only mark the view and make sure one pass is queued on the main loop; the pass lays out every marked view
// (layoutSubviews, top down) and then has every marked view draw (drawRect into its layer's recording).
// layoutIfNeeded lays out at once. A view marked for layout also marks every view above it as having one below
// (a view so marked has all its superviews marked too), so a layout pass walks only the branches that lead to
// marked views, not the whole tree (a frame of a scrolling list is laid out once, then pictured).
//
// Animations change nothing over time: the end state is applied at once, and completion (and did-stop) arrive
// on a later turn of the main loop after the duration on the main loop's clock. Every committed animation is
// written to a log that tests read.
//
// Main thread only.
class UIView : public UIResponder, public CALayerDelegate {
public:
    explicit UIView(const CGRect& frame = CGRectZero);
    ~UIView() override;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    const std::shared_ptr<CALayer>& layer() const { return layer_; }

    // Geometry.
    CGRect frame() const { return layer_->frame(); }
    virtual void setFrame(const CGRect& frame);
    CGRect bounds() const { return layer_->bounds(); }
    virtual void setBounds(const CGRect& bounds);
    CGPoint center() const { return layer_->position(); }
    virtual void setCenter(CGPoint center);
    CGAffineTransform transform() const { return layer_->affineTransform(); }
    void setTransform(const CGAffineTransform& transform);

    // Look.
    double alpha() const { return layer_->opacity(); }
    void setAlpha(double alpha);
    bool isHidden() const { return layer_->isHidden(); }
    virtual void setHidden(bool hidden);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    const UIColorPtr& backgroundColor() const { return layer_->backgroundColor(); }
    virtual void setBackgroundColor(UIColorPtr color);
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    bool clearsContextBeforeDrawing() const { return clearsContext_; }
    void setClearsContextBeforeDrawing(bool clears) { clearsContext_ = clears; }
    UIViewContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    // The scale at which the view's drawing is kept: the main screen's until one is set.
    double contentScaleFactor() const;
    void setContentScaleFactor(double factor) { contentScaleFactor_ = factor; }
    // The first view with the tag, depth first from this view (itself included).
    std::shared_ptr<UIView> viewWithTag(long tag);

    // Touch handling.
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool enabled) { userInteraction_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouch_ = enabled; }

    // Autoresizing.
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }

    // The tree.
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    // The window the view lies in, or none.
    std::shared_ptr<UIWindow> window() const;
    // Adding a view that has another superview moves it; adding a view to itself or to one of its own subviews
    // does nothing.
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index);
    void insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling);
    void insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling);
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    void exchangeSubviewAtIndex(size_t index1, size_t index2);
    void removeFromSuperview();
    bool isDescendantOfView(const UIView* view) const;
    // Hooks of the tree changes.
    virtual void didAddSubview(const std::shared_ptr<UIView>&) {}
    virtual void willRemoveSubview(const std::shared_ptr<UIView>&) {}
    virtual void willMoveToSuperview(const std::shared_ptr<UIView>&) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<UIWindow>&) {}
    virtual void didMoveToWindow() {}

    // Converting between coordinate systems (through transforms). A null view means the window (the root of
    // the tree when the view is in none).
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    CGRect convertRectToView(const CGRect& rect, const UIView* view) const;
    CGRect convertRectFromView(const CGRect& rect, const UIView* view) const;

    // Hit testing: the deepest visible, interactive view under the point (own coordinates), the frontmost
    // subview first. Hidden views, views with alpha below 0.01 and views without user interaction are skipped
    // with their subviews.
    virtual std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent* event);
    virtual bool pointInside(CGPoint point, const UIEvent* event) const;

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    // The size the view would like within the given size; the base answers its current size.
    virtual CGSize sizeThatFits(CGSize /*size*/) const { return bounds().size; }
    void sizeToFit();

    // Drawing.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const CGRect&) { setNeedsDisplay(); }
    bool needsDisplay() const { return layer_->needsDisplay(); }
    // Draws the view's own content in its coordinates into the current graphics context.
    virtual void drawRect(const CGRect& rect) { (void)rect; }
    // How many times drawRect ran (tests check that passes coalesce).
    size_t drawCount() const { return drawCount_; }
    // A picture of the view and its subviews, its bounds size at the scale (0: the screen's).
    std::shared_ptr<const UIImage> snapshotImage(double scale = 0);

    // The responder chain: the view controller that owns the view, if any, comes before the superview. The
    // controller layer sets the owner with this hook.
    std::shared_ptr<UIResponder> nextResponder() const override;
    void setOwningResponder(const std::shared_ptr<UIResponder>& controller) { owner_ = controller; }
    std::shared_ptr<UIResponder> owningResponder() const { return owner_.lock(); }
    // A view must be in a window to become first responder.
    bool becomeFirstResponder() override;
    // Resigns the first responder when it is this view or lies below it; with force the first responder is
    // dropped even when it refuses. True when no responder of this tree is first responder afterwards.
    bool endEditing(bool force);

    // Gesture recognisers (kept by the view).
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // Begin/commit animation blocks; blocks nest (the outer one is committed last).
    static void beginAnimations(const std::string& animationID, void* context = nullptr);
    static void commitAnimations();
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(UIViewAnimationCurve curve);
    static void setAnimationRepeatCount(double count);
    static void setAnimationRepeatAutoreverses(bool autoreverses);
    static void setAnimationBeginsFromCurrentState(bool fromCurrent);
    static void setAnimationDelegate(const std::shared_ptr<UIViewAnimationDelegate>& delegate);
    // The did-stop message as a function (instead of, or besides, the delegate).
    static void setAnimationDidStopHandler(std::function<void(const std::string&, bool, void*)> handler);
    // With animations disabled, blocks still apply their changes and report completion, with duration 0.
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    static void performWithoutAnimation(const std::function<void()>& changes);

    using Completion = std::function<void(bool finished)>;
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    Completion completion = nullptr);
    static void animateWithDuration(double duration, double delay, unsigned options,
                                    const std::function<void()>& animations, Completion completion = nullptr);
    // A transition of the view's content: the changes run at once.
    static void transitionWithView(const std::shared_ptr<UIView>& view, double duration, unsigned options,
                                   const std::function<void()>& animations, Completion completion = nullptr);
    // Replaces fromView by toView in fromView's superview (at its place).
    static void transitionFromView(const std::shared_ptr<UIView>& fromView, const std::shared_ptr<UIView>& toView,
                                   double duration, unsigned options, Completion completion = nullptr);

    // The latest committed animations, oldest first: at most kAnimationLogCapacity, so a long session's log does
    // not grow with every animation it ran. Readers (tests, the driver) clear it and look at what follows.
    static constexpr size_t kAnimationLogCapacity = 256;
    static const std::vector<UIViewAnimationRecord>& animationLog();
    static void clearAnimationLog();
    // The pass of layout and drawing, run now (the queued pass then finds nothing to do).
    static void runUpdatePass();

    // What assistive technology (and the driver) calls the view.
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    std::string className() const override;
    // One line per view, indented by depth: class name, frame, and tag when set.
    std::string treeDescription() const;

protected:
    // For views whose layer is of another kind (a gradient layer).
    UIView(const CGRect& frame, std::shared_ptr<CALayer> layer);
    void drawLayerInContext(CALayer& layer, CGContext& context) override;
    // Called when an animatable value changes, so that an open animation block records the view.
    void noteAnimatedChange();

private:
    friend class UIWindow;
    // Every mutation of the tree and of the passes checks that it runs on the main thread.
    void assertMainThread() const { SC_ASSERT_MAIN_THREAD(); }
    void boundsSizeChanged(CGSize oldSize);
    // Marks the superviews, up to the first one already marked, as having a view to lay out below them.
    void markLayoutBelowAbove();
    // Lays out this view if marked, then every marked view below it (the caller keeps the view alive).
    void layOutMarked();
    void resizeWithOldSuperviewSize(CGSize oldSize, CGSize newSize);
    CGAffineTransform transformToRoot() const;
    void insertSubviewAt(const std::shared_ptr<UIView>& view, size_t index);
    // Links the subviews and gesture recognisers added while a view was being constructed (before a shared
    // pointer owned it, so they could not know it) to it, through the whole tree below this view; done when the
    // view is added to a superview.
    void adoptOrphans();
    void placeLayerOf(const std::shared_ptr<UIView>& view);
    void notifyWindowChange(const std::shared_ptr<UIWindow>& oldWindow, const std::shared_ptr<UIWindow>& newWindow);
    void display();

    std::shared_ptr<CALayer> layer_;
    std::weak_ptr<UIView> superview_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIResponder> owner_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    long tag_ = 0;
    std::string accessibilityLabel_;
    bool opaque_ = true;
    bool clearsContext_ = true;
    bool userInteraction_ = true;
    bool exclusiveTouch_ = false;
    bool multipleTouch_ = false;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = false;
    bool layoutBelow_ = false;  // some view below this one is marked for layout
    unsigned autoresizingMask_ = UIViewAutoresizingNone;
    UIViewContentMode contentMode_ = UIViewContentMode::ScaleToFill;
    size_t drawCount_ = 0;
    double contentScaleFactor_ = 0;  // 0: the main screen's scale
};

}  // namespace platform
