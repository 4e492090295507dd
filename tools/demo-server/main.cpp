// demo-server: the shop's sync server for the demo and for tests, on 127.0.0.1 only.
//
//   demo-server [--port N] [--catalogue DIR] [--document-pause MS] [--drop-answer OPERATION[:N]]
//               [--many-icons N[:SIDE]] [--articles N] [--help]
//
// --drop-answer placeOrder:N makes the shop carry out its N-th placeOrder (the first without N) and close the
// connection before the answer's body, so that the client loses the answer of an order the shop holds; while
// the server runs, "POST /demo/drop-answer?operation=placeOrder&n=N" arms it again (DemoSoapServices.h).
//
// Port 0 (the default) picks a free port. Data sheets are sent in 8 KB pieces with a pause of 60 ms between
// them (--document-pause; 0 sends them at once), so that a download shows its progress. The port is printed on the first line of standard output
// ("listening on 127.0.0.1:<port>") so that a script can read it. Without a catalogue directory the built-in
// demo catalogue is served; --articles N adds N generated articles to its first shop, in one department under
// its first department (DemoSizedCatalogue.h). Runs until interrupted.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DemoInfoContent.h"
#include "DemoManyIcons.h"
#include "DemoServer.h"
#include "DemoSizedCatalogue.h"
#include "DemoShopCatalogue.h"
#include "DemoSoapServices.h"

namespace {
sem_t stopSignal;
void onSignal(int) { sem_post(&stopSignal); }

const char* const kUsage =
    "usage: demo-server [--port N] [--catalogue DIR] [--document-pause MS] [--drop-answer OPERATION[:N]] "
    "[--many-icons N[:SIDE]] [--articles N] [--help]\n";

// The server library says only that it could not bind; a plain socket bound to the same address tells why
// (most often another program listening there).
std::string whyNotListening(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return std::strerror(errno);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string why;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        why = std::strerror(errno);
        if (errno == EADDRINUSE) why += " (another program listens there: choose another --port, or 0 for a free one)";
    }
    ::close(fd);
    return why;
}
}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string catalogueDir;
    // A data sheet's download is paced (8 KB per 60 ms), so that its progress can be watched.
    int documentPauseMs = 60;
    std::string dropAnswer;
    // A department of N articles with an icon of its own each, SIDE x SIDE pixels (DemoManyIcons.h).
    int manyIcons = 0, manyIconsSide = 4096;
    long generated = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            try {
                port = std::stoi(argv[++i]);
            } catch (const std::exception&) {
                port = -1;
            }
            if (port < 0 || port > 65535) {
                std::cerr << "demo-server: bad port\n";
                return 2;
            }
        } else if (arg == "--catalogue" && i + 1 < argc) {
            catalogueDir = argv[++i];
        } else if (arg == "--document-pause" && i + 1 < argc) {
            try {
                documentPauseMs = std::stoi(argv[++i]);
            } catch (const std::exception&) {
                documentPauseMs = -1;
            }
            if (documentPauseMs < 0 || documentPauseMs > 10000) {
                std::cerr << "demo-server: bad document pause\n";
                return 2;
            }
        } else if (arg == "--drop-answer" && i + 1 < argc) {
            dropAnswer = argv[++i];
        } else if (arg == "--many-icons" && i + 1 < argc) {
            // N or N:SIDE
            const std::string value = argv[++i];
            const size_t colon = value.find(':');
            try {
                manyIcons = std::stoi(value.substr(0, colon));
                if (colon != std::string::npos) manyIconsSide = std::stoi(value.substr(colon + 1));
            } catch (const std::exception&) {
                manyIcons = -1;
            }
            if (manyIcons < 1 || manyIcons > 100000 || manyIconsSide < 1 || manyIconsSide > 16384) {
                std::cerr << "demo-server: bad icon count or side\n";
                return 2;
            }
        } else if (arg == "--articles" && i + 1 < argc) {
            try {
                generated = std::stol(argv[++i]);
            } catch (const std::exception&) {
                generated = -1;
            }
            if (generated < 0 || generated > 2000000) {
                std::cerr << "demo-server: bad article count (0 to 2000000)\n";
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << "demo-server: unknown or incomplete argument: " << arg << "\n" << kUsage;
            return 2;
        }
    }
    demo::DemoCatalogue catalogue;
    if (catalogueDir.empty()) {
        try {
            catalogue = demo::DemoCatalogue::builtIn();
            for (uint32_t shop : {demo::kDemoShopId, demo::kDemoSecondShopId}) demo::addInfoContent(catalogue, shop);
            if (manyIcons > 0) demo::addManyIcons(catalogue, demo::kDemoShopId, uint32_t(manyIcons), uint32_t(manyIconsSide));
            std::string why;
            if (generated > 0 && !demo::addGeneratedArticles(catalogue, demo::kDemoShopId, uint32_t(generated), &why)) {
                std::cerr << "demo-server: --articles: " << why << "\n";
                return 1;
            }
        } catch (const std::exception& e) {
            std::cerr << "demo-server: " << e.what() << "\n";
            return 1;
        }
    } else {
        std::string error;
        auto loaded = demo::DemoCatalogue::loadDirectory(catalogueDir, &error);
        if (!loaded) {
            std::cerr << "demo-server: " << error << "\n";
            return 1;
        }
        catalogue = std::move(*loaded);
    }
    sem_init(&stopSignal, 0, 0);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    demo::DemoServer server(std::move(catalogue));
    server.setLog([](const std::string& line) { std::cerr << "demo-server: " << line << std::endl; });
    server.soapServices().setLog([](const std::string& line) { std::cerr << "demo-server: " << line << std::endl; });
    auto options = server.options();
    options.documentPauseMs = documentPauseMs;
    server.setOptions(options);
    if (!dropAnswer.empty()) {
        std::string why;
        if (!server.soapServices().dropAnswer(dropAnswer, &why)) {
            std::cerr << "demo-server: --drop-answer: " << why << "\n";
            return 2;
        }
    }
    int bound = server.start(port);
    if (bound < 0) {
        const std::string why = port > 0 ? whyNotListening(port) : std::string();
        std::cerr << "demo-server: cannot listen on 127.0.0.1:" << port << (why.empty() ? "" : ": " + why) << "\n";
        return 1;
    }
    std::cout << "listening on 127.0.0.1:" << bound << std::endl;
    while (sem_wait(&stopSignal) != 0 && errno == EINTR) {
    }
    server.stop();
    return 0;
}
