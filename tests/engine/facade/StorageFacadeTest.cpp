#include <gtest/gtest.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "FacadeTestSupport.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRHTTPFetchStore.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "engine/storage/ZDRTCKVStore.h"
#include "platform/Exception.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"

using namespace facadetest;

namespace {

constexpr uint32_t kKV = 1, kFiles = 2, kFallback = 3, kVariants = 4;

ZDRIdentPtr facadeKey(uint32_t id) { return ZDRIdent32::make(id); }

// An engine actor of its own that runs one call for each message.
class CallingActor : public ZDRMultiDelegateActor {
public:
    explicit CallingActor(std::function<void()> call) : ZDRMultiDelegateActor("Caller", 1), call_(std::move(call)) {}

protected:
    void process(const std::shared_ptr<ZDRMessage>&) override { call_(); }

private:
    const std::function<void()> call_;
};

class StorageFacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.config->registerResource(makeResource(kKV));
        engine.config->registerResource(makeResource(kFiles, ZDRStorageDescriptor::kStorageTypeFile));
    }
    ZDRStorage& storage() { return *engine.storage; }
    // The device's own resources whose stores were found lost since the losses were last forgotten.
    static std::set<uint32_t> lostDeviceResources() {
        std::set<uint32_t> ids;
        for (const auto& loss : ZDRDomainRepair::deviceDataLosses()) ids.insert(loss.resourceId);
        return ids;
    }
    void restartEngine() {
        ASSERT_TRUE(engine.shutDown());
        ZDRDomainRepair::forgetDeviceDataLosses();
        engine.start();
    }
    // A started engine holding a record in the key-value store (a basket) and one in the variants' store (a list).
    void startWithABasketAndAList() {
        engine.config->registerResource(makeResource(kVariants));
        ZDRDomainRepair::forgetDeviceDataLosses();
        engine.start();
        ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(1), TextRecord("im Korb")));
        ASSERT_TRUE(storage().storeInstanceSynchronously(kVariants, kDomain, facadeKey(1), TextRecord("auf der Liste")));
    }

    Engine engine;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(StorageFacadeTest, StoreLoadStateAndDeleteInBothStores) {
    engine.start();
    for (uint32_t resource : {kKV, kFiles}) {
        SCOPED_TRACE(resource);
        auto sentinel = makeStorageError(1, "untouched");
        platform::ErrorPtr error = sentinel;
        EXPECT_EQ(storage().loadInstanceStateSynchronously(resource, kDomain, facadeKey(1), &error), (ZDRResourceState{1, 0}));
        EXPECT_EQ(error, sentinel);  // a missing object is no error here

        ASSERT_TRUE(storage().storeInstanceSynchronously(resource, kDomain, facadeKey(1), TextRecord("hello"), std::nullopt, &error));
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(textOf(storage().loadInstanceSynchronously(resource, kDomain, facadeKey(1), &error)), "hello");
        auto state = storage().loadInstanceStateSynchronously(resource, kDomain, facadeKey(1));
        EXPECT_EQ(state.availability, 0);
        if (resource == kKV) {  // the stores' clock; files have the file system's modification time
            EXPECT_EQ(state.modificationTime, engine.clock->secondsSince1970());
        } else {
            EXPECT_NEAR(double(state.modificationTime), double(std::time(nullptr)), 5.0);
        }

        ASSERT_TRUE(storage().deleteInstanceSynchronously(resource, kDomain, facadeKey(1)));
        EXPECT_EQ(storage().loadInstanceSynchronously(resource, kDomain, facadeKey(1), &error), nullptr);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), kZDRStorageErrorNotFound);
    }
}

TEST_F(StorageFacadeTest, AsynchronousResultsCarryResourceDomainKeyAndRecipient) {
    engine.start();
    auto recipient = std::make_shared<std::string>("aggregate");
    storage().storeInstance(kKV, kDomain, facadeKey(7), TextRecord("seven"), recorder, recipient);
    storage().loadInstance(kKV, kDomain, facadeKey(7), recorder, recipient);
    storage().loadInstanceState(kKV, kDomain, facadeKey(7), recorder, recipient);
    storage().deleteInstance(kKV, kDomain, facadeKey(7), recorder, recipient);
    storage().loadInstance(kKV, kDomain, facadeKey(7), recorder, recipient);
    ASSERT_TRUE(recorder->waitFor(5));
    auto events = recorder->events();
    std::vector<std::string> kinds;
    for (const auto& e : events) {
        kinds.push_back(e.kind);
        EXPECT_EQ(e.resourceId, kKV);
        EXPECT_EQ(e.domainId, kDomain);
        EXPECT_EQ(e.key->identifier(), "7");
        EXPECT_EQ(e.recipient, recipient);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"stored", "loaded", "state", "deleted", "loadFailed"}));
    EXPECT_EQ(events[1].text, "seven");
    EXPECT_EQ(events[4].error->code(), kZDRStorageErrorNotFound);
}

TEST_F(StorageFacadeTest, CommandsThatCannotBeRoutedFailWithNotFound) {
    engine.config->registerResource(makeResource(9, 0, ZDRIdent32::keyClass(), false));  // no store, no URL
    engine.start();
    struct Case {
        uint32_t resource;
        std::string message;
    };
    for (const auto& c : {Case{999, "Resource not configured."}, Case{9, "No storage descriptor or URL configured."}}) {
        platform::ErrorPtr error;
        EXPECT_EQ(storage().loadInstanceSynchronously(c.resource, kDomain, facadeKey(1), &error), nullptr);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), kZDRStorageErrorNotFound);
        EXPECT_EQ(error->message(), c.message);
    }
    storage().loadInstance(999, kDomain, facadeKey(1), recorder, nullptr);
    storage().loadBulkInstances(999, kDomain, {facadeKey(1), facadeKey(2)}, recorder, nullptr);
    ASSERT_TRUE(recorder->waitFor(2));
    auto events = recorder->events();
    EXPECT_EQ(events[0].resourceId, 999u);  // the id asked for, though no resource exists
    EXPECT_EQ(events[1].kind, "bulk");
    EXPECT_EQ(events[1].keyErrors.size(), 2u);
}

TEST_F(StorageFacadeTest, BulkStoreLoadAllAndKeys) {
    engine.start();
    ZDRObjectsByKey objects;
    for (uint32_t k = 1; k <= 3; ++k) objects.set(facadeKey(k), std::make_shared<TextRecord>("v" + std::to_string(k)));
    ASSERT_TRUE(storage().storeBulkInstancesSynchronously(kKV, kDomain, objects));
    auto all = storage().loadAllInstancesSynchronously(kKV, kDomain);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 3u);
    EXPECT_EQ(textOf(*all->find(facadeKey(2))), "v2");
    auto keys = storage().loadAllInstanceKeysSynchronously(kKV, kDomain);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), 3u);
    platform::ErrorPtr error;
    auto bulk = storage().loadBulkInstancesSynchronously(kKV, kDomain, {facadeKey(1), facadeKey(3), facadeKey(4)}, std::nullopt, &error);
    ASSERT_TRUE(bulk) << error->description();
    EXPECT_EQ(bulk->size(), 2u);
}

// Objects older than the refresh age are answered too, and come back decrypted like the current ones.
TEST_F(StorageFacadeTest, StaleObjectsOfAnEncryptedResourceComeBackDecryptedInBulk) {
    auto secret = makeResource(14);
    secret->setCryptKey("resource-key");
    secret->setRefreshAge(60);
    engine.config->registerResource(secret);
    engine.start();
    ASSERT_TRUE(storage().storeInstanceSynchronously(14, kDomain, facadeKey(1), TextRecord("stale")));
    engine.clock->advanceSeconds(3600);
    ASSERT_TRUE(storage().storeInstanceSynchronously(14, kDomain, facadeKey(2), TextRecord("current")));

    platform::ErrorPtr error;
    auto bulk = storage().loadBulkInstancesSynchronously(14, kDomain, {facadeKey(1), facadeKey(2)}, std::nullopt, &error);
    ASSERT_TRUE(bulk) << error->description();
    ASSERT_EQ(bulk->size(), 2u);
    EXPECT_EQ(textOf(*bulk->find(facadeKey(1))), "stale");
    EXPECT_EQ(textOf(*bulk->find(facadeKey(2))), "current");
}

TEST_F(StorageFacadeTest, VariantAndResourceFallbacks) {
    auto supplier = makeResource(kFallback);
    engine.config->registerResource(supplier);
    auto departments = makeResource(10);
    departments->setFallbackResource(supplier, ZDRResource::kFallbackSameKey);
    engine.config->registerResource(departments);
    auto icons = makeResource(kVariants, ZDRStorageDescriptor::kStorageTypeKeyValue, ZDRIdent32WithArgs::keyClass());
    icons->setDefaultVariant(ZDRIdent32WithArgs::variantForArgs({{"x", "50"}, {"y", "50"}}));
    icons->setHasVariantFallback();
    engine.config->registerResource(icons);
    engine.start();

    ASSERT_TRUE(storage().storeInstanceSynchronously(kFallback, kDomain, facadeKey(4), TextRecord("from supplier")));
    EXPECT_EQ(textOf(storage().loadInstanceSynchronously(10, kDomain, facadeKey(4))), "from supplier");

    auto standard = ZDRIdent32WithArgs::make(8, {{"x", "50"}, {"y", "50"}});
    ASSERT_TRUE(storage().storeInstanceSynchronously(kVariants, kDomain, standard, TextRecord("50x50")));
    auto large = ZDRIdent32WithArgs::make(8, {{"x", "400"}, {"y", "400"}});
    EXPECT_EQ(textOf(storage().loadInstanceSynchronously(kVariants, kDomain, large)), "50x50");

    // In bulk: the missing key comes from the fallback resource.
    storage().loadBulkInstances(10, kDomain, {facadeKey(4)}, recorder, nullptr);
    ASSERT_TRUE(recorder->waitFor(1));
    EXPECT_EQ(recorder->events()[0].objects, (std::map<std::string, std::string>{{"4", "from supplier"}}));
}

TEST_F(StorageFacadeTest, FallbackAnswersFirstAndTheFetchFollows) {
    ResourceServer server;
    server.set("/res/R11/0/5/4", {200, "application/octet-stream", recordBytes("fetched"), "g"});
    auto supplier = makeResource(kFallback);
    engine.config->registerResource(supplier);
    auto departments = makeResource(11);
    departments->setFallbackResource(supplier, ZDRResource::kFallbackSameKey);
    departments->setURL(server.base() + "/res/%@/%u/%u/%@");
    engine.config->registerResource(departments);
    engine.start();
    ASSERT_TRUE(storage().storeInstanceSynchronously(kFallback, kDomain, facadeKey(4), TextRecord("from supplier")));

    storage().loadInstance(11, kDomain, facadeKey(4), recorder, nullptr);
    ASSERT_TRUE(recorder->waitFor(1));
    server.open();
    ASSERT_TRUE(recorder->waitFor(2));
    auto events = recorder->events();
    EXPECT_EQ(events[0].text, "from supplier");
    EXPECT_TRUE(events[0].followUp);
    EXPECT_EQ(events[1].text, "fetched");
    EXPECT_FALSE(events[1].followUp);

    // Synchronously: one answer, the fetched object, or the fallback's when the fetch fails.
    ASSERT_TRUE(storage().storeInstanceSynchronously(kFallback, kDomain, facadeKey(5), TextRecord("supplier 5")));
    ASSERT_TRUE(storage().storeInstanceSynchronously(kFallback, kDomain, facadeKey(6), TextRecord("supplier 6")));
    server.set("/res/R11/0/5/5", {200, "application/octet-stream", recordBytes("fetched 5")});
    EXPECT_EQ(textOf(storage().loadInstanceSynchronously(11, kDomain, facadeKey(5))), "fetched 5");
    EXPECT_EQ(textOf(storage().loadInstanceSynchronously(11, kDomain, facadeKey(6))), "supplier 6");  // 404
}

// Counts its readings, to show how often a record was decoded.
class CountedText : public TextRecord {
public:
    static inline std::atomic<int> reads{0};
    using TextRecord::TextRecord;
    explicit CountedText(ZDRReader& reader) : TextRecord(reader) { ++reads; }
};

TEST_F(StorageFacadeTest, AStoredFetchedRecordIsDecodedOnceALoad) {
    // The store reads a fetched resource's record to see that it is sound; the caller gets that object.
    auto pictures = std::make_shared<ZDRResource>(
        12, "R12", ZDRIdent32::keyClass(),
        std::make_shared<const ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeKeyValue, 12),
        ZDRValueClass::of<CountedText>("CountedText"));
    pictures->setURL("http://127.0.0.1:9/res/%@/%u/%u/%@");  // never asked: the record is there
    engine.config->registerResource(pictures);
    engine.start();
    ASSERT_TRUE(storage().storeInstanceSynchronously(12, kDomain, facadeKey(1), CountedText("stored")));
    CountedText::reads = 0;
    EXPECT_EQ(textOf(storage().loadInstanceSynchronously(12, kDomain, facadeKey(1))), "stored");
    EXPECT_EQ(CountedText::reads.load(), 1);
    storage().loadInstance(12, kDomain, facadeKey(1), recorder, nullptr);
    ASSERT_TRUE(recorder->waitFor(1));
    EXPECT_EQ(recorder->events()[0].text, "stored");
    EXPECT_EQ(CountedText::reads.load(), 2);
}

TEST_F(StorageFacadeTest, UndecodableRecordIsAFailedLoad) {
    engine.start();
    ZDRNSMutableDataWriter garbage;
    garbage.writeUInt(0x7fffffff);  // a text length far beyond the record
    ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(1), ZDRDataObject(garbage.copyZDRData())));

    platform::ErrorPtr error;
    EXPECT_EQ(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1), &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kZDRStorageErrorFailure);

    LogCapture log;
    storage().loadInstance(kKV, kDomain, facadeKey(1), recorder, nullptr);
    ASSERT_TRUE(recorder->waitFor(1));
    EXPECT_EQ(recorder->events()[0].kind, "loadFailed");
    EXPECT_EQ(recorder->events()[0].error->code(), kZDRStorageErrorFailure);
    EXPECT_TRUE(log.contains("Cannot decode object 1"));

    // In bulk the broken record fails its own key only.
    ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(4), TextRecord("fine")));
    auto bulk = std::make_shared<Recorder>();
    storage().loadBulkInstances(kKV, kDomain, {facadeKey(1), facadeKey(4)}, bulk, nullptr);
    ASSERT_TRUE(bulk->waitFor(1));
    EXPECT_EQ(bulk->events()[0].objects, (std::map<std::string, std::string>{{"4", "fine"}}));
    EXPECT_EQ(bulk->events()[0].keyErrors, (std::map<std::string, long>{{"1", kZDRStorageErrorFailure}}));
    // So in a synchronous bulk load: the broken record is missing, the others are there.
    LogCapture bulkLog;
    auto synchronousBulk = storage().loadBulkInstancesSynchronously(kKV, kDomain, {facadeKey(1), facadeKey(4)},
                                                                    std::nullopt, &error);
    ASSERT_TRUE(synchronousBulk) << error->description();
    ASSERT_EQ(synchronousBulk->size(), 1u);
    EXPECT_EQ(textOf(*synchronousBulk->find(facadeKey(4))), "fine");
    EXPECT_TRUE(bulkLog.contains("Cannot decode object 1"));

    // Loading all answers every readable record, logs the broken one and leaves it stored.
    LogCapture allLog;
    auto all = storage().loadAllInstancesSynchronously(kKV, kDomain, std::nullopt, &error);
    ASSERT_TRUE(all) << error->description();
    EXPECT_EQ(error, nullptr);
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ(textOf(*all->find(facadeKey(4))), "fine");
    EXPECT_TRUE(allLog.contains("Cannot decode object 1"));
    // So does the asynchronous load of all (a list of stores shown from it would otherwise stay empty).
    LogCapture asyncAllLog;
    auto allRecorder = std::make_shared<Recorder>();
    storage().loadAllInstances(kKV, kDomain, allRecorder, nullptr);
    ASSERT_TRUE(allRecorder->waitFor(1));
    EXPECT_EQ(allRecorder->events()[0].kind, "all");
    EXPECT_EQ(allRecorder->events()[0].objects, (std::map<std::string, std::string>{{"4", "fine"}}));
    EXPECT_TRUE(asyncAllLog.contains("Cannot decode object 1"));
    auto stored = storage().loadAllDataSynchronously(kKV, kDomain);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 2u);

    // A wrong key either fails the cipher or gives garbage: an error either way, never a crash.
    ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(2), TextRecord("secret"), std::string("right")));
    for (int i = 0; i < 20; ++i) {
        auto wrong = "wrong" + std::to_string(i);
        auto object = storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(2), wrong, &error);
        if (object) continue;  // in rare cases garbage still reads as a record
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->code() == kZDRStorageErrorDecryptionFailed || error->code() == kZDRStorageErrorFailure);
    }
    EXPECT_EQ(textOf(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(2), std::string("right"))), "secret");
}

TEST_F(StorageFacadeTest, FailuresNoDelegateTakesAreLogged) {
    engine.start();
    LogCapture log;
    auto deaf = std::make_shared<Recorder>(false);
    storage().loadInstance(kKV, kDomain, facadeKey(404), deaf, nullptr);
    storage().storeInstance(999, kDomain, facadeKey(1), TextRecord("x"), nullptr, nullptr);
    storage().deleteInstance(999, kDomain, facadeKey(2), std::make_shared<ZDRResourcesDelegate>(), nullptr);
    EXPECT_TRUE(eventually([&] { return log.contains("Delete failed and no delegate took it"); }));
    EXPECT_TRUE(eventually([&] { return log.contains("Load failed and no delegate took it: resource 1, domain 5, key 404"); }));
    EXPECT_TRUE(eventually([&] { return log.contains("Store failed and no delegate took it: resource 999"); }));
}

TEST_F(StorageFacadeTest, SynchronousCallFromADelegateMethodIsRefused) {
    engine.start();
    ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(1), TextRecord("x")));
    std::atomic<bool> refused{false};
    recorder->onLoaded = [&] {
        try {
            storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1));
        } catch (const platform::Exception&) {
            refused = true;
        }
    };
    storage().loadInstance(kKV, kDomain, facadeKey(1), recorder, nullptr);
    ASSERT_TRUE(recorder->waitFor(1));
    EXPECT_TRUE(refused);
}

// Nor does any other engine thread wait on the stores: the thread check reports it (the call itself goes on).
TEST_F(StorageFacadeTest, SynchronousCallFromAnotherEngineThreadFailsTheThreadCheck) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    engine.start();
    ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(1), TextRecord("x")));
    std::mutex mutex;
    std::vector<std::string> rules;
    auto previous = platform::threadcheck::setFailureHandler([&](const char* rule, const char*, int) {
        std::lock_guard lock(mutex);
        rules.emplace_back(rule);
    });
    std::promise<bool> loaded;
    auto actor = ZDRActor::create<CallingActor>([&] { loaded.set_value(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1)) != nullptr); });
    actor->send(std::make_shared<ZDRCommand>(1), actor);
    auto answer = loaded.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(answer.get());
    platform::threadcheck::setFailureHandler(std::move(previous));
    EXPECT_EQ(rules, std::vector<std::string>{"!ZDRActor::isOnActorThread()"});
    storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1));  // the main thread may
    EXPECT_EQ(rules.size(), 1u);
    auto signal = actor->destructionSignal();
    actor->quit();
    actor.reset();
    EXPECT_TRUE(signal->waitFor(std::chrono::seconds(5)));
}

// Where main-thread waits are checked, a screen's handler that loads synchronously fails the check; a call
// site on the allow-list passes, and waits off the main thread are not concerned.
TEST_F(StorageFacadeTest, MainThreadWaitFailsWhereWaitsAreChecked) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    engine.start();
    ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(1), TextRecord("x")));
    std::vector<std::string> rules;
    auto previous = platform::threadcheck::setFailureHandler([&](const char* rule, const char*, int) { rules.emplace_back(rule); });
    const bool waitsFailedBefore = platform::threadcheck::mainThreadWaitsFail();
    platform::threadcheck::setMainThreadWaitsFail(true);
    bool tapped = false;
    // What a screen's button handler does when it waits for the stores on the main loop.
    platform::RunLoop::main()->post([&] {
        storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1));
        tapped = true;
    });
    platform::RunLoop::runUntil([&] { return tapped; }, std::chrono::seconds(30));
    EXPECT_EQ(rules, std::vector<std::string>{"main thread waits on an engine thread"});
    {
        platform::threadcheck::MainThreadWaitAllowance allowed("StorageFacadeTest");
        EXPECT_NE(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1)), nullptr);
    }
    std::thread([&] { storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1)); }).join();
    EXPECT_EQ(rules.size(), 1u);
    platform::threadcheck::setMainThreadWaitsFail(waitsFailedBefore);
    platform::threadcheck::setFailureHandler(std::move(previous));
    EXPECT_TRUE(tapped);
}

// Deleting stores replaces the key-value store: everything queued before is answered, and the stores work
// again afterwards.
TEST_F(StorageFacadeTest, DeletingStoresAnswersQueuedWorkAndRemovesTheDirectories) {
    engine.start();
    ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(1), TextRecord("x")));
    ASSERT_TRUE(storage().storeInstanceSynchronously(kFiles, kDomain, facadeKey(1), TextRecord("y")));
    ASSERT_TRUE(std::filesystem::exists(engine.storeDir(kKV)));
    ASSERT_TRUE(std::filesystem::exists(engine.storeDir(kFiles)));

    constexpr size_t kLoads = 400;
    for (size_t i = 0; i < kLoads; ++i)
        storage().loadInstance(i % 2 ? kKV : kFiles, kDomain, facadeKey(1), recorder, nullptr);
    platform::ErrorPtr error;
    EXPECT_TRUE(storage().deleteResourcesSynchronously(std::vector<uint32_t>{kKV, kFiles, 999}, kDomain, &error));
    EXPECT_EQ(error, nullptr);
    ASSERT_TRUE(recorder->waitFor(kLoads));
    EXPECT_FALSE(std::filesystem::exists(engine.storeDir(kKV)));
    EXPECT_FALSE(std::filesystem::exists(engine.storeDir(kFiles)));

    EXPECT_EQ(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1)), nullptr);
    ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(1), TextRecord("again")));
    EXPECT_EQ(textOf(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1))), "again");
    // A domain whose stores were never made has nothing to delete.
    EXPECT_TRUE(storage().deleteResourcesSynchronously(std::nullopt, 77));
    EXPECT_TRUE(storage().deleteResourcesSynchronously(std::nullopt, kDomain));
    EXPECT_FALSE(std::filesystem::exists(engine.config->pathConfig()->resourcesDirPathForDomain(kDomain)));
}

// Mended fault: a store deleted while an interrupted sync had left its staged copy, or the old content of a swap by
// two renames, beside it kept them; the store's next first use put such an old content back in place of the deleted
// store. The deletion removes them with the store.
TEST_F(StorageFacadeTest, DeletingAStoreRemovesWhatAnInterruptedSwapLeftBesideIt) {
    namespace fs = std::filesystem;
    engine.start();
    ASSERT_TRUE(storage().storeInstanceSynchronously(kFiles, kDomain, facadeKey(1), TextRecord("y")));
    const std::string store = engine.storeDir(kFiles);
    for (const auto& beside : {ZDRObjectFiles::stagingPathFor(store), ZDRObjectFiles::oldPathFor(store)}) {
        fs::create_directories(beside + "/0/0");
        std::ofstream(beside + "/0/0/left.dat") << "left";
    }
    EXPECT_TRUE(storage().deleteResourcesSynchronously(std::vector<uint32_t>{kFiles}, kDomain));
    for (const auto& path : {store, ZDRObjectFiles::stagingPathFor(store), ZDRObjectFiles::oldPathFor(store)})
        EXPECT_FALSE(fs::exists(path)) << path;
}

// Mended fault: the device's own data (the basket, the lists) deleted as a whole folder between two runs went
// untold, while the deletion of a single store of it was told: the list of the stores made lived inside the folder
// and went with it. A copy of the list beside the folder tells the loss of each store at its next opening; a fresh
// installation, and a folder the engine deletes on purpose, tell none.
TEST_F(StorageFacadeTest, TheDeviceDataFolderDeletedBetweenRunsIsToldLost) {
    namespace fs = std::filesystem;
    const std::string folder = engine.config->pathConfig()->resourcesDirPathForDomain(kDomain);
    startWithABasketAndAList();
    EXPECT_TRUE(lostDeviceResources().empty());  // a fresh installation has lost nothing

    testsupport::LogCapture log;
    restartEngine();
    fs::remove_all(folder);
    EXPECT_EQ(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1)), nullptr);
    EXPECT_EQ(lostDeviceResources(), std::set<uint32_t>{kKV});
    EXPECT_TRUE(log.contains("Missing file"));
    // A store not opened in that run is told when it is, in a later one.
    restartEngine();
    EXPECT_TRUE(lostDeviceResources().empty());
    EXPECT_EQ(storage().loadInstanceSynchronously(kVariants, kDomain, facadeKey(1)), nullptr);
    EXPECT_EQ(lostDeviceResources(), std::set<uint32_t>{kVariants});
    restartEngine();
    EXPECT_EQ(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1)), nullptr);
    EXPECT_TRUE(lostDeviceResources().empty());  // once only

    // The list inside the folder made anew names the stores made in the one before.
    EXPECT_EQ(ZDRDomainRepair::madeStores(folder), (std::vector<std::string>{"1/1.dat", "4/4.dat"}));
    // Stores listed by a build that kept no copy beside the folder get one at their next opening.
    const std::string beside = ZDRDomainRepair::madeStoresBesidePath(folder);
    ASSERT_TRUE(fs::remove(beside));
    restartEngine();
    EXPECT_EQ(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1)), nullptr);
    EXPECT_EQ(ZDRDomainRepair::madeStoresBeside(folder), (std::vector<std::string>{"1/1.dat", "4/4.dat"}));
    restartEngine();
    fs::remove_all(folder);
    EXPECT_EQ(storage().loadInstanceSynchronously(kVariants, kDomain, facadeKey(1)), nullptr);
    EXPECT_EQ(lostDeviceResources(), std::set<uint32_t>{kVariants});

    // Deleted on purpose by the engine: nothing lost to tell.
    ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(1), TextRecord("im Korb")));
    EXPECT_TRUE(storage().deleteResourcesSynchronously(std::nullopt, kDomain));
    restartEngine();
    EXPECT_EQ(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1)), nullptr);
    EXPECT_EQ(storage().loadInstanceSynchronously(kVariants, kDomain, facadeKey(1)), nullptr);
    EXPECT_TRUE(lostDeviceResources().empty());
}

// Mended fault: the whole folder that holds every domain's folder and the copies of their lists (the documents
// folder) deleted between two runs lost the basket, the lists and the profile with no line in the log: both lists of
// the stores made lived inside it. A third copy kept beside that folder, outside it, tells each store lost at its
// next opening; the engine deleting the domain on purpose removes it too.
TEST_F(StorageFacadeTest, TheFolderHoldingEveryDomainDeletedBetweenRunsIsToldLost) {
    namespace fs = std::filesystem;
    const std::string base = engine.config->pathConfig()->baseForDomain(kDomain);
    startWithABasketAndAList();

    testsupport::LogCapture log;
    restartEngine();
    fs::remove_all(base);
    EXPECT_EQ(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1)), nullptr);
    EXPECT_EQ(lostDeviceResources(), std::set<uint32_t>{kKV});
    EXPECT_TRUE(log.contains("Missing file"));
    EXPECT_TRUE(log.contains("deleted with the folder " + fs::path(base).lexically_normal().string()));
    restartEngine();
    EXPECT_EQ(storage().loadInstanceSynchronously(kVariants, kDomain, facadeKey(1)), nullptr);
    EXPECT_EQ(lostDeviceResources(), std::set<uint32_t>{kVariants});
    restartEngine();
    EXPECT_EQ(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1)), nullptr);
    EXPECT_TRUE(lostDeviceResources().empty());  // once only

    // Deleted on purpose by the engine: nothing lost to tell, even with the whole folder gone afterwards.
    ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(1), TextRecord("im Korb")));
    EXPECT_TRUE(storage().deleteResourcesSynchronously(std::nullopt, kDomain));
    ASSERT_TRUE(engine.shutDown());
    fs::remove_all(base);
    ZDRDomainRepair::forgetDeviceDataLosses();
    engine.start();
    EXPECT_EQ(storage().loadInstanceSynchronously(kKV, kDomain, facadeKey(1)), nullptr);
    EXPECT_EQ(storage().loadInstanceSynchronously(kVariants, kDomain, facadeKey(1)), nullptr);
    EXPECT_TRUE(lostDeviceResources().empty());
}

// Mended fault: a start that registered no shop asked for the shop's resources in domain -1, the number the engine's
// own internal domain has, and so read and wrote the shop's records in the engine's folder. Such a request fails,
// named, and stores nothing; the engine's own records there are kept as before.
TEST_F(StorageFacadeTest, AShopResourceIsNotStoredInTheInternalDomain) {
    namespace fs = std::filesystem;
    ZDRStorage::registerSerializableClass(textClass());
    engine.start();
    constexpr uint32_t internal = ZDRStorage::kInternalDomainId;
    platform::ErrorPtr error;
    for (uint32_t resource : {kKV, kFiles}) {
        SCOPED_TRACE(resource);
        EXPECT_FALSE(storage().storeInstanceSynchronously(resource, internal, facadeKey(1), TextRecord("x"), std::nullopt, &error));
        ASSERT_TRUE(error);
        EXPECT_NE(error->message().find("No shop is registered"), std::string::npos) << error->message();
        error.reset();
        EXPECT_EQ(storage().loadInstanceSynchronously(resource, internal, facadeKey(1), &error), nullptr);
        ASSERT_TRUE(error);
        EXPECT_NE(error->message().find("No shop is registered"), std::string::npos) << error->message();
        EXPECT_FALSE(fs::exists(engine.storeDir(resource, internal)));
    }
    storage().loadInstance(kKV, internal, facadeKey(1), recorder, nullptr);
    ASSERT_TRUE(recorder->waitFor(1));
    EXPECT_EQ(recorder->events()[0].kind, "loadFailed");
    // The engine's own records there are kept as before.
    ASSERT_TRUE(storage().storeSerializable("greeting", TextRecord("hi"), std::nullopt, nullptr, "TextRecord"));
    EXPECT_EQ(textOf(storage().loadSerializable("greeting")), "hi");
}

TEST_F(StorageFacadeTest, NamedObjects) {
    ZDRStorage::registerSerializableClass(textClass());
    engine.start();
    ASSERT_TRUE(storage().storeSerializable("greeting", TextRecord("hi"), std::nullopt, nullptr, "TextRecord"));
    auto object = storage().loadSerializable("greeting");
    EXPECT_EQ(textOf(object), "hi");
    EXPECT_EQ(engine.config->pathConfig()->baseForDomain(ZDRStorage::kInternalDomainId),
              platform::Directories::directory(9));

    ASSERT_TRUE(storage().storeSerializable("stranger", TextRecord("?"), std::nullopt, nullptr, "NoSuchClass"));
    EXPECT_EQ(storage().loadSerializable("stranger"), nullptr);
    EXPECT_TRUE(storage().deleteSerializable("greeting"));
    EXPECT_EQ(storage().loadSerializable("greeting"), nullptr);

    EXPECT_EQ(ZDRStorage::storedClassName("NSCFString"), "NSString");
    EXPECT_EQ(ZDRStorage::storedClassName("NSConcreteData"), "NSData");
    EXPECT_EQ(ZDRStorage::storedClassName("RUser"), "RUser");
}

TEST_F(StorageFacadeTest, StaleStateWhenOlderThanTheRefreshAge) {
    auto aging = makeResource(12);
    aging->setRefreshAge(60);
    engine.config->registerResource(aging);
    engine.start();
    ASSERT_TRUE(storage().storeInstanceSynchronously(12, kDomain, facadeKey(1), TextRecord("x")));
    EXPECT_EQ(storage().loadInstanceStateSynchronously(12, kDomain, facadeKey(1)).availability, 0);
    engine.clock->advanceSeconds(3600);
    EXPECT_EQ(storage().loadInstanceStateSynchronously(12, kDomain, facadeKey(1)).availability, 2);
}

// Shutting down with a fetch running, loads queued and a caller blocked in a synchronous load: everything
// ends in bounded time and the blocked caller gets an error.
TEST_F(StorageFacadeTest, OrderlyShutdownWithWorkInFlight) {
    ResourceServer server;
    server.set("/res/R13/0/5/1", {200, "image/png", recordBytes("late"), "g"});
    auto remote = makeResource(13);
    remote->setURL(server.base() + "/res/%@/%u/%u/%@");
    engine.config->registerResource(remote);
    engine.start();
    storage().loadInstance(13, kDomain, facadeKey(1), recorder, nullptr);
    ASSERT_TRUE(server.waitForWaiting(1));

    std::atomic<bool> returned{false};
    platform::ErrorPtr blockedError;
    std::thread blocked([&, storage = engine.storage] {
        storage->loadInstanceSynchronously(13, kDomain, facadeKey(1), &blockedError);
        returned = true;
    });
    for (int i = 0; i < 200; ++i) storage().loadInstance(kKV, kDomain, facadeKey(uint32_t(i)), recorder, nullptr);

    EXPECT_TRUE(engine.shutDown(true));
    blocked.join();
    EXPECT_TRUE(returned);
    ASSERT_TRUE(blockedError);
    EXPECT_EQ(blockedError->code(), kZDRStorageErrorFailure);
}

std::multiset<std::string> threadNames() {
    std::multiset<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.insert(name);
    }
    return names;
}

TEST_F(StorageFacadeTest, CreatingTheStorageStartsEveryStoreThreadAndReleasingItStopsThem) {
    const std::vector<std::string> storeThreads = {"StoreMain",   "StoreKV",        "StoreMeta",      "StoreFile_0",
                                                   "StoreFile_1", "StoreHTTPFetch", "http_fetch_conn"};
    auto before = threadNames();
    engine.start();
    // Each thread names itself when it starts. The connection thread of an earlier test's fetch store is not
    // joined and may end meanwhile, so for that one only its being there counts.
    for (const auto& name : storeThreads) {
        const bool unjoined = name == "http_fetch_conn";
        EXPECT_TRUE(eventually([&] {
            return unjoined ? threadNames().count(name) >= 1 : threadNames().count(name) == before.count(name) + 1;
        })) << name;
    }

    ASSERT_TRUE(storage().storeInstanceSynchronously(kKV, kDomain, facadeKey(1), TextRecord("x")));
    std::weak_ptr<ZDRStore> store = storage().store();
    EXPECT_TRUE(engine.shutDown());
    EXPECT_TRUE(store.expired());
    auto after = threadNames();
    for (const auto& name : storeThreads) {
        if (name == "http_fetch_conn") continue;  // a run-loop thread that is not joined
        EXPECT_EQ(after.count(name), before.count(name)) << name;  // joined
    }
}

TEST_F(StorageFacadeTest, TransactionCommitStopsAtTheFirstFailure) {
    for (uint32_t id : {21u, 22u, 23u}) engine.config->registerResource(makeResource(id));
    engine.config->registerDomain(std::make_shared<ZDRDomain>(kDomain, std::vector<uint32_t>{21, 22, 23}));
    engine.start();
    storage().transactionBeginSynchronously(std::vector<uint32_t>{21, 23}, kDomain);

    platform::ErrorPtr error;
    EXPECT_FALSE(storage().transactionCommitSynchronously(std::nullopt, kDomain, &error));  // 22 has none open
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kZDRStorageErrorFailure);
    // 23 was not committed: its transaction is still open (a commit without one fails, as for 22).
    EXPECT_TRUE(storage().transactionCommitSynchronously(std::vector<uint32_t>{23}, kDomain));
    EXPECT_FALSE(storage().transactionCommitSynchronously(std::vector<uint32_t>{21}, kDomain));
}

}  // namespace
