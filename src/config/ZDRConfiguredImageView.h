#pragma once
#include <map>
#include <optional>
#include <string>
#include "config/ZDRConfiguredViewFactory.h"
#include "platform/Value.h"
#include "platform/ui/UIImageView.h"

namespace config {

// The image the data object has at the element's key path (an object answering "image"), or the shop's
// placeholder image, fitted into the frame less the insets.
// A stretchable copy of the image with the configured caps, each cap at most the image's side less the one point
// that stretches: a cap beyond the picture (300 typed for 30) would squeeze the whole picture into a sliver and
// leave the element blank. The caps are stored as the picture draws them (`UIImage::capInsetsWithin`).
platform::UIImagePtr stretchableWithinImage(const platform::UIImagePtr& image, int leftCap, int topCap);

class ZDRConfiguredImageView : public platform::UIImageView, public ZDRConfiguredSubViewProtocol {
public:
    explicit ZDRConfiguredImageView(std::shared_ptr<ZDRElementConfiguration> configuration);

    platform::UIView& view() override { return *this; }
    void draw(const platform::CGRect& dirty, platform::CGContext& context, bool highlighted,
              const platform::UIColorPtr& bgColor) override;
    void update() override;
    void drawRect(const platform::CGRect& rect) override;
    void updateImage();
    const platform::UIImagePtr& currentImage() const { return current_; }

    // The placeholder is read from the shop string "placeholderImageName" once per configuration loaded (again
    // after the configuration in force has moved); this forgets it at once.
    static void forgetPlaceholder();

private:
    platform::UIImagePtr current_;
};

// A row of property flag images (and, for temperatures, a text), one view width apart, from the dictionary at
// the element's key path.
class ZDRConfiguredPropertyFlags : public platform::UIImageView, public ZDRConfiguredSubViewProtocol {
public:
    explicit ZDRConfiguredPropertyFlags(std::shared_ptr<ZDRElementConfiguration> configuration);

    platform::UIView& view() override { return *this; }
    void draw(const platform::CGRect& dirty, platform::CGContext& context, bool highlighted,
              const platform::UIColorPtr& bgColor) override;
    void drawRect(const platform::CGRect& rect) override;
    void updateProperties();
    std::optional<std::string> imageNameForProperty(const std::string& key, const platform::Value& value) const;
    static std::optional<std::string> textForProperty(const std::string& key, const platform::Value& value);
    platform::CGRect drawImageWithName(platform::CGContext& context, const std::optional<std::string>& name,
                                       platform::CGRect rect, const std::optional<std::string>& text);

    static void forgetImages();

private:
    void drawFlags(platform::CGContext& context, const platform::CGRect& frame);
    platform::Value::Dictionary properties_;
};

}  // namespace config
