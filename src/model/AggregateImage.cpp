/*
 * Loads one image in one size and keeps the record in a slot of its own. make() turns the size
 * into arguments, builds the key from them and creates the slot through reset(), which has to come
 * before any read because the reads use the slot unchecked. An arriving image is put in the slot
 * and then told to the listeners, while an error is only told.
 */
#include "model/AggregateImage.h"
#include "model/AggregateUtil.h"
#include "model/RImage.h"
#include "model/ResourceIds.h"
#include "model/AggregateMainThread.h"

AggregateImage::AggregateImage(ZDRIdentPtr ident, ZDRIdentArgs args)
    : AggregateObject(std::move(ident)), args_(std::move(args)) {}

std::shared_ptr<AggregateImage> AggregateImage::make(uint32_t imageId, float width, float height) {
    ZDRIdentArgs args = AggregateUtil::dictionaryForWidth(width, height);
    auto aggregate = std::make_shared<AggregateImage>(ZDRIdent32WithArgs::make(imageId, args), args);
    aggregate->reset();
    return aggregate;
}

void AggregateImage::reset() { imageSlot_ = std::make_shared<AggregateSlot>(kResourceImage, this); }

RecordPtr<RImage> AggregateImage::image() { return imageSlot_->objectAs<RImage>(); }
int32_t AggregateImage::imageStatus() const { return imageSlot_->status(); }
bool AggregateImage::isObjectNull() const { return !imageSlot_->peek(); }

void AggregateImage::setImage(const RecordPtr<RImage>& image, uint32_t, bool) {
    aggregatemain::apply(weak_from_this(), [this, image] {
        if (!image) return;
        imageSlot_->setObject(image);
        imageListeners_.notifyListeners([&](ImageListener& l) { l.updatedImage(image, *this); });
    });
}

void AggregateImage::loadImageError(const platform::ErrorPtr& error, uint32_t) {
    aggregatemain::apply(weak_from_this(), [this, error] {
        imageListeners_.notifyListeners([&](ImageListener& l) { l.loadImageError(error, *this); });
    });
}

// Answers for the image resource from the slot without starting a load; other resource ids go to
// the base class.
std::shared_ptr<const ModelRecord> AggregateImage::heldRecord(uint32_t resourceId) const {
    if (resourceId == kResourceImage) return imageSlot_->peek();
    return AggregateObject::heldRecord(resourceId);
}

// The cast is needed because image() is not const: a first read may start the load.
std::shared_ptr<const ModelRecord> AggregateImage::readImage() const {
    return const_cast<AggregateImage*>(this)->image();
}

platform::UIImagePtr AggregateImage::configuredImage() const {
    auto record = imageSlot_->peekAs<RImage>();
    return record ? record->image() : nullptr;
}
