/*
 * Replays short scripts of inserts and lookups on a small cache and checks which keys survive.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/LruCache.h"

using platform::LruCache;

namespace {

TEST(LruCacheTest, ForgetsTheEntryUsedLongestAgoWhenFull) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "+k" inserts k (its value is its length), "?k" looks k up
        std::vector<std::string> kept;
    };
    // In the second row the lookup of "a" leaves "bb" as the entry unused for longest, so "dddd"
    // pushes out "bb".
    const Case cases[] = {
        {"the oldest goes", {"+a", "+bb", "+ccc", "+dddd"}, {"bb", "ccc", "dddd"}},
        {"a lookup makes an entry recent", {"+a", "+bb", "+ccc", "?a", "+dddd"}, {"a", "ccc", "dddd"}},
        {"inserting a kept key replaces it in place", {"+a", "+bb", "+ccc", "+a", "+dddd"}, {"a", "ccc", "dddd"}},
        {"a missed lookup changes nothing", {"+a", "+bb", "+ccc", "?zz", "+dddd"}, {"bb", "ccc", "dddd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With room for three, the fourth distinct key forces one out.
        LruCache<size_t> cache(3);
        for (const auto& step : c.steps) {
            std::string key = step.substr(1);
            if (step[0] == '+') cache.insert(key, key.size());
            else cache.find(key);
        }
        // Size is compared as well as keys: if the counts match and each expected key is found, no
        // other key can have stayed.
        EXPECT_EQ(cache.size(), c.kept.size());
        for (const auto& key : c.kept) {
            const size_t* value = cache.find(key);
            ASSERT_NE(value, nullptr) << key;
            EXPECT_EQ(*value, key.size());
        }
    }
}

}  // namespace
