#include <gtest/gtest.h>
#include <algorithm>
#include <thread>

#include "../storage/StorageTestSupport.h"
#include "../storage/StoreTestSupport.h"
#include "FacadeTestSupport.h"
#include "engine/storage/ZDRHTTPFetchStore.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "foundation/ZDRGenericStreamWriter.h"

using namespace facadetest;

namespace {

constexpr uint32_t kImages = 7;

class HTTPFetchTest : public ::testing::Test {
protected:
    // A key-value resource whose missing objects come from the server.
    std::shared_ptr<ZDRResource> addImages(std::function<void(ZDRResource&)> setUp = {}) {
        auto resource = makeResource(kImages);
        resource->setURL(server.base() + "/res/%@/%u/%u/%@");
        // Pictures and documents, as the resource table declares them for such resources.
        resource->setAcceptedContentTypes({"application/octet-stream", "image/*", "application/pdf"});
        if (setUp) setUp(*resource);
        engine.config->registerResource(resource);
        return resource;
    }
    static std::string path(uint32_t key) { return "/res/R7/0/5/" + std::to_string(key); }
    ZDRIdentPtr key(uint32_t id) { return ZDRIdent32::make(id); }

    ResourceServer server;
    Engine engine;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(HTTPFetchTest, MissingObjectIsFetchedStoredAndAnsweredOnceForTwoRequests) {
    addImages();
    server.set(path(42), {200, "image/png", recordBytes("fetched"), "g"});
    engine.start();

    auto recipient = std::make_shared<int>(1);
    engine.storage->loadInstance(kImages, kDomain, key(42), recorder, recipient);
    ASSERT_TRUE(server.waitForWaiting(1));
    engine.storage->loadInstance(kImages, kDomain, key(42), recorder, nullptr);  // waits for the same fetch
    ASSERT_TRUE(eventually([&] { return engine.storage->store()->httpStore()->repeatedRequestCount() == 1; }));
    server.open();
    ASSERT_TRUE(recorder->waitFor(2));

    auto events = recorder->events();
    for (const auto& e : events) {
        EXPECT_EQ(e.kind, "loaded");
        EXPECT_EQ(e.text, "fetched");
        EXPECT_FALSE(e.followUp);
        EXPECT_EQ(e.resourceId, kImages);
        EXPECT_EQ(e.domainId, kDomain);
    }
    EXPECT_TRUE(events[0].recipient == recipient || events[1].recipient == recipient);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.lastAccept(), "application/octet-stream, image/*, application/pdf");

    // Stored: the next load is answered from the key-value store.
    platform::ErrorPtr error;
    auto object = engine.storage->loadInstanceSynchronously(kImages, kDomain, key(42), &error);
    EXPECT_EQ(textOf(object), "fetched");
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HTTPFetchTest, StaleObjectIsDeliveredAtOnceAndRefreshedBehind) {
    addImages([](ZDRResource& r) { r.setRefreshAge(60); });
    server.set(path(1), {200, "application/octet-stream", recordBytes("fresh")});
    engine.start();
    ASSERT_TRUE(engine.storage->storeInstanceSynchronously(kImages, kDomain, key(1), TextRecord("old")));
    engine.clock->advanceSeconds(3600);

    engine.storage->loadInstance(kImages, kDomain, key(1), recorder, nullptr);
    ASSERT_TRUE(recorder->waitFor(2));
    auto events = recorder->events();
    EXPECT_EQ(events[0].text, "old");
    EXPECT_TRUE(events[0].followUp);
    EXPECT_EQ(events[1].text, "fresh");
    EXPECT_FALSE(events[1].followUp);
    EXPECT_EQ(textOf(engine.storage->loadInstanceSynchronously(kImages, kDomain, key(1))), "fresh");
}

// Each failed fetch reaches the delegate as a storage error with the code and message that say what went wrong.
TEST_F(HTTPFetchTest, FailedFetchesReachTheDelegateAsErrors) {
    struct Case {
        ResourceServer::Reply reply;
        long code;
        std::string message;  // beginning of the message
    };
    std::vector<Case> cases = {
        {{404, "text/html", "<html>missing</html>"}, kZDRStorageErrorNotFound, "Resource not found"},
        {{500, "text/plain", "boom"}, kZDRStorageErrorFailure, "Invalid server response: 500"},
        {{200, "text/html", "<html>login</html>"}, kZDRStorageErrorFailure, "Invalid content type received: text/html"},
        {{200, "application/octet-stream", ""}, kZDRStorageErrorFailure, "Connection closed."},
        {{200, "application/octet-stream", std::string(1000, 'x'), "", 10}, kZDRStorageErrorFailure, ""},
        {{200, "application/octet-stream", std::string(4096, 'x')}, kZDRStorageErrorFailure, ""},  // over the limit
    };
    addImages();
    for (size_t i = 0; i < cases.size(); ++i) server.set(path(uint32_t(100 + i)), cases[i].reply);
    engine.start();
    platform::HttpLimits limits;
    limits.maxBodyBytes = 2048;
    engine.storage->store()->httpStore()->setLimits(limits);

    for (size_t i = 0; i < cases.size(); ++i) {
        auto one = std::make_shared<Recorder>();
        engine.storage->loadInstance(kImages, kDomain, key(uint32_t(100 + i)), one, nullptr);
        ASSERT_TRUE(one->waitFor(1)) << "case " << i;
        auto e = one->events()[0];
        EXPECT_EQ(e.kind, "loadFailed") << "case " << i;
        ASSERT_TRUE(e.error) << "case " << i;
        EXPECT_EQ(e.error->domain(), kZDRStorageErrorDomain);
        EXPECT_EQ(e.error->code(), cases[i].code) << "case " << i << ": " << e.error->message();
        EXPECT_EQ(e.error->message().rfind(cases[i].message, 0), 0u) << "case " << i << ": " << e.error->message();
    }
    // Nothing was stored for any of them.
    auto keys = engine.storage->loadAllInstanceKeysSynchronously(kImages, kDomain);
    ASSERT_TRUE(keys);
    EXPECT_TRUE(keys->empty());
}

// A resource's own limit, below the general one, refuses a larger answer whether its length is announced or
// not; the object stored before stays, and the log names the object.
TEST_F(HTTPFetchTest, ResourceLimitRefusesALargerAnswerAndKeepsTheStoredObject) {
    addImages([](ZDRResource& r) {
        r.setRefreshAge(60);
        r.setMaxFetchBytes(1024);
    });
    const std::string large = recordBytes(std::string(4096, 'x'));
    server.set(path(1), {200, "image/png", large});
    ResourceServer::Reply unannounced{200, "image/png", large};
    unannounced.chunked = true;
    server.set(path(2), unannounced);
    engine.start();
    for (uint32_t k : {1u, 2u}) ASSERT_TRUE(engine.storage->storeInstanceSynchronously(kImages, kDomain, key(k), TextRecord("old")));
    engine.clock->advanceSeconds(3600);
    platform::HttpLimits general;
    general.maxBodyBytes = 1 << 20;
    engine.storage->store()->httpStore()->setLimits(general);

    LogCapture log;
    for (uint32_t k : {1u, 2u}) {
        SCOPED_TRACE(k);
        auto one = std::make_shared<Recorder>();
        engine.storage->loadInstance(kImages, kDomain, key(k), one, nullptr);
        ASSERT_TRUE(one->waitFor(2));
        auto events = one->events();
        EXPECT_EQ(events[0].text, "old");
        EXPECT_EQ(events[1].kind, "loadFailed");
        ASSERT_TRUE(events[1].error);
        EXPECT_EQ(events[1].error->message(), "The response body is too large.");
        EXPECT_EQ(textOf(engine.storage->loadInstanceSynchronously(kImages, kDomain, key(k))), "old");
    }
    EXPECT_TRUE(log.contains("Fetch of R7 1 refused: answer above 1024 bytes"));
    EXPECT_TRUE(log.contains("Fetch of R7 2 refused: answer above 1024 bytes"));

    ZDRResource plain(1, "A", ZDRIdent32::keyClass(), nullptr, textClass());
    EXPECT_EQ(ZDRHTTPFetchStore::maxBodyBytesFor(plain, general), 1u << 20);
    plain.setMaxFetchBytes(4 << 20);  // never above the general limit
    EXPECT_EQ(ZDRHTTPFetchStore::maxBodyBytesFor(plain, general), 1u << 20);
    general.maxBodyBytes = 0;
    EXPECT_EQ(ZDRHTTPFetchStore::maxBodyBytesFor(plain, general), 4u << 20);
}

// An object refused as too large is not downloaded again each time it is shown: its loads fail at once with the
// same error until its refresh age has passed or the limit has been raised.
TEST_F(HTTPFetchTest, ARefusedObjectIsNotAskedForAgainUntilItIsDueOrTheLimitIsRaised) {
    addImages([](ZDRResource& r) {
        r.setRefreshAge(60);
        r.setMaxFetchBytes(1024);
    });
    server.set(path(1), {200, "image/png", recordBytes(std::string(4096, 'x'))});
    server.set(path(2), {200, "image/png", recordBytes(std::string(800, 'y'))});
    engine.start();
    for (uint32_t k : {1u, 2u}) ASSERT_TRUE(engine.storage->storeInstanceSynchronously(kImages, kDomain, key(k), TextRecord("old")));
    engine.clock->advanceSeconds(3600);
    auto http = engine.storage->store()->httpStore();
    auto setGeneralLimit = [&](uint64_t bytes) {
        platform::HttpLimits general;
        general.maxBodyBytes = bytes;
        http->setLimits(general);
    };
    // Shows the object once; returns the second answer's text ("refused" for the too-large failure) and the
    // requests the server has seen in all.
    auto show = [&](uint32_t k) {
        auto one = std::make_shared<Recorder>();
        engine.storage->loadInstance(kImages, kDomain, key(k), one, nullptr);
        EXPECT_TRUE(one->waitFor(2));
        auto events = one->events();
        EXPECT_EQ(events[0].text, "old");
        std::string second = events[1].text;
        if (events[1].kind == "loadFailed")
            second = events[1].error && events[1].error->message() == "The response body is too large." ? "refused" : "failed";
        return std::make_pair(second, server.requests().size());
    };
    using Shown = std::pair<std::string, size_t>;

    setGeneralLimit(1 << 20);
    LogCapture log;
    EXPECT_EQ(show(1), Shown("refused", 1));
    EXPECT_EQ(show(1), Shown("refused", 1)) << "shown again at once: not asked again";
    engine.clock->advanceSeconds(30);
    EXPECT_EQ(show(1), Shown("refused", 1)) << "within its refresh age";
    auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Fetch of R7 1 refused") != std::string::npos; }),
              1);
    engine.clock->advanceSeconds(31);
    EXPECT_EQ(show(1), Shown("refused", 2)) << "its refresh age has passed";
    server.set(path(1), {200, "image/png", recordBytes("new")});
    EXPECT_EQ(show(1), Shown("refused", 2)) << "refused again: the new refusal holds";

    // Refused under a general limit below the resource's own, then asked again as soon as the limit is raised.
    setGeneralLimit(512);
    EXPECT_EQ(show(2), Shown("refused", 3));
    EXPECT_EQ(show(2), Shown("refused", 3));
    setGeneralLimit(1 << 20);
    EXPECT_EQ(show(2).second, 4u);
    EXPECT_EQ(textOf(engine.storage->loadInstanceSynchronously(kImages, kDomain, key(2))), std::string(800, 'y'));
}

TEST_F(HTTPFetchTest, AcceptedContentTypes) {
    ZDRResource plain(1, "A", ZDRIdent32::keyClass(), nullptr, textClass());
    plain.setURL("http://x/%@/%u");
    // The default is the one type a resource gets with its URL, sent and checked as it stands.
    EXPECT_EQ(ZDRHTTPFetchStore::acceptedContentTypes(plain), (std::vector<std::string>{"application/octet-stream"}));
    plain.setAcceptedContentTypes({"application/json"});
    EXPECT_EQ(ZDRHTTPFetchStore::acceptedContentTypes(plain), (std::vector<std::string>{"application/json"}));
    plain.setAcceptedContentTypes({});
    EXPECT_EQ(ZDRHTTPFetchStore::acceptedContentTypes(plain), (std::vector<std::string>{"*/*"}));
}

TEST_F(HTTPFetchTest, AtMostFourFetchesRunAndTheNewestRequestIsServedFirst) {
    addImages();
    for (uint32_t k = 1; k <= 6; ++k)
        server.set(path(k), {200, "image/jpeg", recordBytes("v" + std::to_string(k)), k <= 4 ? "g" + std::to_string(k) : ""});
    engine.start();
    for (uint32_t k = 1; k <= 4; ++k) engine.storage->loadInstance(kImages, kDomain, key(k), recorder, nullptr);
    ASSERT_TRUE(server.waitForWaiting(4));
    engine.storage->loadInstance(kImages, kDomain, key(5), recorder, nullptr);
    engine.storage->loadInstance(kImages, kDomain, key(6), recorder, nullptr);
    auto http = engine.storage->store()->httpStore();
    ASSERT_TRUE(eventually([&] { return http->queuedCount() == 2; }));
    EXPECT_EQ(http->connectionsInFlight(), 4);
    EXPECT_EQ(server.requests().size(), 4u);

    server.open("g1");  // one fetch ends: the newest request goes next
    ASSERT_TRUE(server.waitForRequests(5));
    EXPECT_EQ(server.requests()[4], path(6));
    server.open();
    ASSERT_TRUE(recorder->waitFor(6));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[5], path(5));
}

TEST_F(HTTPFetchTest, CancelStopsARunningFetchAndDropsAQueuedOneWithoutRequest) {
    addImages();
    for (uint32_t k = 1; k <= 5; ++k) server.set(path(k), {200, "image/gif", recordBytes("v"), "g"});
    engine.start();
    for (uint32_t k = 1; k <= 5; ++k) engine.storage->loadInstance(kImages, kDomain, key(k), recorder, nullptr);
    ASSERT_TRUE(server.waitForWaiting(4));
    ASSERT_TRUE(eventually([&] { return engine.storage->store()->httpStore()->queuedCount() == 1; }));

    engine.storage->loadInstanceCancel(kImages, kDomain, key(5), recorder, nullptr);  // queued
    engine.storage->loadInstanceCancel(kImages, kDomain, key(1), recorder, nullptr);  // running
    engine.storage->loadInstanceCancel(kImages, kDomain, key(77), recorder, nullptr);  // unknown
    ASSERT_TRUE(recorder->waitFor(3));
    auto events = recorder->events();
    std::map<std::string, std::string> byKey;
    for (const auto& e : events) byKey[e.key->identifier()] = e.kind;
    EXPECT_EQ(byKey["5"], "cancelled");
    EXPECT_EQ(byKey["1"], "cancelled");
    EXPECT_EQ(byKey["77"], "cancelFailed");

    server.open();
    ASSERT_TRUE(recorder->waitFor(6));  // 2, 3 and 4 load
    for (const auto& request : server.requests()) EXPECT_NE(request, path(5));
    EXPECT_EQ(recorder->count(), 6u);  // the cancelled fetch of 1 answers nothing more
}

TEST_F(HTTPFetchTest, LoadStateReportsAFetchUnderWay) {
    addImages();
    auto remoteOnly = makeResource(8, 0, ZDRIdent32::keyClass(), false);  // no storage, only a URL
    remoteOnly->setURL(server.base() + "/res/%@/%u/%u/%@");
    engine.config->registerResource(remoteOnly);
    server.set(path(3), {200, "image/png", recordBytes("v"), "g"});
    server.set("/res/R8/0/5/3", {200, "image/png", recordBytes("v"), "g"});
    engine.start();
    for (uint32_t resource : {kImages, 8u}) {
        SCOPED_TRACE(resource);
        platform::ErrorPtr error;
        EXPECT_EQ(engine.storage->loadInstanceStateSynchronously(resource, kDomain, key(3), &error), (ZDRResourceState{1, 0}));
        EXPECT_EQ(error, nullptr);
        engine.storage->loadInstance(resource, kDomain, key(3), recorder, nullptr);
        ASSERT_TRUE(eventually([&] {
            return engine.storage->loadInstanceStateSynchronously(resource, kDomain, key(3)).availability == 3;
        }));
    }
    server.open();
    ASSERT_TRUE(recorder->waitFor(2));
}

TEST_F(HTTPFetchTest, ProgressIsReportedForResourcesThatAskForIt) {
    addImages([](ZDRResource& r) { r.setIsProgressReportEnabled(); });
    std::string body = recordBytes(std::string(3000, 'd'));
    server.set(path(8), {200, "application/pdf", body});
    engine.start();
    engine.storage->loadInstance(kImages, kDomain, key(8), recorder, nullptr);
    ASSERT_TRUE(recorder->waitFor(2));
    while (recorder->events().back().kind != "loaded") ASSERT_TRUE(recorder->waitFor(recorder->count() + 1));
    auto events = recorder->events();
    const Event& last = events[events.size() - 2];
    EXPECT_EQ(last.kind, "progress");
    EXPECT_EQ(last.loaded, body.size());
    EXPECT_EQ(last.total, body.size());
    EXPECT_FLOAT_EQ(last.progress, 1.0f);
}

// The bulk POST carries the keys in the record format; its binary answer gives objects and per-key errors.
TEST_F(HTTPFetchTest, BulkLoadFetchesMissingKeysInOneRequest) {
    addImages([this](ZDRResource& r) { r.setBulkURL(server.base() + "/bulk/%@/%u/%u"); });
    ZDRNSMutableDataWriter answer;
    answer.writeUInt(3);
    ZDRIdent32::make(2)->writeToWriterIncludeVariant(answer);
    answer.writeByte(0);
    std::string two = recordBytes("two");
    answer.writeBlob(two.data(), uint32_t(two.size()));
    ZDRIdent32::make(3)->writeToWriterIncludeVariant(answer);
    answer.writeByte(2);
    ZDRIdent32::make(4)->writeToWriterIncludeVariant(answer);
    answer.writeByte(7);
    server.set("/bulk/R7/0/5", {200, "application/octet-stream", std::string(answer.data().begin(), answer.data().end())});
    engine.start();
    ASSERT_TRUE(engine.storage->storeInstanceSynchronously(kImages, kDomain, key(1), TextRecord("one")));

    // Key 5 the answer leaves out: the server does not have it, and the requester is told so rather than left
    // waiting for it.
    engine.storage->loadBulkInstances(kImages, kDomain, {key(1), key(2), key(3), key(4), key(5)}, recorder, nullptr);
    ASSERT_TRUE(recorder->waitFor(3));  // the stored object, the fetched ones, the errors of the group
    std::map<std::string, std::string> objects;
    std::map<std::string, long> errors;
    for (const auto& e : recorder->events()) {
        EXPECT_EQ(e.kind, "bulk");
        objects.insert(e.objects.begin(), e.objects.end());
        errors.insert(e.keyErrors.begin(), e.keyErrors.end());
    }
    EXPECT_EQ(objects, (std::map<std::string, std::string>{{"1", "one"}, {"2", "two"}}));
    EXPECT_EQ(errors, (std::map<std::string, long>{
                          {"3", kZDRStorageErrorNotFound}, {"4", kZDRStorageErrorFailure}, {"5", kZDRStorageErrorNotFound}}));

    ZDRNSMutableDataWriter expected;
    expected.writeUInt(4);
    for (uint32_t k : {2u, 3u, 4u, 5u}) ZDRIdent32::make(k)->writeToWriterIncludeVariant(expected);
    EXPECT_EQ(server.lastBody(), std::string(expected.data().begin(), expected.data().end()));
    EXPECT_EQ(textOf(engine.storage->loadInstanceSynchronously(kImages, kDomain, key(2))), "two");  // stored
}

TEST_F(HTTPFetchTest, BrokenBulkAnswerFailsEveryKeyAndStoresNothing) {
    addImages([this](ZDRResource& r) { r.setBulkURL(server.base() + "/bulk/%@/%u/%u"); });
    ZDRNSMutableDataWriter answer;
    answer.writeUInt(2);
    ZDRIdent32::make(2)->writeToWriterIncludeVariant(answer);
    answer.writeByte(0);
    answer.writeUInt(1000000);  // a blob longer than the answer
    server.set("/bulk/R7/0/5", {200, "application/octet-stream", std::string(answer.data().begin(), answer.data().end())});
    engine.start();

    engine.storage->loadBulkInstances(kImages, kDomain, {key(2), key(3)}, recorder, nullptr);
    ASSERT_TRUE(recorder->waitFor(1));
    std::map<std::string, long> errors;
    for (const auto& e : recorder->events()) errors.insert(e.keyErrors.begin(), e.keyErrors.end());
    EXPECT_EQ(errors, (std::map<std::string, long>{{"2", kZDRStorageErrorFailure}, {"3", kZDRStorageErrorFailure}}));
    auto keys = engine.storage->loadAllInstanceKeysSynchronously(kImages, kDomain);
    ASSERT_TRUE(keys);
    EXPECT_TRUE(keys->empty());
}

}  // namespace

namespace {

// The local HTTP server's load answers from the stores alone, even for a resource with a URL.
TEST_F(HTTPFetchTest, StoredOnlyLoadNeverFetches) {
    addImages([](ZDRResource& r) { r.setRefreshAge(1); });
    server.set(path(5), {200, "image/png", recordBytes("remote")});
    engine.start();
    ASSERT_TRUE(engine.storage->storeInstanceSynchronously(kImages, kDomain, key(6), TextRecord("local")));
    engine.clock->advanceSeconds(3600);

    struct Answer {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<std::pair<std::string, long>> got;  // text or error code
    };
    auto answer = std::make_shared<Answer>();
    auto done = [answer](std::shared_ptr<ZDRSerializable> object, platform::ErrorPtr error) {
        std::lock_guard lock(answer->mutex);
        answer->got.emplace_back(object ? textOf(object) : "", error ? error->code() : 0);
        answer->cv.notify_all();
    };
    engine.storage->loadStoredInstance(kImages, kDomain, key(5), done);
    engine.storage->loadStoredInstance(kImages, kDomain, key(6), done);
    std::unique_lock lock(answer->mutex);
    ASSERT_TRUE(answer->cv.wait_for(lock, kWait, [&] { return answer->got.size() == 2; }));
    EXPECT_EQ(answer->got[0], (std::pair<std::string, long>{"", kZDRStorageErrorNotFound}));
    EXPECT_EQ(answer->got[1], (std::pair<std::string, long>{"local", 0}));

    // The synchronous form answers the same on the calling thread.
    platform::ErrorPtr error;
    EXPECT_EQ(engine.storage->loadStoredInstanceSynchronously(kImages, kDomain, key(5), &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kZDRStorageErrorNotFound);
    auto local = engine.storage->loadStoredInstanceSynchronously(kImages, kDomain, key(6), &error);
    ASSERT_TRUE(local);
    EXPECT_EQ(textOf(local), "local");
    EXPECT_FALSE(error);
    EXPECT_TRUE(server.requests().empty());  // neither the missing nor the stale object was fetched
}

}  // namespace

namespace {

// Driven directly: a key requested again while it waits moves to the front of the queue.
TEST(HTTPFetchStoreTest, RequestingAQueuedKeyAgainMovesItToTheFront) {
    ResourceServer server;
    auto resource = makeResource(kImages, ZDRStorageDescriptor::kStorageTypeKeyValue, ZDRIdent32::keyClass(), false);
    resource->setURL(server.base() + "/res/%@/%u/%u/%@");
    resource->fixURLsWithTenantId(0);
    auto http = ZDRActor::create<ZDRHTTPFetchStore>();
    auto main = ZDRActor::create<storagetest::FakeMainStore>();
    auto load = [&](uint32_t k) {
        http->send(std::make_shared<ZDRStorageCommandLoad>(ZDRIdent32::make(k), kDomain, resource),
                   std::static_pointer_cast<platform::Object>(main));
    };
    auto pathOf = [](uint32_t k) { return "/res/R7/0/5/" + std::to_string(k); };
    for (uint32_t k = 1; k <= 7; ++k) server.set(pathOf(k), {200, "image/png", recordBytes("v"), k <= 4 ? "g" + std::to_string(k) : ""});

    for (uint32_t k = 1; k <= 4; ++k) load(k);
    ASSERT_TRUE(server.waitForWaiting(4));
    load(5);
    load(6);
    load(7);
    load(5);  // to the front again
    ASSERT_TRUE(eventually([&] { return http->queuedCount() == 3; }));
    server.open("g1");
    ASSERT_TRUE(server.waitForRequests(5));
    EXPECT_EQ(server.requests()[4], pathOf(5));
    server.open();
    ASSERT_TRUE(server.waitForRequests(7));
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(main->results.next());
    http->quit();
    main->quit();
}

}  // namespace

// An object file of the file store deleted or cut short on the device is absent: the next load fetches it again
// and stores it anew, and a cut one is never answered as it is.
TEST_F(HTTPFetchTest, AnObjectFileDeletedOrCutShortIsFetchedAgain) {
    auto files = std::make_shared<ZDRResource>(
        kImages, "R7", ZDRIdent32::keyClass(),
        std::make_shared<const ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeFile, kImages,
                                                     std::vector{ZDRStorageSizeLimit::withMaxElements(10)}),
        textClass());
    files->setURL(server.base() + "/res/%@/%u/%u/%@");
    files->setAcceptedContentTypes({"application/octet-stream"});
    engine.config->registerResource(files);
    server.set(path(42), {200, "application/octet-stream", recordBytes("fetched")});
    server.open();
    engine.start();
    const std::string file = ZDRObjectFiles::pathFor(engine.config->pathConfig()->storeDirPathForDomain(kDomain, kImages),
                                                     storekeys::fileKey(*key(42)), false);
    const std::function<void()> damages[] = {[&] { std::filesystem::remove(file); },
                                             [&] { std::filesystem::resize_file(file, 3); }};
    size_t fetches = 0;
    for (const auto& damage : damages) {
        ASSERT_TRUE(engine.storage->storeInstanceSynchronously(kImages, kDomain, key(42), TextRecord("stored")));
        damage();
        platform::ErrorPtr error;
        EXPECT_EQ(textOf(engine.storage->loadInstanceSynchronously(kImages, kDomain, key(42), &error)), "fetched");
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(server.requests().size(), ++fetches);
        // Stored anew: the next load reads the file.
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(file); }));
        EXPECT_EQ(textOf(engine.storage->loadInstanceSynchronously(kImages, kDomain, key(42))), "fetched");
        EXPECT_EQ(server.requests().size(), fetches);
    }
}

// A synchronous load that only "StoreMain" may answer looks at its store's file (deleted or cut short by another
// program) after the caller has its answer, not before the read. The answer is the one a read within the look's
// interval gives, and what the look does is still done before anything else: with no other command, a deleted
// file is written back from the open one; a file cut short is set aside once, and the load that met the cut
// fetches its object again.
TEST_F(HTTPFetchTest, AStoreFileChangedByAnotherProgramIsLookedAtAfterTheAnswerOfAStoreMainRead) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        const char* answer;
        const char* logged;
    } cases[] = {
        {"deleted", [](const fs::path& file) { fs::remove(file); }, "stored", "deleted while open; written back"},
        {"cut to nothing", [](const fs::path& file) { fs::resize_file(file, 0); }, "fetched", "cut short while open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storagetest::FileCheckClock fileClock;
        Engine run;
        auto images = makeResource(kImages);
        images->setURL(server.base() + "/res/%@/%u/%u/%@");
        run.config->registerResource(images);
        server.set(path(1), {200, "application/octet-stream", recordBytes("fetched")});
        run.start();
        ASSERT_TRUE(run.storage->storeInstanceSynchronously(kImages, kDomain, key(1), TextRecord("stored")));
        ASSERT_TRUE(run.storage->storeInstanceSynchronously(kImages, kDomain, key(2), TextRecord("kept")));
        const fs::path file = run.config->pathConfig()->storeFilePathForDomain(kDomain, kImages, "7.dat");
        ASSERT_TRUE(fs::is_regular_file(file));
        c.change(file);
        fileClock.passInterval();
        LogCapture log;
        EXPECT_EQ(textOf(run.storage->loadInstanceSynchronously(kImages, kDomain, key(1))), c.answer);
        // No other command comes: the look after the answer does it.
        ASSERT_TRUE(eventually([&] { return log.contains(c.logged); })) << testing::PrintToString(log.lines());
        ASSERT_TRUE(eventually([&] { return fs::is_regular_file(file); }));
        EXPECT_EQ(textOf(run.storage->loadInstanceSynchronously(kImages, kDomain, key(2))),
                  std::string(c.name) == "deleted" ? "kept" : "<none>");
        ASSERT_TRUE(run.shutDown());
        size_t named = 0;
        for (const auto& line : log.lines()) named += line.find(c.logged) != std::string::npos;
        EXPECT_EQ(named, 1u) << testing::PrintToString(log.lines());
    }
}
