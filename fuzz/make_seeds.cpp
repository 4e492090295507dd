// Writes the seed corpora of the fuzz targets into <directory>/<target>/, from our own writers (keys,
// records, index files, property lists, SOAP messages) and the demo sync server's answers, broken ones
// included. Usage: fuzz_seeds <directory>
#include <libxml/tree.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include "DemoCatalogue.h"
#include "DemoSyncAnswer.h"
#include "SyncFuzzSetup.h"
#include "engine/search/ZDRSearchIndexer.h"
#include "engine/search/ZDRSearchText.h"
#include "engine/search/ZDRStringIndex.h"
#include "engine/storage/ZDRRLargeObjectRef.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "foundation/ZDRGenericStreamWriter.h"
#include "platform/PropertyList.h"
#include "platform/Xml.h"
#include "webservice/CheckoutServiceMessages.h"
#include "webservice/TypesSchema.h"

namespace fs = std::filesystem;

namespace {

// Set by main before the first writer runs; seed() puts its files below it.
fs::path root;

// A second seed with the same target and name replaces the first, so names must differ within a
// target. They must not contain a slash either, as just the target's directory is created.
void seed(const std::string& target, const std::string& name, std::string_view bytes) {
    fs::create_directories(root / target);
    std::ofstream(root / target / name, std::ios::binary) << bytes;
}
std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
// Reads in binary mode, so line ends and UTF-16 or UTF-8 bytes reach the seed unchanged. A file
// that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
// Puts the choice in front as one raw byte, not as a digit: choice 5 becomes the byte 0x05. The
// targets that take a choice read it from there and treat the rest as their input.
std::string withChoice(uint8_t choice, std::string_view bytes) { return std::string(1, char(choice)) + std::string(bytes); }

// The domain number, resource names and key kinds here must agree with those in SyncFuzzSetup.h,
// because the client's side is set up from that header. The last arguments of the records rise
// from 10 to 14, so that a request can name a stamp in their middle.
void syncAnswers() {
    demo::DemoCatalogue c;
    c.addResource(1, "article", demo::KeyKind::Ident32);
    c.addResource(1, "price", demo::KeyKind::Ident32WithArgs);
    c.addResource(1, "document", demo::KeyKind::Ident);
    c.putRecord(1, "article", ZDRIdent32::make(1), {{"", "Hammer"}}, 10);
    c.putRecord(1, "article", ZDRIdent32::make(2), {{"", "Zange"}}, 11);
    c.putRecord(1, "price", ZDRIdent32WithArgs::make(5), {{"w=1", "3.99"}, {"w=2", "4.99"}}, 12);
    c.putRecord(1, "document", ZDRIdent::make("manual/a.pdf"), {{"", "%PDF-1.4 demo"}}, 13);
    c.deleteRecord(1, "article", *ZDRIdent32::make(2), 14);

    demo::SyncRequest request;
    request.version = 20;
    demo::RequestedDomain domain;
    domain.syncDomainId = 1;
    // The variants come from the constant that the client's domain uses too, so the request and
    // the reader cannot drift apart.
    domain.resources = {{"article", 0, 0, {}}, {"price", 0, 0, syncfuzz::kPriceVariants}, {"document", 0, 0, {}}};
    request.domains = {domain};
    seed("sync_answer", "full", bytesOf(demo::buildSyncAnswer(request, c, {})));
    // 11 lies between the numbers given to the records above: 10 and 11 are not beyond it, while
    // 12, 13 and the deletion at 14 are.
    request.domains[0].stamp = 11;
    seed("sync_answer", "diff", bytesOf(demo::buildSyncAnswer(request, c, {})));
    // Back to 0, or the maintenance and fault answers below would be built from the request with
    // stamp 11.
    request.domains[0].stamp = 0;
    demo::AnswerOptions maintenance;
    maintenance.serverState = 1;
    seed("sync_answer", "maintenance", bytesOf(demo::buildSyncAnswer(request, c, maintenance)));
    for (const char* fault : {"WrongMagic", "WrongDomain", "MoreDomains", "WrongResourceCount", "WrongVariantName",
                              "TruncatedHeader", "HugeRecord"}) {
        demo::AnswerOptions options;
        // A name that is not recognised leaves the default fault in place, and the seed is still
        // written under that name, so the list must keep to names answerFaultFromName() knows.
        if (auto f = demo::answerFaultFromName(fault)) options.fault = *f;
        seed("sync_answer", std::string("fault-") + fault, bytesOf(demo::buildSyncAnswer(request, c, options)));
    }

    // The record target reads the answer's header blocks (choices 4 and 5) too.
    auto answer = demo::buildSyncAnswer(request, c, {});
    // The header's length stands at byte 8 and counts its own four bytes, so the block starts at
    // byte 12 and has length - 4 bytes: a length of 100 gives bytes 12 to 107. It is copied with
    // memcpy because the position need not be aligned for a uint32_t.
    uint32_t length = 0;
    std::memcpy(&length, answer.data() + 8, 4);
    seed("record", "sync-header", withChoice(4, std::string_view(reinterpret_cast<const char*>(answer.data()) + 12, length - 4)));
}

// The choice byte of a key seed has two halves: the upper four bits hold classIndex, the lower
// four the kind of reading. Class 2 with kind 1 gives 2 << 4 | 1 = 0x21. Each key is written in
// several forms under one common number.
void records() {
    struct Key {
        uint8_t classIndex;
        ZDRIdentPtr key;
    } keys[] = {{0, ZDRIdent::make("manual/a.pdf")},
                {1, ZDRIdent32::make(4711)},
                {2, ZDRIdent32WithArgs::withVariant(5, "w=1")},
                {3, ZDRIdentExternal::keyClass().withIdentifier("http://example.invalid/a.png")},
                {4, ZDRIdentByteArray::keyClass().withIdentifier("0a0b0c")}};
    int n = 0;
    for (auto& [index, key] : keys) {
        // withIdentifier() may give no key. Such an entry is passed over before n is counted up,
        // so the numbers in the seed names stay without gaps, but then no longer match the class
        // index.
        if (!key) continue;
        const ZDRIdentClass& keyClass = key->identClass();
        // Two writers, since each gathers what is written to it: with one, the second form would
        // follow the first in the same seed.
        ZDRNSMutableDataWriter plain, withVariant;
        key->writeToWriter(plain);
        key->writeToWriterIncludeVariant(withVariant);
        std::string tag = std::to_string(n++);
        seed("record", "key-" + tag, withChoice(uint8_t(index << 4 | 0), bytesOf(plain.data())));
        seed("record", "key-variant-" + tag, withChoice(uint8_t(index << 4 | 1), bytesOf(withVariant.data())));
        seed("record", "identifier-" + tag, withChoice(uint8_t(index << 4 | 3), key->identifier()));
        // A key for which no record key can be made simply gets no such seed.
        if (auto recordKey = storekeys::recordKey(keyClass, *key))
            seed("record", "record-key-" + tag, withChoice(uint8_t(index << 4 | 7), *recordKey));
        seed("record", "file-name-" + tag, withChoice(9, key->identifier()));
    }
    auto ref = ZDRRLargeObjectRef("/data/Library/Caches/r/3/a.dat").copyData();
    seed("record", "large-object-ref", withChoice(6, ref.view()));
    ZDRNSMutableDataWriter sequence;
    const uint8_t blob[] = {1, 2, 3};
    // Each value follows a byte from 0 to 5 that numbers the writing method used for it. The comma
    // operator keeps the byte ahead of its value; as arguments of one call their order would not
    // be fixed.
    sequence.writeByte(0), sequence.writeBlob(blob, 3);
    sequence.writeByte(1), sequence.write1BString("Stahl");
    sequence.writeByte(2), sequence.write2BString("Zange");
    sequence.writeByte(3), sequence.writeNSString("Schraube");
    sequence.writeByte(4), sequence.writeCString("Nagel");
    sequence.writeByte(5), sequence.writeDate(platform::Date(1700000000));
    seed("record", "sequence", withChoice(15, bytesOf(sequence.data())));
}

class TextIndexer : public ZDRSearchIndexer {
public:
    // Allows four bytes for each input byte plus one: the longest text used below,
    // "Rohrzange|Wasser" with 16 bytes, gives 65. The result fits into 16 bits for data of up to
    // 16383 bytes.
    uint16_t searchStringLengthEstimateFromData(const ZDRData& data) const override { return uint16_t(data.size() * 4 + 1); }
    uint16_t addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t) const override {
        std::string folded = normalizeSearchText(data.view());
        std::memcpy(buffer, folded.data(), folded.size());
        return uint16_t(folded.size());
    }
};

// Makes two index files: one from an index that never held a text, and one from an index that was
// filled, had an entry deleted and was compacted before writing.
void stringIndexes() {
    const TextIndexer indexer;
    ZDRStringIndex empty(9);
    empty.finishInit();
    ZDRNSMutableDataWriter emptyFile;
    empty.writeToWriter(&emptyFile);
    seed("string_index", "empty", bytesOf(emptyFile.data()));

    ZDRStringIndex index(9);
    index.finishInit();
    // The texts get the numbers 1 to 5, one more than their place in the array. Some hold
    // separators such as | and ; or a space.
    const char* texts[] = {"Hammer|Stahl", "Zange rot", "Schraube M4", "Rohrzange|Wasser", "abc;def"};
    for (uint32_t i = 0; i < std::size(texts); ++i)
        index.searchableUpdated(i + 1, ZDRData::copyOf(std::string_view(texts[i])), indexer);
    // Number 3 is "Schraube M4", so four of the five texts are left when the file is written.
    index.searchableDeleted(3);
    index.compact();
    ZDRNSMutableDataWriter file;
    index.writeToWriter(&file);
    seed("string_index", "five", bytesOf(file.data()));
}

// The choices follow the config target's first byte: an even one selects the shop loader, an odd
// one the application loader.
void configurations(const fs::path& source) {
    for (const char* name : {"demoShop.xml", "demoBase.xml"}) seed("config_xml", name, withChoice(0, readFile(source / "data/demo" / name)));
    seed("config_xml", "application", withChoice(1, readFile(source / "data/demo/ZDRApplicationConfig.xml")));
    // The same file once more, but with 5 >> 1 = 2 passed to parseWithBuf() where the seed before
    // passes 0.
    seed("config_xml", "application-test", withChoice(5, readFile(source / "data/demo/ZDRApplicationConfig.xml")));
}

void soapReplies() {
    // Leaves the Body open, and end closes it, so a seed is made by putting an element between
    // them. The prefixes declared here are the ones used in the element names and in xsi:type
    // below.
    const std::string envelope =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
        " xmlns:common=\"urn:com/quorvane/xml/common\" xmlns:page=\"urn:com/quorvane/xml/page\""
        " xmlns:types=\"urn:com/quorvane/xml/types\" xmlns:CheckoutService=\"urn:com/quorvane/xml/orvo\"><soap:Body>";
    const std::string end = "</soap:Body></soap:Envelope>";
    struct Reply {
        uint8_t choice;
        std::shared_ptr<webservice::SoapMessage> message;
        const char* element;
    } replies[] = {{0, std::make_shared<webservice::CheckoutService_getDeliveryInformationResponse>(), "CheckoutService:getDeliveryInformationResponse"},
                   {1, std::make_shared<webservice::CheckoutService_getSummaryResponse>(), "CheckoutService:getSummaryResponse"},
                   {2, std::make_shared<webservice::CheckoutService_placeOrderResponse>(), "CheckoutService:placeOrderResponse"},
                   {3, std::make_shared<webservice::types_Order>(), "types:Order"}};
    // These messages are fresh objects with no field set, so they give the bare form of each
    // reply; the handwritten seeds after the loop bring attributes and child elements.
    for (auto& [choice, message, element] : replies) {
        // Parsed anew for each message, because the node is made for this document and xmlAddChild
        // hands it over to the document's tree. Body is the root's one child, so firstElement()
        // finds it.
        auto doc = platform::XmlDocument::parse(envelope + end);
        xmlNode* body = platform::xml::firstElement(doc->root());
        xmlAddChild(body, message->xmlNodeForDoc(doc->doc(), element, ""));
        seed("soap_reply", std::string("reply-") + std::to_string(choice), withChoice(choice, doc->toString()));
    }
    seed("soap_reply", "order-with-positions",
         withChoice(3, envelope + "<types:Order id='AQI=' name='Bestellung 7' date='2024-03-01T10:00:00Z' state='OPEN'>"
                           "<position xsi:type='types:Position' quantity='2'/><syncStamp stamp='12'/></types:Order>" + end));
    seed("soap_reply", "shop", withChoice(4, envelope + "<types:Shop id='42' tenantId='7' name='Demo'/>" + end));
    // A fault can come in place of an expected reply, so both fault seeds use choice 0, that of
    // the delivery information response.
    seed("soap_reply", "fault-11",
         withChoice(0, envelope + "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Sitzung abgelaufen"
                           "</faultstring><detail><sessionException><message>x</message></sessionException></detail>"
                           "</soap:Fault>" + end));
    // SOAP 1.2 has another envelope namespace and other fault elements, so this seed brings its
    // own envelope instead of the shared one.
    seed("soap_reply", "fault-12",
         withChoice(0, "<e:Envelope xmlns:e='http://www.w3.org/2003/05/soap-envelope'><e:Body><e:Fault><e:Code><e:Value>"
                       "e:Sender</e:Value></e:Code><e:Reason><e:Text xml:lang='de'>Nein</e:Text></e:Reason><e:Detail>"
                       "text</e:Detail></e:Fault></e:Body></e:Envelope>"));
}

void propertyLists(const fs::path& source) {
    seed("plist", "Info.plist", readFile(source / "data/demo/Info.plist"));
    // One entry for each of several kinds of value, with a negative number inside the list and the
    // bytes 0 and 255 at the ends of the data.
    platform::Value::Dictionary d{{"name", platform::Value(std::string("Demo"))},
                                  {"count", platform::Value(int64_t(3))},
                                  {"ratio", platform::Value(0.25)},
                                  {"on", platform::Value(true)},
                                  {"when", platform::Value(platform::Date(1700000000))},
                                  {"bytes", platform::Value(platform::Value::Bytes{0, 1, 254, 255})},
                                  {"list", platform::Value(platform::Value::Array{platform::Value(std::string("a")), platform::Value(int64_t(-1))})}};
    if (auto text = platform::PropertyList::serialize(platform::Value(d))) seed("plist", "defaults", *text);
    for (const char* lang : {"de", "en"}) {
        std::string text = readFile(source / "data/demo" / (std::string(lang) + ".lproj") / "Localizable.strings");
        // Keeps the seed small, as long inputs slow a fuzz run; the cut may fall in the middle of
        // an entry.
        seed("strings", std::string(lang) + ".strings", text.substr(0, 4096));
    }
    // The doubled backslashes reach the seed as single ones, so the strings reader has to resolve
    // \n, \U00e4 and \101 itself. A key without a value and an unquoted pair follow.
    seed("strings", "escapes", "/* c */ \"a\" = \"x\\n\\t\\\"\\U00e4\\101\";\n// line\nkey;\nunquoted = value_1;\n");
    // Starts with the byte order mark, and its units are written in the machine's own byte order.
    // The length is counted in bytes: 16 units make 32.
    std::u16string utf16 = u"\uFEFF\"k\" = \"Gr\u00FC\u00DFe\";\n";
    seed("strings", "utf16", std::string_view(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2));
}

void httpRequests() {
    // The port stays a placeholder because it is not known until the target has started its
    // server. The paths 12/3/7, 12/4/a/b.pdf and 12/5/1 name objects in the target's Storage; the
    // others vary the method, numbers, escapes, Host and line ends.
    const char* requests[] = {
        "GET /resources/12/3/7 HTTP/1.1\r\nHost: 127.0.0.1:@PORT@\r\n\r\n",
        "HEAD /resources/12/4/a/b.pdf HTTP/1.1\r\nHost: localhost:@PORT@\r\nUser-Agent: x\r\n\r\n",
        "GET /resources/12/5/1 HTTP/1.0\r\nHost: 127.0.0.1:@PORT@\r\n\r\n",
        "POST /resources/12/3/7 HTTP/1.1\r\nHost: 127.0.0.1:@PORT@\r\nContent-Length: 3\r\n\r\nabc",
        "GET /resources/-1/-1/name HTTP/1.1\r\nHost: 127.0.0.1:@PORT@\r\n\r\n",
        "GET /resources/12/4/a%2F..%2Fb HTTP/1.1\r\nHost: 127.0.0.1:@PORT@\r\n\r\n",
        "GET http://127.0.0.1:@PORT@/resources/12/3/7?x=1 HTTP/1.1\r\nHost: evil.example:@PORT@\r\n\r\n",
        "GET /other HTTP/1.1\n\n",
    };
    int n = 0;
    for (const char* r : requests) seed("http_request", "request-" + std::to_string(n++), r);
}

// No choice byte here: the target gives every input to both of its readers, so a gallery seed also
// serves as a malformed place answer and the other way round.
void infoAnswers() {
    seed("info_json", "gallery",
         R"([{"lrgSize":[640,480],"lrgURL":"http://g/1.jpg","medURL":"http://g/1m.jpg","smlURL":"http://g/1s.jpg"},)"
         R"({"lrgSize":["800","600"],"lrgURL":"http://g/2.jpg"},{"lrgURL":"x"}])");
    // Valid JSON with unfitting values: a number as address, text as size, an entry without
    // members.
    seed("info_json", "gallery-odd", R"([{"lrgSize":[1e308,-0.0],"lrgURL":7},{"lrgSize":"big"},{}])");
    seed("info_json", "geocoding",
         R"({"status":"OK","results":[{"formatted_address":"Marktplatz 1, Esslingen","types":["street_address"],)"
         R"("address_components":[{"long_name":"Esslingen","short_name":"ES","types":["locality"]}],)"
         R"("geometry":{"location":{"lat":48.74,"lng":9.31},"location_type":"ROOFTOP","viewport":)"
         R"({"southwest":{"lat":48.73,"lng":9.30},"northeast":{"lat":48.75,"lng":9.32}}},"partial_match":true}]})");
    // 91 and 181 lie just beyond the limits of 90 and 180 that the target tests; 1e999 is too
    // large for a double.
    seed("info_json", "geocoding-out-of-range",
         R"({"status":"OK","results":[{"geometry":{"location":{"lat":91,"lng":181}}},{"geometry":{"location":)"
         R"({"lat":"NaN","lng":1e999}}}]})");
    seed("info_json", "geocoding-denied", R"({"status":"REQUEST_DENIED","results":[]})");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds <directory>\n";
        return 2;
    }
    // Must come before the writers, which reach it through seed(). Otherwise they share no data,
    // so their order does not matter.
    root = argv[1];
    const fs::path source = SHOPCLIENT_SOURCE_DIR;
    syncAnswers();
    records();
    stringIndexes();
    configurations(source);
    soapReplies();
    propertyLists(source);
    httpRequests();
    infoAnswers();
    return 0;
}
