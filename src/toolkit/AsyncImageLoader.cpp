/*
 * Loads a list of ids and spreads each answer over the indices that share the id. loadImages, run
 * once by make, builds the map from id to indices, which the later deliveries look up. Answers are
 * posted to the main loop, decoded there by way of a ticket per id, and end in deliverOnMain or
 * failIndex. Both finish in setStatus, which counts the ended indices and reports the end when the
 * two counters add up to the length of the list.
 */
#include "toolkit/AsyncImageLoader.h"
#include "model/AggregateObject.h"
#include "model/ResourceIds.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIScreen.h"
#include "toolkit/AsyncImageSlot.h"

// The sizes are read from the member imageIds_, since the parameter has been moved from by then.
// This relies on imageIds_ being declared before images_ and status_, as members are initialised
// in declaration order.
AsyncImageLoader::AsyncImageLoader(const std::weak_ptr<AsyncImageLoaderDelegate>& delegate, uint32_t resourceId,
                                   std::vector<uint32_t> imageIds, ZDRIdentArgs args,
                                   Requester requester)
    : delegate_(delegate),
      resourceId_(resourceId),
      imageIds_(std::move(imageIds)),
      images_(imageIds_.size()),
      status_(imageIds_.size(), kWaiting),
      args_(std::move(args)),
      requester_(std::move(requester)) {}

std::shared_ptr<AsyncImageLoader> AsyncImageLoader::make(const std::weak_ptr<AsyncImageLoaderDelegate>& delegate,
                                                         uint32_t resourceId, std::vector<uint32_t> imageIds,
                                                         ZDRIdentArgs args, std::shared_ptr<ResourceAccess> resourceAccess) {
    Requester requester = [resourceAccess](uint32_t resource, const ZDRIdentPtr& key,
                                           const std::shared_ptr<AsyncImageLoader>& receiver) {
        if (!resourceAccess) {
            // Nothing sent (no store to ask): the image fails now rather than wait for ever.
            auto* plain = dynamic_cast<const ZDRIdent32WithArgs*>(key.get());
            // One receiver serves many ids, so the failed id has to be read back from the key. The
            // load stands first in the condition so that it is tried whatever type the key has.
            // The image error also serves icons, as both error receivers lead to fail.
            if (!AggregateLoads::shared()->load(resource, key, receiver) && plain)
                receiver->loadImageError(platform::makeError(kErrorDomain, kNoImage, "No store to load the image from"),
                                         plain->id32());
            return;
        }
        if (resource == kResourceIcon) resourceAccess->loadIcon(key, receiver);
        else resourceAccess->loadImage(key, receiver);
    };
    return make(delegate, resourceId, std::move(imageIds), std::move(args), std::move(requester));
}

std::shared_ptr<AsyncImageLoader> AsyncImageLoader::make(const std::weak_ptr<AsyncImageLoaderDelegate>& delegate,
                                                         uint32_t resourceId, std::vector<uint32_t> imageIds,
                                                         ZDRIdentArgs args, Requester requester) {
    std::shared_ptr<AsyncImageLoader> loader(
        new AsyncImageLoader(delegate, resourceId, std::move(imageIds), std::move(args), std::move(requester)));
    // Called after construction because shared_from_this needs an owning shared_ptr. The start
    // messages, the failures of indices without an id and the end of an empty list all reach the
    // delegate before make returns, when the owner does not yet hold the loader.
    loader->loadImages();
    return loader;
}

platform::UIImagePtr AsyncImageLoader::imageAtIndex(size_t index) const {
    SC_ASSERT_MAIN_THREAD();
    return index < images_.size() ? images_[index] : nullptr;
}

// The pointer leads into the loader's own map, so it must not be kept longer than the loader.
const std::vector<size_t>* AsyncImageLoader::indicesForId(uint32_t id) const {
    SC_ASSERT_MAIN_THREAD();
    auto it = idxDict_.find(id);
    return it == idxDict_.end() ? nullptr : &it->second;
}

void AsyncImageLoader::loadImages() {
    SC_ASSERT_MAIN_THREAD();
    scale_ = platform::UIScreen::mainScreen()->scale();
    bounds_ = decodeBounds(resourceId_);
    if (auto d = delegate()) d->willStartLoading(*this);
    std::vector<size_t> noId;
    // Counting down with the test before the decrement is right for an unsigned index and skips an
    // empty list. Indices are therefore gathered from last to first: ids {5, 0, 5} give noId {1}
    // and idxDict_[5] = {2, 0}, and the delegate hears of index 2 before index 0.
    for (size_t i = imageIds_.size(); i-- > 0;) {
        status_[i] = kWaiting;
        if (imageIds_[i] == 0) noId.push_back(i);
        else idxDict_[imageIds_[i]].push_back(i);
    }
    bool known = resourceId_ == kResourceIcon || resourceId_ == kResourceImage;
    if (known && requester_) {
        auto self = shared_from_this();
        // One request for each map entry, so ids {5, 0, 5} send a single request, for 5.
        for (const auto& [id, indices] : idxDict_) requester_(resourceId_, ZDRIdent32WithArgs::make(id, args_), self);
    }
    if (auto d = delegate()) d->didStartLoading(*this);
    // An index without an id, or a list of a kind the loader cannot load, fails at once so that the end comes.
    for (size_t i : noId) failIndex(i, platform::makeError(kErrorDomain, kNoImageId, "No image id at this index"));
    // Nothing to load: the end is now.
    if (imageIds_.empty())
        if (auto d = delegate()) d->didFinishLoading(*this);
    // Indices with id 0 have failed above and are not in the map, so each index fails once. For an
    // unknown resource with ids {0, 7} the fail count goes to 1, then 2, and the end is reported
    // at the second.
    if (!known || !requester_) {
        auto error = platform::makeError(kErrorDomain, kUnknownResource,
                                         "Cannot load images of resource " + std::to_string(resourceId_));
        for (const auto& [id, indices] : idxDict_)
            for (size_t i : indices) failIndex(i, error);
    }
}

// Only the handles are captured here; the map, arrays and counters are left to the main thread, so
// they need no lock.
void AsyncImageLoader::deliver(const RecordPtr<RImage>& record, uint32_t id, bool hasFollowUp) {
    auto self = shared_from_this();
    platform::MainLoop::post([self, record, id, hasFollowUp] { self->decodeOnMain(record, id, hasFollowUp); });
}

void AsyncImageLoader::decodeOnMain(const RecordPtr<RImage>& record, uint32_t id, bool hasFollowUp) {
    // A newer delivery of the id (the better picture that was announced) replaces a wait for an older one.
    decodes_.erase(id);
    // Decoded on the picture workers, through the decoded-picture cache, like every picture a screen shows.
    auto answer = decodeRecordPicture(
        record, scale_, bounds_,
        // Runs only while the ticket in decodes_ lives, so `this` does.
        [this, id, hasFollowUp](const platform::UIImagePtr& image) {
            auto self = shared_from_this();  // the delegate's calls may drop the owner's last hold
            decodes_.erase(id);
            deliverOnMain(image, id, hasFollowUp);
        });
    // The ticket must be stored, as letting it go would cancel the decode. Keyed by id, waits for
    // different pictures run side by side and a new delivery replaces only its own.
    if (answer.ticket) decodes_[id] = std::move(answer.ticket);
    else deliverOnMain(answer.image, id, hasFollowUp);
}

void AsyncImageLoader::fail(const platform::ErrorPtr& error, uint32_t id) {
    auto self = shared_from_this();
    platform::MainLoop::post([self, error, id] { self->failOnMain(error, id); });
}

void AsyncImageLoader::deliverOnMain(const platform::UIImagePtr& image, uint32_t id, bool hasFollowUp) {
    auto it = idxDict_.find(id);
    // An answer for an id outside the list is ignored; 0 never becomes a key.
    if (it == idxDict_.end()) return;
    if (!image) {
        // A record without a readable image: nothing to store; the index waits for the announced follow-up,
        // else it has failed.
        if (hasFollowUp) return;
        auto error = platform::makeError(kErrorDomain, kNoImage, "The record of image " + std::to_string(id) + " holds no image");
        for (size_t i : it->second) failIndex(i, error);
        return;
    }
    for (size_t i : it->second) {
        // The image is stored before the delegate is called and the status after it, so
        // imageAtIndex already gives the picture inside didLoadImage, and the message for the last
        // index precedes didFinishLoading.
        images_[i] = image;
        if (auto d = delegate()) d->didLoadImage(image, id, i, *this);
        setStatus(hasFollowUp ? kFollowUp : kLoaded, i);
    }
}

void AsyncImageLoader::failOnMain(const platform::ErrorPtr& error, uint32_t id) {
    auto it = idxDict_.find(id);
    if (it == idxDict_.end()) return;
    for (size_t i : it->second) failIndex(i, error);
}

void AsyncImageLoader::failIndex(size_t index, const platform::ErrorPtr& error) {
    // The delegate hears of the index before the end, as with a delivery.
    if (auto d = delegate()) d->didFailLoadImage(index < imageIds_.size() ? imageIds_[index] : 0, error, index, *this);
    setStatus(kFailed, index);
}

// Traced for ids {5, 0, 5}: index 1 fails, making 1 of 3; the delivery of 5 then loads index 2 and
// index 0, reaching 2 + 1 = 3, and the end is reported. An index beyond the list is ignored, and
// repeating the stored status returns early, so it neither counts twice nor reports the end again.
void AsyncImageLoader::setStatus(int status, size_t index) {
    SC_ASSERT_MAIN_THREAD();
    if (index >= status_.size() || status_[index] == status) return;
    // A follow-up passes through without being stored or counted, so its index stays open and
    // holds back the end until a final status comes.
    if (status_[index] == kWaiting || status_[index] == kFollowUp) {
        if (status == kLoaded) {
            status_[index] = kLoaded;
            ++successCount_;
        } else if (status == kFailed) {
            status_[index] = kFailed;
            ++failCount_;
        }
    }
    if (successCount_ + failCount_ == imageIds_.size())
        if (auto d = delegate()) d->didFinishLoading(*this);
}
