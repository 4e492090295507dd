#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "SearchTestSupport.h"
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearchFilter.h"
#include "engine/search/ZDRStringIndex.h"
#include "foundation/ZDRInMemoryBuffer.h"

using searchtest::text;

namespace {

const searchtest::TextIndexer kIndexer;

struct Found {
    std::vector<uint32_t> ids;
    uint32_t excess;
};

Found search(ZDRStringIndex& index, const std::string& query, uint16_t topN,
             const ZDRSearchFilter& filter = *ZDRSearchFilterUtil::filterAcceptAll()) {
    Found f{{}, 12345};
    f.ids = index.searchWithQuery(ZDRQuery(query), filter, topN, &f.excess);
    return f;
}

std::vector<uint8_t> written(ZDRStringIndex& index) {
    searchtest::VectorWriter writer;
    index.writeToWriter(&writer);
    return writer.data;
}

// Compacted, written and published, as at the end of a domain's sync.
void finishSync(ZDRStringIndex& index) {
    index.compact();
    written(index);
    ASSERT_TRUE(index.publish());
}

// An index holding the texts under ids 1, 2, ...
std::unique_ptr<ZDRStringIndex> indexOf(const std::vector<std::string>& texts) {
    auto index = std::make_unique<ZDRStringIndex>(7);
    index->finishInit();
    for (size_t i = 0; i < texts.size(); ++i) index->searchableUpdated(uint32_t(i + 1), text(texts[i]), kIndexer);
    finishSync(*index);
    return index;
}

TEST(StringIndexTest, EmptyIndexFindsNothingAndWritesTwentyBytes) {
    ZDRStringIndex index(7);
    EXPECT_FALSE(index.isInitialized());
    index.finishInit();
    Found f = search(index, "abc", 10);
    EXPECT_TRUE(f.ids.empty());
    EXPECT_EQ(f.excess, 0u);
    EXPECT_EQ(index.calcWriteSize(), 20u);
    std::vector<uint8_t> bytes = written(index);
    uint32_t fields[5];
    ASSERT_EQ(bytes.size(), sizeof fields);
    std::memcpy(fields, bytes.data(), sizeof fields);
    EXPECT_EQ(fields[0], 7u);
    EXPECT_EQ(fields[1], 10000u);
    EXPECT_EQ(fields[2], 0u);
    EXPECT_EQ(fields[3], 1048576u);
    EXPECT_EQ(fields[4], 0u);
}

TEST(StringIndexTest, UpdateDeleteCompactWriteAndReopen) {
    ZDRStringIndex index(3);
    index.finishInit();
    index.searchableUpdated(1, text("Hammer|Stahl"), kIndexer);
    index.searchableUpdated(2, text("Zange"), kIndexer);
    index.searchableUpdated(3, text("Schraube"), kIndexer);
    EXPECT_EQ(index.state(), 2);
    index.searchableUpdated(2, text("Zange rot"), kIndexer);
    index.searchableUpdated(2, text("Rohrzange"), kIndexer);
    index.searchableDeleted(3);
    index.searchableDeleted(99);  // unknown: nothing to do
    EXPECT_THROW(index.writeToWriter(nullptr), platform::Exception);  // uncompacted changes are not written
    index.compact();
    EXPECT_EQ(index.state(), 3);
    EXPECT_EQ(index.entryCount(), 2u);
    EXPECT_TRUE(index.hasChanged());

    std::vector<uint8_t> bytes = written(index);
    EXPECT_EQ(index.state(), 1);
    EXPECT_EQ(bytes.size(), index.calcWriteSize());
    EXPECT_EQ(bytes.size(), 20u + 2 * 8 + std::string("hammer|stahl;rohrzange;").size());

    ZDRStringIndex reopened(0);
    ZDRInMemoryBuffer reader{std::span<const uint8_t>(bytes)};
    reopened.finishInitWithReader(reader);
    EXPECT_EQ(reopened.domainId(), 3u);
    EXPECT_EQ(search(reopened, "zange", 10).ids, std::vector<uint32_t>{2});
    EXPECT_EQ(search(reopened, "stahl", 10).ids, std::vector<uint32_t>{1});
    EXPECT_TRUE(search(reopened, "schraube", 10).ids.empty());
    EXPECT_EQ(written(reopened), bytes);
}

TEST(StringIndexTest, ChangesAfterAnUnwrittenCompactionDoNotWait) {
    // A sync that failed between compaction and writing leaves state 3; the next one must not hang.
    ZDRStringIndex index(1);
    index.finishInit();
    index.searchableUpdated(1, text("eins"), kIndexer);
    index.compact();
    index.searchableUpdated(2, text("zwei"), kIndexer);
    EXPECT_EQ(index.state(), 2);
    finishSync(index);
    EXPECT_EQ(search(index, "zwei", 10).ids, std::vector<uint32_t>{2});
    EXPECT_EQ(search(index, "eins", 10).ids, std::vector<uint32_t>{1});
}

TEST(StringIndexTest, IndexerWritingNothingRemovesTheObject) {
    auto index = indexOf({"alpha", "alpha beta"});
    index->searchableUpdated(1, text(""), kIndexer);
    finishSync(*index);
    EXPECT_EQ(search(*index, "alpha", 10).ids, std::vector<uint32_t>{2});
}

TEST(StringIndexTest, RankingKeepsStrongHitsAndCountsTheRest) {
    // Scores for "gr" in scan order: 1, 3, 1, 2, 1.
    auto index = indexOf({"ogre", "grun", "agra", "x|gras", "igr"});
    Found f = search(*index, "gr", 2);
    EXPECT_EQ(f.ids, (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(f.excess, 3u);
    f = search(*index, "gr", 0);
    EXPECT_TRUE(f.ids.empty());
    EXPECT_EQ(f.excess, 5u);
    f = search(*index, "gr", 10);
    EXPECT_EQ(f.ids, (std::vector<uint32_t>{2, 4, 3, 5, 1}));  // equal scores by text: agra, igr, ogre
    EXPECT_EQ(f.excess, 0u);
}

TEST(StringIndexTest, EqualScoresOrderByTextThenLength) {
    auto index = indexOf({"abcd", "abc", "abd"});
    EXPECT_EQ(search(*index, "ab", 3).ids, (std::vector<uint32_t>{2, 1, 3}));
}

// A word typed the way a German or French keyboard gives it (capitals, accents or none, either apostrophe, a
// hyphen or a blank between its parts, blanks around it) finds the same articles in the same order as the word
// written plainly; names with an umlaut rank among those with its plain letter, not after "z".
TEST(StringIndexTest, AWordTypedWithOrWithoutItsSignsFindsTheSameHitsInTheSameOrder) {
    auto index = indexOf({
        "Tuyau d'arrosage 25 m|Anti-plis",         // 1
        "Arrosoir 10 l|Avec pomme",                // 2
        "Perceuse-visseuse 18 V|Deux batteries",   // 3
        "Visseuse à chocs|Sans balais",            // 4
        "Poêle en fonte|28 cm",                    // 5
        "Küchenwaage|Digital",                     // 6
        "Schraubendreher-Set|Acht Stück",          // 7
        "Zange|Werkzeug",                          // 8
        "Äxte|Werkzeug",                           // 9
        "Axt|Werkzeug",                            // 10
        "Öler|Werkzeug",                           // 11
    });
    struct Case {
        std::vector<std::string> typed;
        std::vector<uint32_t> ids;
    };
    const Case cases[] = {
        {{"darrosage", "d'arrosage", "d\u2019arrosage", "D'ARROSAGE", " d'arrosage  "}, {1}},
        {{"arros", "ARROS", "arros "}, {2, 1}},  // at a name's start first
        {{"perceuse visseuse", "perceuse-visseuse", "PERCEUSE VISSEUSE ", "perceuse\u2010visseuse"}, {3}},
        {{"visseuse", "VISSEUSE"}, {4, 3}},
        {{"poele", "poêle", "POÊLE", "poe\u0302le"}, {5}},
        {{"kuchen", "küchen", "KÜCHEN", "ku\u0308chen"}, {6}},
        {{"schraubendreher set", "Schraubendreher-Set", "schraubendreherset"}, {7}},
        {{"werkzeug", "WERKZEUG"}, {9, 10, 11, 8}},  // Äxte, Axt, Öler, Zange ("|" after the letters)
    };
    for (const auto& c : cases)
        for (const auto& typed : c.typed) EXPECT_EQ(search(*index, typed, 20).ids, c.ids) << typed;
}

TEST(StringIndexTest, SeveralTokensAndFilters) {
    auto index = indexOf({"rot|hammer", "hammer|rot", "hammer", "blau|hammerkopf|rot"});
    EXPECT_EQ(search(*index, "hammer rot", 10).ids, (std::vector<uint32_t>{2, 1, 4}));
    auto only4 = ZDRSearchFilterUtil::filterAcceptIdents({ZDRIdent32::make(4)});
    EXPECT_EQ(search(*index, "hammer", 10, *only4).ids, std::vector<uint32_t>{4});
    auto not3 = ZDRSearchFilterUtil::filterExcludeIdents({ZDRIdent32::make(3)});
    EXPECT_EQ(search(*index, "hammer", 10, *not3).ids.size(), 3u);
    // A record gives at most one hit, however often it holds the token.
    auto repeated = indexOf({"aaaa|aa|aaa"});
    Found f = search(*repeated, "aa", 10);
    EXPECT_EQ(f.ids, std::vector<uint32_t>{1});
    EXPECT_EQ(f.excess, 0u);
}

TEST(StringIndexTest, GrowsAndRefillsTheHitBuffer) {
    // More records than the first entry table and text area hold, and more hits than the hit buffer.
    std::vector<std::string> texts;
    for (int i = 0; i < 25000; ++i) texts.push_back("artikel nummer " + std::to_string(100000 + i) + std::string(40, 'x'));
    auto index = indexOf(texts);
    EXPECT_EQ(index->entryCount(), 25000u);
    Found f = search(*index, "artikel", 5);
    EXPECT_EQ(f.ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));  // all score 3; smallest texts first
    EXPECT_EQ(f.excess, 24995u);
    EXPECT_EQ(search(*index, "124999", 5).ids, std::vector<uint32_t>{25000});
    EXPECT_THROW(search(*index, "x", 5001), platform::Exception);
}

TEST(StringIndexTest, FindsExactlyTheRecordsHoldingTheToken) {
    // Random texts over a small alphabet, so tokens occur everywhere: at record starts and ends, across the
    // byte search's block boundaries and near the end of the text area. ";" and "|" are letters of texts and
    // tokens too, so tokens also run from one record into the next, which must find nothing.
    std::mt19937 random(11);
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        std::string t;
        for (int n = 1 + int(random() % 40); n > 0; --n) t += "abc|;"[random() % 5];
        texts.push_back(t);
    }
    auto index = indexOf(texts);
    for (int round = 0; round < 200; ++round) {
        std::string token;
        for (int n = 1 + int(random() % 5); n > 0; --n) token += "abc;|"[random() % 5];
        std::set<uint32_t> expected;
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find(token) != std::string::npos) expected.insert(uint32_t(i + 1));
        auto found = search(*index, token, 5000).ids;
        EXPECT_EQ(std::set<uint32_t>(found.begin(), found.end()), expected) << token;
        EXPECT_EQ(found.size(), expected.size()) << token;
    }
}

TEST(StringIndexTest, HitsNeverRunAcrossRecords) {
    // Mended fault: ";" ends a record and is a letter of the folded text, so "c;d" found "abc" beside "def".
    auto index = indexOf({"abc", "def|gh", "x;y", "ij|"});
    struct Case {
        const char* query;
        std::vector<uint32_t> ids;
    };
    const Case cases[] = {
        {"c;d", {}},          // the end of record 1 and the start of record 2
        {"c;", {}},           // only the ";" that ends record 1
        {"h;x", {}},          // record 2 into record 3
        {"gh;x;y", {}},       // over a record ending and into a ";" of the text itself
        {"x;y", {3}},         // a ";" inside a record's own text
        {"|;", {}},           // "|" ending record 4, and its ";"
        {"ij|", {4}},
        {"abc c;", {}},       // a second token found only in the ending ";"
        {"def |gh", {2}},
        {"y;ij", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(search(*index, c.query, 10).ids, c.ids) << c.query;
}

TEST(StringIndexTest, SearchesAnswerFromThePublishedContentsDuringChanges) {
    auto index = indexOf({"alt"});
    index->searchableUpdated(2, text("neu"), kIndexer);
    index->searchableDeleted(1);
    EXPECT_EQ(search(*index, "alt", 10).ids, std::vector<uint32_t>{1});  // no waiting for the domain's end
    EXPECT_TRUE(search(*index, "neu", 10).ids.empty());
    EXPECT_FALSE(index->publish());  // deleted records are never searched
    finishSync(*index);
    EXPECT_TRUE(search(*index, "alt", 10).ids.empty());
    EXPECT_EQ(search(*index, "neu", 10).ids, std::vector<uint32_t>{2});
}

std::vector<uint8_t> file(uint32_t entryCapacity, std::vector<ZDRStringIndex::Entry> entries, uint32_t stringCapacity,
                          const std::string& str) {
    searchtest::VectorWriter w;
    w.writeUInt(1);
    w.writeUInt(entryCapacity);
    w.writeUInt(uint32_t(entries.size()));
    for (auto e : entries) {
        w.writeUInt(e.position);
        w.writeUInt(e.objectId);
    }
    w.writeUInt(stringCapacity);
    w.writeUInt(uint32_t(str.size()));
    w.writeRaw(str.data(), uint32_t(str.size()));
    return w.data;
}

TEST(StringIndexTest, DamagedFilesAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"count fills the capacity", file(2, {{0, 1}, {4, 2}}, 100, "abc;de;")},
        {"text beyond its capacity", file(10, {{0, 1}}, 2, "abc;")},
        {"first record not at 0", file(10, {{1, 1}}, 100, "abc;")},
        {"positions not increasing", file(10, {{0, 1}, {0, 2}}, 100, "abc;")},
        {"position beyond the text", file(10, {{0, 1}, {9, 2}}, 100, "abc;")},
        {"record not ended by ;", file(10, {{0, 1}, {2, 2}}, 100, "abc;")},
        {"entries without text", file(10, {{0, 1}}, 100, "")},
        {"huge count", file(0xFFFFFFFF, {}, 100, "")},
    };
    // A huge count with nothing behind it.
    cases.back().bytes[8] = 0xFF;
    cases.back().bytes[9] = 0xFF;
    cases.back().bytes[10] = 0xFF;
    cases.back().bytes[11] = 0x0F;
    std::vector<uint8_t> truncated = file(10, {{0, 1}}, 100, "abc;");
    truncated.resize(truncated.size() - 2);
    cases.push_back({"truncated", truncated});
    for (const auto& c : cases) {
        ZDRStringIndex index(1);
        ZDRInMemoryBuffer reader{std::span<const uint8_t>(c.bytes)};
        EXPECT_ANY_THROW(index.finishInitWithReader(reader)) << c.name;
        EXPECT_EQ(index.state(), 0) << c.name;
    }
    // The same shapes, sound, load.
    ZDRStringIndex sound(1);
    auto bytes = file(10, {{0, 1}, {4, 2}}, 100, "abc;de;");
    ZDRInMemoryBuffer reader{std::span<const uint8_t>(bytes)};
    sound.finishInitWithReader(reader);
    EXPECT_EQ(search(sound, "de", 10).ids, std::vector<uint32_t>{2});
}

TEST(StringIndexTest, DamagedBytesNeverBreakLoadingOrSearching) {
    auto index = indexOf({"hammer|stahl", "zange", "schraube|m8", "mutter"});
    std::vector<uint8_t> sound = written(*index);
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = sound;
        for (int flips = 1 + int(random() % 3); flips > 0; --flips) bytes[random() % bytes.size()] = uint8_t(random());
        if (round % 5 == 0) bytes.resize(random() % bytes.size());
        ZDRStringIndex loaded(1);
        ZDRInMemoryBuffer reader{std::span<const uint8_t>(bytes)};
        try {
            loaded.finishInitWithReader(reader);
        } catch (const std::exception&) {
            EXPECT_EQ(loaded.state(), 0);
            continue;
        }
        uint32_t excess = 0;
        auto ids = loaded.searchWithQuery(ZDRQuery("a"), *ZDRSearchFilterUtil::filterAcceptAll(), 10, &excess);
        EXPECT_LE(ids.size(), 4u);
    }
}

TEST(StringIndexTest, IllegalStateChangesAreRefused) {
    ZDRStringIndex index(1);
    index.finishInit();
    EXPECT_THROW(index.finishInit(), platform::Exception);
    auto bytes = file(10, {}, 100, "");
    ZDRInMemoryBuffer reader{std::span<const uint8_t>(bytes)};
    EXPECT_THROW(index.finishInitWithReader(reader), platform::Exception);
}

}  // namespace
