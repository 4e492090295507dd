// The hash that names files on disk: its values are fixed, since files named by an earlier build must be found.
#include <gtest/gtest.h>
#include <cstdint>
#include <string_view>
#include "platform/Fnv1a.h"

namespace {

TEST(Fnv1aTest, GivesTheValuesFilesWereNamedWith) {
    struct HashedText {
        std::string_view text;
        uint64_t withOwnSeed, withPublishedBasis;
    };
    const HashedText known[] = {
        {"", 0x14650fb0739d0383ull, 0xcbf29ce484222325ull},
        {"a", 0x44bd8ad473cd9906ull, 0xaf63dc4c8601ec8cull},
        {"foobar", 0x88fad7c0a8ff07f2ull, 0x85944171f73967e8ull},
    };
    for (const auto& entry : known) {
        EXPECT_EQ(platform::fnv1a(entry.text.data(), entry.text.size()), entry.withOwnSeed) << entry.text;
        EXPECT_EQ(platform::fnv1a(entry.text.data(), entry.text.size(), 14695981039346656037ull), entry.withPublishedBasis)
            << entry.text;
    }
    // Hashing on from a part gives the hash of the whole.
    const std::string_view whole = "foobar";
    EXPECT_EQ(platform::fnv1a(whole.data() + 3, 3, platform::fnv1a(whole.data(), 3)), 0x88fad7c0a8ff07f2ull);
}

}  // namespace
