/*
 * Checks the metadata record helpers directly on values, without a running store: scope
 * transitions, version sorting, the access-time cutoff and byte encodings. Only the last test
 * touches disk, opening one file twice to show that the counter is persisted.
 */
#include <gtest/gtest.h>

#include "StorageTestSupport.h"
#include "engine/storage/ZDRMetaRecords.h"

using storagetest::TempDir;

TEST(MetaRecordsTest, ScopeFollowsTheTable) {
    constexpr uint32_t N = ObjectScopeNone, G = ObjectScopeGlobal, L = ObjectScopeLocal;
    constexpr auto U = ChangeTypeUpdate, D = ChangeTypeDelete;
    // Pending matters for local deletes: {L, D, false, true} stays L, while without pending it
    // becomes N. A server delete gives N even when pending is set.
    struct Case { uint32_t current; ChangeType change; bool fromServer, pending; uint32_t expected; } cases[] = {
        {N, U, true, false, G},  {N, U, false, false, L}, {N, D, true, true, N},   {N, D, false, false, N},
        {G, D, true, false, N},  {G, D, false, true, G},  {G, U, false, false, G}, {G, U, true, true, G},
        {L, U, true, false, G},  {L, D, true, true, N},   {L, D, false, false, N}, {L, D, false, true, L},
        {L, U, false, true, L},
    };
    for (auto& c : cases)
        EXPECT_EQ(metarecord::newObjectScope(c.current, c.change, c.fromServer, c.pending), ObjectScope(c.expected))
            << c.current << " " << c.change << " " << c.fromServer << " " << c.pending;
    EXPECT_FALSE(metarecord::newObjectScope(7, ChangeTypeUpdate, true, false));
}

TEST(MetaRecordsTest, SortByVersionIsStable) {
    std::vector<std::string> keys = {"c", "a", "b", "d", "e"};
    std::map<std::string, uint64_t> versions = {{"c", 5}, {"a", 0}, {"b", 5}, {"d", 1}};  // "e" has none: 0
    metarecord::sortByVersion<std::string>(keys, [&](const std::string& k) {
        auto it = versions.find(k);
        return it == versions.end() ? 0 : it->second;
    });
    // Equal versions keep their input order: a before e at 0, c before b at 5.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "e", "d", "c", "b"}));
}

TEST(MetaRecordsTest, ElementLimitKeepsTheNewestAndTies) {
    EXPECT_FALSE(metarecord::minimumAccessTimeToKeep({1, 2, 3}, 5));
    EXPECT_EQ(metarecord::minimumAccessTimeToKeep({1, 2, 3}, 3), 1u);
    // The second newest time is 30, so the cutoff is 30 and three entries survive a limit of 2.
    EXPECT_EQ(metarecord::minimumAccessTimeToKeep({10, 40, 20, 30, 30}, 2), 30u);  // both 30s stay
}

TEST(MetaRecordsTest, ValuesHaveTheirExactWidths) {
    EXPECT_EQ(metarecord::key(3, "ab"), std::string("\x03\0\0\0ab", 6));
    // A four-byte type, then an eight-byte version, low byte first: 0x0102 starts 02 01.
    EXPECT_EQ(metarecord::typedVersionValue({1, 0x0102}), std::string("\x01\0\0\0\x02\x01\0\0\0\0\0\0", 12));
    EXPECT_FALSE(metarecord::typedVersionFrom("short"));  // a damaged record is no value
    EXPECT_FALSE(metarecord::u32From("12345"));
}

TEST(MetaRecordsTest, VersionCounterSurvivesAReopen) {
    TempDir dir;
    for (uint64_t expected : {1u, 2u}) {
        // Scoped to the pass, so the first handle is released before the second open.
        std::unique_ptr<ZDRHashDatabase> db;
        ASSERT_EQ(ZDRHashDatabase::open(dir / "meta.dat", ZDRHashDatabaseTuning::metaStore(1), db),
                  ZDRHashDatabase::OpenResult::Opened);
        ZDRMetaVersion version(db.get());
        EXPECT_EQ(version.increment(), expected);
    }
}
