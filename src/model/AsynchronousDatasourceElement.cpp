/*
 * Orders and matches list elements by key, with a fallback for missing keys.
 */
#include "model/AsynchronousDatasourceElement.h"

int AsynchronousDatasourceElement::compare(const AsynchronousDatasourceElement& other) const {
    auto a = ident(), b = other.ident();
    // An element without a key sorts first; two without tie at 0.
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return a->compare(*b);
}

bool AsynchronousDatasourceElement::isEqualToAggregateObject(const AsynchronousDatasourceElement& other) const {
    auto a = ident(), b = other.ident();
    // Keyless elements equal only themselves, though compare gives 0 for two of them.
    if (!a || !b) return this == &other;
    return *a == *b;
}
