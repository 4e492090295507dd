/*
 * Runs ZDRURLConnection against a raw HTTP server inside the test process, and ZDRNetworkActivity
 * against a clock that the test moves by hand. A connection test usually gives the server a
 * handler, makes the connection with a Recorder as its delegate and waits for the recorder's done
 * event, which success and failure both signal. The results are read after that wait, because the
 * callbacks write them on the connection's thread. Flags and strings that a handler captures by
 * reference are declared before the server, so they outlive it.
 */
#include <gtest/gtest.h>
#include <map>
#include <atomic>
#include <thread>
#include "foundation/ZDRMultipartPostRequest.h"
#include "foundation/ZDRNetworkActivity.h"
#include "foundation/ZDRThread.h"
#include "foundation/ZDRURLConnection.h"
#include "platform/Log.h"
#include "support/RawHttpServer.h"

using namespace std::chrono_literals;

namespace {
using LocalServer = testsupport::RawHttpServer;

// Records what the connection tells it; every callback must come on the connection's thread.
struct Recorder : ZDRURLConnectionDelegate {
    // Held only while received bytes are appended. The other plain fields are written before done
    // is signalled and read after the wait.
    std::mutex mutex;
    std::string body;
    std::vector<size_t> chunks;
    platform::ErrorPtr error;
    bool finished = false;
    bool offThread = false;
    // Atomic because the cancel test reads it without a done event to order the read after the
    // callbacks.
    std::atomic<int> callbacks{0};
    ZDROneTimeEvent done;
    void check(ZDRURLConnection& c) {
        ++callbacks;
        if (!c.thread()->isCurrent()) offThread = true;
    }
    void didReceiveResponse(ZDRURLConnection& c, const platform::HttpResponse& r) override {
        check(c);
        // The recorder itself puts status and length on the connection, and httpStatus() and
        // payloadLength() are checked against these. A negative length becomes 0; cast directly,
        // -1 would turn into 4294967295.
        c.setHttpStatus(uint32_t(r.status));
        c.setPayloadLength(uint32_t(std::max<int64_t>(0, r.expectedContentLength())));
    }
    void didReceiveData(ZDRURLConnection& c, const uint8_t* bytes, size_t length) override {
        check(c);
        std::lock_guard lock(mutex);
        body.append(reinterpret_cast<const char*>(bytes), length);
        chunks.push_back(length);
        // Needs a connection made with a std::string buffer; the one test that passes none gets no
        // data.
        c.bufferAs<std::string>()->append(reinterpret_cast<const char*>(bytes), length);
    }
    void didFinishLoading(ZDRURLConnection& c) override {
        check(c);
        // Set before the signal, so a test woken by done sees it.
        finished = true;
        done.signalEvent();
    }
    void didFailWithError(ZDRURLConnection& c, const platform::ErrorPtr& e) override {
        check(c);
        error = e;
        done.signalEvent();
    }
};

// The 5 s limit lies below the tests' 10 s wait, so a stuck transfer shows up as a reported error
// and not as a wait that ran out.
platform::HttpRequest get(const std::string& url) {
    platform::HttpRequest r;
    r.url = url;
    r.timeout = 5s;
    return r;
}
}  // namespace

TEST(ZDRURLConnection, DeliversStatusAndBodyOnItsThread) {
    LocalServer local([](int fd, const LocalServer::Request& r) {
        if (r.path == "/ok")
            LocalServer::respond(fd, 200, "hello");
        else
            LocalServer::respond(fd, 404, "no such thing");
    });
    auto thread = ZDRThread::threadWithName("http_test_conn");
    struct Case {
        const char* path;
        uint32_t status;
        const char* body;
    } cases[] = {{"/ok", 200, "hello"}, {"/missing", 404, "no such thing"}};
    for (const auto& c : cases) {
        // A new recorder for each case: done fires once, and body and flags would carry over.
        auto recorder = std::make_shared<Recorder>();
        auto buffer = std::make_shared<std::string>();
        auto context = std::make_shared<int>(7);
        auto connection = ZDRURLConnection::make(get(local.url(c.path)), thread, buffer, context, recorder);
        ASSERT_TRUE(recorder->done.awaitEvent(10s));
        // A 404 is a finished load as well: the status tells it apart, not an error.
        EXPECT_TRUE(recorder->finished) << c.path;
        EXPECT_EQ(connection->httpStatus(), c.status);
        EXPECT_EQ(connection->payloadLength(), std::string(c.body).size());
        EXPECT_EQ(*buffer, c.body);
        EXPECT_EQ(*connection->contextAs<int>(), 7);
        EXPECT_FALSE(recorder->offThread);
    }
}

TEST(ZDRURLConnection, StreamsChunkedBodiesAndPostsForms) {
    std::mutex seenMutex;
    std::string seenBody;
    LocalServer local([&](int fd, const LocalServer::Request& r) {
        if (r.path == "/chunked") {
            LocalServer::send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            for (int i = 0; i < 3; ++i) {
                // 3e8 is hexadecimal for 1000, the size of the data that follows; the rounds send
                // a, b and c. The chunk of size 0 after the loop ends the body.
                LocalServer::send(fd, "3e8\r\n" + std::string(1000, char('a' + i)) + "\r\n");
                std::this_thread::sleep_for(2ms);
            }
            LocalServer::send(fd, "0\r\n\r\n");
        } else {
            std::lock_guard lock(seenMutex);
            seenBody = r.body;
            // Echoes method and content type, so the client can check the request headers by
            // reading the response body.
            LocalServer::respond(fd, 200, r.method + " " + r.headers.at("content-type"));
        }
    });
    auto thread = ZDRThread::threadWithName("http_test_conn");

    auto recorder = std::make_shared<Recorder>();
    auto connection = ZDRURLConnection::make(get(local.url("/chunked")), thread, std::make_shared<std::string>(),
                                             nullptr, recorder);
    ASSERT_TRUE(recorder->done.awaitEvent(10s));
    EXPECT_TRUE(recorder->finished);
    // The exact text shows that the chunk sizes and line ends were stripped and the order kept.
    EXPECT_EQ(recorder->body, std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));

    auto form = ZDRMultipartPostRequest::makeWithURL(local.url("/form"), 5);
    // The umlaut and the ampersand must arrive as they are, neither percent-encoded nor escaped.
    form->appendStringParam("name", "Zürich & more");
    form->appendDataParam("blob", {1, 2, 3});
    auto poster = std::make_shared<Recorder>();
    auto post = ZDRURLConnection::make(form->request(), thread, std::make_shared<std::string>(), nullptr, poster);
    ASSERT_TRUE(poster->done.awaitEvent(10s));
    EXPECT_EQ(post->httpStatus(), 200u);
    EXPECT_EQ(poster->body, "POST multipart/form-data; charset=utf-8; boundary=0xKhTmLbOuNdArY");
    std::lock_guard lock(seenMutex);
    EXPECT_NE(seenBody.find("name=\"name\"\r\n\r\nZürich & more\r\n--0xKhTmLbOuNdArY\r\n"), std::string::npos);
    // The tail is 26 bytes: 3 of data, 2 for the line end, 2 dashes, 15 of boundary, 2 closing
    // dashes and 2 for the last line end.
    EXPECT_EQ(seenBody.substr(seenBody.size() - 26), "\x01\x02\x03\r\n--0xKhTmLbOuNdArY--\r\n");
}

TEST(ZDRURLConnection, ReportsServersThatFailOrCloseEarly) {
    LocalServer local([](int fd, const LocalServer::Request&) {
        // Promises 100000 bytes and hangs up after 1000.
        LocalServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'x'));
    });
    auto thread = ZDRThread::threadWithName("http_test_conn");
    auto recorder = std::make_shared<Recorder>();
    auto connection =
        ZDRURLConnection::make(get(local.url("/early")), thread, std::make_shared<std::string>(), nullptr, recorder);
    ASSERT_TRUE(recorder->done.awaitEvent(10s));
    // The 1000 bytes that did arrive must not pass for a complete load.
    EXPECT_FALSE(recorder->finished);
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->domain(), platform::kHttpErrorDomain);

    // Nobody listening on the port any more.
    std::string gone = local.url("/ok");
    // The URL was taken while the server ran, so it still names the port that closes here.
    local.stop();
    auto refused = std::make_shared<Recorder>();
    auto c2 = ZDRURLConnection::make(get(gone), thread, std::make_shared<std::string>(), nullptr, refused);
    ASSERT_TRUE(refused->done.awaitEvent(10s));
    ASSERT_TRUE(refused->error);
}

TEST(ZDRURLConnection, CancelSilencesTheDelegateAndStoppedThreadFails) {
    std::atomic<bool> release{false};
    std::atomic<bool> entered{false};
    LocalServer local([&](int fd, const LocalServer::Request&) {
        entered = true;
        while (!release) std::this_thread::sleep_for(1ms);
        LocalServer::respond(fd, 200, "late");
    });
    auto thread = ZDRThread::threadWithName("http_test_conn");
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> weakRecorder = recorder;
    auto connection =
        ZDRURLConnection::make(get(local.url("/slow")), thread, std::make_shared<std::string>(), nullptr, recorder);
    while (!entered) std::this_thread::sleep_for(1ms);
    // Cancelled after the handler was entered and before it may answer, so the transfer is certain
    // to be under way with no response delivered.
    connection->cancel();
    release = true;
    // The transfer ends on the thread; the delegate hears nothing and is let go.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return connection->isDone(); }, 10s));
    // An empty job sent through the connection's thread before the count is read, so a callback
    // queued ahead of it would be counted.
    thread->performOnTarget([] {}, 0, true);
    EXPECT_EQ(recorder->callbacks, 0);
    // Drops the test's own reference. The connection is still held here, so the expired pointer
    // proves that it kept none.
    recorder.reset();
    EXPECT_TRUE(weakRecorder.expired());

    // A connection whose thread has stopped fails at once instead of waiting for ever.
    auto stopped = ZDRThread::threadWithName("http_stopped");
    stopped->quit();
    auto failing = std::make_shared<Recorder>();
    auto c2 = ZDRURLConnection::make(get(local.url("/slow")), stopped, nullptr, nullptr, failing);
    // Checked without waiting for done: the delegate must have heard of the failure by the time
    // make() returns.
    ASSERT_TRUE(failing->error);
    EXPECT_EQ(failing->error->code(), long(platform::HttpErrorCode::NoDelivery));
}

TEST(ZDRNetworkActivity, IndicatorFollowsTheCountWithOneSecondGrace) {
    ASSERT_TRUE(platform::RunLoop::isMainThread());
    auto clock = std::make_shared<platform::ManualClock>();
    auto main = platform::RunLoop::main();
    main->setClock(clock);
    std::vector<bool> shown;
    ZDRNetworkActivity::setIndicatorHandler([&](bool on) { shown.push_back(on); });
    // Several passes, so that work queued by one pass can run in the next.
    auto pump = [&] {
        for (int i = 0; i < 3; ++i) main->runPending();
    };
    ZDRNetworkActivity::reset();
    pump();
    // Forgets whatever the reset reported, so the list starts with the first activity below.
    shown.clear();

    ZDRNetworkActivity::startActivity();
    std::thread([] { ZDRNetworkActivity::startActivity(); }).join();
    pump();
    // Two starts, one from another thread, give a single true: the handler hears changes of the
    // indicator, not of the count.
    EXPECT_EQ(shown, (std::vector<bool>{true}));
    ZDRNetworkActivity::endActivity();
    // Two seconds pass with the count at 1; the grace period begins only when it reaches 0.
    clock->advanceSeconds(2);
    pump();
    EXPECT_TRUE(ZDRNetworkActivity::indicatorVisible());  // one still runs
    std::thread([] { ZDRNetworkActivity::endActivity(); }).join();
    pump();
    clock->advanceSeconds(0.5);
    pump();
    ZDRNetworkActivity::startActivity();  // within the second: stays on
    // 0.5 s and 0.6 s make 1.1 s since the count fell to 0. The hiding due at 1 s must not happen,
    // as a new activity began before it.
    clock->advanceSeconds(0.6);
    pump();
    EXPECT_EQ(shown, (std::vector<bool>{true}));
    ZDRNetworkActivity::endActivity();
    pump();
    clock->advanceSeconds(0.99);
    pump();
    EXPECT_TRUE(ZDRNetworkActivity::indicatorVisible());
    // 0.99 s and 0.02 s make 1.01 s, just past the grace period.
    clock->advanceSeconds(0.02);
    pump();
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    ZDRNetworkActivity::endActivity();  // unmatched: the count stays at 0
    EXPECT_EQ(ZDRNetworkActivity::count(), 0);

    // The handler refers to the local list, so it goes first. The main run loop outlives the test
    // and must not keep its delayed work or the manual clock.
    ZDRNetworkActivity::setIndicatorHandler(nullptr);
    main->cancelDelayed();
    main->setClock(nullptr);
}

TEST(ZDRURLConnection, IdleServerEndsInATimeOut) {
    std::atomic<bool> release{false};
    LocalServer local([&](int fd, const LocalServer::Request&) {
        LocalServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
        while (!release) std::this_thread::sleep_for(1ms);  // then nothing more moves
    });
    auto thread = ZDRThread::threadWithName("http_test_conn");
    auto recorder = std::make_shared<Recorder>();
    auto request = get(local.url("/stall"));
    request.timeout = 150ms;  // the idle limit is a setting of the request
    auto connection = ZDRURLConnection::make(request, thread, std::make_shared<std::string>(), nullptr, recorder);
    // Kept in a variable because a failed ASSERT leaves the test at once, and the handler would
    // then loop on release for ever.
    bool ended = recorder->done.awaitEvent(10s);
    release = true;
    ASSERT_TRUE(ended);
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), long(platform::HttpErrorCode::TimedOut));
    // The three bytes sent before the stall are delivered even though the load fails.
    EXPECT_EQ(recorder->body, "abc");
    EXPECT_FALSE(recorder->offThread);
}
