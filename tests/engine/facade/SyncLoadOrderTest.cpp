// A synchronous load is answered on the caller's thread, on "StoreMain" or by "StoreKV", whichever keeps the
// order: it always sees what the same caller (or anyone before it) asked to store, delete or store in bulk.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FacadeTestSupport.h"
#include "engine/core/ZDRStorageError.h"

namespace {

struct LoadOrderRoute {
    const char* name;
    // Registered as resource 1: plain key-value (answered on the caller's thread when nothing is
    // outstanding), encrypted, size-limited (booked by the meta store, so read on "StoreMain"), and with an
    // address to fetch from (never reached: every load here finds its object).
    std::function<std::shared_ptr<ZDRResource>()> make;
};

std::vector<LoadOrderRoute> loadOrderRoutes() {
    using facadetest::makeResource;
    return {
        {"plain", [] { return makeResource(1); }},
        {"encrypted",
         [] {
             auto resource = makeResource(1);
             resource->setCryptKey("0123456789abcdef0123456789abcdef");
             return resource;
         }},
        {"size-limited",
         [] {
             auto descriptor = std::make_shared<const ZDRStorageDescriptor>(
                 ZDRStorageDescriptor::kStorageTypeKeyValue, 1,
                 std::vector<ZDRStorageSizeLimit>{ZDRStorageSizeLimit::withMaxElements(1000)});
             return std::make_shared<ZDRResource>(1, "R1", ZDRIdent32::keyClass(), descriptor, facadetest::textClass());
         }},
        {"fetched",
         [] {
             auto resource = makeResource(1);
             resource->setURL("http://127.0.0.1:9/res/%@/%u/%u/%@");
             return resource;
         }},
    };
}

ZDRIdentPtr orderKey(uint32_t id) { return ZDRIdent32::make(id); }

std::string orderText(int round) {
    char text[16];
    std::snprintf(text, sizeof text, "v%06d", round);
    return text;
}

TEST(SyncLoadOrderTest, ALoadSeesTheWritesSentBeforeItOnEveryRoute) {
    for (const auto& route : loadOrderRoutes()) {
        SCOPED_TRACE(route.name);
        facadetest::Engine engine;
        engine.config->registerResource(route.make());
        engine.start();
        auto& storage = *engine.storage;
        auto results = std::make_shared<facadetest::Recorder>();
        size_t asked = 0;
        for (int round = 0; round < 150; ++round) {
            const uint32_t id = uint32_t(round % 5);
            // Alternately written without waiting and written synchronously, so the load finds the key-value
            // store both busy and idle.
            if (round % 2 == 0) {
                storage.storeInstance(1, facadetest::kDomain, orderKey(id), facadetest::TextRecord(orderText(round)),
                                      results, nullptr);
                ++asked;
            } else {
                ASSERT_TRUE(storage.storeInstanceSynchronously(1, facadetest::kDomain, orderKey(id),
                                                               facadetest::TextRecord(orderText(round))));
            }
            ASSERT_EQ(facadetest::textOf(storage.loadInstanceSynchronously(1, facadetest::kDomain, orderKey(id))),
                      orderText(round));
            EXPECT_EQ(storage.loadInstanceStateSynchronously(1, facadetest::kDomain, orderKey(id)).availability, 0);
            if (round % 7 == 3) {
                storage.deleteInstance(1, facadetest::kDomain, orderKey(id), results, nullptr);
                ++asked;
                platform::ErrorPtr error;
                EXPECT_EQ(storage.loadInstanceSynchronously(1, facadetest::kDomain, orderKey(id), &error), nullptr);
                ASSERT_TRUE(error);
                // Missing, or (with an address) missing and not to be fetched from the closed port.
                EXPECT_EQ(error->code(), std::string(route.name) == "fetched" ? kZDRStorageErrorFailure
                                                                              : kZDRStorageErrorNotFound);
            }
        }
        ZDRObjectsByKey bulk;
        for (uint32_t id = 0; id < 5; ++id) bulk.set(orderKey(id), std::make_shared<facadetest::TextRecord>("bulk"));
        storage.storeBulkInstances(1, facadetest::kDomain, bulk, results, nullptr);
        for (uint32_t id = 0; id < 5; ++id)
            EXPECT_EQ(facadetest::textOf(storage.loadInstanceSynchronously(1, facadetest::kDomain, orderKey(id))), "bulk");
        ASSERT_TRUE(results->waitFor(asked));
        for (const auto& event : results->events()) EXPECT_TRUE(event.kind == "stored" || event.kind == "deleted") << event.kind;
    }
}

// Readers load while a writer keeps storing larger numbers without waiting: no reader ever sees a number go
// back, whichever thread answered it, and once the writes are answered every reader sees the last.
TEST(SyncLoadOrderTest, ReadersNeverSeeAnOlderValueThanTheyHaveSeen) {
    facadetest::Engine engine;
    engine.config->registerResource(facadetest::makeResource(1));
    engine.start();
    auto storage = engine.storage;
    ASSERT_TRUE(storage->storeInstanceSynchronously(1, facadetest::kDomain, orderKey(1),
                                                    facadetest::TextRecord(orderText(0))));
    constexpr int kWrites = 1500;
    std::atomic<bool> writing{true};
    std::atomic<int> backwards{0}, failed{0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 3; ++reader) {
        readers.emplace_back([&, reader] {
            std::string last = orderText(0);
            for (int n = 0; writing.load() && n < 100000; ++n) {
                // Now and then a write of its own in between, which sends later loads through the stores.
                if (n % 16 == 0)
                    storage->storeInstanceSynchronously(1, facadetest::kDomain, orderKey(uint32_t(10 + reader)),
                                                        facadetest::TextRecord("own"));
                auto seen = facadetest::textOf(storage->loadInstanceSynchronously(1, facadetest::kDomain, orderKey(1)));
                if (seen == "<none>") ++failed;
                else if (seen < last) ++backwards;
                else last = seen;
            }
        });
    }
    auto results = std::make_shared<facadetest::Recorder>();
    for (int round = 1; round <= kWrites; ++round)
        storage->storeInstance(1, facadetest::kDomain, orderKey(1), facadetest::TextRecord(orderText(round)), results,
                               nullptr);
    EXPECT_TRUE(results->waitFor(kWrites));
    writing = false;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(backwards.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(facadetest::textOf(storage->loadInstanceSynchronously(1, facadetest::kDomain, orderKey(1))),
              orderText(kWrites));
}

// A load of a stale object is answered with the stored copy at once; the fetch of a fresher one (failing
// here) answers along the same route later, after the call has ended. Many such loads on one thread, then
// more: each call gets its own object, and the late answers neither pass for a later call's answer nor fill
// the thread's answer queue and stall "StoreMain".
TEST(SyncLoadOrderTest, LateAnswersOfFetchesAfterStaleLoadsAreNotTakenForLaterAnswers) {
    facadetest::ResourceServer server;  // knows no object: every fetch fails
    facadetest::Engine engine;
    auto remote = facadetest::makeResource(7);
    remote->setURL(server.base() + "/res/%@/%u/%u/%@");
    remote->setRefreshAge(60);
    engine.config->registerResource(remote);
    engine.config->registerResource(facadetest::makeResource(1));
    engine.start();
    auto& storage = *engine.storage;
    constexpr uint32_t kStale = 12;
    for (uint32_t id = 0; id < kStale; ++id)
        ASSERT_TRUE(storage.storeInstanceSynchronously(7, facadetest::kDomain, orderKey(id),
                                                       facadetest::TextRecord(orderText(int(id)))));
    engine.clock->advanceSeconds(3600);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        for (uint32_t id = 0; id < kStale; ++id)
            EXPECT_EQ(facadetest::textOf(storage.loadInstanceSynchronously(7, facadetest::kDomain, orderKey(id))),
                      orderText(int(id)));
        // The first pass's fetches are asked for (their failures follow), so the second pass's calls meet
        // their late answers. (A second-pass load may join a fetch still under way: no count there.)
        if (pass == 0) {
            EXPECT_TRUE(server.waitForRequests(kStale));
        }
    }
    // "StoreMain" still answers, and a write and a load of another resource go their way.
    auto results = std::make_shared<facadetest::Recorder>();
    storage.storeInstance(1, facadetest::kDomain, orderKey(1), facadetest::TextRecord("after"), results, nullptr);
    EXPECT_TRUE(results->waitFor(1));
    EXPECT_EQ(facadetest::textOf(storage.loadInstanceSynchronously(1, facadetest::kDomain, orderKey(1))), "after");
}

}  // namespace
