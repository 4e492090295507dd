/*
 * Checks a resource's defaults, sync strategies, URL templates and fallback keys, along with
 * storage size limits and the bytes a sync strategy writes. The URL test needs a core
 * configuration, because templates are filled in during registration and not when they are set.
 * The fallback test changes one resource step by step, so the order of its checks matters.
 */
#include "engine/core/ZDRResource.h"
#include <gtest/gtest.h>
#include "CoreTestSupport.h"
#include "engine/core/ZDRCoreConfig.h"
#include "platform/Exception.h"

using namespace coretest;

namespace {
// The key class supports variants, which the fallback test depends on. The store number is fixed
// at 1, so two of these cannot be registered in one configuration, whatever their ids.
std::shared_ptr<ZDRResource> resource(uint32_t id, const std::string& name = "prices") {
    return std::make_shared<ZDRResource>(id, name, ZDRIdent32WithArgs::keyClass(),
                                         std::make_shared<ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeKeyValue, 1),
                                         ZDRValueClass::data());
}

// Joins name and reason with a bar so that both are compared at once. Exceptions of other types
// pass through.
std::string exceptionText(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::Exception& e) {
        return e.name() + "|" + e.reason();
    }
    return "no exception";
}
}  // namespace

TEST(Resource, DefaultsAfterCreation) {
    auto r = resource(3);
    EXPECT_EQ(r->defaultVariant(), "");
    EXPECT_EQ(r->initSyncStrategy(), ZDRResourceSyncStrategy::noSync());
    EXPECT_EQ(r->updateSyncStrategy(), ZDRResourceSyncStrategy::noSync());
    EXPECT_FALSE(r->hasLargeObjects());
    EXPECT_TRUE(r->hasVariants());
    EXPECT_FALSE(r->url());
    // The value class makes this a large object resource, and the plain key class is why it has no
    // variants. A null storage descriptor is accepted, a null value class is not.
    auto large = std::make_shared<ZDRResource>(4, "docs", ZDRIdent::keyClass(), nullptr,
                                               std::make_shared<ZDRValueClass>("ZDRRLargeObjectRef", nullptr));
    EXPECT_TRUE(large->hasLargeObjects());
    EXPECT_FALSE(large->hasVariants());
    EXPECT_THROW(ZDRResource(5, "x", ZDRIdent::keyClass(), nullptr, nullptr), platform::Exception);
}

TEST(Resource, SyncStrategiesMustNotBeNil) {
    auto r = resource(3);
    auto full = ZDRResourceSyncStrategy::full();
    // Both arguments must be checked before either is stored, or the resource would keep a new
    // initial strategy beside the old update strategy.
    EXPECT_EQ(exceptionText([&] { r->setInitSyncStrategy(full, nullptr); }), "ZDRResource|Sync strategies MUST NOT be nil");
    EXPECT_EQ(r->initSyncStrategy(), ZDRResourceSyncStrategy::noSync());  // unchanged
    r->setInitSyncStrategy(full, ZDRResourceSyncStrategyIncrDel::strategyWithMaxDeletes(5000));
    EXPECT_EQ(r->initSyncStrategy()->id(), 2u);
    EXPECT_EQ(r->updateSyncStrategy()->id(), 4u);
}

TEST(Resource, RegistrationFillsInTheUrlTemplates) {
    // Registration puts the resource name in the first %@ and the configuration's number 7 in the
    // first %u, in whichever order they stand. Later placeholders are kept, so /%@/%@/%u/%u
    // becomes /prices/%@/7/%u.
    struct Case {
        const char* load;
        const char* bulk;
        bool external;
        const char* loadAfter;  // or the exception text
        const char* bulkAfter;
    } cases[] = {
        {"http://h/%@/t%u/img", nullptr, false, "http://h/prices/t7/img", nullptr},
        {"http://h/%@/%@/%u/%u", "http://h/bulk/%u/%@", false, "http://h/prices/%@/7/%u", "http://h/bulk/7/prices"},
        {"http://h/%@/%u", "http://b/%@/%u", true, "http://h/%@/%u", "http://b/prices/7"},  // external: load as given
        {"http://h/%u", nullptr, false, "ZDRResource|No %@ placeholder in load URL.", nullptr},
        {"http://h/%@", nullptr, false, "ZDRResource|No %u placeholder in load URL.", nullptr},
        {"http://h/%@/%u", "http://b/x", false, "ZDRResource|No %@ placeholder in load URL.", nullptr},
    };
    uint32_t id = 100;
    for (const auto& c : cases) {
        // Each case needs a fresh configuration, because these resources all use store 1 and a
        // second one would be refused.
        ZDRCoreConfig config(7, 20, "http://sync", nullptr, std::make_shared<ZDRCorePathConfig>("/base"));
        auto r = resource(++id);
        r->setURL(c.load);
        r->setAcceptedContentTypes({"image/png"});
        if (c.bulk) r->setBulkURL(c.bulk);
        if (c.external) r->setIsExternalResource();
        std::string error = exceptionText([&] { config.registerResource(r); });
        if (std::string(c.loadAfter).starts_with("ZDRResource|")) {
            EXPECT_EQ(error, c.loadAfter);
            EXPECT_EQ(config.resourceForId(id), nullptr);
            // In the last case the load URL is fine and the bulk URL is not, so both have to be
            // checked before either is rewritten.
            EXPECT_EQ(*r->url(), c.load);  // untouched
            continue;
        }
        EXPECT_EQ(error, "no exception");
        EXPECT_EQ(*r->url(), c.loadAfter);
        if (c.bulkAfter) {
            EXPECT_EQ(*r->bulkURL(), c.bulkAfter);
        }
        // The content types declared with the resource stay (they are what its fetches accept).
        EXPECT_EQ(r->acceptedContentTypes(), std::vector<std::string>{"image/png"});
        EXPECT_EQ(config.resourceForId(id), r);
    }
}

TEST(Resource, FallbackKeys) {
    auto r = resource(3);
    auto fallback = resource(4);
    fallback->setDefaultVariant("lang=en");
    auto key = ZDRIdent32WithArgs::withVariant(1234, "lang=de");
    ZDRIdentPtr keyPtr = key;

    EXPECT_FALSE(r->hasVariantFallbackForKey(*key));  // not switched on
    r->setHasVariantFallback();
    EXPECT_TRUE(r->hasVariantFallbackForKey(*key));
    // The variant is dropped and the number kept. The resulting key must report no further variant
    // fallback, or a caller that repeats the step would never finish.
    auto base = r->variantFallbackForKey(*key);
    EXPECT_EQ(base->identifier(), "1234");
    EXPECT_FALSE(r->hasVariantFallbackForKey(*base));  // already the default variant

    EXPECT_FALSE(r->hasResourceFallback());
    r->setFallbackResource(fallback, ZDRResource::kFallbackSameKey);
    EXPECT_TRUE(r->hasResourceFallback());
    EXPECT_EQ(r->resourceFallbackKeyForKey(keyPtr), keyPtr);  // the very same key object
    // The variant now comes from the fallback resource, whose default is lang=en, and not from r,
    // whose default is empty.
    r->setFallbackResource(fallback, ZDRResource::kFallbackDefaultVariant);
    EXPECT_TRUE(r->resourceFallbackKeyForKey(keyPtr)->isVariant("lang=en"));
    // The setter takes mode 5 without complaint; the check happens when a key is asked for.
    r->setFallbackResource(fallback, 5);
    EXPECT_EQ(exceptionText([&] { r->resourceFallbackKeyForKey(keyPtr); }), "ERROR|Unknown resource fallback mode: 5");
}

TEST(StorageSizeLimit, EachLimitKeepsOnlyItsOwnField) {
    // Fractions are cut off, so 90.9 becomes 90. Values outside uint32_t are held at its ends, -3
    // at 0 and 1e12 at UINT32_MAX, since converting such a double directly is undefined in C++.
    auto age = ZDRStorageSizeLimit::withMaxAccessAge(90.9);
    EXPECT_EQ(age.maxAccessAge(), 90u);
    EXPECT_EQ(age.maxElements(), 0u);
    EXPECT_EQ(ZDRStorageSizeLimit::withMaxAccessAge(-3).maxAccessAge(), 0u);
    EXPECT_EQ(ZDRStorageSizeLimit::withMaxAccessAge(1e12).maxAccessAge(), UINT32_MAX);
    auto count = ZDRStorageSizeLimit::withMaxElements(50);
    EXPECT_EQ(count.maxElements(), 50u);
    EXPECT_EQ(count.maxAccessAge(), 0u);
    EXPECT_EQ(ZDRStorageSizeLimit::withMinAbsoluteAccessTime(1.5e9).minAbsoluteAccessTime(), 1.5e9);
}

TEST(SyncStrategy, WireBytes) {
    // The limit 5000 is 0x1388 and is written as four bytes with the low one first: 0x88 0x13 0 0.
    struct Case {
        ZDRResourceSyncStrategy::Ptr strategy;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {ZDRResourceSyncStrategy::noSync(), {0}},
        {ZDRResourceSyncStrategy::clear(), {1}},
        {ZDRResourceSyncStrategy::full(), {2}},
        {ZDRResourceSyncStrategy::diff(), {3}},
        {ZDRResourceSyncStrategyIncrDel::strategyWithMaxDeletes(5000), {4, 0x88, 0x13, 0, 0, 0, 0, 0x80, 0xBF}},
        {ZDRResourceSyncStrategy::bidiNoSync(), {20}},
        {ZDRBidiSyncStrategyServerWins::strategy(), {21, 0, 0}},
        {ZDRBidiSyncStrategyServerWins::strategyWithClientClear(), {21, 0, 1}},
        {ZDRResourceSyncStrategy::bidiClientWins(), {22, 0, 0}},
        {ZDRResourceSyncStrategy::bidiUserMerge(), {51, 0, 0}},
    };
    for (const auto& c : cases) {
        VectorWriter w;
        c.strategy->writeToWriter(w);
        EXPECT_EQ(w.data, c.bytes) << c.strategy->id();
    }
    EXPECT_EQ(ZDRResourceSyncStrategy::full(), ZDRResourceSyncStrategy::full());  // shared
}
