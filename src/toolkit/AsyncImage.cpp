/*
 * Takes one picture from request to delegate. loadImage fixes the scale and bounds and sends the
 * request; the answer comes back through deliver or fail, which post it to the main loop. There
 * decodeOnMain gets the picture at once or waits on a ticket, and showDecoded or failOnMain
 * reports the outcome. Both pass through setStatus, which decides what is stored. The start must
 * come before a delivery, because decoding uses the scale and bounds taken then.
 */
#include "toolkit/AsyncImage.h"
#include <cmath>
#include "model/AggregateObject.h"
#include "model/RImage.h"
#include "model/ResourceIds.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIScreen.h"
#include "toolkit/AsyncImageSlot.h"

// Gives pixels, not points: at scale 3 an icon side is 256 × 3 = 768, and at a fractional scale
// such as 1.1 the 281.6 is rounded up to 282. An id that is not the image resource gets the icon
// bounds.
platform::CGSize decodeBounds(uint32_t resourceId) {
    if (resourceId == kResourceImage) return platform::UIImage::screenDecodeBounds(2);
    const double side = std::ceil(kLargestIconPoints * platform::UIScreen::mainScreen()->scale());
    return {side, side};
}

AsyncImage::AsyncImage(const std::weak_ptr<AsyncImageDelegate>& delegate, uint32_t resourceId, uint32_t imageId,
                       ZDRIdentArgs args, Requester requester)
    : delegate_(delegate), resourceId_(resourceId), imageId_(imageId), args_(std::move(args)), requester_(std::move(requester)) {}

std::shared_ptr<AsyncImage> AsyncImage::make(const std::weak_ptr<AsyncImageDelegate>& delegate, uint32_t resourceId,
                                             uint32_t imageId, ZDRIdentArgs args,
                                             std::shared_ptr<ResourceAccess> resourceAccess) {
    // The closure holds the resource access, so it lives at least as long as the loader that
    // stores this requester.
    Requester requester = [resourceAccess](uint32_t resource, const ZDRIdentPtr& key, const std::shared_ptr<AsyncImage>& receiver) {
        if (!resourceAccess) {
            // Nothing sent (no store to ask): the image fails now rather than wait for ever.
            if (!AggregateLoads::shared()->load(resource, key, receiver))
                receiver->loadImageError(platform::makeError(kErrorDomain, kNoImage, "No store to load the image from"),
                                         receiver->imageId());
            return;
        }
        if (resource == kResourceIcon) resourceAccess->loadIcon(key, receiver);
        else resourceAccess->loadImage(key, receiver);
    };
    return make(delegate, resourceId, imageId, std::move(args), std::move(requester));
}

std::shared_ptr<AsyncImage> AsyncImage::make(const std::weak_ptr<AsyncImageDelegate>& delegate, uint32_t resourceId,
                                             uint32_t imageId, ZDRIdentArgs args, Requester requester) {
    std::shared_ptr<AsyncImage> image(new AsyncImage(delegate, resourceId, imageId, std::move(args), std::move(requester)));
    // Loading waits until the shared_ptr exists, because loadImage calls shared_from_this, which
    // would throw in the constructor. The delegate hears the start before make returns, so it must
    // use the reference it is passed rather than its owner's pointer.
    if (imageId != 0) image->loadImage();
    return image;
}

void AsyncImage::setId(uint32_t id) {
    imageId_ = id;
    loadImage();
}

void AsyncImage::loadImage() {
    SC_ASSERT_MAIN_THREAD();
    scale_ = platform::UIScreen::mainScreen()->scale();
    bounds_ = decodeBounds(resourceId_);
    // The delegate is locked afresh for each message, so one replaced during this call is already
    // the one that hears didStartLoading.
    if (auto d = delegate()) d->willStartLoading(*this);
    setStatus(kLoading);
    if ((resourceId_ == kResourceIcon || resourceId_ == kResourceImage) && requester_)
        requester_(resourceId_, ZDRIdent32WithArgs::make(imageId_, args_), shared_from_this());
    if (auto d = delegate()) d->didStartLoading(*this);
}

// From a stored 0, a 1 is reported but leaves 0 stored, a following 2 is stored and reported, and
// a second 2 is dropped by the equality test. A 0 sent after that is reported while 2 stays
// stored, so a listener should read status() rather than assume the value that was passed.
void AsyncImage::setStatus(int32_t status) {
    SC_ASSERT_MAIN_THREAD();
    if (status == status_) return;
    if (status_ != kLoaded && status_ != kFailed && (status == kLoaded || status == kFailed)) status_ = status;
    if (auto d = delegate()) d->didFinishLoading(*this);
}

// The posted closure holds the loader and the record until the main loop has run it; no field is
// touched on the calling thread.
void AsyncImage::deliver(const RecordPtr<RImage>& record, uint32_t id, bool hasFollowUp) {
    auto self = shared_from_this();
    platform::MainLoop::post([self, record, id, hasFollowUp] { self->decodeOnMain(record, id, hasFollowUp); });
}

void AsyncImage::decodeOnMain(const RecordPtr<RImage>& record, uint32_t id, bool hasFollowUp) {
    // A newer delivery (the better picture that was announced) replaces a wait for an older one.
    decodeTicket_.reset();
    // Decoded on the picture workers, through the decoded-picture cache, like every picture a screen shows.
    auto answer = decodeRecordPicture(
        record, scale_, bounds_,
        // Runs only while decodeTicket_ lives, so `this` does.
        [this, id, hasFollowUp](const platform::UIImagePtr& picture) {
            decodeTicket_.reset();
            showDecoded(picture, id, hasFollowUp);
        });
    // Without a ticket the answer is already final, and its image may be none, which showDecoded
    // turns into a failure or a further wait.
    if (answer.ticket) decodeTicket_ = std::move(answer.ticket);
    else showDecoded(answer.image, id, hasFollowUp);
}

void AsyncImage::showDecoded(const platform::UIImagePtr& picture, uint32_t id, bool hasFollowUp) {
    // Kept alive through the delegate's calls, which may drop the owner's last hold of it.
    auto self = shared_from_this();
    // With a follow-up announced this is silent: image_ keeps what it had and the status is
    // unchanged until the next delivery.
    if (!picture) {
        if (!hasFollowUp)
            failOnMain(platform::makeError(kErrorDomain, kNoImage, "The record of image " + std::to_string(id) + " holds no image"),
                       id);
        return;
    }
    // Stored before the delegate is called, so image() already gives the new picture inside
    // didLoadImage, while status() still gives the old value there.
    image_ = picture;
    if (auto d = delegate()) d->didLoadImage(picture, id, *this);
    setStatus(hasFollowUp ? kFollowUp : kLoaded);
}

void AsyncImage::fail(const platform::ErrorPtr& error, uint32_t id) {
    auto self = shared_from_this();
    platform::MainLoop::post([self, error, id] { self->failOnMain(error, id); });
}

// The status goes first, so didFinishLoading comes before the error message, the reverse of the
// order after a successful load.
void AsyncImage::failOnMain(const platform::ErrorPtr& error, uint32_t id) {
    setStatus(kFailed);
    if (auto d = delegate()) d->didFailLoadImageWithId(id, error, *this);
}
