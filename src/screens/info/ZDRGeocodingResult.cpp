/*
 * Builds a place from one JSON result by pulling out each key through small tolerant readers.
 * member() finds a key or yields a shared null, and the typed readers turn an unfit value into an
 * empty one, so the constructors need no error path. The result's constructor builds the geometry
 * and the address components from their nested objects.
 */
#include "screens/info/ZDRGeocodingResult.h"
#include <nlohmann/json.hpp>
#include "screens/info/JsonNumbers.h"

namespace {

using nlohmann::json;

// Returns a reference into the object, or to the static null, so nested lookups such as "viewport"
// then "southwest" need no checks between them. The object must outlive the reference.
const json& member(const json& object, const char* key) {
    static const json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

std::string stringOf(const json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

std::vector<std::string> texts(const json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    // Items that are not text are skipped and the rest keep their order: ["a", 1, "b"] gives "a"
    // and "b".
    for (const auto& item : value)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

platform::CLLocationCoordinate2D coordinate(const json& object) {
    return {jsonNumber(member(object, "lat")), jsonNumber(member(object, "lng"))};
}

// The value's own truth: a boolean as it is, a number other than 0, a non-empty text other than "0"/"false".
bool truth(const json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) {
        const auto s = value.get<std::string>();
        return !s.empty() && s != "0" && s != "false" && s != "NO";
    }
    // Null, lists and objects count as false, so a missing "partial_match" means a full match.
    return false;
}

}  // namespace

ZDRGeocodingAddressComponent::ZDRGeocodingAddressComponent(const json& object)
    : types_(texts(member(object, "types"))),
      longName_(stringOf(member(object, "long_name"))),
      shortName_(stringOf(member(object, "short_name"))) {}

ZDRGeocodingGeometry::ZDRGeocodingGeometry(const json& object)
    : location_(coordinate(member(object, "location"))),
      locationType_(stringOf(member(object, "location_type"))) {
    // Without a viewport both corners are read from the shared null.
    const json& viewport = member(object, "viewport");
    viewport_.southWest = coordinate(member(viewport, "southwest"));
    viewport_.northEast = coordinate(member(viewport, "northeast"));
}

ZDRGeocodingResult::ZDRGeocodingResult(const json& object)
    : types_(texts(member(object, "types"))),
      formattedAddress_(stringOf(member(object, "formatted_address"))),
      geometry_(member(object, "geometry")),
      partialMatch_(truth(member(object, "partial_match"))) {
    const json& components = member(object, "address_components");
    if (components.is_array())
        for (const auto& component : components) components_.emplace_back(component);
}
