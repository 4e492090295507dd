#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include "platform/Mutex.h"
#include "platform/HttpClient.h"

class ZDRThread;
class ZDRURLConnection;

// What a connection tells its delegate, always on the connection's ZDRThread.
class ZDRURLConnectionDelegate {
public:
    virtual ~ZDRURLConnectionDelegate() = default;
    virtual void didReceiveResponse(ZDRURLConnection&, const platform::HttpResponse&) {}
    virtual void didReceiveData(ZDRURLConnection&, const uint8_t* /*bytes*/, size_t /*length*/) {}
    virtual void didFinishLoading(ZDRURLConnection&) {}
    virtual void didFailWithError(ZDRURLConnection&, const platform::ErrorPtr&) {}
};

// An HTTP request loaded on a given ZDRThread: every callback reaches the delegate on that thread's loop. It
// carries a buffer and a context for the delegate (found again through the connection each callback carries)
// and the HTTP status and body length the delegate records, readable from any thread.
//
// While loading, the connection keeps itself alive; it lets go of itself and of its delegate after the last
// callback, so a delegate that holds its connection makes no lasting cycle. After cancel() the delegate hears
// nothing more.
class ZDRURLConnection : public std::enable_shared_from_this<ZDRURLConnection> {
public:
    static std::shared_ptr<ZDRURLConnection> make(platform::HttpRequest request, std::shared_ptr<ZDRThread> thread,
                                                  std::shared_ptr<void> buffer, std::shared_ptr<void> context,
                                                  std::shared_ptr<ZDRURLConnectionDelegate> delegate,
                                                  bool startImmediately = true);
    ~ZDRURLConnection();

    // Posts the start of the transfer to the thread, without waiting; later calls change nothing.
    void start();
    // From any thread: stops the transfer; no delegate callback follows.
    void cancel();

    const platform::HttpRequest& request() const { return request_; }
    const std::shared_ptr<ZDRThread>& thread() const { return thread_; }
    const std::shared_ptr<void>& buffer() const { return buffer_; }
    const std::shared_ptr<void>& context() const { return context_; }
    template <class T>
    std::shared_ptr<T> bufferAs() const { return std::static_pointer_cast<T>(buffer_); }
    template <class T>
    std::shared_ptr<T> contextAs() const { return std::static_pointer_cast<T>(context_); }

    uint32_t httpStatus() const { return httpStatus_.load(); }
    void setHttpStatus(uint32_t status) { httpStatus_.store(status); }
    uint32_t payloadLength() const { return payloadLength_.load(); }
    void setPayloadLength(uint32_t length) { payloadLength_.store(length); }

    bool isStarted() const;
    // True once the transfer has ended (finished, failed or cancelled) on the thread.
    bool isDone() const;

    // Limits of the transfer (tests, large downloads); set before start.
    void setLimits(const platform::HttpLimits& limits) { limits_ = limits; }
    const platform::HttpLimits& limits() const { return limits_; }

private:
    ZDRURLConnection(platform::HttpRequest request, std::shared_ptr<ZDRThread> thread, std::shared_ptr<void> buffer,
                     std::shared_ptr<void> context, std::shared_ptr<ZDRURLConnectionDelegate> delegate);
    void run();
    std::shared_ptr<ZDRURLConnectionDelegate> liveDelegate() const;
    void ended();

    const platform::HttpRequest request_;
    const std::shared_ptr<ZDRThread> thread_;
    const std::shared_ptr<void> buffer_;
    const std::shared_ptr<void> context_;
    platform::HttpLimits limits_;
    std::atomic<uint32_t> httpStatus_{0};
    std::atomic<uint32_t> payloadLength_{0};

    mutable platform::Mutex mutex_;
    std::shared_ptr<ZDRURLConnectionDelegate> delegate_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<platform::HttpConnection> connection_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<ZDRURLConnection> selfWhileLoading_ SC_GUARDED_BY(mutex_);
    bool started_ SC_GUARDED_BY(mutex_) = false;
    bool cancelled_ SC_GUARDED_BY(mutex_) = false;
    bool done_ SC_GUARDED_BY(mutex_) = false;
};
