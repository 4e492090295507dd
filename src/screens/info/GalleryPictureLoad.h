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

private:
    GalleryPictureLoad() = default;
    void fetch(const std::string& url, bool last);
    void failed(bool last);

    std::string fallback_;
    platform::CGSize bounds_;
    Limits limits_{};
    Callback callback_;
    std::shared_ptr<platform::HttpConnection> connection_;
    bool done_ = false;
};
