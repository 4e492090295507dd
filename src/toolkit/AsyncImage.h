#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include "foundation/ZDRIdent.h"
#include "model/ResourceAccess.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageDecodeQueue.h"

class AsyncImage;

// What a single image loader reports, all on the main thread. Held weakly (a vanished delegate hears
// nothing); every message is optional.
class AsyncImageDelegate {
public:
    virtual ~AsyncImageDelegate() = default;
    virtual void willStartLoading(AsyncImage&) {}
    virtual void didStartLoading(AsyncImage&) {}
    virtual void didLoadImage(const platform::UIImagePtr&, uint32_t /*id*/, AsyncImage&) {}
    virtual void didFailLoadImageWithId(uint32_t /*id*/, const platform::ErrorPtr&, AsyncImage&) {}
    virtual void didFinishLoading(AsyncImage&) {}
};

// Loads one icon (resource 18) or image (resource 7) by id through the resource access and tells its delegate
// when loading starts, when the picture arrives or fails, and when the status changes: 0 loading, 2 loaded,
// 3 failed (both final: a stored 2 or 3 never changes); 1, a picture with a better one to follow, is reported
// but never stored. Any other resource id loads nothing. A record holding no readable picture fails (error
// kErrorDomain, kNoImage) unless a better version is announced.
//
// Threads: the resource access delivers on an engine thread; the record is handed to the main thread, its
// picture decoded on the picture workers (platform::UIImageDecodeQueue, through the decoded-picture cache), and
// the loader alone changes its fields and calls its delegate on the main thread. A delivery that follows
// replaces the wait for the picture before it. Made with make() on the main thread; it stays alive while a
// request is out, and while a picture is being decoded only as long as its owner holds it (a loader dropped
// meanwhile drops its decode).
class AsyncImage : public IconReceiver, public ImageReceiver, public std::enable_shared_from_this<AsyncImage> {
public:
    enum Status : int32_t { kLoading = 0, kFollowUp = 1, kLoaded = 2, kFailed = 3 };
    static constexpr const char* kErrorDomain = "AsyncImage";
    enum ErrorCode : long { kNoImage = 3 };

    using Requester = std::function<void(uint32_t resourceId, const ZDRIdentPtr& key,
                                         const std::shared_ptr<AsyncImage>& receiver)>;

    // Starts loading at once unless the id is 0; through the resource access given, or, when none, where the
    // aggregates' loads go (AggregateLoads: the application's resource access, asked at each load).
    static std::shared_ptr<AsyncImage> make(const std::weak_ptr<AsyncImageDelegate>& delegate, uint32_t resourceId,
                                            uint32_t imageId, ZDRIdentArgs args,
                                            std::shared_ptr<ResourceAccess> resourceAccess = nullptr);
    static std::shared_ptr<AsyncImage> make(const std::weak_ptr<AsyncImageDelegate>& delegate, uint32_t resourceId,
                                            uint32_t imageId, ZDRIdentArgs args, Requester requester);

    std::shared_ptr<AsyncImageDelegate> delegate() const { return delegate_.lock(); }
    // Another listener from now on (a grid row cell takes over the loaders it shows). Main thread.
    void setDelegate(const std::weak_ptr<AsyncImageDelegate>& delegate) { delegate_ = delegate; }
    uint32_t resourceId() const { return resourceId_; }
    uint32_t imageId() const { return imageId_; }
    // Only stores the id.
    void setImageId(uint32_t id) { imageId_ = id; }
    // Stores the id and loads again.
    void setId(uint32_t id);
    const platform::UIImagePtr& image() const { return image_; }
    void setImage(platform::UIImagePtr image) { image_ = std::move(image); }
    int32_t status() const { return status_; }
    // The status rule above; the delegate then hears didFinishLoading (unless the status was the stored one).
    void setStatus(int32_t status);
    const ZDRIdentArgs& args() const { return args_; }

    void loadImage();

    // Receivers (engine thread).
    void setIcon(const RecordPtr<RImage>& icon, uint32_t id, bool hasFollowUp) override { deliver(icon, id, hasFollowUp); }
    void loadIconError(const platform::ErrorPtr& error, uint32_t id) override { fail(error, id); }
    void setImage(const RecordPtr<RImage>& image, uint32_t id, bool hasFollowUp) override { deliver(image, id, hasFollowUp); }
    void loadImageError(const platform::ErrorPtr& error, uint32_t id) override { fail(error, id); }

private:
    AsyncImage(const std::weak_ptr<AsyncImageDelegate>& delegate, uint32_t resourceId, uint32_t imageId,
               ZDRIdentArgs args, Requester requester);
    void deliver(const RecordPtr<RImage>& record, uint32_t id, bool hasFollowUp);
    // Main thread: asks the picture workers for the record's picture, and shows it when it is decoded.
    void decodeOnMain(const RecordPtr<RImage>& record, uint32_t id, bool hasFollowUp);
    void showDecoded(const platform::UIImagePtr& picture, uint32_t id, bool hasFollowUp);
    void fail(const platform::ErrorPtr& error, uint32_t id);
    void failOnMain(const platform::ErrorPtr& error, uint32_t id);

    std::weak_ptr<AsyncImageDelegate> delegate_;
    uint32_t resourceId_;
    uint32_t imageId_;
    platform::UIImagePtr image_;
    int32_t status_ = kLoading;
    ZDRIdentArgs args_;
    Requester requester_;
    double scale_ = 1;  // the main screen's, taken when loading starts; pictures are decoded for it
    platform::CGSize bounds_;  // decodeBounds(resourceId_), taken with the scale
    platform::UIImageDecodeQueue::TicketPtr decodeTicket_;  // the picture being decoded, main thread
};

// The largest a picture of the resource is decoded: an icon (18) at most kLargestIconPoints square (no screen
// shows one larger), an image (7) at most twice the screen's size (the image viewer zooms it twice), so that a
// server's 4096 × 4096 icon costs a phone one megabyte, not 64. Main thread.
inline constexpr double kLargestIconPoints = 256;
platform::CGSize decodeBounds(uint32_t resourceId);
