/*
 * Keeps a tree of views and a matching tree of layers in step, and gathers layout and drawing work
 * into one queued pass on the main loop. A view owns its subviews through shared pointers and
 * refers to its superview weakly; geometry and appearance are written straight to its layer.
 * Changes of size or of the tree mark views through setNeedsLayout, which flags the view, flags
 * the way down to it in its superviews, and queues the pass. That pass lays out from the roots
 * downwards and then draws what is marked for display. Tree changes, hit testing, coordinate
 * conversion and focus work on the same links, so a view must be linked to its superview before
 * marks can climb from it.
 */
#include "platform/ui/UIView.h"
#include <algorithm>
#include <atomic>
#include <sstream>
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewCensus.h"
#include "platform/ui/UIWindow.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {

// The one queued pass of layout and drawing, and the views marked for it.
struct UpdatePass {
    // True from the moment a pass is posted until that pass starts, so that many marks in between
    // share one pass.
    bool queued = false;
    // Weak, so that waiting in the queue keeps no view alive. A view marked twice is listed twice;
    // the pass copes with both repeats and expired entries.
    std::vector<std::weak_ptr<UIView>> layout;
    std::vector<std::weak_ptr<UIView>> display;
};
UpdatePass& pass() {
    // Never destroyed, like the main run loop it posts to: a view let go of while the process exits still
    // finds it (the application tears its interface down before that, but a late view must not write into
    // freed memory).
    static UpdatePass* p = new UpdatePass;
    return *p;
}

void queuePass() {
    if (pass().queued) return;
    pass().queued = true;
    MainLoop::post([] { UIView::runUpdatePass(); });
}

// Gives null while no shared pointer owns the view, which includes the whole run of its
// constructor and destructor. Callers have to allow for that: a view that adds subviews in its
// constructor cannot yet hand out a link to itself.
std::shared_ptr<UIView> selfOf(const UIView* view) {
    auto object = const_cast<UIView*>(view)->weak_from_this().lock();
    return std::static_pointer_cast<UIView>(object);
}

// Spreads a change of the superview's length along one axis over the flexible margins and the
// flexible size. The far margin is never stored: it takes whatever the new origin and size leave
// over.
void resizeAxis(double& origin, double& size, double oldSuper, double newSuper, bool flexLeft, bool flexSize,
                bool flexRight) {
    double delta = newSuper - oldSuper;
    int flexible = int(flexLeft) + int(flexSize) + int(flexRight);
    if (delta == 0 || flexible == 0) return;
    // With origin 20, size 60 and a superview growing from 100 to 200, the right margin starts at
    // 20. If both margins are flexible, the parts are 20, 0 and 20, so the origin gains 100 * 20 /
    // 40 = 50 and becomes 70, while the size stays 60.
    double left = origin, right = oldSuper - origin - size;
    double parts[3] = {flexLeft ? left : 0, flexSize ? size : 0, flexRight ? right : 0};
    double sum = parts[0] + parts[1] + parts[2];
    double dLeft, dSize;
    if (sum != 0) {
        // The change is shared in proportion to the flexible parts' current sizes.
        dLeft = delta * parts[0] / sum;
        dSize = delta * parts[1] / sum;
    } else {
        // All flexible parts are zero, so there are no proportions to go by and the change is
        // split evenly. A view filling a superview of 100 that grows to 200, with both margins
        // flexible, moves by 100 / 2 = 50.
        dLeft = flexLeft ? delta / flexible : 0;
        dSize = flexSize ? delta / flexible : 0;
    }
    origin += dLeft;
    size += dSize;
}

}  // namespace

UIView::UIView(const CGRect& frame) : UIView(frame, std::make_shared<CALayer>()) {}

namespace {
std::atomic<long> liveViews{0};
}  // namespace

// Relaxed order is enough because the number stands alone: no other data is published through it.
long liveViewCount() { return liveViews.load(std::memory_order_relaxed); }

// The other constructor delegates here, so a view is counted once. The layer gets a plain pointer
// back to the view, which the destructor has to clear.
UIView::UIView(const CGRect& frame, std::shared_ptr<CALayer> layer) : layer_(std::move(layer)) {
    liveViews.fetch_add(1, std::memory_order_relaxed);
    layer_->setDelegate(this);
    layer_->setFrame(frame);
    // The layer is marked directly because no shared pointer owns the view yet, so the view's own
    // setNeedsDisplay could not list it for the pass.
    layer_->setNeedsDisplay();
}

UIView::~UIView() {
    liveViews.fetch_sub(1, std::memory_order_relaxed);
    // The layer is shared and may outlive the view, so it must not keep a pointer to it.
    layer_->setDelegate(nullptr);
    // Subviews held by someone else live on as views without a superview.
    for (auto& sub : subviews_) sub->superview_.reset();
}

std::string UIView::className() const { return Object::className(); }

void UIView::setFrame(const CGRect& frame) {
    assertMainThread();
    // Read before the layer changes, since boundsSizeChanged compares this size with the new one
    // to decide whether anything has to follow.
    CGSize old = bounds().size;
    CGRect f = CGRectStandardize(frame);
    if (CGAffineTransformIsIdentity(transform())) {
        layer_->setFrame(f);
    } else {
        // With a transform the frame's size becomes the bounds size and its middle the centre.
        CGRect b = layer_->bounds();
        // Only the size is replaced, so the origin of the bounds survives. A frame at (10, 20) of
        // 100 by 40 gives bounds of 100 by 40 and the position (60, 40).
        b.size = f.size;
        layer_->setBounds(b);
        layer_->setPosition({CGRectGetMidX(f), CGRectGetMidY(f)});
    }
    noteAnimatedChange();
    boundsSizeChanged(old);
}

void UIView::setBounds(const CGRect& bounds) {
    assertMainThread();
    CGSize old = this->bounds().size;
    layer_->setBounds(bounds);
    noteAnimatedChange();
    boundsSizeChanged(old);
}

void UIView::setCenter(CGPoint center) {
    assertMainThread();
    layer_->setPosition(center);
    noteAnimatedChange();
}

void UIView::setTransform(const CGAffineTransform& transform) {
    assertMainThread();
    layer_->setAffineTransform(transform);
    noteAnimatedChange();
}

void UIView::setAlpha(double alpha) {
    assertMainThread();
    layer_->setOpacity(std::clamp(alpha, 0.0, 1.0));
    noteAnimatedChange();
}

void UIView::setHidden(bool hidden) {
    assertMainThread();
    layer_->setHidden(hidden);
}

void UIView::setBackgroundColor(UIColorPtr color) {
    assertMainThread();
    layer_->setBackgroundColor(std::move(color));
    noteAnimatedChange();
}

// Runs after the layer has its new size. The resizing travels down the tree, because a subview
// whose frame changes here comes back to this method through setFrame with its own old size. A
// mere move ends at the comparison and causes no layout.
void UIView::boundsSizeChanged(CGSize oldSize) {
    CGSize newSize = bounds().size;
    if (oldSize == newSize) return;
    // The loop runs over a copy of the list, so a subview's resizing may add or remove subviews
    // without upsetting the iteration, and the copy keeps the views alive meanwhile.
    if (autoresizesSubviews_)
        for (auto& sub : std::vector<std::shared_ptr<UIView>>(subviews_)) sub->resizeWithOldSuperviewSize(oldSize, newSize);
    setNeedsLayout();
    if (contentMode_ == UIViewContentMode::Redraw) setNeedsDisplay();
}

void UIView::resizeWithOldSuperviewSize(CGSize oldSize, CGSize newSize) {
    unsigned m = autoresizingMask_;
    if (m == UIViewAutoresizingNone) return;
    CGRect f = frame();
    resizeAxis(f.origin.x, f.size.width, oldSize.width, newSize.width, m & UIViewAutoresizingFlexibleLeftMargin,
               m & UIViewAutoresizingFlexibleWidth, m & UIViewAutoresizingFlexibleRightMargin);
    resizeAxis(f.origin.y, f.size.height, oldSize.height, newSize.height, m & UIViewAutoresizingFlexibleTopMargin,
               m & UIViewAutoresizingFlexibleHeight, m & UIViewAutoresizingFlexibleBottomMargin);
    // An unchanged frame is not set again, which spares the animation note and the walk further
    // down.
    if (!(f == frame())) setFrame(f);
}

// Searches depth first, this view before its subviews and those in list order, so of several views
// with the same tag the first one met is returned.
std::shared_ptr<UIView> UIView::viewWithTag(long tag) {
    SC_ASSERT_MAIN_THREAD();
    if (tag_ == tag) return selfOf(this);
    for (auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

// The search starts with the view itself, so a window is its own window.
std::shared_ptr<UIWindow> UIView::window() const {
    SC_ASSERT_MAIN_THREAD();
    for (auto view = selfOf(this); view; view = view->superview())
        if (auto window = std::dynamic_pointer_cast<UIWindow>(view)) return window;
    return nullptr;
}

// A view counts as its own descendant; endEditing and the cycle check in insertSubviewAt both
// depend on this.
bool UIView::isDescendantOfView(const UIView* view) const {
    SC_ASSERT_MAIN_THREAD();
    if (!view) return false;
    for (const UIView* v = this; v; v = v->superview_.lock().get())
        if (v == view) return true;
    return false;
}

// The largest index is cut down to the end of the list on insertion, so the view lands on top.
void UIView::addSubview(const std::shared_ptr<UIView>& view) { insertSubviewAt(view, SIZE_MAX); }

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index) { insertSubviewAt(view, index); }

void UIView::insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
    SC_ASSERT_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return addSubview(view);
    size_t index = static_cast<size_t>(it - subviews_.begin()) + 1;
    // Moving a view within the same superview: its own removal shifts the index.
    if (view && view->superview().get() == this) {
        // insertSubviewAt takes the view out before it applies the index. Moving A above C in [A,
        // B, C] starts from index 3, drops to 2 because A stood before C, and gives [B, C, A].
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own != subviews_.end() && own < it) --index;
    }
    insertSubviewAt(view, index);
}

void UIView::insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
    SC_ASSERT_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return addSubview(view);
    size_t index = static_cast<size_t>(it - subviews_.begin());
    if (view && view->superview().get() == this) {
        // The same shift as above: moving A below C in [A, B, C] turns index 2 into 1 and gives
        // [B, A, C].
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own != subviews_.end() && own < it) --index;
    }
    insertSubviewAt(view, index);
}

// Repairs the links that could not be made while this view was under construction and had no
// shared owner. It runs when the view is inserted somewhere, and goes down through the whole
// subtree.
void UIView::adoptOrphans() {
    auto self = selfOf(this);
    if (!self) return;
    for (auto& r : recognizers_)
        if (!r->view()) r->setView(self);
    for (auto& sub : subviews_) {
        if (!sub->superview_.lock()) sub->superview_ = self;
        // The subview's own tree is repaired first, so that its layoutBelow_ is up to date when it
        // is read next.
        sub->adoptOrphans();
        // A view marked for layout before it knew its superview could not mark it.
        if (sub->needsLayout_ || sub->layoutBelow_) layoutBelow_ = true;
    }
}

void UIView::insertSubviewAt(const std::shared_ptr<UIView>& view, size_t index) {
    assertMainThread();
    // Inserting a superview of this view, near or far, would close a loop in the tree, and the
    // walks up and down would not end.
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;
    auto self = selfOf(this);
    auto oldWindow = view->window();
    auto newWindow = window();
    if (oldWindow && oldWindow != newWindow) {
        // Moved out of its window, a responder inside gives the focus up as on removal: the keyboard goes and its
        // delegate hears the end with what was typed, instead of typing on into a field nobody sees.
        view->endEditing(true);
        oldWindow = view->window();  // whoever heard the end may have moved it
    }
    // Read only after the end of editing, as whoever heard of that may have given the view another
    // superview.
    auto oldSuper = view->superview();
    // The list is searched as well, because a view added while this one was under construction is
    // in the list but has no superview link.
    if (oldSuper.get() == this || std::find(subviews_.begin(), subviews_.end(), view) != subviews_.end()) {
        // A move within this view: no tree notifications.
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
        placeLayerOf(view);
        return;
    }
    view->willMoveToSuperview(self);
    // Sent while the old links still stand, so a view asked for its window during the notice still
    // finds the old one.
    if (oldWindow != newWindow) view->notifyWindowChange(oldWindow, newWindow);
    if (oldSuper) {
        oldSuper->willRemoveSubview(view);
        auto& list = oldSuper->subviews_;
        list.erase(std::remove(list.begin(), list.end(), view), list.end());
    }
    // The view has to be in the list before placeLayerOf looks for its neighbours, and its
    // superview link has to be set before setNeedsLayout can mark the way up.
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    view->superview_ = self;
    view->adoptOrphans();
    placeLayerOf(view);
    view->setNeedsLayout();
    setNeedsLayout();
    view->didMoveToSuperview();
    if (oldWindow != newWindow) {
        // Each view is told before its subviews, which are read after its call and so include
        // those it has just added. The stack holds shared pointers, so a view waiting there
        // survives being removed by another's callback.
        std::vector<std::shared_ptr<UIView>> stack{view};
        while (!stack.empty()) {
            auto v = stack.back();
            stack.pop_back();
            v->didMoveToWindow();
            for (auto& s : v->subviews_) stack.push_back(s);
        }
    }
    didAddSubview(view);
}

void UIView::notifyWindowChange(const std::shared_ptr<UIWindow>&, const std::shared_ptr<UIWindow>& newWindow) {
    willMoveToWindow(newWindow);
    for (auto& sub : subviews_) sub->notifyWindowChange(nullptr, newWindow);
}

void UIView::placeLayerOf(const std::shared_ptr<UIView>& view) {
    // The subview's layer goes right above the layer of the subview below it, else below the next one above,
    // else at the top; layers added directly stay where they are.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    // Suppose the layers are A, X, B, with X added directly. A view V inserted between A and B
    // goes right above A, giving A, V, X, B.
    if (it != subviews_.begin()) {
        layer_->insertSublayerAbove(view->layer_, (*(it - 1))->layer_.get());
    } else if (it + 1 != subviews_.end()) {
        layer_->insertSublayerBelow(view->layer_, (*(it + 1))->layer_.get());
    } else {
        layer_->addSublayer(view->layer_);
    }
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    SC_ASSERT_MAIN_THREAD();
    if (!view || view->superview().get() != this) return;
    // The view is taken out before the index is applied, so the present count is cut down to the
    // last place: A in [A, B, C] ends up as [B, C, A].
    insertSubviewAt(view, subviews_.size());
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
    SC_ASSERT_MAIN_THREAD();
    if (!view || view->superview().get() != this) return;
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
    subviews_.insert(subviews_.begin(), view);
    // Index 0 also puts the layer below any layers that were added directly, where placeLayerOf
    // would go just below the next subview's layer.
    layer_->insertSublayerAtIndex(view->layer_, 0);
}

void UIView::exchangeSubviewAtIndex(size_t i, size_t j) {
    SC_ASSERT_MAIN_THREAD();
    if (i >= subviews_.size() || j >= subviews_.size() || i == j) return;
    std::swap(subviews_[i], subviews_[j]);
    // The list already has its final order, so each of the two layers can be placed by its new
    // neighbours.
    placeLayerOf(subviews_[i]);
    placeLayerOf(subviews_[j]);
}

void UIView::removeFromSuperview() {
    assertMainThread();
    auto parent = superview();
    if (!parent) return;
    // Held to the end of the method, since the superview's list may be the last owner and the
    // erase below would otherwise destroy the view in the middle of its own removal.
    auto self = selfOf(this);
    // A responder inside gives the focus up as in a forced end of editing, while it is still in the tree: a field
    // stops drawing its caret and its delegate hears that editing ended (and can keep what was typed).
    endEditing(true);
    // Whoever heard the end may have moved this view already.
    if (superview() != parent) return;
    // Has to be read before the superview link is cut, after which the window can no longer be
    // reached.
    auto oldWindow = window();
    parent->willRemoveSubview(self);
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWindowChange(oldWindow, nullptr);
    auto& list = parent->subviews_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    superview_.reset();
    layer_->removeFromSuperlayer();
    parent->setNeedsLayout();
    didMoveToSuperview();
    if (oldWindow) {
        std::vector<std::shared_ptr<UIView>> stack{self};
        while (!stack.empty()) {
            auto v = stack.back();
            stack.pop_back();
            v->didMoveToWindow();
            for (auto& s : v->subviews_) stack.push_back(s);
        }
    }
}

// Collects the steps from this view up to, but not including, the root's own placement, so the
// result is in the root's own coordinates. A view at (10, 20) inside one at (5, 5) in the root,
// with plain offsets, takes (0, 0) to (15, 25).
CGAffineTransform UIView::transformToRoot() const {
    CGAffineTransform t = CGAffineTransformIdentity;
    for (auto view = selfOf(this); view; view = view->superview()) {
        if (!view->superview()) break;  // the root's own placement does not count
        t = CGAffineTransformConcat(t, view->layer_->transformToSuperlayer());
    }
    return t;
}

// Goes through the root, so the two views need the same root for the result to mean anything; a
// null view stands for the root's coordinates. From a view at (10, 10) to one at (30, 0), the
// point (5, 5) becomes (15, 15) and then (-15, 15).
CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
    SC_ASSERT_MAIN_THREAD();
    CGPoint root = CGPointApplyAffineTransform(point, transformToRoot());
    if (!view) return root;
    return CGPointApplyAffineTransform(root, CGAffineTransformInvert(view->transformToRoot()));
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
    SC_ASSERT_MAIN_THREAD();
    CGPoint root = view ? CGPointApplyAffineTransform(point, view->transformToRoot()) : point;
    return CGPointApplyAffineTransform(root, CGAffineTransformInvert(transformToRoot()));
}

CGRect UIView::convertRectToView(const CGRect& rect, const UIView* view) const {
    SC_ASSERT_MAIN_THREAD();
    CGAffineTransform t = transformToRoot();
    // The transforms are joined before the rectangle is touched. Applying them one by one would
    // take a bounding box twice, and with a rotation the result would grow.
    if (view) t = CGAffineTransformConcat(t, CGAffineTransformInvert(view->transformToRoot()));
    return CGRectApplyAffineTransform(rect, t);
}

CGRect UIView::convertRectFromView(const CGRect& rect, const UIView* view) const {
    SC_ASSERT_MAIN_THREAD();
    CGAffineTransform t = view ? view->transformToRoot() : CGAffineTransformIdentity;
    t = CGAffineTransformConcat(t, CGAffineTransformInvert(transformToRoot()));
    return CGRectApplyAffineTransform(rect, t);
}

bool UIView::pointInside(CGPoint point, const UIEvent*) const { return CGRectContainsPoint(bounds(), point); }

// Expects the point in this view's own coordinates and returns the deepest view that accepts it. A
// refusal by this view rules out its whole subtree, so a subview sticking out of the bounds is not
// hit there unless pointInside is overridden.
std::shared_ptr<UIView> UIView::hitTest(CGPoint point, const UIEvent* event) {
    SC_ASSERT_MAIN_THREAD();
    if (isHidden() || !userInteraction_ || alpha() < 0.01) return nullptr;
    if (!pointInside(point, event)) return nullptr;
    // Later subviews lie on top, so they are asked first. With a subview placed at (20, 30), the
    // point (25, 40) reaches it as (5, 10).
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto sub = *it;
        CGPoint p = CGPointApplyAffineTransform(point, CGAffineTransformInvert(sub->layer_->transformToSuperlayer()));
        if (auto hit = sub->hitTest(p, event)) return hit;
    }
    return selfOf(this);
}

void UIView::setNeedsLayout() {
    assertMainThread();
    needsLayout_ = true;
    markLayoutBelowAbove();
    // A view under construction has no shared pointer to list; its flag stays set and adoptOrphans
    // passes it up later.
    if (auto self = selfOf(this)) pass().layout.push_back(self);
    queuePass();
}

// The climb stops at the first superview already marked, since the way above that one was marked
// along with it.
void UIView::markLayoutBelowAbove() {
    for (auto parent = superview_.lock(); parent && !parent->layoutBelow_; parent = parent->superview_.lock())
        parent->layoutBelow_ = true;
}

void UIView::layoutIfNeeded() {
    assertMainThread();
    if (!needsLayout_ && !layoutBelow_) return;
    auto keep = selfOf(this);
    layOutMarked();
    // Marked again meanwhile below a view this walk had passed: the superviews must lead to it.
    if (needsLayout_ || layoutBelow_) markLayoutBelowAbove();
}

void UIView::layOutMarked() {
    // The marks are taken down before the work: a view marked while it runs marks the way to it again.
    layoutBelow_ = false;
    if (needsLayout_) {
        needsLayout_ = false;
        // Runs before the subviews are visited, because it may resize them and so mark them; the
        // loop below then lays them out in the same walk.
        layoutSubviews();
    }
    // By index, since a layout may add or remove subviews; one it moves past is caught by the check below.
    for (size_t i = 0; i < subviews_.size(); ++i) {
        UIView* sub = subviews_[i].get();
        if (!sub->needsLayout_ && !sub->layoutBelow_) continue;
        std::shared_ptr<UIView> keep = subviews_[i];
        keep->layOutMarked();
    }
    for (const auto& sub : subviews_)
        if (sub->needsLayout_ || sub->layoutBelow_) {
            // What is still marked is left for a later layout instead of being repeated here, so a
            // layout that keeps marking views cannot hold this walk in an endless loop.
            layoutBelow_ = true;
            break;
        }
}

void UIView::sizeToFit() {
    SC_ASSERT_MAIN_THREAD();
    CGSize size = sizeThatFits(bounds().size);
    CGRect f = frame();
    f.size = size;
    setFrame(f);
}

void UIView::setNeedsDisplay() {
    assertMainThread();
    layer_->setNeedsDisplay();
    if (auto self = selfOf(this)) pass().display.push_back(self);
    queuePass();
}

void UIView::display() { layer_->displayIfNeeded(); }

void UIView::drawLayerInContext(CALayer&, CGContext& context) {
    ++drawCount_;
    // drawRect is given no context, so the layer's context is made the current one for the length
    // of the call.
    UIGraphicsPushContext(&context);
    drawRect(bounds());
    UIGraphicsPopContext();
}

std::shared_ptr<const UIImage> UIView::snapshotImage(double scale) {
    SC_ASSERT_MAIN_THREAD();
    // Pending layout is done first, so the picture shows the subviews where they belong and not at
    // their former places.
    layoutIfNeeded();
    return layer_->renderImage(scale);
}

void UIView::runUpdatePass() {
    // Cleared before the work, so that a mark made during the pass queues another one.
    pass().queued = false;
    // The list is taken over whole, so marks made during layout gather in a fresh one and do not
    // disturb the loop below.
    auto layout = std::move(pass().layout);
    pass().layout.clear();
    // Lay out from each marked view's root down, once per root, then every window.
    std::vector<std::shared_ptr<UIView>> roots;
    for (auto& weak : layout) {
        auto view = weak.lock();
        if (!view) continue;
        while (auto parent = view->superview()) view = parent;
        if (std::find(roots.begin(), roots.end(), view) == roots.end()) roots.push_back(view);
    }
    for (auto& window : UIWindow::allWindows())
        if (std::find(roots.begin(), roots.end(), window) == roots.end()) roots.push_back(window);
    for (auto& root : roots) root->layoutIfNeeded();
    // Taken only after layout, so views that layout marked for display are drawn in this same
    // pass.
    auto display = std::move(pass().display);
    pass().display.clear();
    for (auto& weak : display)
        if (auto view = weak.lock()) view->display();
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    if (auto owner = owner_.lock()) return owner;
    return superview();
}

// A view outside a window is refused the focus, which fits the way removal from a window ends
// editing.
bool UIView::becomeFirstResponder() {
    if (!window()) return false;
    return UIResponder::becomeFirstResponder();
}

// Returns true when the focus is neither in this view nor below it, as there is nothing to end.
// Unforced, the responder may refuse and its answer is returned; forced, the result is true.
bool UIView::endEditing(bool force) {
    SC_ASSERT_MAIN_THREAD();
    auto first = currentFirstResponder();
    auto firstView = std::dynamic_pointer_cast<UIView>(first);
    if (!firstView || !firstView->isDescendantOfView(this)) return true;
    if (force) {
        firstView->forceResignFirstResponder();
        return true;
    }
    return firstView->resignFirstResponder();
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    SC_ASSERT_MAIN_THREAD();
    if (!recognizer) return;
    // Taking it from its old view first keeps it out of two lists at once. Adding it again to the
    // same view moves it to the end.
    if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer);
    recognizers_.push_back(recognizer);
    recognizer->setView(selfOf(this));
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    SC_ASSERT_MAIN_THREAD();
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) return;
    recognizers_.erase(it);
    recognizer->setView(nullptr);
}

std::string UIView::treeDescription() const {
    SC_ASSERT_MAIN_THREAD();
    std::ostringstream os;
    // A std::function, because the lambda has to call itself by name. Each level is indented by
    // two more spaces, and a tag of 0 is left out.
    std::function<void(const UIView&, int)> walk = [&](const UIView& v, int depth) {
        os << std::string(static_cast<size_t>(depth) * 2, ' ') << v.className() << " " << v.frame();
        if (v.tag_) os << " tag " << v.tag_;
        if (v.isHidden()) os << " hidden";
        os << "\n";
        for (auto& s : v.subviews_) walk(*s, depth + 1);
    };
    walk(*this, 0);
    return os.str();
}

double UIView::contentScaleFactor() const {
    SC_ASSERT_MAIN_THREAD();
    // Zero or less means that the view has no scale of its own, and the main screen's is used.
    return contentScaleFactor_ > 0 ? contentScaleFactor_ : UIScreen::mainScreen()->scale();
}

}  // namespace platform
