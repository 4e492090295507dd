#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRIdent.h"
#include "platform/Object.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace platform {
class UIView;
}

namespace config {

class ZDRElementCondition;

// One element of a configured table cell: a label, image, button, price lines, property flags, a badge, a
// rebate banner or an image scroller, with its place in the cell, its colours, insets and resizing flags, and
// the conditions that decide whether it shows for a data object. Element configurations are made while the
// shop configuration is read (convertCellConfiguration) and shared, unchanged, by every cell that draws
// them; each takes the next number of a process-wide counter as its identity. Made and changed on the main
// thread; read by the views on the main thread.
class ZDRElementConfiguration : public platform::Object {
public:
    ZDRElementConfiguration();  // named after its class
    explicit ZDRElementConfiguration(std::string name);

    const platform::UIColorPtr& color() const { return color_; }
    void setColor(platform::UIColorPtr c) { color_ = std::move(c); }
    const platform::UIColorPtr& selectedColor() const { return selectedColor_; }
    void setSelectedColor(platform::UIColorPtr c) { selectedColor_ = std::move(c); }
    const platform::UIColorPtr& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(platform::UIColorPtr c) { backgroundColor_ = std::move(c); }
    platform::CGRect renderedRect() const { return renderedRect_; }
    platform::CGRect rect() const { return rect_; }
    void setRect(const platform::CGRect& r) { rect_ = r; }
    platform::UIEdgeInsets insets() const { return insets_; }
    void setInsets(const platform::UIEdgeInsets& i) { insets_ = i; }
    const std::vector<std::shared_ptr<ZDRElementCondition>>& conditions() const { return conditions_; }
    std::vector<std::shared_ptr<ZDRElementCondition>>& mutableConditions() { return conditions_; }
    void setConditions(std::vector<std::shared_ptr<ZDRElementCondition>> c) { conditions_ = std::move(c); }
    uint32_t autoresizing() const { return autoresizing_; }
    void setAutoresizing(uint32_t a) { autoresizing_ = a; }
    // YES: the element's view stays hidden and the container cell draws it into one surface.
    bool ZDRrendered() const { return rendered_; }
    void setZDRrendered(bool r) { rendered_ = r; }
    // Format with one "%@"; none when the configuration left it out.
    const std::optional<std::string>& format() const { return format_; }
    void setFormat(std::optional<std::string> f) { format_ = std::move(f); }
    const std::optional<std::string>& keyPath() const { return keyPath_; }
    void setKeyPath(std::optional<std::string> k) { keyPath_ = std::move(k); }
    const std::string& name() const { return name_; }
    bool needsRender() const { return needsRender_; }
    const std::shared_ptr<const ZDRIdent32>& ident() const { return ident_; }
    const std::shared_ptr<platform::Object>& object() const { return object_; }
    void setObject(std::shared_ptr<platform::Object> o) { object_ = std::move(o); }
    std::shared_ptr<platform::UIView> view() const { return view_.lock(); }

    // Whether the key path is the element's or one of its conditions'.
    bool isValidKeyPath(const std::string& keyPath) const;

    platform::Value valueForKey(std::string_view key) const override;

protected:
    platform::CGRect renderedRect_{};

private:
    platform::UIColorPtr color_;
    platform::UIColorPtr selectedColor_;
    platform::UIColorPtr backgroundColor_;
    platform::CGRect rect_{};
    platform::UIEdgeInsets insets_{};
    std::vector<std::shared_ptr<ZDRElementCondition>> conditions_;
    uint32_t autoresizing_ = 0;
    bool rendered_ = true;
    std::optional<std::string> format_ = std::string("%@");
    std::optional<std::string> keyPath_;
    std::string name_;
    bool needsRender_ = true;
    std::shared_ptr<const ZDRIdent32> ident_;
    std::shared_ptr<platform::Object> object_;
    std::weak_ptr<platform::UIView> view_;
};

class ZDRElementConfigurationImage : public ZDRElementConfiguration {
public:
    ZDRElementConfigurationImage();
    const platform::UIImagePtr& originalImage() const { return originalImage_; }
    const platform::UIImagePtr& resizedImage() const { return resizedImage_; }
    void setResizedImage(platform::UIImagePtr i) { resizedImage_ = std::move(i); }
    int32_t leftCapWidth() const { return leftCapWidth_; }
    void setLeftCapWidth(int32_t v) { leftCapWidth_ = v; }
    int32_t topCapHeight() const { return topCapHeight_; }
    void setTopCapHeight(int32_t v) { topCapHeight_ = v; }

private:
    platform::UIImagePtr originalImage_, resizedImage_;
    int32_t leftCapWidth_ = 0, topCapHeight_ = 0;
};

class ZDRElementConfigurationLabel : public ZDRElementConfiguration {
public:
    ZDRElementConfigurationLabel();
    explicit ZDRElementConfigurationLabel(std::string name);
    const platform::UIFontPtr& font() const { return font_; }
    void setFont(platform::UIFontPtr f) { font_ = std::move(f); }
    int32_t lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(int32_t m) { lineBreakMode_ = m; }
    // 0 centre, 1 top, 2 bottom, 3 fill.
    int32_t verticalAlignment() const { return verticalAlignment_; }
    void setVerticalAlignment(int32_t a) { verticalAlignment_ = a; }
    int32_t alignment() const { return alignment_; }
    void setAlignment(int32_t a) { alignment_ = a; }
    const std::optional<std::string>& selector() const { return selector_; }
    void setSelector(std::optional<std::string> s) { selector_ = std::move(s); }
    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> t) { text_ = std::move(t); }

private:
    platform::UIFontPtr font_;
    int32_t lineBreakMode_ = 1;
    int32_t verticalAlignment_ = 0;
    int32_t alignment_ = 0;
    std::optional<std::string> selector_, text_;
};

class ZDRElementConfigurationRebateBanner : public ZDRElementConfigurationLabel {
public:
    ZDRElementConfigurationRebateBanner();
    float positionX() const { return positionX_; }
    void setPositionX(float x) { positionX_ = x; }
    // Rotation of the banner in degrees.
    float degree() const { return degree_; }
    void setDegree(float d) { degree_ = d; }

private:
    float positionX_ = 0, degree_ = 0;
};

class ZDRElementConfigurationPrice : public ZDRElementConfigurationLabel {
public:
    ZDRElementConfigurationPrice();
    explicit ZDRElementConfigurationPrice(std::string name) : ZDRElementConfigurationLabel(std::move(name)) {}
};

class ZDRElementConfigurationBadge : public ZDRElementConfigurationLabel {
public:
    ZDRElementConfigurationBadge();
    explicit ZDRElementConfigurationBadge(std::string name) : ZDRElementConfigurationLabel(std::move(name)) {}
    const platform::UIColorPtr& insetColor() const { return insetColor_; }
    void setInsetColor(platform::UIColorPtr c) { insetColor_ = std::move(c); }
    const platform::UIColorPtr& frameColor() const { return frameColor_; }
    void setFrameColor(platform::UIColorPtr c) { frameColor_ = std::move(c); }
    bool showFrame() const { return showFrame_; }
    void setShowFrame(bool s) { showFrame_ = s; }
    bool shining() const { return shining_; }
    void setShining(bool s) { shining_ = s; }
    float cornerRoundness() const { return cornerRoundness_; }
    void setCornerRoundness(float r) { cornerRoundness_ = r; }
    float scaleFactor() const { return scaleFactor_; }
    void setScaleFactor(float s) { scaleFactor_ = s; }

private:
    platform::UIColorPtr insetColor_, frameColor_;
    bool showFrame_ = false, shining_ = false;
    float cornerRoundness_ = 0, scaleFactor_ = 0;
};

class ZDRElementConfigurationButton : public ZDRElementConfiguration {
public:
    ZDRElementConfigurationButton();
    explicit ZDRElementConfigurationButton(std::string name) : ZDRElementConfiguration(std::move(name)) {}
    // The application URL path of the button's action.
    const std::optional<std::string>& selector() const { return selector_; }
    void setSelector(std::optional<std::string> s) { selector_ = std::move(s); }
    int32_t leftCapWidth() const { return leftCapWidth_; }
    void setLeftCapWidth(int32_t v) { leftCapWidth_ = v; }
    int32_t topCapHeight() const { return topCapHeight_; }
    void setTopCapHeight(int32_t v) { topCapHeight_ = v; }
    const std::optional<std::string>& addQuantityKeyPath() const { return addQuantityKeyPath_; }
    void setAddQuantityKeyPath(std::optional<std::string> k) { addQuantityKeyPath_ = std::move(k); }

private:
    std::optional<std::string> selector_;
    int32_t leftCapWidth_ = 0, topCapHeight_ = 0;
    std::optional<std::string> addQuantityKeyPath_;
};

class ZDRElementConfigurationScroller : public ZDRElementConfigurationButton {
public:
    ZDRElementConfigurationScroller();
    const std::vector<platform::Value>& imageIds() const { return imageIds_; }
    void setImageIds(std::vector<platform::Value> ids) { imageIds_ = std::move(ids); }
    bool zoomable() const { return zoomable_; }
    void setZoomable(bool z) { zoomable_ = z; }

    // Whether the point lies in the rectangle last rendered.
    bool actionForPoint(platform::CGPoint point) const;
    // The rendered rectangle becomes the element's rectangle (the argument takes no part).
    void render(const platform::CGRect& rect);
    void updateView(platform::UIView& view);

private:
    std::vector<platform::Value> imageIds_;
    bool zoomable_ = false;
};

class ZDRElementConfigurationFlags : public ZDRElementConfiguration {
public:
    ZDRElementConfigurationFlags();
    const platform::UIImagePtr& image() const { return image_; }

private:
    platform::UIImagePtr image_;
};

// The element configurations a cell configuration of the file describes, in document order. A missing
// background colour is clear (not black, which would paint over the cell behind the element).
CellConfiguration convertCellConfiguration(const ZDRShopConfiguration_cellConfiguration& cell);

// Makes the shop configuration convert every cell configuration it reads into element configurations.
void installElementConfigurationConverter();

}  // namespace config
