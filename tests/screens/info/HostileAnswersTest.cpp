// What servers may send, summed up: many pictures that each pass their check, lists and answers far larger than
// their kind, servers that trickle, documents of many pages or many megabytes. Each input runs in a process of
// its own (this program again, with SHOPCLIENT_HOSTILE_CASE naming the input), so that the process's own
// high-water mark (VmHWM) tells how much memory the input cost; the table states the bound, what the user is left
// with, and the test checks that each ends.
#include <png.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cairo.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include "engine/ZDRResourceManager.h"
#include "engine/storage/ZDRStorage.h"
#include "model/RImage.h"
#include "model/ResourceAccessConfigImpl.h"
#include "model/ResourceIds.h"
#include "platform/Directories.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/PDFView.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWebView.h"
#include "screens/info/InfoTestSupport.h"
#include "screens/info/JsonPhotoViewController.h"
#include "screens/info/ZDRGeocodingConnection.h"
#include "support/JpegBytes.h"
#include "support/LogCapture.h"
#include "support/ManyPagePdf.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"

extern char** environ;

using namespace platform;

namespace {

long highWaterKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// ---- Inputs

// A PNG of width × height black, transparent pixels, written a row at a time (never the whole picture) with a
// text chunk that makes each one's bytes its own.
std::vector<uint8_t> emptyPng(uint32_t width, uint32_t height, const std::string& text) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_text chunk{};
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = const_cast<char*>("Comment");
    chunk.text = const_cast<char*>(text.c_str());
    png_set_text(png, info, &chunk, 1);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 4, 0);
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The PNG with its text chunk's words replaced by others of the same length (and the chunk's check sum made
// again): a picture of its own without encoding its pixels again.
std::vector<uint8_t> pngWithTextReplaced(std::vector<uint8_t> png, const std::string& words) {
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "tEXt", 4) == 0 && length >= words.size()) {
            std::memcpy(&png[at + 8 + length - words.size()], words.data(), words.size());
            uint32_t crc = 0xFFFFFFFFu;
            for (size_t i = at + 4; i < at + 8 + length; ++i) {
                crc ^= png[i];
                for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
            crc ^= 0xFFFFFFFFu;
            for (int i = 0; i < 4; ++i) png[at + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
            return png;
        }
        at += 12 + length;
    }
    return {};
}

// The JPEG's frame header says width × height; its data stays that of 16 × 16.
std::vector<uint8_t> jpegClaiming(uint16_t width, uint16_t height) {
    auto bytes = testsupport::jpegOf(16, 16, [](int, int, unsigned char* out) { out[0] = out[1] = out[2] = 128; });
    for (size_t i = 2; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = uint8_t(height >> 8), bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8), bytes[i + 8] = uint8_t(width);
            break;
        }
    return bytes;
}

// A record of resource 18 or 7 as the engine hands it over.
std::shared_ptr<RImage> hostileRecord(const std::vector<uint8_t>& bytes) {
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    return std::make_shared<RImage>(ZDRData(copy, uint32_t(bytes.size())));
}

// A gallery list of n pictures, as many bytes as it takes.
std::string galleryOf(size_t n) {
    std::string body = "[";
    for (size_t i = 0; i < n; ++i) {
        if (i) body += ",";
        body += R"({"lrgSize":[1024,768],"lrgURL":"http://127.0.0.1:9/l/)" + std::to_string(i) +
                R"(.jpg","medURL":"http://127.0.0.1:9/m.jpg","smlURL":"http://127.0.0.1:9/s/)" + std::to_string(i) + R"(.jpg"})";
    }
    return body + "]";
}

// Sends `total` bytes of a repeated piece, a block at a time (so that the server never holds the answer).
void sendRepeated(int fd, const std::string& piece, uint64_t total) {
    std::string block;
    while (block.size() < 65536) block += piece;
    for (uint64_t sent = 0; sent < total;) {
        size_t n = size_t(std::min<uint64_t>(block.size(), total - sent));
        ssize_t done = ::send(fd, block.data(), n, MSG_NOSIGNAL);
        if (done <= 0) return;
        sent += uint64_t(done);
    }
}

// ---- The inputs, run in the child

class HostileAnswersChild : public infotest::InfoTest {
protected:
    // What the user sees at the end, as one line.
    std::string run(const std::string& name);
    // Only the trickling servers get a short deadline: the others end by their size, and a deadline of a
    // second or two would end them early on a busy machine (a list of 3 MB read and parsed under load).
    std::string gallery(testsupport::RawHttpServer& server, platform::Clock::Duration deadline);
    std::string geocoding(testsupport::RawHttpServer& server, platform::Clock::Duration deadline);
    std::string webView(const std::string& path);
    std::string oversizedIcon(bool announced);
};

std::string HostileAnswersChild::run(const std::string& name) {
    if (name == "baseline") return "nothing asked";
    if (name == "icons") {
        // 40 distinct empty pictures of 4096 x 4096 as icons, their records kept (as the engine's cache keeps
        // them), each shown and then scrolled away.
        std::vector<std::shared_ptr<RImage>> records;
        size_t shown = 0;
        const auto first = emptyPng(4096, 4096, "00");  // encoded once: the others differ in their text
        for (int i = 0; i < 40; ++i) {
            records.push_back(hostileRecord(pngWithTextReplaced(first, {char('0' + i / 10), char('0' + i % 10)})));
            if (auto image = records.back()->image()) shown += image->bitmap().width > 0 ? 1 : 0;
        }
        return std::to_string(shown) + " icons shown, " + std::to_string(UIImage::decodedBytesInUse() >> 20) +
               " MB decoded in use";
    }
    if (name == "jpeg-claims") {
        size_t shown = 0;
        for (auto bytes : {jpegClaiming(4096, 4096), jpegClaiming(20000, 800)})
            for (int i = 0; i < 20; ++i) {
                bytes.push_back(uint8_t(i));  // past the end of the picture: bytes of its own
                if (auto image = hostileRecord(bytes)->image()) shown += 1;
            }
        return std::to_string(shown) + " pictures shown";
    }
    if (name == "failing-png") {
        // The 74-byte PNG claiming 4096 x 4096, in 41 records (cells) of its own.
        auto bytes = emptyPng(4096, 4096, "x");
        bytes.resize(74);
        testsupport::LogCapture log;
        size_t shown = 0;
        for (int i = 0; i < 41; ++i) shown += hostileRecord(bytes)->image() ? 1 : 0;
        size_t reported = 0;
        for (const auto& line : log.lines()) reported += line.find("damaged PNG") != std::string::npos ? 1 : 0;
        return std::to_string(shown) + " shown, decoded and reported " + std::to_string(reported) + " time(s)";
    }
    if (name == "gallery-20MB" || name == "gallery-157MB" || name == "gallery-drip" || name == "gallery-3MB") {
        testsupport::RawHttpServer server([name](int fd, const testsupport::RawHttpServer::Request& request) {
            if (request.path != "/list") return testsupport::RawHttpServer::respond(fd, 404, "no");
            if (name == "gallery-3MB") return testsupport::RawHttpServer::respond(fd, 200, galleryOf(20000), "application/json");
            const std::string piece = R"({"lrgSize":[1024,768],"lrgURL":"http://g/l.jpg","medURL":"m","smlURL":"s"},)";
            if (name == "gallery-157MB") {
                testsupport::RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 164626432\r\n\r\n[");
                return sendRepeated(fd, piece, 164626432);
            }
            testsupport::RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[");
            if (name == "gallery-20MB") return sendRepeated(fd, piece, 20u << 20);
            for (int i = 0; i < 40; ++i) {  // a byte at a time, never idle long enough for the idle time-out
                testsupport::RawHttpServer::send(fd, " ");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        return gallery(server, name == "gallery-drip" ? std::chrono::seconds(2) : JsonPhotoViewController::kListDeadline);
    }
    if (name == "geocoding-157MB" || name == "geocoding-drip") {
        testsupport::RawHttpServer server([name](int fd, const testsupport::RawHttpServer::Request&) {
            testsupport::RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
            if (name == "geocoding-157MB") {
                testsupport::RawHttpServer::send(fd, R"({"status":"OK","results":[)");
                return sendRepeated(fd, R"({"formatted_address":"Marktplatz 1, Esslingen","geometry":{"location":{"lat":48.7,"lng":9.3}}},)", 157u << 20);
            }
            for (int i = 0; i < 40; ++i) {
                testsupport::RawHttpServer::send(fd, " ");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        return geocoding(server, name == "geocoding-drip" ? std::chrono::seconds(2)
                                                          : ZDRGeocodingConnection::kDefaultDeadline);
    }
    if (name == "icon-250MB" || name == "icon-250MB-unannounced") return oversizedIcon(name == "icon-250MB");
    if (name == "pdf-200000-pages" || name == "pdf-250MB") {
        const std::string path = Directories::temporaryDirectory() + "/hostile-" + std::to_string(getpid()) + ".pdf";
        if (name == "pdf-250MB") {
            std::ofstream(path, std::ios::binary) << "%PDF-1.4\n";
            std::filesystem::resize_file(path, 250u << 20);  // sparse: nothing of it is read
        } else {
            std::ofstream(path, std::ios::binary) << testsupport::manyPagePdf(200000);
        }
        std::string seen = webView(path);
        std::filesystem::remove(path);
        return seen;
    }
    return "unknown input";
}

std::string HostileAnswersChild::gallery(testsupport::RawHttpServer& server, platform::Clock::Duration deadline) {
    JsonPhotoViewController::setListDeadline(deadline);
    makeWindow();
    auto screen = std::make_shared<JsonPhotoViewController>();
    auto navigation = std::make_shared<UINavigationController>();
    navigation->pushViewController(screen, false);
    window->setRootViewController(navigation);
    screen->view();
    screen->setUrl(server.url("/list"));
    // The waits here reach past the deadlines (ended by a deadline still counts as ended) and return as soon as
    // the answer is in.
    const bool ended = RunLoop::runUntil([&] { return !screen->message().empty() || screen->photoSource(); },
                                         std::chrono::seconds(90));
    std::string seen = !ended ? "still waiting"
                       : screen->photoSource()
                           ? std::to_string(screen->photoSource()->numberOfPhotos()) + " pictures, " +
                                 std::to_string(screen->thumbnailViewCount()) + " thumbnail views"
                           : "message \"" + screen->message() + "\"";
    screen->setUrl("");  // nothing more from the server
    window->setRootViewController(nullptr);
    server.stop();
    return seen;
}

std::string HostileAnswersChild::geocoding(testsupport::RawHttpServer& server, platform::Clock::Duration deadline) {
    struct Outcome : ZDRGeocodingDelegate {
        int calls = 0;
        ErrorPtr error;
        size_t results = 0;
        void geocodingDidFinishWithResults(ZDRGeocodingConnection&, const std::vector<ZDRGeocodingResultPtr>& r) override {
            ++calls;
            results = r.size();
        }
        void geocodingDidFailWithError(ZDRGeocodingConnection&, const ErrorPtr& e) override {
            ++calls;
            error = e;
        }
    };
    ZDRGeocodingConnection::setDeadline(deadline);
    auto outcome = std::make_shared<Outcome>();
    auto request = ZDRGeocodingConnection::makeWithAddress("Esslingen");
    request->setServiceURL(server.url(""));
    request->setDelegate(outcome);
    request->start();
    const bool ended = RunLoop::runUntil([&] { return outcome->calls > 0; }, std::chrono::seconds(60));
    request->cancel();
    server.stop();
    if (!ended) return "still waiting";
    if (!outcome->error) return std::to_string(outcome->results) + " results";
    auto underlying = outcome->error->underlying();
    return "error \"" + outcome->error->message() + "\" (" + (underlying ? underlying->message() : "") + ")";
}

uint64_t bytesOnDisk(const std::string& directory) {
    uint64_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error))
        if (entry.is_regular_file(error)) total += entry.file_size(error);
    return total;
}

// The engine with the app's resource table fetches an icon it holds already (stored, then out of date) from a
// server that answers with 250 MB, announced or not. The server counts the requests it gets: the icon is asked
// for once, refused once.
std::string HostileAnswersChild::oversizedIcon(bool announced) {
    auto asked = std::make_shared<std::atomic<int>>(0);  // requests the server saw
    testsupport::RawHttpServer server([announced, asked](int fd, const testsupport::RawHttpServer::Request&) {
        ++*asked;
        testsupport::RawHttpServer::send(fd, std::string("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n") +
                                                 (announced ? "Content-Length: 262144000\r\n\r\n" : "Connection: close\r\n\r\n"));
        sendRepeated(fd, "\x89PNG\r\n\x1a\n", 250u << 20);
    });
    struct Outcome : ZDRResourcesDelegate {
        std::mutex mutex;
        std::vector<std::string> events;
        bool resourceLoaded(uint32_t, uint32_t, const ZDRIdentPtr&, const ZDRObjectPtr&, bool followUp,
                            const ZDRRecipient&) override {
            std::lock_guard lock(mutex);
            events.push_back(followUp ? "stored copy" : "fetched copy");
            return true;
        }
        bool resourceLoadFailed(uint32_t, uint32_t, const ZDRIdentPtr&, const ErrorPtr& error, const ZDRRecipient&) override {
            std::lock_guard lock(mutex);
            events.push_back("failed \"" + (error ? error->message() : "") + "\"");
            return true;
        }
        size_t count() {
            std::lock_guard lock(mutex);
            return events.size();
        }
    };
    const std::string caches = Directories::temporaryDirectory() + "/engine";
    auto clock = std::make_shared<ManualClock>();
    ZDRResourceManager::Parts parts;
    parts.pathConfig = std::make_shared<ZDRCorePathConfig>(caches);
    parts.clock = clock;
    auto manager = std::make_unique<ZDRResourceManager>(0, 1, "", nullptr, std::move(parts));
    ResourceAccessConfigImpl().configureResourceManager(
        *manager, server.url("/resource?resourceName=%@&tenantId=%u&domainId=%u&instanceId=%@"),
        server.url("/resource?resourceName=%@&tenantId=%u&domainId=%u"));
    manager->resourceForId(kResourceIcon)->setRefreshAge(60);  // so that the stored icon is fetched again
    auto storage = manager->storageFacade();
    const auto key = ZDRIdent32WithArgs::make(7, ZDRIdentArgs{{"x", "50"}, {"y", "50"}});
    const auto old = testsupport::jpegOf(16, 16, [](int, int, unsigned char* out) { out[0] = out[1] = out[2] = 90; });
    {
        // The test's own set-up: the old icon stored as the engine's cache would hold it.
        platform::threadcheck::MainThreadWaitAllowance storing("HostileAnswersChild old icon");
        if (!storage->storeInstanceSynchronously(kResourceIcon, 1, key, *hostileRecord(old))) return "could not store the old icon";
    }
    clock->advanceSeconds(3600);
    const uint64_t diskBefore = bytesOnDisk(caches);

    testsupport::LogCapture log;
    auto outcome = std::make_shared<Outcome>();
    storage->loadInstance(kResourceIcon, 1, key, outcome, nullptr);
    const bool ended = RunLoop::runUntil([&] { return outcome->count() >= 2; }, std::chrono::seconds(120));
    const uint64_t diskAfter = bytesOnDisk(caches);
    std::shared_ptr<RImage> kept;
    {
        // The test's own check of what the stores kept. It reads the stores only: a load of the icon, still out
        // of date, would fetch it again (a second request, a second refusal and log line).
        platform::threadcheck::MainThreadWaitAllowance reading("HostileAnswersChild kept icon");
        kept = std::dynamic_pointer_cast<RImage>(storage->loadStoredInstanceSynchronously(kResourceIcon, 1, key));
    }
    const bool intact = kept && std::vector<uint8_t>(kept->bytes().begin(), kept->bytes().end()) == old;
    size_t logged = 0;
    for (const auto& line : log.lines()) logged += line.find("Fetch of ICON 7") != std::string::npos ? 1 : 0;
    storage.reset();  // the manager's shutdown waits until nothing holds the storage
    manager.reset();
    server.stop();
    if (!ended) return "still waiting";
    std::string seen;
    for (const auto& event : outcome->events) seen += event + ", ";
    // The stores' own bookkeeping (access times) writes a few kilobytes; the answer itself nothing.
    const uint64_t grown = diskAfter - std::min(diskAfter, diskBefore);
    return seen + (intact ? "old icon intact" : "old icon lost") + ", disk " +
           (grown < (1u << 20) ? std::string("+<1 MB") : "+" + std::to_string(grown >> 20) + " MB") + ", logged " +
           std::to_string(logged) + ", asked " + std::to_string(asked->load());
}

std::string HostileAnswersChild::webView(const std::string& path) {
    struct Outcome : UIWebViewDelegate {
        int calls = 0;
        ErrorPtr error;
        void webViewDidFinishLoad(UIWebView&) override { ++calls; }
        void didFailLoadWithError(UIWebView&, const ErrorPtr& e) override {
            ++calls;
            error = e;
        }
    };
    makeWindow();
    auto web = std::make_shared<UIWebView>(window->bounds());
    window->addSubview(web);
    auto outcome = std::make_shared<Outcome>();
    web->setDelegate(outcome);
    web->loadRequest("file://" + path);
    RunLoop::runUntil([&] { return outcome->calls > 0; }, std::chrono::seconds(120));
    if (outcome->error) return "error \"" + outcome->error->message().substr(0, 60) + "\"";
    auto pdf = web->pdfView();
    if (!pdf) return "no document";
    pdf->layoutIfNeeded();
    pdf->goToPage(100000);
    const size_t middle = pdf->pagesWithViews().size();
    return std::to_string(pdf->pageCount()) + " pages, " + std::to_string(middle) + " page views, at page " +
           std::to_string(pdf->currentPage());
}

TEST_F(HostileAnswersChild, Run) {
    const char* name = std::getenv("SHOPCLIENT_HOSTILE_CASE");
    if (!name) GTEST_SKIP() << "runs as the child of HostileAnswers.EachEndsWithinItsMemoryAndLeavesTheUserAnAnswer";
    // A data directory of this child alone: the children run side by side (and other runs of the table with
    // them), and the engine's stores and the documents go below it.
    testsupport::TempDataDirectory hostileHome("shopclient-hostile");
    useDemoConfig();
    const long before = highWaterKilobytes();
    const std::string seen = run(name);
    const long after = highWaterKilobytes();
    std::printf("HOSTILE|%ld|%ld|%s\n", before, after, seen.c_str());
    std::fflush(stdout);
}

// ---- The table, in the parent

struct HostileResult {
    bool ended = false;
    long before = 0, after = 0;
    std::string seen;
    double seconds = 0;  // the child's run, start to end
};

HostileResult runHostileChild(const std::string& name) {
    const auto started = std::chrono::steady_clock::now();
    int out[2];
    // Close-on-exec: children spawned at the same time by the other runners must not hold this pipe open.
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    // The child runs the one test it is named, whatever shard of the program its parent runs in.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_TOTAL_SHARDS=", 19) != 0 && std::strncmp(*e, "GTEST_SHARD_INDEX=", 18) != 0)
            env.emplace_back(*e);
    env.push_back("SHOPCLIENT_HOSTILE_CASE=" + name);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe"), filter = "--gtest_filter=HostileAnswersChild.Run";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    HostileResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto at = text.find("HOSTILE|");
    if (at == std::string::npos) return result;
    std::istringstream line(text.substr(at + 8, text.find('\n', at) - at - 8));
    std::string field;
    std::getline(line, field, '|');
    result.before = std::atol(field.c_str());
    std::getline(line, field, '|');
    result.after = std::atol(field.c_str());
    std::getline(line, result.seen);
    result.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

TEST(HostileAnswers, EachEndsWithinItsMemoryAndLeavesTheUserAnAnswer) {
    // Peak memory measured before the input (the test ground, the demo configuration) and after it; the bound is
    // on the growth. Before these bounds (a journey over the demo server): icons 1.70 GB, claiming JPEGs
    // 1.70 / 1.63 GB, the failing PNG 292 MB and 41 decodes, gallery lists 1.09 GB and > 2 GB, the place search
    // 1.23 GB, 200,000 pages 1.06 GB, a document of 250 MB 837 MB, five icon answers of 250 MB 3.67 GB (each stored
    // whole); trickling servers never ended.
    struct Case {
        const char* name;
        long boundMegabytes;
        const char* seen;  // what the user is left with, as the child words it
    };
    const Case cases[] = {
        {"baseline", 8, "nothing asked"},
        {"icons", 96, "40 icons shown"},
        {"jpeg-claims", 96, "40 pictures shown"},
        {"failing-png", 32, "0 shown, decoded and reported 1 time(s)"},
        {"gallery-20MB", 48, "message \"The pictures cannot be shown just now.\""},
        {"gallery-157MB", 48, "message \"The pictures cannot be shown just now.\""},
        {"gallery-drip", 32, "message \"The pictures cannot be shown just now.\""},
        {"gallery-3MB", 96, "20000 pictures, "},
        {"geocoding-157MB", 48, "error \"The place search could not reach its service\" (The response body is too large.)"},
        {"geocoding-drip", 32, "error \"The place search could not reach its service\" (The request took longer than its deadline.)"},
        {"icon-250MB", 32, "stored copy, failed \"The response body is too large.\", old icon intact, disk +<1 MB, logged 1, asked 1"},
        {"icon-250MB-unannounced", 48, "stored copy, failed \"The response body is too large.\", old icon intact, disk +<1 MB, logged 1, asked 1"},
        {"pdf-200000-pages", 256, "200000 pages, "},
        {"pdf-250MB", 32, "error \"the file is larger than 64 MB, more than can be shown"},
    };
    // The inputs are independent processes, so a few run at once: most of each is waiting (servers that trickle,
    // deadlines) or one busy thread. Each child's high-water mark is its own, whatever runs beside it.
    constexpr size_t count = std::size(cases);
    std::array<HostileResult, count> results;
    std::atomic<size_t> next{0};
    const size_t side = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 2, 4);
    std::vector<std::thread> runners;
    for (size_t i = 0; i < side; ++i)
        runners.emplace_back([&] {
            for (size_t at; (at = next++) < count;) results[at] = runHostileChild(cases[at].name);
        });
    for (auto& runner : runners) runner.join();
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        const HostileResult& r = results[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.seen.substr(0, std::string(c.seen).size()), c.seen) << r.seen;
        EXPECT_LE(r.after - r.before, c.boundMegabytes * 1024) << "peak " << r.after / 1024 << " MB, "
                                                               << (r.after - r.before) / 1024 << " MB over the "
                                                               << r.before / 1024 << " MB before it";
        std::printf("  %-22s %5.1f s  peak %5ld MB (+%4ld MB of %3ld)  %s\n", c.name, r.seconds, r.after / 1024,
                    (r.after - r.before) / 1024, c.boundMegabytes, r.seen.c_str());
    }
}

}  // namespace
