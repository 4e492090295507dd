/*
 * Adapts the model's image aggregates to the configured scroller: install() hands over the
 * factory, make() ties one aggregate to one listener, and later reports go on to it with records
 * unwrapped to plain images.
 */
#include "toolkit/ScrollerAggregateImage.h"
#include "model/RImage.h"

std::shared_ptr<ScrollerAggregateImage> ScrollerAggregateImage::make(
    uint32_t imageId, platform::CGSize size, std::weak_ptr<config::ConfiguredImageListener> listener) {
    auto image = std::make_shared<ScrollerAggregateImage>();
    image->aggregate_ = AggregateImage::make(imageId, float(size.width), float(size.height));
    image->listener_ = std::move(listener);
    // Registering needs the shared pointer, which a constructor could not supply; listener_ is set
    // before it, so even a report made while registering finds its receiver.
    image->imageSubscription_ = image->aggregate_->addImageListener(image);
    return image;
}

platform::UIImagePtr ScrollerAggregateImage::image() {
    auto record = aggregate_->image();
    return record ? record->image() : nullptr;
}

void ScrollerAggregateImage::updatedImage(const RecordPtr<RImage>& image, AggregateObject&) {
    // A null record is still reported, as a null image.
    if (auto listener = listener_.lock()) listener->updatedImage(image ? image->image() : nullptr, *this);
}

void ScrollerAggregateImage::loadImageError(const platform::ErrorPtr&, AggregateObject&) {
    // The error itself stops here; the listener learns only which image failed.
    if (auto listener = listener_.lock()) listener->loadImageError(*this);
}

void ScrollerAggregateImage::install() {
    config::ZDRConfiguredScroller::setImageMaker(
        [](uint32_t id, platform::CGSize size, std::weak_ptr<config::ConfiguredImageListener> listener)
            -> std::shared_ptr<config::ConfiguredScrollerImage> { return make(id, size, std::move(listener)); });
}
