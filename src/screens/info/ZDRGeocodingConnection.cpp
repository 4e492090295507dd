/*
 * Carries one place search from query to delegate: start() builds the URL, copies the shared
 * settings and opens the request, whose handlers gather the body. finish() hands that body to the
 * reader thread, and the parsed outcome is posted back to the starting loop. finishWith() and
 * cancel() set finished_, which the later steps check, so late callbacks change nothing. The query
 * has to be complete before start(), which reads it once. The settings shared by all connections
 * sit behind one mutex, while a connection's own fields have no lock and belong to the starting
 * thread.
 */
#include "screens/info/ZDRGeocodingConnection.h"
#include <cstdio>
#include "platform/Mutex.h"
#include <nlohmann/json.hpp>
#include "foundation/ZDRStringAdditions.h"
#include "platform/HttpClient.h"
#include "platform/LoopDelivery.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "screens/info/InfoReaderThread.h"
#include "platform/ThreadChecker.h"

using namespace platform;
using ZDRAdditions::urlEncodedString;
using ZDRAdditions::percentEscaped;

namespace {

// Values shared by all connections. start() copies what it needs, so a later change does not
// affect a request already sent.
struct Settings {
    platform::Mutex mutex;
    std::string serviceURL SC_GUARDED_BY(mutex) = "https://maps.geocoding.invalid";
    bool locationServices SC_GUARDED_BY(mutex) = false;
    Clock::Duration timeout SC_GUARDED_BY(mutex) = std::chrono::seconds(20);
    Clock::Duration deadline SC_GUARDED_BY(mutex) = ZDRGeocodingConnection::kDefaultDeadline;
};
Settings& settings() {
    // Built at first use, which C++ makes thread-safe, so it does not depend on the order in which
    // other static objects are set up.
    static Settings s;
    return s;
}

std::string withScheme(std::string url) {
    if (url.find("://") == std::string::npos) url = "https://" + url;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// "%f" writes six decimals, so 52.5 becomes "52.500000". A usable coordinate needs at most 11
// characters, as in "-180.000000".
std::string fixed6(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

ErrorPtr geocodingError(long code, ErrorPtr underlying = {}) {
    static const char* const kMessages[] = {"The place search failed", "The place search was refused",
                                            "The place search was not understood",
                                            "Too many place searches; try again later",
                                            "The place search could not reach its service",
                                            "The place search service answered something else than JSON"};
    // The table follows the order of ErrorCode: 10003 gives index 3, "Too many place searches". A
    // new code needs its message at the matching place and a higher upper limit below; a code
    // outside the range gets an empty message.
    long index = code - ZDRGeocodingConnection::kErrorUnknown;
    std::string message = index >= 0 && index <= 5 ? kMessages[index] : "";
    return makeError(ZDRGeocodingConnection::kErrorDomain, code, std::move(message), {}, std::move(underlying));
}

}  // namespace

std::shared_ptr<ZDRGeocodingConnection> ZDRGeocodingConnection::makeWithAddress(std::string address) {
    // The constructor is private, so std::make_shared cannot reach it. The object must be owned by
    // a shared_ptr, because start() and finishWith() take references to it from itself.
    std::shared_ptr<ZDRGeocodingConnection> c(new ZDRGeocodingConnection);
    c->address_ = std::move(address);
    return c;
}

std::shared_ptr<ZDRGeocodingConnection> ZDRGeocodingConnection::makeWithCoordinate(CLLocationCoordinate2D coordinate) {
    std::shared_ptr<ZDRGeocodingConnection> c(new ZDRGeocodingConnection);
    c->coordinate_ = coordinate;
    // A flag is needed because 0, 0 is a valid point and cannot stand for "not set".
    c->hasCoordinate_ = true;
    return c;
}

ZDRGeocodingConnection::~ZDRGeocodingConnection() {
    // Let go first, so that nothing cancel() sets off can reach the delegate.
    delegate_.reset();
    if (http_) http_->cancel();
}

void ZDRGeocodingConnection::setQueryBounds(const ZDRCoordinateBounds& bounds) {
    SC_ASSERT_MAIN_THREAD();
    bounds_ = bounds;
    hasBounds_ = true;
}

void ZDRGeocodingConnection::setDefaultServiceURL(std::string url) {
    platform::MutexLock lock(settings().mutex);
    settings().serviceURL = std::move(url);
}

// Returns a copy made under the lock; a reference would be read after the lock is released.
std::string ZDRGeocodingConnection::defaultServiceURL() {
    platform::MutexLock lock(settings().mutex);
    return settings().serviceURL;
}

void ZDRGeocodingConnection::setLocationServicesEnabled(bool enabled) {
    platform::MutexLock lock(settings().mutex);
    settings().locationServices = enabled;
}

void ZDRGeocodingConnection::setDeadline(Clock::Duration deadline) {
    platform::MutexLock lock(settings().mutex);
    settings().deadline = deadline;
}

void ZDRGeocodingConnection::setTimeout(Clock::Duration timeout) {
    platform::MutexLock lock(settings().mutex);
    settings().timeout = timeout;
}

// Parameters that were not set are left out. For the address "Bonn" with location services off,
// the service address is followed by "/maps/api/geocode/json?sensor=false&address=Bonn".
std::string ZDRGeocodingConnection::requestURL() const {
    SC_ASSERT_MAIN_THREAD();
    bool sensor;
    {
        // The lock ends with this block because defaultServiceURL() below takes the same mutex,
        // and value_or() calls it even when the request has its own address.
        platform::MutexLock lock(settings().mutex);
        sensor = settings().locationServices;
    }
    std::string url;
    url.reserve(256);
    url += withScheme(serviceURL_.value_or(defaultServiceURL()));
    url += kPath;
    url += "?sensor=";
    url += sensor ? "true" : "false";
    if (hasCoordinate_) url += "&latlng=" + fixed6(coordinate_.latitude) + "," + fixed6(coordinate_.longitude);
    // Each value is escaped whole, as one parameter value: reserved characters ("&", "=", "#", "?") too.
    if (!address_.empty()) url += "&address=" + urlEncodedString(address_);
    // South-west corner first, latitude before longitude: corners 50, 6 and 51, 8 join to
    // "50.000000,6.000000|51.000000,8.000000" before escaping.
    if (hasBounds_)
        url += "&bounds=" + percentEscaped(fixed6(bounds_.southWest.latitude) + "," + fixed6(bounds_.southWest.longitude) +
                                             "|" + fixed6(bounds_.northEast.latitude) + "," +
                                             fixed6(bounds_.northEast.longitude),
                                           ",.-", false);
    if (!regionTLD_.empty()) url += "&region=" + urlEncodedString(regionTLD_);
    if (!language_.empty()) url += "&language=" + urlEncodedString(language_);
    return url;
}

void ZDRGeocodingConnection::start() {
    SC_ASSERT_MAIN_THREAD();
    if (started_) {
        SC_LOG_ERR("Can only start once: a geocoding request was started a second time");
        finishWith({{}, geocodingError(kErrorUnknown)});
        return;
    }
    started_ = true;
    HttpRequest request;
    request.url = requestURL();
    request.headers.push_back({"Cache-Control", "no-cache"});
    {
        platform::MutexLock lock(settings().mutex);
        request.timeout = settings().timeout;
        // A server that keeps the connection alive with a byte now and then still ends the search.
        request.deadline = settings().deadline;
    }
    HttpLimits limits;
    limits.maxBodyBytes = kMaxAnswerBytes;
    // Kept for finish(), which posts the parsed outcome back to this loop.
    loop_ = RunLoop::current();
    // The handlers hold the connection weakly. A strong reference would keep it alive through
    // http_, and dropping the last outside reference would no longer end the request.
    std::weak_ptr<ZDRGeocodingConnection> weak = weak_from_this();
    HttpHandlers handlers;
    handlers.response = [weak](const HttpResponse& r) {
        if (auto self = weak.lock()) self->response(r);
    };
    handlers.data = [weak](const uint8_t* bytes, size_t size) {
        if (auto self = weak.lock(); self && !self->finished_) self->body_.append(reinterpret_cast<const char*>(bytes), size);
    };
    handlers.finish = [weak] {
        if (auto self = weak.lock()) self->finish();
    };
    handlers.failure = [weak](const ErrorPtr& error) {
        if (auto self = weak.lock()) self->fail(error);
    };
    http_ = HttpConnection::start(std::move(request), std::move(handlers), loop_, limits);
    // No handler will ever run without a connection, so the delegate is told here, while start()
    // is still running.
    if (!http_) finishWith({{}, geocodingError(kErrorUnknown)});
}

// finished_ is set before the transport is cancelled, so a handler called on the way out does
// nothing. A parse already running is not stopped, but its outcome is dropped when it comes back.
void ZDRGeocodingConnection::cancel() {
    SC_ASSERT_MAIN_THREAD();
    finished_ = true;
    if (http_) http_->cancel();
}

// The HTTP status is not examined: any JSON answer is read, and its own "status" field decides in
// parseAnswer().
void ZDRGeocodingConnection::response(const HttpResponse& response) {
    if (finished_) return;
    body_.clear();
    auto type = response.header("Content-Type");
    // "application/json; charset=UTF-8" passes; "text/html" or a missing header ends the search
    // without reading the body.
    if (!type || type->find("/json") == std::string::npos) {
        http_->cancel();
        finishWith({{}, geocodingError(kErrorNotJson)});
        return;
    }
    body_.reserve(4096);
}

void ZDRGeocodingConnection::finish() {
    // parsing_ keeps the body from being handed over twice. finished_ stays false during the
    // parse, so isRunning() still answers true.
    if (finished_ || parsing_) return;
    // Read on the information screens' reader thread; the outcome comes back to this loop.
    parsing_ = true;
    // Moved into a shared string that the reader thread can use even if the connection is gone by
    // then, without copying the body.
    auto body = std::make_shared<std::string>(std::move(body_));
    body_.clear();
    std::weak_ptr<ZDRGeocodingConnection> weak = weak_from_this();
    std::weak_ptr<RunLoop> loop = loop_;
    inforeader::run([weak, loop, body] {
        auto outcome = std::make_shared<Outcome>(parseAnswer(*body));
        if (auto target = loop.lock())
            postTo(*target, weak, [outcome](ZDRGeocodingConnection& self) {
                // Checked again on the starting loop, since cancel() may have come while the
                // answer was being parsed.
                if (!self.finished_) self.finishWith(*outcome);
            });
    });
}

// Every transport failure reaches the delegate as kErrorNetwork with the cause underneath; only an
// oversized answer and a time-out are logged as well.
void ZDRGeocodingConnection::fail(const ErrorPtr& error) {
    if (finished_) return;
    if (error && error->code() == long(HttpErrorCode::ResponseTooLarge))
        log::write(LogLevel::Warning, "geocoding: the answer was larger than " + std::to_string(kMaxAnswerBytes) +
                                          " bytes and was not read");
    else if (error && error->code() == long(HttpErrorCode::TimedOut))
        log::write(LogLevel::Warning, "geocoding: no complete answer in time: " + error->message());
    finishWith({{}, geocodingError(kErrorNetwork, error)});
}

void ZDRGeocodingConnection::finishWith(const Outcome& outcome) {
    // Set before the delegate is called, so isRunning() is already false when it hears the
    // outcome.
    finished_ = true;
    auto keep = shared_from_this();  // the delegate may drop its reference while it is told
    auto listener = delegate_.lock();
    if (!listener) return;
    if (outcome.error)
        listener->geocodingDidFailWithError(*this, outcome.error);
    else
        listener->geocodingDidFinishWithResults(*this, outcome.results);
}

// Uses no connection state, which lets the reader thread call it without a lock.
ZDRGeocodingConnection::Outcome ZDRGeocodingConnection::parseAnswer(const std::string& body) {
    // The last argument turns exceptions off: a malformed body gives a discarded value, caught on
    // the next line.
    nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) return {{}, geocodingError(kErrorUnknown)};
    auto status = answer.find("status");
    std::string code = status != answer.end() && status->is_string() ? status->get<std::string>() : "";
    // Finding nothing is a success with an empty list, not an error. A missing "results" list is
    // treated the same way.
    if (code == "OK" || code == "ZERO_RESULTS") {
        Outcome outcome;
        auto results = answer.find("results");
        if (results != answer.end() && results->is_array())
            for (const auto& item : *results) outcome.results.push_back(std::make_shared<const ZDRGeocodingResult>(item));
        return outcome;
    }
    if (code == "OVER_QUERY_LIMIT") return {{}, geocodingError(kErrorOverQueryLimit)};
    if (code == "REQUEST_DENIED") return {{}, geocodingError(kErrorRequestDenied)};
    if (code == "INVALID_REQUEST") return {{}, geocodingError(kErrorInvalidRequest)};
    // Reached by a status not listed above and by a missing or non-text one, which was read as an
    // empty code.
    return {{}, geocodingError(kErrorUnknown)};
}
