// The index's search against a plain reference: every record searched with std::string::find and ranked by
// the index's rules (score 3 at the text's start, 2 after "|", 1 elsewhere, by the first occurrence; then the
// smaller text, then the shorter one). Catches a byte scan that skips or invents hits, for needles of every
// length and records of every size.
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

namespace {

struct ScanRanked {
    std::vector<uint32_t> ids;
    uint32_t omitted = 0;
};

// The reference: single-token queries over the folded texts (ids 1, 2, ...).
ScanRanked scanRankedReference(const std::vector<std::string>& folded, const std::string& token, size_t topN) {
    struct Candidate {
        int score;
        std::string record;  // the text and its ending ";", as the index compares them
        uint32_t id;
    };
    std::vector<Candidate> found;
    for (size_t i = 0; i < folded.size(); ++i) {
        size_t at = folded[i].find(token);
        if (at == std::string::npos) continue;
        int score = at == 0 ? 3 : (folded[i][at - 1] == '|' ? 2 : 1);
        found.push_back({score, folded[i] + ";", uint32_t(i + 1)});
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

TEST(StringIndexScanTest, RankedHitsAndOmittedCountMatchAPlainSearchOfEveryRecord) {
    std::mt19937 random(2024);
    auto texts = generatedCatalogue(random, 3000);
    const searchtest::TextIndexer indexer;
    ZDRStringIndex index(3);
    index.finishInit();
    std::vector<std::string> folded;
    for (size_t i = 0; i < texts.size(); ++i) {
        index.searchableUpdated(uint32_t(i + 1), searchtest::text(texts[i]), indexer);
        folded.push_back(normalizeSearchText(texts[i]));
    }
    index.compact();
    ASSERT_TRUE(index.publish());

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
        if (query.tokenCount() != 1) continue;  // several tokens: covered by the ranking tests
        for (uint16_t topN : {uint16_t(1), uint16_t(100), uint16_t(5000)}) {
            uint32_t omitted = 99999;
            auto ids = index.searchWithQuery(query, all, topN, &omitted);
            ScanRanked expected = scanRankedReference(folded, query.longestToken(), topN);
            EXPECT_EQ(ids, expected.ids) << needle << " top " << topN;
            EXPECT_EQ(omitted, expected.omitted) << needle << " top " << topN;
        }
    }
}

}  // namespace
