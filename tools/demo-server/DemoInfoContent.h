#pragma once
#include <cstdint>
#include <string>

namespace httplib {
class Server;
}

namespace demo {

class DemoCatalogue;

// A physical store in its record layout: address, a location with its view port (south-west and north-east
// corners), name, a page (with its type byte), the warehouse that supplies it and the active flag.
struct StorePlace {
    double latitude, longitude, south, west, north, east;
};
std::string physicalStoreRecordWithPage(const std::string& name, const std::string& address, const StorePlace& place,
                                        const std::string& warehouse, const std::string& pageBytes);
// The words of a store's page in a shop's language ("de", "fr", else English): its group and row titles and
// the opening hours of the demo's stores.
struct StoreWords {
    const char* openingHours;
    const char* contact;
    const char* address;
    const char* telephone;
    const char* hours;
};
const StoreWords& storeWords(const std::string& language);
// The words of the built-in shop with this id (English for a shop the demo does not know).
const StoreWords& storeWordsOfShop(uint32_t shop);
// A store's cell page: a group "Opening hours" with one text cell, and a group "Contact" with the address and a
// telephone number that calls, titled in the words given.
std::string storeCellPage(const std::string& name, const std::string& address, const std::string& hours,
                          const std::string& telephone, const StoreWords& words);

// What the information screens read of a shop, added by the demo server's executable to its built-in catalogue
// (the tests that count the catalogue's records keep theirs): some 300 stores around six Swiss towns (ids from
// kFirstClusterStoreId; the store locator's heat map needs more than a hundred in view) and suppliers whose
// names fill the sections of the suppliers list (ids from kFirstExtraSupplierId). The stores' pages speak the
// shop's language.
inline constexpr uint32_t kFirstClusterStoreId = 1001;
inline constexpr uint32_t kFirstExtraSupplierId = 101;
void addInfoContent(DemoCatalogue& catalogue, uint32_t shop);

// The place search of the web geocoding service:
//   GET /maps/api/geocode/json?address=<text>&...   a JSON answer for the towns of the stores and a street
// found in two of them ("Bahnhofstrasse"); any other text: ZERO_RESULTS; no address: INVALID_REQUEST.
void addGeocodingRoutes(httplib::Server& server);

// The brand's gallery list:
//   GET /_iphone/gallery/   a JSON array of pictures ("lrgSize", "lrgURL", "medURL", "smlURL"): the tiles of the
// catalogue's zoomable drill picture (served by the zoom image routes), addressed on the host the request named.
void addGalleryRoutes(httplib::Server& server, std::string catalogueDirectory);

}  // namespace demo
