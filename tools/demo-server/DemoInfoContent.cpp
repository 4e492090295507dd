/*
 * Builds the stores and suppliers of a demo shop as bytes for the client and answers two HTTP
 * routes, a place search and a picture gallery. The country and town tables feed both sides:
 * addInfoContent scatters stores around the towns of the shop's region, and the place search finds
 * the same towns, with a box for each. A store record is nested: storeCellPage lays out the page,
 * and physicalStoreRecordWithPage puts it between the place and the warehouse. The bytes follow a
 * fixed order with no field names, so each write has to stay where it is.
 */
#include "DemoInfoContent.h"

#include <httplib.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include "DemoBytes.h"
#include "DemoCatalogue.h"
#include "DemoShops.h"

namespace demo {

namespace {

using bytes::putDouble;
using bytes::putText1;
using bytes::putU32;

// A town's streets, in the town's own language and spelling (Germany writes "ß" where Switzerland writes "ss").
using Streets = const char* const[6];
// Entry 0 is the street that the place search answers for a region's first two towns, and
// addInfoContent picks entries by id % 6, so a list needs all six.
const Streets kSwissGermanStreets = {"Bahnhofstrasse", "Marktgasse", "Seestrasse", "Hauptstrasse", "Kirchweg", "Rosenweg"};
const Streets kGermanStreets = {"Bahnhofstraße", "Marktstraße", "Seestraße", "Hauptstraße", "Kirchweg", "Rosenweg"};
const Streets kFrenchStreets = {"Rue de la Gare", "Rue du Marché", "Quai du Lac", "Grand-Rue", "Chemin de l'Église",
                                "Chemin des Roses"};
const Streets kItalianStreets = {"Via della Stazione", "Via del Mercato", "Riva del Lago", "Via Principale",
                                 "Via della Chiesa", "Via delle Rose"};

// A country as the place search names it in German, French and English, with its telephone prefix and the
// answer's box around it.
struct Country {
    const char* de;
    const char* fr;
    const char* en;
    const char* dialling;
    double latitude, longitude, south, west, north, east;
    // Only the beginning of the language counts, so "de-CH" gives the German name; an empty or
    // other language gives the English one.
    const char* nameIn(const std::string& language) const {
        return language.rfind("de", 0) == 0 ? de : language.rfind("fr", 0) == 0 ? fr : en;
    }
};
const Country kSwitzerland{"Schweiz", "Suisse", "Switzerland", "+41", 46.8182, 8.2275, 45.8179, 5.9559, 47.8084, 10.4921};
const Country kGermany{"Deutschland", "Allemagne", "Germany", "+49", 51.1657, 10.4515, 47.2701, 5.8663, 55.0581, 15.0419};

// Town order and store counts decide the store ids, which run on from town to town: a 121st store
// in the first town would shift the ids of all later towns.
struct Town {
    const char* name;
    const char* postcode;
    const char* areaCode;  // the town's telephone area, as its stores' numbers begin after the country's prefix
    const Streets& streets;
    double latitude, longitude;
    int stores;
    // The answer's box around the town.
    double south, west, north, east;
};

// The stores of the Swiss shop (and of a shop the demo does not know) around six Swiss towns, those of the German
// shop, which sells in Germany, around six German towns; 300 each.
const Town kSwissTowns[] = {
    {"Zürich", "8001", "44", kSwissGermanStreets, 47.3769, 8.5417, 120, 47.3202, 8.4480, 47.4347, 8.6254},
    {"Bern", "3011", "31", kSwissGermanStreets, 46.9480, 7.4474, 50, 46.9190, 7.2945, 46.9901, 7.4955},
    {"Basel", "4051", "61", kSwissGermanStreets, 47.5596, 7.5886, 40, 47.5192, 7.5548, 47.5898, 7.6341},
    {"Genève", "1201", "22", kFrenchStreets, 46.2044, 6.1432, 40, 46.1777, 6.1103, 46.2318, 6.1761},
    {"Lausanne", "1003", "21", kFrenchStreets, 46.5197, 6.6323, 25, 46.5043, 6.5841, 46.6024, 6.6789},
    {"Lugano", "6900", "91", kItalianStreets, 46.0037, 8.9511, 25, 45.9697, 8.9122, 46.0470, 8.9812},
};
const Town kGermanTowns[] = {
    {"Berlin", "10115", "30", kGermanStreets, 52.5200, 13.4050, 120, 52.3383, 13.0884, 52.6755, 13.7611},
    {"Köln", "50667", "221", kGermanStreets, 50.9375, 6.9603, 50, 50.8304, 6.7725, 51.0847, 7.1620},
    {"München", "80331", "89", kGermanStreets, 48.1351, 11.5820, 40, 48.0616, 11.3608, 48.2482, 11.7229},
    {"Hamburg", "20095", "40", kGermanStreets, 53.5511, 9.9937, 40, 53.3951, 9.7320, 53.7394, 10.3253},
    {"Frankfurt am Main", "60311", "69", kGermanStreets, 50.1109, 8.6821, 25, 50.0153, 8.4727, 50.2271, 8.8004},
    {"Leipzig", "04109", "341", kGermanStreets, 51.3397, 12.3731, 25, 51.2381, 12.2366, 51.4481, 12.5424},
};

struct Region {
    const Country& country;
    const Town* begin;
    const Town* end;
    // The street the place search finds in two of the region's towns (the first two).
    const char* streetInTwoTowns;
};
// regionOfShop picks by position, Switzerland at 0 and Germany at 1. The spelling of the street,
// in lower case like the query, decides which country a street search finds.
const Region kRegions[] = {
    {kSwitzerland, std::begin(kSwissTowns), std::end(kSwissTowns), "bahnhofstrasse"},
    {kGermany, std::begin(kGermanTowns), std::end(kGermanTowns), "bahnhofstraße"},
};

// The region whose stores a shop has: Germany for the German shop, else Switzerland.
const Region& regionOfShop(uint32_t shop) { return languageOfShop(shop) == "de" ? kRegions[1] : kRegions[0]; }

// A small deterministic scatter in [-1, 1).
double scatter(uint32_t n, uint32_t salt) {
    // The unsigned products wrap around, so a number and salt give the same value on each run and
    // the stores stay where they are.
    uint32_t x = n * 2654435761u ^ (salt * 40503u + 0x9E3779B9u);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // A remainder of 15000 gives 0.5; the largest, 19999, gives 0.9999, so 1 is never reached.
    return double(x % 20000) / 10000.0 - 1.0;
}

std::string supplierRecord(const std::string& name) {
    std::string out;
    putText1(out, name);
    out += char(0);   // no page
    putU32(out, 0);   // no departments
    return out;
}

// Works byte by byte: in the default C locale only ASCII letters change, so the bytes of "ü" stay
// as they are. The unsigned char parameter matters because std::tolower is undefined for negative
// values other than EOF.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string resultJson(const std::string& address, double lat, double lng, double south, double west, double north,
                       double east, const char* type) {
    char geometry[512];
    std::snprintf(geometry, sizeof geometry,
                  "\"geometry\":{\"location\":{\"lat\":%.6f,\"lng\":%.6f},\"location_type\":\"%s\","
                  "\"viewport\":{\"southwest\":{\"lat\":%.6f,\"lng\":%.6f},\"northeast\":{\"lat\":%.6f,\"lng\":%.6f}}}",
                  lat, lng, type, south, west, north, east);
    return "{\"formatted_address\":\"" + address + "\",\"types\":[\"locality\",\"political\"]," + geometry + "}";
}

}  // namespace

std::string physicalStoreRecordWithPage(const std::string& name, const std::string& address, const StorePlace& place,
                                        const std::string& warehouse, const std::string& pageBytes) {
    std::string out;
    putText1(out, address);
    out += char(1);
    // These take 48 bytes in all. The order is that of the place's braces in addInfoContent: the
    // point first, then south, west, north and east.
    for (double v : {place.latitude, place.longitude, place.south, place.west, place.north, place.east}) putDouble(out, v);
    putText1(out, name);
    out += pageBytes;
    out += char(1);
    putText1(out, warehouse);
    out += char(1);
    return out;
}

// The language must be exactly "de" or "fr", unlike in Country::nameIn; "de-CH" gets the English
// words. The words are static, so the returned reference stays valid.
const StoreWords& storeWords(const std::string& language) {
    static const StoreWords de{"Öffnungszeiten", "Kontakt", "Adresse", "Telefon",
                               "Montag bis Samstag von 8 bis 19 Uhr geöffnet."};
    static const StoreWords fr{"Horaires d'ouverture", "Contact", "Adresse", "Téléphone",
                               "Ouvert du lundi au samedi, de 8\u00a0h à 19\u00a0h."};
    static const StoreWords en{"Opening hours", "Contact", "Address", "Telephone",
                               "Open Monday to Saturday, 8 to 19 o'clock."};
    return language == "de" ? de : language == "fr" ? fr : en;
}

const StoreWords& storeWordsOfShop(uint32_t shop) {
    std::string language;
    for (const DemoShop& offered : builtInShops())
        if (offered.domainId == int32_t(shop)) language = offered.languageCode;
    return storeWords(language);
}

// Writes a named page with two groups: the opening hours with one text cell, and the contact with
// two key-value cells for address and telephone. Each count is written ahead of what it counts, so
// adding a cell or group means raising the number before it.
std::string storeCellPage(const std::string& name, const std::string& address, const std::string& hours,
                          const std::string& telephone, const StoreWords& words) {
    const char kCellPage = 0, kKeyValueCell = 2, kTextCell = 3, kTelephoneAction = 6, kPcData = 5;
    auto optionalText = [](std::string& out, const std::string& text) {
        out += char(1);
        putText1(out, text);
    };
    // A key-value cell: no id, the action (or none), visible everywhere, the key, one plain-text value, no icon.
    auto keyValue = [&](std::string& out, const std::string& key, const std::string& value, const std::string& action) {
        out += kKeyValueCell;
        out += char(0);
        // No action is a single zero byte; otherwise a byte 1 comes before the action's own bytes.
        // The explicit one-character string is needed because "" would append nothing.
        out += action.empty() ? std::string(1, char(0)) : char(1) + action;
        out += char(0);
        putText1(out, key);
        out += char(1);
        out += char(1);
        out += kPcData;
        putU32(out, uint32_t(value.size()));
        out += value;
        out += char(0);
    };
    std::string page{kCellPage, char(0)};
    optionalText(page, name);
    page += char(2);  // two groups
    page += char(0);
    optionalText(page, words.openingHours);
    page += char(1);
    page += kTextCell;
    // The braces make a string of four zero bytes; one built from a plain literal of zeros would
    // end at the first.
    page += std::string{char(0), char(0), char(0), char(0)};  // no id, no action, visible everywhere, no title
    putU32(page, uint32_t(hours.size()));
    page += hours;
    page += char(0);
    optionalText(page, words.contact);
    page += char(2);
    keyValue(page, words.address, address, "");
    // A telephone number of 16 characters makes an action of 18 bytes: its kind, the length and
    // the text.
    std::string call(1, kTelephoneAction);
    putText1(call, telephone);
    keyValue(page, words.telephone, telephone, call);
    return page;
}

void addInfoContent(DemoCatalogue& c, uint32_t shop) {
    const uint64_t stamp = 10;
    const StoreWords& words = storeWordsOfShop(shop);
    const Region& region = regionOfShop(shop);
    uint32_t id = kFirstClusterStoreId;
    for (const Town* town = region.begin; town != region.end; ++town)
        for (int i = 0; i < town->stores; ++i, ++id) {
            // Spread over about 5 km around the centre, denser towards it.
            double dLat = scatter(id, 1) * std::abs(scatter(id, 3)) * 0.045;
            // The second factor shrinks the first: 0.5 with 0.5 moves the store only a quarter of
            // the way. Longitude gets the larger limit because its degrees are shorter here, about
            // 76 km against 111 km at 47° north, so 0.065 and 0.045 both come to about 5 km.
            double dLon = scatter(id, 2) * std::abs(scatter(id, 4)) * 0.065;
            std::string street = town->streets[id % 6];
            std::string name = std::string("Demo ") + town->name + " " + std::to_string(i + 1);
            // House numbers run from 1 to 97. As 6 and 97 share no factor, street and number
            // repeat together only after 582 ids, so the 300 stores of a shop all have their own
            // address.
            std::string address = street + " " + std::to_string(1 + id % 97) + ", " + town->postcode + " " + town->name;
            const double lat = town->latitude + dLat, lon = town->longitude + dLon;
            // The last two groups run from 10 to 99 and from 10 to 98, so both have two digits,
            // and the pair repeats only after 90 * 89 = 8010 ids.
            const std::string telephone = std::string(region.country.dialling) + " " + town->areaCode + " 555 " +
                                          std::to_string(10 + id % 90) + " " + std::to_string(10 + id % 89);
            // putRecord creates the resource if the shop has none yet, and running this again
            // replaces the records under the same ids. The store's own box reaches 0.002 degrees
            // each way, about 220 m to the north and south.
            c.putRecord(shop, "PHYSICALSTORE", ZDRIdent32::make(id),
                        {{"", physicalStoreRecordWithPage(
                                  name, address, {lat, lon, lat - 0.002, lon - 0.002, lat + 0.002, lon + 0.002},
                                  id % 2 ? "W1" : "W2",
                                  storeCellPage(name, address, words.hours, telephone, words))}},
                        stamp);
        }
    // Suppliers for every kind of section: letters, digits, signs and an accented first letter. None of them has
    // articles in the catalogue, so none lists a department: a supplier department holds the articles of the one
    // supplier it is named after, and these names listing Ferrum's or Lumina's would show those under their own.
    const char* const suppliers[] = {
        "Alpina Werkzeug", "ABC Garten",    "Bergmann Licht", "Bosco Holz",          "Citrus Farben", "Delta Elektro",
        "Electra Lighting", "Helvetia Tools", "Kupfer & Co.", "Nordlicht",          "Pinselwerk",    "Rasenprofi",
        "Schraubenhaus",   "Tessiner Terracotta", "Vulcano Grill", "Zangen Zwahlen", "3D Druck AG",  "Ökogarten",
    };
    // Ids follow the order of the list, so a name added at the end leaves the others' ids alone.
    uint32_t supplierId = kFirstExtraSupplierId;
    for (const char* name : suppliers)
        c.putRecord(shop, "SUPPLIER", ZDRIdent32::make(supplierId++), {{"", supplierRecord(name)}}, stamp);
}

void addGeocodingRoutes(httplib::Server& server) {
    server.Get("/maps/api/geocode/json", [](const httplib::Request& req, httplib::Response& res) {
        const char* kJson = "application/json; charset=UTF-8";
        if (!req.has_param("address")) {
            res.set_content(R"({"status":"INVALID_REQUEST","results":[]})", kJson);
            return;
        }
        const std::string query = lowered(req.get_param_value("address"));
        // Answers in the language asked for, as a geocoder does: the country's name in it.
        const std::string language = req.has_param("language") ? req.get_param_value("language") : std::string();
        // Names count anywhere in the query, and towns come before countries: "Zürich, Schweiz"
        // gives two results, the town and then Switzerland.
        std::vector<std::string> results;
        for (const Region& region : kRegions)
            for (const Town* town = region.begin; town != region.end; ++town)
                if (query.find(lowered(town->name)) != std::string::npos ||
                    (std::strcmp(town->name, "Genève") == 0 && query.find("geneva") != std::string::npos))
                    results.push_back(resultJson(std::string(town->name) + ", " + region.country.nameIn(language),
                                                 town->latitude, town->longitude, town->south, town->west, town->north,
                                                 town->east, "APPROXIMATE"));
        for (const Region& region : kRegions) {
            const Country& c = region.country;
            if (query.find(lowered(c.de)) != std::string::npos || query.find(lowered(c.fr)) != std::string::npos ||
                query.find(lowered(c.en)) != std::string::npos)
                results.push_back(resultJson(c.nameIn(language), c.latitude, c.longitude, c.south, c.west, c.north,
                                             c.east, "APPROXIMATE"));
        }
        // The store locator's start: the part of Europe where both shops have their stores.
        if (query.find("europe") != std::string::npos || query.find("europa") != std::string::npos)
            results.push_back(resultJson(language.rfind("de", 0) == 0 ? "Europa" : "Europe", 50.2, 10.3, 45.4, 5.6,
                                         55.0, 15.0, "APPROXIMATE"));
        // Streets are tried only when nothing else matched: "Bahnhofstrasse" gives Zürich and
        // Bern, "Bahnhofstrasse Zürich" just the town. The check also stops a later region once an
        // earlier one has answered.
        for (const Region& region : kRegions)
            if (results.empty() && query.find(region.streetInTwoTowns) != std::string::npos)
                for (const Town* town = region.begin; town != region.begin + 2; ++town) {
                    std::string street = town->streets[0];
                    results.push_back(resultJson(street + ", " + town->postcode + " " + town->name + ", " +
                                                     region.country.nameIn(language),
                                                 town->latitude + 0.002, town->longitude - 0.001, town->latitude - 0.004,
                                                 town->longitude - 0.006, town->latitude + 0.008, town->longitude + 0.004,
                                                 "GEOMETRY_CENTER"));
                }
        std::string body = "{\"status\":\"" + std::string(results.empty() ? "ZERO_RESULTS" : "OK") + "\",\"results\":[";
        for (size_t i = 0; i < results.size(); ++i) body += (i ? "," : "") + results[i];
        body += "]}";
        res.set_content(body, kJson);
    });
}

// The directory is copied into the handler, which can run long after this call has returned.
void addGalleryRoutes(httplib::Server& server, std::string directory) {
    server.Get("/_iphone/gallery/", [directory](const httplib::Request& req, httplib::Response& res) {
        std::vector<std::string> tiles;
        // With the error code, a missing directory gives an empty range rather than an exception,
        // and the answer is "[]".
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(directory + "/zoom/drill/TileGroup0", ec))
            if (entry.path().extension() == ".jpg") tiles.push_back(entry.path().filename().string());
        // Directory order is unspecified. The sort compares text, so "1-10-0.jpg" comes before
        // "1-2-0.jpg".
        std::sort(tiles.begin(), tiles.end());
        // The links use the host the client asked for, so they lead back to the address by which
        // it reached this server.
        const std::string base = "http://" + req.get_header_value("Host") + "/gallery/zoom/drill/TileGroup0/";
        std::string body = "[";
        for (size_t i = 0; i < tiles.size(); ++i) {
            const std::string url = base + tiles[i];
            // The std::string makes the first + valid, as two character pointers cannot be added.
            body += (i ? "," : "") + std::string("{\"lrgSize\":[256,256],\"lrgURL\":\"") + url + "\",\"medURL\":\"" + url +
                    "\",\"smlURL\":\"" + url + "\"}";
        }
        body += "]";
        res.set_content(body, "application/json");
    });
}

}  // namespace demo
