/*
 * Checks the resource table from three sides: what the configuration object answers, what it
 * registers in a resource manager, and where the results of each kind are delivered. The
 * configuration is obtained by class name through the shared registry, then either asked directly
 * or told to fill a fresh manager, whose resources are read back and compared with expected rows.
 * One test recomputes the access string with the openssl command line tool, so that the expected
 * value does not come from the code under test. The last part works on the static table alone and
 * compares deliverers by address.
 */
#include <gtest/gtest.h>

#include <set>

#include "ModelTestSupport.h"
#include "engine/ZDRResourceManager.h"
#include "model/ResourceAccessConfigImpl.h"
#include "model/ResourceIds.h"
#include "platform/ClassRegistry.h"
#include "support/Shell.h"

using namespace modeltest;

namespace {

// The 32 bytes of an access string (each byte one ISO 8859-1 character, written as UTF-8).
std::string latin1Bytes(const std::string& utf8) {
    // A code point from U+0080 to U+00FF takes two UTF-8 bytes, and the lead byte carries its top
    // two bits. For é the bytes are C3 A9: (C3 & 03) << 6 gives C0, A9 & 3F gives 29, and together
    // they make E9. The input must hold no character above U+00FF, because the mask would drop its
    // higher bits.
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = uint8_t(utf8[i]);
        if (c < 0x80) out += char(c);
        else out += char(((c & 0x03) << 6) | (uint8_t(utf8[++i]) & 0x3F));
    }
    return out;
}

// Gives two lower-case digits per byte, so 32 bytes become 64 characters, the form openssl prints.
// The loop variable is unsigned because a negative char would index outside the digits.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// The cast yields null when the lookup finds nothing or finds an object of another class. The
// first test asserts on this; the others rely on the standard class being registered.
std::shared_ptr<ResourceAccessConfigImpl> config() {
    return std::dynamic_pointer_cast<ResourceAccessConfigImpl>(makeResourceAccessConfig());
}

TEST(ResourceTableTest, TheConfigurationIsFoundByNameAndAnswersTheConstants) {
    ModelEnvironment env;
    auto c = config();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->syncProtocolVersion(), 20u);
    EXPECT_FALSE(c->isBidiSynchronized());
    EXPECT_EQ(c->tenantId(), 0u);
    EXPECT_EQ(c->configurationDomainId(), 0u);
    EXPECT_EQ(c->localDomainId(), 4711u);
    EXPECT_FALSE(c->userSyncResourceIds());  // none, not an empty list
    // Vectors compare element by element, so the order of the ids is checked here as well as their
    // presence.
    EXPECT_EQ(c->sharedSyncResourceIds(), (std::vector<uint32_t>{27, 18, 7, 34}));
    // The standard order first, then the catalogue resources later screens load.
    EXPECT_EQ(c->privateSyncResourceIds(), (std::vector<uint32_t>{0, 1, 2, 3, 29, 4, 13, 5, 30, 28, 8, 14}));
    EXPECT_EQ(c->localResourceIds(), (std::vector<uint32_t>{26, 20, 33, 21, 22, 23, 24, 10, 11, 35}));
    EXPECT_EQ(c->migrationAccessStringForResourceId(20), "qmwz");
    EXPECT_FALSE(c->migrationAccessStringForResourceId(24));
    EXPECT_FALSE(c->accessStringForResourceId(1));
    EXPECT_EQ(c->accessStringForResourceId(24), c->accessString());  // payment methods are encrypted

    // A customer class registered under the name replaces the table.
    platform::ClassRegistry::shared().unregisterClass("ResourceAccessConfigImpl");
    EXPECT_FALSE(makeResourceAccessConfig());
    // Puts back the entry just removed from the shared registry, after which the lookup by name
    // succeeds again.
    registerModelClasses();
    EXPECT_TRUE(makeResourceAccessConfig());
}

TEST(ResourceTableTest, EveryRowIsRegisteredAsTheTableSays) {
    ModelEnvironment env;
    ZDRResourceManager::Parts parts;
    parts.pathConfig = std::make_shared<ZDRCorePathConfig>(env.path());
    ZDRResourceManager rm(0, 20, "http://127.0.0.1:1/sync?", nullptr, parts);
    // The placeholders are filled in the order name, tenant, domain, instance; the bulk template
    // has no instance. The filled name and tenant are checked in the loop below.
    config()->configureResourceManager(rm, "http://h/r?resourceName=%@&tenantId=%u&domainId=%u&instanceId=%@",
                                       "http://h/r?resourceName=%@&tenantId=%u&domainId=%u");
    // The list below compares 27 resources field by field; ids 15, 16 and 25 are looked at
    // separately after the loop.
    EXPECT_EQ(ResourceAccessConfigImpl::table().size(), 30u);  // 23 standard rows and 7 added

    struct Row {
        uint32_t id;
        const char* name;
        const char* keyClass;
        int32_t storeType;
        // Zero means that the store must have no size limits at all, not a limit of zero.
        uint32_t maxElements;
        // Strategy ids for the first sync and for later ones.
        uint32_t init, update;
        bool url, bulk;
    };
    // One-letter names keep a row on one line. ARTICLE with F, D is thus expected to load in full
    // first and by difference afterwards, while STOCK with F, N takes no part in later syncs.
    const uint32_t N = ZDRResourceSyncStrategy::kNoSync, F = ZDRResourceSyncStrategy::kFull,
                   D = ZDRResourceSyncStrategy::kDiff, C = ZDRResourceSyncStrategy::kClear,
                   I = ZDRResourceSyncStrategy::kIncrDel;
    const Row rows[] = {
        {34, "SHOPCONFIGURATIONS", "ZDRIdent32", 1, 0, F, F, true, false},
        {0, "SHOP", "ZDRIdent32", 1, 0, F, F, false, false},
        {1, "ARTICLE", "ZDRIdent32", 1, 0, F, D, false, false},
        {2, "PRICE", "ZDRIdent32", 1, 0, F, D, false, false},
        {3, "STOCK", "ZDRIdent32", 1, 0, F, N, true, true},
        {29, "SUPPLIERDEPARTMENT", "ZDRIdent32", 1, 0, F, D, false, false},
        {4, "DEPARTMENT", "ZDRIdent32", 1, 0, F, D, false, false},
        {13, "PACKAGING", "ZDRIdent32", 1, 0, F, D, false, false},
        {5, "ARTICLEDETAIL", "ZDRIdent32", 0, 0, C, I, true, false},
        {18, "ICON", "ZDRIdent32WithArgs", 1, 10000, C, I, true, false},
        {7, "IMAGE", "ZDRIdent32WithArgs", 1, 1000, C, I, true, false},
        {27, "DOCUMENT", "ZDRIdent32WithArgs", 0, 10000, C, I, true, false},
        {30, "INFORMATION", "ZDRIdent32", 1, 0, F, F, false, false},
        {26, "DOCUMENT_INFO", "ZDRIdent32", 1, 0, N, N, false, false},
        {28, "SUPPLIER", "ZDRIdent32", 1, 0, F, D, false, false},
        {20, "USER", "ZDRIdent32", 1, 0, N, N, false, false},
        {33, "BASKETPOSITION", "ZDRIdentByteArray", 1, 0, N, N, false, false},
        {21, "SHOPPINGLIST", "ZDRIdentByteArray", 1, 0, N, N, false, false},
        {22, "ORDER", "ZDRIdentByteArray", 1, 0, N, N, false, false},
        {23, "ADDRESS", "ZDRIdentByteArray", 1, 0, N, N, false, false},
        {24, "PAYMENTMETHOD", "ZDRIdentByteArray", 1, 0, N, N, false, false},
        {10, "STRING", "ZDRIdent", 1, 0, N, N, false, false},
        {11, "DATA", "ZDRIdent", 1, 0, N, N, false, false},
        {8, "DEPARTMENTDETAIL", "ZDRIdent32", 1, 0, F, D, false, false},
        {14, "PHYSICALSTORE", "ZDRIdent32", 1, 0, F, F, false, false},
        {17, "LONGTAIL", "ZDRIdent32", 1, 0, N, N, true, true},
        {35, "FAVORITEARTICLE", "ZDRIdentByteArray", 1, 0, N, N, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto r = rm.resourceForId(row.id);
        // A fatal check, because the lines after it dereference the resource.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->name(), row.name);
        // Both sides are C strings, so the text has to be compared and not the pointers.
        EXPECT_STREQ(r->keyClazz().name, row.keyClass);
        ASSERT_TRUE(r->storageDescriptor());
        EXPECT_EQ(r->storageDescriptor()->storageType(), row.storeType);
        // The store carries the same number as its resource.
        EXPECT_EQ(r->storageDescriptor()->storeId(), row.id);
        if (row.maxElements) {
            ASSERT_TRUE(r->storageDescriptor()->sizeLimits());
            EXPECT_EQ(r->storageDescriptor()->sizeLimits()->at(0).maxElements(), row.maxElements);
        } else {
            EXPECT_FALSE(r->storageDescriptor()->hasSizeLimits());
        }
        EXPECT_EQ(r->initSyncStrategy()->id(), row.init);
        EXPECT_EQ(r->updateSyncStrategy()->id(), row.update);
        EXPECT_EQ(bool(r->url()), row.url);
        EXPECT_EQ(bool(r->bulkURL()), row.bulk);
        if (row.url) {
            // The ampersand after the name ends the match there, so a URL for DOCUMENT_INFO would
            // not pass as one for DOCUMENT.
            EXPECT_NE(r->url()->find(std::string("resourceName=") + row.name + "&tenantId=0&"), std::string::npos);
        }
    }
    // The rows' further settings.
    EXPECT_EQ(rm.resourceForId(3)->refreshAge(), 25200u);
    EXPECT_TRUE(rm.resourceForId(1)->searchIndexerClazz());
    EXPECT_TRUE(rm.resourceForId(4)->searchIndexerClazz());
    EXPECT_TRUE(rm.resourceForId(29)->searchIndexerClazz());
    // Compares the resource objects themselves: the fallback has to be the one registered in this
    // same manager.
    EXPECT_EQ(rm.resourceForId(4)->fallbackResource(), rm.resourceForId(29));
    EXPECT_EQ(rm.resourceForId(4)->resourceFallbackMode(), 0);
    EXPECT_EQ(rm.resourceForId(18)->defaultVariant(), "x=50&y=50");
    EXPECT_TRUE(rm.resourceForId(27)->isProgressReportEnabled());
    EXPECT_EQ(rm.resourceForId(20)->cryptKey(), config()->accessString());
    EXPECT_FALSE(rm.resourceForId(24)->cryptKey());  // encrypted per request, see the local data tests
    EXPECT_TRUE(rm.resourceForId(15)->isExternal());
    EXPECT_TRUE(rm.resourceForId(16)->isExternal());
    EXPECT_FALSE(rm.resourceForId(25)->storageDescriptor());  // fetched, never stored
    // The configurator's kinds are not registered: nothing syncs or stores them.
    EXPECT_FALSE(rm.resourceForId(31));
    EXPECT_FALSE(rm.resourceForId(32));
    // Only the pictures' key-value stores map little of their files (icons and images).
    for (const auto& row : rows) {
        // The comparison works both ways: ids 18 and 7 must be large, and a further row turning
        // large fails too, even DOCUMENT, which also has an element limit.
        bool large = rm.resourceForId(row.id)->storageDescriptor()->recordSize() == ZDRStorageDescriptor::RecordSize::Large;
        EXPECT_EQ(large, row.id == 18 || row.id == 7) << row.name;
    }
    rm.shutdown();
}

TEST(ResourceTableTest, InformationIsUpdatedByDifferenceOnceTheFirstSyncHasCompleted) {
    ModelEnvironment env;
    // The pass without the flag has to come first. Both passes share one environment and nothing
    // clears the flag between them, so in the reverse order the unmigrated case would still see
    // it.
    for (bool migrated : {false, true}) {
        SCOPED_TRACE(migrated);
        auto defaults = platform::UserDefaults::standard();
        // The value is arbitrary text, since the presence of the entry is what counts and not its
        // content.
        if (migrated) defaults->setObject(platform::Value("anything"), "migrationFromOrvo2.0IsCompleted");
        ZDRResourceManager::Parts parts;
        parts.pathConfig = std::make_shared<ZDRCorePathConfig>(env.path());
        ZDRResourceManager rm(0, 20, "http://127.0.0.1:1/sync?", nullptr, parts);
        config()->configureResourceManager(rm, "u%@%u%u%@", "b%@%u%u");
        EXPECT_EQ(rm.resourceForId(30)->initSyncStrategy()->id(), ZDRResourceSyncStrategy::kFull);
        EXPECT_EQ(rm.resourceForId(30)->updateSyncStrategy()->id(),
                  migrated ? ZDRResourceSyncStrategy::kDiff : ZDRResourceSyncStrategy::kFull);
        // The next pass opens a manager on the same directory, so this one is shut down first.
        rm.shutdown();
    }
}

TEST(ResourceTableTest, TheAccessStringIsTheHmacOfTheSeedDigestKeyedWithTheInstallationId) {
    if (!testsupport::haveTool("openssl")) GTEST_SKIP() << "openssl not installed";
    ModelEnvironment env;
    auto c = config();
    std::string key = c->accessString();
    EXPECT_EQ(key, c->accessString());  // stable within an installation
    std::string bytes = latin1Bytes(key);
    // 32 bytes is the length of a SHA-256 digest. The string itself can be longer, as characters
    // from U+0080 up take two bytes in it.
    ASSERT_EQ(bytes.size(), 32u);

    std::string userId = ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt);
    std::string seed = ResourceAccessSettings::current().accessStringSeed;
    ASSERT_EQ(seed.size(), 28u);
    int status = 0;
    // printf '%s' adds no newline, which would change the digest. The first openssl passes on the
    // raw 20 bytes of the SHA-1, not their hex form, and the second keys its HMAC with the user id
    // as text. With -r the digest comes first on the line, so its 64 hex digits can be cut off the
    // front. Seed and id stand in single quotes and must not contain one.
    std::string out = testsupport::run("printf '%s' '" + seed + "' | openssl dgst -sha1 -binary | openssl dgst -sha256 -hmac '" +
                                           userId + "' -r",
                                       &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out.substr(0, 64), hex(bytes));

    // Another installation (another user id) has another key; another seed too.
    platform::KeyChain::resetStandard();
    ZDRUserIdUtil::resetCache();
    ZDRUserIdUtil::storeUserId("0123456789abcdef0123456789abcdef", std::nullopt);
    // Drops the cached id once more, so that the next access string is built from the id just
    // stored.
    ZDRUserIdUtil::resetCache();
    EXPECT_NE(c->accessString(), key);
    // Taken with the new user id and the old seed, so the last comparison differs in the seed
    // alone.
    std::string other = c->accessString();
    ResourceAccessSettings settings;
    settings.accessStringSeed = "another seed of twenty-eight";
    ResourceAccessSettings::set(settings);
    EXPECT_NE(c->accessString(), other);
}

}  // namespace

// A row cannot be made without saying where its kind's asynchronous results go: forgetting it does not compile
// (the router's switches it replaced compiled and dropped the results of a forgotten kind).
template <class... A>
concept MakesARow = requires(A... a) { ResourceAccessConfigImpl::row(a...); };
// The accepted call proves that the other five arguments fit. Without it the refusal below could
// come from a wrong argument type instead of the missing deliverer.
static_assert(MakesARow<uint32_t, const char*, const ZDRIdentClass&, int32_t, const char*, ResourceDeliverer>);
static_assert(!MakesARow<uint32_t, const char*, const ZDRIdentClass&, int32_t, const char*>);

TEST(ResourceTableTest, EveryRowSaysWhereItsResultsGo) {
    // The kinds read synchronously only; a new one joins this list on purpose, or its row names its receiver.
    const std::set<uint32_t> readSynchronously = {
        kResourceShop,          kResourceInformation, kResourceUser,   kResourceBasketPosition,
        kResourceShoppingList,  kResourceOrder,       kResourceAddress, kResourcePaymentMethod,
        kResourceString,        kResourceData,        kResourceTiledImage, kResourceFavoriteArticle};
    for (const auto& row : ResourceAccessConfigImpl::table()) {
        SCOPED_TRACE(row.name);
        // Compares addresses: the lookup has to return the deliverer inside the table row, not a
        // copy of it.
        EXPECT_EQ(ResourceAccessConfigImpl::delivererFor(row.id), &row.deliverer);
        // Fails in both directions, for a listed kind that gains a receiver and for an unlisted
        // one that has none.
        EXPECT_EQ(row.deliverer.deliversSomething(), !readSynchronously.contains(row.id));
        // Whatever can be delivered can also fail.
        EXPECT_EQ(bool(row.deliverer.loaded), bool(row.deliverer.failed));
        EXPECT_EQ(bool(row.deliverer.all), bool(row.deliverer.allFailed));
    }
    // The configurator's kinds have receivers but no registered resource.
    for (const auto& kind : ResourceAccessConfigImpl::unregisteredKinds()) {
        SCOPED_TRACE(kind.name);
        EXPECT_TRUE(kind.deliverer.deliversSomething());
        // The lookup covers this second list too, although the manager knows no resource for these
        // kinds.
        EXPECT_EQ(ResourceAccessConfigImpl::delivererFor(kind.id), &kind.deliverer);
    }
    // The second numbering of articles, prices and stock goes where the first does; an id without a row nowhere.
    EXPECT_EQ(ResourceAccessConfigImpl::delivererFor(kResourceArticleAlt),
              ResourceAccessConfigImpl::delivererFor(kResourceArticle));
    EXPECT_EQ(ResourceAccessConfigImpl::delivererFor(kResourceStockAlt),
              ResourceAccessConfigImpl::delivererFor(kResourceStock));
    // An unknown id gives null, so a caller has to test the result before using it.
    EXPECT_EQ(ResourceAccessConfigImpl::delivererFor(9999), nullptr);
}
