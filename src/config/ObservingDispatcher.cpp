#include "config/ObservingDispatcher.h"
#include "config/ConfiguredDataObject.h"
#include "config/ZDRConfigurationContainer.h"
#include "config/ZDRConfigurationElement.h"
#include "config/ZDRConfiguredViewFactory.h"
#include "config/ZDRElementConfiguration.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"

namespace config {

namespace {

// The combined conditions of an object's elements are worked out once and kept; whatever may have changed the
// values they read (an update of the object's view, a new cell for it) makes them work out again.
void invalidateConditions(const ZDRConfigurationContainer& container) {
    for (auto& [key, element] : container.elements())
        if (auto bound = std::dynamic_pointer_cast<ZDRConfigurationElement>(element))
            if (auto& condition = bound->condition()) condition->invalidate();
}

// A view that shows itself (not drawn by its container) is hidden while its element's condition fails.
void followConditions(ZDRConfiguredContainerViewProtocol& view, const ZDRConfigurationContainer& container) {
    for (auto& [key, element] : container.elements()) {
        auto bound = std::dynamic_pointer_cast<ZDRConfigurationElement>(element);
        if (!bound || !bound->configuration() || bound->configuration()->ZDRrendered()) continue;
        auto* elementView = view.viewForConfiguration(*bound->configuration());
        if (!elementView) continue;
        bool shown = bound->condition() && bound->condition()->conditionValue();
        if (elementView->view().isHidden() == shown) {
            elementView->setNeedsReload();
            elementView->view().setHidden(!shown);
        }
    }
}

}  // namespace

ObservingDispatcher::~ObservingDispatcher() {
    for (auto& [ident, container] : configs_)
        for (auto& [key, element] : container->elements())
            if (auto bound = std::dynamic_pointer_cast<ZDRConfigurationElement>(element))
                if (bound->delegate() == this) bound->setDelegate(nullptr);
}

void ObservingDispatcher::registerObject(const std::shared_ptr<platform::Object>& object,
                                         const std::shared_ptr<ZDRConfigurationContainer>& configuration,
                                         const std::shared_ptr<ZDRConfiguredContainerViewProtocol>& view) {
    SC_ASSERT_MAIN_THREAD();
    if (!object) return;
    auto ident = configuredIdentOf(*object);
    std::shared_ptr<ZDRConfigurationContainer> container;
    {
        platform::MutexLock lock(mutex_);
        // Views that went away leave with their entries.
        for (auto it = obj2view_.begin(); it != obj2view_.end();)
            it = it->second.expired() ? obj2view_.erase(it) : std::next(it);
        if (view)
            obj2view_[ident] = view;
        else
            obj2view_.erase(ident);
        auto& held = configs_[ident];
        if (held) invalidateConditions(*held);  // registered again: its values may have come meanwhile
        if (!held) {
            held = std::make_shared<ZDRConfigurationContainer>();
            held->setObject(object);
            if (configuration) {
                for (auto& [key, element] : configuration->elements()) {
                    auto elementConfiguration = std::dynamic_pointer_cast<ZDRElementConfiguration>(element);
                    if (!elementConfiguration) continue;
                    auto bound = std::make_shared<ZDRConfigurationElement>(elementConfiguration, object);
                    bound->setDelegate(this);
                    held->setConfigurationElement(bound, key);
                }
            }
        }
        container = held;
    }
    if (view) view->setConfiguration(container);
}

void ObservingDispatcher::deRegisterObject(const std::shared_ptr<platform::Object>&,
                                           const std::shared_ptr<ZDRConfigurationContainer>&) {}

void ObservingDispatcher::updateViewForObject(const std::shared_ptr<platform::Object>& object,
                                              const std::shared_ptr<ZDRElementConfiguration>& config) {
    if (!object || !config) return;
    auto ident = configuredIdentOf(*object);
    if (platform::RunLoop::isMainThread()) return updateOnMain(ident, config);
    // Views live on the main thread: a view must never be kept alive, or released, from here.
    std::weak_ptr<platform::Object> weak = weak_from_this();
    platform::MainLoop::post([weak, ident, config] {
        if (auto self = weak.lock()) static_cast<ObservingDispatcher&>(*self).updateOnMain(ident, config);
    });
}

void ObservingDispatcher::updateOnMain(const std::string& ident, const std::shared_ptr<ZDRElementConfiguration>& config) {
    std::shared_ptr<ZDRConfiguredContainerViewProtocol> view;
    std::shared_ptr<ZDRConfigurationContainer> container;
    {
        platform::MutexLock lock(mutex_);
        // The update may bring the value any element's condition reads (a price for the price lines, the
        // basket quantity for a badge), so every condition of the object is worked out again.
        if (auto held = configs_.find(ident); held != configs_.end()) {
            container = held->second;
            invalidateConditions(*container);
        }
        auto found = obj2view_.find(ident);
        if (found == obj2view_.end()) return;
        view = found->second.lock();
        if (!view) {
            obj2view_.erase(found);
            return;
        }
    }
    if (container) followConditions(*view, *container);
    if (auto elementView = view->viewForConfiguration(*config)) {
        elementView->setNeedsReload();
        std::weak_ptr<ZDRConfiguredContainerViewProtocol> weakView = view;
        platform::MainLoop::post(weakView, [](auto& v) { v.setNeedsRefresh(); });
    }
}

std::shared_ptr<ZDRConfigurationContainer> ObservingDispatcher::configurationForObject(const platform::Object& object) const {
    platform::MutexLock lock(mutex_);
    auto found = configs_.find(configuredIdentOf(object));
    return found == configs_.end() ? nullptr : found->second;
}

size_t ObservingDispatcher::viewCount() const {
    platform::MutexLock lock(mutex_);
    size_t n = 0;
    for (auto& [ident, view] : obj2view_)
        if (!view.expired()) ++n;
    return n;
}

}  // namespace config
