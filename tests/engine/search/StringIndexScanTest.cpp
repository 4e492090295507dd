// The index's search against a plain reference: every record searched with std::string::find and ranked by
// the index's rules (score 3 at the text's start, 2 after "|", 1 elsewhere, by the first occurrence; then the
// smaller text, then the shorter one). Catches a byte scan or a look-up by sorted positions that skips or
// invents hits, for needles of every length and records of every size, in a published and in a loaded index.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <set>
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

// The reference over the folded texts (ids 1, 2, ... unless given): a record is a hit when it holds every
// token; its score is the best any token's first occurrence earns.
ScanRanked scanRankedReferenceOfTokens(const std::vector<std::string>& folded, const std::vector<std::string>& tokens,
                                       size_t topN, const std::vector<uint32_t>* ids = nullptr) {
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
        if (all) found.push_back({score, folded[i] + ";", ids ? (*ids)[i] : uint32_t(i + 1)});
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

// The texts folded as a query folds them, and an index of them both as published and as loaded from its file;
// both answer from the sorted positions.
struct PublishedAndLoaded {
    std::vector<std::string> folded;
    std::unique_ptr<ZDRStringIndex> published, loaded;
};
PublishedAndLoaded publishedAndLoaded(const std::vector<std::string>& texts) {
    PublishedAndLoaded both;
    for (const auto& t : texts) both.folded.push_back(normalizeSearchText(t));
    std::vector<uint8_t> fileBytes;
    both.published = scanTestPublishedIndex(texts, fileBytes);
    both.loaded = scanTestLoadedIndex(fileBytes);
    EXPECT_GT(both.published->sortedPositionBytes(), 0u);
    EXPECT_GT(both.loaded->sortedPositionBytes(), 0u);
    return both;
}

TEST(StringIndexScanTest, RankedHitsAndOmittedCountMatchAPlainSearchOfEveryRecord) {
    std::mt19937 random(2024);
    auto texts = generatedCatalogue(random, 3000);
    auto [folded, published, loaded] = publishedAndLoaded(texts);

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
    ASSERT_GT(index->sortedPositionBytes(), 0u);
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

TEST(StringIndexScanTest, StartsOfTwoWordsAreFoundFromTheRarerWordAsAPlainSearchFindsThem) {
    // Queries as typed into the search field: the starts of two or three words of one article, the shorter
    // word often the rarer one (so the records to check come from a token other than the longest), words
    // standing several times in one record, at its start, after "|" or inside a word, and tokens longer than
    // sixteen bytes. Published and loaded indexes answer alike, for short and long pages.
    std::mt19937 random(2026);
    auto texts = generatedCatalogue(random, 3000);
    texts.push_back("Hammerhammer ham|ham ham|1|ham");
    texts.push_back("Xylofonschlaegelgriffhalter|Hammer|2");
    texts.push_back("Zwingenbacke|Xylofonschlaegelgriffhalterung|3");
    auto [folded, published, loaded] = publishedAndLoaded(texts);
    std::vector<std::string> queries = {"ham stahl", "stahl ham", "x ham", "ham x", "öl grün", "ge be", "kopf 1000",
                                        "ham ham|", "|ham ham", "ham hammerhammer", "ham ring säge", "xylofonschlaegelgriff hammer",
                                        "xylofonschlaegelgriffhalter zwingen", "hammer qqq", "ü ß", "grün|ring über", "ham |", "| ge be", "ü | x"};
    while (queries.size() < 200) {
        const std::string& t = folded[random() % folded.size()];
        std::vector<std::string> words;
        for (size_t from = 0; from < t.size();) {
            size_t to = t.find_first_of(" |", from);
            if (to == std::string::npos) to = t.size();
            if (to > from) words.push_back(t.substr(from, to - from));
            from = to + 1;
        }
        if (words.size() < 2) continue;
        std::string q;
        for (int k = 0, n = 2 + int(random() % 2); k < n; ++k) {
            const std::string& w = words[random() % words.size()];
            q += (k ? " " : "") + w.substr(0, 1 + random() % 5);
        }
        queries.push_back(q);
    }
    const auto& all = *ZDRSearchFilterUtil::filterAcceptAll();
    int several = 0;
    for (const auto& text : queries) {
        ZDRQuery query(text);
        if (query.tokenCount() >= 2) ++several;
        for (uint16_t topN : {uint16_t(0), uint16_t(1), uint16_t(7), uint16_t(100), uint16_t(5000)}) {
            ScanRanked expected = query.tokenCount() == 0 ? ScanRanked{} : scanRankedReferenceOfTokens(folded, query.tokens(), topN);
            for (ZDRStringIndex* index : {published.get(), loaded.get()}) {
                uint32_t omitted = 99999;
                EXPECT_EQ(index->searchWithQuery(query, all, topN, &omitted), expected.ids) << "\"" << text << "\" top " << topN;
                EXPECT_EQ(omitted, expected.omitted) << "\"" << text << "\" top " << topN;
            }
        }
    }
    EXPECT_GT(several, 150);
}

TEST(StringIndexScanTest, ATableOfTypedQueriesMatchesAPlainSearchOfEveryRecord) {
    // Many records start with "ham" (more than a short list asks for, so those are taken without a visit of
    // the hits), fewer with "hammerk"; others hold the same bytes after "|" or inside a word; umlauts and
    // accents fold as the query folds them.
    std::mt19937 random(5);
    std::vector<std::string> texts;
    const char* names[] = {"Hammer", "Hammerkopf", "Hämmerchen", "Zange", "Schraubenschlüssel", "Grünspan", "Öldose",
                           "Straße", "Café crème", "Säge", "Ham", "Feile"};
    const char* makers[] = {"Hammerwerk", "Stahl & Söhne", "Grün AG", "Müller", "Crème Brûlée GmbH"};
    for (int i = 0; i < 1500; ++i) {
        std::string t = std::string(names[random() % 12]) + " " + names[random() % 12] + "|" + makers[random() % 5] + "|" +
                        std::to_string(100000 + i * 7) + "|" + (random() % 3 ? "aus Stahl, verzinkt" : "Holzgriff");
        texts.push_back(t);
    }
    texts.push_back("Semikolon;im Text|x;y");
    texts.push_back("abcdefghijklmnopqrstuvwxyz|0123456789abcdefghij");
    auto [folded, published, loaded] = publishedAndLoaded(texts);
    const char* queries[] = {
        "ham", "Ham", "hamm", "hammer", "hammerk", "hammerkopf", "Hämmer", "hammerc", "HAMMERCHEN",  // word prefixes
        "mmer", "erkopf", "ahl", "stahl", "ahlverz", "verzinkt", "olz", "10001",                  // inside words
        "grün", "grun", "GRÜN", "öl", "ol", "straße", "strasse", "café", "cafe", "creme", "brûlée", // folded letters
        "r|st", "|hammer", "zinkt", "|",                                                          // field marks
        "hammer stahl", "zange grün", "stahl hammer", "ham ham", "kopf 1000", "grün säge holz",     // several words
        "", " ", "   ", "qqq", "hammerx", "zzzzzzzzzzzzzzzzzzzz",                                  // empty, no hit
        "abcdefghijklmnop", "abcdefghijklmnopq", "bcdefghijklmnopqrstu", "semikolon;im", "x;y", ";", "n;i"};
    const auto& all = *ZDRSearchFilterUtil::filterAcceptAll();
    for (const char* text : queries) {
        ZDRQuery query(text);
        for (uint16_t topN : {uint16_t(0), uint16_t(1), uint16_t(3), uint16_t(100), uint16_t(5000)}) {
            ScanRanked expected = query.tokenCount() == 0 ? ScanRanked{} : scanRankedReferenceOfTokens(folded, query.tokens(), topN);
            for (ZDRStringIndex* index : {published.get(), loaded.get()}) {
                uint32_t omitted = 99999;
                auto ids = index->searchWithQuery(query, all, topN, &omitted);
                EXPECT_EQ(ids, expected.ids) << "\"" << text << "\" top " << topN;
                EXPECT_EQ(omitted, expected.omitted) << "\"" << text << "\" top " << topN;
            }
        }
    }
}

TEST(StringIndexScanTest, AWordInEveryRecordThatStartsFewOfThemIsRankedAsAPlainSearchRanksIt) {
    // "stahl" stands six times in every description (so the word has more positions than are visited one by
    // one), starts fewer records than a page asks for, starts a field in most, and in some records comes
    // first inside a word before it starts a field (those score 1 although they hold "|stahl"); "rost" alike,
    // with the few records where it starts a field last in the order of texts.
    std::mt19937 random(31);
    const char* words[] = {"hammer", "zange", "feile", "stahlbesen", "säge", "bohrer", "nagel", "winkel"};
    std::vector<std::string> texts;
    for (int i = 0; i < 26000; ++i) {
        std::string name = std::string(words[random() % 8]) + " " + words[random() % 8];
        if (i % 700 == 0) name = "Stahl " + name;
        std::string maker = random() % 5 == 0 ? "edelstahl werk" : "werk " + std::to_string(random() % 50);
        std::string description = random() % 3 ? "Stahl stahl stahl stahl stahl stahl" : "aus Stahlstahlstahlstahlstahlstahl";
        // "rost" six times in every record's last field, inside a word; in a few records late in the order
        // of texts it starts that field, in some of those after "rost" inside the name.
        std::string last = "abrost rost rost rost rost rost";
        if (i % 1000 == 0) name = "zange " + name, last = "rost rost rost rost rost rost";
        if (i % 1000 == 500) name = "zange abrost", last = "rost rost rost rost rost rost";
        texts.push_back(name + "|" + maker + "|" + std::to_string(100000 + i) + "|" + description + "|" + last);
    }
    std::vector<std::string> folded;
    for (const auto& t : texts) folded.push_back(normalizeSearchText(t));
    std::vector<uint8_t> fileBytes;
    auto index = scanTestPublishedIndex(texts, fileBytes);
    ASSERT_GT(index->sortedPositionBytes(), 0u);
    const auto& all = *ZDRSearchFilterUtil::filterAcceptAll();
    for (const char* text : {"stahl", "tahl", "ahl", "hls", "ahlst", "stahlstahl", "werk", "erk", "edelstahl", "stahlbesen", "1000", "rost", "ros",
                             "rostr"}) {
        ZDRQuery query(text);
        for (uint16_t topN : {uint16_t(0), uint16_t(1), uint16_t(40), uint16_t(100), uint16_t(5000)}) {
            ScanRanked expected = scanRankedReferenceOfTokens(folded, query.tokens(), topN);
            uint32_t omitted = 99999;
            EXPECT_EQ(index->searchWithQuery(query, all, topN, &omitted), expected.ids) << text << " top " << topN;
            EXPECT_EQ(omitted, expected.omitted) << text << " top " << topN;
        }
    }
}

TEST(StringIndexScanTest, RecordsOfEveryScoreMixedInTheOrderOfTextsAreRankedAsAPlainSearchRanksThem) {
    // "ost" starts a few records, first follows a "|" in more (many of them early in the order of texts, so
    // those holding it inside a word are found past them), stands inside words one to four times in most,
    // and in some first inside a word and later after a "|" (those score 1 although they hold "|ost").
    // The same searches with a filter that leaves out every third id go through the text-order visit.
    std::mt19937 random(8);
    const char* words[] = {"kosten", "pfosten", "rost", "mostrich", "zange", "ast", "feile", "osten", "bolzen", "aal"};
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        std::string name = std::string(words[random() % 10]) + " " + words[random() % 10];
        std::string maker = "werk " + std::to_string(random() % 40);
        switch (random() % 40) {
            case 0: name = "Ost " + name; break;                           // score 3
            case 1: case 2: name = "aal " + name, maker = "ostwerk"; break;  // score 2, early in the order of texts
            case 3: maker = "ostwerk"; break;                               // score 2 unless the name holds "ost"
            case 4: name = "zange", maker = "ost"; break;                   // score 2, late in the order of texts
            default: break;
        }
        texts.push_back(name + "|" + maker + "|" + std::to_string(100000 + i));
    }
    std::vector<std::string> folded;
    for (const auto& t : texts) folded.push_back(normalizeSearchText(t));
    std::vector<uint8_t> fileBytes;
    auto published = scanTestPublishedIndex(texts, fileBytes);
    auto loaded = scanTestLoadedIndex(fileBytes);
    std::vector<std::string> kept;
    std::vector<uint32_t> keptIds;
    for (uint32_t id = 1; id <= folded.size(); ++id)
        if (id % 3 != 0) kept.push_back(folded[id - 1]), keptIds.push_back(id);
    const ZDRSearchFilterUtilFilter notThirds([](uint32_t id) { return id % 3 != 0; });
    const auto& all = *ZDRSearchFilterUtil::filterAcceptAll();
    for (const char* text : {"ost", "os", "st", "sten", "ostw", "ostwerk", "|ost", "ost|", "rich", "aal", "al ", "werk 3"}) {
        ZDRQuery query(text);
        for (uint16_t topN : {uint16_t(0), uint16_t(1), uint16_t(40), uint16_t(100), uint16_t(700), uint16_t(5000)}) {
            ScanRanked expected = scanRankedReferenceOfTokens(folded, query.tokens(), topN);
            ScanRanked expectedFiltered = scanRankedReferenceOfTokens(kept, query.tokens(), topN, &keptIds);
            for (ZDRStringIndex* index : {published.get(), loaded.get()}) {
                uint32_t omitted = 99999;
                EXPECT_EQ(index->searchWithQuery(query, all, topN, &omitted), expected.ids) << text << " top " << topN;
                EXPECT_EQ(omitted, expected.omitted) << text << " top " << topN;
                EXPECT_EQ(index->searchWithQuery(query, notThirds, topN, &omitted), expectedFiltered.ids) << text << " top " << topN;
                EXPECT_EQ(omitted, expectedFiltered.omitted) << text << " top " << topN;
            }
        }
    }
}

// The records a written index file holds, as (id, text without its ";"), read back from the file's bytes.
void recordsOfFile(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& ids, std::vector<std::string>& texts) {
    auto word = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    uint32_t count = word(8);
    size_t textAt = 12 + size_t(count) * 8 + 8;
    uint32_t length = word(textAt - 4);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t start = word(12 + size_t(k) * 8), end = k + 1 < count ? word(12 + size_t(k + 1) * 8) : length;
        ids.push_back(word(16 + size_t(k) * 8));
        texts.emplace_back(reinterpret_cast<const char*>(bytes.data() + textAt + start), end - start - 1);
    }
}

TEST(StringIndexScanTest, AFileWithDamagedTextIsSearchedAsItNowReads) {
    // Bytes of the text changed to other letters, to ";" or "|" (a record that holds its own end mark), or to
    // bytes no folded text holds: the file still loads, and every search answers exactly what a plain search
    // of the damaged records answers. A damaged table of records is refused (see StringIndexTest).
    std::mt19937 random(99);
    auto texts = generatedCatalogue(random, 400);
    std::vector<uint8_t> sound;
    scanTestPublishedIndex(texts, sound);
    uint32_t count;
    std::memcpy(&count, sound.data() + 8, 4);
    const size_t textAt = 12 + size_t(count) * 8 + 8;
    const uint8_t replacements[] = {'a', 'h', 'm', ';', '|', '1', 0, 0xC3, '#', 'z'};
    const auto& all = *ZDRSearchFilterUtil::filterAcceptAll();
    int searched = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> bytes = sound;
        for (int flips = 1 + int(random() % 8); flips > 0; --flips) {
            size_t at = textAt + random() % (bytes.size() - textAt);
            bytes[at] = replacements[random() % 10];
        }
        std::unique_ptr<ZDRStringIndex> index;
        try {
            index = scanTestLoadedIndex(bytes);
        } catch (const ZDRStringIndexDamaged&) {
            continue;  // a record's end mark was hit: refused, as it must be
        }
        std::vector<uint32_t> ids;
        std::vector<std::string> records;
        recordsOfFile(bytes, ids, records);
        // Equal records have no defined order between them; such a round is not a question of ranking.
        if (std::set<std::string>(records.begin(), records.end()).size() != records.size()) continue;
        for (int n = 0; n < 60; ++n) {
            const std::string& from = records[random() % records.size()];
            if (from.empty()) continue;
            std::string needle = from.substr(random() % from.size(), 1 + random() % 18);
            if (needle.find('\0') != std::string::npos || needle.find(' ') != std::string::npos) continue;
            ZDRQuery query(needle);
            if (query.tokenCount() != 1 || query.longestToken() != needle) continue;  // the bytes as they stand
            for (uint16_t topN : {uint16_t(1), uint16_t(100)}) {
                ScanRanked expected = scanRankedReferenceOfTokens(records, {needle}, topN, &ids);
                uint32_t omitted = 99999;
                EXPECT_EQ(index->searchWithQuery(query, all, topN, &omitted), expected.ids) << needle;
                EXPECT_EQ(omitted, expected.omitted) << needle;
                ++searched;
            }
        }
    }
    EXPECT_GT(searched, 500);
}

TEST(StringIndexScanTest, OccurrencesFarApartAndBeyondTheFirst64KilobytesAreFound) {
    // Occurrences about 100 KB apart, past the first 65,536 bytes, in records far apart in the order of texts
    // too: every one is found, and found where it stands.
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
    ASSERT_GT(index->sortedPositionBytes(), 0u);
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
