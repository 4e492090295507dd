#pragma once
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace platform {

// A bounded map that forgets the entry used longest ago when it is full. Keys are strings (callers pack what
// identifies an entry into one). Not locked: the owner guards it, or keeps it to one thread.
template <class Value>
class LruCache {
public:
    explicit LruCache(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}
    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;

    // The entry of the key, made the most recent; none when absent.
    Value* find(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        entries_.splice(entries_.begin(), entries_, it->second);
        return &it->second->second;
    }

    // Puts the value in as the most recent entry (replacing one of the same key), forgetting the oldest entry
    // when full; answers the value as stored.
    Value& insert(const std::string& key, Value value) {
        if (Value* existing = find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        if (entries_.size() >= capacity_) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
        entries_.emplace_front(key, std::move(value));
        index_.emplace(key, entries_.begin());
        return entries_.front().second;
    }

    // Takes out the entry used longest ago and answers its value; none when empty.
    std::optional<Value> popOldest() {
        if (entries_.empty()) return std::nullopt;
        std::optional<Value> value(std::move(entries_.back().second));
        index_.erase(entries_.back().first);
        entries_.pop_back();
        return value;
    }

    size_t size() const { return entries_.size(); }
    void clear() {
        index_.clear();
        entries_.clear();
    }

private:
    size_t capacity_;
    std::list<std::pair<std::string, Value>> entries_;  // most recent first
    std::unordered_map<std::string, typename std::list<std::pair<std::string, Value>>::iterator> index_;
};

}  // namespace platform
