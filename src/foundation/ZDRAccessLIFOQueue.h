#pragma once
#include <functional>
#include <new>
#include <optional>
#include <unordered_map>
#include "platform/Log.h"

// A keyed queue in most-recently-used order (the pending loads of the HTTP fetch store).
// push and a successful find put an entry at the head; peek and pop work at the head, so the entry pushed
// or found last is taken first. The key's hashing and equality are the creator's choice (in place of
// dictionary key callbacks); nodes own their data. Not synchronised.
template <class Key, class Data, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
class ZDRAccessLIFOQueue {
public:
    ZDRAccessLIFOQueue() = default;
    explicit ZDRAccessLIFOQueue(Hash hash, Equal equal = Equal()) : lookup_(16, std::move(hash), std::move(equal)) {}
    ZDRAccessLIFOQueue(const ZDRAccessLIFOQueue&) = delete;
    ZDRAccessLIFOQueue& operator=(const ZDRAccessLIFOQueue&) = delete;
    // Releasing the queue pops every node.
    ~ZDRAccessLIFOQueue() {
        while (head_) pop();
    }

    // A new node at the head, recorded under the key. Callers push only keys that are not queued (they ask
    // find first). A node that cannot be allocated: logs "Out of memory (ZDRAccessLIFOQueue push)" and
    // queues nothing.
    void push(const Key& key, Data data) {
        Node* node = new (std::nothrow) Node{key, std::move(data), nullptr, nullptr};
        if (!node) {
            platform::log::write(platform::LogLevel::Error, "Out of memory (ZDRAccessLIFOQueue push)");
            return;
        }
        try {
            lookup_[key] = node;
        } catch (...) {
            delete node;
            platform::log::write(platform::LogLevel::Error, "Out of memory (ZDRAccessLIFOQueue push)");
            return;
        }
        pushNode(node);
    }
    // When the key is queued, moves its node to the head and answers its data; otherwise null.
    Data* find(const Key& key) {
        auto it = lookup_.find(key);
        if (it == lookup_.end()) return nullptr;
        Node* node = it->second;
        if (node != head_) {
            removeNode(node);
            pushNode(node);
        }
        return &node->data;
    }
    // The head's data, or null; nothing changes.
    Data* peek() { return head_ ? &head_->data : nullptr; }
    // Takes the head out of the queue and the lookup and answers its data; none when empty.
    std::optional<Data> pop() {
        if (!head_) return std::nullopt;
        Node* node = head_;
        removeNode(node);
        lookup_.erase(node->key);
        std::optional<Data> data(std::move(node->data));
        delete node;
        return data;
    }
    size_t count() const { return lookup_.size(); }
    bool empty() const { return head_ == nullptr; }

private:
    struct Node {
        Key key;
        Data data;
        Node* next;      // towards the oldest entry
        Node* previous;  // towards the head
    };
    // pushNode: links a node in at the head. removeNode: unlinks a node from its neighbours.
    void pushNode(Node* node) {
        node->previous = nullptr;
        node->next = head_;
        if (head_) head_->previous = node;
        head_ = node;
    }
    void removeNode(Node* node) {
        if (node->previous) node->previous->next = node->next;
        else head_ = node->next;
        if (node->next) node->next->previous = node->previous;
        node->next = node->previous = nullptr;
    }

    Node* head_ = nullptr;
    std::unordered_map<Key, Node*, Hash, Equal> lookup_;
};
