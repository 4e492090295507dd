/*
 * Runs ZDRSynchronizer against a small HTTP server in the same process and compares what it
 * reports to a recording delegate with exact lists of lines. The fixture gives server and client
 * matching descriptions of one domain with two resources. Most tests call sync(), which starts an
 * exchange, waits for its end, checks that its threads are gone and hands back the delegate and
 * the synchronizer for inspection. Faults are ordered through the URL's query, the server's
 * options or a changed catalogue, and all of these must be in place before the exchange starts.
 * Tests that need to act while an exchange is running create the synchronizer themselves.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRFileNameCodec.h"
#include "platform/Log.h"

#include "SyncTestSupport.h"

using namespace synctest;

namespace {

class SynchronizerTest : public ::testing::Test {
protected:
    // The numbers and names here must agree with catalogue(): resource 1 is article, resource 2 is
    // price, and both belong to domain 1. The variants w=1 and w=2 are set for resource 2, the one
    // whose keys take arguments. start(0) lets the system choose a free port, so the tests do not
    // depend on a fixed one.
    SynchronizerTest() : server(catalogue()) {
        article = makeResource(1, "article");
        price = makeResource(2, "price", ZDRIdent32WithArgs::keyClass());
        resources = resourceMap({article, price});
        auto d = std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1, 2});
        d->setSyncedVariants({"w=1", "w=2"}, 2);
        domain = d;
        paths = std::make_shared<ZDRCorePathConfig>(tmp.path());
        EXPECT_GT(server.start(0), 0);
    }

    // Static because the constructor calls it in the initializer list, before article, price and
    // the other later members exist. The stamps 10, 11 and 12 matter to the tests: a sync from
    // stamp 12 finds none of these records changed, so whatever a test adds with a higher stamp is
    // what comes back.
    static demo::DemoCatalogue catalogue() {
        demo::DemoCatalogue c;
        c.addResource(1, "article", demo::KeyKind::Ident32);
        c.addResource(1, "price", demo::KeyKind::Ident32WithArgs);
        c.putRecord(1, "article", ZDRIdent32::make(1), {{"", "a1"}}, 10);
        c.putRecord(1, "article", ZDRIdent32::make(2), {{"", "a2"}}, 11);
        c.putRecord(1, "price", ZDRIdent32WithArgs::make(5), {{"w=1", "p5-1"}, {"w=2", "p5-2"}}, 12);
        return c;
    }

    struct Run {
        std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
        std::shared_ptr<ZDRSynchronizer> synchronizer;
        // -1 stands for no error at all. It has to differ from 0, because a truncated header is
        // reported as an error whose code is 0.
        long code() const { return delegate->error ? delegate->error->code() : -1; }
        std::string message() const { return delegate->error ? delegate->error->message() : ""; }
    };

    // The query is appended directly to the server's URL, so callers write "state=1" without a
    // leading separator. An empty domain list means the fixture's own domain, and the one stamp is
    // repeated for as many domains as are passed. The checks use EXPECT rather than ASSERT because
    // an ASSERT returns without a value, which a function returning Run cannot do.
    Run sync(const std::string& query = "", uint64_t stamp = 0, ZDRSyncLimits limits = {},
             std::vector<ZDRDomainPtr> domains = {}) {
        if (domains.empty()) domains = {domain};
        Run run;
        run.synchronizer = std::make_shared<ZDRSynchronizer>(paths, 0, 20, server.syncURL() + query, resources, limits);
        EXPECT_TRUE(run.synchronizer->syncDomains(domains, std::vector<uint64_t>(domains.size(), stamp), {},
                                                  run.delegate));
        EXPECT_TRUE(run.delegate->wait());
        EXPECT_TRUE(threadsEnded(*run.synchronizer));
        EXPECT_FALSE(run.synchronizer->isSynchronizing());
        return run;
    }

    // Domain 4 of one resource of large objects ("media", 3), whose one object of 70,000 bytes has the key.
    ZDRDomainPtr mediaDomainHolding(const std::string& key) {
        // Changes both sides: it replaces the fixture's resource map and adds the domain to the
        // server's catalogue. A synchronizer is handed the map when it is constructed, so call
        // this first. The record's stamp is 3, and the tests using it sync from stamp 0.
        auto media = makeResource(3, "media", ZDRIdent::keyClass(), true);
        resources = resourceMap({article, price, media});
        server.withCatalogue([&](demo::DemoCatalogue& c) {
            c.addResource(4, "media", demo::KeyKind::Ident);
            c.putRecord(4, "media", ZDRIdent::make(key), {{"", std::string(70000, 'm')}}, 3);
        });
        return std::make_shared<ZDRDomain>(4, std::vector<uint32_t>{3});
    }

    // Declared first and therefore destroyed last, after the server and the paths that were built
    // from its directory.
    TempHome tmp;
    demo::DemoServer server;
    std::shared_ptr<ZDRResource> article, price;
    std::shared_ptr<const ZDRCoreConfig::ResourceMap> resources;
    ZDRDomainPtr domain;
    std::shared_ptr<ZDRCorePathConfig> paths;
};

// With stamp 0 the exchange is a full one, shown as type=1. The change count is 3 although four
// updates follow: it counts two articles and one price, while the price arrives once for each of
// its two variants, marked first and next. The final stamp 12 is the highest in the catalogue.
TEST_F(SynchronizerTest, FirstSyncDeliversEveryRecordAndEveryVariant) {
    auto run = sync();
    std::vector<std::string> expected = {
        "does type=1 changes=3",
        "domain 1 type=1",
        "update article 1 first a1",
        "update article 2 first a2",
        "update price 5_w=1 first p5-1",
        "update price 5_w=2 next p5-2",
        "finished domain 1 last type=1 stamp=12",
        "finished",
    };
    EXPECT_EQ(run.delegate->lines(), expected);
    ASSERT_FALSE(run.delegate->progress.empty());
    EXPECT_FLOAT_EQ(run.delegate->progress.back(), 1.0f);
    // Progress may reach 1.0 only with the last report; whatever comes before stays at 0.98 or
    // below. Writing i + 1 < size() avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < run.delegate->progress.size(); ++i) EXPECT_LE(run.delegate->progress[i], 0.98f);
    // The server saw the request as written.
    auto request = server.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->version, 20);
    ASSERT_EQ(request->domains.size(), 1u);
    // Index 1 is price, because the domain lists its resources as 1, 2 and the request keeps that
    // order.
    EXPECT_EQ(request->domains[0].resources[1].variants, (std::vector<std::string>{"w=1", "w=2"}));
}

// Syncing from stamp 12 gives type=0. The three changes are the new text of article 2 (stamp 20),
// the deletion of article 1 (stamp 21) and the price record (stamp 20); the clear is not counted.
// The domain ends at 21, the highest of these stamps, and the second exchange starts from there.
TEST_F(SynchronizerTest, DiffSyncSendsChangesDeletionsAndClears) {
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(1, "article", ZDRIdent32::make(2), {{"", "a2'"}}, 20);
        c.deleteRecord(1, "article", *ZDRIdent32::make(1), 21);
        c.domain(1).resource("price")->clear = true;
        c.domain(1).resource("price")->records[0].stamp = 20;  // sent whole because it changed after the stamp
    });
    auto run = sync("", 12);
    std::vector<std::string> expected = {
        "does type=0 changes=3",
        "domain 1 type=0",
        "update article 2 first a2'",
        "delete article 1",
        "clear price now",
        "update price 5_w=1 first p5-1",
        "update price 5_w=2 next p5-2",
        "finished domain 1 last type=0 stamp=21",
        "finished",
    };
    EXPECT_EQ(run.delegate->lines(), expected);

    // A cleared resource without records is deleted at the commit.
    server.withCatalogue([](demo::DemoCatalogue& c) {
        // The clear flag set above is still on, but now no price record is left to send. With no
        // update for the clear to precede, it is reported at the commit instead of "now".
        c.deleteRecord(1, "price", *ZDRIdent32WithArgs::make(5), 22);
    });
    auto again = sync("", 21);
    auto lines = again.delegate->lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "clear price at commit"), lines.end());
    EXPECT_EQ(lines.back(), "finished");
}

TEST_F(SynchronizerTest, ServerStatesAndHttpErrors) {
    struct Case {
        std::string query;
        long code;
        std::string message;
    };
    // Of the HTTP statuses, 403, 409, 500, 502 and 503 are mapped to small codes of the
    // synchronizer's own. Others, such as 501 and 404, keep the status itself as the code and
    // share one general message.
    const Case cases[] = {
        {"state=1", 7, "Server in maintenance mode, please try again later."},
        {"state=3", 3, "Server is EOL, app must be updated."},
        {"state=4", 8, "This app is no longer supported."},
        {"status=403", 4, "Authentication error."},
        {"status=409", 5, "Concurrent modification error."},
        {"status=500", 6, "Internal server error."},
        {"status=502", 6, "Internal server error."},
        {"status=503", 6, "Internal server error."},
        {"status=501", 501, "HTTP status error."},
        {"status=404", 404, "HTTP status error."},
    };
    for (auto& c : cases) {
        auto run = sync(c.query);
        EXPECT_EQ(run.code(), c.code) << c.query;
        EXPECT_EQ(run.message(), c.message) << c.query;
        EXPECT_EQ(run.delegate->error->domain(), "ZDRSynchronizer");
        EXPECT_EQ(run.delegate->lines().back(), "failed") << c.query;
    }
    // The state is looked at before the version.
    auto options = server.options();
    options.answer.version = 19;
    options.answer.serverState = 4;
    server.setOptions(options);
    EXPECT_EQ(sync().code(), 8);
    options.answer.serverState = 0;
    server.setOptions(options);
    auto version = sync();
    EXPECT_EQ(version.code(), 3);
    EXPECT_EQ(version.message(), "Unsupported protocol version: 19 (client version: 20).");
    options.answer.version = 20;
    options.answer.tenant = 7;
    server.setOptions(options);
    auto tenant = sync();
    EXPECT_EQ(tenant.message(), "Unknown tenant: 7 (client tenant: 0).");
}

// A sync server that redirects the sync to another server: the request (the installation's id, the user's
// changes) is not repeated there, and the sync fails with the redirect's status instead of taking that
// server's catalogue for the shop's.
TEST_F(SynchronizerTest, ARedirectToAnotherServerIsNotFollowed) {
    // The second server has the same catalogue, so a client that followed the redirect would get a
    // good answer and finish. Statuses 307 and 308 keep method and body, which means the upload
    // itself would be repeated there; the request count of 0 shows that nothing arrived.
    demo::DemoServer elsewhere(catalogue());
    ASSERT_GT(elsewhere.start(0), 0);
    for (int status : {307, 308}) {
        auto run = sync("redirect=" + std::to_string(elsewhere.port()) + "&status=" + std::to_string(status));
        EXPECT_EQ(run.code(), status);
        EXPECT_EQ(run.message(), "HTTP status error.");
        EXPECT_EQ(run.delegate->lines().back(), "failed");
    }
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

// A 301, 302 or 303 makes the sync's POST a GET without its body. A server that answers that GET with a catalogue
// (here: the answer the shop's server gives the request first posted) got no upload; taken as the sync's answer,
// its commit would record the changes never sent as uploaded.
TEST_F(SynchronizerTest, ARedirectThatDropsTheUploadFailsTheSync) {
    httplib::Server front;
    std::mutex mutex;
    std::string posted, method;
    // Keeps the upload so that /answer can replay it, and redirects with the status named in the
    // query. The Location is a path without a host, so the redirect stays on the same server and
    // is not refused for leading elsewhere.
    front.Post("/sync", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        posted = req.body;
        res.status = std::stoi(req.get_param_value("status"));
        res.set_header("Location", "/answer");
    });
    // Posts the saved body to the real server and passes its answer on. The client thus receives a
    // complete, valid catalogue, and the failure expected below can come only from the lost
    // upload, not from a damaged answer.
    front.Get("/answer", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        method = "GET";
        httplib::Client shop("127.0.0.1", server.port());
        auto answer = shop.Post("/sync", posted, "application/octet-stream");
        if (!answer) return;
        res.status = answer->status;
        res.set_content(answer->body, "application/octet-stream");
    });
    int port = front.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // The port is bound before this thread starts, so its number is known and the URL can be built
    // without waiting for the loop to run.
    std::thread listening([&] { front.listen_after_bind(); });
    for (int status : {301, 302, 303}) {
        Run run;
        run.synchronizer = std::make_shared<ZDRSynchronizer>(
            paths, 0, 20, "http://127.0.0.1:" + std::to_string(port) + "/sync?status=" + std::to_string(status),
            resources, ZDRSyncLimits{});
        ASSERT_TRUE(run.synchronizer->syncDomains({domain}, {0}, {}, run.delegate));
        ASSERT_TRUE(run.delegate->wait());
        EXPECT_TRUE(threadsEnded(*run.synchronizer));
        // Proves that the redirect was followed and the GET answered, so the sync did not simply
        // stop at the status. Clearing the variable at the end of the loop makes each status prove
        // this anew.
        EXPECT_EQ(method, "GET") << status;
        EXPECT_EQ(run.message(), "The sync server redirected the sync into a request without its upload; nothing was "
                                 "synced.") << status;
        EXPECT_EQ(run.delegate->lines().back(), "failed") << status;
        method.clear();
    }
    // stop() makes listen_after_bind() return; without it the join would wait forever.
    front.stop();
    listening.join();
}

TEST_F(SynchronizerTest, BrokenAnswersEndWithTheirError) {
    auto second = std::make_shared<ZDRDomain>(2, std::vector<uint32_t>{1});
    struct Case {
        std::string fault;
        std::string message;
        bool twoDomains = false;
        long code = 9;
    };
    // The expected values in the messages come from the fixture: domain 1, two resources, and for
    // article a single variant whose name is empty. The limit of 67108864 bytes is 64 * 1024 *
    // 1024, in force because the default limits are passed. The length 4294967280 is just below
    // 2^32, so the message also shows that lengths are handled as unsigned; as a signed 32-bit
    // number it would read -16.
    const Case cases[] = {
        {"magic", "Invalid sync server response (magic)."},
        {"message-type", "Invalid sync server response (message type)."},
        {"domain", "Received unexpected sync domain: 1001 (expected: 1)."},
        {"resource-count", "Unexpected number of resources received: 3 (expected: 2)."},
        {"resource-name", "Unexpected resource received: articleX (expected: article)."},
        {"variant-count", "Unexpected number of variants received: 2 (expected: 1)."},
        {"variant-name", "Unexpected variant received: X (expected: )."},
        {"short-header", "Invalid sync server response (header block length 2)."},
        {"huge-header", "Invalid sync server response (header block length 4294967280)."},
        {"huge-record", "Sync record too large: 4294967280 bytes (limit: 67108864)."},
        {"more-domains", "Unexpected number of domains received: 2 (expected: 1)."},
        {"fewer-domains", "Unexpected number of domains received: 1 (expected: 2).", true},
        {"truncated-header", "ZDRReaderException but still synchronizing.", false, 0},
    };
    for (auto& c : cases) {
        std::vector<ZDRDomainPtr> domains = {domain};
        // The fault that drops a domain needs a request for two, since the message expects 2 and
        // receives 1.
        if (c.twoDomains) domains.push_back(second);
        auto run = sync("fault=" + c.fault, 0, {}, domains);
        EXPECT_EQ(run.code(), c.code) << c.fault;
        EXPECT_EQ(run.message(), c.message) << c.fault;
        auto lines = run.delegate->lines();
        EXPECT_EQ(lines.back(), "failed") << c.fault;
        // Counts lines that are exactly "finished", the end of the whole exchange. A line such as
        // "finished domain 1 ..." is allowed, because a domain may be complete before the fault is
        // met.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "finished"), 0) << c.fault;
    }
}

// finishedDomainIds() lets a caller tell which domains were completed although the exchange as a
// whole failed: here 1 is in the list and 2 is not.
TEST_F(SynchronizerTest, FewerDomainsThanRequestedReportsTheMissingOnesAsNotFinished) {
    auto second = std::make_shared<ZDRDomain>(2, std::vector<uint32_t>{1});
    auto run = sync("fault=fewer-domains", 0, {}, {domain, second});
    EXPECT_EQ(run.synchronizer->finishedDomainIds(), std::vector<uint32_t>{1});
    auto lines = run.delegate->lines();
    // The domain that came is finished (and last of what came); the exchange fails.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "finished domain 1 last type=1 stamp=12"), lines.end());
    EXPECT_EQ(lines.back(), "failed");
}

TEST_F(SynchronizerTest, EveryCutPointOfAnAnswerFailsCleanly) {
    // The whole answer's length, from a complete exchange without Content-Length.
    size_t total = 0;
    // The server's log line ends in a comma, a space and the number of bytes sent. Searching from
    // the end finds that last field whatever commas come earlier.
    server.setLog([&](const std::string& line) {
        auto at = line.rfind(", ");
        if (at != std::string::npos) total = std::stoul(line.substr(at + 2));
    });
    auto whole = sync("chunked=1");
    EXPECT_EQ(whole.delegate->lines().back(), "finished");
    // The log function refers to the local variable total, so it is removed as soon as the length
    // is known.
    server.setLog(nullptr);
    ASSERT_GT(total, 40u);

    auto previous = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    // Cuts the answer after 0, 1, 2 and so on up to total - 1 bytes; a cut at total would be the
    // whole answer. Without a Content-Length the missing bytes are noticed while the answer is
    // being read, hence code 9 at every position, including those that fall between two complete
    // parts.
    for (size_t cut = 0; cut < total; ++cut) {
        auto run = sync("cutchunked=" + std::to_string(cut));
        EXPECT_EQ(run.delegate->lines().back(), "failed") << cut;
        EXPECT_EQ(run.code(), 9) << cut;
        EXPECT_EQ(run.message(), "Connection closed.") << cut;
    }
    // With Content-Length, a connection that drops early is a failed transfer.
    for (size_t cut : {size_t(0), size_t(8), total / 2, total - 1}) {
        auto run = sync("cut=" + std::to_string(cut));
        EXPECT_EQ(run.code(), 1) << cut;
        ASSERT_TRUE(run.delegate->error);
        EXPECT_TRUE(run.delegate->error->underlying()) << cut;
    }
    platform::log::setSink(previous);
}

TEST_F(SynchronizerTest, DamagedBytesAnywhereEndTheExchangeCleanly) {
    // Every byte of the answer in turn gets a different value: each exchange ends, finished or failed with
    // an error of the synchroniser, and leaves no thread behind.
    size_t total = 0;
    auto options = server.options();
    // This first damage function changes nothing; it only measures the answer, so that the loop
    // below knows how many positions there are.
    options.damage = [&](std::vector<uint8_t>& bytes) { total = bytes.size(); };
    server.setOptions(options);
    sync();
    ASSERT_GT(total, 40u);
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    for (size_t at = 0; at < total; ++at) {
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF)}) {
            options.damage = [at, value](std::vector<uint8_t>& bytes) {
                // Makes sure the byte really changes. Where it already has the wanted value, its
                // lowest bit is flipped: 0x00 becomes 0x01 and 0xFF becomes 0xFE.
                bytes[at] = bytes[at] == value ? uint8_t(value ^ 1) : value;
            };
            server.setOptions(options);
            auto run = sync();
            auto lines = run.delegate->lines();
            ASSERT_FALSE(lines.empty());
            // Both ends are accepted, because damage within a record's text can leave the
            // structure of the answer intact. What is required is a definite end, and for a
            // failure an error in the synchronizer's own domain.
            if (lines.back() == "failed") {
                EXPECT_EQ(run.delegate->error->domain(), "ZDRSynchronizer") << at;
            } else {
                EXPECT_EQ(lines.back(), "finished") << at;
            }
        }
    }
    platform::log::setSink(quiet);
}

TEST_F(SynchronizerTest, AnswersWithoutLengthOrDrippingAreReadWholeAndNotLogged) {
    std::mutex mutex;
    std::vector<std::string> logged;
    // Lines may be logged from the synchronizer's threads, so the list is guarded by a mutex.
    auto previous = platform::log::setSink([&](platform::LogLevel, const std::string& line) {
        std::lock_guard lock(mutex);
        logged.push_back(line);
    });
    // The server keeps its session in a cookie: the headers logged of an answer without length hide it.
    for (const char* query : {"chunked=1&cookie=S3CR3T", "drip=1&cookie=S3CR3T"}) {
        auto run = sync(query);
        EXPECT_EQ(run.delegate->lines().back(), "finished") << query;
        // Eight lines are the full list of the first sync, so an answer in pieces must lose
        // nothing.
        EXPECT_EQ(run.delegate->lines().size(), 8u) << query;
    }
    // The sink refers to mutex and logged on this frame and must be replaced before they go out of
    // scope. Doing it here also means that the list no longer grows while it is read below.
    platform::log::setSink(previous);
    // With an empty log the searches below would pass without proving anything.
    ASSERT_FALSE(logged.empty());
    for (auto& line : logged) {
        EXPECT_EQ(line.find("a1"), std::string::npos) << line;
        EXPECT_EQ(line.find("p5-"), std::string::npos) << line;
        EXPECT_EQ(line.find("S3CR3T"), std::string::npos) << line;
    }
}

TEST_F(SynchronizerTest, RecordsLargerThanTheRingPassAndLengthsAreBounded) {
    // 300 * 1024 is 307200 bytes, 75 times the ring of 4096 bytes set below, so the record can
    // pass only if the ring is filled and emptied many times. The different last byte makes a lost
    // or misplaced end visible.
    std::string big(300 * 1024, 'x');
    big.back() = 'y';
    server.withCatalogue([&](demo::DemoCatalogue& c) { c.putRecord(1, "article", ZDRIdent32::make(3), {{"", big}}, 13); });
    ZDRSyncLimits small;
    small.ringBufferSize = 4096;
    auto run = sync("", 12, small);
    auto lines = run.delegate->lines();
    ASSERT_EQ(lines.back(), "finished");
    // From stamp 12 the new article, stamp 13, is the only change, so its update follows directly
    // after the "does" and "domain" lines.
    EXPECT_EQ(lines[2], "update article 3 first " + big);

    // The limit applies to the length the record announces and is independent of the ring's size:
    // the same 307200 bytes passed a moment ago with the default limit.
    small.maxRecordLength = 1000;
    auto bounded = sync("", 12, small);
    EXPECT_EQ(bounded.code(), 9);
    EXPECT_EQ(bounded.message(), "Sync record too large: 307200 bytes (limit: 1000).");
}

TEST_F(SynchronizerTest, LargeObjectsGoToTemporaryFilesInsideTheTemporaryDirectory) {
    // Used as a file name without encoding, this key would climb two directories up and out of the
    // domain's temporary directory.
    auto mediaDomain = mediaDomainHolding("../../escape");
    std::vector<std::string> seen;
    auto run = std::make_shared<RecordingDelegate>();
    // The files exist while the domain runs; they are removed when its end is reported.
    run->onLine = [&](const std::string& line) {
        if (line.rfind("update media", 0) == 0) {
            auto path = run->largeFiles.back();
            seen.push_back(path);
            EXPECT_EQ(std::filesystem::file_size(path), 70000u);
        }
    };
    auto s = std::make_shared<ZDRSynchronizer>(paths, 0, 20, server.syncURL(), resources);
    ASSERT_TRUE(s->syncDomains({mediaDomain}, {0}, {}, run));
    ASSERT_TRUE(run->wait());
    EXPECT_EQ(run->lines().back(), "finished");
    ASSERT_EQ(seen.size(), 1u);
    std::string tempDir = paths->resourcesTempDirPathForDomain(4);
    // The comparison works on the text of the paths alone, since the file has been removed by now.
    // A relative path that starts with ".." would mean that the file lay outside the directory.
    auto rel = std::filesystem::path(seen[0]).lexically_normal().lexically_relative(
        std::filesystem::path(tempDir).lexically_normal());
    EXPECT_FALSE(rel.empty());
    EXPECT_NE(rel.begin()->string(), "..");
    EXPECT_FALSE(std::filesystem::exists(tempDir));
}

// A large object the disk has no room for ends the sync with the full disk as its cause (what the user reads),
// the file and the system's text in its message (what the log keeps), and no exception's name.
TEST_F(SynchronizerTest, ALargeObjectTheDiskCannotHoldFailsTheSyncNamingTheFullDisk) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    auto mediaDomain = mediaDomainHolding("clip");
    // The object's temporary file is a device on which every write finds no space.
    const std::filesystem::path file = paths->resourcesTempFilePathForDomain(4, "3/" + engine::filename::encode("clip"));
    std::filesystem::create_directories(file.parent_path());
    // Opening the object's file follows the link to the device, where writes fail with ENOSPC.
    // This gives a full disk without filling one.
    std::filesystem::create_symlink("/dev/full", file);
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    auto run = std::make_shared<RecordingDelegate>();
    auto s = std::make_shared<ZDRSynchronizer>(paths, 0, 20, server.syncURL(), resources);
    ASSERT_TRUE(s->syncDomains({mediaDomain}, {0}, {}, run));
    ASSERT_TRUE(run->wait());
    platform::log::setSink(quiet);
    ASSERT_TRUE(run->error);
    EXPECT_TRUE(isDiskFull(run->error)) << run->error->description();
    EXPECT_EQ(run->error->domain(), ZDRSynchronizer::kErrorDomain);
    EXPECT_NE(run->error->message().find(file.string()), std::string::npos) << run->error->message();
    EXPECT_NE(run->error->message().find(std::strerror(ENOSPC)), std::string::npos) << run->error->message();
    EXPECT_EQ(run->error->description().find("Exception"), std::string::npos) << run->error->description();
    EXPECT_TRUE(threadsEnded(*s));
    // The temporary directory is removed after a failure just as after a success.
    EXPECT_FALSE(std::filesystem::exists(paths->resourcesTempDirPathForDomain(4)));
}

TEST_F(SynchronizerTest, CancelBeforeAnyByteEndsWithCode2AndNoThreadLeft) {
    auto options = server.options();
    // Slows the dripped answer down, so that the calls below reach the exchange while it is still
    // running.
    options.dripPauseMs = 200;
    server.setOptions(options);
    auto run = std::make_shared<RecordingDelegate>();
    auto s = std::make_shared<ZDRSynchronizer>(paths, 0, 20, server.syncURL() + "drip=1", resources);
    ASSERT_TRUE(s->syncDomains({domain}, {0}, {}, run));
    EXPECT_FALSE(s->syncDomains({domain}, {0}, {}, run));  // one exchange at a time
    EXPECT_TRUE(s->cancelSyncWithError());
    // The first cancel has already ended the exchange, so there is nothing left to cancel and the
    // result is false.
    EXPECT_FALSE(s->cancelSyncWithError());
    ASSERT_TRUE(run->wait());
    EXPECT_EQ(run->error->code(), 2);
    // A lone "failed" shows that no part of the answer was reported before the cancel, not even
    // the opening "does" line.
    EXPECT_EQ(run->lines(), std::vector<std::string>{"failed"});
    EXPECT_TRUE(threadsEnded(*s));
    // Errors of another domain are wrapped as code 9.
    auto again = std::make_shared<RecordingDelegate>();
    // The same synchronizer can be used again after a cancel. The error given to this cancel has a
    // foreign domain, so its message and code are joined into the new message: "boom" and 42
    // become "boom, 42".
    ASSERT_TRUE(s->syncDomains({domain}, {0}, {}, again));
    s->cancelSyncWithError(platform::makeError("Other", 42, "boom"));
    ASSERT_TRUE(again->wait());
    EXPECT_EQ(again->error->code(), 9);
    EXPECT_EQ(again->error->message(), "boom, 42");
    EXPECT_TRUE(threadsEnded(*s));
}

// A data callback of a cancelled exchange that is already under way when the next exchange starts must not
// write into the new exchange's answer: the catalogue would mix the bytes of two answers. The gate holds the
// first exchange's first data callback while that exchange is cancelled and the next one starts (with a
// catalogue changed in between), lets it go on before the second exchange receives anything, and the second
// exchange must read its own answer only.
TEST_F(SynchronizerTest, ADataCallbackOfACancelledExchangeNeverReachesTheNextOne) {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id firstThread;
    // The three flags mark the steps in order: the first exchange's callback is held, the test
    // releases it, and its delivery is over. One condition variable serves them all, so each wait
    // names the flag it is waiting for.
    bool held = false, released = false, oldDelivered = false;
    // A failed assertion must not leave the held callback waiting on this frame.
    struct Release {
        std::function<void()> run;
        ~Release() { run(); }
    } release{[&] {
        std::unique_lock lock(mutex);
        released = true;
        changed.notify_all();
        if (held) changed.wait_for(lock, 20s, [&] { return oldDelivered; });
    }};
    auto s = std::make_shared<ZDRSynchronizer>(paths, 0, 20, server.syncURL(), resources);
    s->setCallbackGate([&](const char* callback, const std::function<void()>& deliver) {
        std::unique_lock lock(mutex);
        // The first thread to come through the gate is taken as the first exchange's connection.
        // It is still held inside its callback when the second exchange is started, so its id
        // cannot be given to the new thread.
        if (firstThread == std::thread::id()) firstThread = std::this_thread::get_id();
        if (std::this_thread::get_id() == firstThread) {
            if (std::string(callback) == "data" && !held) {
                held = true;
                changed.notify_all();
                changed.wait(lock, [&] { return released; });
                // The delivery runs without the lock, so the test and the other exchange's
                // callbacks can still use the mutex meanwhile. oldDelivered is set only after
                // deliver() has returned, when the late write has either happened or been refused.
                lock.unlock();
                deliver();
                lock.lock();
                oldDelivered = true;
                changed.notify_all();
                return;
            }
            lock.unlock();
            deliver();
            return;
        }
        // The second exchange's callbacks wait until the first one's held callback has gone on.
        changed.wait(lock, [&] { return oldDelivered; });
        lock.unlock();
        deliver();
    });

    auto first = std::make_shared<RecordingDelegate>();
    ASSERT_TRUE(s->syncDomains({domain}, {0}, {}, first));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return held; }));
    }
    EXPECT_TRUE(s->cancelSyncWithError());
    // The end of a cancelled exchange is reported even though its connection thread is still stuck
    // in the gate.
    ASSERT_TRUE(first->wait());
    EXPECT_EQ(first->error->code(), 2);
    // The first exchange's reader has ended (its connection thread is the one held).
    auto firstThreads = s->threadEndedEvents();
    ASSERT_EQ(firstThreads.size(), 2u);
    // Waits for the reader alone; the other event belongs to the held thread, which cannot end
    // before the release.
    ASSERT_TRUE(firstThreads[1]->awaitEvent(10s));

    server.withCatalogue([](demo::DemoCatalogue& c) {
        // Makes the two answers distinguishable. Bytes of the old answer would bring back a1 or
        // the stamp 12, where the second exchange must report b1 and 13.
        c.putRecord(1, "article", ZDRIdent32::make(1), {{"", "b1"}}, 13);
    });
    auto second = std::make_shared<RecordingDelegate>();
    // Started before the release, so the old callback goes on while the new exchange is the
    // current one, which is the situation under test.
    ASSERT_TRUE(s->syncDomains({domain}, {0}, {}, second));
    {
        std::lock_guard lock(mutex);
        // Set under the lock, so the held callback cannot check the flag, find it false and then
        // miss the notification.
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(second->wait());
    std::vector<std::string> expected = {
        "does type=1 changes=3",
        "domain 1 type=1",
        "update article 1 first b1",
        "update article 2 first a2",
        "update price 5_w=1 first p5-1",
        "update price 5_w=2 next p5-2",
        "finished domain 1 last type=1 stamp=13",
        "finished",
    };
    EXPECT_EQ(second->lines(), expected);
    EXPECT_TRUE(threadsEnded(*s));
}

}  // namespace
