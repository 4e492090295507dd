// The sorted positions against a plain search of the same records: for needles of 1 to 16 bytes, the records
// holding them come out in the order of their texts, each once, and the smallest ranked positions asked for
// (any number of them) are the first of the whole run's, however the run falls on the groups of 64.
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include "engine/search/ZDRSuffixIndex.h"

namespace {

struct Records {
    std::string text;             // the records back to back, each ended by ";"
    std::vector<uint32_t> starts;  // where each starts
    std::vector<std::string> bodies;
};

Records makeRecords(std::mt19937& random, int count) {
    Records r;
    const char letters[] = "aab|c ";
    for (int i = 0; i < count; ++i) {
        // Mostly short records, now and then a long one, so a block of 256 bytes holds one or many records.
        size_t size = random() % 10 == 0 ? 100 + random() % 400 : random() % 12;
        std::string body;
        for (size_t k = 0; k < size; ++k) body += letters[random() % 6];
        r.starts.push_back(uint32_t(r.text.size()));
        r.text += body + ";";
        r.bodies.push_back(body);
    }
    return r;
}

// Run with the slot the longest record fits in (a rank read from its ranked position) and with slots of 8
// and 2 bytes, so that records take several slots and ranks are looked up.
class SuffixIndexTest : public ::testing::TestWithParam<unsigned> {};
INSTANTIATE_TEST_SUITE_P(Slots, SuffixIndexTest, ::testing::Values(ZDRSuffixIndex::kMaxSlotBits, 3u, 1u));

TEST_P(SuffixIndexTest, RecordsHoldingANeedleComeInTheOrderOfTheirTextsAndAnyFirstFewAreTheWholeRunsFirst) {
    std::mt19937 random(17);
    const Records records = makeRecords(random, 6000);
    const auto* text = reinterpret_cast<const uint8_t*>(records.text.data());
    auto index = ZDRSuffixIndex::build(text, uint32_t(records.text.size()), records.starts.data(), 1, uint32_t(records.starts.size()),
                                       GetParam());
    ASSERT_TRUE(index);
    EXPECT_EQ(index->ranksWithoutLookUp(), GetParam() == ZDRSuffixIndex::kMaxSlotBits);

    // The records in the order of their texts (";" included, so a text sorts before its longer continuations).
    std::vector<uint32_t> byText(records.bodies.size());
    for (uint32_t i = 0; i < byText.size(); ++i) byText[i] = i;
    std::stable_sort(byText.begin(), byText.end(), [&](uint32_t x, uint32_t y) { return records.bodies[x] + ";" < records.bodies[y] + ";"; });

    std::vector<std::string> needles = {"a", "b", "|", " ", "aa", "ab", "c|", "|a", "a b", "aaaa", "abab", "cccccc", "|c|c|c|c|c|c|c|c"};
    for (int n = 0; n < 60; ++n) {
        const std::string& from = records.bodies[size_t(random() % records.bodies.size())];
        if (from.empty()) continue;
        size_t at = random() % from.size();
        needles.push_back(from.substr(at, 1 + random() % std::min<size_t>(16, from.size() - at)));
    }
    std::vector<uint32_t> all, some;
    for (const auto& needle : needles) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(needle.data());
        std::vector<uint32_t> expected;
        for (uint32_t record : byText)
            if (records.bodies[record].find(needle) != std::string::npos) expected.push_back(record);

        const auto run = index->positionsOf(bytes, needle.size());
        for (uint32_t i = run.first; i < run.end; ++i)
            ASSERT_EQ(records.text.compare(index->textPositionAt(i), needle.size(), needle), 0) << needle;
        EXPECT_EQ(index->distinctRecords(run, needle.size()), expected.size()) << needle;

        index->smallestRankedPositions(run, run.size(), all);
        ASSERT_EQ(all.size(), run.size());
        ASSERT_TRUE(std::is_sorted(all.begin(), all.end()));
        std::vector<uint32_t> holding;
        for (uint32_t ranked : all) {
            const uint32_t rank = index->rankOfRanked(ranked);
            if (holding.empty() || holding.back() != index->recordOfRank(rank)) holding.push_back(index->recordOfRank(rank));
            EXPECT_EQ(index->textStartOfRank(rank), records.starts[index->recordOfRank(rank)]);
        }
        EXPECT_EQ(holding, expected) << needle;

        // Every record holding the needle marked by its rank, and no other.
        std::vector<uint64_t> marks((records.bodies.size() + 63) / 64, 0);
        index->markRanks(run, marks.data());
        std::vector<uint32_t> marked;
        for (uint32_t rank = 0; rank < records.bodies.size(); ++rank)
            if (marks[rank >> 6] >> (rank & 63) & 1) marked.push_back(index->recordOfRank(rank));
        EXPECT_EQ(marked, expected) << needle;
        for (uint32_t rank = 0; rank < records.bodies.size(); ++rank)
            ASSERT_EQ(index->lengthOfRank(rank), records.bodies[index->recordOfRank(rank)].size() + 1);

        for (size_t k : {size_t(1), size_t(7), size_t(64), size_t(100), size_t(1000)}) {
            index->smallestRankedPositions(run, k, some);
            ASSERT_EQ(some.size(), std::min(k, all.size())) << needle << " " << k;
            EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin())) << needle << " " << k;
        }
        // Any part of the run, so that its ends fall anywhere in the groups of 64.
        if (run.size() > 2) {
            const uint32_t first = run.first + uint32_t(random() % (run.size() / 2));
            const ZDRSuffixIndex::Run part{first, first + 1 + uint32_t(random() % (run.end - first))};
            index->smallestRankedPositions(part, part.size(), all);
            std::sort(all.begin(), all.end());
            index->smallestRankedPositions(part, 5, some);
            EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin())) << needle;
        }

        const auto starting = index->recordsStartingWith(bytes, needle.size());
        std::vector<uint32_t> starters, expectedStarters;
        for (uint32_t rank = starting.first; rank < starting.end; ++rank) starters.push_back(index->recordOfRank(rank));
        for (uint32_t record : byText)
            if (records.bodies[record].compare(0, needle.size(), needle) == 0) expectedStarters.push_back(record);
        EXPECT_EQ(starters, expectedStarters) << needle;
    }
}

}  // namespace
