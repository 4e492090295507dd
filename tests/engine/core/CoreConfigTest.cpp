/*
 * Exercises the registry of domains and resources, the path configuration behind it and a domain's
 * limit on synced variants. Domains are registered, then lookups by id and path queries must agree
 * with them, while refused registrations throw and leave no entry. Domain registration also feeds
 * the path configuration, so a domain's directory shows up in the paths. One test runs lookups on
 * several threads while a domain comes and goes.
 */
#include "engine/core/ZDRCoreConfig.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "CoreTestSupport.h"
#include "platform/Exception.h"

using namespace coretest;

namespace {
// Zero and the empty string mean not given: the setter is skipped and the path configuration's
// default directory applies.
std::shared_ptr<ZDRDomain> domain(uint32_t id, uint32_t directory = 0, std::string path = {}) {
    auto d = std::make_shared<ZDRDomain>(id, std::vector<uint32_t>{1, 2, 3});
    if (directory) d->setDataDirectory(directory);
    if (!path.empty()) d->setDataDirectoryPath(path);
    return d;
}
}  // namespace

TEST(CoreConfig, DomainsGetTheirDirectories) {
    TempDataDirectory home;
    ZDRCoreConfig config(0, 20, "http://sync", nullptr);
    auto& paths = *config.pathConfig();
    std::string documents = platform::Directories::documentsDirectory();
    std::string caches = platform::Directories::cachesDirectory();
    EXPECT_EQ(paths.defaultDirectoryPath(), caches);

    config.registerDomain(domain(4, 9));
    config.registerDomain(domain(5, 13));
    config.registerDomain(domain(6, 0, "/explicit/dir"));
    config.registerDomain(domain(7));
    // The internal domain is not registered here, so its directory is given to the path
    // configuration directly.
    paths.setDirectory(9, ZDRDomain::kInternalDomainId);

    // The double slash is part of the expected text: resource paths are the base plus
    // "//resources", while index and sync paths use a single slash. An id of UINT32_MAX is printed
    // as -1.
    struct Case {
        std::string actual, expected;
    } cases[] = {
        {paths.indexPathForDomain(4, 5), documents + "/idx/4/5.idx"},
        {paths.tempIndexPathForDomain(4, 5), documents + "/idx/4/5.idx.tmp"},
        {paths.syncStatePathForDomain(4), documents + "/sync/4/state"},
        {paths.resourcesDirPathForDomain(5), caches + "//resources/5"},
        {paths.storeDirPathForDomain(6, 2), "/explicit/dir//resources/6/2"},
        {paths.storeDirPathForDomain(7, 1), caches + "//resources/7/1"},  // default directory
        {paths.storeDirPathForDomain(ZDRDomain::kInternalDomainId, UINT32_MAX), documents + "//resources/-1/-1"},
        {paths.storeFilePathForDomain(5, 1, "kv.tch"), caches + "//resources/5/1/kv.tch"},
        {paths.storeFilePathForDomainWithFormat(5, 1, "/kv.tch"), caches + "//resources/5/1/kv.tch"},
        {paths.resourcesFilePathForDomain(5, "meta.dat"), caches + "//resources/5/meta.dat"},
        {paths.resourcesFilePathForDomainWithFormat(5, "meta_3.dat"), caches + "//resources/5/meta_3.dat"},
        {paths.resourcesDirPathInDirectory(9), documents + "//resources/"},
        {paths.resourcesTempDirPathForDomain(5), platform::Directories::temporaryDirectory() + "//resources/5"},
        {paths.pathForDomain(6, "a/b"), "/explicit/dir/a/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);

    // Directory 42 is unknown. Registering a domain that carries it throws as well, and domain 8
    // must not be visible to lookups afterwards.
    EXPECT_THROW(paths.setDirectory(42, 8), platform::Exception);
    EXPECT_THROW(config.registerDomain(domain(8, 42)), platform::Exception);
    EXPECT_EQ(config.domainForId(8), nullptr);
}

TEST(CoreConfig, DoubleRegistrationIsAProgrammingError) {
    ZDRCoreConfig config(0, 20, "http://sync", nullptr, std::make_shared<ZDRCorePathConfig>("/base"));
    config.registerDomain(domain(4));
    try {
        config.registerDomain(domain(4));
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), "Double domain");
        EXPECT_EQ(e.reason(), "Double domain id: 4");
    }
    auto internal = std::make_shared<ZDRResource>(UINT32_MAX, "___internal___", ZDRIdent::keyClass(),
                                                  std::make_shared<ZDRStorageDescriptor>(0, UINT32_MAX), ZDRValueClass::data());
    config.registerResource(internal);
    try {
        // Has no storage descriptor, so the refusal comes from the repeated id and not from a
        // shared store.
        config.registerResource(std::make_shared<ZDRResource>(UINT32_MAX, "again", ZDRIdent::keyClass(), nullptr,
                                                              ZDRValueClass::data()));
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), "Double resource");
        EXPECT_EQ(e.reason(), "Double resource id: -1");
    }
    EXPECT_EQ(config.resourceForId(UINT32_MAX), internal);
    EXPECT_EQ(config.resourceForId(1), nullptr);

    // Two resources in one store (same storage type and store id) are refused when the table is built, so the
    // stores never meet records they cannot tell apart, after a restart neither.
    auto resource = [](uint32_t id, uint32_t type, uint32_t store) {
        return std::make_shared<ZDRResource>(id, "r" + std::to_string(id), ZDRIdent::keyClass(),
                                             std::make_shared<ZDRStorageDescriptor>(type, store), ZDRValueClass::data());
    };
    config.registerResource(resource(1, 1, 7));
    config.registerResource(resource(2, 0, 7));  // another storage type
    config.registerResource(resource(3, 1, 8));
    try {
        // Repeats storage type 1 and store 7 of resource 1. Resource 2 shared just the store
        // number and resource 3 just the type, so both were accepted.
        config.registerResource(resource(4, 1, 7));
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), "Double store");
        EXPECT_EQ(e.reason(), "Resources 1 and 4 share store 7");
    }
    EXPECT_EQ(config.resourceForId(4), nullptr);
}

TEST(CoreConfig, UnregisteringKeepsDomainsAliveForTheirReaders) {
    ZDRCoreConfig config(0, 20, "http://sync", nullptr, std::make_shared<ZDRCorePathConfig>("/base"));
    config.registerDomain(domain(9, 0, "/shop9"));
    config.registerDomain(domain(2));
    EXPECT_EQ(config.domainIds(), (std::vector<uint32_t>{2, 9}));

    // Both are taken before the domain leaves: the pointer must keep the domain usable, and the
    // snapshot must still count two entries.
    auto held = config.domainForId(9);
    auto snapshot = config.domainsById();
    config.unregisterDomain(9);
    config.unregisterDomain(12345);  // unknown: nothing
    EXPECT_EQ(config.domainForId(9), nullptr);
    EXPECT_EQ(config.domainIds(), std::vector<uint32_t>{2});
    EXPECT_EQ(held->resourceIds(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(snapshot->size(), 2u);  // a snapshot does not change
    EXPECT_EQ(config.pathConfig()->baseForDomain(9), "/shop9");  // the directory stays known
    config.registerDomain(domain(9));  // may come back
}

TEST(CoreConfig, LookupsRaceWithShopSwitches) {
    ZDRCoreConfig config(0, 20, "http://sync", nullptr, std::make_shared<ZDRCorePathConfig>("/base"));
    config.registerDomain(domain(1));
    std::atomic<bool> stop{false};
    std::atomic<long> seen{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                // The pointer in d holds the domain through the read, even when the main thread
                // unregisters it in between.
                if (auto d = config.domainForId(2)) seen += long(d->resourceIds().size());
                auto snapshot = config.domainsById();
                // The local snapshot owns the map being walked. Domain 1 stays registered
                // throughout, so a pass adds at least one to seen.
                for (auto& [id, d] : *snapshot) seen += long(d->id() > 0);
                seen += long(config.pathConfig()->storeDirPathForDomain(2, 1).size() > 0);
            }
        });
    // The readers are at work before the switches start (the sanitizer builds watch the overlap).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // Kept for a check after the joins: leaving the test early would destroy joinable threads,
    // which terminates the process.
    bool readersRan = seen.load() > 0;
    for (int round = 0; round < 2000; ++round) {
        // A new path in each round changes the directory table too, so the readers' path lookups
        // meet writes as well.
        config.registerDomain(domain(2, 0, "/shop" + std::to_string(round)));
        config.unregisterDomain(2);
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_TRUE(readersRan);
    EXPECT_EQ(config.domainIds(), std::vector<uint32_t>{1});
}

TEST(Domain, AtMost255SyncedVariantsPerResource) {
    ZDRDomain d(3, {7});
    d.setSyncedVariants(std::vector<std::string>(255, "v"), 7);
    EXPECT_EQ(d.syncedVariants(7)->size(), 255u);
    try {
        // One over the limit is refused as a whole rather than cut to 255, so the earlier list
        // remains.
        d.setSyncedVariants(std::vector<std::string>(256, "w"), 7);
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), "ZDRDomain");
        EXPECT_EQ(e.reason(), "Too many variants synced: 256");
    }
    EXPECT_EQ(d.syncedVariants(7)->front(), "v");  // nothing stored
    EXPECT_EQ(d.syncedVariants(8), nullptr);
    // No sync domain was set, so the domain's own id is used.
    EXPECT_EQ(d.syncDomainId(), 3u);
}
