/*
 * Fetches one picture over HTTP, decodes it on the reader thread and gives it to the callback on
 * the main loop. A failed first attempt leads to a second with the fallback address; the `last`
 * flag, passed along through the handlers, tells the two apart. The handlers and posted tasks hold
 * the load only weakly, so it lives as long as its owner keeps it, and done_ stops a late answer
 * from reaching the callback.
 */
#include "screens/info/GalleryPictureLoad.h"
#include <atomic>
#include "platform/HttpClient.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "screens/info/InfoReaderThread.h"

using namespace platform;

namespace {
// Raised once in start and lowered once for each load: by end(), or by the destructor when end()
// never ran.
std::atomic<size_t> loadsUnderWay{0};
bool isWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }
}  // namespace

std::shared_ptr<GalleryPictureLoad> GalleryPictureLoad::start(std::string url, std::string fallback, CGSize bounds,
                                                              Limits limits, Callback callback) {
    SC_ASSERT_MAIN_THREAD();
    std::shared_ptr<GalleryPictureLoad> load(new GalleryPictureLoad);
    load->fallback_ = std::move(fallback);
    load->bounds_ = bounds;
    load->limits_ = limits;
    load->callback_ = std::move(callback);
    ++loadsUnderWay;
    load->fetch(url, false);
    return load;
}

GalleryPictureLoad::~GalleryPictureLoad() {
    if (connection_) connection_->cancel();
    if (!done_) --loadsUnderWay;
}

size_t GalleryPictureLoad::underWay() { return loadsUnderWay.load(); }

void GalleryPictureLoad::end() {
    if (done_) return;
    done_ = true;
    --loadsUnderWay;
}

void GalleryPictureLoad::cancel() {
    SC_ASSERT_MAIN_THREAD();
    // Ended before the connection is cancelled, so that anything the connection still reports
    // finds done_ set and is ignored.
    end();
    callback_ = nullptr;
    if (connection_) connection_->cancel();
    connection_.reset();
}

void GalleryPictureLoad::failed(bool last) {
    if (done_) return;
    if (!last && isWebAddress(fallback_)) {
        fetch(fallback_, true);
        return;
    }
    end();
    // Moved into a local first: the callback may drop the last reference to the load, and the
    // function must outlive its own call.
    if (auto callback = std::move(callback_)) callback(nullptr);
}

void GalleryPictureLoad::fetch(const std::string& url, bool last) {
    // Reported through the main loop instead of at once, so that start has returned the load
    // before the callback can run.
    if (!isWebAddress(url)) {
        MainLoop::post(weak_from_this(), [last](GalleryPictureLoad& self) { self.failed(last); });
        return;
    }
    HttpRequest request;
    request.url = url;
    request.deadline = limits_.deadline;
    HttpLimits limits;
    limits.maxBodyBytes = limits_.maxBytes;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    auto status = std::make_shared<int>(0);
    std::weak_ptr<GalleryPictureLoad> weak = weak_from_this();
    HttpHandlers handlers;
    handlers.response = [status](const HttpResponse& response) { *status = response.status; };
    handlers.data = [bytes](const uint8_t* data, size_t size) { bytes->insert(bytes->end(), data, data + size); };
    handlers.finish = [weak, bytes, status, last] {
        auto self = weak.lock();
        if (!self || self->done_) return;
        self->connection_.reset();
        if (*status != 200) {
            self->failed(last);
            return;
        }
        // Copied while still on the main thread; the reader thread gets the copy and never touches
        // the load itself.
        const CGSize bounds = self->bounds_;
        // Scale 1: the bounds are pixels, and the grid and the browser fit the picture to their views.
        inforeader::run([weak, bytes, bounds, last] {
            auto image = UIImage::imageWithData(*bytes, 1, bounds);
            MainLoop::post(weak, [image, last](GalleryPictureLoad& load) {
                if (load.done_) return;
                if (!image) {
                    load.failed(last);
                    return;
                }
                load.end();
                if (auto callback = std::move(load.callback_)) callback(image);
            });
        });
    };
    handlers.failure = [weak, last](const ErrorPtr& error) {
        auto self = weak.lock();
        // A cancelled connection is not a failed attempt and must not start the fallback.
        if (!self || (error && error->code() == long(HttpErrorCode::Cancelled))) return;
        self->connection_.reset();
        self->failed(last);
    };
    connection_ = HttpConnection::start(std::move(request), std::move(handlers), RunLoop::main(), limits);
}
