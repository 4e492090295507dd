#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Error.h"
#include "platform/Object.h"

namespace platform {

// An object whose values can be written, validated and observed by key path, as forms bind to their models.
// Reading is Object's valueForKeyPath. A subclass answers the key paths it writes (setValueForKeyPath), may
// check and coerce values (validateValueForKeyPath), and reports each change of a value with
// didChangeValueForKeyPath, which calls the observers of that key path in the order they registered. An
// observer removed while a report is under way is not called after its removal. Main thread only.
class KeyValueObservable : public Object {
public:
    using Observer = std::function<void(const std::string& keyPath, const KeyValueObservable& object,
                                        const std::string& context)>;

    // Writes the value; the root raises the unknown-key exception.
    virtual void setValueForKeyPath(const Value& value, std::string_view keyPath) {
        (void)value;
        unknownKey(keyPath);
    }
    // True when the value (which the model may replace by a coerced one) is valid; else false with the error.
    // The root takes every value.
    virtual bool validateValueForKeyPath(Value& value, std::string_view keyPath, ErrorPtr& error) const {
        (void)value, (void)keyPath, (void)error;
        return true;
    }

    // Registers an observer of the key path with a context string; the answer names it for removal (never 0).
    uint64_t addObserver(std::string keyPath, std::string context, Observer observer) {
        uint64_t id = ++lastId_;
        observers_[id] = {std::move(keyPath), std::move(context), std::move(observer)};
        return id;
    }
    void removeObserver(uint64_t id) { observers_.erase(id); }
    size_t observerCount() const { return observers_.size(); }

    // Tells the observers of the key path that its value changed.
    void didChangeValueForKeyPath(const std::string& keyPath) const {
        std::vector<uint64_t> ids;
        for (const auto& [id, entry] : observers_)
            if (entry.keyPath == keyPath) ids.push_back(id);
        for (uint64_t id : ids) {
            auto it = observers_.find(id);
            if (it == observers_.end()) continue;
            auto entry = it->second;  // the observer may remove itself
            entry.observer(keyPath, *this, entry.context);
        }
    }

private:
    struct Entry {
        std::string keyPath, context;
        Observer observer;
    };
    std::map<uint64_t, Entry> observers_;
    uint64_t lastId_ = 0;
};

}  // namespace platform
