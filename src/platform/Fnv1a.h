#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// The FNV-1a hash over 64 bits: quick, not cryptographic. The names of files on disk and the keys of caches are
// made with it, so its results never change: files written by an earlier build must be found again.
//
// The seed is this project's own: the published offset basis (14695981039346656037) without its last digit, as
// the first hashes were made. It spreads as well, and changing it would orphan every file named with it; the
// published basis can be handed in where a standard hash is wanted.
constexpr uint64_t kFnv1aSeed = 1469598103934665603ull;
constexpr uint64_t kFnv1aPrime = 1099511628211ull;

// One step: the value folded into the hash (a byte, or a wider word where a caller hashes words).
constexpr uint64_t fnv1aStep(uint64_t hash, uint64_t value) { return (hash ^ value) * kFnv1aPrime; }

// The hash of `size` bytes, continuing from `hash`.
inline uint64_t fnv1a(const void* data, size_t size, uint64_t hash = kFnv1aSeed) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = fnv1aStep(hash, bytes[i]);
    return hash;
}

}  // namespace platform
