#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "DemoCatalogue.h"
#include "DemoSyncAnswer.h"

namespace httplib {
class Server;
}

namespace demo {

class DemoSoapServices;

// How the answer's bytes travel.
enum class Transport {
    Normal,      // with Content-Length
    Chunked,     // without Content-Length, complete
    CutAfter,    // Content-Length of the whole answer, the connection closed after `cutAfter` bytes
    CutChunked,  // without Content-Length, a clean end after `cutAfter` bytes
    Drip,        // without Content-Length, in small pieces with a pause between them
};

struct ServerOptions {
    AnswerOptions answer;
    int httpStatus = 200;  // another status answers with that status and no sync answer
    std::string location;  // with a 3xx status: the Location header of that answer (a redirect)
    bool webPage = false;  // a "200 OK" web page (text/html) instead of the sync answer, as a network's login page
    Transport transport = Transport::Normal;
    size_t cutAfter = 0;
    size_t dripPiece = 64;
    int dripPauseMs = 1;
    // Data-sheet documents (the resource fetch of "DOCUMENT") go out in pieces of this many bytes with this
    // pause between them, so that a download takes long enough to be watched; 0: all at once.
    size_t documentPiece = 8192;
    int documentPauseMs = 0;
    // In-process only: changes the answer's bytes before they are sent (tests of damaged answers). The answer
    // is then built whole before it is sent; otherwise it is written while it is sent, so the server's memory
    // stays flat however large the sync.
    std::function<void(std::vector<uint8_t>&)> damage;
};

// The demo sync server: answers "POST /sync" from its catalogue, on 127.0.0.1 only. The options apply to
// every answer; the query of a request may override them for that request:
//   fault=<answer fault name>  state=<server state>  status=<HTTP status>  cut=<bytes> (Content-Length kept)
//   cutchunked=<bytes>  chunked=1  drip=1  redirect=<port> (307 to "http://127.0.0.1:<port>/sync?"; status=
//   another 3xx)  location=<address> (302 to that address, of any scheme; status= another 3xx)  piece=<bytes>
//   pause=<ms> (of a drip)  webpage=1 (a "200 OK" HTML page instead of the answer)
// "POST /demo/sync-trouble?<those words>" applies the words to every sync answer from then on (a request's own
// words still override them); "POST /demo/sync-trouble" without words ends the trouble. A journey makes a sync
// fail, then fail in another way, then succeed, while the application's sync address stays the same.
// "POST /demo/edition?n=2" serves the demo shop's later edition from the next sync on, "n=3" the first without
// the hand tools department, "n=1" the first again (setEdition).
// "POST /demo/expire-sessions" ends every login's session (the next call with one gets the authentication
// fault), so a journey can make the application log in again while it runs.
class DemoServer {
public:
    // Users of the login service from `usersFile` ("" the fixture of the source tree).
    explicit DemoServer(DemoCatalogue catalogue, const std::string& usersFile = {});
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Listens on 127.0.0.1 (port 0 picks a free one); answers the port, or -1 when it cannot listen.
    int start(int port);
    void stop();
    int port() const { return port_; }
    std::string syncURL() const;

    void setOptions(const ServerOptions& options);
    ServerOptions options() const;
    // Changes the catalogue between syncs. An answer being sent keeps the catalogue it was begun with (the
    // change then goes to a copy).
    void withCatalogue(const std::function<void(DemoCatalogue&)>& change);
    // Serves edition `edition` of the demo shop's catalogue from the next sync on (DemoShopCatalogue.h), made from
    // the catalogue as it was before the first edition asked for; false, with the reason, when it cannot be made
    // (the catalogue is then unchanged).
    bool setEdition(int edition, std::string* why);
    // Reads the catalogue as it is now.
    void readCatalogue(const std::function<void(const DemoCatalogue&)>& read) const;
    // The last request read, and how many sync requests came.
    std::optional<SyncRequest> lastRequest() const;
    uint32_t requestCount() const;
    // Log lines ("sync: 1 domains, 120 updates, 0 deletes") go here; none by default.
    void setLog(std::function<void(const std::string&)> log);
    // The SOAP login and checkout services and the shops list on the same port (DemoSoapServices.h).
    DemoSoapServices& soapServices() { return *soap_; }

    // The shop out of reach, as a device without a network to it sees it: its port refuses connections (a
    // connection already open ends once its request is answered) until `setReachable`. While it is, a control
    // port of its own stays open on 127.0.0.1 (answered; -1 when it cannot listen) with two requests:
    // "GET /demo/unreachable" answers once no connection to the shop's port is left, "POST /demo/reachable"
    // opens the shop's port again. "POST /demo/unreachable" on the shop's port does the same and answers the
    // control port's address ("127.0.0.1:<port>").
    int setUnreachable();
    // Opens the shop's port again; false when it cannot listen on it. Waits until the connections of the
    // unreachable spell are gone.
    bool setReachable();
    // Waits (up to `limit`) until the port refuses connections and none is left open; true when it has.
    bool waitUntilUnreachable(std::chrono::milliseconds limit);

    // A gateway before the checkout service that ends the sessions with an HTTP status instead of the shop's
    // fault: every session ends, and every checkout call is answered with `status` (401 or 403) and a web page,
    // before the shop reads it (nothing is placed), until the next login, whose new session passes. 0 ends the
    // gateway at once. `pageAsSoap`: the page is labelled application/soap+xml, as a gateway does that copies the
    // request's type. Also "POST /demo/gateway-refusal?status=<401|403>[&type=soap]" ("status=0").
    void setGatewayRefusal(int status, bool pageAsSoap = false);

private:
    // Answers a checkout call the gateway refuses (true); a login ends the refusal.
    bool gatewayRefuses(const void* request, void* response);
    void handleSync(const void* request, void* response);
    // A server with the shop's routes, listening on `port` (0: a free one) and served by a thread of its own;
    // -1 when it cannot listen. Requires listenMutex_.
    int listenLocked(int port);
    int openControlLocked();

    // The listeners: the shop's port, the one closing while the shop is out of reach, and the control port of
    // that spell. A server stopped from one of its own handlers is joined by the next change or by stop().
    std::mutex listenMutex_;
    std::condition_variable closedCv_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::unique_ptr<httplib::Server> closing_;
    std::thread closingThread_;
    bool closed_ = true;  // no connection of the closing server left
    std::unique_ptr<httplib::Server> control_;
    std::thread controlThread_;
    int controlPort_ = -1;
    std::vector<std::pair<std::unique_ptr<httplib::Server>, std::thread>> stopped_;  // to be joined
    int port_ = -1;
    mutable std::mutex mutex_;
    // Shared with the answers being sent; copied before a change while one is.
    std::shared_ptr<DemoCatalogue> catalogue_;
    // The catalogue before the first edition asked for, which every edition is made from.
    std::shared_ptr<const DemoCatalogue> firstEdition_;
    ServerOptions options_;
    std::optional<SyncRequest> lastRequest_;
    std::multimap<std::string, std::string> syncTrouble_;  // the words of "/demo/sync-trouble"
    uint32_t requests_ = 0;
    std::function<void(const std::string&)> log_;
    std::unique_ptr<DemoSoapServices> soap_;
    int gatewayStatus_ = 0;  // 0: no gateway refuses sessions
    bool gatewayPageAsSoap_ = false;
};

}  // namespace demo
