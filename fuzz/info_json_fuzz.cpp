// The information screens' JSON readers, both on every input: the gallery's list and the place search's answer.
// Each gives results or an error, never both, and never fails otherwise; every result's parts can be read, and
// a coordinate the map cannot place is told apart by the check the store locator filters with.
#include "FuzzSupport.h"
#include "screens/info/PhotoSet.h"
#include "screens/info/ZDRCoordinateBounds.h"
#include "screens/info/ZDRGeocodingConnection.h"
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    const std::string body(fuzzsupport::text(data, size));

    auto gallery = PhotoSet::parseGallery(body, [](const std::string& url) { return "local/" + url; });
    if (gallery.error && !gallery.photos.empty()) std::abort();
    if (!gallery.error) {
        PhotoSet set("Pictures", gallery.photos);
        for (size_t i = 0; i < set.numberOfPhotos(); ++i) {
            auto photo = set.photoAtIndex(long(i));
            if (!photo || photo->index() != int32_t(i) || photo->urlLarge().rfind("local/", 0) != 0) std::abort();
        }
        if (set.photoAtIndex(long(set.numberOfPhotos())) || set.photoAtIndex(-1)) std::abort();
    }

    auto answer = ZDRGeocodingConnection::parseAnswer(body);
    if (answer.error && !answer.results.empty()) std::abort();
    if (answer.error && answer.error->domain() != ZDRGeocodingConnection::kErrorDomain) std::abort();
    for (const auto& result : answer.results) {
        if (!result) std::abort();
        size_t length = result->formattedAddress().size();
        for (const auto& component : result->addressComponents()) length += component.longName().size();
        const auto location = result->geometry().location();
        if (ZDRIsUsableCoordinate(location) &&
            (!std::isfinite(location.latitude) || std::fabs(location.latitude) > 90 || std::fabs(location.longitude) > 180))
            std::abort();
        (void)ZDRCoordinateRegionFromBounds(result->geometry().viewport());
        (void)length;
    }
    return 0;
}
