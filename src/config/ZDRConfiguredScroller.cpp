/*
 * Reads an array of image ids from the data object, shows the first as a button image and opens a
 * viewer for the whole list on a touch. Drawing or update() calls updateImages(), which asks the
 * installed maker for an image and keeps it; when that image arrives, updatedImage() puts it on
 * the button and asks for a redraw. Touches end in toggle(), which either reveals a viewer built
 * once by scroller() or opens an application URL. View state belongs to the main thread; only the
 * maker slot, shared by all scrollers, has a mutex.
 */
#include "config/ZDRConfiguredScroller.h"
#include "platform/Mutex.h"
#include "config/ConfigLook.h"
#include "config/ConfiguredDataObject.h"
#include "config/ViewHost.h"
#include "config/ZDRElementConfiguration.h"
#include "platform/ClassRegistry.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/URLNavigator.h"
#include "platform/ui/UITableView.h"

namespace config {

namespace {

platform::Mutex& makerMutex() {
    static platform::Mutex m;
    return m;
}
// Empty until setImageMaker() fills it, and touched only under makerMutex(). Being a local static,
// it exists as soon as somebody asks for it, whatever the order of static initialisation.
ConfiguredScrollerImageMaker& imageMaker() {
    static ConfiguredScrollerImageMaker maker;
    return maker;
}

bool isVisibleColor(const platform::UIColorPtr& color) {
    return color && color->alpha() > 0 && !color->isEqual(*platform::UIColor::clearColor());
}

}  // namespace

ZDRConfiguredScroller::ZDRConfiguredScroller(std::shared_ptr<ZDRElementConfiguration> configuration)
    : ZDRConfiguredButton(std::move(configuration)) {
    // draw() passes this same mode to contentRectForMode(), so the image keeps its proportions
    // whether the button or the container draws it.
    setContentMode(platform::UIViewContentMode::ScaleAspectFit);
    // Shown as a plain button, a touch opens the viewer instead of the button's action.
    removeTarget(static_cast<ZDRConfiguredButton*>(this), platform::UIControlEventTouchUpInside);
    addTarget(this, [this](platform::UIControl&, const platform::UIEvent*) { toggle(); },
              platform::UIControlEventTouchUpInside);
}

void ZDRConfiguredScroller::setImageMaker(ConfiguredScrollerImageMaker maker) {
    platform::MutexLock lock(makerMutex());
    imageMaker() = std::move(maker);
}

bool ZDRConfiguredScroller::isRendered() const { return configuration_ && configuration_->ZDRrendered(); }

void ZDRConfiguredScroller::updateImages() {
    SC_ASSERT_MAIN_THREAD();
    // A held image ends the call even when valid_ is false. This is why updatedImage() can mark
    // the view stale without making the next drawing read the key path and load again.
    if (valid_ || aggregateImage_ || !configuration_ || !configuration_->keyPath()) return;
    auto value = configuredValue(object().get(), *configuration_->keyPath());
    // valid_ stays false here, so a list that is still missing or empty is looked for again at the
    // next drawing.
    if (!value.isArray() || value.array().empty()) return;
    std::vector<uint32_t> ids;
    ids.reserve(value.array().size());
    for (const auto& id : value.array()) ids.push_back(static_cast<uint32_t>(id.toInt()));
    // imageId_ is 0 at the start and after reset(), so a list beginning with 0 stops here and
    // makes no image.
    if (ids.front() == imageId_) return;
    imageIds_ = std::move(ids);
    imageId_ = imageIds_.front();
    aggregateImage_.reset();  // the old image's listener goes with it
    // The maker is copied under the lock and called after it is released, so a maker that is slow
    // or calls setImageMaker() does not hold up or deadlock on the mutex.
    ConfiguredScrollerImageMaker maker;
    {
        platform::MutexLock lock(makerMutex());
        maker = imageMaker();
    }
    if (maker) {
        // shared_from_this() needs the scroller to be owned by a shared_ptr already, so this
        // cannot run from the constructor. The listener goes out as a weak_ptr so that the image
        // does not keep the view alive.
        auto self = std::dynamic_pointer_cast<ZDRConfiguredScroller>(shared_from_this());
        aggregateImage_ = maker(imageId_, frame().size, std::weak_ptr<ConfiguredImageListener>(self));
    }
    setImage(aggregateImage_ ? aggregateImage_->image() : nullptr, platform::UIControlStateNormal);
    valid_ = true;
}

void ZDRConfiguredScroller::updatedImage(const platform::UIImagePtr& image, ConfiguredScrollerImage& from) {
    SC_ASSERT_MAIN_THREAD();
    if (&from != aggregateImage_.get()) return;  // an image given up already
    setImage(image, platform::UIControlStateNormal);
    setNeedsReload();
    setNeedsDisplay();
    // Rendered, the scroller is drawn by its container.
    if (auto parent = superview(); parent && isRendered()) parent->setNeedsDisplay();
}

// Leaves valid_, imageIds_ and the picture on the button as they are. A new reading therefore also
// needs valid_ to be false, which setNeedsReload() brings about.
void ZDRConfiguredScroller::reset() {
    aggregateImage_.reset();
    imageId_ = 0;
}

void ZDRConfiguredScroller::draw(const platform::CGRect& dirty, platform::CGContext& context, bool,
                                 const platform::UIColorPtr& bgColor) {
    // The false leaves the element's condition out of the decision: only rendered mode and the
    // overlap with the dirty rectangle count.
    if (!shouldDraw(dirty, false)) return;
    updateImages();
    // The element's place in the container (a part of the container being redrawn does not move it).
    platform::CGRect rect = frame();
    // A visible background of the element's own wins; otherwise the colour passed by the caller is
    // used, so the area is not left unfilled merely because the element's colour is clear.
    fillBackground(context, rect, isVisibleColor(backgroundColor()) ? backgroundColor() : bgColor);
    if (auto image = imageForState(platform::UIControlStateNormal))
        context.drawImage(platform::contentRectForMode(image->size(), rect, contentMode()), image);
    if (auto magnifier = ConfigLook().image(kScopeShop, "magnifierIconName")) {
        // A quarter of the width and of the height, set against the lower right corner: a frame at
        // (10, 20) of 80 by 40 gives a corner at (70, 50) of 20 by 10.
        platform::CGRect corner = platform::CGRectMake(rect.origin.x + 0.75 * rect.size.width,
                                                       rect.origin.y + 0.75 * rect.size.height,
                                                       0.25 * rect.size.width, 0.25 * rect.size.height);
        context.drawImage(platform::contentRectForMode(magnifier->size(), corner,
                                                       platform::UIViewContentMode::ScaleAspectFit),
                          magnifier);
    }
}

// Outside rendered mode the base button tracks the touch, and its touch-up-inside event reaches
// toggle() through the target added in the constructor. In rendered mode that tracking is
// bypassed, and touchesEnded() calls toggle() itself.
void ZDRConfiguredScroller::touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) {
    if (!isRendered()) return platform::UIButton::touchesBegan(touches, event);
    setSelected(true);
}

void ZDRConfiguredScroller::touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) {
    if (!isRendered()) return platform::UIButton::touchesEnded(touches, event);
    setSelected(true);
    toggle();
}

const std::shared_ptr<platform::UIViewController>& ZDRConfiguredScroller::scroller() {
    SC_ASSERT_MAIN_THREAD();
    if (scroller_) return scroller_;
    scroller_ = std::dynamic_pointer_cast<platform::UIViewController>(
        platform::ClassRegistry::shared().createOverridden("ZDRImageViewController"));
    // The attachment below happens only on the call that makes the viewer, since later calls
    // return the kept one at the top.
    if (!scroller_ || ConfigLook().boolean(kScopeShop, "fullScreenImageDetail")) return scroller_;
    std::shared_ptr<platform::UIView> table;
    // The walk starts at this view and goes up through the superviews, so the first table met is
    // the innermost one.
    for (auto view = std::static_pointer_cast<platform::UIView>(shared_from_this()); view; view = view->superview()) {
        if (dynamic_cast<platform::UITableView*>(view.get())) {
            table = view;
            break;
        }
    }
    if (auto parent = table ? table->superview() : nullptr) {
        auto viewer = scroller_->view();
        viewer->setFrame(parent->bounds());
        parent->addSubview(viewer);
    }
    platform::Value::Array ids;
    // Widening to 64 bits keeps large ids positive: 4000000000 would turn negative in a signed
    // 32-bit number.
    for (uint32_t id : imageIds_) ids.push_back(platform::Value(int64_t(id)));
    scroller_->initWithNavigatorURL("", {{"imageIds", platform::Value(ids)}});
    return scroller_;
}

void ZDRConfiguredScroller::toggle() {
    SC_ASSERT_MAIN_THREAD();
    if (!ConfigLook().boolean(kScopeShop, "fullScreenImageDetail")) {
        auto& screen = scroller();
        if (!screen) return;
        auto viewer = screen->view();
        auto parent = viewer->superview();
        if (!parent) return;  // no enclosing table: made, not shown
        // The viewer is a plain subview here, not presented by a controller, so the appearance
        // calls are made by hand: the first before it is revealed, the second once it is visible
        // and in front.
        screen->viewWillAppear(false);
        viewer->setHidden(false);
        parent->bringSubviewToFront(viewer);
        screen->viewDidAppear(false);
        return;
    }
    if (imageIds_.empty()) return;
    platform::Value::Array ids;
    for (uint32_t id : imageIds_) ids.push_back(platform::Value(int64_t(id)));
    auto host = ViewHost::current();
    // Without a current host the bare path is used as the URL.
    platform::URLAction action(host ? host->applicationURL("image/detail") : std::string("image/detail"), true);
    action.query = {{"imageIds", platform::Value(ids)}, {"hideBar", platform::Value(true)}};
    platform::URLNavigator::shared().openURLAction(action);
}

}  // namespace config
