// The geocoding client (request address, answers, statuses, content types) and the coordinate functions.
#include <gtest/gtest.h>
#include <cmath>
#include <nlohmann/json.hpp>
#include "platform/RunLoop.h"
#include "screens/info/ZDRCoordinateBounds.h"
#include "screens/info/ZDRGeocodingConnection.h"
#include "support/RawHttpServer.h"

using platform::CLLocationCoordinate2D;

namespace {

// Checks map arithmetic and the geocoding client from the inside out: pure functions first, then
// the request address, then the parsing of answers, then whole requests over a local socket. The
// first groups run tables of cases and need neither server nor run loop. The last two tests start
// real requests, whose single result or error reaches an Outcome delegate while the test turns the
// main run loop. There the order is fixed: service address and delegate are set before start, and
// the outcome is read only after the loop has run.
struct DistanceCase {
    const char* name;
    double lat1, lon1, lat2, lon2, km;
};

// Across the antimeridian the longitudes 179.5 and -179.5 differ by 359 in plain subtraction but
// lie one degree apart, hence 111.195 km. At 60 degrees north a degree of longitude shrinks by cos
// 60° = 0.5 to about 55.597 km. The tolerance of 0.01 km absorbs the rounding of the expected
// values.
TEST(CoordinateFunctions, DistancesAreGreatCircleKilometres) {
    // Expected values worked out by hand: a degree of a great circle is 6371 × π / 180 = 111.195 km.
    const DistanceCase cases[] = {
        {"same point", 47.37, 8.54, 47.37, 8.54, 0},
        {"one degree along the equator", 0, 0, 0, 1, 111.195},
        {"one degree along a meridian", 0, 0, 1, 0, 111.195},
        {"half the world", 0, 0, 0, 180, 20015.087},
        {"pole to pole", 90, 0, -90, 0, 20015.087},
        {"across the antimeridian", 0, 179.5, 0, -179.5, 111.195},
        {"one degree of longitude at 60 degrees north", 60, 0, 60, 1, 55.597},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ZDRDistanceInKilometers(c.lat1, c.lon1, c.lat2, c.lon2), c.km, 0.01) << c.name;
}

// One box and the region expected from it. A west greater than the east means that the box crosses
// the antimeridian.
struct RegionCase {
    const char* name;
    double south, west, north, east;
    double centreLatitude, centreLongitude, latitudeDelta, longitudeDelta;
};

// A crossing box is cut at 180 degrees and only one piece is kept. West 170 to east -175 gives a
// western piece of 10 degrees and an eastern one of 5, so the region is 170 to 180: centre 175,
// delta 10. With 175 to -160 the pieces are 5 and 20, so the eastern one wins with centre -170. On
// a tie of 10 and 10 the eastern piece is taken, centre -175.
TEST(CoordinateFunctions, RegionsFromBoundsKeepTheWiderPieceAcrossTheAntimeridian) {
    const RegionCase cases[] = {
        {"plain box", 46.1, 6.5, 46.9, 7.2, 46.5, 6.85, 0.8, 0.7},
        {"across, the western piece wider", -10, 170, 10, -175, 0, 175, 20, 10},
        {"across, the eastern piece wider", -10, 175, 10, -160, 0, -170, 20, 20},
        {"across, both pieces equal: the eastern one", 0, 170, 2, -170, 1, -175, 2, 10},
        {"a point", 47, 8, 47, 8, 47, 8, 0, 0},
    };
    for (const auto& c : cases) {
        // The bounds are given as the south-west corner, then the north-east one, each with
        // latitude before longitude.
        auto region = ZDRCoordinateRegionFromBounds({{c.south, c.west}, {c.north, c.east}});
        EXPECT_NEAR(region.center.latitude, c.centreLatitude, 1e-9) << c.name;
        EXPECT_NEAR(region.center.longitude, c.centreLongitude, 1e-9) << c.name;
        EXPECT_NEAR(region.span.latitudeDelta, c.latitudeDelta, 1e-9) << c.name;
        EXPECT_NEAR(region.span.longitudeDelta, c.longitudeDelta, 1e-9) << c.name;
    }
}

// Unescaped, the & and = in the text would begin a parameter of their own and the # would cut off
// the rest as a fragment. The ü becomes its two UTF-8 bytes, %C3%BC. Coordinates are written with
// six decimals, and the bar between the two corners is escaped as %7C.
TEST(GeocodingRequest, UserTextIsOneEscapedParameterValueOverTheConfiguredScheme) {
    auto request = ZDRGeocodingConnection::makeWithAddress("Zürich & co=1#top");
    // A service address without a scheme gets https.
    request->setServiceURL("geo.example.org");
    request->setQueryBounds({{46.1, 6.5}, {46.9, 7.2}});
    request->setQueryRegionTLD("ch");
    request->setResultsLanguage("de");
    EXPECT_EQ(request->requestURL(),
              "https://geo.example.org/maps/api/geocode/json?sensor=false"
              "&address=Z%C3%BCrich%20%26%20co%3D1%23top"
              "&bounds=46.100000,6.500000%7C46.900000,7.200000&region=ch&language=de");

    auto reverse = ZDRGeocodingConnection::makeWithCoordinate({47.5, 8.25});
    // A scheme that is given stays, and the trailing slash is not doubled before the path. Bounds,
    // region and language were not set, so their parameters are missing from the address
    // altogether.
    reverse->setServiceURL("http://127.0.0.1:8090/");
    EXPECT_EQ(reverse->requestURL(), "http://127.0.0.1:8090/maps/api/geocode/json?sensor=false&latlng=47.500000,8.250000");
}

struct AnswerCase {
    const char* name;
    const char* body;
    long error;  // 0: results
    size_t results;
};

// ZERO_RESULTS counts as success with an empty list, not as an error. Whatever cannot be read as
// an object with a known status text, including an empty body, ends as kErrorUnknown.
TEST(GeocodingAnswer, StatusesGiveResultsOrTheirErrors) {
    const AnswerCase cases[] = {
        {"ok", R"({"status":"OK","results":[{"formatted_address":"A"},{"formatted_address":"B"}]})", 0, 2},
        {"zero results", R"({"status":"ZERO_RESULTS","results":[]})", 0, 0},
        {"over the limit", R"({"status":"OVER_QUERY_LIMIT"})", ZDRGeocodingConnection::kErrorOverQueryLimit, 0},
        {"denied", R"({"status":"REQUEST_DENIED"})", ZDRGeocodingConnection::kErrorRequestDenied, 0},
        {"invalid", R"({"status":"INVALID_REQUEST"})", ZDRGeocodingConnection::kErrorInvalidRequest, 0},
        {"unknown status", R"({"status":"UNKNOWN_ERROR"})", ZDRGeocodingConnection::kErrorUnknown, 0},
        {"no status", R"({"results":[]})", ZDRGeocodingConnection::kErrorUnknown, 0},
        {"status not a text", R"({"status":1})", ZDRGeocodingConnection::kErrorUnknown, 0},
        {"not JSON", "<html>busy</html>", ZDRGeocodingConnection::kErrorUnknown, 0},
        {"an array", "[]", ZDRGeocodingConnection::kErrorUnknown, 0},
        {"empty", "", ZDRGeocodingConnection::kErrorUnknown, 0},
    };
    for (const auto& c : cases) {
        auto outcome = ZDRGeocodingConnection::parseAnswer(c.body);
        if (c.error) {
            // Stops the test here on a missing error, since the next lines dereference it.
            ASSERT_TRUE(outcome.error) << c.name;
            EXPECT_EQ(outcome.error->domain(), ZDRGeocodingConnection::kErrorDomain) << c.name;
            EXPECT_EQ(outcome.error->code(), c.error) << c.name;
        } else {
            EXPECT_FALSE(outcome.error) << c.name;
            EXPECT_EQ(outcome.results.size(), c.results) << c.name;
        }
    }
}

// The second result holds wrong types on purpose: a number as address reads as empty text, the
// latitude "46.5" is still taken as a number, and a null longitude becomes 0. One odd field
// therefore costs neither the rest of its result nor the other results.
TEST(GeocodingAnswer, ResultsReadEveryPartAndToleratePartsThatAreMissing) {
    auto outcome = ZDRGeocodingConnection::parseAnswer(R"({"status":"OK","results":[
      {"types":["locality","political"],"formatted_address":"Zürich, Switzerland","partial_match":true,
       "address_components":[{"long_name":"Zürich","short_name":"ZH","types":["locality"]},{"long_name":"Switzerland"}],
       "geometry":{"location":{"lat":47.3769,"lng":8.5417},"location_type":"APPROXIMATE",
                   "viewport":{"southwest":{"lat":47.32,"lng":8.44},"northeast":{"lat":47.43,"lng":8.62}}}},
      {"formatted_address":7,"geometry":{"location":{"lat":"46.5","lng":null}}}]})");
    ASSERT_FALSE(outcome.error);
    ASSERT_EQ(outcome.results.size(), 2u);
    const auto& full = *outcome.results[0];
    EXPECT_EQ(full.formattedAddress(), "Zürich, Switzerland");
    EXPECT_EQ(full.types(), (std::vector<std::string>{"locality", "political"}));
    EXPECT_TRUE(full.isPartialMatch());
    ASSERT_EQ(full.addressComponents().size(), 2u);
    EXPECT_EQ(full.addressComponents()[0].shortName(), "ZH");
    // The second component has no short_name, which reads as empty rather than dropping the
    // component.
    EXPECT_EQ(full.addressComponents()[1].shortName(), "");
    EXPECT_EQ(full.geometry().location(), (CLLocationCoordinate2D{47.3769, 8.5417}));
    EXPECT_TRUE(full.geometry().isLocationTypeApproximate());
    EXPECT_FALSE(full.geometry().isLocationTypeRooftop());
    EXPECT_EQ(full.geometry().viewport().northEast, (CLLocationCoordinate2D{47.43, 8.62}));

    const auto& thin = *outcome.results[1];
    EXPECT_EQ(thin.formattedAddress(), "");
    EXPECT_FALSE(thin.isPartialMatch());
    EXPECT_TRUE(thin.addressComponents().empty());
    EXPECT_EQ(thin.geometry().location(), (CLLocationCoordinate2D{46.5, 0}));
}

// Records the one outcome.
class Outcome : public ZDRGeocodingDelegate {
public:
    void geocodingDidFinishWithResults(ZDRGeocodingConnection&, const std::vector<ZDRGeocodingResultPtr>& r) override {
        results = r;
        ++calls;
    }
    void geocodingDidFailWithError(ZDRGeocodingConnection&, const platform::ErrorPtr& e) override {
        error = e;
        ++calls;
    }
    std::vector<ZDRGeocodingResultPtr> results;
    platform::ErrorPtr error;
    // Counts both kinds of callback, so a test can wait for the first and notice a second.
    int calls = 0;
};

struct ServedCase {
    const char* name;
    const char* contentType;
    long error;
};

// The body is the same good JSON in each case and only the Content-Type differs, so the HTML case
// fails because of its header alone.
TEST(GeocodingRequest, OnlyJsonAnswersAreReadAndTheRequestArrivesAsSent) {
    // Guards seenPath and contentType, which the server's handler shares with the test. All three
    // are declared before the server, so they outlive the handler that refers to them.
    std::mutex mutex;
    std::string seenPath;
    const char* contentType = nullptr;
    testsupport::RawHttpServer server([&](int fd, const testsupport::RawHttpServer::Request& request) {
        const char* type;
        {
            // The lock ends with this block, so it is not held while the answer is being sent.
            std::lock_guard lock(mutex);
            seenPath = request.path;
            type = contentType;
        }
        testsupport::RawHttpServer::respond(fd, 200, R"({"status":"OK","results":[{"formatted_address":"Bern"}]})", type);
    });
    const ServedCase cases[] = {
        {"JSON", "application/json", 0},
        {"JSON with a charset", "application/json; charset=UTF-8", 0},
        {"HTML", "text/html", ZDRGeocodingConnection::kErrorNotJson},
    };
    for (const auto& c : cases) {
        {
            std::lock_guard lock(mutex);
            contentType = c.contentType;
        }
        auto outcome = std::make_shared<Outcome>();
        auto request = ZDRGeocodingConnection::makeWithAddress("Bern a&b");
        request->setServiceURL(server.url(""));
        request->setDelegate(outcome);
        request->start();
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return outcome->calls > 0; })) << c.name;
        // Lets anything still queued run, so that the count below would show a second callback.
        platform::RunLoop::main()->runPending();
        EXPECT_EQ(outcome->calls, 1) << c.name;
        if (c.error) {
            ASSERT_TRUE(outcome->error) << c.name;
            EXPECT_EQ(outcome->error->code(), c.error) << c.name;
        } else {
            ASSERT_EQ(outcome->results.size(), 1u) << c.name;
            EXPECT_EQ(outcome->results[0]->formattedAddress(), "Bern") << c.name;
        }
        std::lock_guard lock(mutex);
        EXPECT_EQ(seenPath, "/maps/api/geocode/json?sensor=false&address=Bern%20a%26b") << c.name;
    }
}

TEST(GeocodingRequest, NetworkFailuresCarryTheTransportErrorAndCancelledRequestsStaySilent) {
    // A port held bound without listening: a connection there is refused. Closed instead, it was free for the
    // server of a test running beside this one, which then answered the search.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The port stays zero, which makes bind choose a free one; getsockname then reads back which
    // it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t length = sizeof addr;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    const int port = ntohs(addr.sin_port);
    // Closes the socket when the test ends, also when a later ASSERT returns early. It must stay
    // open until then, as the cancelled request below uses the same port.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    auto outcome = std::make_shared<Outcome>();
    auto request = ZDRGeocodingConnection::makeWithAddress("Bern");
    request->setServiceURL("http://127.0.0.1:" + std::to_string(port));
    request->setDelegate(outcome);
    request->start();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return outcome->calls > 0; }));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), ZDRGeocodingConnection::kErrorNetwork);
    // The geocoding error wraps the cause from the transport, so callers can still get at it.
    EXPECT_TRUE(outcome->error->underlying());

    auto quiet = std::make_shared<Outcome>();
    auto cancelled = ZDRGeocodingConnection::makeWithAddress("Bern");
    cancelled->setServiceURL("http://127.0.0.1:" + std::to_string(port));
    cancelled->setDelegate(quiet);
    // The main loop does not run between start and cancel, so no callback can be delivered from it
    // before the cancellation.
    cancelled->start();
    cancelled->cancel();
    // Silence has no condition to wait for, so the loop runs for a fixed time in which the refused
    // connection could have been reported.
    platform::RunLoop::main()->runFor(platform::Clock::fromSeconds(0.2));
    EXPECT_EQ(quiet->calls, 0);
}

}  // namespace
