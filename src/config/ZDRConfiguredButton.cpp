/*
 * Draws a configured button whose picture follows a value of the object it stands for, and turns a
 * touch on it into a URL action. The value becomes an image name, the name becomes a scaled
 * picture from a cache that the buttons share, and the picture is renewed when the value and the
 * name have changed or a reload was asked for. A rendered button paints its picture in its own
 * draw pass and handles touches directly; otherwise the platform control shows the picture and
 * reports the touch. Both ways end in the same action, which collects its query from the data
 * object and the sibling views.
 */
#include "config/ZDRConfiguredButton.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include "platform/Mutex.h"
#include "config/ConfigLook.h"
#include "config/ConfiguredDataObject.h"
#include "config/ViewHost.h"
#include "config/ZDRConfigurationElement.h"
#include "config/ZDRConfiguredImageView.h"
#include "config/ZDRConfiguredScroller.h"
#include "config/ZDRElementConfiguration.h"
#include "foundation/ZDRFormat.h"
#include "platform/ui/URLNavigator.h"
#include "platform/ui/UIImageView.h"

namespace config {

namespace {

// Guards each access to the map of buttonImages(). The lock is taken per lookup or store, not
// while a picture is loaded and scaled, so two threads may build the same picture and the later
// store replaces the earlier.
platform::Mutex& cacheMutex() {
    static platform::Mutex m;
    return m;
}
std::map<std::string, platform::UIImagePtr>& buttonImages() {
    static std::map<std::string, platform::UIImagePtr> cache;
    return cache;
}

// Null for a null configuration as well as for one of another kind, so callers test the result
// before reading selector, caps or quantity key path.
const ZDRElementConfigurationButton* buttonConfiguration(const ZDRElementConfiguration* c) {
    return dynamic_cast<const ZDRElementConfigurationButton*>(c);
}

}  // namespace

// The base class reads the rectangle before the pointer is moved into the member. Without a
// configuration the button gets no touch target and no image size.
ZDRConfiguredButton::ZDRConfiguredButton(std::shared_ptr<ZDRElementConfiguration> configuration)
    : platform::UIButton(configuration ? configuration->rect() : platform::CGRectZero) {
    configuration_ = std::move(configuration);
    setContentMode(platform::UIViewContentMode::ScaleAspectFit);
    imageView()->setContentMode(platform::UIViewContentMode::ScaleAspectFit);
    if (!configuration_) return;
    applyConfiguration(*this, *configuration_);
    auto r = configuration_->rect();
    auto i = configuration_->insets();
    // The picture gets what the insets leave: a 100 by 40 rectangle with 5 left and right and 2
    // top and bottom gives 90 by 36, placed at (5, 2).
    imageSize_ = {r.size.width - i.left - i.right, r.size.height - i.top - i.bottom};
    imageView()->setFrame(platform::CGRectMake(i.left, i.top, imageSize_.width, imageSize_.height));
    // The URL is resolved once, here; without a current host the selector itself serves as the
    // URL.
    if (auto b = buttonConfiguration(configuration_.get()); b && b->selector()) {
        auto host = ViewHost::current();
        actionURL_ = host ? host->applicationURL(*b->selector()) : *b->selector();
    }
    addTarget(this, [this](platform::UIControl&, const platform::UIEvent*) { targetSelector(); },
              platform::UIControlEventTouchUpInside);
}

bool ZDRConfiguredButton::rendered() const { return configuration_ && configuration_->ZDRrendered(); }

// Empties the shared cache only. A button keeps the picture it holds until updateButton() gets
// past its comparisons and loads again.
void ZDRConfiguredButton::forgetImages() {
    platform::MutexLock lock(cacheMutex());
    buttonImages().clear();
}

std::string ZDRConfiguredButton::imageNameForObject(const platform::Object* object) const {
    std::string format = configuration_ ? configuration_->format().value_or("%@") : "%@";
    if (format == "????") format = "%@";
    auto keyPath = configuration_ ? configuration_->keyPath() : std::nullopt;
    if (keyPath && *keyPath == "????") keyPath.reset();
    if (keyPath) {
        auto value = configuredValue(object, *keyPath);
        if (!value.isNone()) return formatWithObjects(format, {value.toString()});
    }
    return format;
}

platform::UIImagePtr ZDRConfiguredButton::imageWithName(const std::string& name, platform::CGSize size, int leftCap,
                                                        int topCap) {
    // The figures are kept apart: run together, 30 by 44 and 304 by 4 (or caps 1, 12 and 11, 2) would share a key.
    // A size beyond an int (a configured rect of 1e38) is kept under the largest whole number, not converted
    // out of range.
    auto whole = [](double v) {
        // NaN compares unequal to itself and becomes 0, since clamping would let it through to an
        // undefined conversion.
        if (!(v == v)) return 0L;
        return long(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
    };
    std::string key = name + "_" + std::to_string(whole(size.width)) + "x" + std::to_string(whole(size.height)) + "_" +
                      std::to_string(leftCap) + "x" + std::to_string(topCap);
    {
        platform::MutexLock lock(cacheMutex());
        if (auto found = buttonImages().find(key); found != buttonImages().end()) return found->second;
    }
    auto image = platform::UIImage::imageNamed(name);
    // Failures are not cached, so a missing picture is looked up again on the next call with that
    // name.
    if (!image || size.width <= 0 || size.height <= 0) return nullptr;
    // Without caps the picture is forced to the exact size; with a cap it is fitted in proportion
    // first, so the caps apply to the scaled picture.
    if (leftCap <= 0 && topCap < 1) {
        image = image->resizedImage(size, platform::CGInterpolationQuality::High);
    } else {
        image = image->resizedImageWithContentMode(platform::UIViewContentMode::ScaleAspectFit, size,
                                                   platform::CGInterpolationQuality::High);
        image = stretchableWithinImage(image, leftCap, topCap);
    }
    if (image) {
        platform::MutexLock lock(cacheMutex());
        buttonImages()[key] = image;
    }
    return image;
}

// Two comparisons spare work: an equal value skips the formatting, an equal name skips the image
// lookup. Both count only while valid_ is set, which is how setNeedsReload() forces a full pass.
void ZDRConfiguredButton::updateButton() {
    if (!configuration_) return;
    auto data = object();
    platform::Value value;
    if (auto& keyPath = configuration_->keyPath(); keyPath && *keyPath != "????")
        value = configuredValue(data.get(), *keyPath);
    if (valid_ && hasOldValue_ && value == oldValue_) return;
    // Stored before the name is compared, so a new value that gives the same name is not formatted
    // again next time.
    oldValue_ = value;
    hasOldValue_ = true;
    auto name = imageNameForObject(data.get());
    if (valid_ && imageName_ && *imageName_ == name) return;
    imageName_ = name;
    auto b = buttonConfiguration(configuration_.get());
    auto image = imageWithName(name, imageSize_, b ? b->leftCapWidth() : 0, b ? b->topCapHeight() : 0);
    // A name without a picture draws none: keeping the picture of the value before would show a state the object
    // has left (the basket icon of an article taken out of the basket).
    if (!image && imageSize_.width > 0 && imageSize_.height > 0) {
        auto& keyPath = configuration_->keyPath();
        ConfigLook::nameMissingImage(keyPath ? "configured button at \"" + *keyPath + "\"" : std::string("configured button"),
                                     name);
    }
    if (rendered())
        image_ = image;
    else
        setImage(image, platform::UIControlStateNormal);
    valid_ = true;
}

// Loads nothing itself: the next draw() or update() does.
void ZDRConfiguredButton::setNeedsReload() {
    valid_ = false;
    if (auto data = dynamic_cast<ConfiguredDataObject*>(object().get())) data->setNeedsCartIconRefresh();
}

void ZDRConfiguredButton::draw(const platform::CGRect& dirty, platform::CGContext& context, bool,
                               const platform::UIColorPtr&) {
    // The update comes before painting so that this pass already shows the current picture. image_
    // is filled only for a rendered button; otherwise just the background is painted here.
    if (!shouldDraw(dirty, false)) return;
    updateButton();
    fillBackground(context, frame(), backgroundColor());
    auto i = configuration_->insets();
    auto size = imageSize_;
    // Origin and size are rounded separately to whole coordinates: a frame at 10.4 with a left
    // inset of 2 draws at 12.
    drawRect_ = platform::CGRectMake(std::round(frame().origin.x + i.left), std::round(frame().origin.y + i.top),
                                     std::round(size.width), std::round(size.height));
    if (image_) context.drawImage(drawRect_, image_);
}

void ZDRConfiguredButton::update() { updateButton(); }

// The point is compared with the frame, so it must be in the superview's coordinates. A button
// that is not rendered answers false.
bool ZDRConfiguredButton::hitTestPoint(platform::CGPoint point) {
    return rendered() && platform::CGRectContainsPoint(frame(), point);
}

void ZDRConfiguredButton::touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) {
    if (!rendered()) return platform::UIButton::touchesBegan(touches, event);
    setSelected(true);
}

// A rendered button does not pass the touch to the base class, so the action is started here
// instead of through the target added in the constructor.
void ZDRConfiguredButton::touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) {
    if (!rendered()) return platform::UIButton::touchesEnded(touches, event);
    setSelected(false);
    targetSelector();
}

// Does nothing unless the element has a condition that currently holds. Query entries are
// optional: a position is added only if the data object supplies one.
void ZDRConfiguredButton::targetSelector() {
    auto& element = configurationElement_;
    if (!element || !element->condition() || !element->condition()->conditionValue()) return;
    auto data = object();
    auto b = buttonConfiguration(configuration_.get());
    platform::NavigatorQuery query;
    auto dataObject = dynamic_cast<ConfiguredDataObject*>(data.get());
    // The object's quantity step, or 1 when there is no such object or it names no step.
    uint32_t number = dataObject && dataObject->configuredQuantityStep() ? *dataObject->configuredQuantityStep() : 1;
    if (dataObject)
        if (auto position = dataObject->configuredPositionWithNumber(number)) query["position"] = platform::Value(position);
    if (auto parent = superview()) {
        // The view the add-to-basket animation starts from: the first image among the siblings, or the image
        // view of a scroller, given the scroller's image first.
        for (auto& sibling : parent->subviews()) {
            if (dynamic_cast<ZDRConfiguredImageView*>(sibling.get())) {
                query["animationView"] = platform::Value(std::static_pointer_cast<platform::Object>(sibling));
                break;
            }
            if (auto scroller = dynamic_cast<ZDRConfiguredScroller*>(sibling.get())) {
                auto imageView = scroller->imageView();
                imageView->setImage(scroller->imageForState(platform::UIControlStateNormal));
                query["animationView"] = platform::Value(std::static_pointer_cast<platform::Object>(imageView));
                break;
            }
        }
    }
    if (data) query["pickerObject"] = platform::Value(data);
    if (b && b->addQuantityKeyPath()) query["increment"] = configuredValue(data.get(), *b->addQuantityKeyPath());
    // Requires the button to be owned by a shared_ptr.
    query["pickerNearView"] = platform::Value(shared_from_this());
    platform::URLAction action(actionURL_);
    action.query = std::move(query);
    platform::URLNavigator::shared().openURLAction(action);
}

}  // namespace config
