#pragma once
#include <cstdint>
#include <memory>
#include "config/ZDRConfiguredScroller.h"
#include "model/AggregateImage.h"

// The configured image scroller's image: a model image aggregate for the id in the scroller's size, listened to
// on the scroller's behalf (the scroller lies in the configuration library, below the model). The aggregate
// keeps this listener weakly and the scroller owns this object, so dropping it stops the listening. Main
// thread only: the aggregate reports there.
class ScrollerAggregateImage : public config::ConfiguredScrollerImage,
                               public ImageListener,
                               public std::enable_shared_from_this<ScrollerAggregateImage> {
public:
    static std::shared_ptr<ScrollerAggregateImage> make(uint32_t imageId, platform::CGSize size,
                                                        std::weak_ptr<config::ConfiguredImageListener> listener);

    platform::UIImagePtr image() override;
    void updatedImage(const RecordPtr<RImage>& image, AggregateObject& aggregate) override;
    void loadImageError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    const std::shared_ptr<AggregateImage>& aggregate() const { return aggregate_; }

    // Installs make() as the scroller's image maker (registerToolkitClasses does).
    static void install();

private:
    std::shared_ptr<AggregateImage> aggregate_;
    platform::Subscription imageSubscription_;
    std::weak_ptr<config::ConfiguredImageListener> listener_;
};
