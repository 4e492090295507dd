#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Error.h"
#include "platform/Object.h"
#include "platform/Subscription.h"

namespace platform {

// An object whose values can be written, validated and observed by key path, as forms bind to their models.
// Reading is Object's valueForKeyPath. A subclass answers the key paths it writes (setValueForKeyPath), may
// check and coerce values (validateValueForKeyPath), and reports each change of a value with
// didChangeValueForKeyPath, which calls the observers of that key path in the order they registered. An
// observer's handle ends its registration; one ended while a report is under way is not called after that, and a
// handle may outlive the object. Main thread only.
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

    // Registers an observer of the key path with a context string, until the handle ends.
    [[nodiscard]] Subscription addObserver(std::string keyPath, std::string context, Observer observer) {
        uint64_t id = ++lastId_;
        observers_->entries[id] = {std::move(keyPath), std::move(context), std::move(observer)};
        return Subscription([weak = std::weak_ptr<Observers>(observers_), id] {
            if (auto observers = weak.lock()) observers->entries.erase(id);
        });
    }
    size_t observerCount() const { return observers_->entries.size(); }

    // Tells the observers of the key path that its value changed.
    void didChangeValueForKeyPath(const std::string& keyPath) const {
        std::vector<uint64_t> ids;
        for (const auto& [id, entry] : observers_->entries)
            if (entry.keyPath == keyPath) ids.push_back(id);
        for (uint64_t id : ids) {
            auto it = observers_->entries.find(id);
            if (it == observers_->entries.end()) continue;
            auto entry = it->second;  // the observer may end its own registration
            entry.observer(keyPath, *this, entry.context);
        }
    }

private:
    struct Entry {
        std::string keyPath, context;
        Observer observer;
    };
    // Shared with the handles, which may outlive the object.
    struct Observers {
        std::map<uint64_t, Entry> entries;
    };
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
    uint64_t lastId_ = 0;
};

}  // namespace platform
