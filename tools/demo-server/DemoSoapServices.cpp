/*
 * Answers a demo shop's SOAP login and checkout over HTTP, from signing in through delivery
 * choices and the bill to the placed order. A request enters serve, which has handle parse the
 * envelope and run the operation, and then sends the answer as built or in a misbehaving form a
 * test asked for. The operations share state under one mutex: login stores a session the checkout
 * operations need, getSummary stores a checkout under an id, and placeOrder takes only the id and
 * lines of such a checkout. The /demo routes and the setters change that state between calls, so a
 * summary can be outdated when its order arrives.
 */
#include "DemoSoapServices.h"

#include <httplib.h>
#include <libxml/tree.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/Base64.h"
#include "platform/Xml.h"

#ifndef DEMO_SERVER_USERS_FILE
// The build may define this path; defaultUsersFile hands it to the constructor when that is given
// no file of its own.
#define DEMO_SERVER_USERS_FILE ""
#endif

namespace demo {

namespace {

// The SOAP 1.1 namespace is both what handle demands of a request and what envelope writes into an
// answer. The 1.2 one below appears only in fault12.
constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kLoginNs = "urn:com/quorvane/xml";
constexpr const char* kCheckoutNs = "urn:com/quorvane/xml/orvo";
constexpr const char* kTypesNs = "urn:com/quorvane/xml/types";
constexpr const char* kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";

// Covers element text and attributes in double quotes. An apostrophe passes unchanged, so a value
// must never be put between single quotes. UTF-8 bytes pass through as they are.
std::string escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Ids are raw bytes in memory, such as the single byte 0x01 of a delivery method. XML 1.0 cannot
// carry such a byte as a character, so ids go out as base64.
std::string b64(const std::string& bytes) {
    return platform::base64::encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::optional<std::string> unb64(const std::string& text) {
    auto bytes = platform::base64::decode(text, platform::base64::Padding::Optional);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Makes the session and checkout ids. It throws when the generator fails, so no id is ever made of
// the zero bytes the string starts with.
std::string randomBytes(size_t n) {
    std::string out(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(n)) != 1)
        throw std::runtime_error("no random bytes");
    return out;
}

// "yyyy-MM-dd" of the day `text` starts with, `plusDays` later; none when it starts with no such day.
std::optional<std::string> dayAfter(std::string_view text, int plusDays) {
    // Only the first ten characters count, so a full timestamp works as well as a plain date. The
    // range check is coarse (any month takes days 1 to 31) and timegm carries the excess over:
    // "2024-02-31" with 0 days added comes out as "2024-03-02".
    int year = 0, month = 0, dayOfMonth = 0;
    if (text.size() < 10 || std::sscanf(std::string(text.substr(0, 10)).c_str(), "%4d-%2d-%2d", &year, &month, &dayOfMonth) != 3 ||
        month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    // The day may run past the end of the month here; timegm normalises it. January 31 plus 2 is
    // day 33, which becomes February 2.
    tm.tm_mday = dayOfMonth + plusDays;
    // Noon, read and written back as UTC by timegm and gmtime_r, so the machine's zone and its
    // clock changes have no part in the result.
    tm.tm_hour = 12;
    std::time_t t = timegm(&tm);
    gmtime_r(&t, &tm);
    char out[16];
    std::strftime(out, sizeof out, "%Y-%m-%d", &tm);
    return std::string(out);
}

// "yyyy-MM-dd" of today plus some days. Today is the machine's local day, as a shop in its user's zone dates an
// order; the days are counted on the calendar, so a day of 23 or 25 hours neither skips nor repeats one.
std::string day(int plusDays = 0) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return plusDays == 0 ? std::string(text) : dayAfter(text, plusDays).value_or(text);
}

// Formats cents as a decimal amount: 590 gives "5.90", 5 gives "0.05" and -1234 gives "-12.34".
// The sign comes off first because % keeps it: -5 % 100 is -5, which would put a second minus
// behind the point.
std::string cents(int64_t amount) {
    std::string sign = amount < 0 ? "-" : "";
    if (amount < 0) amount = -amount;
    std::string c = std::to_string(amount % 100);
    return sign + std::to_string(amount / 100) + "." + (c.size() < 2 ? "0" : "") + c;
}

// The demo catalogue's price of an article: "<3 × id>.99 EUR", in cents.
int64_t unitPrice(uint32_t articleId) { return int64_t(articleId) * 300 + 99; }

// The name of the bill's line for an article the shop's catalogue no longer holds (billed at nothing), in the
// shop's language.
std::string notOfferedLineName(const std::string& language, uint32_t articleId) {
    const std::string id = std::to_string(articleId);
    if (language == "de") return "Artikel " + id + " (nicht mehr im Sortiment)";
    if (language == "fr") return "Article " + id + " (plus propos\xC3\xA9)";
    // Any other language gets the English text, also the empty one that shopLanguage returns for a
    // shop it does not know.
    return "Article " + id + " (no longer offered)";
}

// A delivery method with its name in English, German and French: each shop names it in its own language.
struct DeliveryMethod {
    // One raw byte, compared as it is with the decoded deliveryMethodId of a request and with the
    // entries of withdrawnMethods_.
    std::string id;
    const char* name;
    const char* nameDe;
    const char* nameFr;
    // In cents. For a customer billed net this is a net amount and getSummary adds VAT to it; for
    // the others the VAT is already inside.
    int64_t cost;
    bool needsAddress;
    std::string nameIn(const std::string& language) const {
        return language == "de" ? nameDe : language == "fr" ? nameFr : name;
    }
};
// The first entry is the method of a summary that names none, so the order matters. The list is
// static and never changes, which lets getSummary keep a pointer into it after the lock is gone.
const std::vector<DeliveryMethod>& deliveryMethods() {
    static const std::vector<DeliveryMethod> methods = {
        {std::string(1, '\x01'), "Standard (2-3 days)", "Standard (2-3 Tage)", "Standard (2 à 3 jours)", 590, true},
        {std::string(1, '\x02'), "Express (next day)", "Express (am nächsten Tag)", "Express (le lendemain)", 1490, true},
        {std::string(1, '\x03'), "Pick-up at the store", "Abholung im Geschäft", "Retrait en magasin", 0, false},
    };
    return methods;
}

// The shop's message for a placed order, in its language.
std::string acceptanceMessage(const std::string& language, const std::string& number, const std::string& total,
                              const std::optional<std::string>& deliveredTo) {
    // The total arrives already formatted by cents, and the result is plain text with an address
    // the user typed in it: the caller must escape it before it goes into XML.
    if (language == "de")
        return "Vielen Dank! Ihre Bestellung " + number + " über EUR " + total + " ist aufgegeben." +
               (deliveredTo ? " Lieferung an " + *deliveredTo + "." : "");
    if (language == "fr")
        return "Merci ! Votre commande " + number + " de EUR " + total + " est passée." +
               (deliveredTo ? " Livraison à " + *deliveredTo + "." : "");
    return "Thank you! Your order " + number + " over EUR " + total + " has been placed." +
           (deliveredTo ? " Delivery to " + *deliveredTo + "." : "");
}

std::string envelope(const std::string& declarations, const std::string& body) {
    // The declarations follow the closing quote directly, so they must begin with a space, and the
    // body must be finished XML, since nothing is escaped here. The Latin1 reply mode looks for
    // this exact XML declaration at the start of an answer, so both must change together.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<soap:Envelope xmlns:soap=\"" + std::string(kSoap11) + "\"" +
           declarations + "><soap:Body>" + body + "</soap:Body></soap:Envelope>\n";
}

// Declares the three prefixes the checkout answers use. positionXml writes xsi:type and types:
// names, so an answer with positions is not well-formed to a namespace-aware parser without them.
std::string checkoutDeclarations() {
    return std::string(" xmlns:CheckoutService=\"") + kCheckoutNs + "\" xmlns:types=\"" + kTypesNs + "\" xmlns:xsi=\"" +
           kXsiNs + "\"";
}

// The code comes without its prefix ("Client", "Server"). The exception becomes an element name
// inside detail and is not escaped, so it must be a valid XML name. SOAP 1.1 over HTTP sends
// faults with status 500.
DemoSoapServices::Answer fault11(const std::string& code, const std::string& reason, const std::string& exception) {
    DemoSoapServices::Answer a;
    a.status = 500;
    a.body = envelope("", "<soap:Fault><faultcode>soap:" + code + "</faultcode><faultstring>" + escape(reason) +
                              "</faultstring><detail><ex:" + exception + " xmlns:ex=\"" + kLoginNs +
                              "\"/></detail></soap:Fault>");
    return a;
}

// Builds its envelope by hand because envelope writes the 1.1 namespace. In 1.2 the code, the
// reason and the detail are nested elements of their own, and the codes have other names, such as
// "Receiver" for "Server".
DemoSoapServices::Answer fault12(const std::string& code, const std::string& reason, const std::string& exception) {
    DemoSoapServices::Answer a;
    a.status = 500;
    a.contentType = "application/soap+xml; charset=utf-8";  // SOAP 1.2's own type, as its services send it
    a.body = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<env:Envelope xmlns:env=\"") + kSoap12 +
             "\"><env:Body><env:Fault><env:Code><env:Value>env:" + code + "</env:Value></env:Code><env:Reason>"
             "<env:Text xml:lang=\"en\">" + escape(reason) + "</env:Text></env:Reason><env:Detail><ex:" + exception +
             " xmlns:ex=\"" + kLoginNs + "\"/></env:Detail></env:Fault></env:Body></env:Envelope>\n";
    return a;
}

// A refused login and an expired session share this exception; only the reason text and the
// operation tell them apart.
DemoSoapServices::Answer authenticationFault(const std::string& reason) {
    return fault11("Client", reason, "authenticationException");
}

// For a request that cannot be taken as it was sent. An order that no longer fits its summary gets
// a modelChangedException instead.
DemoSoapServices::Answer clientFault(const std::string& reason) { return fault11("Client", reason, "requestException"); }

// The text of the child element with that local name; none when there is no such child.
std::optional<std::string> childText(const _xmlNode* node, const char* name) {
    const _xmlNode* child = platform::xml::child(node, name);
    if (!child) return std::nullopt;
    return platform::xml::text(child);
}

bool childElementPresent(const _xmlNode* node, const char* name) { return platform::xml::child(node, name) != nullptr; }

// None stands for a missing element as well as for text that is not base64, and callers treat both
// as not given: a deliveryMethodId that does not decode leaves the default method in place.
std::optional<std::string> childBytes(const _xmlNode* node, const char* name) {
    auto text = childText(node, name);
    if (!text) return std::nullopt;
    return unb64(*text);
}

// The order's lines: positions with an article id (4 bytes, little-endian) and a quantity above 0.
std::optional<std::vector<DemoOrderLine>> orderLines(const _xmlNode* operation, std::string* why) {
    // All or nothing: the first bad position refuses the whole order, with the reason in *why,
    // which must not be null. Children with another name than "position" are skipped.
    const _xmlNode* order = platform::xml::child(operation, "order");
    if (!order) {
        *why = "The request holds no order.";
        return std::nullopt;
    }
    std::vector<DemoOrderLine> lines;
    for (const _xmlNode* p = platform::xml::firstElement(order); p; p = platform::xml::nextElement(p)) {
        if (platform::xml::name(p) != "position") continue;
        DemoOrderLine line;
        auto article = unb64(platform::xml::attribute(p, "articleId"));
        auto id = unb64(platform::xml::attribute(p, "id"));
        std::string quantity = platform::xml::attribute(p, "quantity");
        // The article id must decode to exactly four bytes, since the loop below reads all four.
        // The position's own id may have any length; it is only kept and sent back.
        if (!article || article->size() != 4 || !id) {
            *why = "A position has no article id.";
            return std::nullopt;
        }
        // Goes from the highest byte down, as the lowest comes first in the text: the bytes 39 30
        // 00 00 give 0x3039, which is 12345. Without the cast a byte from 0x80 would be
        // sign-extended where char is signed, and overwrite the higher bits.
        for (int b = 3; b >= 0; --b) line.articleId = (line.articleId << 8) | static_cast<unsigned char>((*article)[size_t(b)]);
        line.positionId = *id;
        // stoi throws for text that starts with no number and for one beyond int. Both become 0,
        // which the check below refuses together with zero and negative quantities.
        try {
            line.quantity = std::stoi(quantity);
        } catch (const std::exception&) {
            line.quantity = 0;
        }
        if (line.quantity <= 0) {
            *why = "A position has no quantity.";
            return std::nullopt;
        }
        lines.push_back(std::move(line));
    }
    if (lines.empty()) {
        *why = "The order is empty.";
        return std::nullopt;
    }
    return lines;
}

// The reverse of orderLines: the article id goes out lowest byte first and the position id in
// base64, so the client gets back the ids it sent. Needs the prefixes of checkoutDeclarations
// around it.
std::string positionXml(const char* element, const DemoOrderLine& line) {
    std::string article(4, '\0');
    for (int b = 0; b < 4; ++b) article[size_t(b)] = char((line.articleId >> (8 * b)) & 0xFF);
    return std::string("<") + element + " xsi:type=\"types:ArticlePosition\" id=\"" + b64(line.positionId) +
           "\" quantity=\"" + std::to_string(line.quantity) + "\" articleId=\"" + b64(article) + "\"/>";
}

// A SOAPAction header usually carries its value in double quotes. A lone quote has no partner and
// stays.
std::string stripQuotes(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// The key derivation of the users file.
std::optional<std::string> pbkdf2(const std::string& password, const std::string& salt, int iterations) {
    // 32 bytes is the length of one SHA-256 output and of the keys verifyPassword accepts. The
    // key's size is passed on as the length to derive, so the two cannot drift apart.
    std::string key(32, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                          int(salt.size()), iterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        return std::nullopt;
    return key;
}

}  // namespace

namespace {
// The built-in demo catalogue's priced articles per shop, read once per process: the checkout's prices unless a
// server hands its own catalogue.
const std::map<uint32_t, std::map<uint32_t, DemoPricedArticle>>& builtInShopArticles() {
    // A static filled by a lambda called on the spot, so the catalogue is read at the first call
    // and concurrent first calls wait for it. When reading throws, the shops not yet read have no
    // entry, and getSummary prices their articles with unitPrice.
    static const auto articles = [] {
        std::map<uint32_t, std::map<uint32_t, DemoPricedArticle>> byShop;
        try {
            DemoCatalogue catalogue = DemoCatalogue::builtIn();
            for (uint32_t shop : {kDemoShopId, kDemoSecondShopId}) byShop[shop] = pricedArticles(catalogue, shop);
        } catch (const std::exception&) {
            // Without the generated catalogue the checkout prices by article id.
        }
        return byShop;
    }();
    return articles;
}
}  // namespace

DemoSoapServices::DemoSoapServices(const std::string& usersFile)
    : shops_(builtInShops()), shopArticles_(builtInShopArticles()) {
    std::string error;
    // When the file cannot be loaded, construction still succeeds, but none of its users can log
    // in.
    auto users = loadUsers(usersFile.empty() ? defaultUsersFile() : usersFile, &error);
    if (users) users_ = std::move(*users);
    // The balances are copied out of the user records because placed orders change them. A user
    // without points gets no entry, which means no points account at all, not a balance of 0.
    for (const auto& u : users_)
        if (u.rebatePoints) rebatePoints_[u.name] = *u.rebatePoints;
}

// None means the user has no points account; getSummary then leaves the points out of the bill
// altogether.
std::optional<int64_t> DemoSoapServices::rebatePoints(const std::string& user) const {
    std::lock_guard lock(mutex_);
    auto it = rebatePoints_.find(user);
    return it == rebatePoints_.end() ? std::nullopt : std::optional(it->second);
}

void DemoSoapServices::setRebatePoints(const std::string& user, int64_t points) {
    std::lock_guard lock(mutex_);
    rebatePoints_[user] = points;
}

// Replaces the prices of all shops at once, built before the lock is taken so that requests need
// not wait for a large catalogue. A shop without priced articles gets no entry, so its articles
// are priced by id instead of all counting as no longer offered.
void DemoSoapServices::setCatalogue(const DemoCatalogue& catalogue) {
    std::map<uint32_t, std::map<uint32_t, DemoPricedArticle>> byShop;
    for (const auto& [domainId, domain] : catalogue.domains()) {
        auto articles = pricedArticles(catalogue, domainId);
        if (!articles.empty()) byShop[domainId] = std::move(articles);
    }
    std::lock_guard lock(mutex_);
    shopArticles_ = std::move(byShop);
}

// The changed price lives beside the catalogue's, so it survives setCatalogue, and erasing it
// brings the catalogue's price back. A checkout already stored keeps the total it was summarised
// with.
void DemoSoapServices::setCheckoutPrice(uint32_t shopDomainId, uint32_t articleId, std::optional<int64_t> cents) {
    std::lock_guard lock(mutex_);
    if (cents) checkoutPrices_[{shopDomainId, articleId}] = *cents;
    else checkoutPrices_.erase({shopDomainId, articleId});
}

// Only withdrawn methods are recorded, as the same one-byte string DeliveryMethod::id holds. An id
// that matches no method has no effect.
void DemoSoapServices::setDeliveryMethodOffered(uint8_t methodId, bool offered) {
    std::lock_guard lock(mutex_);
    const std::string id(1, char(methodId));
    if (offered) withdrawnMethods_.erase(id);
    else withdrawnMethods_.insert(id);
}

// Checked twice: getSummary grants no reduction while the voucher is withdrawn, and placeOrder
// refuses a checkout whose summary still had one.
void DemoSoapServices::setVoucherValid(bool valid) {
    std::lock_guard lock(mutex_);
    voucherWithdrawn_ = !valid;
}

// A rate of 190 is 19 per cent. It stands in for the rates of all the shop's articles in
// getSummary until it is removed with none.
void DemoSoapServices::setVatRate(uint32_t shopDomainId, std::optional<int32_t> perMille) {
    std::lock_guard lock(mutex_);
    if (perMille) vatRates_[shopDomainId] = *perMille;
    else vatRates_.erase(shopDomainId);
}

// Wakes the requests still waiting in stall so that their threads can finish. The routes capture
// this object, so the server must have stopped handing requests to it before it is destroyed.
DemoSoapServices::~DemoSoapServices() { releaseStalls(); }

std::string DemoSoapServices::defaultUsersFile() { return DEMO_SERVER_USERS_FILE; }

// Reads one user per line and gives all of them or none: the first malformed line rejects the
// file, and the error names its line number. Empty lines and those starting with # are skipped but
// still counted.
std::optional<std::vector<DemoUser>> DemoSoapServices::loadUsers(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read the users file " + path;
        return std::nullopt;
    }
    std::vector<DemoUser> users;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        DemoUser user;
        fields >> user.name >> user.passwordHash;
        fields >> std::ws;
        // Optional "points=<n>" (the user's points account) and "prices=net" (billed net) before the display
        // name, in either order; any other word starts the display name.
        while (fields.peek() == 'p') {
            // The place is remembered because a display name may begin with p as well. A word that
            // is no option is given back with seekg, which also clears the end-of-file state left
            // by reading the last word of a line, so getline can read it again.
            auto mark = fields.tellg();
            std::string token;
            fields >> token;
            // "points=" has 7 characters and the word at most 15, so 1 to 8 digits are taken and
            // stoll cannot overflow. With 9 digits the word counts as the start of the display
            // name.
            if (token.starts_with("points=") && token.size() > 7 && token.size() < 16 &&
                token.find_first_not_of("0123456789", 7) == std::string::npos) {
                user.rebatePoints = std::stoll(token.substr(7));
            } else if (token == "prices=net") {
                user.netPrices = true;
            } else {
                fields.seekg(mark);
                break;
            }
            fields >> std::ws;
        }
        std::getline(fields, user.displayName);
        // Only the prefix of the hash is checked here; the parts behind it are first looked at in
        // verifyPassword. A line of nothing but blanks has no name and is refused too.
        if (user.name.empty() || !user.passwordHash.starts_with("pbkdf2-sha256$")) {
            if (error) *error = path + ":" + std::to_string(number) + ": not \"<user> pbkdf2-sha256$... <name>\"";
            return std::nullopt;
        }
        users.push_back(std::move(user));
    }
    return users;
}

bool DemoSoapServices::verifyPassword(const DemoUser& user, const std::string& password) {
    // pbkdf2-sha256$<iterations>$<salt>$<key>
    std::vector<std::string> parts;
    // The base64 alphabet has no $, so splitting there cannot cut a salt or a key in two. Anything
    // but four parts is a mismatch, never an error the caller sees.
    std::istringstream in(user.passwordHash);
    for (std::string part; std::getline(in, part, '$');) parts.push_back(part);
    if (parts.size() != 4) return false;
    int iterations = 0;
    try {
        iterations = std::stoi(parts[1]);
    } catch (const std::exception&) {
        return false;
    }
    auto salt = unb64(parts[2]);
    auto expected = unb64(parts[3]);
    // The comparison below reads 32 bytes of both keys, so an expected key of any other length
    // must be turned away first.
    if (iterations <= 0 || !salt || !expected || expected->size() != 32) return false;
    auto key = pbkdf2(password, *salt, iterations);
    // CRYPTO_memcmp takes the same time wherever the keys differ, which an ordinary comparison
    // does not.
    return key && CRYPTO_memcmp(key->data(), expected->data(), 32) == 0;
}

namespace {
// The misbehaviours a request can ask for by name ("?reply=NAME"); the log names them the same way.
const std::map<std::string, SoapReplyMode> kReplyModesByName = {
    {"fault11", SoapReplyMode::Fault11}, {"fault12", SoapReplyMode::Fault12}, {"clientfault", SoapReplyMode::ClientFault},
    {"html", SoapReplyMode::HtmlPage},
    {"notxml", SoapReplyMode::NotXml},   {"chunked", SoapReplyMode::Chunked}, {"empty", SoapReplyMode::Empty},
    {"stall", SoapReplyMode::Stall},     {"drop", SoapReplyMode::DropReply}, {"nototal", SoapReplyMode::NoTotal},
    {"latin1", SoapReplyMode::Latin1},   {"tracefault", SoapReplyMode::TraceFault},
    {"emptyorder", SoapReplyMode::EmptyOrder},
};

// The UTF-8 text in ISO 8859-1; a character beyond it becomes a character reference, which any charset reads.
std::string latin1FromUtf8(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // The lead byte tells the length, and its remaining bits begin the code point. For C3 A9
        // (é) 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 is 0xE9.
        int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        uint32_t code = c & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
        // The bound on the text's size keeps a sequence cut off at the end from being read past
        // it.
        for (int k = 1; k < length && i + size_t(k) < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        i += size_t(length);
        // The first 256 code points are ISO 8859-1 itself, so é goes out as the one byte E9, while
        // the euro sign (0x20AC) becomes "&#8364;".
        if (code <= 0xFF) out += char(code);
        else out += "&#" + std::to_string(code) + ";";
    }
    return out;
}

// Searches the table by value. Normal has no entry, as it cannot be asked for by name, and so ends
// at the last line.
std::string replyModeName(SoapReplyMode mode) {
    for (const auto& [name, each] : kReplyModesByName)
        if (each == mode) return name;
    return "normal";
}
}  // namespace

void DemoSoapServices::addRoutes(httplib::Server& server) {
    // One path segment of letters may stand in front, as in "/shop/soap/login". It does not choose
    // the shop: that comes from the domainId in the request.
    server.Post(R"((/[A-Za-z]+)?/soap/login)",
                [this](const httplib::Request& req, httplib::Response& res) { serve("login", req, res); });
    server.Post(R"((/[A-Za-z]+)?/soap/checkout)",
                [this](const httplib::Request& req, httplib::Response& res) { serve("checkout", req, res); });
    server.Get("/shops", [this](const httplib::Request&, httplib::Response& res) {
        std::vector<DemoShop> shops;
        {
            // Copies the shops under the lock, so the record is encoded without holding up other
            // requests.
            std::lock_guard lock(mutex_);
            shops = shops_;
        }
        res.set_content(shopConfigurationsRecord(shops), "application/octet-stream");
    });
    // The shop's controls for tests and journeys (the server listens on the loopback address only).
    server.Post("/demo/drop-answer", [this](const httplib::Request& req, httplib::Response& res) {
        std::string operation = req.has_param("operation") ? req.get_param_value("operation") : "placeOrder";
        int nth = 1;
        try {
            if (req.has_param("n")) nth = std::stoi(req.get_param_value("n"));
        } catch (const std::exception&) {
            // An n that is no number becomes 0, which dropAnswer refuses, so both kinds of bad
            // input get the same 400. Without n the next call is meant.
            nth = 0;
        }
        if (!dropAnswer(operation, nth)) {
            res.status = 400;
            res.set_content("n must be a whole number from 1\n", "text/plain");
            return;
        }
        res.set_content("the answer of " + operation + " call " + std::to_string(nth) + " from now will be lost\n", "text/plain");
    });
    server.Post("/demo/refuse-logins", [this](const httplib::Request& req, httplib::Response& res) {
        // Without a count one login is refused. A count of 0 is allowed and ends a refusal still
        // running, so unreadable input needs -1 as its mark.
        int count = -1;
        try {
            count = req.has_param("count") ? std::stoi(req.get_param_value("count")) : 1;
        } catch (const std::exception&) {
            count = -1;
        }
        if (count < 0) {
            res.status = 400;
            res.set_content("count must be a whole number from 0\n", "text/plain");
            return;
        }
        refuseLogins(count);
        res.set_content("the next " + std::to_string(count) + " logins will be refused\n", "text/plain");
    });
    server.Post("/demo/misbehave", [this](const httplib::Request& req, httplib::Response& res) {
        auto it = kReplyModesByName.find(req.has_param("reply") ? req.get_param_value("reply") : "");
        // The status matters only to the html reply, which sends its page with it; the other
        // replies have their own. A count that cannot be read becomes 0 and is refused below,
        // before anything is queued.
        int count = 1, status = 503;
        try {
            if (req.has_param("count")) count = std::stoi(req.get_param_value("count"));
            if (req.has_param("status")) status = std::stoi(req.get_param_value("status"));
        } catch (const std::exception&) {
            count = 0;
        }
        if (it == kReplyModesByName.end() || !req.has_param("operation") || count < 1) {
            res.status = 400;
            res.set_content("operation, a known reply and a count from 1 are needed\n", "text/plain");
            return;
        }
        misbehaveNext(it->second, req.get_param_value("operation"), count, status);
        res.set_content("the next " + std::to_string(count) + " answers of " + req.get_param_value("operation") + " misbehave (" +
                            it->first + ")\n", "text/plain");
    });
    server.Post("/demo/vat", [this](const httplib::Request& req, httplib::Response& res) {
        // Left empty when the request has no perMille, which makes setVatRate remove the shop's
        // rate again.
        std::optional<int32_t> perMille;
        uint32_t shop = 0;
        try {
            // A missing shop is an empty text here, for which stoul throws, so it ends as shop 0
            // and is refused like a malformed one.
            shop = uint32_t(std::stoul(req.get_param_value("shop")));
            if (req.has_param("perMille")) perMille = std::stoi(req.get_param_value("perMille"));
        } catch (const std::exception&) {
            shop = 0;
        }
        if (shop == 0 || (perMille && (*perMille < 0 || *perMille > 255))) {
            res.status = 400;
            res.set_content("shop=<domain id> and perMille from 0 to 255 (or none) are needed\n", "text/plain");
            return;
        }
        setVatRate(shop, perMille);
        res.set_content("the checkout of shop " + std::to_string(shop) + " bills VAT at " +
                            (perMille ? std::to_string(*perMille) + " per mille" : std::string("its articles' rates")) + "\n",
                        "text/plain");
    });
    server.Post("/demo/delivery-method", [this](const httplib::Request& req, httplib::Response& res) {
        int id = 0;
        try {
            id = std::stoi(req.get_param_value("id"));
        } catch (const std::exception&) {
            id = 0;
        }
        // Only "0" and "1" are taken, so a forgotten parameter is refused instead of withdrawing
        // the method.
        const std::string offered = req.get_param_value("offered");
        if (id < 1 || id > 255 || (offered != "0" && offered != "1")) {
            res.status = 400;
            res.set_content("id=<delivery method, 1 to 3> and offered=0|1 are needed\n", "text/plain");
            return;
        }
        setDeliveryMethodOffered(uint8_t(id), offered == "1");
        res.set_content("delivery method " + std::to_string(id) + (offered == "1" ? " offered" : " withdrawn") + "\n",
                        "text/plain");
    });
    server.Post("/demo/price", [this](const httplib::Request& req, httplib::Response& res) {
        // Without cents in the request this stays empty and setCheckoutPrice goes back to the
        // catalogue's price. A price of 0 is a real one and bills the article at nothing.
        std::optional<int64_t> cents;
        uint32_t shop = 0, article = 0;
        try {
            shop = uint32_t(std::stoul(req.get_param_value("shop")));
            article = uint32_t(std::stoul(req.get_param_value("article")));
            if (req.has_param("cents")) cents = std::stoll(req.get_param_value("cents"));
        } catch (const std::exception&) {
            shop = 0;
        }
        if (shop == 0 || article == 0 || (cents && *cents < 0)) {
            res.status = 400;
            res.set_content("shop=<domain id>, article=<id> and cents from 0 (or none) are needed\n", "text/plain");
            return;
        }
        setCheckoutPrice(shop, article, cents);
        res.set_content("the checkout of shop " + std::to_string(shop) + " bills article " + std::to_string(article) + " at " +
                            (cents ? std::to_string(*cents) + " cents" : std::string("the catalogue's price")) + "\n",
                        "text/plain");
    });
    server.Post("/demo/voucher", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string valid = req.get_param_value("valid");
        if (valid != "0" && valid != "1") {
            res.status = 400;
            res.set_content("valid=0|1 is needed\n", "text/plain");
            return;
        }
        setVoucherValid(valid == "1");
        res.set_content(std::string("the voucher DEMO10 is ") + (valid == "1" ? "taken" : "withdrawn") + "\n", "text/plain");
    });
    // Orders numbered per shop (per-shop=1) or across the shops (per-shop=0, as at the start).
    server.Post("/demo/order-numbers", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string value = req.has_param("per-shop") ? req.get_param_value("per-shop") : std::string();
        if (value != "0" && value != "1") {
            res.status = 400;
            res.set_content("per-shop=1 or per-shop=0\n", "text/plain");
            return;
        }
        // Only the switch changes; both kinds of counters keep their place, so going back to a
        // numbering continues it where it stopped.
        std::lock_guard lock(mutex_);
        perShopOrderNumbers_ = value == "1";
        res.set_content(perShopOrderNumbers_ ? "orders numbered per shop\n" : "orders numbered across the shops\n",
                        "text/plain");
    });
    server.Get("/demo/orders", [this](const httplib::Request&, httplib::Response& res) {
        // One line per order: number, user, total in cents and the checkout id in base64. orders
        // returns a copy, so the text is built without the lock.
        std::string text;
        for (const auto& order : orders())
            text += order.number + " " + order.user + " " + std::to_string(order.total) + " " + b64(order.checkoutId) + "\n";
        res.set_content(text, "text/plain; charset=utf-8");
    });
}

// Holds a single pending drop: a new one replaces the last. takeMisbehaviour counts it down with
// each call of the operation, so nth 1 loses the very next answer.
bool DemoSoapServices::dropAnswer(const std::string& operation, int nth) {
    if (nth < 1 || operation.empty()) return false;
    std::lock_guard lock(mutex_);
    drop_ = Drop{operation, nth};
    return true;
}

// Takes "operation" or "operation:n", so "placeOrder:2" loses the second placeOrder answer from
// now. Unlike the overload above it accepts only the operations it knows, since a mistyped name
// would wait for a call that never comes.
bool DemoSoapServices::dropAnswer(const std::string& spec, std::string* why) {
    auto colon = spec.find(':');
    std::string operation = spec.substr(0, colon);
    int nth = 1;
    if (colon != std::string::npos) {
        std::string number = spec.substr(colon + 1);
        // 0 stands for a number that cannot be used and is refused further down. At most five
        // digits are read, which stoi can always hold; "placeOrder:" with nothing after the colon
        // is refused as well.
        nth = 0;
        if (!number.empty() && number.size() < 6 && number.find_first_not_of("0123456789") == std::string::npos)
            nth = std::stoi(number);
    }
    if (operation != "placeOrder" && operation != "getSummary" && operation != "getDeliveryInformation" &&
        operation != "login") {
        if (why) *why = "unknown operation \"" + operation + "\"";
        return false;
    }
    if (!dropAnswer(operation, nth)) {
        if (why) *why = "the call number must be a whole number from 1";
        return false;
    }
    return true;
}

// Adds to a queue that takeMisbehaviour searches from the front, so of several entries for an
// operation the oldest is used up first. An empty operation fits every request.
void DemoSoapServices::misbehaveNext(SoapReplyMode mode, const std::string& operation, int count, int httpStatus) {
    std::lock_guard lock(mutex_);
    misbehaviours_.push_back({mode, operation, count, httpStatus});
}

void DemoSoapServices::setStallTime(std::chrono::milliseconds stall) {
    std::lock_guard lock(mutex_);
    stallTime_ = stall;
}

// Counting up a generation, rather than setting a flag, releases the requests that arrived before
// this call and leaves later ones to stall as asked. Nothing has to be reset.
void DemoSoapServices::releaseStalls() {
    {
        std::lock_guard lock(mutex_);
        ++stallGeneration_;
    }
    stallCv_.notify_all();
}

// Counts for sessions opened from now on: login stamps the time of expiry into the session.
void DemoSoapServices::setSessionLifetime(std::chrono::milliseconds lifetime) {
    std::lock_guard lock(mutex_);
    sessionLifetime_ = lifetime;
}

// Checkouts are kept, as they belong to a user and not to a session. Someone who logs in again can
// still place the order of an earlier summary.
void DemoSoapServices::expireSessions() {
    std::lock_guard lock(mutex_);
    sessions_.clear();
}

void DemoSoapServices::refuseLogins(int count) {
    std::lock_guard lock(mutex_);
    loginsToRefuse_ = std::max(count, 0);
}

void DemoSoapServices::setShops(std::vector<DemoShop> shops) {
    std::lock_guard lock(mutex_);
    shops_ = std::move(shops);
}

std::string DemoAddress::text() const {
    // Gives "name, street number, zip town", for example "..., Bahnhofstrasse 12, 8001 Zürich".
    // The id and the country code are left out.
    std::string line = name;
    // Skips an empty part together with its separator and sets none at the start, so missing
    // fields leave no stray commas.
    auto add = [&line](const std::string& part, const char* separator) {
        if (part.empty()) return;
        if (!line.empty()) line += separator;
        line += part;
    };
    add(street + (streetNumber.empty() ? "" : " " + streetNumber), ", ");
    add(zip + (town.empty() ? "" : " " + town), ", ");
    return line;
}

std::vector<DemoAddress> DemoSoapServices::addressBook(const std::string& user) const {
    std::lock_guard lock(mutex_);
    return addressBookLocked(user);
}

// The caller must hold mutex_. The book is put together at each call: two fixed addresses in the
// user's display name, or the login name when there is none, followed by what keptAddresses_
// holds.
std::vector<DemoAddress> DemoSoapServices::addressBookLocked(const std::string& user) const {
    std::string displayName = user;
    for (const auto& u : users_)
        if (u.name == user && !u.displayName.empty()) displayName = u.displayName;
    std::vector<DemoAddress> book = {
        {std::string(1, '\x0A'), displayName, "Bahnhofstrasse", "12", "8001", "Zürich", "CH"},
        {std::string(1, '\x0B'), displayName, "Rue du Rhône", "5", "1204", "Genève", "CH"},
    };
    auto kept = keptAddresses_.find(user);
    if (kept == keptAddresses_.end()) return book;
    for (const auto& address : kept->second) {
        // A kept address with the id of a fixed one takes its place in the list; the others follow
        // at the end in the order they were kept.
        auto same = std::find_if(book.begin(), book.end(), [&](const DemoAddress& a) { return a.id == address.id; });
        if (same != book.end())
            *same = address;
        else
            book.push_back(address);
    }
    return book;
}

bool DemoSoapServices::requestedDeliveryAddress(const _xmlNode* operation, const std::string& user,
                                                std::optional<DemoAddress>* address, std::string* why) const {
    // An address written out in the request wins over one named by id. False means that such an
    // address is incomplete; true with an empty *address means that none was found, also when the
    // id is not in the user's book.
    if (const _xmlNode* carried = platform::xml::child(operation, "deliveryAddress")) {
        DemoAddress a;
        // An id that does not decode counts as none; placeOrder then gives the address one of its
        // own when it keeps it.
        a.id = unb64(platform::xml::attribute(carried, "id")).value_or("");
        if (const _xmlNode* person = platform::xml::child(carried, "person"))
            a.name = platform::xml::attribute(person, "name");
        if (const _xmlNode* postal = platform::xml::child(carried, "postalAddress")) {
            a.street = platform::xml::attribute(postal, "street");
            a.streetNumber = platform::xml::attribute(postal, "streetNumber");
            a.zip = platform::xml::attribute(postal, "zip");
            a.town = platform::xml::attribute(postal, "town");
            a.countryCode = platform::xml::attribute(postal, "countryCode");
        }
        if (a.name.empty() || a.zip.empty() || a.town.empty()) {
            *why = "The delivery address needs a name, a ZIP code and a town.";
            return false;
        }
        *address = std::move(a);
        return true;
    }
    address->reset();
    if (auto id = childBytes(operation, "deliveryAddressId")) {
        // Takes mutex_ itself, which is why callers must not hold it: placeOrder settles the
        // address before it locks.
        std::lock_guard lock(mutex_);
        for (const auto& a : addressBookLocked(user))
            if (a.id == *id) *address = a;
    }
    return true;
}

std::vector<PlacedOrder> DemoSoapServices::orders() const {
    std::lock_guard lock(mutex_);
    return orders_;
}

// Also counts sessions that have run out but have not been named by a request since, as
// sessionUser removes them only when it meets them.
size_t DemoSoapServices::sessionCount() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

SoapReplyMode DemoSoapServices::takeMisbehaviour(const std::string& operation, int* status) {
    std::lock_guard lock(mutex_);
    // The countdown comes last in the condition, so only calls of this operation reduce it. With 2
    // remaining the first call brings it to 1 and goes on to the queue below, and the second
    // brings it to 0 and is dropped.
    if (drop_ && drop_->operation == operation && --drop_->remaining <= 0) {
        drop_.reset();
        return SoapReplyMode::DropReply;
    }
    for (auto it = misbehaviours_.begin(); it != misbehaviours_.end(); ++it) {
        if (!it->operation.empty() && it->operation != operation) continue;
        // Mode and status are copied out before the entry may be erased, as erasing ends the
        // iterator. *status is written only for a queued entry; otherwise the caller's value
        // stands.
        SoapReplyMode mode = it->mode;
        *status = it->status;
        if (--it->count <= 0) misbehaviours_.erase(it);
        return mode;
    }
    return SoapReplyMode::Normal;
}

void DemoSoapServices::stall(std::chrono::milliseconds limit, uint64_t arrived) {
    std::unique_lock lock(mutex_);
    // The wait gives up the mutex, so other requests go on meanwhile. The condition covers a
    // release that came before the wait began, which then ends at once, and wake-ups without a
    // release. The caller sends the answer in either case.
    stallCv_.wait_for(lock, limit, [&] { return stallGeneration_ != arrived; });
}

void DemoSoapServices::setLog(std::function<void(const std::string&)> log) {
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

void DemoSoapServices::serve(const std::string& service, const httplib::Request& req, httplib::Response& res) {
    const auto started = std::chrono::steady_clock::now();
    // A release counts for every request that arrived before it: the order is recorded before its stall begins,
    // and a release a test sends once it sees the order must not be missed.
    uint64_t arrived;
    {
        std::lock_guard lock(mutex_);
        arrived = stallGeneration_;
    }
    // Compared with the count after handle to tell whether a placeOrder recorded an order or
    // merely repeated an earlier answer.
    const size_t ordersBefore = orders().size();
    // The operation runs before any misbehaviour is chosen. An answer that is lost or spoilt below
    // has therefore had its effect: the order is recorded, and sending it again gets the stored
    // answer.
    Answer answer = handle(service, req.get_header_value("SOAPAction"), req.body);

    int status = 503;
    SoapReplyMode mode = takeMisbehaviour(answer.operation, &status);
    // A reference typed in the checkout may ask for a misbehaving answer of one operation, so that a journey
    // reaches it through the screens: "demo-reply:<operation>:<mode>[:<status>]". A placeOrder misbehaves only
    // when it placed an order, so that sending again gets the order the shop holds.
    static const std::regex kAskedReply("reference>demo-reply:([A-Za-z]+):([a-z0-9]+)(?::([0-9]{3}))?<");
    std::smatch asked;
    // Searches the raw request text, not the parsed one. The reference
    // "demo-reply:placeOrder:html:500" answers a placeOrder with the HTML page and status 500. An
    // unknown mode name changes nothing.
    if (std::regex_search(req.body, asked, kAskedReply) &&
        asked[1].str() == answer.operation && (answer.operation != "placeOrder" || orders().size() > ordersBefore)) {
        auto it = kReplyModesByName.find(asked[2].str());
        if (it != kReplyModesByName.end()) mode = it->second;
        if (asked[3].matched) status = std::stoi(asked[3].str());
    }
    // The request's own query has the last word over the reference and the queue. A queued
    // misbehaviour has been used up by then all the same.
    if (req.has_param("reply")) {
        auto it = kReplyModesByName.find(req.get_param_value("reply"));
        if (it != kReplyModesByName.end()) mode = it->second;
    }
    if (req.has_param("status")) {
        try {
            status = std::stoi(req.get_param_value("status"));
        } catch (const std::exception&) {
        }
    }
    std::chrono::milliseconds stallTime;
    {
        std::lock_guard lock(mutex_);
        stallTime = stallTime_;
    }
    // In milliseconds, for this request alone. Text that is no number leaves the service's own
    // stall time.
    if (req.has_param("stall")) {
        try {
            stallTime = std::chrono::milliseconds(std::stol(req.get_param_value("stall")));
        } catch (const std::exception&) {
        }
    }

    // The line is written once the answer is settled, on every way out of here.
    struct LogLine {
        // References, so the destructor sees the status and mode as they are when serve returns.
        // The object is declared after all it refers to and is thus destroyed before them.
        DemoSoapServices& services;
        const Answer& answer;
        const httplib::Response& res;
        const SoapReplyMode& mode;
        std::chrono::steady_clock::time_point started;
        ~LogLine() {
            std::function<void(const std::string&)> log;
            {
                // Copies the function under the lock and calls it outside, so a log function may
                // call back into the service.
                std::lock_guard lock(services.mutex_);
                log = services.log_;
            }
            if (!log) return;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            log("soap: " + (answer.operation.empty() ? std::string("?") : answer.operation) + ": " +
                std::to_string(res.status) + " (" + replyModeName(mode) + ") in " + std::to_string(ms.count()) + " ms");
        }
    } logLine{*this, answer, res, mode, started};

    switch (mode) {
        case SoapReplyMode::Normal:
            break;
        case SoapReplyMode::Fault11:
            answer = fault11("Server", "The demo service refused the request.", "demoFaultException");
            break;
        case SoapReplyMode::Fault12:
            answer = fault12("Receiver", "The demo service refused the request.", "demoFaultException");
            break;
        case SoapReplyMode::ClientFault:
            answer = clientFault("The demo service refused the request.");
            break;
        case SoapReplyMode::TraceFault:
            answer = fault11("Server",
                             "System.Web.Services.Protocols.SoapException: The demo service refused the request.\n"
                             "   at Demo.Checkout.Refuse(String operation)\n   at Demo.Checkout.Answer(Request request)",
                             "demoFaultException");
            break;
        case SoapReplyMode::HtmlPage:
            res.status = status;
            res.set_content("<html><body><h1>" + std::to_string(status) + "</h1><p>The shop is not available.</p></body></html>",
                            "text/html; charset=utf-8");
            return;
        // Keeps the status and content type of the real answer; only the text is bad, with
        // elements that are never closed.
        case SoapReplyMode::NotXml:
            answer.body = "<soap:Envelope><soap:Body>cut off";
            break;
        case SoapReplyMode::Empty:
            res.status = 200;
            res.set_content("", "text/xml; charset=utf-8");
            return;
        // Waits and then sends the ordinary answer, late: after the stall time or once
        // releaseStalls is called.
        case SoapReplyMode::Stall:
            stall(stallTime, arrived);
            break;
        case SoapReplyMode::Latin1: {
            static const std::string kDeclared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
            // With the encoding gone from the declaration, only the charset in the Content-Type
            // header tells how to read the bytes. A client that assumes UTF-8, as XML does without
            // other word, fails on them.
            if (answer.body.rfind(kDeclared, 0) == 0) answer.body.replace(0, kDeclared.size(), "<?xml version=\"1.0\"?>");
            answer.body = latin1FromUtf8(answer.body);
            const size_t semicolon = answer.contentType.find(';');
            answer.contentType = answer.contentType.substr(0, semicolon) + "; charset=ISO-8859-1";
            break;
        }
        case SoapReplyMode::NoTotal: {
            // Takes the attribute away with the space before it. subTotal is left alone, as the
            // match is case-sensitive and needs that space.
            static const std::regex kTotal(" total=\"[^\"]*\"");
            answer.body = std::regex_replace(answer.body, kTotal, "");
            break;
        }
        case SoapReplyMode::EmptyOrder: {
            // The character after "order" keeps longer element names from matching, and the greedy
            // middle reaches to the last closing tag. Answers without an order element pass
            // unchanged.
            static const std::regex kOrder("<CheckoutService:order[ >][\\s\\S]*</CheckoutService:order>");
            answer.body = std::regex_replace(answer.body, kOrder, "<CheckoutService:order/>");
            break;
        }
        case SoapReplyMode::Chunked: {
            // Shared ownership, because httplib calls the provider after serve has returned and
            // its local answer is gone.
            auto body = std::make_shared<std::string>(answer.body);
            res.status = answer.status;
            res.set_chunked_content_provider(answer.contentType, [body](size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                // Two pieces: the client must join them before it parses.
                size_t piece = offset == 0 ? body->size() / 2 : body->size() - offset;
                return sink.write(body->data() + offset, piece);
            });
            return;
        }
        case SoapReplyMode::DropReply: {
            res.status = answer.status;
            // The header announces the full length, but the provider gives up at the first call,
            // so the connection ends without the body. To the client that is a reply lost on the
            // way.
            res.set_content_provider(answer.body.size(), answer.contentType,
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
    }
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType);
}

DemoSoapServices::Answer DemoSoapServices::handle(const std::string& service, const std::string& soapAction,
                                                  const std::string& body) {
    std::string why;
    auto doc = platform::XmlDocument::parse(body, &why);
    // The answers returned before the end leave the operation empty: the log shows "?" for them,
    // and no misbehaviour meant for a certain operation is used up.
    if (!doc || !doc->root()) return clientFault("The request is not XML: " + why);
    const _xmlNode* root = doc->root();
    if (platform::xml::name(root) != "Envelope" || platform::xml::namespaceUri(root) != kSoap11)
        return clientFault("The request is not a SOAP 1.1 envelope.");
    const _xmlNode* soapBody = platform::xml::child(root, "Body");
    if (!soapBody) return clientFault("The envelope has no Body.");
    const _xmlNode* operation = platform::xml::firstElement(soapBody);
    std::string action = stripQuotes(soapAction);
    // An empty Body takes its name from the last part of the SOAPAction, which ping relies on.
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole action is the name.
    std::string name = operation ? platform::xml::name(operation) : action.substr(action.rfind('/') + 1);
    if (!action.empty() && action.substr(action.rfind('/') + 1) != name)
        return clientFault("The SOAPAction \"" + action + "\" does not match the body.");

    Answer answer;
    // The service comes from the request's path and must fit too: a login sent to the checkout
    // address is an unknown operation. The node is checked because these methods read from it, and
    // a name may come from the header alone.
    if (service == "login" && name == "login" && operation) {
        answer = login(operation);
    } else if (service == "login" && name == "logout" && operation) {
        answer = logout(operation);
    } else if (service == "checkout" && name == "getDeliveryInformation" && operation) {
        answer = getDeliveryInformation(operation);
    } else if (service == "checkout" && name == "getSummary" && operation) {
        answer = getSummary(operation);
    } else if (service == "checkout" && name == "placeOrder" && operation) {
        answer = placeOrder(operation);
    } else if (service == "checkout" && name == "ping") {
        answer.body = envelope("", "");
    } else {
        answer = clientFault("Unknown operation \"" + name + "\".");
    }
    // Set after every operation, faults included, since serve matches misbehaviours by it and logs
    // it.
    answer.operation = name;
    return answer;
}

// Compares the ids as decimal text, so nothing has to be parsed. A missing or unknown domain means
// the first shop, or kDemoShopId when there are none. shopLanguage is stricter and gives "" then,
// which leads to the English texts.
uint32_t DemoSoapServices::shopDomain(const _xmlNode* operation) const {
    const _xmlNode* context = platform::xml::child(operation, "requestContext");
    bool found = false;
    const std::string domain = context ? platform::xml::attribute(context, "domainId", &found) : std::string();
    std::lock_guard lock(mutex_);
    for (const auto& shop : shops_)
        if (found && std::to_string(shop.domainId) == domain) return uint32_t(shop.domainId);
    return shops_.empty() ? kDemoShopId : uint32_t(shops_.front().domainId);
}

std::string DemoSoapServices::shopLanguage(const _xmlNode* operation) const {
    const _xmlNode* context = platform::xml::child(operation, "requestContext");
    if (!context) return "";
    bool found = false;
    const std::string domain = platform::xml::attribute(context, "domainId", &found);
    std::lock_guard lock(mutex_);
    for (const auto& shop : shops_)
        if (found && std::to_string(shop.domainId) == domain) return shop.languageCode;
    return "";
}

// None for a missing, unknown or expired session; an expired one is removed here, when it is used.
// The end is fixed at login and using the session does not move it. The steady clock keeps changes
// of the system time out of it.
std::optional<std::string> DemoSoapServices::sessionUser(const _xmlNode* operation) {
    auto id = childBytes(operation, "sessionId");
    if (!id) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(*id);
    if (it == sessions_.end()) return std::nullopt;
    if (std::chrono::steady_clock::now() >= it->second.expires) {
        sessions_.erase(it);
        return std::nullopt;
    }
    return it->second.user;
}

DemoSoapServices::Answer DemoSoapServices::login(const _xmlNode* operation) {
    std::string name = childText(operation, "username").value_or("");
    std::string password = childText(operation, "password").value_or("");
    std::optional<DemoUser> user;
    bool refused = false;
    {
        std::lock_guard lock(mutex_);
        // The user is copied so that the password can be checked outside the lock: the key
        // derivation is slow by design and would hold up all other requests.
        for (const auto& u : users_)
            if (u.name == name) user = u;
        // Each login attempt counts towards the refusals, whether its password was right or wrong.
        if (loginsToRefuse_ > 0) {
            --loginsToRefuse_;
            refused = true;
        }
    }
    bool ok = !refused && user && verifyPassword(*user, password);
    // Overwrites this copy of the password as soon as it has been checked, on the refused way as
    // well.
    std::fill(password.begin(), password.end(), '\0');
    // One text for an unknown user, a wrong password and a login refused by the test control, so
    // the answer does not tell which it was.
    if (!ok) return authenticationFault("Wrong user name or password.");
    std::string session = randomBytes(16);
    {
        std::lock_guard lock(mutex_);
        // The raw bytes are the key; the client gets them in base64 and sessionUser decodes them
        // again.
        sessions_[session] = {user->name, std::chrono::steady_clock::now() + sessionLifetime_};
    }
    Answer a;
    a.body = envelope(std::string(" xmlns:LoginService=\"") + kLoginNs + "\"",
                      "<LoginService:loginResponse><LoginService:result>" + b64(session) +
                          "</LoginService:result></LoginService:loginResponse>");
    return a;
}

// Succeeds for an unknown or missing session too, so logging out twice gives the same answer.
DemoSoapServices::Answer DemoSoapServices::logout(const _xmlNode* operation) {
    if (auto id = childBytes(operation, "sessionId")) {
        std::lock_guard lock(mutex_);
        sessions_.erase(*id);
    }
    Answer a;
    a.body = envelope(std::string(" xmlns:LoginService=\"") + kLoginNs + "\"", "<LoginService:logoutResponse/>");
    return a;
}

DemoSoapServices::Answer DemoSoapServices::getDeliveryInformation(const _xmlNode* operation) {
    auto user = sessionUser(operation);
    if (!user) return authenticationFault("Your session has expired. Please log in again.");
    const std::string language = shopLanguage(operation);
    std::string body = "<CheckoutService:getDeliveryInformationResponse><CheckoutService:result>";
    for (const auto& a : addressBook(*user))
        body += "<CheckoutService:deliveryAddress id=\"" + b64(a.id) + "\"><types:person name=\"" +
                escape(a.name) + "\"/><types:postalAddress street=\"" + escape(a.street) +
                "\" streetNumber=\"" + escape(a.streetNumber) + "\" zip=\"" + escape(a.zip) + "\" town=\"" +
                escape(a.town) + "\" countryCode=\"" + escape(a.countryCode) + "\"/></CheckoutService:deliveryAddress>";
    std::set<std::string> withdrawn;
    {
        // Copies the set so that the answer is built without the lock. getSummary refuses a
        // withdrawn method as well, for a client that still shows the old list.
        std::lock_guard lock(mutex_);
        withdrawn = withdrawnMethods_;
    }
    for (const auto& m : deliveryMethods())
        if (!withdrawn.count(m.id))
            body += "<CheckoutService:deliveryMethod id=\"" + b64(m.id) + "\" method=\"" + escape(m.nameIn(language)) +
                    "\" needsDeliveryAddress=\"" + (m.needsAddress ? "true" : "false") + "\"/>";
    body += "</CheckoutService:result></CheckoutService:getDeliveryInformationResponse>";
    Answer a;
    a.body = envelope(checkoutDeclarations(), body);
    return a;
}

// Bills the order and stores the result as the checkout placeOrder will use. Every fault returns
// before the checkout is stored, so a refused summary leaves an earlier one of the same id as it
// was.
DemoSoapServices::Answer DemoSoapServices::getSummary(const _xmlNode* operation) {
    auto user = sessionUser(operation);
    if (!user) return authenticationFault("Your session has expired. Please log in again.");
    std::string why;
    auto lines = orderLines(operation, &why);
    if (!lines) return clientFault(why);
    const DeliveryMethod* method = &deliveryMethods().front();
    if (auto id = childBytes(operation, "deliveryMethodId")) {
        // Naming a method gives up the default: an id that is unknown or withdrawn leaves the
        // pointer null and is refused, not billed as standard delivery.
        method = nullptr;
        std::lock_guard lock(mutex_);
        for (const auto& m : deliveryMethods())
            if (m.id == *id && !withdrawnMethods_.count(m.id)) method = &m;
        if (!method) return clientFault("Unknown delivery method.");
    }
    // The articles at the prices the sync serves this shop (scale prices by quantity), VAT included at each
    // article's rate, or at the rate the shop's control sets.
    const uint32_t shop = shopDomain(operation);
    std::map<uint32_t, DemoPricedArticle> articles;
    std::optional<int32_t> shopVat;
    // With the shop's own priced catalogue at hand, an article missing from it is one the shop no longer offers:
    // it is neither billed nor delivered. Without one, every article is priced by its id.
    bool catalogued = false;
    {
        std::lock_guard lock(mutex_);
        if (auto it = shopArticles_.find(shop); it != shopArticles_.end()) {
            articles = it->second;
            // Settled before the changed prices are added below. A changed price alone therefore
            // does not turn a shop without a catalogue into one that offers only that article.
            catalogued = !articles.empty();
        }
        if (auto it = vatRates_.find(shop); it != vatRates_.end()) shopVat = it->second;
        for (const auto& [key, cents] : checkoutPrices_) {
            if (key.first != shop) continue;
            // Creates the entry when the catalogue lacks the article, which makes it count as
            // offered. Such an entry has no name yet: it gets 19 per cent VAT here and the name
            // "Article <id>" further down.
            DemoPricedArticle& changed = articles[key.second];
            if (changed.name.empty()) changed.vatPerMille = 190;
            changed.price = cents;
            // Without its quantity steps the article costs the changed price at every quantity.
            changed.steps.clear();
        }
    }
    // A customer of the shop that keeps its prices without VAT is billed those prices as net lines, and each
    // line's VAT on top: the VAT of one piece, rounded as the catalogue rounds the price it shows with VAT added,
    // times the pieces. So the gross of the bill is the basket's total to the cent, which is each row's shown
    // unit price times its quantity (three drills shown at 107.09 are 321.27, where the VAT of the line's 269.97
    // rounded once would make them 321.26).
    bool net = false;
    {
        std::lock_guard lock(mutex_);
        for (const auto& u : users_)
            if (u.name == *user) net = u.netPrices;
    }
    // Rounds half away from zero: 8999 cents at 190 give 1709810, plus 500, divided by 1000, so
    // 1710, and a piece is shown at 107.09. Negative amounts are mirrored because integer division
    // cuts towards zero.
    auto vatOn = [](int64_t amount, int32_t rate) {
        const int64_t product = amount * rate;
        return product >= 0 ? (product + 500) / 1000 : -((-product + 500) / 1000);
    };
    int64_t subTotal = 0;
    std::string positions;
    // Sorted by rate, so reading it from the back starts at the highest, which is how delivery and
    // reductions are shared out below.
    std::map<int32_t, int64_t> grossByRate;  // gross by rate; net ones where the lines are net
    std::map<int32_t, int64_t> vatByRate;    // the VAT added to net lines
    const std::string language = shopLanguage(operation);
    std::vector<DemoOrderLine> delivered;
    for (const auto& line : *lines) {
        auto known = articles.find(line.articleId);
        // The line stays on the bill at 0, so the customer sees what fell away, but it adds
        // nothing to the subtotal and is not among the delivered lines the order will hold.
        if (catalogued && known == articles.end()) {
            positions += "<types:summaryPosition name=\"" + escape(notOfferedLineName(language, line.articleId)) +
                         "\" amount=\"0\"/>";
            continue;
        }
        delivered.push_back(line);
        std::string name = known != articles.end() && !known->second.name.empty()
                               ? known->second.name
                               : "Article " + std::to_string(line.articleId);
        int64_t unit = known != articles.end() ? known->second.unitPrice(line.quantity) : unitPrice(line.articleId);
        int64_t amount = unit * line.quantity;
        subTotal += amount;
        // The rate set for the shop comes first, then the article's own, then 19 per cent for an
        // article priced by its id.
        const int32_t rate = shopVat.value_or(known != articles.end() ? known->second.vatPerMille : 190);
        grossByRate[rate] += amount;
        if (net) vatByRate[rate] += vatOn(unit, rate) * line.quantity;
        // A bill line is one line of a narrow column: the quantity only when there are several.
        if (line.quantity != 1) name += " \xC3\x97 " + std::to_string(line.quantity);
        positions += "<types:summaryPosition name=\"" + escape(name) + "\" amount=\"" + std::to_string(amount) + "\"/>";
    }
    // Without this an order of nothing but withdrawn articles would still be billed its delivery.
    if (delivered.empty()) return clientFault("The shop no longer offers any article of this order.");
    // Ten per cent, rounded half up to the cent.
    bool voucherTaken = false;
    {
        std::lock_guard lock(mutex_);
        voucherTaken = !voucherWithdrawn_;
    }
    // Taken from the goods only, without delivery. A subtotal of 1005 gives (1005 + 5) / 10 = 101,
    // so 10.05 is reduced by 1.01. The code must match exactly, capitals included.
    int64_t voucherReduction =
        voucherTaken && childText(operation, "voucher").value_or("") == "DEMO10" ? (subTotal + 5) / 10 : 0;
    // The user's rebate points pay what is left after the voucher, as far as they go (a point is a cent); a
    // checkout already placed keeps what it redeemed, the balance having paid it.
    auto named = childBytes(operation, "checkoutId");
    std::optional<int64_t> pointsHeld;
    {
        std::lock_guard lock(mutex_);
        auto placed = named ? checkouts_.find(*named) : checkouts_.end();
        if (auto account = rebatePoints_.find(*user); account != rebatePoints_.end()) pointsHeld = account->second;
        if (pointsHeld && placed != checkouts_.end() && placed->second.user == *user && placed->second.orderAnswer)
            pointsHeld = placed->second.pointsRedeemed;
    }
    // Net lines: delivery (net too) is taxed at the highest rate and the voucher (net) comes off the highest
    // rates first, each with its VAT; the points pay what is due with the VAT, so they leave the VAT as it is.
    int64_t addedVat = 0;
    // For net goods of 10000 at 190, delivery 590 and a voucher of 1000, the VAT is 1900 + 112 -
    // 190 = 1822 and the total 10000 + 590 - 1000 + 1822 = 11412.
    if (net && !grossByRate.empty()) {
        auto highest = grossByRate.rbegin();
        highest->second += method->cost;
        vatByRate[highest->first] += vatOn(method->cost, highest->first);
        int64_t off = voucherReduction;
        for (auto rate = grossByRate.rbegin(); rate != grossByRate.rend() && off > 0; ++rate) {
            int64_t taken = std::min(off, std::max<int64_t>(0, rate->second));
            rate->second -= taken;
            vatByRate[rate->first] = std::max<int64_t>(0, vatByRate[rate->first] - vatOn(taken, rate->first));
            off -= taken;
        }
        for (const auto& [rate, vat] : vatByRate) addedVat += vat;
    }
    // Kept at 0 or above, because clamp on the next line needs an upper bound that is not below
    // its lower one.
    const int64_t due = std::max<int64_t>(0, subTotal + method->cost - voucherReduction + addedVat);
    const int64_t pointsRedeemed = std::clamp<int64_t>(pointsHeld.value_or(0), 0, due);
    int64_t total = subTotal + method->cost - voucherReduction + addedVat - pointsRedeemed;
    // One point for each full 100 cents still to pay: a total of 11412 earns 114. Without a points
    // account nothing is earned.
    const int64_t pointsEarned = pointsHeld ? std::max<int64_t>(0, total) / 100 : 0;
    std::string vats;
    if (net) {
        for (const auto& [rate, vat] : vatByRate)
            vats += "<types:vatValue perMill=\"" + std::to_string(rate) + "\" amount=\"" + std::to_string(vat) + "\"/>";
    } else {
        // Delivery is taxed with the goods at the highest rate; the voucher and the points come off the highest
        // rates first, none below nothing.
        if (!grossByRate.empty()) grossByRate.rbegin()->second += method->cost;
        int64_t off = voucherReduction + pointsRedeemed;
        for (auto rate = grossByRate.rbegin(); rate != grossByRate.rend() && off > 0; ++rate) {
            int64_t taken = std::min(off, std::max<int64_t>(0, rate->second));
            rate->second -= taken;
            off -= taken;
        }
        // Takes out the VAT contained in a gross amount, rounded half up: 11900 at 190 is (2261000
        // + 595) / 1190, which gives 1900. Half the divisor is added because integer division cuts
        // off.
        for (const auto& [rate, gross] : grossByRate)
            vats += "<types:vatValue perMill=\"" + std::to_string(rate) + "\" amount=\"" +
                    std::to_string((gross * rate + (1000 + rate) / 2) / (1000 + rate)) + "\"/>";
    }
    std::optional<DemoAddress> address;
    if (!requestedDeliveryAddress(operation, *user, &address, &why)) return clientFault(why);
    std::string checkoutId;
    {
        std::lock_guard lock(mutex_);
        // The checkout the request names goes on when it is this user's; a completed one stays as it was placed.
        auto it = named ? checkouts_.find(*named) : checkouts_.end();
        // An unknown id, or one of another user's checkout, is no fault: the request simply gets a
        // fresh checkout under a new id.
        if (it != checkouts_.end() && it->second.user == *user) {
            checkoutId = it->first;
            // The fields are filled by position, here and in the other branch, so both must follow
            // the order in which Checkout declares them. The requested lines are kept beside the
            // delivered ones, as placeOrder compares the former and ships the latter.
            if (!it->second.orderAnswer)
                it->second = {*user, *lines, delivered, total, std::nullopt, address, pointsRedeemed, pointsEarned,
                              voucherReduction};
        } else {
            checkoutId = randomBytes(12);
            checkouts_[checkoutId] = {*user,   *lines,         delivered,    total,           std::nullopt,
                                      address, pointsRedeemed, pointsEarned, voucherReduction};
        }
    }
    // All amounts are whole cents. Each piece of text starts with the quote that closes the
    // attribute before it, so the two points attributes can drop out as a whole for a user without
    // an account.
    std::string body = "<CheckoutService:getSummaryResponse><CheckoutService:result checkoutId=\"" + b64(checkoutId) +
                       "\"><CheckoutService:summary subTotal=\"" + std::to_string(subTotal) + "\" deliveryCosts=\"" +
                       std::to_string(method->cost) + "\" voucherReduction=\"" + std::to_string(voucherReduction) +
                       (pointsHeld ? "\" rebatePointReduction=\"" + std::to_string(pointsRedeemed) + "\" rebatePoints=\"" +
                                         std::to_string(pointsEarned)
                                   : std::string()) +
                       "\" total=\"" + std::to_string(total) + "\">" + vats + positions + "</CheckoutService:summary>";
    // The warehouse holds one piece of each article: a line of more comes in two deliveries, the rest a week on.
    // The first comes on the day the user asked for (never before tomorrow), else the day after tomorrow.
    std::string firstDay = day(2);
    // Dates written yyyy-MM-dd sort as text in the order of the calendar, so max picks the later
    // day. Adding 0 days checks the wish and normalises it; one that cannot be read leaves the day
    // after tomorrow.
    if (auto asked = dayAfter(childText(operation, "deliveryDate").value_or(""), 0))
        firstDay = std::max(*asked, day(1));
    const std::string laterDay = dayAfter(firstDay, 7).value_or(day(9));
    for (const auto& line : delivered) {
        // A line of 5 becomes a delivery of 1 and one of 4, both with the same position and
        // article id, so the client can add them up to the line it ordered.
        DemoOrderLine first = line, rest = line;
        first.quantity = line.quantity > 1 ? 1 : line.quantity;
        rest.quantity = line.quantity - first.quantity;
        body += "<CheckoutService:fullfillment date=\"" + firstDay + "\">" + positionXml("types:position", first) +
                "</CheckoutService:fullfillment>";
        if (rest.quantity > 0)
            body += "<CheckoutService:fullfillment date=\"" + laterDay + "\">" + positionXml("types:position", rest) +
                    "</CheckoutService:fullfillment>";
    }
    body += "</CheckoutService:result></CheckoutService:getSummaryResponse>";
    Answer a;
    a.body = envelope(checkoutDeclarations(), body);
    return a;
}

DemoSoapServices::Answer DemoSoapServices::placeOrder(const _xmlNode* operation) {
    auto user = sessionUser(operation);
    if (!user) return authenticationFault("Your session has expired. Please log in again.");
    auto checkoutId = childBytes(operation, "checkoutId");
    std::string why;
    // A problem with the lines is not reported here but kept until the repeat has been dealt with
    // below: a checkout already placed is answered whatever its lines look like now.
    auto lines = orderLines(operation, &why);
    std::optional<DemoAddress> address;
    if (!requestedDeliveryAddress(operation, *user, &address, &why)) return clientFault(why);
    const std::string language = shopLanguage(operation);
    const uint32_t shop = shopDomain(operation);
    // Held to the end, so that checking the checkout, booking the points and recording the order
    // are one step. Two requests for the same checkout at the same moment thus give one order and
    // the same answer twice.
    std::lock_guard lock(mutex_);
    // A checkout of another user gets the same answer as an unknown id.
    auto it = checkoutId ? checkouts_.find(*checkoutId) : checkouts_.end();
    if (it == checkouts_.end() || it->second.user != *user)
        return fault11("Client", "The order has changed. Please check the summary again.", "modelChangedException");
    Checkout& checkout = it->second;
    Answer a;
    if (checkout.orderAnswer) {
        // The same checkout again (a repeat after a lost reply): the first order's answer, no second order.
        a.body = *checkout.orderAnswer;
        return a;
    }
    // Compared with the lines as they were asked for, including those no longer offered, because
    // that is what the client sends again.
    if (!lines || *lines != checkout.lines)
        return fault11("Client", "The order has changed. Please check the summary again.", "modelChangedException");
    // The voucher the summary took off must still be taken: the shop may have ended it since.
    if (checkout.voucherReduction > 0 && voucherWithdrawn_)
        return fault11("Client", "The voucher is no longer valid. Please check the summary again.", "modelChangedException");
    // The points the summary redeemed must still be held: another order may have spent them since.
    auto account = rebatePoints_.find(*user);
    if (checkout.pointsRedeemed > 0 && (account == rebatePoints_.end() || account->second < checkout.pointsRedeemed))
        return fault11("Client", "Your rebate points have changed. Please check the summary again.", "modelChangedException");
    // Booked only after the last check, so a refused order changes no balance. With 500 points
    // redeemed and 114 earned the account goes down by 386.
    if (account != rebatePoints_.end()) account->second += checkout.pointsEarned - checkout.pointsRedeemed;
    PlacedOrder order;
    // A reference, so the increment below reaches the counter in use. try_emplace starts a shop at
    // 100001 with its first order and leaves an existing counter alone.
    uint32_t& number = perShopOrderNumbers_ ? shopOrderNumbers_.try_emplace(shop, 100001).first->second : nextOrderNumber_;
    order.number = "DEMO-" + std::to_string(number++);
    order.user = *user;
    order.checkoutId = *checkoutId;
    order.lines = checkout.delivered;
    order.total = checkout.total;
    order.rebatePointsRedeemed = checkout.pointsRedeemed;
    order.rebatePointsEarned = checkout.pointsEarned;
    // An order that names no address goes to the one given with the summary.
    if (!address) address = checkout.deliveryAddress;
    // Only an address written out in this request is kept. One chosen by id is in the book
    // already, and one carried by the summary alone is not added.
    if (address && childElementPresent(operation, "deliveryAddress")) {
        // A carried address joins the user's book, in place of the one with its id (one without an id gets one).
        auto& kept = keptAddresses_[*user];
        if (address->id.empty()) address->id = "A" + order.number;
        std::erase_if(kept, [&](const DemoAddress& a) { return a.id == address->id; });
        kept.push_back(*address);
    }
    order.deliveryAddress = address;
    std::string positions;
    for (const auto& line : checkout.delivered) positions += positionXml("types:position", line);
    a.body = envelope(checkoutDeclarations(),
                      "<CheckoutService:placeOrderResponse><CheckoutService:result acceptanceMessage=\"" +
                          escape(acceptanceMessage(language, order.number, cents(order.total),
                                                   order.deliveryAddress ? std::optional(order.deliveryAddress->text())
                                                                         : std::nullopt)) +
                          "\"><CheckoutService:order id=\"" + b64(order.number) + "\" name=\"" + order.number +
                          "\" date=\"" + day() + "\" state=\"PENDING\">" + positions +
                          "</CheckoutService:order></CheckoutService:result></CheckoutService:placeOrderResponse>");
    // Marks the checkout as placed: a repeat gets this text word for word, and getSummary no
    // longer overwrites the checkout.
    checkout.orderAnswer = a.body;
    // The order is moved away here, so this must come after the answer that reads its number,
    // total and address.
    orders_.push_back(std::move(order));
    return a;
}

}  // namespace demo
