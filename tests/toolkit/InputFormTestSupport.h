/*
 * Gives the form tests a model kept in a map and a delegate kept as a log, so that they can read
 * what a binding did. A write stores the value and then notifies the observers; validation is a
 * separate call that stores nothing, but may change its argument.
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/KeyValueObserving.h"
#include "toolkit/ZDRInputBinding.h"

namespace inputtest {

// A form's model: values by key; "email" is valid only with an "@", and "code" is coerced to upper case.
class FormModel : public platform::KeyValueObservable {
public:
    // Tests set start values here directly, which neither notifies observers nor counts as a
    // write.
    std::map<std::string, platform::Value> values;
    int writes = 0;

    platform::Value valueForKey(std::string_view key) const override {
        // A lookup with find leaves the map unchanged; an unknown key gives an empty value.
        auto it = values.find(std::string(key));
        return it == values.end() ? platform::Value() : it->second;
    }
    // Stores before notifying, so an observer that reads back gets the new value. Equal values
    // count and notify too, nothing is validated, and the key path is used whole as the map key.
    void setValueForKeyPath(const platform::Value& value, std::string_view keyPath) override {
        ++writes;
        values[std::string(keyPath)] = value;
        didChangeValueForKeyPath(std::string(keyPath));
    }
    bool validateValueForKeyPath(platform::Value& value, std::string_view keyPath,
                                 platform::ErrorPtr& error) const override {
        if (keyPath == "code") {
            std::string text = value.toString();
            // The cast to unsigned char is needed because toupper is undefined for negative char
            // values.
            for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            value = platform::Value(text);
        }
        // An empty or absent value fails as well.
        if (keyPath == "email" && value.toString().find('@') == std::string::npos) {
            error = platform::makeError("Form", 1, "E-mail address missing",
                                        platform::Value(platform::Value::Dictionary{
                                            {"NSLocalizedRecoverySuggestion", platform::Value("Type an address with @.")}}));
            return false;
        }
        return true;
    }
};

// Records the binding delegate's messages as "<message> <key path>".
class RecordingBindingDelegate : public ZDRInputBindingDelegate {
public:
    std::vector<std::string> log;
    bool allowBegin = true;
    void inputBindingWillBeginEditing(ZDRInputBinding& b) override { log.push_back("willBegin " + b.keyPath()); }
    void inputBindingDidBeginEditing(ZDRInputBinding& b) override { log.push_back("didBegin " + b.keyPath()); }
    void inputBindingWillEndEditing(ZDRInputBinding& b) override { log.push_back("willEnd " + b.keyPath()); }
    void inputBindingDidEndEditing(ZDRInputBinding& b) override { log.push_back("didEnd " + b.keyPath()); }
    bool inputBindingShouldBeginEditing(ZDRInputBinding&) override { return allowBegin; }
};

}  // namespace inputtest
