#include "DemoServer.h"
#include "DemoInfoContent.h"
#include "DemoShopCatalogue.h"
#include "DemoShops.h"
#include "DemoZoomImages.h"
#include "DemoSoapServices.h"
#include "DemoResourceServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace demo {

namespace {

constexpr size_t kMaxRequestBytes = 64u << 20;

std::optional<long> numberParam(const httplib::Request& req, const char* name) {
    if (!req.has_param(name)) return std::nullopt;
    try {
        return std::stol(req.get_param_value(name));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The words of a sync request's query that change its answer (DemoServer.h), applied to `options`; false for a
// fault name the server does not know.
bool applyAnswerWords(const httplib::Params& words, ServerOptions& options) {
    auto number = [&words](const char* name) -> std::optional<long> {
        auto found = words.find(name);
        if (found == words.end()) return std::nullopt;
        try {
            return std::stol(found->second);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    if (auto named = words.find("fault"); named != words.end()) {
        auto fault = answerFaultFromName(named->second);
        if (!fault) return false;
        options.answer.fault = *fault;
    }
    if (auto v = number("state")) options.answer.serverState = uint8_t(*v);
    if (auto v = number("status")) options.httpStatus = int(*v);
    if (auto v = number("cut")) options.transport = Transport::CutAfter, options.cutAfter = size_t(*v);
    if (auto v = number("cutchunked")) options.transport = Transport::CutChunked, options.cutAfter = size_t(*v);
    if (number("chunked")) options.transport = Transport::Chunked;
    if (number("drip")) options.transport = Transport::Drip;
    if (auto v = number("piece")) options.dripPiece = size_t(std::max(1L, *v));
    if (auto v = number("pause")) options.dripPauseMs = int(std::max(0L, *v));
    if (auto v = number("redirect")) {
        if (!words.count("status")) options.httpStatus = 307;
        options.location = "http://127.0.0.1:" + std::to_string(*v) + "/sync?";
    }
    if (number("webpage")) options.webPage = true;
    // An address of any kind, such as one of another scheme that a client is not to follow.
    if (auto to = words.find("location"); to != words.end()) {
        if (!words.count("status")) options.httpStatus = 302;
        options.location = to->second;
    }
    return true;
}

}  // namespace

DemoServer::DemoServer(DemoCatalogue catalogue, const std::string& usersFile)
    : catalogue_(std::make_shared<DemoCatalogue>(std::move(catalogue))), soap_(std::make_unique<DemoSoapServices>(usersFile)) {
    // The checkout bills what this server's sync serves (a catalogue directory, generated articles), not the
    // built-in catalogue.
    soap_->setCatalogue(*catalogue_);
}

DemoServer::~DemoServer() { stop(); }

int DemoServer::start(int port) {
    std::lock_guard lock(listenMutex_);
    if (server_ || control_) return port_;
    port_ = listenLocked(port);
    return port_;
}

int DemoServer::listenLocked(int port) {
    auto server = std::make_unique<httplib::Server>();
    // The library's default also sets SO_REUSEPORT, with which a second server binds the port of a running one
    // and the kernel splits the connections between the two: a port in use must be refused instead.
    server->set_socket_options([](auto sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof yes);
    });
    server->set_payload_max_length(kMaxRequestBytes);
    server->set_read_timeout(10, 0);
    server->set_write_timeout(10, 0);
    server->Post("/sync", [this](const httplib::Request& req, httplib::Response& res) { handleSync(&req, &res); });
    server->Post("/demo/unreachable", [this](const httplib::Request&, httplib::Response& res) {
        int control = setUnreachable();
        if (control < 0) {
            res.status = 503;
            res.set_content("no control port could be opened\n", "text/plain");
            return;
        }
        res.set_content("127.0.0.1:" + std::to_string(control) + "\n", "text/plain");
    });
    // Ends every login's session, as a shop does after its session lifetime: the next call with one is refused
    // and the client has to log in again (its re-login), without waiting half an hour.
    server->Post("/demo/expire-sessions", [this](const httplib::Request&, httplib::Response& res) {
        soap_->expireSessions();
        res.set_content("every session has ended\n", "text/plain");
    });
    // Trouble on the sync's road while the user recovers: the query's words (those of "/sync") apply to every
    // sync answer from now on, until a request without words ends them; answers what is set.
    server->Post("/demo/sync-trouble", [this](const httplib::Request& req, httplib::Response& res) {
        ServerOptions probe;
        if (!applyAnswerWords(req.params, probe)) {
            res.status = 400;
            res.set_content("unknown fault name\n", "text/plain");
            return;
        }
        std::lock_guard lock(mutex_);
        syncTrouble_ = req.params;
        res.set_content(syncTrouble_.empty() ? "sync answers as usual\n" : "sync answers in trouble\n", "text/plain");
    });
    // A later edition of the demo shop's catalogue (n=2), or the first again (n=1), served from the next sync on.
    server->Post("/demo/edition", [this](const httplib::Request& req, httplib::Response& res) {
        auto edition = numberParam(req, "n");
        std::string why = "no edition given (n=1 to " + std::to_string(kDemoLatestEdition) + ")";
        if (edition && setEdition(int(*edition), &why)) {
            res.set_content("edition " + std::to_string(*edition) + " from the next sync on\n", "text/plain");
            return;
        }
        res.status = 400;
        res.set_content(why + "\n", "text/plain");
    });
    // The shop list changed at the server, served from the next sync on: "name<id>=TEXT" renames a built-in shop,
    // "drop=<id>" leaves it out, "add<id>=TEXT" (below) lists another (the start's "/shops" answer stays the
    // built-in list).
    server->Post("/demo/shop-list", [this](const httplib::Request& req, httplib::Response& res) {
        std::vector<DemoShop> entries;
        for (DemoShop shop : builtInShops()) {
            const std::string id = std::to_string(shop.domainId);
            if (req.has_param("drop") && req.get_param_value("drop") == id) continue;
            if (req.has_param("name" + id)) shop.name = req.get_param_value("name" + id);
            entries.push_back(std::move(shop));
        }
        // "add<id>=TEXT" lists one more shop of that id and name (German, in Austria), whose sync is the demo
        // shop's bundle configuration's: a shop to choose besides the ones that stay.
        for (const auto& [key, value] : req.params) {
            if (key.rfind("add", 0) != 0 || key.size() == 3 || key.size() > 12) continue;
            if (key.find_first_not_of("0123456789", 3) != std::string::npos) continue;
            entries.push_back({int32_t(std::stol(key.substr(3))), 0, "AT", "de", value, std::string("demoShop")});
        }
        const size_t shops = entries.size();
        entries.push_back({int32_t(kDemoSharedDomainId), 1, "", "", "Shared", std::nullopt});
        const std::string record = shopConfigurationsRecord(entries);
        withCatalogue([&record](DemoCatalogue& c) {
            for (uint32_t domain : {kDemoConfigurationDomainId, kDemoSharedDomainId})
                c.putRecord(domain, "SHOPCONFIGURATIONS", ZDRIdent32::make(0), {{"", record}});
        });
        res.set_content(std::to_string(shops) + " shops listed from the next sync on\n", "text/plain");
    });
    // The session gateway stands before the SOAP services (see setGatewayRefusal).
    server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return gatewayRefuses(&req, &res) ? httplib::Server::HandlerResponse::Handled
                                          : httplib::Server::HandlerResponse::Unhandled;
    });
    server->Post("/demo/gateway-refusal", [this](const httplib::Request& req, httplib::Response& res) {
        auto status = numberParam(req, "status");
        if (!status || (*status != 0 && *status != 401 && *status != 403)) {
            res.status = 400;
            res.set_content("status=401, 403 or 0\n", "text/plain");
            return;
        }
        setGatewayRefusal(int(*status), req.has_param("type") && req.get_param_value("type") == "soap");
        res.set_content(*status ? "the gateway refuses the sessions that ended\n" : "no gateway\n", "text/plain");
    });
    soap_->addRoutes(*server);
    addResourceRoutes(*server, *this);
    addZoomImageRoutes(*server, demoCatalogueDirectory());
    addGeocodingRoutes(*server);
    addGalleryRoutes(*server, demoCatalogueDirectory());
    int bound = port == 0 ? server->bind_to_any_port("127.0.0.1") : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return -1;
    thread_ = std::thread([this, listening = server.get()] {
        listening->listen_after_bind();
        // Returns once every connection has ended.
        std::lock_guard lock(listenMutex_);
        if (closing_.get() == listening) {
            closed_ = true;
            closedCv_.notify_all();
        }
    });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_ = std::move(server);
    return bound;
}

int DemoServer::openControlLocked() {
    auto control = std::make_unique<httplib::Server>();
    control->Get("/demo/unreachable", [this](const httplib::Request&, httplib::Response& res) {
        if (!waitUntilUnreachable(std::chrono::seconds(30))) {
            res.status = 503;
            res.set_content("connections to the shop's port are still open\n", "text/plain");
            return;
        }
        res.set_content("the shop's port refuses connections\n", "text/plain");
    });
    control->Post("/demo/reachable", [this](const httplib::Request&, httplib::Response& res) {
        if (!setReachable()) {
            res.status = 503;
            res.set_content("the shop's port could not be opened again\n", "text/plain");
            return;
        }
        res.set_content("the shop's port takes connections again\n", "text/plain");
    });
    int port = control->bind_to_any_port("127.0.0.1");
    if (port <= 0) return -1;
    controlThread_ = std::thread([listening = control.get()] { listening->listen_after_bind(); });
    while (!control->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    control_ = std::move(control);
    return port;
}

int DemoServer::setUnreachable() {
    std::vector<std::pair<std::unique_ptr<httplib::Server>, std::thread>> stopped;
    int control;
    {
        std::lock_guard lock(listenMutex_);
        stopped.swap(stopped_);  // control servers of earlier spells, stopped by their own handlers
        if (server_) {
            // Closing the listening socket refuses new connections at once; the thread ends when the open
            // ones have (a handler of this very server may be the caller).
            server_->stop();
            closing_ = std::move(server_);
            closingThread_ = std::move(thread_);
            closed_ = false;
        }
        if (!control_ && closing_) controlPort_ = openControlLocked();
        control = controlPort_;
    }
    for (auto& [server, thread] : stopped)
        if (thread.joinable()) thread.join();
    return control;
}

bool DemoServer::waitUntilUnreachable(std::chrono::milliseconds limit) {
    std::unique_lock lock(listenMutex_);
    return closedCv_.wait_for(lock, limit, [this] { return closed_; });
}

bool DemoServer::setReachable() {
    if (!waitUntilUnreachable(std::chrono::seconds(30))) return false;
    std::unique_ptr<httplib::Server> closed;
    std::thread closedThread;
    bool listening;
    {
        std::lock_guard lock(listenMutex_);
        if (server_) return true;
        if (!closing_) return false;  // stopped, or never started
        closed = std::move(closing_);
        closedThread = std::move(closingThread_);
        listening = listenLocked(port_) == port_;
        if (listening && control_) {
            control_->stop();  // the caller may be one of its handlers: joined later
            stopped_.emplace_back(std::move(control_), std::move(controlThread_));
            controlPort_ = -1;
        }
    }
    if (closedThread.joinable()) closedThread.join();
    return listening;
}

void DemoServer::stop() {
    soap_->releaseStalls();
    std::vector<std::pair<std::unique_ptr<httplib::Server>, std::thread>> servers;
    {
        std::lock_guard lock(listenMutex_);
        if (server_) {
            server_->stop();
            servers.emplace_back(std::move(server_), std::move(thread_));
        }
        if (closing_) servers.emplace_back(std::move(closing_), std::move(closingThread_));
        if (control_) {
            control_->stop();
            servers.emplace_back(std::move(control_), std::move(controlThread_));
            controlPort_ = -1;
        }
        for (auto& each : stopped_) servers.push_back(std::move(each));
        stopped_.clear();
        closed_ = true;
        closedCv_.notify_all();
    }
    for (auto& [server, thread] : servers)
        if (thread.joinable()) thread.join();
}

std::string DemoServer::syncURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/sync?"; }

void DemoServer::setOptions(const ServerOptions& options) {
    std::lock_guard lock(mutex_);
    options_ = options;
}

ServerOptions DemoServer::options() const {
    std::lock_guard lock(mutex_);
    return options_;
}

void DemoServer::withCatalogue(const std::function<void(DemoCatalogue&)>& change) {
    std::lock_guard lock(mutex_);
    // Copies are taken under the lock only, so a count of one means no answer is reading it.
    if (catalogue_.use_count() > 1) catalogue_ = std::make_shared<DemoCatalogue>(*catalogue_);
    change(*catalogue_);
    soap_->setCatalogue(*catalogue_);
}

bool DemoServer::setEdition(int edition, std::string* why) {
    std::lock_guard lock(mutex_);
    if (!firstEdition_) firstEdition_ = std::make_shared<const DemoCatalogue>(*catalogue_);
    // Worked on a copy: the catalogue served stays whole when the edition cannot be made, and an answer being
    // sent keeps the one it began with.
    auto next = std::make_shared<DemoCatalogue>(*catalogue_);
    if (!setDemoEdition(*next, *firstEdition_, edition, why)) return false;
    catalogue_ = std::move(next);
    soap_->setCatalogue(*catalogue_);
    return true;
}

void DemoServer::readCatalogue(const std::function<void(const DemoCatalogue&)>& read) const {
    std::lock_guard lock(mutex_);
    read(*catalogue_);
}

std::optional<SyncRequest> DemoServer::lastRequest() const {
    std::lock_guard lock(mutex_);
    return lastRequest_;
}

uint32_t DemoServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void DemoServer::setLog(std::function<void(const std::string&)> log) {
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

namespace {

// What an answer being sent needs once the handler has returned.
struct AnswerStream {
    std::shared_ptr<const DemoCatalogue> catalogue;
    SyncRequest request;
    AnswerOptions options;
    bool write(const AnswerEmitter& emit) const {
        return writeSyncAnswer(request, *catalogue, options, kAnswerPiece, emit);
    }
};

}  // namespace

void DemoServer::handleSync(const void* request, void* response) {
    const auto& req = *static_cast<const httplib::Request*>(request);
    auto& res = *static_cast<httplib::Response*>(response);

    ServerOptions options;
    auto stream = std::make_shared<AnswerStream>();
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(mutex_);
        ++requests_;
        options = options_;
        log = log_;
        // The trouble set from outside first, then the request's own words, which may override it.
        if (!applyAnswerWords(syncTrouble_, options) || !applyAnswerWords(req.params, options)) {
            res.status = 400;
            return;
        }

        std::vector<uint8_t> body(req.body.begin(), req.body.end());
        std::string error;
        auto parsed = parseSyncRequest(body, *catalogue_, &error);
        if (!parsed) {
            if (log) log("sync: bad request: " + error);
            res.status = 400;
            res.set_content(error, "text/plain");
            return;
        }
        lastRequest_ = parsed;
        // A server that keeps a session in a cookie (the client must not write it into its log).
        if (req.has_param("cookie")) res.set_header("Set-Cookie", "session=" + req.get_param_value("cookie"));
        if (options.httpStatus != 200) {
            res.status = options.httpStatus;
            if (options.httpStatus / 100 == 3 && !options.location.empty()) res.set_header("Location", options.location);
            return;
        }
        // What a proxy or a network that wants a login in a browser puts in the answer's place.
        if (options.webPage) {
            res.set_content("<!DOCTYPE html>\n<html><head><title>Network login</title></head><body><p>Please log in "
                            "to use this network.</p></body></html>\n",
                            "text/html; charset=utf-8");
            return;
        }
        stream->catalogue = catalogue_;
        stream->request = std::move(*parsed);
        stream->options = options.answer;
    }

    // A damaged answer is built whole and changed; any other is written while it is sent.
    std::shared_ptr<const std::vector<uint8_t>> whole;
    if (options.damage) {
        auto bytes = buildSyncAnswer(stream->request, *stream->catalogue, stream->options);
        options.damage(bytes);
        whole = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    }
    auto send = [whole, stream](const AnswerEmitter& emit) {
        return whole ? emit(whole->data(), whole->size()) : stream->write(emit);
    };
    bool needsLength = options.transport == Transport::Normal || options.transport == Transport::CutAfter;
    size_t length = 0;
    if (whole) length = whole->size();
    else if (needsLength || log) length = syncAnswerSize(stream->request, *stream->catalogue, stream->options);
    if (log) {
        auto s = summarize(stream->request, *stream->catalogue);
        log("sync: " + std::to_string(s.domains) + " domains, " + std::to_string(s.updates) + " updates, " +
            std::to_string(s.deletes) + " deletes, " + std::to_string(length) + " bytes");
    }

    const char* type = "application/octet-stream";
    switch (options.transport) {
        case Transport::Normal:
        case Transport::CutAfter: {
            // The whole length is announced; a cut answer drops the connection after `cut` bytes.
            size_t cut = options.transport == Transport::CutAfter ? std::min(options.cutAfter, length) : length;
            res.set_content_provider(length, type, [send, cut, length](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset != 0) return false;  // the whole answer goes in the first call
                size_t sent = 0;
                send([&](const uint8_t* bytes, size_t n) {
                    size_t take = std::min(n, cut - sent);
                    if (take && !sink.write(reinterpret_cast<const char*>(bytes), take)) return false;
                    sent += take;
                    return take == n;
                });
                return sent == length;  // short of it (cut, or the peer gone): the connection drops
            });
            break;
        }
        case Transport::Chunked:
        case Transport::CutChunked:
        case Transport::Drip: {
            size_t end = options.transport == Transport::CutChunked ? options.cutAfter : SIZE_MAX;
            size_t piece = options.transport == Transport::Drip ? std::max<size_t>(1, options.dripPiece) : kAnswerPiece;
            int pause = options.transport == Transport::Drip ? options.dripPauseMs : 0;
            res.set_chunked_content_provider(type, [send, end, piece, pause](size_t, httplib::DataSink& sink) {
                size_t sent = 0;
                bool peerGone = false;
                send([&](const uint8_t* bytes, size_t n) {
                    for (size_t at = 0; at < n;) {
                        if (sent >= end) return false;  // a clean end before the rest
                        if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                        size_t take = std::min({piece, n - at, end - sent});
                        if (!sink.write(reinterpret_cast<const char*>(bytes) + at, take)) {
                            peerGone = true;
                            return false;
                        }
                        at += take;
                        sent += take;
                    }
                    return true;
                });
                if (peerGone) return false;
                sink.done();
                return true;
            });
            break;
        }
    }
}

void DemoServer::setGatewayRefusal(int status, bool pageAsSoap) {
    {
        std::lock_guard lock(mutex_);
        gatewayStatus_ = status;
        gatewayPageAsSoap_ = pageAsSoap;
    }
    if (status) soap_->expireSessions();
}

bool DemoServer::gatewayRefuses(const void* request, void* response) {
    const auto& req = *static_cast<const httplib::Request*>(request);
    auto& res = *static_cast<httplib::Response*>(response);
    if (req.method != "POST") return false;
    // Read before the request's body is: the gateway goes by the address alone.
    const bool login = req.path.ends_with("/soap/login");
    if (!login && !req.path.ends_with("/soap/checkout")) return false;
    int status = 0;
    bool pageAsSoap = false;
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(mutex_);
        if (!gatewayStatus_) return false;
        if (login) {
            // The login brings a new session, which the gateway lets through.
            gatewayStatus_ = 0;
            return false;
        }
        status = gatewayStatus_;
        pageAsSoap = gatewayPageAsSoap_;
        log = log_;
    }
    res.status = status;
    res.set_content("<html><body><h1>" + std::to_string(status) + "</h1><p>Your session has ended.</p></body></html>",
                    pageAsSoap ? "application/soap+xml; charset=utf-8" : "text/html; charset=utf-8");
    if (log) log("gateway: checkout call refused with " + std::to_string(status) + (pageAsSoap ? " (page as SOAP)" : ""));
    return true;
}

}  // namespace demo
