#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "DemoShopCatalogue.h"
#include "DemoShops.h"

struct _xmlNode;

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace demo {

// How an answer misbehaves, for tests and demonstrations of the client's error handling.
enum class SoapReplyMode {
    Normal,
    Fault11,    // a SOAP 1.1 fault (status 500) instead of the answer
    Fault12,    // a SOAP 1.2 fault (status 500, sent as application/soap+xml)
    ClientFault,  // a SOAP 1.1 "Client" fault (status 500): the request refused, as no other fault it names
    HtmlPage,   // an HTML error page with the given status
    NotXml,     // text/xml whose body is not XML
    Chunked,    // the normal answer, chunked
    Empty,      // status 200, text/xml, no body at all
    Stall,      // waits (up to the stall time, or until released) before the normal answer
    DropReply,  // does the work (an order is placed), sends the head and hangs up: the reply is lost
    NoTotal,    // the normal answer with its summary's total attribute left out
    Latin1,     // the normal answer in ISO 8859-1, named only by its Content-Type (no encoding declared)
    TraceFault,  // a SOAP 1.1 fault (status 500) as a .NET service words it: its exception class before the
                 // reason, its stack trace after
    EmptyOrder,  // the normal answer with its order element left empty: no id, no name, no positions
};

// The user of a session and the state of one checkout.
struct DemoUser {
    std::string name;
    std::string passwordHash;  // "pbkdf2-sha256$<iterations>$<salt>$<key>", Base64
    std::string displayName;
    // The rebate points the shop holds for the user at the start ("points=<n>" after the hash in the users
    // file); none for a user without a points account.
    std::optional<int64_t> rebatePoints;
    // The user buys from a shop that keeps its prices without VAT ("prices=net" in the users file): the
    // catalogue's prices are net, and the user's bills list them so and add their VAT.
    bool netPrices = false;
};

struct DemoOrderLine {
    uint32_t articleId = 0;
    int32_t quantity = 0;
    std::string positionId;  // the client's position id bytes
    bool operator==(const DemoOrderLine&) const = default;
};

// An address of a user's address book: the shop's own and those that orders brought.
struct DemoAddress {
    std::string id;  // bytes
    std::string name, street, streetNumber, zip, town, countryCode;
    bool operator==(const DemoAddress&) const = default;
    // "name, street number, zip town"
    std::string text() const;
};

struct PlacedOrder {
    std::string number;      // "DEMO-100001"
    std::optional<DemoAddress> deliveryAddress;
    std::string user;
    std::string checkoutId;  // bytes
    std::vector<DemoOrderLine> lines;
    int64_t total = 0;       // cents
    int64_t rebatePointsRedeemed = 0, rebatePointsEarned = 0;
};

// The shop's demo SOAP services, written from the server's side with their own XML: the login service
// ("/soap/login": login, logout) and the checkout service ("/soap/checkout": getDeliveryInformation,
// getSummary, placeOrder, ping), plus the selectable shops ("GET /shops", the shop configurations record).
// The paths may carry an environment prefix ("/test/soap/login"). Users come from a fixture file; a session
// lasts for the session lifetime; a wrong password, an unknown or expired session get the fault
// "authenticationException". A placeOrder is recorded once per checkout id: repeating it answers the first
// order again, as a shop answers a checkout it has already completed. A getSummary that carries the checkout id
// of an earlier summary of the same user goes on with that checkout (an order of an unchanged basket whose
// answer was lost keeps its id, so the repeat is recognised); any other getSummary opens a new one. An order delivers to the address its request names (deliveryAddressId), or to the whole address
// it carries (deliveryAddress: one added or changed on the device), which then joins the user's address book
// under its id (replacing the address with that id) and comes with the next delivery information; the
// acceptance message names the address.
//
// Net prices: a user of the shop that keeps its prices without VAT (DemoUser::netPrices) is billed its lines,
// subtotal, delivery and voucher net, the VAT of each rate added (each line's VAT rounded on its own, as the
// catalogue rounds each price it shows with VAT) and a gross total; any other user's bill includes the VAT.
//
// Rebate points: a user with a points account has every order paid with the points first, as far as they go
// (one point is one cent, never more than the order costs after the voucher), and earns one point per whole euro
// of the total left; the summary tells both (rebatePointReduction, rebatePoints) and the placed order moves the
// balance once, however often it is sent. A summary of a checkout already placed bills the points it redeemed
// then. An order whose points are no longer held (spent by another order since its summary) is refused as
// changed. Thread-safe: the HTTP server calls it from its worker threads.
//
// Dropping an answer (dropAnswer, the command line's --drop-answer, or "POST /demo/drop-answer?operation=
// placeOrder&n=N" on the same loopback port): the N-th call of the operation from then on is carried out (the
// order is placed) and the connection is closed before the answer's body is sent. "GET /demo/orders" lists the
// placed orders, one a line: "<number> <user> <total in cents> <checkout id, Base64>".
//
// A request may ask for a misbehaving answer by its query: reply=fault11|fault12|clientfault|html|notxml|chunked|empty|
// stall|drop|nototal|latin1|tracefault|emptyorder, status=<HTTP status of html>, stall=<milliseconds>. Tests in
// the same process can also queue misbehaviours (misbehaveNext), and a journey can over the loopback control
// "POST /demo/misbehave?operation=<name>&reply=<mode>[&count=N][&status=S]": the next N answers (1 without
// count) of the operation misbehave so, after the work is done (an order is placed). A checkout's reference (the
// remark typed) of the form "demo-reply:<operation>:<mode>[:<status>]" asks the same of that operation's
// answers; of a placeOrder only when it placed the order, so that sending again gets the order the shop holds.
class DemoSoapServices {
public:
    // Users from `usersFile` ("" reads the fixture of the source tree); a missing file means no users.
    explicit DemoSoapServices(const std::string& usersFile = {});
    ~DemoSoapServices();
    DemoSoapServices(const DemoSoapServices&) = delete;
    DemoSoapServices& operator=(const DemoSoapServices&) = delete;

    static std::string defaultUsersFile();
    // Reads a users file; none with `error` set when it cannot be read or a line is malformed.
    static std::optional<std::vector<DemoUser>> loadUsers(const std::string& path, std::string* error);
    static bool verifyPassword(const DemoUser& user, const std::string& password);

    void addRoutes(httplib::Server& server);

    // The next `count` answers of `operation` ("" any operation) misbehave in `mode`.
    void misbehaveNext(SoapReplyMode mode, const std::string& operation = {}, int count = 1, int httpStatus = 503);
    // The `nth` call (1 the next) of `operation` from now on is carried out and its answer lost; one at a time
    // (a new one replaces a waiting one). False for an `nth` below 1.
    bool dropAnswer(const std::string& operation, int nth);
    // "placeOrder" or "placeOrder:N" as the command line gives it; false (with `why`) for anything else.
    bool dropAnswer(const std::string& spec, std::string* why);
    void setStallTime(std::chrono::milliseconds stall);
    // Ends every stall at once (also done before the server stops).
    void releaseStalls();
    void setSessionLifetime(std::chrono::milliseconds lifetime);
    // Every session ends: the next call with one gets the authentication fault.
    void expireSessions();
    // The next `count` logins are refused as a wrong password, whatever they send (0 ends a refusal still
    // pending), as a shop that locked an account or changed its password meanwhile. Also
    // "POST /demo/refuse-logins?count=N" on the loopback port.
    void refuseLogins(int count);
    void setShops(std::vector<DemoShop> shops);
    // The checkout prices each shop's articles as `catalogue` serves them to the sync (names, prices with their
    // scale steps, VAT rates). By default it is the built-in demo catalogue, the one the demo server serves; a
    // server that serves another (or changes its catalogue) hands it here.
    void setCatalogue(const DemoCatalogue& catalogue);
    // The VAT rate (per mille, included in the prices) the checkout of a shop bills instead of its articles'
    // own; none goes back to the articles' rates. Also "POST /demo/vat?shop=<domain id>&perMille=<rate>" on the
    // loopback port (without perMille: back to the articles' rates).
    void setVatRate(uint32_t shopDomainId, std::optional<int32_t> perMille);
    // The unit price (cents, every quantity) the checkout of a shop bills for an article instead of the
    // catalogue's, as a shop whose price changed since the device's last sync does; none goes back to the
    // catalogue's. Also "POST /demo/price?shop=<domain id>&article=<id>&cents=<price>" (without cents: back).
    void setCheckoutPrice(uint32_t shopDomainId, uint32_t articleId, std::optional<int64_t> cents);
    // Whether the shop offers the delivery method (its one-byte id: 1 standard, 2 express, 3 pick-up) from now
    // on. A withdrawn one leaves the delivery information, and a summary asked with it gets the shop's
    // "Unknown delivery method." fault, as when the shop drops a method during a customer's checkout. Also
    // "POST /demo/delivery-method?id=<1..3>&offered=0|1" on the loopback port.
    void setDeliveryMethodOffered(uint8_t methodId, bool offered);
    // Whether the shop still takes its voucher "DEMO10" (it does at the start). Withdrawn, a summary asked with
    // it takes nothing off, and an order whose summary took it off is refused as changed ("The voucher is no
    // longer valid. Please check the summary again."), as when a promotion ends between the customer's bill and
    // the order. Also "POST /demo/voucher?valid=0|1" on the loopback port.
    void setVoucherValid(bool valid);

    std::vector<PlacedOrder> orders() const;
    // The user's rebate points; none for a user without a points account.
    std::optional<int64_t> rebatePoints(const std::string& user) const;
    // Opens or sets the user's points account.
    void setRebatePoints(const std::string& user, int64_t points);
    // The addresses the delivery information gives the user, in order.
    std::vector<DemoAddress> addressBook(const std::string& user) const;
    size_t sessionCount() const;

    // The answer to one SOAP request (transport-independent): status, content type and body.
    struct Answer {
        int status = 200;
        std::string contentType = "text/xml; charset=utf-8";
        std::string body;
        std::string operation;
    };
    Answer handle(const std::string& service, const std::string& soapAction, const std::string& body);

    // One line per SOAP request served ("soap: getDeliveryInformation: 200 (normal) in 3 ms"), so that a failed
    // journey's server log shows which calls came, what they got and how long they took; none by default.
    void setLog(std::function<void(const std::string&)> log);

private:
    struct Session {
        std::string user;
        std::chrono::steady_clock::time_point expires;
    };
    struct Checkout {
        std::string user;
        std::vector<DemoOrderLine> lines;     // as the client sends them, to be sent again to place the order
        std::vector<DemoOrderLine> delivered; // those the shop still offers: what a placed order holds
        int64_t total = 0;
        std::optional<std::string> orderAnswer;  // the placeOrder answer, once placed
        std::optional<DemoAddress> deliveryAddress;
        int64_t pointsRedeemed = 0, pointsEarned = 0;
        int64_t voucherReduction = 0;  // what the summary took off for the voucher
    };
    // The delivery address of an order request: the whole address it carries, else the one of the user's book
    // its id names; none when it names none. False (with `why`) for a carried address without name, ZIP or town.
    bool requestedDeliveryAddress(const _xmlNode* operation, const std::string& user, std::optional<DemoAddress>* address,
                                  std::string* why) const;
    // Requires the mutex.
    std::vector<DemoAddress> addressBookLocked(const std::string& user) const;
    struct Misbehaviour {
        SoapReplyMode mode;
        std::string operation;
        int count;
        int status;
    };

    void serve(const std::string& service, const httplib::Request& req, httplib::Response& res);
    Answer login(const _xmlNode* operationNode);
    Answer logout(const _xmlNode* operationNode);
    Answer getDeliveryInformation(const _xmlNode* operationNode);
    Answer getSummary(const _xmlNode* operationNode);
    Answer placeOrder(const _xmlNode* operationNode);
    // The user of the request's session; none when it is unknown or expired.
    std::optional<std::string> sessionUser(const _xmlNode* operationNode);
    // The shop (sync domain) the request's context names; the first shop offered when it names none the server
    // offers.
    uint32_t shopDomain(const _xmlNode* operationNode) const;
    // The language of the shop the request's context names ("de", "fr"); empty for a shop the server does not
    // offer, whose texts stay English.
    std::string shopLanguage(const _xmlNode* operationNode) const;
    SoapReplyMode takeMisbehaviour(const std::string& operation, int* status);
    // Waits up to `limit` for a release after `arrived` (the stall generation when the request came in).
    void stall(std::chrono::milliseconds limit, uint64_t arrived);

    mutable std::mutex mutex_;
    std::function<void(const std::string&)> log_;  // under mutex_
    std::condition_variable stallCv_;
    uint64_t stallGeneration_ = 0;
    // Past the checkout's 10 s time-out with room to spare, so that a held order's answer never arrives in time
    // on a loaded machine (a stall of exactly the time-out raced it).
    std::chrono::milliseconds stallTime_{15000};
    std::chrono::milliseconds sessionLifetime_{30 * 60 * 1000};
    std::vector<DemoUser> users_;
    std::map<std::string, Session> sessions_;      // by session id bytes
    int loginsToRefuse_ = 0;                        // under mutex_
    std::map<std::string, Checkout> checkouts_;    // by checkout id bytes
    std::map<std::string, int64_t> rebatePoints_;  // by user: the points accounts
    std::vector<PlacedOrder> orders_;
    std::map<std::string, std::vector<DemoAddress>> keptAddresses_;  // by user: the addresses orders brought
    std::vector<Misbehaviour> misbehaviours_;
    struct Drop {
        std::string operation;
        int remaining = 0;  // calls of the operation until the one whose answer is lost
    };
    std::optional<Drop> drop_;
    std::vector<DemoShop> shops_;
    // Per shop (sync domain): the articles as the sync serves them, and a VAT rate that replaces theirs.
    std::map<uint32_t, std::map<uint32_t, DemoPricedArticle>> shopArticles_;
    std::map<uint32_t, int32_t> vatRates_;
    std::map<std::pair<uint32_t, uint32_t>, int64_t> checkoutPrices_;  // by (shop, article)
    std::set<std::string> withdrawnMethods_;  // the ids of the delivery methods no longer offered
    bool voucherWithdrawn_ = false;           // "DEMO10" no longer taken
    uint32_t nextOrderNumber_ = 100001;
    // Numbered per shop (/demo/order-numbers?per-shop=1): each shop's first order is DEMO-100001, as two shops
    // with servers of their own number them alike.
    bool perShopOrderNumbers_ = false;
    std::map<uint32_t, uint32_t> shopOrderNumbers_;
};

}  // namespace demo
