#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Clock.h"
#include "platform/Error.h"
#include "screens/info/ZDRGeocodingResult.h"

namespace platform {
class HttpConnection;
class RunLoop;
struct HttpResponse;
}

class ZDRGeocodingConnection;

// Hears how a geocoding request ended: exactly one of the two, on the thread that started it, unless the
// request was cancelled first.
class ZDRGeocodingDelegate {
public:
    virtual ~ZDRGeocodingDelegate() = default;
    virtual void geocodingDidFinishWithResults(ZDRGeocodingConnection& connection,
                                               const std::vector<ZDRGeocodingResultPtr>& results) = 0;
    virtual void geocodingDidFailWithError(ZDRGeocodingConnection& connection, const platform::ErrorPtr& error) = 0;
};

// One request to the web geocoding service: a place text (or a point) with an optional box, region code and
// language goes out as one GET of "/maps/api/geocode/json"; the JSON answer comes back as results or as an
// error of kErrorDomain.
//
// Every user text goes into the query as one parameter value, escaped whole (an "&" or "=" in a place name
// cannot add parameters). The service's address (scheme, host and port) is a setting: a value without a scheme
// is reached over https.
//
// Made, configured and started once on a thread with a run loop (the main thread for the store locator); the
// answer is parsed on the information screens' reader thread, and the delegate, not owned, hears the
// outcome on the starting thread. Dropping the last reference, or cancel(), ends a
// running request and silences the delegate.
class ZDRGeocodingConnection : public std::enable_shared_from_this<ZDRGeocodingConnection> {
public:
    static constexpr const char* kErrorDomain = "ZDRGeocodingErrorDomain";
    enum ErrorCode : long {
        kErrorUnknown = 10000,         // no connection, an unknown status, or a body that is not JSON
        kErrorRequestDenied = 10001,
        kErrorInvalidRequest = 10002,
        kErrorOverQueryLimit = 10003,
        kErrorNetwork = 10004,         // the transport's error is the underlying error
        kErrorNotJson = 10005,         // not an HTTP answer, or one whose content type is not JSON
    };
    static constexpr const char* kPath = "/maps/api/geocode/json";
    // An answer is a few kilobytes; a larger one is refused as it arrives (a network error whose underlying
    // error is HttpClient's ResponseTooLarge) and never held whole.
    static constexpr uint64_t kMaxAnswerBytes = 1 << 20;
    // The whole request ends after this, however the server trickles (beside the idle time-out); a setting
    // (setDeadline) like the time-out.
    static constexpr platform::Clock::Duration kDefaultDeadline = std::chrono::seconds(30);

    static std::shared_ptr<ZDRGeocodingConnection> makeWithAddress(std::string address);
    static std::shared_ptr<ZDRGeocodingConnection> makeWithCoordinate(platform::CLLocationCoordinate2D coordinate);
    ~ZDRGeocodingConnection();

    const std::string& queryAddress() const { return address_; }
    platform::CLLocationCoordinate2D queryCoordinate() const { return coordinate_; }
    bool hasCoordinate() const { return hasCoordinate_; }
    const ZDRCoordinateBounds& queryBounds() const { return bounds_; }
    void setQueryBounds(const ZDRCoordinateBounds& bounds);
    bool hasBounds() const { return hasBounds_; }
    const std::string& queryRegionTLD() const { return regionTLD_; }
    void setQueryRegionTLD(std::string region) { regionTLD_ = std::move(region); }
    const std::string& resultsLanguage() const { return language_; }
    void setResultsLanguage(std::string language) { language_ = std::move(language); }
    std::shared_ptr<ZDRGeocodingDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZDRGeocodingDelegate>& delegate) { delegate_ = delegate; }

    // The service address for this request ("https://host", "http://127.0.0.1:8090"); the default is
    // defaultServiceURL().
    void setServiceURL(std::string url) { serviceURL_ = std::move(url); }
    // The request's address as it will be sent.
    std::string requestURL() const;

    // Sends the request; once per object (a second call is a programming error and fails with kErrorUnknown).
    void start();
    void cancel();
    bool isRunning() const { return static_cast<bool>(http_) && !finished_; }

    // Settings every request reads: the default service address (a bare host means https), whether the
    // device's location services are on (the "sensor" parameter), the time-out and the deadline.
    static void setDefaultServiceURL(std::string url);
    static std::string defaultServiceURL();
    static void setLocationServicesEnabled(bool enabled);
    static void setTimeout(platform::Clock::Duration timeout);
    static void setDeadline(platform::Clock::Duration deadline);

    // The results of an answer's body, or the error it stands for (for the tests of the answer table).
    struct Outcome {
        std::vector<ZDRGeocodingResultPtr> results;
        platform::ErrorPtr error;
    };
    static Outcome parseAnswer(const std::string& body);

private:
    ZDRGeocodingConnection() = default;
    void response(const platform::HttpResponse& response);
    void finish();
    void fail(const platform::ErrorPtr& error);
    void finishWith(const Outcome& outcome);

    std::string address_;
    platform::CLLocationCoordinate2D coordinate_;
    ZDRCoordinateBounds bounds_;
    bool hasCoordinate_ = false, hasBounds_ = false;
    std::string regionTLD_, language_;
    std::optional<std::string> serviceURL_;
    std::weak_ptr<ZDRGeocodingDelegate> delegate_;
    std::shared_ptr<platform::HttpConnection> http_;
    std::string body_;
    std::shared_ptr<platform::RunLoop> loop_;  // the starting thread's, where the delegate hears the outcome
    bool started_ = false, finished_ = false, parsing_ = false;
};
