/*
 * Runs one HTTP transfer on a given thread and forwards its events to a delegate. start() posts
 * run(), which builds four handlers and opens the platform connection; each handler asks
 * liveDelegate() whom to call, and the finish and failure handlers then call ended(). cancel() may
 * come at any point, so the flags, the delegate and the platform connection are shared under
 * mutex_, which is released before the delegate is called.
 */
#include "foundation/ZDRURLConnection.h"
#include "foundation/ZDRThread.h"
#include "platform/Exception.h"
#include "platform/Mutex.h"

std::shared_ptr<ZDRURLConnection> ZDRURLConnection::make(platform::HttpRequest request, std::shared_ptr<ZDRThread> thread,
                                                         std::shared_ptr<void> buffer, std::shared_ptr<void> context,
                                                         std::shared_ptr<ZDRURLConnectionDelegate> delegate,
                                                         bool startImmediately) {
    if (!thread) throw platform::Exception(platform::kInvalidArgumentException, "ZDRURLConnection needs a thread");
    std::shared_ptr<ZDRURLConnection> connection(new ZDRURLConnection(
        std::move(request), std::move(thread), std::move(buffer), std::move(context), std::move(delegate)));
    // start() uses shared_from_this(), which works only once a shared_ptr owns the object, so it
    // is called here and not in the constructor.
    if (startImmediately) connection->start();
    return connection;
}

ZDRURLConnection::ZDRURLConnection(platform::HttpRequest request, std::shared_ptr<ZDRThread> thread,
                                   std::shared_ptr<void> buffer, std::shared_ptr<void> context,
                                   std::shared_ptr<ZDRURLConnectionDelegate> delegate)
    : request_(std::move(request)),
      thread_(std::move(thread)),
      buffer_(std::move(buffer)),
      context_(std::move(context)),
      delegate_(std::move(delegate)) {}

ZDRURLConnection::~ZDRURLConnection() {
    // No lock is needed to read connection_ here: the destructor runs only when no shared owner is
    // left.
    if (connection_) connection_->cancel();
}

bool ZDRURLConnection::isStarted() const {
    platform::MutexLock lock(mutex_);
    return started_;
}

bool ZDRURLConnection::isDone() const {
    platform::MutexLock lock(mutex_);
    return done_;
}

void ZDRURLConnection::start() {
    {
        platform::MutexLock lock(mutex_);
        if (started_ || cancelled_) return;
        started_ = true;
        // Set before run() is posted. Were it set afterwards, a quick transfer could reach ended()
        // first, and the self-reference stored later would never be dropped.
        selfWhileLoading_ = shared_from_this();
    }
    if (!thread_->performOnTarget([self = shared_from_this()] { self->run(); })) {
        // The thread has stopped: nothing will ever load. Tell the delegate as a transfer would.
        auto delegate = liveDelegate();
        // The delegate was fetched first because ended() empties delegate_.
        ended();
        if (delegate)
            delegate->didFailWithError(*this, platform::makeError(platform::kHttpErrorDomain,
                                                                  long(platform::HttpErrorCode::NoDelivery),
                                                                  "the connection's thread has stopped"));
    }
}

std::shared_ptr<ZDRURLConnectionDelegate> ZDRURLConnection::liveDelegate() const {
    platform::MutexLock lock(mutex_);
    // The returned copy keeps the delegate alive during a callback even if ended() drops delegate_
    // on another thread meanwhile.
    return cancelled_ ? nullptr : delegate_;
}

void ZDRURLConnection::ended() {
    // These locals are declared outside the locked block so that they die after the unlock;
    // destroying the last reference inside it would destroy mutex_ while it is held. A second call
    // swaps empty pointers and changes nothing.
    std::shared_ptr<ZDRURLConnectionDelegate> delegate;
    std::shared_ptr<ZDRURLConnection> self;
    {
        platform::MutexLock lock(mutex_);
        done_ = true;
        delegate.swap(delegate_);
        self.swap(selfWhileLoading_);
    }
    // Released here, outside the lock; `self` may have been the last reference.
}

void ZDRURLConnection::run() {
    {
        platform::MutexLock lock(mutex_);
        if (cancelled_ || done_) return;
    }
    // The handlers hold weak references and so do not prolong the object's life; selfWhileLoading_
    // does that until ended().
    std::weak_ptr<ZDRURLConnection> weak = weak_from_this();
    platform::HttpHandlers handlers;
    handlers.response = [weak](const platform::HttpResponse& response) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->liveDelegate()) delegate->didReceiveResponse(*self, response);
    };
    handlers.data = [weak](const uint8_t* bytes, size_t length) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->liveDelegate()) delegate->didReceiveData(*self, bytes, length);
    };
    handlers.finish = [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto delegate = self->liveDelegate();
        if (delegate) delegate->didFinishLoading(*self);
        self->ended();
    };
    handlers.failure = [weak](const platform::ErrorPtr& error) {
        auto self = weak.lock();
        if (!self) return;
        auto delegate = self->liveDelegate();
        if (delegate) delegate->didFailWithError(*self, error);
        self->ended();
    };
    auto connection = platform::HttpConnection::start(request_, std::move(handlers), thread_->runLoop(), limits_);
    bool cancelledMeanwhile;
    {
        // A cancel() that arrives before this block finds connection_ empty, so it calls ended()
        // itself but has no transfer to stop. Reading cancelled_ in the same locked step that
        // stores connection_ catches that case, and the new transfer is cancelled below.
        platform::MutexLock lock(mutex_);
        connection_ = connection;
        cancelledMeanwhile = cancelled_;
    }
    if (cancelledMeanwhile) connection->cancel();
}

void ZDRURLConnection::cancel() {
    std::shared_ptr<platform::HttpConnection> connection;
    bool neverRan;
    {
        platform::MutexLock lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        // Copied so that the platform connection is cancelled after the unlock, since the failure
        // handler takes mutex_ itself.
        connection = connection_;
        neverRan = !connection_;
    }
    if (connection) connection->cancel();  // its failure (Cancelled) ends the connection on the thread
    // Not yet running: run() will see the cancel and do nothing, so end here.
    if (neverRan) ended();
}
