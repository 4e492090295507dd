#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include "foundation/ZDRIdent.h"
#include "model/ResourceAccess.h"
#include "toolkit/AsyncImage.h"
#include "platform/ui/UIImage.h"

class AsyncImageLoader;

// What an image loader reports, all on the main thread. Held weakly; every message is optional.
class AsyncImageLoaderDelegate {
public:
    virtual ~AsyncImageLoaderDelegate() = default;
    virtual void willStartLoading(AsyncImageLoader&) {}
    virtual void didStartLoading(AsyncImageLoader&) {}
    virtual void didLoadImage(const platform::UIImagePtr&, uint32_t /*id*/, size_t /*index*/, AsyncImageLoader&) {}
    virtual void didFailLoadImage(uint32_t /*id*/, const platform::ErrorPtr&, size_t /*index*/, AsyncImageLoader&) {}
    virtual void didFinishLoading(AsyncImageLoader&) {}
};

// Loads a list of icons (resource 18) or images (resource 7) by id through the resource access, asking for each
// distinct id once however often it occurs, and reports each index and the end to its delegate.
//
// Every index ends loaded (2) or failed (3), so the end always comes: an id 0, a resource id other than 7 and
// 18, a failed load, and a record that holds no readable image fail their indices (with an error in
// kErrorDomain) instead of leaving them waiting. A delivery announcing a follow-up stores its image and leaves
// the index waiting for the final one.
//
// Threads: the resource access delivers on an engine thread; the record is handed to the main thread and its
// image decoded on the picture workers (platform::UIImageDecodeQueue, through the decoded-picture cache); the
// loader alone writes its arrays and calls the delegate, on the main thread. A delivery that follows replaces
// the wait for the id's image before it. Made and read on the main thread. It stays alive while requests are
// out (while images are being decoded, only while its owner holds it: dropped, it drops its decodes); its
// owner clears itself as delegate before it goes.
class AsyncImageLoader : public IconReceiver, public ImageReceiver, public std::enable_shared_from_this<AsyncImageLoader> {
public:
    enum Status : int { kWaiting = 0, kFollowUp = 1, kLoaded = 2, kFailed = 3 };
    static constexpr const char* kErrorDomain = "AsyncImageLoader";
    enum ErrorCode : long { kNoImageId = 1, kUnknownResource = 2, kNoImage = 3 };

    // Asks for one key of the resource (18 or 7) with the loader as receiver.
    using Requester = std::function<void(uint32_t resourceId, const ZDRIdentPtr& key,
                                         const std::shared_ptr<AsyncImageLoader>& receiver)>;

    // Starts loading at once, through the resource access (loadIcon, loadImage); none: where the aggregates'
    // loads go (AggregateLoads: the application's resource access, asked at each load).
    static std::shared_ptr<AsyncImageLoader> make(const std::weak_ptr<AsyncImageLoaderDelegate>& delegate,
                                                  uint32_t resourceId, std::vector<uint32_t> imageIds, ZDRIdentArgs args,
                                                  std::shared_ptr<ResourceAccess> resourceAccess);
    // The same through any requester.
    static std::shared_ptr<AsyncImageLoader> make(const std::weak_ptr<AsyncImageLoaderDelegate>& delegate,
                                                  uint32_t resourceId, std::vector<uint32_t> imageIds, ZDRIdentArgs args,
                                                  Requester requester);

    std::shared_ptr<AsyncImageLoaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<AsyncImageLoaderDelegate>& delegate) { delegate_ = delegate; }
    const std::vector<uint32_t>& imageIds() const { return imageIds_; }

    size_t count() const { return imageIds_.size(); }
    // None when the index is out of range or nothing has arrived there.
    platform::UIImagePtr imageAtIndex(size_t index) const;
    int statusAtIndex(size_t index) const { return index < status_.size() ? status_[index] : kWaiting; }
    // The indices at which the id occurs; none for an id not in the list (or 0).
    const std::vector<size_t>* indicesForId(uint32_t id) const;
    uint32_t successCount() const { return successCount_; }
    uint32_t failCount() const { return failCount_; }
    // Main thread: records a status (a stored 2 or 3 never changes) and reports the end when every index is done.
    void setStatus(int status, size_t index);

    // Receivers (engine thread).
    void setIcon(const RecordPtr<RImage>& icon, uint32_t id, bool hasFollowUp) override { deliver(icon, id, hasFollowUp); }
    void loadIconError(const platform::ErrorPtr& error, uint32_t id) override { fail(error, id); }
    void setImage(const RecordPtr<RImage>& image, uint32_t id, bool hasFollowUp) override { deliver(image, id, hasFollowUp); }
    void loadImageError(const platform::ErrorPtr& error, uint32_t id) override { fail(error, id); }

private:
    AsyncImageLoader(const std::weak_ptr<AsyncImageLoaderDelegate>& delegate, uint32_t resourceId,
                     std::vector<uint32_t> imageIds, ZDRIdentArgs args, Requester requester);
    void loadImages();
    void deliver(const RecordPtr<RImage>& record, uint32_t id, bool hasFollowUp);
    // Main thread: asks the picture workers for the record's image, delivered when it is decoded.
    void decodeOnMain(const RecordPtr<RImage>& record, uint32_t id, bool hasFollowUp);
    void fail(const platform::ErrorPtr& error, uint32_t id);
    void deliverOnMain(const platform::UIImagePtr& image, uint32_t id, bool hasFollowUp);
    void failOnMain(const platform::ErrorPtr& error, uint32_t id);
    void failIndex(size_t index, const platform::ErrorPtr& error);

    std::weak_ptr<AsyncImageLoaderDelegate> delegate_;
    uint32_t resourceId_;
    std::vector<uint32_t> imageIds_;
    // Main thread only.
    std::vector<platform::UIImagePtr> images_;
    std::vector<int> status_;
    std::map<uint32_t, std::vector<size_t>> idxDict_;
    ZDRIdentArgs args_;
    uint32_t successCount_ = 0;
    uint32_t failCount_ = 0;
    Requester requester_;
    // The main screen's scale, taken on the main thread when loading starts; images are decoded for it.
    double scale_ = 1;
    platform::CGSize bounds_;  // decodeBounds(resourceId_) (AsyncImage.h), taken with the scale
    // The images being decoded, by id; main thread only.
    std::map<uint32_t, platform::UIImageDecodeQueue::TicketPtr> decodes_;
};
