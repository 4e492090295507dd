#pragma once
#include <memory>
#include <mutex>
#include <vector>
#include "config/ZDRConfiguredViewFactory.h"
#include "platform/ui/UIView.h"
#include "platform/Mutex.h"

namespace config {

class ZDRConfigurationContainer;

// A plain container of configured element views: the part of a configured table cell that draws the cell's
// elements. setConfiguration() makes one element view per configuration element (through the factory) and
// adds it; the rendered elements are drawn by the container, in element order, into its own surface; the
// others show themselves as subviews. Main thread only, except the element lookups the dispatcher makes.
class ZDRConfiguredContainerView : public platform::UIView, public ZDRConfiguredContainerViewProtocol {
public:
    explicit ZDRConfiguredContainerView(const platform::CGRect& frame = platform::CGRectZero);

    void setConfiguration(std::shared_ptr<ZDRConfigurationContainer> container) override;
    const std::shared_ptr<ZDRConfigurationContainer>& configuration() const { return container_; }
    std::vector<ZDRConfiguredSubViewProtocol*> viewsForKeyPath(const std::string& keyPath) override;
    ZDRConfiguredSubViewProtocol* viewForConfiguration(const ZDRElementConfiguration& configuration) override;
    // Hands the data to the element views that show themselves and asks for drawing.
    void refresh() override;
    void setNeedsRefresh() override { setNeedsDisplay(); }

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    ZDRConfiguredContainerViewDelegate* delegate() const { return delegate_; }
    void setDelegate(ZDRConfiguredContainerViewDelegate* d) { delegate_ = d; }

    void drawRect(const platform::CGRect& rect) override;
    // The rendered button under the point, when there is one.
    ZDRConfiguredSubViewProtocol* elementAtPoint(platform::CGPoint point);

private:
    mutable platform::Mutex mutex_;
    std::shared_ptr<ZDRConfigurationContainer> container_ SC_GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<ZDRConfiguredSubViewProtocol>> views_ SC_GUARDED_BY(mutex_);
    bool highlighted_ = false;
    ZDRConfiguredContainerViewDelegate* delegate_ = nullptr;
};

}  // namespace config
