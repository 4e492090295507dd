#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A text query: the distinct folded tokens of the text, sorted by byte order, a token that is contained in
// another one being dropped ("ab abc" searches for "abc" only). Immutable once made; safe to share between
// threads.
class ZDRQuery {
public:
    // Splits at every single blank, folds each part (normalizeSearchText) and keeps the distinct tokens.
    explicit ZDRQuery(std::string text);
    static std::shared_ptr<const ZDRQuery> make(std::string text) { return std::make_shared<const ZDRQuery>(std::move(text)); }

    const std::string& originalString() const { return originalString_; }
    const std::vector<std::string>& tokens() const { return tokens_; }
    int tokenCount() const { return static_cast<int>(tokens_.size()); }
    // The first longest token; "" without tokens.
    const std::string& longestToken() const;
    int maxLenIndex() const { return maxLenIndex_; }

    // Scores one record text t of n bytes: 0 no match, 1 every token found, 2 a token starts a field (right
    // after "|"), 3 a token starts the text. `longestTokenMatch`, when given, is where the longest token was
    // already found in t. Only the first occurrence of each token counts.
    uint8_t match(const uint8_t* text, uint32_t length, const uint8_t* longestTokenMatch = nullptr) const;

    // Same tokens in the same order (or the same object).
    bool isEqualToQuery(const ZDRQuery& other) const;
    // Every token of this query is contained in a token of the other, in token order; a query with more
    // tokens than the other is never its superquery.
    bool isSuperqueryOfQuery(const ZDRQuery& other) const;

private:
    std::string originalString_;
    std::vector<std::string> tokens_;
    int maxLenIndex_ = 0;
};

using ZDRQueryPtr = std::shared_ptr<const ZDRQuery>;
