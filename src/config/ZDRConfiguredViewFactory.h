#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/CGContext.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIView.h"

namespace config {

class ZDRConfigurationContainer;
class ZDRConfigurationElement;
class ZDRElementConfiguration;

// What every configured element view answers. An element view draws one element configuration for the data
// object of its configuration element. With ZDRrendered the view stays hidden and its container draws it into
// the container's own surface (draw(), in the container's coordinates: the view's frame is its place there);
// without, the view shows itself like a plain view of its base class (update() hands it the data first).
// The data are read lazily: setNeedsReload() marks them stale, and the next drawing reads them again. Main
// thread only, except setNeedsReload(), which the dispatcher may call from any thread.
class ZDRConfiguredSubViewProtocol {
public:
    virtual ~ZDRConfiguredSubViewProtocol() = default;

    virtual platform::UIView& view() = 0;
    // Whether the point (in the container) hits the element; only buttons in rendered mode answer YES.
    virtual bool hitTestPoint(platform::CGPoint) { return false; }
    virtual void setNeedsReload() { valid_ = false; }
    // What every element view takes from its configuration when it is made: hidden in rendered mode (the
    // container draws it), its autoresizing and its background colour.
    static void applyConfiguration(platform::UIView& view, const ZDRElementConfiguration& configuration);
    const std::shared_ptr<ZDRConfigurationElement>& configurationElement() const { return configurationElement_; }
    // Keeps the element and marks the view for reload.
    virtual void setConfigurationElement(std::shared_ptr<ZDRConfigurationElement> element);
    const std::shared_ptr<ZDRElementConfiguration>& configuration() const { return configuration_; }
    void setConfiguration(std::shared_ptr<ZDRElementConfiguration> c) { configuration_ = std::move(c); }
    // Draws the element in rendered mode when the dirty rectangle meets the view's frame (and, for all but
    // buttons, the element's combined condition holds); nothing otherwise.
    virtual void draw(const platform::CGRect& dirty, platform::CGContext& context, bool highlighted,
                      const platform::UIColorPtr& bgColor) = 0;
    // Outside rendered mode: reads the data and hands them to the base view (text, image).
    virtual void update() {}
    bool isValid() const { return valid_; }

protected:
    // The data object of the configuration element, or none.
    std::shared_ptr<platform::Object> object() const;
    // Whether the element is rendered, the dirty rectangle meets the frame and (when asked) the condition holds.
    bool shouldDraw(const platform::CGRect& dirty, bool checkCondition);

    std::shared_ptr<ZDRElementConfiguration> configuration_;
    std::shared_ptr<ZDRConfigurationElement> configurationElement_;
    std::atomic<bool> valid_{false};
};

// What a container view (a configured table cell) answers to the dispatcher.
class ZDRConfiguredContainerViewProtocol {
public:
    virtual ~ZDRConfiguredContainerViewProtocol() = default;
    virtual std::vector<ZDRConfiguredSubViewProtocol*> viewsForKeyPath(const std::string& keyPath) = 0;
    virtual ZDRConfiguredSubViewProtocol* viewForConfiguration(const ZDRElementConfiguration& configuration) = 0;
    virtual void refresh() = 0;
    virtual void setNeedsRefresh() = 0;
    virtual void setConfiguration(std::shared_ptr<ZDRConfigurationContainer> container) = 0;
};

// The screen that owns container views.
class ZDRConfiguredContainerViewDelegate {
public:
    virtual ~ZDRConfiguredContainerViewDelegate() = default;
    virtual bool shouldUpdateViews(ZDRConfiguredContainerViewProtocol&) { return true; }
    virtual bool isObjectNull(const platform::Object*) { return false; }
    virtual bool isObjectReadyToDraw(const platform::Object*) { return true; }
};

// Fills the rectangle with the colour unless it is missing, fully transparent or the clear colour.
void fillBackground(platform::CGContext& context, const platform::CGRect& rect, const platform::UIColorPtr& color);

// Makes the element view of a configuration element, by the exact class of its element configuration; none for
// a plain ZDRElementConfiguration.
class ZDRConfiguredViewFactory {
public:
    static std::shared_ptr<ZDRConfiguredSubViewProtocol> viewForConfiguration(const ZDRConfigurationElement& element);
};

}  // namespace config
