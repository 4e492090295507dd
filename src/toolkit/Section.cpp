/*
 * Ranks a section by its name and joins rank and name into the text by which sections are ordered.
 */
#include "toolkit/Section.h"
#include "platform/ThreadChecker.h"
#include <limits>

// name_ is declared before orderId_, so the rank is worked out from the name already moved in, not
// from the moved-from parameter.
Section::Section(std::string name) : name_(std::move(name)), orderId_(orderIdForName(name_)) {}

int32_t Section::orderIdForName(const std::string& name) {
    if (name == "AggregateDepartment") return 0;
    if (name == "AggregateArticle") return 1;
    if (name == "AggregateArticlePosition") return 2;
    return std::numeric_limits<int32_t>::max();
}

std::string Section::sortableName() const { return std::to_string(orderId_) + name_; }

// Reduces the string result to -1, 0 or 1, which compareReverse can negate without overflow.
int Section::compare(const Section& other) const {
    SC_ASSERT_MAIN_THREAD();
    int c = sortableName().compare(other.sortableName());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string Section::description() const {
    SC_ASSERT_MAIN_THREAD();
    std::string out = name_ + " : (";
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (i) out += ", ";
        auto key = rows_[i] ? rows_[i]->ident() : nullptr;
        out += rows_[i] ? rows_[i]->className() + (key ? " ident=" + key->identifier() : "") : "null";
    }
    return out + ")";
}
