#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include "config/ZDRElementCondition.h"
#include "platform/Mutex.h"

namespace config {

class ZDRConfigurationContainer;
class ZDRConfiguredContainerViewProtocol;

// Binds data objects to the container views (configured cells) that show them. Registering an object gives it,
// once, a container of configuration elements (one per element of the cell configuration, each with the
// element's combined condition for that object), kept while the dispatcher lives, and points the object at its
// current view. When an element of an object must be drawn again (updateViewForObject), the dispatcher marks
// that element's view for reload and asks the container view to draw again, on the main thread. The combined
// conditions of an object's elements are kept once worked out; an update for the object and registering it
// again (a new cell, as when its records arrive after the cell was made) make them work out again, and views
// that show themselves follow the new answers.
//
// Views are remembered weakly: a container view that goes away (a cell released by its table) drops out of the
// dispatcher with it, and a later update for its object finds no view and does nothing. Registration runs on
// the main thread; updateViewForObject may come from any thread and hands its work to the main thread.
class ObservingDispatcher : public platform::Object, public ZDRConfigurationDelegate {
public:
    ObservingDispatcher() = default;
    // The configuration elements it made stop pointing at it (a view may keep them longer).
    ~ObservingDispatcher() override;

    void registerObject(const std::shared_ptr<platform::Object>& object,
                        const std::shared_ptr<ZDRConfigurationContainer>& configuration,
                        const std::shared_ptr<ZDRConfiguredContainerViewProtocol>& view);
    // Nothing is observed per element, so there is nothing to stop: kept for the callers' symmetry.
    void deRegisterObject(const std::shared_ptr<platform::Object>& object,
                          const std::shared_ptr<ZDRConfigurationContainer>& configuration);
    void updateViewForObject(const std::shared_ptr<platform::Object>& object,
                             const std::shared_ptr<ZDRElementConfiguration>& config) override;

    // The per-object container of the object, or none when it was never registered.
    std::shared_ptr<ZDRConfigurationContainer> configurationForObject(const platform::Object& object) const;
    // How many views are remembered (views that went away are not counted).
    size_t viewCount() const;

private:
    void updateOnMain(const std::string& ident, const std::shared_ptr<ZDRElementConfiguration>& config);

    mutable platform::Mutex mutex_;
    std::map<std::string, std::weak_ptr<ZDRConfiguredContainerViewProtocol>> obj2view_ SC_GUARDED_BY(mutex_);
    std::map<std::string, std::shared_ptr<ZDRConfigurationContainer>> configs_ SC_GUARDED_BY(mutex_);
};

}  // namespace config
