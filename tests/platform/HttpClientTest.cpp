/*
 * Exercises the HTTP client against local servers, one of plain sockets that can misbehave on
 * request and one speaking TLS with a certificate nobody vouches for. A typical test builds a
 * request, hands it to fetch, and reads the Outcome that the recording handlers filled in. Those
 * handlers run on the main run loop, so they fire while fetch drives that loop from the test's own
 * thread. The server's handlers run apart from the test, so the two sides meet through atomics or
 * a mutex. Servers are declared before the fetches that use them, and stalled routes wait for a
 * flag that the test or the server's destructor sets.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include "platform/HttpClient.h"
#include "platform/RunLoop.h"
#include "platform/Thread.h"
#include "support/RawHttpServer.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Builds 2 MiB of letters whose order can be checked. The i * 7 term alone would repeat every 26
// bytes; i / 1000 shifts the pattern each thousand, so a swapped or lost piece shows. Byte 0 is
// 'a', byte 1 is 'h', and byte 1000 is (7000 + 1) % 26 = 7, again 'h', where the unshifted pattern
// would give 'g'.
std::string bigBody() {
    std::string body(2 << 20, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + (i * 7 + i / 1000) % 26);
    return body;
}

// The routes of the tests on the raw-socket test server, each misbehaving as a test needs (hang up early,
// stall, stream on a signal).
class TestServer {
public:
    // Lets the stalled routes go on. Once true it stays true, so a test that sets it must not
    // count on a later stall from the same server.
    std::atomic<bool> release{false};
    // Set when a /slow request has reached its route, which tells a test that the exchange is
    // under way and not still connecting.
    std::atomic<bool> slowEntered{false};

    // Stalled routes are let go before the server waits for them.
    ~TestServer() { release = true; }
    std::string url(const std::string& path) const { return server_.url(path); }

private:
    using Request = testsupport::RawHttpServer::Request;
    static void send(int fd, const std::string& bytes) { testsupport::RawHttpServer::send(fd, bytes); }
    // Whatever is passed in extraHeaders must end each line with its own CRLF, as the callers here
    // do.
    static void respond(int fd, int status, const std::string& body, const std::string& extraHeaders = {}) {
        testsupport::RawHttpServer::respond(fd, status, body, "text/plain", extraHeaders);
    }
    static std::string chunk(const std::string& text) { return testsupport::RawHttpServer::chunk(text); }
    // Polls every 2 ms and holds up the calling route until release is set; there is no time limit
    // of its own.
    void waitForRelease() {
        while (!release) std::this_thread::sleep_for(2ms);
    }

    // Picks the behaviour by the exact path, except for /status/, which is a prefix. The body of a
    // request matters to /echo alone, and an unknown path gets a 404.
    void route(int fd, const Request& r) {
        const std::string& p = r.path;
        if (p.starts_with("/status/")) {
            // The prefix is 8 characters long, so "/status/404" leaves "404". The rest must be a
            // number, since stoi throws otherwise.
            respond(fd, std::stoi(p.substr(8)), "status body");
        } else if (p == "/hello") {
            respond(fd, 200, "hello world", "X-Reply: yes\r\n");
        } else if (p == "/echo") {
            // Looked up in lower case, although the test sends the header as X-Token. A missing
            // header gives an empty last part rather than an error.
            auto token = r.headers.find("x-token");
            respond(fd, 200, r.method + ":" + r.body + ":" + (token == r.headers.end() ? "" : token->second));
        } else if (p == "/redirect") {
            respond(fd, 302, "", "Location: /hello\r\n");
        } else if (p == "/loop") {
            respond(fd, 302, "", "Location: /loop\r\n");
        } else if (p == "/to-file") {
            respond(fd, 302, "", "Location: file:///etc/hostname\r\n");
        } else if (p == "/to-file-300") {
            respond(fd, 300, "", "Location: file:///etc/hostname\r\n");
        } else if (p == "/to-ftp") {
            // The scheme is in capitals to show that the client's check of it does not depend on
            // case.
            respond(fd, 307, "", "Location: FTP://127.0.0.1/sync\r\n");
        } else if (p == "/chunked") {
            // Written by hand because the reply must have no Content-Length. The five chunks carry
            // 8 bytes each, 40 in all, which is what takes it past the 20-byte limit in the
            // failure cases.
            std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            for (int i = 0; i < 5; ++i) reply += chunk("chunk-" + std::to_string(i) + ";");
            send(fd, reply + "0\r\n\r\n");
        } else if (p == "/early") {
            // Promises 100 bytes, sends 10 and hangs up.
            send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123456789");
        } else if (p == "/not-http") {
            // The length is given because the bytes hold a zero at the fourth place; built from
            // the literal alone, the string would stop after three.
            send(fd, std::string("\x15\x03\x01\x00\x02\x02\x46", 7));  // a TLS alert, as a TLS port answers plain text
        } else if (p == "/bad-status") {
            send(fd, "HTTP/1.1 abc Fine\r\nContent-Length: 0\r\n\r\n");
        } else if (p == "/bad-header") {
            send(fd, "HTTP/1.1 200 OK\r\nno header at all\r\nContent-Length: 0\r\n\r\n");
        } else if (p == "/slow") {
            // Raised before the wait, since a test that waits for it may itself be what ends the
            // stall.
            slowEntered = true;
            waitForRelease();
            respond(fd, 200, "late");
        } else if (p == "/stream") {
            // The first chunk goes out at once and the rest waits, so the client is in the middle
            // of a body when its data handler runs.
            send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + chunk("part;"));
            waitForRelease();
            send(fd, chunk("more;") + chunk("more;") + "0\r\n\r\n");
        } else if (p == "/drip") {
            // A byte now and then: never idle, never done.
            send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            // Runs for about 10 seconds at most (500 times 20 ms) and ends early on release, so
            // the server's destructor is not held up.
            for (int i = 0; i < 500 && !release; ++i) {
                std::this_thread::sleep_for(20ms);
                // One whole chunk of a single byte: size, CRLF, 'x', CRLF, six bytes. MSG_NOSIGNAL
                // turns a write to a client that has gone into an error instead of a SIGPIPE that
                // would end the test process.
                if (::send(fd, "1\r\nx\r\n", 6, MSG_NOSIGNAL) != 6) return;
            }
        } else if (p == "/big") {
            respond(fd, 200, bigBody());
        } else if (p == "/headers") {
            std::string headers;
            // Fifty lines of more than 100 bytes each make over 5000 bytes of header, well past
            // the 2000 that the failure case allows.
            for (int i = 0; i < 50; ++i) headers += "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'x') + "\r\n";
            respond(fd, 200, "ok", headers);
        } else {
            respond(fd, 404, "no such route");
        }
    }

    // Declared last, so it is destroyed first, while the flags its routes read still exist.
    testsupport::RawHttpServer server_{[this](int fd, const Request& r) { route(fd, r); }};
};

// What one exchange delivered. A correct exchange has terminals equal to 1, by either finish or
// failure, and dataAfterEnd false.
struct Outcome {
    std::optional<HttpResponse> response;
    std::string body;
    int chunks = 0;
    bool finished = false;
    ErrorPtr error;
    int terminals = 0;
    bool dataAfterEnd = false;
    // Noted when the response arrives, so it keeps its empty id if the exchange fails before that.
    std::thread::id deliveredOn;
};

// The handlers hold a reference to the Outcome, which must therefore outlive any delivery. Both
// finish and failure raise terminals, so a double ending shows up as 2 instead of overwriting the
// first.
HttpHandlers record(Outcome& o) {
    HttpHandlers h;
    h.response = [&o](const HttpResponse& r) {
        o.response = r;
        o.deliveredOn = std::this_thread::get_id();
    };
    h.data = [&o](const uint8_t* data, size_t size) {
        if (o.terminals) o.dataAfterEnd = true;
        o.body.append(reinterpret_cast<const char*>(data), size);
        ++o.chunks;
    };
    h.finish = [&o] {
        o.finished = true;
        ++o.terminals;
    };
    h.failure = [&o](const ErrorPtr& e) {
        o.error = e;
        ++o.terminals;
    };
    return h;
}

// Starts the request and runs the main loop on the calling thread until an ending is recorded. The
// extra runPending gives a wrong second ending or late data the chance to show before the count is
// checked.
Outcome fetch(HttpRequest request, HttpLimits limits = {}) {
    Outcome o;
    auto connection = HttpConnection::start(std::move(request), record(o), RunLoop::main(), limits);
    EXPECT_TRUE(RunLoop::runUntil([&] { return o.terminals > 0; }));
    RunLoop::main()->runPending();  // anything that would wrongly follow the end
    EXPECT_EQ(o.terminals, 1);
    EXPECT_TRUE(connection->isDone());
    return o;
}

HttpRequest get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return r;
}

// Gives 0 when no error was recorded, so a test can compare codes without first checking the
// pointer.
long codeOf(const Outcome& o) { return o.error ? o.error->code() : 0; }

// The port field stays zero, so bind lets the system choose a port, and getsockname reads which
// one it was. The socket never listens and is closed, leaving an address where a connection is
// refused.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace

TEST(HttpClientTest, DeliversStatusHeadersAndBodyOnTheChosenLoop) {
    TestServer server;
    auto o = fetch(get(server.url("/hello")));
    ASSERT_TRUE(o.finished);
    ASSERT_TRUE(o.response);
    EXPECT_EQ(o.response->status, 200);
    // The server wrote "X-Reply"; asking in lower case checks that header names are matched
    // without regard to case.
    EXPECT_EQ(o.response->header("x-reply"), "yes");
    EXPECT_EQ(o.response->header("Content-Type"), "text/plain");
    EXPECT_EQ(o.response->expectedContentLength(), 11);
    EXPECT_EQ(o.body, "hello world");
    // fetch runs the main loop on this thread, so the handlers must have run here too and not on a
    // thread of the client.
    EXPECT_EQ(o.deliveredOn, std::this_thread::get_id());
}

// A status of 4xx or 5xx is still a complete exchange: it ends with finish, and the body is
// delivered as usual.
TEST(HttpClientTest, ErrorStatusesAreResponsesNotFailures) {
    TestServer server;
    for (int status : {404, 500, 503}) {
        auto o = fetch(get(server.url("/status/" + std::to_string(status))));
        EXPECT_TRUE(o.finished) << status;
        ASSERT_TRUE(o.response);
        EXPECT_EQ(o.response->status, status);
        EXPECT_EQ(o.body, "status body");
    }
}

TEST(HttpClientTest, SendsMethodHeadersAndBody) {
    TestServer server;
    for (std::string method : {"POST", "PUT"}) {
        HttpRequest r = get(server.url("/echo"));
        r.method = method;
        r.headers = {{"X-Token", "t1"}, {"Content-Type", "application/octet-stream"}};
        std::string body = "payload";
        r.body.assign(body.begin(), body.end());
        auto o = fetch(r);
        // The route joins what it received with colons, so a POST must come back as
        // "POST:payload:t1"; one comparison covers method, body and header.
        EXPECT_EQ(o.body, method + ":payload:t1");
    }
}

TEST(HttpClientTest, ZeroTimeoutMeansNoIdleLimit) {
    TestServer server;
    HttpRequest r = get(server.url("/hello"));
    // Zero must switch the idle limit off, not make the request expire at once.
    r.timeout = Clock::Duration::zero();
    auto o = fetch(r);
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(o.body, "hello world");
}

TEST(HttpClientTest, FollowsRedirects) {
    TestServer server;
    auto o = fetch(get(server.url("/redirect")));
    ASSERT_TRUE(o.response);
    EXPECT_EQ(o.response->status, 200);
    // The response names the address that finally answered, not the one asked for.
    EXPECT_EQ(o.response->url, server.url("/hello"));
    EXPECT_EQ(o.body, "hello world");
}

TEST(HttpClientTest, ChunkedBodyArrivesWhole) {
    TestServer server;
    auto o = fetch(get(server.url("/chunked")));
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(o.body, "chunk-0;chunk-1;chunk-2;chunk-3;chunk-4;");
    // A chunked reply declares no length, which is reported as -1.
    EXPECT_EQ(o.response->expectedContentLength(), -1);
}

TEST(HttpClientTest, LargeBodyThroughASmallDeliveryWindowKeepsItsOrder) {
    TestServer server;
    HttpLimits limits;
    // The body is 64 times this window, so delivery has to stop and resume many times, which is
    // where order could be lost.
    limits.deliveryWindow = 32 * 1024;
    auto o = fetch(get(server.url("/big")), limits);
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(o.body.size(), size_t(2 << 20));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 2 MiB.
    EXPECT_TRUE(o.body == bigBody());
    EXPECT_GT(o.chunks, 1);
}

TEST(HttpClientTest, FailuresCarryAClearCode) {
    TestServer server;
    HttpLimits smallBody;
    smallBody.maxBodyBytes = 20;
    HttpLimits smallHeader;
    smallHeader.maxHeaderBytes = 2000;
    struct Case {
        std::string name, url;
        HttpLimits limits;
        Clock::Duration timeout;
        HttpErrorCode code;
        // Comes last with a default, so rows that test something else can leave it out and run
        // without a deadline.
        Clock::Duration deadline = Clock::Duration::zero();
    };
    const Case cases[] = {
        {"server closes early", server.url("/early"), {}, 10s, HttpErrorCode::ConnectionLost},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(freePort()) + "/", {}, 10s,
         HttpErrorCode::CannotConnect},
        {"time-out", server.url("/slow"), {}, 150ms, HttpErrorCode::TimedOut},
        {"deadline while bytes still drip in", server.url("/drip"), {}, 10s, HttpErrorCode::TimedOut, 150ms},
        {"declared body too large", server.url("/big"), smallBody, 10s, HttpErrorCode::ResponseTooLarge},
        {"chunked body too large", server.url("/chunked"), smallBody, 10s, HttpErrorCode::ResponseTooLarge},
        {"header too large", server.url("/headers"), smallHeader, 10s, HttpErrorCode::ResponseTooLarge},
        {"other scheme", "file:///etc/hostname", {}, 10s, HttpErrorCode::BadUrl},
        {"redirect to another scheme", server.url("/to-file"), {}, 10s, HttpErrorCode::RedirectRefused},
        {"307 to another scheme, in capitals", server.url("/to-ftp"), {}, 10s, HttpErrorCode::RedirectRefused},
        {"300 to another scheme", server.url("/to-file-300"), {}, 10s, HttpErrorCode::RedirectRefused},
        {"redirect loop", server.url("/loop"), {}, 10s, HttpErrorCode::TooManyRedirects},
        {"malformed", "http://", {}, 10s, HttpErrorCode::BadUrl},
        // The request went out: the address was good, whatever came back.
        {"an answer of no HTTP", server.url("/not-http"), {}, 10s, HttpErrorCode::BadResponse},
        {"a status line of no HTTP", server.url("/bad-status"), {}, 10s, HttpErrorCode::BadResponse},
        {"a header line of no header", server.url("/bad-header"), {}, 10s, HttpErrorCode::BadResponse},
    };
    for (const auto& c : cases) {
        HttpRequest r = get(c.url);
        // The timeout limits silence, the deadline the whole exchange. On /drip a byte arrives
        // about every 20 ms, so the 10 s timeout never runs out and only the 150 ms deadline can
        // end it.
        r.timeout = c.timeout;
        r.deadline = c.deadline;
        auto o = fetch(r, c.limits);
        ASSERT_TRUE(o.error) << c.name;
        EXPECT_EQ(o.error->domain(), kHttpErrorDomain) << c.name;
        EXPECT_EQ(o.error->code(), long(c.code)) << c.name << ": " << o.error->description();
        EXPECT_FALSE(o.error->message().empty());
        EXPECT_FALSE(o.finished);
    }
}

TEST(HttpClientTest, CancelFromAnotherThreadEndsWithCancelled) {
    TestServer server;
    Outcome o;
    auto connection = HttpConnection::start(get(server.url("/slow")), record(o), RunLoop::main());
    std::thread canceller([&] {
        while (!server.slowEntered) std::this_thread::yield();
        connection->cancel();
        connection->cancel();  // a second cancel adds nothing
    });
    EXPECT_TRUE(RunLoop::runUntil([&] { return o.terminals > 0; }));
    // Joined before the checks, so the second cancel has been made by the time the endings are
    // counted.
    canceller.join();
    RunLoop::main()->runPending();
    EXPECT_EQ(o.terminals, 1);
    EXPECT_EQ(codeOf(o), long(HttpErrorCode::Cancelled));
    EXPECT_FALSE(o.response);
    EXPECT_TRUE(connection->isCancelled());
}

TEST(HttpClientTest, CancelInADataHandlerStopsFurtherData) {
    TestServer server;
    Outcome o;
    // Declared ahead of the handlers so that the data handler can refer to it. The handler runs on
    // the main loop, which does not turn until runUntil, by which time start has filled it in.
    std::shared_ptr<HttpConnection> connection;
    HttpHandlers h = record(o);
    // Replaces the recorded data handler alone; response, finish and failure still write to the
    // Outcome.
    h.data = [&](const uint8_t* data, size_t size) {
        if (o.terminals) o.dataAfterEnd = true;
        o.body.append(reinterpret_cast<const char*>(data), size);
        connection->cancel();
        server.release = true;  // the server now sends the rest, which must not reach us
    };
    connection = HttpConnection::start(get(server.url("/stream")), h, RunLoop::main());
    EXPECT_TRUE(RunLoop::runUntil([&] { return o.terminals > 0; }));
    RunLoop::main()->runPending();
    EXPECT_EQ(o.body, "part;");
    EXPECT_EQ(codeOf(o), long(HttpErrorCode::Cancelled));
    EXPECT_FALSE(o.dataAfterEnd);
}

TEST(HttpClientTest, DeliversOnAWorkerLoop) {
    TestServer server;
    Thread receiver("receiver");
    receiver.start();
    std::atomic<bool> done{false};
    std::atomic<bool> onReceiver{true};
    HttpHandlers h;
    h.response = [&](const HttpResponse&) { onReceiver = onReceiver && receiver.isCurrent(); };
    h.data = [&](const uint8_t*, size_t) { onReceiver = onReceiver && receiver.isCurrent(); };
    h.finish = [&] {
        onReceiver = onReceiver && receiver.isCurrent();
        // Set after the last thread check, so once the test sees done, onReceiver has its final
        // value.
        done = true;
    };
    auto connection = HttpConnection::start(get(server.url("/hello")), h, receiver.runLoop());
    EXPECT_TRUE(RunLoop::runUntil([&] { return done.load(); }));
    EXPECT_TRUE(onReceiver);
}

TEST(HttpClientTest, EndedReceivingLoopStopsTheTransfer) {
    TestServer server;
    auto receiver = std::make_unique<Thread>("gone");
    receiver->start();
    auto loop = receiver->runLoop();
    // Ends the thread while the test keeps its loop object, giving the connection a loop that
    // nobody runs any more.
    receiver.reset();
    // Nothing can be delivered; the transfer must still end rather than hang or crash.
    auto connection = HttpConnection::start(get(server.url("/big")), HttpHandlers{}, loop);
    // With the test's own pointer dropped, the weak one expires when the transfer has let go of
    // the connection, which proves that it ended.
    std::weak_ptr<HttpConnection> weak = connection;
    connection.reset();
    EXPECT_TRUE(RunLoop::runUntil([&] { return weak.expired(); }));
}

namespace {

// A TLS server with a freshly made self-signed certificate: a client that checks certificates must refuse it.
class SelfSignedTlsServer {
public:
    std::atomic<bool> servedRequest{false};

    // Makes key, certificate and TLS context first, then the listening socket, and starts the
    // thread last, since the thread uses both ctx_ and listenFd_.
    SelfSignedTlsServer() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        // The version field counts from zero, so 2 means X.509 version 3.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                   -1, -1, 0);
        // Issuer and subject are the same name and the certificate is signed with its own key,
        // which makes it self-signed. Signing comes after the fields are set, because the
        // signature covers them.
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, cert);
        SSL_CTX_use_PrivateKey(ctx_, key);
        // The context holds its own references to both, so these can be released here.
        X509_free(cert);
        EVP_PKEY_free(key);

        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listenFd_, 4);
        socklen_t len = sizeof addr;
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Serves a single connection. If none comes, accept fails once the destructor shuts the
        // socket down, and the thread ends.
        thread_ = std::thread([this] {
            int fd = accept(listenFd_, nullptr, nullptr);
            if (fd < 0) return;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            // A client that refuses the certificate breaks off the handshake, so the request is
            // never read and servedRequest stays false.
            if (SSL_accept(ssl) == 1) {
                char buffer[4096];
                SSL_read(ssl, buffer, sizeof buffer);
                const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                SSL_write(ssl, reply, int(sizeof reply - 1));
                servedRequest = true;
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            close(fd);
        });
    }
    // The order matters: shutdown wakes a waiting accept, join waits for the thread, and only then
    // are the socket and context it used released.
    ~SelfSignedTlsServer() {
        shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        close(listenFd_);
        SSL_CTX_free(ctx_);
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    SSL_CTX* ctx_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

TEST(HttpClientTest, RefusesAnUntrustedCertificate) {
    SelfSignedTlsServer server;
    auto o = fetch(get(server.url()));
    EXPECT_EQ(codeOf(o), long(HttpErrorCode::SecureConnectionFailed)) << (o.error ? o.error->description() : "");
    EXPECT_FALSE(o.response);
    EXPECT_FALSE(server.servedRequest);
}

// An address written without its scheme goes out encrypted: it reaches the TLS server as TLS (and fails on
// the untrusted certificate), where a guess of http would have sent the request in the clear.
TEST(HttpClientTest, AnAddressWithoutSchemeGoesOutAsHttps) {
    SelfSignedTlsServer server;
    std::string bare = server.url().substr(std::string("https://").size());
    auto o = fetch(get(bare + "search?q=street"));
    EXPECT_EQ(codeOf(o), long(HttpErrorCode::SecureConnectionFailed)) << (o.error ? o.error->description() : "");
    EXPECT_FALSE(o.response);
}

// A redirect to another port (another server, as far as the client can tell): what the caller gave for the
// first address (its Authorization and Cookie headers, a request body with a 307/308) must not reach the second.
// The same address may have them again.
TEST(HttpClientTest, ARedirectElsewhereCarriesNoCredentialNorBody) {
    // Guards both lists, which the server handlers fill and the test reads. Lists and mutex are
    // declared before the servers that use them, and other before first, so each outlives its
    // users.
    std::mutex mutex;
    std::vector<testsupport::RawHttpServer::Request> atOther;
    testsupport::RawHttpServer other([&](int fd, const testsupport::RawHttpServer::Request& r) {
        {
            std::lock_guard lock(mutex);
            atOther.push_back(r);
        }
        testsupport::RawHttpServer::respond(fd, 200, "other");
    });
    std::vector<testsupport::RawHttpServer::Request> atFirst;
    testsupport::RawHttpServer first([&](int fd, const testsupport::RawHttpServer::Request& r) {
        {
            std::lock_guard lock(mutex);
            atFirst.push_back(r);
        }
        if (r.path.starts_with("/moved/")) {
            std::string status = r.path.substr(7);
            testsupport::RawHttpServer::respond(fd, std::stoi(status), "", "text/plain",
                                                "Location: " + other.url("/landed") + "\r\n");
        } else if (r.path.starts_with("/oneslash/")) {
            // The other server written with one slash after the scheme, which libcurl reads as an absolute
            // address all the same.
            std::string target = other.url("/landed");
            target.replace(0, std::string("http://").size(), "http:/");
            testsupport::RawHttpServer::respond(fd, std::stoi(r.path.substr(10)), "", "text/plain",
                                                "Location: " + target + "\r\n");
        } else if (r.path.starts_with("/here/")) {
            testsupport::RawHttpServer::respond(fd, std::stoi(r.path.substr(6)), "", "text/plain",
                                                "Location: /landed\r\n");
        } else {
            testsupport::RawHttpServer::respond(fd, 200, "first");
        }
    });
    // libcurl follows every 3xx that names a Location, the rarer ones (300, 305, 306, an unassigned 399) with
    // the method and body unchanged.
    for (const char* status : {"300", "301", "302", "303", "305", "306", "307", "308", "399"}) {
        SCOPED_TRACE(status);
        // Nine statuses, two methods and two spellings of the target make 36 exchanges.
        for (const char* method : {"GET", "POST"}) for (bool oneSlash : {false, true}) {
            SCOPED_TRACE(method);
            SCOPED_TRACE(oneSlash ? "one slash" : "two slashes");
            {
                std::lock_guard lock(mutex);
                // Cleared each round, so what is found afterwards came from this exchange, and an
                // empty list means the redirect was not followed.
                atOther.clear();
            }
            HttpRequest r = get(first.url(std::string(oneSlash ? "/oneslash/" : "/moved/") + status));
            r.method = method;
            if (r.method == "POST") r.body = {'s', 'e', 'c', 'r', 'e', 't'};
            r.headers = {{"Authorization", "Bearer token"}, {"Cookie", "session=abc"}, {"X-Plain", "kept"}};
            auto o = fetch(r);
            // Taken after fetch, never across it: the handlers need the same mutex to answer. It
            // is released at the end of the round, before the next request.
            std::lock_guard lock(mutex);
            for (const auto& got : atOther) {
                EXPECT_EQ(got.headers.count("authorization"), 0u);
                EXPECT_EQ(got.headers.count("cookie"), 0u);
                EXPECT_EQ(got.body.find("secret"), std::string::npos);
            }
            // Either it was not followed (the caller sees the redirect, as the end of a whole exchange) or it
            // landed without them.
            ASSERT_TRUE(o.response);
            EXPECT_TRUE(o.finished);
            if (atOther.empty()) {
                EXPECT_EQ(o.response->status, std::stoi(status));
            } else {
                EXPECT_EQ(o.response->status, 200);
                EXPECT_EQ(o.body, "other");
            }
        }
    }
    // The same server gets the body again on a 307.
    HttpRequest r = get(first.url("/here/307"));
    r.method = "POST";
    r.body = {'f', 'o', 'r', 'm'};
    auto o = fetch(r);
    ASSERT_TRUE(o.response);
    EXPECT_EQ(o.response->status, 200);
    EXPECT_EQ(o.body, "first");
    std::lock_guard lock(mutex);
    ASSERT_FALSE(atFirst.empty());
    // The list still holds the requests of the earlier rounds, so the last entry is the one to
    // look at: the repeat of the POST after /here/307.
    EXPECT_EQ(atFirst.back().path, "/landed");
    EXPECT_EQ(atFirst.back().body, "form");
}
