#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Fills a format that comes from data (string tables, configuration) with texts. Only these directives are
// understood:
//   %@      the next argument
//   %N$@    argument N (counted from 1)
//   %%      a single "%"
// Every other "%" sequence is copied as it stands, so a format can never make us read arguments that are
// not there, whatever the data holds. A directive without an argument left becomes the empty text.
std::string formatWithObjects(std::string_view format, const std::vector<std::string>& args);
inline std::string formatWithObjects(std::string_view format, std::initializer_list<std::string> args) {
    return formatWithObjects(format, std::vector<std::string>(args));
}

// How many arguments the format refers to (the highest position used), for callers that check data.
size_t formatArgumentCount(std::string_view format);

