// Every way a SOAP call can fail, against a loopback server that misbehaves on purpose: the alert the user
// reads (from the demo bundle's German and English string tables) and the one log line each failure writes.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include "LoaderTestSupport.h"
#include "config/ProjectManager.h"
#include "platform/StringsFile.h"
#include "support/BuildPaths.h"
#include "support/LogCapture.h"
#include "support/LoopbackListener.h"
#include "support/RawHttpServer.h"
#include "webservice/AsyncLoaderWrapper.h"
#include "webservice/CheckoutRequestLoader.h"
#include "webservice/LoginRequestLoader.h"
#include "webservice/SOAPFault.h"

using namespace webservice;
using namespace loadertest;
using platform::RunLoop;
using Raw = testsupport::RawHttpServer;

namespace {

constexpr double kTimeout = 0.4;  // seconds, for the server that never answers

// The login loader with a short time-out: the real binding, reply reduction, alert and texts.
class QuickLoginLoader : public LoginRequestLoader {
public:
    QuickLoginLoader(std::weak_ptr<ResponseHandler> handler, std::string url)
        : LoginRequestLoader(std::move(handler), "demo", "demo-pass", 1) {
        setUrl(std::move(url));
    }
    void onPreExecute() override {
        if (!isExecuting()) return;
        auto message = std::make_shared<LoginService_login>();
        message->setUsername(username());
        message->setPassword(password());
        message->setRequestContext(requestContextForShopId(shopId()));
        startCall([&] {
            auto binding = this->binding();
            binding->setDefaultTimeout(kTimeout);
            return binding->loginAsyncUsingParametersZDR(message, selfAsDelegate());
        });
        AsyncLoader::onPreExecute();
    }
};

// A host that speaks with the demo bundle's string table of one language.
struct TableHost : FakeHost {
    platform::StringTable table;
    std::string localizedString(const std::string& key) override {
        auto found = table.find(key);
        return found == table.end() ? "(missing " + key + ")" : found->second;
    }
};

// The loaders' host in the window of `env`, speaking `language` from the demo bundle's string table, made the
// shared one; null (with the failure recorded) when the table cannot be read.
std::shared_ptr<TableHost> hostSpeaking(const char* language, LoaderEnvironment& env) {
    auto host = std::make_shared<TableHost>();
    host->window_ = env.host->window_;
    std::string why;
    auto table = platform::StringsFile::readFile(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo/" + language +
                                                 ".lproj/Localizable.strings", &why);
    if (!table) {
        ADD_FAILURE() << why;
        return nullptr;
    }
    host->table = *table;
    LoaderHost::setShared(host);
    return host;
}

std::string envelope(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:LoginService=\"urn:com/quorvane/xml\"><soap:Body>" +
           body + "</soap:Body></soap:Envelope>\n";
}

const char* const kXml = "text/xml; charset=utf-8";

// What the misbehaving server does for each path.
void misbehave(int fd, const Raw::Request& request, const std::atomic<bool>& stopping) {
    const std::string& path = request.path;
    if (path == "/slow") {
        // Reads the request and never answers (until the test ends).
        for (int i = 0; i < 1000 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (path == "/huge") {
        // 200 MB announced and sent as fast as the client reads.
        Raw::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(200ull << 20) +
                          "\r\nConnection: close\r\n\r\n");
        const std::string block(1 << 20, ' ');
        for (int i = 0; i < 200 && !stopping; ++i)
            if (::send(fd, block.data(), block.size(), MSG_NOSIGNAL) <= 0) return;
    } else if (path == "/cut") {
        // The head and part of the envelope it announces, then the connection closes.
        const std::string body = envelope("<LoginService:loginResponse><result>AAAA</result></LoginService:loginResponse>");
        Raw::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body.substr(0, body.size() / 2));
    } else if (path == "/malformed") {
        Raw::respond(fd, 200, envelope("<LoginService:loginResponse><result>AAAA</LoginService:loginRes"), kXml);
    } else if (path == "/empty") {
        Raw::respond(fd, 200, "", kXml);
    } else if (path == "/html") {
        Raw::respond(fd, 200, "<html><body>Wartungsarbeiten</body></html>", "text/html");
    } else if (path == "/html503") {
        Raw::respond(fd, 503, "<html><body>Service Unavailable</body></html>", "text/html");
    } else if (path == "/html500") {
        Raw::respond(fd, 500, "<html><body>Internal Server Error</body></html>", "text/html");
    } else if (path == "/html503-soap") {
        // A gateway's error page, sent in SOAP 1.2's type.
        Raw::respond(fd, 503, "<html><body>Service Unavailable</body></html>", "application/soap+xml");
    } else if (path == "/html401") {
        Raw::respond(fd, 401, "<html><body>Unauthorized</body></html>", "text/html");
    } else if (path == "/entities") {
        // The billion laughs: refused at its DOCTYPE, nothing is expanded.
        std::string doctype = "<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
        std::string previous = "lol";
        for (int i = 2; i <= 9; ++i) {
            std::string name = "lol" + std::to_string(i);
            doctype += "<!ENTITY " + name + " \"" + std::string(10, ' ');
            for (int k = 0; k < 10; ++k) doctype += "&" + previous + ";";
            doctype += "\">";
            previous = name;
        }
        doctype += "]>";
        std::string body = envelope("<LoginService:loginResponse><result>&lol9;</result></LoginService:loginResponse>");
        body.insert(body.find('\n') + 1, doctype + "\n");
        Raw::respond(fd, 200, body, kXml);
    } else if (path == "/fault") {
        Raw::respond(fd, 500,
                     envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Der Shop ist wegen "
                              "Inventur geschlossen.</faultstring><detail><ex:inventoryException "
                              "xmlns:ex=\"urn:com/quorvane/xml\"/></detail></soap:Fault>"),
                     kXml);
    } else if (path == "/fault12-indented") {
        // A SOAP 1.2 fault as such services send it: in SOAP 1.2's own type, indented, its reason on a line of
        // its own.
        Raw::respond(fd, 500,
                     "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\">\n <env:Body>\n  <env:Fault>\n"
                     "   <env:Code><env:Value>env:Receiver</env:Value></env:Code>\n   <env:Reason>\n"
                     "    <env:Text xml:lang=\"de\">Der Shop ist wegen Inventur geschlossen.</env:Text>\n   </env:Reason>\n"
                     "  </env:Fault>\n </env:Body>\n</env:Envelope>\n",
                     "application/soap+xml; charset=utf-8");
    } else if (path == "/fault-trace") {
        // A fault as a .NET service words it: the exception's class before the reason, the stack trace after it.
        Raw::respond(fd, 500,
                     envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>System.Web.Services.Protocols."
                              "SoapException: Der Shop ist wegen Inventur geschlossen.\n   at Shop.Orders.Check(Order o)"
                              "\r\n   at Shop.Orders.Place(String session)</faultstring></soap:Fault>"),
                     kXml);
    } else if (path == "/fault-trace-de") {
        // The same from a server whose runtime speaks German: its stack frames begin with "bei".
        Raw::respond(fd, 500,
                     envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>System.Web.Services.Protocols."
                              "SoapException: Der Shop ist wegen Inventur geschlossen.\r\n   bei Shop.Orders.Check(Order o)"
                              "\r\n   bei Shop.Orders.Place(String session)</faultstring></soap:Fault>"),
                     kXml);
    } else if (path == "/empty-reason-fault") {
        Raw::respond(fd, 500, envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring/></soap:Fault>"), kXml);
    } else if (path == "/blank-reason-fault") {
        Raw::respond(fd, 500,
                     envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>\n    \n</faultstring></soap:Fault>"),
                     kXml);
    } else if (path == "/wide-blank-reason-fault") {
        // Blank in other scripts' ways: a no-break space, an ideographic space, a zero-width space.
        Raw::respond(fd, 500,
                     envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>&#160;&#12288;&#8203; "
                              "</faultstring></soap:Fault>"),
                     kXml);
    } else if (path == "/trace-only-fault") {
        // Nothing but a .NET exception's class and its stack trace.
        Raw::respond(fd, 500,
                     envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>System.Web.Services.Protocols."
                              "SoapException: \n   at Shop.Orders.Place(String session)</faultstring></soap:Fault>"),
                     kXml);
    } else if (path == "/refused-login-no-reason") {
        // A refused login as a shop without words for it sends it: the exception named, no reason to read.
        Raw::respond(fd, 500,
                     envelope("<soap:Fault><faultcode>soap:Client</faultcode><faultstring>  </faultstring><detail>"
                              "<authenticationException xmlns=\"urn:com/quorvane/xml\"/></detail></soap:Fault>"),
                     kXml);
    } else if (path == "/huge-fault") {
        // A reason of a megabyte (a server that put a whole log into it), well within the reply limit.
        std::string reason = "Anfang der Begründung: ";
        while (reason.size() < (1u << 20)) reason += "Die Prüfung der Bestände ergab Abweichungen. ";
        reason += "Ende der Begründung.";
        Raw::respond(fd, 500,
                     envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>" + reason +
                              "</faultstring><detail><ex:" + std::string(300, 'x') +
                              "Exception xmlns:ex=\"urn:com/quorvane/xml\"/></detail></soap:Fault>"),
                     kXml);
    } else if (path == "/bare-fault") {
        Raw::respond(fd, 500, envelope("<soap:Fault><faultcode>soap:Server</faultcode></soap:Fault>"), kXml);
    } else if (path == "/foreign") {
        Raw::respond(fd, 200, envelope("<LoginService:somethingElse/>"), kXml);
    } else {
        Raw::respond(fd, 404, "no route", "text/plain");
    }
}

struct Case {
    const char* path;   // on the misbehaving server; "closed" for a port where nothing listens, "no such host" for
                        // a server name that does not resolve, "bad address" for an address of another scheme
    const char* german;
    const char* english;
    const char* logged;  // in the one warning line
};

const Case kCases[] = {
    {"closed", "Keine Netzwerkverbindung. Bitte versuchen Sie es später erneut.",
     "No network connection. Please try again later.", "failed: no connection (HttpClient 4:"},
    {"/cut", "Die Verbindung zum Shop ist abgebrochen, bevor seine Antwort vollständig war. Bitte versuchen Sie es erneut.",
     "The connection to the shop broke off before its answer was complete. Please try again.",
     "failed: connection broke off (HttpClient 6:"},
    {"no such host",
     "Der Server des Shops wurde unter seinem Namen nicht gefunden. Bitte prüfen Sie Ihre Netzwerkverbindung oder "
     "versuchen Sie es später erneut.",
     "The shop's server could not be found under its name. Please check your network connection, or try again later.",
     "failed: host not found (HttpClient 5:"},
    {"bad address",
     "Die Adresse dieses Dienstes des Shops fehlt in der Konfiguration der App oder ist ungültig. Bitte informieren Sie den Shop.",
     "The address of this service of the shop is missing from the application's configuration or not valid. Please tell the shop.",
     "failed: bad address (HttpClient 7:"},
    {"/slow", "Der Shop hat nicht rechtzeitig geantwortet. Bitte versuchen Sie es später erneut.",
     "The shop did not answer in time. Please try again later.", "failed: time-out (HttpClient 3:"},
    {"/fault", "Der Shop ist wegen Inventur geschlossen.", "Der Shop ist wegen Inventur geschlossen.",
     "failed: shop fault (SOAP -1: Der Shop ist wegen Inventur geschlossen., detail \"inventoryException\")"},
    // Mended faults: the reason was lost to a general server error (the type), then shown between blank lines.
    {"/fault12-indented", "Der Shop ist wegen Inventur geschlossen.", "Der Shop ist wegen Inventur geschlossen.",
     "failed: shop fault (SOAP -1:"},
    // Mended fault: the exception's class and the server's stack trace were shown to the user, and the log line
    // ran over several lines.
    {"/fault-trace", "Der Shop ist wegen Inventur geschlossen.", "Der Shop ist wegen Inventur geschlossen.",
     "failed: shop fault (SOAP -1: System.Web.Services.Protocols.SoapException: Der Shop ist wegen Inventur geschlossen."},
    {"/fault-trace-de", "Der Shop ist wegen Inventur geschlossen.", "Der Shop ist wegen Inventur geschlossen.",
     "failed: shop fault (SOAP -1: System.Web.Services.Protocols.SoapException: Der Shop ist wegen Inventur geschlossen."},
    {"/bare-fault", "Der Shop hat die Anfrage abgelehnt.", "The shop refused the request.",
     "failed: shop fault (SOAP -1)"},
    // Mended fault: a reason of nothing but blanks other than ASCII's made an alert without a word to read.
    {"/wide-blank-reason-fault", "Der Shop hat die Anfrage abgelehnt.", "The shop refused the request.",
     "failed: shop fault (SOAP -1"},
    // Mended fault: a refused login without a reason read as the shop's refusal of a request, not of the
    // user name and password it was sent.
    {"/refused-login-no-reason", "Die Anmeldung ist fehlgeschlagen. Bitte prüfen Sie Benutzername und Passwort.",
     "Login failed. Please check your user name and password.", "failed: shop fault (SOAP -1"},
    {"/huge", "Die Antwort des Shops konnte nicht gelesen werden. Bitte versuchen Sie es später erneut.",
     "The shop's answer could not be read. Please try again later.", "failed: unreadable reply (HttpClient 8:"},
    {"/malformed", "Die Antwort des Shops konnte nicht gelesen werden. Bitte versuchen Sie es später erneut.",
     "The shop's answer could not be read. Please try again later.",
     "failed: unreadable reply (LoginBindingResponseXML 1: Errors while parsing returned XML"},
    {"/empty", "Die Antwort des Shops konnte nicht gelesen werden. Bitte versuchen Sie es später erneut.",
     "The shop's answer could not be read. Please try again later.",
     "failed: unreadable reply (LoginBindingResponseXML 1:"},
    {"/entities", "Die Antwort des Shops konnte nicht gelesen werden. Bitte versuchen Sie es später erneut.",
     "The shop's answer could not be read. Please try again later.",
     "failed: unreadable reply (LoginBindingResponseXML 1: Errors while parsing returned XML; caused by SoapMapping"},
    {"/html", "Die Antwort des Shops konnte nicht gelesen werden. Bitte versuchen Sie es später erneut.",
     "The shop's answer could not be read. Please try again later.",
     "failed: unreadable reply (LoginBindingResponseHTTP 1: Unexpected response MIME type to SOAP call:text/html"},
    {"/foreign", "Die Antwort des Shops konnte nicht gelesen werden. Bitte versuchen Sie es später erneut.",
     "The shop's answer could not be read. Please try again later.", "failed: unreadable reply (BODYPARTS -1"},
    {"/html503", "Der Dienst ist vorübergehend nicht erreichbar. Bitte versuchen Sie es später erneut.",
     "The service is temporarily unavailable. Please try again later.",
     "failed: server error (LoginBindingResponseHTTP 503: service unavailable"},
    // Mended fault: told as an answer that could not be read.
    {"/html503-soap", "Der Dienst ist vorübergehend nicht erreichbar. Bitte versuchen Sie es später erneut.",
     "The service is temporarily unavailable. Please try again later.",
     "failed: server error (LoginBindingResponseHTTP 503: service unavailable; caused by LoginBindingResponseXML 1"},
    {"/html500", "Der Server des Shops meldet einen Fehler. Bitte versuchen Sie es später erneut.",
     "The shop's server reported an error. Please try again later.",
     "failed: server error (LoginBindingResponseHTTP 500: internal server error"},
    {"/html401", "Die Anmeldung ist fehlgeschlagen. Bitte prüfen Sie Benutzername und Passwort.",
     "Login failed. Please check your user name and password.",
     "failed: authentication (LoginBindingResponseHTTP 401: unauthorized"},
};

// A server name that never resolves: a label longer than the 63 bytes a name may hold is refused by the
// resolver before any name server is asked, so the test needs no network and waits for none.
const std::string kUnresolvable = "http://" + std::string(70, 'a') + ".invalid/login";

// A loopback port where nothing listens (taken from the system, then given back).
int closedPort() {
    int port = 0;
    int fd = testsupport::listenOnLoopback(1, port, "probe");
    ::close(fd);
    return port;
}

TEST(LoaderFailureTest, EachKindOfFailureHasItsOwnTextAndLogLine) {
    std::atomic<bool> stopping{false};
    Raw server([&](int fd, const Raw::Request& request) { misbehave(fd, request, stopping); });
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(closedPort()) + "/login";
    platform::UIView::setAnimationsEnabled(false);
    for (const char* language : {"de", "en"}) {
        LoaderEnvironment env(false);
        auto host = hostSpeaking(language, env);
        ASSERT_TRUE(host);
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(language) + " " + c.path);
            testsupport::LogCapture log;
            auto handler = std::make_shared<Recorder>();
            const std::string path = c.path;
            const std::string url = path == "closed"         ? nowhere
                                    : path == "no such host" ? kUnresolvable
                                    : path == "bad address"  ? "gopher://127.0.0.1/login"
                                                             : server.url(c.path);
            auto loader = std::make_shared<QuickLoginLoader>(handler, url);
            env.alerts->shown.clear();
            loader->execute();
            ASSERT_TRUE(RunLoop::runUntil([&] { return !env.alerts->shown.empty(); }, std::chrono::seconds(20)));
            const auto& alert = env.alerts->shown.front();
            EXPECT_EQ(alert.message, std::string_view(language) == "de" ? c.german : c.english);
            env.alerts->press();
            ASSERT_TRUE(RunLoop::runUntil([&] { return !loader->isExecuting(); }, std::chrono::seconds(5)));
            EXPECT_EQ(handler->outcomes.size(), 1u);
            std::vector<std::string> failures;
            for (const auto& line : log.lines())
                if (line.find("QuickLoginLoader failed: ") != std::string::npos) failures.push_back(line);
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].rfind("WNG ", 0), 0u) << failures[0];
            EXPECT_NE(failures[0].find(c.logged), std::string::npos) << failures[0];
            // One line: a server's text cannot break it up, nor start a line that reads as another entry.
            EXPECT_EQ(failures[0].find_first_of("\r\n"), std::string::npos) << failures[0];
            EXPECT_EQ(failures[0].find("demo-pass"), std::string::npos) << failures[0];
        }
    }
    platform::UIView::setAnimationsEnabled(true);
    stopping = true;
}

// Whether `text` is whole UTF-8: no sequence cut at either end or in between.
bool wholeUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// A fault whose reason runs to a megabyte: the alert gets its start and its end within a few lines' worth (the
// whole of it kept the alert laying out a megabyte of text on the main loop for seconds), and the log one line
// of bounded length; neither cuts a character in two.
TEST(LoaderFailureTest, AHugeFaultReasonReachesTheAlertAndTheLogCut) {
    std::atomic<bool> stopping{false};
    Raw server([&](int fd, const Raw::Request& request) { misbehave(fd, request, stopping); });
    platform::UIView::setAnimationsEnabled(false);
    LoaderEnvironment env(false);
    testsupport::LogCapture log;
    auto handler = std::make_shared<Recorder>();
    auto loader = std::make_shared<QuickLoginLoader>(handler, server.url("/huge-fault"));
    loader->execute();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !env.alerts->shown.empty(); }, std::chrono::seconds(20)));
    const std::string message = env.alerts->shown.front().message;
    env.alerts->press();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !loader->isExecuting(); }, std::chrono::seconds(5)));
    EXPECT_LE(message.size(), 1200u);
    EXPECT_TRUE(message.starts_with("Anfang der Begründung: Die Prüfung")) << message.substr(0, 100);
    EXPECT_TRUE(message.ends_with("Ende der Begründung.")) << message.substr(message.size() > 100 ? message.size() - 100 : 0);
    EXPECT_NE(message.find("\u2026"), std::string::npos);
    EXPECT_TRUE(wholeUtf8(message));
    // The error itself keeps the whole reason.
    ASSERT_TRUE(handler->error);
    EXPECT_GT(handler->error->userInfo()["faultstring"].string().size(), 1u << 20);
    std::vector<std::string> failures;
    for (const auto& line : log.lines())
        if (line.find("QuickLoginLoader failed: ") != std::string::npos) failures.push_back(line);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_LE(failures[0].size(), 3000u);
    EXPECT_NE(failures[0].find("failed: shop fault (SOAP -1: Anfang der Begründung"), std::string::npos) << failures[0];
    EXPECT_TRUE(wholeUtf8(failures[0])) << failures[0];
    platform::UIView::setAnimationsEnabled(true);
    stopping = true;
}

// Cut anywhere, a text of two-, three- and four-byte characters stays whole characters within its bound; one
// that fits stays as it is.
TEST(LoaderFailureTest, AServerTextIsCutBetweenCharacters) {
    for (const std::string unit : {"ä", "€", "😀", "ab ä€😀 "}) {
        std::string text;
        while (text.size() < 500) text += unit;
        for (size_t bound = 1; bound < 60; ++bound) {
            SCOPED_TRACE(unit + " within " + std::to_string(bound));
            const std::string cut = serverTextWithin(text, bound);
            EXPECT_LE(cut.size(), bound);
            EXPECT_TRUE(wholeUtf8(cut));
        }
        EXPECT_EQ(serverTextWithin(text, text.size()), text);
    }
}

// A login endpoint that redirects (301, 302, 303, 307, 308) gets nothing followed: no envelope, password or
// header reaches the address it names (a second listener that counts what comes), the login fails with its
// own text in every language, and the log names the redirect and where it pointed.
TEST(LoaderFailureTest, ARedirectedLoginSendsNothingElsewhereAndIsTold) {
    std::atomic<int> elsewhere{0};
    Raw other([&](int fd, const Raw::Request&) {
        ++elsewhere;
        Raw::respond(fd, 200, envelope("<LoginService:loginResponse><result>AAAA</result></LoginService:loginResponse>"), kXml);
    });
    const std::string target = other.url("/soap/login");
    Raw server([&](int fd, const Raw::Request& request) {
        Raw::respond(fd, std::stoi(request.path.substr(1)), "", kXml, "Location: " + target + "\r\n");
    });
    platform::UIView::setAnimationsEnabled(false);
    for (const char* language : {"de", "en", "fr"}) {
        LoaderEnvironment env(false);
        auto host = hostSpeaking(language, env);
        ASSERT_TRUE(host);
        ASSERT_TRUE(host->table.count("service_redirected"));
        for (int status : {301, 302, 303, 307, 308}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(status));
            testsupport::LogCapture log;
            auto handler = std::make_shared<Recorder>();
            auto loader = std::make_shared<QuickLoginLoader>(handler, server.url("/" + std::to_string(status)));
            env.alerts->shown.clear();
            loader->execute();
            ASSERT_TRUE(RunLoop::runUntil([&] { return !env.alerts->shown.empty(); }, std::chrono::seconds(20)));
            EXPECT_EQ(env.alerts->shown.front().message, host->table.at("service_redirected"));
            env.alerts->press();
            ASSERT_TRUE(RunLoop::runUntil([&] { return !loader->isExecuting(); }, std::chrono::seconds(5)));
            EXPECT_EQ(handler->outcomes, std::vector<std::string>{"failed LoginBindingResponseHTTP"});
            EXPECT_FALSE(host->sessionId_);
            EXPECT_FALSE(host->loggedIn_);
            std::string failures, redirect;
            for (const auto& line : log.lines()) {
                if (line.find("QuickLoginLoader failed: ") != std::string::npos) failures += line;
                if (line.find("redirecting to") != std::string::npos) redirect += line;
                EXPECT_EQ(line.find("demo-pass"), std::string::npos) << line;
            }
            EXPECT_NE(failures.find("failed: redirect (LoginBindingResponseHTTP " + std::to_string(status)), std::string::npos)
                << failures;
            EXPECT_NE(redirect.find(SoapBinding::hostHeaderForURL(target)), std::string::npos) << redirect;
        }
    }
    platform::UIView::setAnimationsEnabled(true);
    server.stop();
    other.stop();
    EXPECT_EQ(elsewhere.load(), 0);
}

// A login answer with an empty session id is no login: nothing stored, the application not told, a failure.
TEST(LoaderFailureTest, ALoginAnswerWithAnEmptySessionIdIsRefused) {
    Raw server([&](int fd, const Raw::Request& request) {
        const std::string result = request.path == "/empty" ? "<result></result>" : "<result/>";
        Raw::respond(fd, 200, envelope("<LoginService:loginResponse>" + result + "</LoginService:loginResponse>"), kXml);
    });
    platform::UIView::setAnimationsEnabled(false);
    for (const char* path : {"/empty", "/self-closed"}) {
        SCOPED_TRACE(path);
        LoaderEnvironment env(false);
        auto handler = std::make_shared<Recorder>();
        auto loader = std::make_shared<QuickLoginLoader>(handler, server.url(path));
        loader->execute();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !env.alerts->shown.empty(); }, std::chrono::seconds(20)));
        env.alerts->press();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !loader->isExecuting(); }, std::chrono::seconds(5)));
        EXPECT_EQ(handler->outcomes, std::vector<std::string>{"failed RESULT"});
        EXPECT_FALSE(env.host->sessionId_);
        EXPECT_FALSE(env.host->loggedIn_);
        EXPECT_TRUE(env.host->events.empty());
    }
    platform::UIView::setAnimationsEnabled(true);
}

// The texts of a refused status in each language: at the login, the user name and password; at the checkout,
// where the user typed neither, the session the shop did not accept.
TEST(LoaderFailureTest, ARefusedStatusIsWordedByTheServiceThatGaveIt) {
    struct Case {
        const char* language;
        const char* login;
        const char* checkout;
    };
    const Case cases[] = {
        {"de", "Die Anmeldung ist fehlgeschlagen. Bitte prüfen Sie Benutzername und Passwort.",
         "Der Shop hat die Anfrage abgelehnt: Ihre Sitzung wurde nicht angenommen. Bitte versuchen Sie es später "
         "erneut oder melden Sie sich neu an."},
        {"en", "Login failed. Please check your user name and password.",
         "The shop refused the request: your session was not accepted. Please try again later or log in again."},
        {"fr", "La connexion a échoué. Veuillez vérifier votre nom d'utilisateur et votre mot de passe.",
         "La boutique a refusé la demande\u00a0: votre session n'a pas été acceptée. Veuillez réessayer plus tard ou "
         "vous reconnecter."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LoaderEnvironment env(false);
        auto host = hostSpeaking(c.language, env);
        ASSERT_TRUE(host);
        for (long status : {401L, 403L}) {
            EXPECT_EQ(host->messageFromAsyncLoaderError(platform::Error("LoginBindingResponseHTTP", status)), c.login);
            EXPECT_EQ(host->messageFromAsyncLoaderError(platform::Error("CheckoutBindingResponseHTTP", status)), c.checkout);
        }
    }
}

// A checkout call in an application whose configuration names no checkout service: nothing is sent, and the user
// reads that the service's address is missing, not that the network is; an order so ended was never sent.
TEST(LoaderFailureTest, ACheckoutCallWithoutAServiceAddressNamesTheAddressAndSendsNothing) {
    platform::UIView::setAnimationsEnabled(false);
    for (const char* language : {"de", "en", "fr"}) {
        SCOPED_TRACE(language);
        LoaderEnvironment env(false);
        auto host = hostSpeaking(language, env);
        ASSERT_TRUE(host);
        ASSERT_TRUE(host->table.count("service_address_not_valid"));
        for (const std::optional<std::string>& address : {std::optional<std::string>(), std::optional<std::string>("")}) {
            host->checkoutURL_ = address;
            env.alerts->shown.clear();
            auto model = std::make_shared<FakeCheckoutModel>();
            auto handler = std::make_shared<Recorder>();
            auto loader = std::make_shared<PlaceOrderLoader>(handler, model);
            loader->execute();
            ASSERT_TRUE(RunLoop::runUntil([&] { return !env.alerts->shown.empty(); }, std::chrono::seconds(5)));
            EXPECT_EQ(env.alerts->shown.front().message, host->table.at("service_address_not_valid"));
            env.alerts->press();
            ASSERT_TRUE(RunLoop::runUntil([&] { return !loader->isExecuting(); }, std::chrono::seconds(5)));
            ASSERT_EQ(handler->outcomes.size(), 1u);
            EXPECT_FALSE(PlaceOrderLoader::outcomeIsUnknown(handler->error));
            EXPECT_TRUE(model->calls.empty());
        }
    }
    platform::UIView::setAnimationsEnabled(true);
}

// A logout the shop refuses for its session (the session had run out, or the shop ended it) has done what the
// user asked: the user is logged out here, with no alert that speaks of a failed login. A logout that did not
// reach the shop, or that its server failed, is told and changes nothing.
TEST(LoaderFailureTest, ALogoutOfASessionTheShopNoLongerHoldsLogsOutWithoutAnAlert) {
    Raw server([&](int fd, const Raw::Request& request) {
        if (request.path == "/fault")
            Raw::respond(fd, 500,
                         envelope("<soap:Fault><faultcode>soap:Client</faultcode><faultstring>Your session has "
                                  "expired.</faultstring><detail><ex:authenticationException "
                                  "xmlns:ex=\"urn:com/quorvane/xml\"/></detail></soap:Fault>"),
                         kXml);
        else
            Raw::respond(fd, std::stoi(request.path.substr(1)), "<html><body>refused</body></html>", "text/html");
    });
    struct Case {
        std::string path;
        std::vector<std::string> outcomes;
        bool loggedOut;
    };
    const Case cases[] = {
        {"/401", {"completed"}, true},
        {"/403", {"completed"}, true},
        {"/fault", {"completed"}, true},
        {"/500", {"failed LoginBindingResponseHTTP"}, false},
        {"closed", {"failed HttpClient"}, false},
    };
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(closedPort()) + "/logout";
    platform::UIView::setAnimationsEnabled(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LoaderEnvironment env(false);
        env.host->loggedIn_ = true;
        env.host->sessionId_ = SoapData{1, 2, 3, 4};
        env.host->loginURL_ = c.path == "closed" ? nowhere : server.url(c.path);
        auto handler = std::make_shared<Recorder>();
        auto logout = std::make_shared<LogoutRequestLoader>(handler);
        logout->execute();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !handler->outcomes.empty() || !env.alerts->shown.empty(); },
                                      std::chrono::seconds(20)));
        EXPECT_EQ(env.alerts->shown.empty(), c.loggedOut);
        if (!env.alerts->shown.empty()) env.alerts->press();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !logout->isExecuting(); }, std::chrono::seconds(5)));
        EXPECT_EQ(handler->outcomes, c.outcomes);
        EXPECT_EQ(env.host->events, c.loggedOut ? std::vector<std::string>{"didLogout"} : std::vector<std::string>{});
        EXPECT_EQ(env.host->loggedIn_, !c.loggedOut);
    }
    platform::UIView::setAnimationsEnabled(true);
}

// A refused status at placeOrder sent with a web page proves that the order went unread (the wrapper logs in
// again and sends it once more). The same status with a body in a SOAP type that holds neither the order nor a
// fault may come from the shop itself after it took the order: the outcome is unknown, and nothing is sent
// again. Mended fault: such a status was taken for the refusal, and the order sent a second time.
TEST(LoaderFailureTest, AStatusWithABodyOfNoAnswerAtPlaceOrderLeavesTheOrderOfUnknownOutcome) {
    struct Case {
        int status;
        const char* type;
        const char* body;
        bool unknown;
        std::vector<std::string> paths;  // the requests the server saw, in order
    };
    const char* page = "<html><body>Unauthorized</body></html>";
    const Case cases[] = {
        {401, "text/html", page, false, {"/checkout", "/login"}},
        {403, "text/html", page, false, {"/checkout", "/login"}},
        {401, "text/xml", page, true, {"/checkout"}},
        {403, "application/soap+xml", page, true, {"/checkout"}},
        {400, "text/xml", "{\"error\":\"bad\"}", true, {"/checkout"}},
        {500, "application/soap+xml", page, true, {"/checkout"}},
    };
    std::mutex mutex;  // the route runs on the server's threads
    std::vector<std::string> paths;
    const Case* current = nullptr;
    Raw server([&](int fd, const Raw::Request& request) {
        std::lock_guard lock(mutex);
        paths.push_back(request.path);
        if (request.path == "/login")
            Raw::respond(fd, 401, page, "text/html");  // the re-login is refused: nothing is placed after it
        else
            Raw::respond(fd, current->status, current->body, current->type);
    });
    platform::UIView::setAnimationsEnabled(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.type);
        {
            std::lock_guard lock(mutex);
            paths.clear();
            current = &c;
        }
        LoaderEnvironment env(false);
        env.host->loginURL_ = server.url("/login");
        env.host->checkoutURL_ = server.url("/checkout");
        env.host->username_ = "demo";
        env.host->password_ = "demo-pass";
        env.host->loggedIn_ = true;
        env.host->sessionId_ = SoapData{1, 2, 3};
        auto model = std::make_shared<FakeCheckoutModel>();
        model->host = env.host;
        model->checkoutId_ = SoapData{4, 5, 6};
        auto handler = std::make_shared<Recorder>();
        auto loader = PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model);
        loader->execute();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !handler->outcomes.empty() || !env.alerts->shown.empty(); },
                                      std::chrono::seconds(20)));
        if (!env.alerts->shown.empty()) env.alerts->press();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !loader->isExecuting(); }, std::chrono::seconds(5)));
        ASSERT_TRUE(handler->error);
        EXPECT_EQ(PlaceOrderLoader::outcomeIsUnknown(handler->error), c.unknown) << handler->error->description();
        EXPECT_FALSE(PlaceOrderLoader::isRefusalByTheShop(handler->error));
        if (c.unknown) {
            EXPECT_STREQ(PlaceOrderLoader::outcomeUnknownAnswerKey(handler->error), "order_answer_server_error");
        }
        std::lock_guard lock(mutex);
        EXPECT_EQ(paths, c.paths);
    }
    platform::UIView::setAnimationsEnabled(true);
}

// The hooks come first for a fault: the exceptions they word themselves keep their text.
TEST(LoaderFailureTest, TheProjectHooksStillWordTheFaultsTheyKnow) {
    LoaderEnvironment env;
    auto fault = platform::makeError(kSoapFaultErrorDomain, kSoapFaultErrorCode, {},
                                     platform::Value(platform::Value::Dictionary{
                                         {"detail", platform::Value("authenticationException")},
                                         {"faultstring", platform::Value("wrong_password")}}));
    // The generic hooks answer the reason of an authentication fault as a key of the string table.
    EXPECT_EQ(env.host->messageFromAsyncLoaderError(*fault),
              config::ProjectManager().messageFromAsyncLoaderError(fault.get()));
    // Errors the loader layer does not word (the sync engine's) are the hooks'.
    auto other = platform::makeError(config::kSynchronizerErrorDomain, 7);
    EXPECT_EQ(loaderFailureOf(*other), LoaderFailure::Other);
    EXPECT_EQ(env.host->messageFromAsyncLoaderError(*other), config::ProjectManager().messageFromAsyncLoaderError(other.get()));
}

// Hooks as a shop's own are often written: every fault is worded by its reason, looked up in the string table.
struct ReasonWordingHooks : config::ProjectManager {
    std::string messageFromAsyncLoaderError(const platform::Error* error) override {
        if (auto reason = soapFaultString(error)) return localized(*reason);
        return localized("no_network_connection");
    }
};

struct ReasonWordingHost : TableHost {
    std::shared_ptr<config::ProjectManager> hooks = std::make_shared<ReasonWordingHooks>();
    std::shared_ptr<config::ProjectManager> projectHooks() override { return hooks; }
};

// Mended fault: a fault whose reason held nothing to read (empty, blank, or only a server framework's exception
// class and stack trace) was shown in an alert without any text, when the hooks word every fault by its reason.
TEST(LoaderFailureTest, AFaultWithoutAReasonToReadIsToldAsTheShopsRefusal) {
    std::atomic<bool> stopping{false};
    Raw server([&](int fd, const Raw::Request& request) { misbehave(fd, request, stopping); });
    platform::UIView::setAnimationsEnabled(false);
    LoaderEnvironment env(false);
    auto host = std::make_shared<ReasonWordingHost>();
    host->window_ = env.host->window_;
    auto table = platform::StringsFile::readFile(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo/de.lproj/Localizable.strings");
    ASSERT_TRUE(table);
    host->table = *table;
    LoaderHost::setShared(host);
    for (const char* path : {"/empty-reason-fault", "/blank-reason-fault", "/trace-only-fault", "/bare-fault", "/fault"}) {
        SCOPED_TRACE(path);
        auto handler = std::make_shared<Recorder>();
        auto loader = std::make_shared<QuickLoginLoader>(handler, server.url(path));
        env.alerts->shown.clear();
        loader->execute();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !env.alerts->shown.empty(); }, std::chrono::seconds(20)));
        EXPECT_EQ(env.alerts->shown.front().message, std::string_view(path) == "/fault"
                                                         ? "Der Shop ist wegen Inventur geschlossen."
                                                         : "Der Shop hat die Anfrage abgelehnt.");
        env.alerts->press();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !loader->isExecuting(); }, std::chrono::seconds(5)));
    }
    platform::UIView::setAnimationsEnabled(true);
    stopping = true;
}

// Mended fault: a loader that failed of itself (a checkout loader whose model was gone, a wrapper event out of
// phase, the report of a call it no longer waited for) was told to the user as a missing network connection,
// which sent the user looking for a fault that was not there.
TEST(LoaderFailureTest, ALoadersOwnFailureIsNotToldAsAMissingNetwork) {
    struct Language {
        const char* name;
        const char* text;
    } const kLanguages[] = {
        {"de", "Die App konnte diese Anfrage nicht ausführen. Bitte versuchen Sie es erneut oder informieren Sie den "
               "Shop, wenn es wieder geschieht."},
        {"en", "The application could not carry out this request. Please try again, or tell the shop if it happens again."},
        {"fr", "L'application n'a pas pu mener à bien cette demande. Veuillez réessayer ou en informer la boutique si "
               "cela se reproduit."},
    };
    platform::UIView::setAnimationsEnabled(false);
    for (const auto& language : kLanguages) {
        SCOPED_TRACE(language.name);
        LoaderEnvironment env(false);
        auto host = hostSpeaking(language.name, env);
        ASSERT_TRUE(host);
        host->checkoutURL_ = "http://127.0.0.1:9/soap/checkout";
        for (const char* domain : {kLoaderErrorParameters, kLoaderErrorFatal, kLoaderErrorBindingOperation}) {
            EXPECT_EQ(host->messageFromAsyncLoaderError(*loaderError(domain)), language.text) << domain;
            EXPECT_EQ(loaderFailureTextKey(*loaderError(domain)), "request_not_carried_out") << domain;
        }
        // As the user meets it: a summary asked for a checkout that has gone meanwhile.
        auto handler = std::make_shared<Recorder>();
        std::shared_ptr<FakeCheckoutModel> gone;
        auto loader = std::make_shared<GetSummaryLoader>(handler, gone, host);
        loader->setUrl(host->checkoutURL_);
        loader->execute();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !env.alerts->shown.empty(); }, std::chrono::seconds(5)));
        EXPECT_EQ(env.alerts->shown.front().message, language.text);
        env.alerts->press();
        ASSERT_TRUE(RunLoop::runUntil([&] { return !loader->isExecuting(); }, std::chrono::seconds(5)));
        EXPECT_EQ(handler->outcomes, std::vector<std::string>{"failed PARAMETERS"});
    }
    platform::UIView::setAnimationsEnabled(true);
}

}  // namespace

// A refused authentication without a reason is worded by what was refused: at the login the user name and
// password; for a call the shop refused again after it had accepted the re-login, the call's session.
TEST(LoaderFailureTest, ARefusedAuthenticationWithoutAReasonSaysWhatWasRefused) {
    LoaderEnvironment env(false);
    auto host = hostSpeaking("en", env);
    ASSERT_TRUE(host);
    const platform::Value::Dictionary info{{"faultcode", platform::Value("soap:Client")},
                                           {"faultstring", platform::Value(" ")},
                                           {"detail", platform::Value("authenticationException")}};
    auto refused = platform::makeError(kSoapFaultErrorDomain, kSoapFaultErrorCode, " ", platform::Value(info));
    auto info2 = info;
    info2[kFailedAfterReLoginKey] = platform::Value(true);
    auto refusedAgain = platform::makeError(kSoapFaultErrorDomain, kSoapFaultErrorCode, " ", platform::Value(info2));
    EXPECT_EQ(host->messageFromAsyncLoaderError(*refused), "Login failed. Please check your user name and password.");
    EXPECT_EQ(host->messageFromAsyncLoaderError(*refusedAgain),
              "The shop refused the request: your session was not accepted. Please try again later or log in again.");
}
