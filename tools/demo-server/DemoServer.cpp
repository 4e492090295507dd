#include "DemoServer.h"
#include "DemoShopCatalogue.h"
#include "DemoZoomImages.h"
#include "DemoSoapServices.h"
#include "DemoResourceServer.h"

#include <httplib.h>

#include <chrono>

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

}  // namespace

DemoServer::DemoServer(DemoCatalogue catalogue)
    : catalogue_(std::move(catalogue)), soap_(std::make_unique<DemoSoapServices>()) {}

DemoServer::~DemoServer() { stop(); }

int DemoServer::start(int port) {
    if (server_) return port_;
    server_ = std::make_unique<httplib::Server>();
    server_->set_payload_max_length(kMaxRequestBytes);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
    server_->Post("/sync", [this](const httplib::Request& req, httplib::Response& res) { handleSync(&req, &res); });
    soap_->addRoutes(*server_);
    addResourceRoutes(*server_, *this);
    addZoomImageRoutes(*server_, demoCatalogueDirectory());
    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else {
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (port_ <= 0) {
        server_.reset();
        port_ = -1;
        return -1;
    }
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void DemoServer::stop() {
    if (!server_) return;
    soap_->releaseStalls();
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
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
    change(catalogue_);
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

void DemoServer::handleSync(const void* request, void* response) {
    const auto& req = *static_cast<const httplib::Request*>(request);
    auto& res = *static_cast<httplib::Response*>(response);

    ServerOptions options;
    std::vector<uint8_t> answer;
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(mutex_);
        ++requests_;
        options = options_;
        log = log_;
        if (req.has_param("fault")) {
            auto fault = answerFaultFromName(req.get_param_value("fault"));
            if (!fault) {
                res.status = 400;
                return;
            }
            options.answer.fault = *fault;
        }
        if (auto v = numberParam(req, "state")) options.answer.serverState = uint8_t(*v);
        if (auto v = numberParam(req, "status")) options.httpStatus = int(*v);
        if (auto v = numberParam(req, "cut")) options.transport = Transport::CutAfter, options.cutAfter = size_t(*v);
        if (auto v = numberParam(req, "cutchunked")) options.transport = Transport::CutChunked, options.cutAfter = size_t(*v);
        if (numberParam(req, "chunked")) options.transport = Transport::Chunked;
        if (numberParam(req, "drip")) options.transport = Transport::Drip;

        std::vector<uint8_t> body(req.body.begin(), req.body.end());
        std::string error;
        auto parsed = parseSyncRequest(body, catalogue_, &error);
        if (!parsed) {
            if (log) log("sync: bad request: " + error);
            res.status = 400;
            res.set_content(error, "text/plain");
            return;
        }
        lastRequest_ = parsed;
        if (options.httpStatus != 200) {
            res.status = options.httpStatus;
            return;
        }
        answer = buildSyncAnswer(*parsed, catalogue_, options.answer);
        if (options.damage) options.damage(answer);
        if (log) {
            auto s = summarize(*parsed, catalogue_);
            log("sync: " + std::to_string(s.domains) + " domains, " + std::to_string(s.updates) + " updates, " +
                std::to_string(s.deletes) + " deletes, " + std::to_string(answer.size()) + " bytes");
        }
    }

    auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(answer));
    const char* type = "application/octet-stream";
    switch (options.transport) {
        case Transport::Normal:
            res.set_content(reinterpret_cast<const char*>(bytes->data()), bytes->size(), type);
            break;
        case Transport::CutAfter: {
            size_t cut = std::min(options.cutAfter, bytes->size());
            res.set_content_provider(bytes->size(), type,
                                     [bytes, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                                         if (offset >= cut) return false;  // drops the connection
                                         size_t n = std::min(length, cut - offset);
                                         sink.write(reinterpret_cast<const char*>(bytes->data()) + offset, n);
                                         return true;
                                     });
            break;
        }
        case Transport::Chunked:
        case Transport::CutChunked:
        case Transport::Drip: {
            size_t end = options.transport == Transport::CutChunked ? std::min(options.cutAfter, bytes->size())
                                                                     : bytes->size();
            size_t piece = options.transport == Transport::Drip ? std::max<size_t>(1, options.dripPiece) : 64 * 1024;
            int pause = options.transport == Transport::Drip ? options.dripPauseMs : 0;
            res.set_chunked_content_provider(type, [bytes, end, piece, pause](size_t offset, httplib::DataSink& sink) {
                if (offset >= end) {
                    sink.done();
                    return true;
                }
                if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                size_t n = std::min(piece, end - offset);
                return sink.write(reinterpret_cast<const char*>(bytes->data()) + offset, n);
            });
            break;
        }
    }
}

}  // namespace demo
