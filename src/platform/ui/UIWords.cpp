/*
 * Looks up the UI layer's words in one source shared by the whole process, falls back to English
 * and keeps those fallbacks in a sorted set until they are cleared.
 */
#include "platform/ui/UIWords.h"
#include <set>

namespace platform {

namespace {
struct Words {
    UIWordSource source;
    std::set<std::string> untranslated;
};
Words& words() {
    static Words shared;
    return shared;
}
}  // namespace

void setUIWordSource(UIWordSource source) { words().source = std::move(source); }

std::string uiWord(std::string_view key, std::string_view english) {
    auto& all = words();
    if (all.source)
        if (auto word = all.source(key); word && !word->empty()) return *word;
    // A word the source gives as empty also lands here; the set drops repeats.
    all.untranslated.insert(std::string(key) + " (" + std::string(english) + ")");
    return std::string(english);
}

std::vector<std::string> untranslatedUIWords() {
    const auto& set = words().untranslated;
    return {set.begin(), set.end()};
}

void clearUntranslatedUIWords() { words().untranslated.clear(); }

}  // namespace platform
