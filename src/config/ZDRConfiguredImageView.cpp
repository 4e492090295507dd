/*
 * Two image views filled from the data object: one shows a single picture found at the element's
 * key path, the other a row of flag pictures named after the entries of a dictionary. Each first
 * reads its data, which sets valid_ so that later paints reuse the result, and then draws.
 * Painting comes either through draw(), in frame() coordinates within the caller's context, or
 * through drawRect(), which stands back when the configuration is ZDRrendered(). The placeholder
 * and the flag pictures are shared by the views of the process and reached under one mutex.
 */
#include "config/ZDRConfiguredImageView.h"
#include <algorithm>
#include <cmath>
#include "platform/Mutex.h"
#include "config/ConfigLook.h"
#include "config/ConfiguredDataObject.h"
#include "config/ZDRConfigurationElement.h"
#include "config/ZDRElementConfiguration.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRFormat.h"
#include "platform/ui/TextMeasurer.h"

namespace config {

platform::UIImagePtr stretchableWithinImage(const platform::UIImagePtr& image, int leftCap, int topCap) {
    if (!image) return nullptr;
    auto stretchable = image->stretchableImageWithLeftCapWidth(leftCap, topCap);
    // The limit is worked out on the stretchable copy, because only there have the two cap numbers
    // become insets; the insets are then set again with the limited values.
    return stretchable->resizableImageWithCapInsets(stretchable->capInsetsWithin(stretchable->capInsets()));
}

namespace {

// The class-wide images live for the process; they are touched on the main thread only, the mutex keeps a
// stray reader honest.
platform::Mutex& imagesMutex() {
    // A static inside the function is built on first use, so the mutex exists even if another
    // file's static initialiser asks for it.
    static platform::Mutex m;
    return m;
}
// The placeholder with the count of configurations loaded when it was read: it is the configuration's entry, so
// another configuration (another shop's, or the profile's after the fallback read at launch) is asked again.
struct Placeholder {
    uint64_t loads = 0;
    platform::UIImagePtr image;
};
// An empty slot means the placeholder was not read yet. A filled slot with a null image means it
// was read and there is none, which is remembered too and not asked again for the same load count.
std::optional<Placeholder>& placeholderSlot() {
    static std::optional<Placeholder> p;
    return p;
}
// The key is the complete file name, such as "new_true.png". A null pointer is a valid entry and
// stands for a name known to have no image.
std::map<std::string, platform::UIImagePtr>& flagImages() {
    static std::map<std::string, platform::UIImagePtr> cache;
    return cache;
}

// A frame at (10, 10) of 100 x 40 with 5 left and right and 2 top and bottom gives (15, 12) of 90
// x 36. Insets larger than the frame give a negative size, which drawImageInMode refuses to draw.
platform::CGRect insetRect(const platform::CGRect& f, const platform::UIEdgeInsets& i) {
    return platform::CGRectMake(f.origin.x + i.left, f.origin.y + i.top, f.size.width - i.left - i.right,
                                f.size.height - i.top - i.bottom);
}

void drawImageInMode(platform::CGContext& context, const platform::UIImagePtr& image, const platform::CGRect& rect,
                     platform::UIViewContentMode mode) {
    if (!image || rect.size.width <= 0 || rect.size.height <= 0) return;
    context.drawImage(platform::contentRectForMode(image->size(), rect, mode), image);
}

}  // namespace

ZDRConfiguredImageView::ZDRConfiguredImageView(std::shared_ptr<ZDRElementConfiguration> configuration)
    : platform::UIImageView(configuration ? configuration->rect() : platform::CGRectZero) {
    // The base class has already taken its rectangle from the parameter, so moving it away here is
    // in order; from this point on only configuration_ may be used.
    configuration_ = std::move(configuration);
    setContentMode(platform::UIViewContentMode::ScaleAspectFit);
    if (!configuration_) return;
    applyConfiguration(*this, *configuration_);
}

// A view that already took the placeholder keeps it in current_ while it is valid; the next
// updateImage that finds no picture of its own reads it afresh.
void ZDRConfiguredImageView::forgetPlaceholder() {
    platform::MutexLock lock(imagesMutex());
    placeholderSlot().reset();
}

// Tries the picture at the key path first, as an object or as an image name, and falls back to the
// placeholder. The result may still be null, and valid_ is set even then, so a missing picture is
// not searched again on each paint.
void ZDRConfiguredImageView::updateImage() {
    if (valid_ || !configuration_) return;
    platform::UIImagePtr image;
    if (auto& keyPath = configuration_->keyPath()) {
        auto value = configuredValue(object().get(), *keyPath);
        if (value.isObject() && value.object()) {
            // The value itself carries the image, or its "image" does (an aggregate's image record).
            platform::Value inner;
            auto holder = dynamic_cast<const ConfiguredImageHolder*>(value.object().get());
            if (!holder) {
                // holder is a bare pointer into the object that inner refers to. That is why inner
                // is declared outside this block: it has to last until configuredImage() has been
                // called.
                inner = configuredValue(value.object().get(), "image");
                if (inner.isObject()) holder = dynamic_cast<const ConfiguredImageHolder*>(inner.object().get());
            }
            if (holder) image = holder->configuredImage();
        } else if (value.isString() && !value.string().empty()) {
            image = platform::UIImage::imageNamed(value.string());
        }
    }
    auto image_ = dynamic_cast<const ZDRElementConfigurationImage*>(configuration_.get());
    // This comes before the fallback, so the caps apply to the element's own picture and the
    // placeholder is left unstretched.
    if (image && image_ && (image_->leftCapWidth() > 0 || image_->topCapHeight() > 0))
        image = stretchableWithinImage(image, image_->leftCapWidth(), image_->topCapHeight());
    if (!image) {
        platform::MutexLock lock(imagesMutex());
        // The count is taken before the placeholder is looked up. Should a configuration be loaded
        // in between, the slot carries the older count and the next call reads again.
        uint64_t loads = ZDRShopConfig::loadCount();
        if (!placeholderSlot() || placeholderSlot()->loads != loads)
            placeholderSlot() = Placeholder{loads, ConfigLook().image(kScopeShop, "placeholderImageName")};
        image = placeholderSlot()->image;
    }
    current_ = image;
    valid_ = true;
}

void ZDRConfiguredImageView::draw(const platform::CGRect& dirty, platform::CGContext& context, bool,
                                  const platform::UIColorPtr&) {
    if (!shouldDraw(dirty, true)) return;
    updateImage();
    // The background covers the whole frame; the insets shrink only the area the picture is fitted
    // into.
    fillBackground(context, frame(), configuration_->backgroundColor());
    drawImageInMode(context, current_, insetRect(frame(), configuration_->insets()), contentMode());
}

// Hands the picture to the platform's image view for the case that it paints itself; a null
// picture clears the one shown before.
void ZDRConfiguredImageView::update() {
    updateImage();
    setImage(current_);
}

void ZDRConfiguredImageView::drawRect(const platform::CGRect& rect) {
    // A rendered element is painted through draw(), so painting here as well would show it twice.
    if (configuration_ && configuration_->ZDRrendered()) return;
    platform::UIImageView::drawRect(rect);
}

// ---- property flags ----

ZDRConfiguredPropertyFlags::ZDRConfiguredPropertyFlags(std::shared_ptr<ZDRElementConfiguration> configuration)
    : platform::UIImageView(configuration ? configuration->rect() : platform::CGRectZero) {
    configuration_ = std::move(configuration);
    setContentMode(platform::UIViewContentMode::Center);
    if (!configuration_) return;
    applyConfiguration(*this, *configuration_);
}

// Names remembered as having no image are dropped as well, so they are looked up again.
void ZDRConfiguredPropertyFlags::forgetImages() {
    platform::MutexLock lock(imagesMutex());
    flagImages().clear();
}

void ZDRConfiguredPropertyFlags::updateProperties() {
    if (valid_ || !configuration_) return;
    // Emptied before reading, so that a missing key path or a value that is no dictionary leaves
    // an empty row and not the flags of earlier data.
    properties_.clear();
    if (auto& keyPath = configuration_->keyPath()) {
        auto value = configuredValue(object().get(), *keyPath);
        if (value.isDictionary()) properties_ = value.dictionary();
    }
    valid_ = true;
}

// The property's type decides how the value enters the name: type 0 with key "new" and a true
// value gives "new_true.png", type 2 with "class" and "A" gives "class_A.png", type 3 with
// "energy" and the text "12x" gives "energy_12.png". Another type, or a data object of another
// class (-1), gives no name.
std::optional<std::string> ZDRConfiguredPropertyFlags::imageNameForProperty(const std::string& key,
                                                                            const platform::Value& value) const {
    auto data = dynamic_cast<const ConfiguredDataObject*>(object().get());
    int type = data ? data->typeForPropertyKey(key) : -1;
    switch (type) {
    case 0: return formatWithObjects("%@_%@.png", {key, value.toBool() ? "true" : "false"});
    case 2: return formatWithObjects("%@_%@.png", {key, value.toString()});
    case 3: return key + "_" + std::to_string(value.isString() ? std::strtol(value.string().c_str(), nullptr, 10)
                                                                : long(value.toInt())) + ".png";
    default: return std::nullopt;
    }
}

// "60" becomes "60%" and 120 becomes ">1", while 0 and 255 show nothing. Text without leading
// digits reads as 0 and so shows nothing either.
std::optional<std::string> ZDRConfiguredPropertyFlags::textForProperty(const std::string& key,
                                                                       const platform::Value& value) {
    if (key.find("temperature") == std::string::npos) return std::nullopt;
    long n = value.isString() ? std::strtol(value.string().c_str(), nullptr, 10) : long(value.toInt());
    if (n == 0 || n == 255) return std::nullopt;
    if (n >= 0 && n <= 100) return std::to_string(n) + "%";
    return std::string(">1");
}

platform::CGRect ZDRConfiguredPropertyFlags::drawImageWithName(platform::CGContext& context,
                                                               const std::optional<std::string>& name,
                                                               platform::CGRect rect,
                                                               const std::optional<std::string>& text) {
    platform::UIImagePtr image;
    if (name) {
        // The lock spans lookup and insertion, and the shared pointer is copied out before it
        // ends, so the drawing below does not depend on the map entry staying there.
        platform::MutexLock lock(imagesMutex());
        auto& cache = flagImages();
        auto found = cache.find(*name);
        if (found == cache.end()) found = cache.emplace(*name, platform::UIImage::imageNamed(*name)).first;
        image = found->second;  // a name without image is cached as none
    }
    // With a view 20 wide and a row starting at x = 5, the flags stand at 5, 25, 45. A flag
    // without an image gives up its place to the next one unless "fixedPropertyFlags" keeps the
    // gap.
    double step = frame().size.width;
    if (image) {
        drawImageInMode(context, image, rect, contentMode());
        rect.origin.x += step;
    } else if (ConfigLook().boolean(kScopeCatalog, "fixedPropertyFlags")) {
        rect.origin.x += step;
    }
    if (text) {
        auto font = platform::UIFont::systemFontOfSize(12);
        context.setFillColor(platform::UIColor::blueColor());
        auto drawn = context.drawText(*text, platform::CGRectMake(rect.origin.x, frame().origin.y, 30, frame().size.height),
                                      font, platform::NSLineBreakMode::WordWrap, platform::NSTextAlignment::Left);
        rect = platform::CGRectMake(rect.origin.x, frame().origin.y, drawn.width, drawn.height);
    }
    return rect;
}

// Each call returns the rectangle where the next flag begins, so the calls depend on one another
// and must run in sequence.
void ZDRConfiguredPropertyFlags::drawFlags(platform::CGContext& context, const platform::CGRect& f) {
    fillBackground(context, f, configuration_->backgroundColor());
    auto rect = insetRect(f, configuration_->insets());
    for (auto& [key, value] : properties_)
        rect = drawImageWithName(context, imageNameForProperty(key, value), rect, textForProperty(key, value));
}

void ZDRConfiguredPropertyFlags::draw(const platform::CGRect& dirty, platform::CGContext& context, bool,
                                      const platform::UIColorPtr&) {
    if (!shouldDraw(dirty, true)) return;
    updateProperties();
    drawFlags(context, frame());
}

// The base class is not called: the row is painted here entirely, in bounds() because the context
// is the view's own, whereas draw() uses frame().
void ZDRConfiguredPropertyFlags::drawRect(const platform::CGRect&) {
    auto context = platform::UIGraphicsGetCurrentContext();
    if (!context || !configuration_ || configuration_->ZDRrendered()) return;
    updateProperties();
    drawFlags(*context, bounds());
}

}  // namespace config
