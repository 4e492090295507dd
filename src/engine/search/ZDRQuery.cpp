/*
 * Breaks a query's text into folded tokens once, in the constructor, so that matching a record is
 * a plain byte search for each token. The constructor also notes where the longest token stands; a
 * caller that has already found that token in a record can hand its position to match, which then
 * skips that search.
 */
#include "engine/search/ZDRQuery.h"
#include <algorithm>
#include <string_view>
#include "engine/search/ZDRSearchText.h"

namespace {

const uint8_t* find(const uint8_t* text, uint32_t length, const std::string& token) {
    std::string_view hay(reinterpret_cast<const char*>(text), length);
    size_t at = hay.find(token);
    return at == std::string_view::npos ? nullptr : text + at;
}

}  // namespace

ZDRQuery::ZDRQuery(std::string text) : originalString_(std::move(text)) {
    std::string_view rest(originalString_);
    while (true) {
        // A no-break space (U+00A0, what a text copied from a page often holds) parts words as a blank does:
        // folded, it would join them with a sign no record holds there.
        size_t blank = rest.find(' ');
        size_t width = 1;
        // Also true when no blank is left, as npos is the largest value; the width of 2 skips both
        // UTF-8 bytes.
        if (size_t noBreak = rest.find("\xC2\xA0"); noBreak < blank) {
            blank = noBreak;
            width = 2;
        }
        std::string token = normalizeSearchText(rest.substr(0, blank));
        if (!token.empty()) {
            bool covered = false;
            for (const auto& existing : tokens_)
                if (existing.find(token) != std::string::npos) { covered = true; break; }
            if (!covered) {
                auto contained = std::find_if(tokens_.begin(), tokens_.end(),
                                              [&](const std::string& existing) { return token.find(existing) != std::string::npos; });
                if (contained != tokens_.end()) *contained = std::move(token);
                else tokens_.push_back(std::move(token));
            }
        }
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + width);
    }
    // Sorting comes before the search for the longest token, since maxLenIndex_ is a position in
    // the sorted list.
    std::sort(tokens_.begin(), tokens_.end());
    size_t longest = 0;
    for (size_t i = 0; i < tokens_.size(); ++i)
        if (tokens_[i].size() > tokens_[longest].size()) longest = i;
    maxLenIndex_ = static_cast<int>(longest);
}

const std::string& ZDRQuery::longestToken() const {
    static const std::string empty;
    return tokens_.empty() ? empty : tokens_[static_cast<size_t>(maxLenIndex_)];
}

uint8_t ZDRQuery::match(const uint8_t* text, uint32_t length, const uint8_t* longestTokenMatch) const {
    if (tokens_.empty()) return 1;
    uint8_t score = 1;
    for (size_t i = 0; i < tokens_.size(); ++i) {
        // The given pointer must point into this same text: it is compared with its start, and the
        // byte before it may be read.
        const uint8_t* at = (longestTokenMatch && static_cast<int>(i) == maxLenIndex_) ? longestTokenMatch
                                                                                       : find(text, length, tokens_[i]);
        if (!at) return 0;
        // Testing for the start first keeps at[-1] inside the text. In "ab|cd", "cd" alone scores
        // 2; "ab" and "cd" together score 3.
        if (at == text) score = 3;
        else if (at[-1] == '|' && score < 2) score = 2;
    }
    return score;
}

bool ZDRQuery::isEqualToQuery(const ZDRQuery& other) const {
    return this == &other || tokens_ == other.tokens_;
}

bool ZDRQuery::isSuperqueryOfQuery(const ZDRQuery& other) const {
    if (tokens_.size() > other.tokens_.size()) return false;
    size_t i = 0, j = 0;
    // A hit advances only i, so one token can cover several: "ab" and "bc" both lie in "abc".
    while (true) {
        if (i == tokens_.size()) return true;
        if (j == other.tokens_.size()) return false;
        if (other.tokens_[j].find(tokens_[i]) != std::string::npos) ++i;
        else ++j;
    }
}
