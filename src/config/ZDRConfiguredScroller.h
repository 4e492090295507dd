#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "config/ZDRConfiguredButton.h"
#include "platform/ui/UIViewController.h"

namespace config {

// One catalogue image in the scroller's size, loading on its own: the model's image aggregate, which lies above
// this library, behind an interface of this one.
class ConfiguredScrollerImage {
public:
    virtual ~ConfiguredScrollerImage() = default;
    // The image as far as it has arrived, or none; the first call starts its load.
    virtual platform::UIImagePtr image() = 0;
};

// Told when an image of the scroller arrives (or fails to).
class ConfiguredImageListener {
public:
    virtual ~ConfiguredImageListener() = default;
    virtual void updatedImage(const platform::UIImagePtr& image, ConfiguredScrollerImage& from) = 0;
    virtual void loadImageError(ConfiguredScrollerImage&) {}
};

// Makes the image of an id in a size (points), telling the listener (held weakly) when it arrives. The toolkit
// installs the one over the model's image aggregates at start-up; without one the scroller shows no image.
using ConfiguredScrollerImageMaker = std::function<std::shared_ptr<ConfiguredScrollerImage>(
    uint32_t imageId, platform::CGSize size, std::weak_ptr<ConfiguredImageListener> listener)>;

// An image button that shows the first of the data object's images (the array of image ids at the element's key
// path) with a magnifier in its lower right quarter, and opens the paging image viewer on a touch: over the
// nearest enclosing table's superview, or, with the shop flag "fullScreenImageDetail", full screen through the
// application URL "image/detail" (query "imageIds", "hideBar").
//
// The image is held from the first reading until reset(): later drawings do not read the key path again. A cell
// shown for another object gets new element views (each object has its own container), so it never needs to. The viewer is the class registered as
// "ZDRImageViewController" (a toolkit screen, made by name through the class-override lookup), made on first
// use and given the ids then. Main thread only; the image maker reports there.
class ZDRConfiguredScroller : public ZDRConfiguredButton, public ConfiguredImageListener {
public:
    explicit ZDRConfiguredScroller(std::shared_ptr<ZDRElementConfiguration> configuration);

    static void setImageMaker(ConfiguredScrollerImageMaker maker);

    // Reads the ids when not valid and no image is held; a new first id makes a new image and listens to it.
    void updateImages();
    // The viewer, made on first use (none when no viewer class is registered).
    const std::shared_ptr<platform::UIViewController>& scroller();
    void toggle();
    // Stops listening, drops the image and forgets its id.
    void reset();

    void updatedImage(const platform::UIImagePtr& image, ConfiguredScrollerImage& from) override;

    void draw(const platform::CGRect& dirty, platform::CGContext& context, bool highlighted,
              const platform::UIColorPtr& bgColor) override;
    void update() override { updateImages(); }
    void touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) override;

    uint32_t imageId() const { return imageId_; }
    const std::vector<uint32_t>& imageIds() const { return imageIds_; }
    const std::shared_ptr<ConfiguredScrollerImage>& aggregateImage() const { return aggregateImage_; }
    std::string className() const override { return "ZDRConfiguredScroller"; }

private:
    bool isRendered() const;
    std::shared_ptr<platform::UIViewController> scroller_;
    std::shared_ptr<ConfiguredScrollerImage> aggregateImage_;
    uint32_t imageId_ = 0;
    std::vector<uint32_t> imageIds_;
};

}  // namespace config
