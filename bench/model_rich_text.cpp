// Rich text of content pages as HTML: a 4 MB text under 31 nested tags (BM_NestedRichText), written out as
// the page screens do once per display. The anchor, BM_PlainText, writes the same text alone, escaped as
// character data: the work any rendering of that text must do. The ratio says what the nesting costs on top;
// with one buffer for the whole tree, made at its full size up front, it stays near 1 whatever the depth
// (copying the inner text at every level, as a fragment per tag did, made it about the depth; growing the one
// buffer step by step cost some 20 times the anchor). Run by hand; compare the two in one run.
#include <benchmark/benchmark.h>
#include <string>
#include "model/RTag.h"

namespace {

constexpr size_t kTextSize = 4 << 20;
constexpr int kDepth = 31;

std::string plainText() {
    std::string text;
    text.reserve(kTextSize);
    const std::string line = "Drill bits &amp; screws, 5 &lt; 7, the 10 mm set. ";
    while (text.size() + line.size() <= kTextSize) text += line;
    return text;
}

RTagPtr nestedTree(const std::string& text) {
    RTagPtr tag = std::make_shared<RPCData>(text);
    for (int level = 0; level < kDepth; ++level) {
        std::vector<RTagPtr> children{tag};
        if (level % 3 == 0) tag = std::make_shared<RStrong>(std::move(children));
        else if (level % 3 == 1) tag = std::make_shared<RP>(std::move(children));
        else tag = std::make_shared<RLi>(std::move(children));
    }
    return std::make_shared<RBody>(std::vector<RTagPtr>{tag});
}

void BM_PlainText(benchmark::State& state) {
    const std::string text = plainText();
    for (auto _ : state) {
        std::string out = escapeCharacterData(text);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);


void BM_NestedRichText(benchmark::State& state) {
    const std::string text = plainText();
    const RTagPtr tree = nestedTree(text);
    for (auto _ : state) {
        std::string out = tree->toString();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_NestedRichText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
