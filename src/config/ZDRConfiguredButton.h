#pragma once
#include <optional>
#include <string>
#include "config/ZDRConfiguredViewFactory.h"
#include "platform/Value.h"
#include "platform/ui/UIButton.h"

namespace config {

// An image button whose image name is the element's format filled with the value at its key path, and whose
// action opens the application URL of the element's selector for the data object (through the URL navigator,
// with the query "position", "animationView", "pickerObject", "increment" and "pickerNearView").
class ZDRConfiguredButton : public platform::UIButton, public ZDRConfiguredSubViewProtocol {
public:
    explicit ZDRConfiguredButton(std::shared_ptr<ZDRElementConfiguration> configuration);

    platform::UIView& view() override { return *this; }
    bool hitTestPoint(platform::CGPoint point) override;
    void setNeedsReload() override;
    void draw(const platform::CGRect& dirty, platform::CGContext& context, bool highlighted,
              const platform::UIColorPtr& bgColor) override;
    void update() override;
    void touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) override;

    void updateButton();
    std::string imageNameForObject(const platform::Object* object) const;
    // The named bundle image scaled to the size (or fitted and made stretchable with the caps), cached for the
    // process under name, size and caps.
    static platform::UIImagePtr imageWithName(const std::string& name, platform::CGSize size, int leftCap, int topCap);
    void targetSelector();
    const std::string& actionURL() const { return actionURL_; }
    const platform::UIImagePtr& renderedImage() const { return image_; }
    static void forgetImages();

private:
    bool rendered() const;
    platform::UIImagePtr image_;
    // The image's size: the element's rectangle less its insets (the button's own layout may move its image
    // view, which has no image in rendered mode).
    platform::CGSize imageSize_{};
    platform::CGRect drawRect_{};
    std::string actionURL_;
    std::optional<std::string> imageName_;
    platform::Value oldValue_;
    bool hasOldValue_ = false;
};

}  // namespace config
