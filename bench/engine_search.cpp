// Search over SEARCHBENCH_ARTICLES article texts (default 100,000; run it at 10,000, 100,000 and 1,000,000):
// building the string index and the latency of prefix searches for the best 100, next to the same texts and
// queries in SQLite FTS5 (loaded at run time from libsqlite3.so.0, so the benchmark needs nothing linked; its
// FTS5 figures are skipped when the library is missing).
//
//   SEARCHBENCH_ARTICLES=1000000 build-*/bench/engine_search --benchmark_counters_tabular=true
//
// Latency counters: median_us and p99_us over one pass of all queries (each query is one keystroke's search).
// The FTS5 searches run first and are the anchors, each tuned as its users tune it:
//   Fts5Prefix*   the unicode61 tokenizer (diacritics removed) with a prefix index of 3, 4 and 5 bytes
//                 (prefix='3 4 5'), queried "ham"*: every query is a word-prefix query, which the prefix
//                 index answers without scanning terms. It finds words starting with the query.
//   Fts5Trigram*  the trigram tokenizer over the texts folded as the string index folds them (this SQLite has
//                 no remove_diacritics for it), queried "ham": the like-for-like anchor, since the string
//                 index finds the query anywhere in a record, as the trigram index does.
// A second set of queries cuts 3 to 5 bytes from inside words (never a word's start): the string index's
// "SubstringSearch" against the trigram anchor's first 100 of the same bytes ("Fts5TrigramSubstringFirst100",
// "x_fts5_trigram_substring_first100"); no word-prefix anchor finds them. A third set asks for the starts of two
// words of one article ("ham schr": "TwoWordSearch" against "Fts5TrigramTwoWordsFirst100", each word quoted,
// "x_fts5_trigram_two_words_first100"): the longest word is searched for and the other checked in each hit.
// Each is run for the first 100 matches unranked ("First100") and, up to 200,000 articles (beyond, a pass takes
// minutes), for the best 100 by bm25 ("Ranked"). The
// string index's search prints its median's ratio to each: "x_fts5_prefix_first100", "x_fts5_prefix_ranked",
// "x_fts5_trigram_first100", "x_fts5_trigram_ranked". It ranks every hit (score, then text), so it answers
// the ranked question; its hits are a superset of the prefix anchor's and the trigram anchor's hits.
// The build prints what the sorted positions cost beside the rest of the index: their build time (worked out
// at the publish, "x_positions_time" to filling, compacting and writing the index) and their bytes
// ("x_sorted_memory" for the sorted positions and records to the index's own bytes, the size of its file).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearchFilter.h"
#include "engine/search/ZDRSearchIndexer.h"
#include "engine/search/ZDRSearchText.h"
#include "engine/search/ZDRStringIndex.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRInMemoryBuffer.h"

namespace {

const int kArticles = [] {
    const char* value = std::getenv("SEARCHBENCH_ARTICLES");
    return value ? std::max(1000, std::atoi(value)) : 100000;
}();
constexpr int kQueries = 500;
constexpr uint16_t kTopN = 100;

// Article texts: name words, maker, article number and a short description, as the article record joins
// them with "|".
struct Corpus {
    std::vector<std::string> texts;
    std::vector<std::string> prefixes;
    std::vector<std::string> substrings;  // 3 to 5 bytes from inside a word (never its start)
    std::vector<std::string> twoWords;    // the starts of two words of one article, "ham schr"
};

const Corpus& corpus() {
    static const Corpus c = [] {
        const char* syllables[] = {"ham", "mer", "zan", "ge", "schrau", "be", "bohr", "stahl", "grün", "über", "stück",
                                   "kopf", "rohr", "blech", "säge", "draht", "nagel", "dübel", "feile", "kraft", "licht",
                                   "werk", "zeug", "ket", "ten", "rad", "lack", "farbe", "leim", "band", "rol", "le",
                                   "mut", "ter", "flan", "sch", "ring", "scheibe", "klemme", "winkel"};
        std::mt19937 random(42);
        auto pick = [&](int n) { return int(random() % uint32_t(n)); };
        std::vector<std::string> words;
        for (int i = 0; i < 3000; ++i) {
            std::string w;
            for (int s = 0, n = 2 + pick(2); s < n; ++s) w += syllables[pick(40)];
            words.push_back(w);
        }
        std::vector<std::string> makers;
        for (int i = 0; i < 300; ++i) makers.push_back("Hersteller " + words[size_t(pick(3000))]);
        Corpus c;
        for (int i = 0; i < kArticles; ++i) {
            std::string name;
            for (int k = 0, n = 2 + pick(3); k < n; ++k) name += (k ? " " : "") + words[size_t(pick(3000))];
            name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
            c.texts.push_back(name + "|" + makers[size_t(pick(300))] + "|" + std::to_string(1000000 + i) + "|" +
                              words[size_t(pick(3000))] + " " + words[size_t(pick(3000))] + " aus Stahl, verzinkt");
        }
        for (int q = 0; q < kQueries; ++q) {
            const std::string& w = words[size_t(pick(3000))];
            c.prefixes.push_back(w.substr(0, size_t(3 + pick(3))));
        }
        while (c.substrings.size() < size_t(kQueries)) {
            const std::string& w = words[size_t(pick(3000))];
            size_t length = size_t(3 + pick(3));
            if (w.size() < length + 1) continue;
            c.substrings.push_back(w.substr(size_t(1 + pick(int(w.size() - length))), length));
        }
        while (c.twoWords.size() < size_t(kQueries)) {
            const std::string& text = c.texts[size_t(pick(kArticles))];
            std::vector<std::string> inText;
            for (size_t from = 0; from < text.size();) {
                size_t to = text.find_first_of(" |,", from);
                if (to == std::string::npos) to = text.size();
                if (to - from >= 3 && !std::isdigit(static_cast<unsigned char>(text[from]))) inText.push_back(text.substr(from, to - from));
                from = to + 1;
            }
            if (inText.size() < 2) continue;
            const std::string& first = inText[size_t(pick(int(inText.size())))];
            const std::string& second = inText[size_t(pick(int(inText.size())))];
            if (&first == &second) continue;
            c.twoWords.push_back(first.substr(0, size_t(3 + pick(3))) + " " + second.substr(0, size_t(3 + pick(3))));
        }
        return c;
    }();
    return c;
}

class TextIndexer : public ZDRSearchIndexer {
public:
    uint16_t searchStringLengthEstimateFromData(const ZDRData& data) const override { return uint16_t(data.size() + 1); }
    uint16_t addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t) const override {
        return uint16_t(normalizeSearchText(reinterpret_cast<const char*>(data.data()), int(data.size()),
                                            reinterpret_cast<char*>(buffer)));
    }
};

struct BuildCost {
    double fillMs = 0;       // updates, compaction and the file's bytes
    double positionsMs = 0;  // the publish, which works out the sorted positions
};

std::unique_ptr<ZDRStringIndex> buildIndex(BuildCost* cost = nullptr) {
    static const TextIndexer indexer;
    auto started = std::chrono::steady_clock::now();
    auto index = std::make_unique<ZDRStringIndex>(1);
    index->finishInit();
    const auto& texts = corpus().texts;
    for (size_t i = 0; i < texts.size(); ++i)
        index->searchableUpdated(uint32_t(i + 1), ZDRData::borrow(texts[i].data(), texts[i].size()), indexer);
    index->compact();
    // As at a sync's end: written to its file's bytes, then searched.
    std::vector<uint8_t> file(index->calcWriteSize());
    ZDRInMemoryBuffer writer(file.data(), uint32_t(file.size()), 0, false, false);
    index->writeToWriter(&writer);
    auto written = std::chrono::steady_clock::now();
    index->publish();
    if (cost) {
        cost->fillMs += std::chrono::duration<double, std::milli>(written - started).count();
        cost->positionsMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - written).count();
    }
    return index;
}

// The anchors' medians, by name ("prefix_first100", ...).
std::vector<std::pair<std::string, double>>& anchorMedians() {
    static std::vector<std::pair<std::string, double>> medians;
    return medians;
}

// Returns the median.
double reportLatencies(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return 0;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    return micros[micros.size() / 2];
}

void BM_StringIndexBuild(benchmark::State& state) {
    corpus();
    BuildCost cost;
    size_t indexBytes = 0, sortedBytes = 0;
    for (auto _ : state) {
        auto index = buildIndex(&cost);
        indexBytes = index->calcWriteSize();
        sortedBytes = index->sortedPositionBytes();
        benchmark::DoNotOptimize(index);
    }
    state.counters["articles"] = kArticles;
    state.counters["fill_ms"] = cost.fillMs / double(state.iterations());
    state.counters["positions_ms"] = cost.positionsMs / double(state.iterations());
    state.counters["x_positions_time"] = cost.positionsMs / cost.fillMs;
    state.counters["index_MB"] = double(indexBytes) / 1e6;
    state.counters["sorted_MB"] = double(sortedBytes) / 1e6;
    state.counters["x_sorted_memory"] = double(sortedBytes) / double(indexBytes);
}
BENCHMARK(BM_StringIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void stringIndexSearch(benchmark::State& state, const std::vector<std::string>& texts, const char* anchorSuffix) {
    auto index = buildIndex();
    std::vector<ZDRQuery> queries;
    for (const auto& p : texts) queries.emplace_back(p);
    const auto& all = *ZDRSearchFilterUtil::filterAcceptAll();
    std::vector<double> micros;
    size_t hits = 0;
    for (auto _ : state) {
        micros.clear();
        for (const auto& q : queries) {
            auto start = std::chrono::steady_clock::now();
            uint32_t excess = 0;
            auto ids = index->searchWithQuery(q, all, kTopN, &excess);
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            hits += ids.size();
            benchmark::DoNotOptimize(ids);
        }
    }
    double median = reportLatencies(state, micros);
    for (const auto& [name, us] : anchorMedians())
        if (us > 0 && (*anchorSuffix ? name.find(anchorSuffix) != std::string::npos
                                     : name.find("substring") == std::string::npos && name.find("two_words") == std::string::npos))
            state.counters["x_fts5_" + name] = median / us;
    state.counters["queries"] = double(queries.size());
    state.counters["hits_per_query"] = double(hits) / double(queries.size() * state.iterations());
}

// ---- SQLite FTS5, reached through dlopen

struct sqlite3;
struct sqlite3_stmt;

struct Sqlite {
    int (*open)(const char*, sqlite3**);
    int (*close)(sqlite3*);
    int (*exec)(sqlite3*, const char*, void*, void*, char**);
    int (*prepare)(sqlite3*, const char*, int, sqlite3_stmt**, const char**);
    int (*bindText)(sqlite3_stmt*, int, const char*, int, void (*)(void*));
    int (*bindInt)(sqlite3_stmt*, int, int);
    int (*step)(sqlite3_stmt*);
    int (*reset)(sqlite3_stmt*);
    int (*finalize)(sqlite3_stmt*);
    int (*columnInt)(sqlite3_stmt*, int);
    const char* (*errmsg)(sqlite3*);

    static const Sqlite* get() {
        static const std::unique_ptr<Sqlite> lib = []() -> std::unique_ptr<Sqlite> {
            void* h = dlopen("libsqlite3.so.0", RTLD_NOW);
            if (!h) return nullptr;
            auto s = std::make_unique<Sqlite>();
            bool ok = true;
            auto sym = [&](auto& fn, const char* name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
                ok = ok && fn;
            };
            sym(s->open, "sqlite3_open");
            sym(s->close, "sqlite3_close");
            sym(s->exec, "sqlite3_exec");
            sym(s->prepare, "sqlite3_prepare_v2");
            sym(s->bindText, "sqlite3_bind_text");
            sym(s->bindInt, "sqlite3_bind_int");
            sym(s->step, "sqlite3_step");
            sym(s->reset, "sqlite3_reset");
            sym(s->finalize, "sqlite3_finalize");
            sym(s->columnInt, "sqlite3_column_int");
            sym(s->errmsg, "sqlite3_errmsg");
            return ok ? std::move(s) : nullptr;
        }();
        return lib.get();
    }
};

constexpr int kRow = 100;
void (*const kTransient)(void*) = reinterpret_cast<void (*)(void*)>(-1);

// The FTS5 table of an anchor: its tokenizer and options, and whether it holds the folded texts.
struct FtsTable {
    const char* create;
    bool folded;
};
const FtsTable kPrefixTable{"CREATE VIRTUAL TABLE articles USING fts5(text, tokenize = 'unicode61 remove_diacritics 2', "
                            "prefix = '3 4 5')",
                            false};
const FtsTable kTrigramTable{"CREATE VIRTUAL TABLE articles USING fts5(text, tokenize = 'trigram')", true};

sqlite3* buildFts(const Sqlite& s, const FtsTable& table, std::string& error) {
    sqlite3* db = nullptr;
    s.open(":memory:", &db);
    if (s.exec(db, table.create, nullptr, nullptr, nullptr) != 0) {
        error = s.errmsg(db);
        s.close(db);
        return nullptr;
    }
    s.exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    s.prepare(db, "INSERT INTO articles(rowid, text) VALUES(?, ?)", -1, &insert, nullptr);
    const auto& texts = corpus().texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string text = table.folded ? normalizeSearchText(texts[i]) : texts[i];
        s.bindInt(insert, 1, int(i + 1));
        s.bindText(insert, 2, text.data(), int(text.size()), kTransient);
        s.step(insert);
        s.reset(insert);
    }
    s.finalize(insert);
    s.exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return db;
}

void BM_SqliteFts5Build(benchmark::State& state, const FtsTable& table) {
    const Sqlite* s = Sqlite::get();
    if (!s) {
        state.SkipWithError("libsqlite3.so.0 not available");
        return;
    }
    corpus();
    for (auto _ : state) {
        std::string error;
        sqlite3* db = buildFts(*s, table, error);
        if (!db) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The database's bytes, beside the string index's index_MB and positions_MB.
        double bytes = 1;
        for (const char* pragma : {"PRAGMA page_count", "PRAGMA page_size"}) {
            sqlite3_stmt* statement = nullptr;
            s->prepare(db, pragma, -1, &statement, nullptr);
            if (statement && s->step(statement) == kRow) bytes *= s->columnInt(statement, 0);
            s->finalize(statement);
        }
        state.counters["db_MB"] = bytes / 1e6;
        s->close(db);
    }
}
BENCHMARK_CAPTURE(BM_SqliteFts5Build, prefix, kPrefixTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SqliteFts5Build, trigram, kTrigramTable)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ranked (bm25) like the string index ranks, and the first 100 matches unranked. One table serves both.
void fts5Search(benchmark::State& state, const FtsTable& table, const char* name, bool ranked,
                const std::vector<std::string>& texts = corpus().prefixes) {
    if (ranked && kArticles > 200000) {
        // bm25 over every match: 20 to 40 ms a query at 100,000 articles, minutes for the pass at a million.
        state.SkipWithError("the ranked anchors run up to 200,000 articles");
        return;
    }
    const Sqlite* s = Sqlite::get();
    std::string error;
    static std::map<const FtsTable*, sqlite3*> built;
    sqlite3*& db = built[&table];
    if (!db && s) db = buildFts(*s, table, error);
    if (!db) {
        state.SkipWithError(s ? error.c_str() : "libsqlite3.so.0 not available");
        return;
    }
    sqlite3_stmt* query = nullptr;
    s->prepare(db, ranked ? "SELECT rowid FROM articles WHERE articles MATCH ? ORDER BY rank LIMIT ?"
                          : "SELECT rowid FROM articles WHERE articles MATCH ? LIMIT ?",
               -1, &query, nullptr);
    std::vector<std::string> matches;
    for (const auto& p : texts) {
        // Each word of the query quoted, so that several words are all asked for.
        std::string match;
        for (size_t from = 0; from <= p.size();) {
            size_t to = std::min(p.find(' ', from), p.size());
            const std::string word = p.substr(from, to - from);
            match += (match.empty() ? "" : " ") + (table.folded ? "\"" + normalizeSearchText(word) + "\"" : "\"" + word + "\"*");
            from = to + 1;
        }
        matches.push_back(match);
    }
    std::vector<double> micros;
    size_t hits = 0;
    for (auto _ : state) {
        micros.clear();
        for (const auto& m : matches) {
            auto start = std::chrono::steady_clock::now();
            s->bindText(query, 1, m.data(), int(m.size()), kTransient);
            s->bindInt(query, 2, kTopN);
            while (s->step(query) == kRow) {
                benchmark::DoNotOptimize(s->columnInt(query, 0));
                ++hits;
            }
            s->reset(query);
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }
    s->finalize(query);
    anchorMedians().emplace_back(name, reportLatencies(state, micros));
    state.counters["queries"] = double(matches.size());
    state.counters["hits_per_query"] = double(hits) / double(matches.size() * state.iterations());
}

void BM_Fts5PrefixFirst100(benchmark::State& state) { fts5Search(state, kPrefixTable, "prefix_first100", false); }
BENCHMARK(BM_Fts5PrefixFirst100)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_Fts5PrefixRanked(benchmark::State& state) { fts5Search(state, kPrefixTable, "prefix_ranked", true); }
BENCHMARK(BM_Fts5PrefixRanked)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_Fts5TrigramFirst100(benchmark::State& state) { fts5Search(state, kTrigramTable, "trigram_first100", false); }
BENCHMARK(BM_Fts5TrigramFirst100)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_Fts5TrigramRanked(benchmark::State& state) { fts5Search(state, kTrigramTable, "trigram_ranked", true); }
BENCHMARK(BM_Fts5TrigramRanked)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Fts5TrigramSubstringFirst100(benchmark::State& state) {
    fts5Search(state, kTrigramTable, "trigram_substring_first100", false, corpus().substrings);
}
BENCHMARK(BM_Fts5TrigramSubstringFirst100)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Fts5TrigramTwoWordsFirst100(benchmark::State& state) {
    fts5Search(state, kTrigramTable, "trigram_two_words_first100", false, corpus().twoWords);
}
BENCHMARK(BM_Fts5TrigramTwoWordsFirst100)->Unit(benchmark::kMillisecond)->Iterations(3);

// After their anchors, so they can print their ratios to them.
void BM_StringIndexPrefixSearchTop100(benchmark::State& state) { stringIndexSearch(state, corpus().prefixes, ""); }
BENCHMARK(BM_StringIndexPrefixSearchTop100)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_StringIndexSubstringSearchTop100(benchmark::State& state) {
    stringIndexSearch(state, corpus().substrings, "substring");
}
BENCHMARK(BM_StringIndexSubstringSearchTop100)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_StringIndexTwoWordSearchTop100(benchmark::State& state) { stringIndexSearch(state, corpus().twoWords, "two_words"); }
BENCHMARK(BM_StringIndexTwoWordSearchTop100)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
