#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>
#include "platform/Exception.h"

// The text of a key or value in a description: a string as it is; an object (or pointer to one)
// that answers descriptionWithIndent(level) gives that; else one that answers description(); else a Value's
// toString(); else a number in decimal.
template <class T>
std::string ZDRDescriptionOf(const T& v, uint32_t level) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(v));
    } else if constexpr (requires { v.descriptionWithIndent(level); }) {
        return v.descriptionWithIndent(level);
    } else if constexpr (requires { v->descriptionWithIndent(level); }) {
        return v ? v->descriptionWithIndent(level) : std::string("(null)");
    } else if constexpr (requires { v.description(); }) {
        return std::string(v.description());
    } else if constexpr (requires { v->description(); }) {
        return v ? std::string(v->description()) : std::string("(null)");
    } else if constexpr (requires { v.toString(); }) {
        return v.toString();
    } else {
        static_assert(std::is_arithmetic_v<T>, "no text form for this type");
        return std::to_string(v);
    }
}

// A dictionary that keeps its keys in insertion order. Not synchronised.
template <class K, class V, class Hash = std::hash<K>, class Equal = std::equal_to<K>>
class ZDROrderedDictionary {
public:
    ZDROrderedDictionary() = default;
    explicit ZDROrderedDictionary(uint32_t capacity) {
        dictionary_.reserve(capacity);
        array_.reserve(capacity);
    }

    // A new key is appended to the order; an existing key keeps its place and gets the new value.
    void setObject(V value, const K& key) {
        auto it = dictionary_.find(key);
        if (it != dictionary_.end()) {
            it->second = std::move(value);
            return;
        }
        dictionary_.emplace(key, std::move(value));
        array_.push_back(key);
    }
    // Removes the key first if present, then inserts it into the order at the index (at most count;
    // kRangeException beyond) and sets the value.
    void insertObject(V value, const K& key, uint32_t index) {
        removeObjectForKey(key);
        if (index > array_.size())
            throw platform::Exception(platform::kRangeException, "ZDROrderedDictionary: index beyond bounds");
        array_.insert(array_.begin() + index, key);
        dictionary_.emplace(key, std::move(value));
    }
    void removeObjectForKey(const K& key) {
        if (dictionary_.erase(key) == 0) return;
        Equal equal;
        array_.erase(std::find_if(array_.begin(), array_.end(), [&](const K& k) { return equal(k, key); }));
    }
    uint32_t count() const { return uint32_t(array_.size()); }
    // The value, or null.
    const V* objectForKey(const K& key) const {
        auto it = dictionary_.find(key);
        return it == dictionary_.end() ? nullptr : &it->second;
    }
    V* objectForKey(const K& key) {
        auto it = dictionary_.find(key);
        return it == dictionary_.end() ? nullptr : &it->second;
    }
    // The keys in order (keyEnumerator) and in reverse order (reverseKeyEnumerator).
    const std::vector<K>& keyEnumerator() const { return array_; }
    std::vector<K> reverseKeyEnumerator() const { return {array_.rbegin(), array_.rend()}; }
    const K& keyAtIndex(uint32_t index) const {
        if (index >= array_.size())
            throw platform::Exception(platform::kRangeException, "ZDROrderedDictionary: index beyond bounds");
        return array_[index];
    }
    // Reorders the keys; the comparator answers negative, 0 or positive (a stable sort).
    void sortUsingComparator(const std::function<int(const K&, const K&)>& comparator) {
        std::stable_sort(array_.begin(), array_.end(), [&](const K& a, const K& b) { return comparator(a, b) < 0; });
    }
    // The entries in order.
    template <class F>
    void forEach(F f) const {
        for (const K& key : array_) f(key, dictionary_.find(key)->second);
    }

    // descriptionWithLocale:indent: four spaces per level: "{", one "key = value;" line per entry indented
    // four more, "}", each followed by a line break.
    std::string descriptionWithIndent(uint32_t level) const {
        std::string prefix(size_t(level) * 4, ' ');
        std::string text = prefix + "{\n";
        for (const K& key : array_) {
            text += prefix + "    " + ZDRDescriptionOf(key, level) + " = " +
                    ZDRDescriptionOf(dictionary_.find(key)->second, level) + ";\n";
        }
        text += prefix + "}\n";
        return text;
    }
    std::string description() const { return descriptionWithIndent(0); }

private:
    std::unordered_map<K, V, Hash, Equal> dictionary_;
    std::vector<K> array_;
};
