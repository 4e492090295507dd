// The index's search against a plain reference: every record searched with std::string::find and ranked by
// the index's rules (score 3 at the text's start, 2 after "|", 1 elsewhere, by the first occurrence; then the
// smaller text, then the shorter one). Catches a byte scan or a look-up by three-byte positions that skips or
// invents hits, for needles of every length and records of every size, in a published and in a loaded index.
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include "SearchTestSupport.h"
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearchFilter.h"
#include "engine/search/ZDRSearchText.h"
#include "engine/search/ZDRStringIndex.h"
#include "foundation/ZDRInMemoryBuffer.h"

namespace {

struct ScanRanked {
    std::vector<uint32_t> ids;
    uint32_t omitted = 0;
};

// The reference over the folded texts (ids 1, 2, ...): a record is a hit when it holds every token; its
// score is the best any token's first occurrence earns.
ScanRanked scanRankedReferenceOfTokens(const std::vector<std::string>& folded, const std::vector<std::string>& tokens,
                                       size_t topN) {
    struct Candidate {
        int score;
        std::string record;  // the text and its ending ";", as the index compares them
        uint32_t id;
    };
    std::vector<Candidate> found;
    for (size_t i = 0; i < folded.size(); ++i) {
        int score = 1;
        bool all = true;
        for (const auto& token : tokens) {
            size_t at = folded[i].find(token);
            if (at == std::string::npos) {
                all = false;
                break;
            }
            score = std::max(score, at == 0 ? 3 : (folded[i][at - 1] == '|' ? 2 : 1));
        }
        if (all) found.push_back({score, folded[i] + ";", uint32_t(i + 1)});
    }
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.record < b.record;
    });
    ScanRanked result;
    for (size_t i = 0; i < std::min(topN, found.size()); ++i) result.ids.push_back(found[i].id);
    result.omitted = uint32_t(found.size() - result.ids.size());
    return result;
}

std::vector<std::string> generatedCatalogue(std::mt19937& random, int articles) {
    const char* syllables[] = {"ham", "mer", "ge", "schrau", "be", "bohr", "stahl", "grün", "über", "kopf",
                               "säge", "ring", "ü", "a", "ä", "ss", "ß", "Öl", "GRÜN", "x"};
    auto word = [&] {
        std::string w;
        for (int s = 0, n = 1 + int(random() % 4); s < n; ++s) w += syllables[random() % 20];
        return w;
    };
    std::vector<std::string> texts;
    for (int i = 0; i < articles; ++i) {
        std::string name;
        for (int k = 0, n = 1 + int(random() % 4); k < n; ++k) name += (k ? " " : "") + word();
        std::string t = name + "|" + word() + "|" + std::to_string(1000 + i);
        // Now and then a long description, so records reach past the scan's blocks of 16 and 32 bytes.
        if (random() % 4 == 0)
            for (int k = 0, n = int(random() % 30); k < n; ++k) t += " " + word();
        texts.push_back(t);
    }
    return texts;
}

// The catalogue's texts indexed under ids 1, 2, ..., compacted, written and published as a sync ends; the
// written file's bytes go to `fileBytes`.
std::unique_ptr<ZDRStringIndex> scanTestPublishedIndex(const std::vector<std::string>& texts, std::vector<uint8_t>& fileBytes) {
    const searchtest::TextIndexer indexer;
    auto index = std::make_unique<ZDRStringIndex>(3);
    index->finishInit();
    for (size_t i = 0; i < texts.size(); ++i) index->searchableUpdated(uint32_t(i + 1), searchtest::text(texts[i]), indexer);
    index->compact();
    searchtest::VectorWriter writer;
    index->writeToWriter(&writer);
    fileBytes = std::move(writer.data);
    EXPECT_TRUE(index->publish());
    return index;
}

std::unique_ptr<ZDRStringIndex> scanTestLoadedIndex(const std::vector<uint8_t>& fileBytes) {
    auto index = std::make_unique<ZDRStringIndex>(3);
    ZDRInMemoryBuffer reader{std::span<const uint8_t>(fileBytes)};
    index->finishInitWithReader(reader);
    return index;
}

TEST(StringIndexScanTest, RankedHitsAndOmittedCountMatchAPlainSearchOfEveryRecord) {
    std::mt19937 random(2024);
    auto texts = generatedCatalogue(random, 3000);
    std::vector<std::string> folded;
    for (const auto& t : texts) folded.push_back(normalizeSearchText(t));
    std::vector<uint8_t> fileBytes;
    auto published = scanTestPublishedIndex(texts, fileBytes);
    auto loaded = scanTestLoadedIndex(fileBytes);
    // Both answer tokens of three bytes and more from the positions, shorter ones by scanning.
    ASSERT_GT(published->trigramPositionBytes(), 0u);
    ASSERT_GT(loaded->trigramPositionBytes(), 0u);

    // Needles cut from the texts themselves (1 to 40 bytes, from word starts and from inside words), folded
    // as a query folds them, and a few that occur nowhere or are longer than any record.
    std::vector<std::string> needles = {"zzz", "hammerhammerhammerhammerhammerhammerhammerhammer", "grun",
                                        "GRÜN", "Öl", "ss", "ß", "ü", "1000", "2999|", "ge ham"};
    for (int n = 0; n < 300; ++n) {
        const std::string& t = texts[random() % texts.size()];
        size_t from = random() % t.size();
        needles.push_back(t.substr(from, 1 + random() % 40));
    }
    const auto& all = *ZDRSearchFilterUtil::filterAcceptAll();
    for (const auto& needle : needles) {
        ZDRQuery query(needle);
        if (query.tokenCount() != 1) continue;  // several tokens: the next test
        for (uint16_t topN : {uint16_t(1), uint16_t(100), uint16_t(5000)}) {
            ScanRanked expected = scanRankedReferenceOfTokens(folded, {query.longestToken()}, topN);
            for (ZDRStringIndex* index : {published.get(), loaded.get()}) {
                uint32_t omitted = 99999;
                auto ids = index->searchWithQuery(query, all, topN, &omitted);
                EXPECT_EQ(ids, expected.ids) << needle << " top " << topN;
                EXPECT_EQ(omitted, expected.omitted) << needle << " top " << topN;
            }
        }
    }
}

TEST(StringIndexScanTest, QueriesOfSeveralTokensMatchAPlainSearchOfEveryRecord) {
    std::mt19937 random(77);
    auto texts = generatedCatalogue(random, 2000);
    std::vector<std::string> folded;
    for (const auto& t : texts) folded.push_back(normalizeSearchText(t));
    std::vector<uint8_t> fileBytes;
    auto index = scanTestPublishedIndex(texts, fileBytes);
    ASSERT_GT(index->trigramPositionBytes(), 0u);
    const auto& all = *ZDRSearchFilterUtil::filterAcceptAll();
    int asked = 0;
    for (int n = 0; n < 300; ++n) {
        // Two or three pieces of one text (so hits exist), now and then one of another text.
        const std::string& t = texts[random() % texts.size()];
        std::string words;
        for (int k = 0, pieces = 2 + int(random() % 2); k < pieces; ++k) {
            const std::string& from = random() % 5 == 0 ? texts[random() % texts.size()] : t;
            words += (k ? " " : "") + from.substr(random() % from.size(), 1 + random() % 6);
        }
        ZDRQuery query(words);
        if (query.tokenCount() < 2) continue;
        ++asked;
        ScanRanked expected = scanRankedReferenceOfTokens(folded, query.tokens(), 100);
        uint32_t omitted = 99999;
        auto ids = index->searchWithQuery(query, all, 100, &omitted);
        EXPECT_EQ(ids, expected.ids) << words;
        EXPECT_EQ(omitted, expected.omitted) << words;
    }
    EXPECT_GT(asked, 100);
}

TEST(StringIndexScanTest, OccurrencesFarApartAndBeyondTheFirst64KilobytesAreFound) {
    // Positions are kept as steps from the previous one in their bucket; steps of 64 KB and more, and
    // positions past 65,535, are written differently and must come back exactly.
    std::vector<std::string> texts;
    std::vector<uint32_t> expected;
    const std::string filler(200, 'a');
    for (uint32_t i = 1; i <= 2000; ++i) {
        if (i % 500 == 0) {  // about 100 KB apart
            texts.push_back(filler + "|qxzv" + std::to_string(i));
            expected.push_back(i);
        } else {
            texts.push_back(filler);
        }
    }
    std::vector<uint8_t> fileBytes;
    auto index = scanTestPublishedIndex(texts, fileBytes);
    ASSERT_GT(index->trigramPositionBytes(), 0u);
    const auto& all = *ZDRSearchFilterUtil::filterAcceptAll();
    uint32_t omitted = 99999;
    auto ids = index->searchWithQuery(ZDRQuery("qxzv"), all, 100, &omitted);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(omitted, 0u);
    EXPECT_EQ(index->searchWithQuery(ZDRQuery("xzv1500"), all, 100, &omitted), std::vector<uint32_t>{1500});
    EXPECT_EQ(index->searchWithQuery(ZDRQuery("aaa"), all, 10, &omitted).size(), 10u);
    EXPECT_EQ(omitted, 1990u);
}

}  // namespace
