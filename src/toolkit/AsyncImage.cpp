#include "toolkit/AsyncImage.h"
#include <cmath>
#include "model/ModelServices.h"
#include "model/RImage.h"
#include "model/ResourceIds.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIScreen.h"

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
    Requester requester = [resourceAccess](uint32_t resource, const ZDRIdentPtr& key, const std::shared_ptr<AsyncImage>& receiver) {
        auto ra = resourceAccess;
        if (!ra)
            if (auto services = ModelServices::shared()) ra = services->ra();
        if (!ra) return;
        if (resource == kResourceIcon) ra->loadIcon(key, receiver);
        else ra->loadImage(key, receiver);
    };
    return make(delegate, resourceId, imageId, std::move(args), std::move(requester));
}

std::shared_ptr<AsyncImage> AsyncImage::make(const std::weak_ptr<AsyncImageDelegate>& delegate, uint32_t resourceId,
                                             uint32_t imageId, ZDRIdentArgs args, Requester requester) {
    std::shared_ptr<AsyncImage> image(new AsyncImage(delegate, resourceId, imageId, std::move(args), std::move(requester)));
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
    if (auto d = delegate()) d->willStartLoading(*this);
    setStatus(kLoading);
    if ((resourceId_ == kResourceIcon || resourceId_ == kResourceImage) && requester_)
        requester_(resourceId_, ZDRIdent32WithArgs::make(imageId_, args_), shared_from_this());
    if (auto d = delegate()) d->didStartLoading(*this);
}

void AsyncImage::setStatus(int32_t status) {
    SC_ASSERT_MAIN_THREAD();
    if (status == status_) return;
    if (status_ != kLoaded && status_ != kFailed && (status == kLoaded || status == kFailed)) status_ = status;
    if (auto d = delegate()) d->didFinishLoading(*this);
}

void AsyncImage::deliver(const RecordPtr<RImage>& record, uint32_t id, bool hasFollowUp) {
    // Decoded here, off the main thread.
    platform::UIImagePtr picture;
    if (record && record->bytes().size() > 0) {
        const auto* bytes = record->bytes().data();
        picture = platform::UIImage::imageWithData(std::vector<uint8_t>(bytes, bytes + record->bytes().size()), scale_,
                                                   bounds_);
    }
    auto self = shared_from_this();
    platform::MainLoop::post([self, picture, id, hasFollowUp] {
        if (!picture) {
            if (!hasFollowUp)
                self->failOnMain(platform::makeError(kErrorDomain, kNoImage,
                                                     "The record of image " + std::to_string(id) + " holds no image"),
                                 id);
            return;
        }
        self->image_ = picture;
        if (auto d = self->delegate()) d->didLoadImage(picture, id, *self);
        self->setStatus(hasFollowUp ? kFollowUp : kLoaded);
    });
}

void AsyncImage::fail(const platform::ErrorPtr& error, uint32_t id) {
    auto self = shared_from_this();
    platform::MainLoop::post([self, error, id] { self->failOnMain(error, id); });
}

void AsyncImage::failOnMain(const platform::ErrorPtr& error, uint32_t id) {
    setStatus(kFailed);
    if (auto d = delegate()) d->didFailLoadImageWithId(id, error, *this);
}
