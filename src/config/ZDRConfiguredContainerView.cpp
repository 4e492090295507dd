/*
 * Builds one view per configuration element and keeps two ways of showing them in step: refresh()
 * updates the views that show themselves, and drawRect() passes the drawing call to the views in
 * element order. setConfiguration() replaces the whole set and ends in refresh(), which also
 * requests the drawing. The mutex guards the container and the view list against lookups from
 * other threads; longer work runs on copies taken under it.
 */
#include "config/ZDRConfiguredContainerView.h"
#include "config/ZDRConfigurationContainer.h"
#include "config/ZDRConfigurationElement.h"
#include "config/ZDRElementConfiguration.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"

namespace config {

// The rendered elements are drawn into the container's own surface at their frames: when the container's size
// changes (a turn of the device widens every cell), the elements that follow it move and the surface must be
// drawn again, not kept with the elements where they stood.
ZDRConfiguredContainerView::ZDRConfiguredContainerView(const platform::CGRect& frame) : platform::UIView(frame) {
    setContentMode(platform::UIViewContentMode::Redraw);
}

void ZDRConfiguredContainerView::setConfiguration(std::shared_ptr<ZDRConfigurationContainer> container) {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<ZDRConfiguredSubViewProtocol>> old;
    {
        platform::MutexLock lock(mutex_);
        // The same container again is no change, even if its contents differ; new data in it is
        // shown through refresh(). A null container removes the views and leaves the surface to be
        // redrawn empty.
        if (container == container_) return;
        // The old views are only moved out here and leave the superview after the lock is
        // released. Until the new list is stored, lookups find no views.
        old.swap(views_);
        container_ = container;
    }
    for (auto& view : old) view->view().removeFromSuperview();
    std::vector<std::shared_ptr<ZDRConfiguredSubViewProtocol>> made;
    if (container) {
        for (auto& [key, element] : container->elements()) {
            auto bound = std::dynamic_pointer_cast<ZDRConfigurationElement>(element);
            if (!bound) continue;
            auto view = ZDRConfiguredViewFactory::viewForConfiguration(*bound);
            if (!view) continue;
            view->setConfigurationElement(bound);
            // This pointer shares the element view's ownership while pointing at its UIView part.
            // A separate shared_ptr made from the raw address would delete the view a second time.
            addSubview(std::shared_ptr<platform::UIView>(view, &view->view()));
            made.push_back(view);
        }
    }
    {
        platform::MutexLock lock(mutex_);
        views_ = std::move(made);
    }
    // Must stay outside the locked block, since refresh() takes the mutex itself.
    refresh();
}

// Several elements may show the same key path, so all matches are returned. The pointers own
// nothing: the views belong to the list, which setConfiguration() replaces.
std::vector<ZDRConfiguredSubViewProtocol*> ZDRConfiguredContainerView::viewsForKeyPath(const std::string& keyPath) {
    platform::MutexLock lock(mutex_);
    std::vector<ZDRConfiguredSubViewProtocol*> found;
    for (auto& view : views_)
        if (view->configuration() && view->configuration()->isValidKeyPath(keyPath)) found.push_back(view.get());
    return found;
}

ZDRConfiguredSubViewProtocol* ZDRConfiguredContainerView::viewForConfiguration(
    const ZDRElementConfiguration& configuration) {
    platform::MutexLock lock(mutex_);
    for (auto& view : views_)
        if (view->configuration().get() == &configuration) return view.get();
    return nullptr;
}

void ZDRConfiguredContainerView::refresh() {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<ZDRConfiguredSubViewProtocol>> views;
    {
        platform::MutexLock lock(mutex_);
        views = views_;
    }
    for (auto& view : views) {
        auto& c = view->configuration();
        // Rendered elements need no update here; they are brought up to date by the drawing
        // requested at the end.
        if (!c || c->ZDRrendered()) continue;
        view->update();
        // A view that shows itself follows its element's condition too.
        auto& element = view->configurationElement();
        // An element without a condition stays hidden, as does one whose condition is not met.
        bool shown = element && element->condition() && element->condition()->conditionValue();
        view->view().setHidden(!shown);
        view->view().setNeedsDisplay();
    }
    setNeedsDisplay();
}

void ZDRConfiguredContainerView::setHighlighted(bool highlighted) {
    // Repeated calls with the same value cost no drawing.
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void ZDRConfiguredContainerView::drawRect(const platform::CGRect& rect) {
    auto context = platform::UIGraphicsGetCurrentContext();
    if (!context) return;
    std::shared_ptr<ZDRConfigurationContainer> container;
    std::vector<std::shared_ptr<ZDRConfiguredSubViewProtocol>> views;
    {
        platform::MutexLock lock(mutex_);
        container = container_;
        views = views_;
    }
    // The delegate can hold drawing back until the object is ready; nothing is drawn then, so
    // another display request has to follow. Without a delegate or a container this question is
    // skipped.
    if (delegate_ && container && !delegate_->isObjectReadyToDraw(container->object().get())) return;
    // Runs without the lock; the copied pointers keep the views alive meanwhile. Where elements
    // overlap, the later one is drawn over the earlier.
    for (auto& view : views) view->draw(rect, *context, highlighted_, backgroundColor());
}

// The first view in element order that accepts the point wins, and null means that none did.
ZDRConfiguredSubViewProtocol* ZDRConfiguredContainerView::elementAtPoint(platform::CGPoint point) {
    platform::MutexLock lock(mutex_);
    for (auto& view : views_)
        if (view->hitTestPoint(point)) return view.get();
    return nullptr;
}

}  // namespace config
