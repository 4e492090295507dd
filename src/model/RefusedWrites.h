#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>
#include "platform/Error.h"

// The book-keeping of stored data whose writes the store may refuse (the basket, the favourites, the user
// lists), per key of a record: the latest write or deletion out for each key, and the keys whose latest one the
// store refused ("marked"), in the order refused.
//
// Only the answer of the latest call of a key decides: an older write answering after a newer one was asked for
// changes nothing, so a newer change always wins. What a marked key holds in memory is written again by its
// owner on its occasions (a write the store took, a load, the application's resign or end), each once.
//
// `Mark` describes what was refused (a deletion or a write, and how to name it) and carries its key as `key`.
// Main thread only, as its owners are.
template <class Key, class Mark, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
class RefusedWrites {
public:
    // A number for a new call; several keys may go out in one call (sent(key, call) for each).
    uint64_t nextCall() { return ++calls_; }
    // The call now out for `key`: earlier calls of the key no longer decide.
    void sent(const Key& key, uint64_t call) { out_[key] = call; }
    uint64_t send(const Key& key) {
        const uint64_t call = nextCall();
        sent(key, call);
        return call;
    }
    // True while a call of the key is out (its answer decides; a retry waits for it).
    bool isOut(const Key& key) const { return out_.count(key) > 0; }

    // The answer of `call` for `key`. When it is the latest call of the key, the key's mark goes, and comes back
    // at the end when `refused` names what is still not stored; true then. False for an older call's answer.
    bool answered(uint64_t call, const Key& key, std::optional<Mark> refused) {
        auto at = out_.find(key);
        if (at == out_.end() || at->second != call) return false;
        out_.erase(at);
        forget(key);
        if (refused) marked_.push_back(std::move(*refused));
        return true;
    }

    // Marks a key whose write was refused outside the numbered calls (its call had no number yet).
    void mark(Mark refused) {
        forget(refused.key);
        marked_.push_back(std::move(refused));
    }

    // What is marked, in the order refused.
    const std::vector<Mark>& marked() const { return marked_; }
    bool empty() const { return marked_.empty(); }
    void forget(const Key& key) {
        std::erase_if(marked_, [&](const Mark& mark) { return Equal()(mark.key, key); });
    }
    // Forgets every mark and every call out (a change that stands for all of them, as an emptying).
    void clear() {
        marked_.clear();
        out_.clear();
    }

private:
    uint64_t calls_ = 0;
    std::unordered_map<Key, uint64_t, Hash, Equal> out_;
    std::vector<Mark> marked_;
};

// The error naming what is unsaved becomes `now`; true when that changed what it says (listeners are told when
// what stays unsaved changed, not on every answer).
inline bool unsavedErrorChanged(platform::ErrorPtr& held, platform::ErrorPtr now) {
    if (!now && !held) return false;
    if (now && held && now->description() == held->description()) return false;
    held = std::move(now);
    return true;
}
