#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A list of key-value pairs as an array of dictionaries; the dictionary at index i holds pair i
// under "key" and "val".
class ZDRKeyValues {
public:
    const std::vector<std::map<std::string, std::string>>& values() const { return values_; }
    // First pads the array with empty dictionaries up to the index; then sets "key" / "val" of the dictionary
    // at the index to the text ("" for a missing text).
    void updateKey(std::string_view key, uint32_t index) { at(index)["key"] = std::string(key); }
    void updateValue(std::string_view value, uint32_t index) { at(index)["val"] = std::string(value); }

private:
    std::map<std::string, std::string>& at(uint32_t index) {
        if (values_.size() <= index) values_.resize(size_t(index) + 1);
        return values_[index];
    }
    std::vector<std::map<std::string, std::string>> values_;
};
