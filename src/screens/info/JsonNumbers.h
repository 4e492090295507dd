#pragma once
#include <string>
#include <nlohmann/json.hpp>

// A number of a JSON answer as the screens read it: a number as it is, a text that holds one read as a
// number, anything else (or a text that is not a number) 0. Any thread.
inline double jsonNumber(const nlohmann::json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        try {
            return std::stod(value.get<std::string>());
        } catch (...) {
        }
    }
    return 0;
}
