#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "platform/Clock.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIImage.h"

namespace platform {
class HttpConnection;
}

// One picture of the gallery: read from its address (the local resource server's), else from the fallback
// address (the picture's own, web addresses only), each answer bounded in bytes and in time, and decoded on the
// information screens' reader thread at most `bounds` pixels large. The callback hears the picture, or none
// when neither address gave one, once, on the main loop, unless the load was cancelled or dropped first.
// Main thread.
//
// underWay() counts the loads that have neither given their picture (or none) nor been cancelled or dropped: what
// the grid and the photo browser still wait for. A picture of the screen taken while it is above zero shows grey
// places instead of pictures.
class GalleryPictureLoad : public std::enable_shared_from_this<GalleryPictureLoad> {
public:
    using Callback = std::function<void(const platform::UIImagePtr&)>;
    struct Limits {
        uint64_t maxBytes;
        platform::Clock::Duration deadline;
    };
    static std::shared_ptr<GalleryPictureLoad> start(std::string url, std::string fallback, platform::CGSize bounds,
                                                     Limits limits, Callback callback);
    ~GalleryPictureLoad();
    void cancel();
    static size_t underWay();

private:
    GalleryPictureLoad() = default;
    void fetch(const std::string& url, bool last);
    void failed(bool last);
    // Ends the load (once): no callback after this, and it no longer counts as under way.
    void end();

    std::string fallback_;
    platform::CGSize bounds_;
    Limits limits_{};
    Callback callback_;
    std::shared_ptr<platform::HttpConnection> connection_;
    bool done_ = false;
};
