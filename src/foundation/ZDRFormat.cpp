#include "foundation/ZDRFormat.h"

namespace {

// Parses a directive at format[i] == '%'. Answers the number of characters it spans (0 when it is none of
// ours) and the argument index it names (-1 for "%%").
size_t parseDirective(std::string_view format, size_t i, size_t& sequential, long& index) {
    if (i + 1 >= format.size()) return 0;
    char c = format[i + 1];
    if (c == '%') {
        index = -1;
        return 2;
    }
    if (c == '@') {
        index = long(sequential++);
        return 2;
    }
    // Positional: %N$@ with N of at most a few digits.
    size_t j = i + 1;
    size_t n = 0;
    while (j < format.size() && j - i <= 4 && format[j] >= '0' && format[j] <= '9') n = n * 10 + size_t(format[j++] - '0');
    if (j == i + 1 || n == 0 || j + 1 >= format.size() || format[j] != '$' || format[j + 1] != '@') return 0;
    index = long(n - 1);
    return j + 2 - i;
}

}  // namespace

std::string formatWithObjects(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size());
    size_t sequential = 0;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        long index = 0;
        size_t len = parseDirective(format, i, sequential, index);
        if (len == 0) {
            out += format[i++];
            continue;
        }
        if (index < 0)
            out += '%';
        else if (size_t(index) < args.size())
            out += args[size_t(index)];
        i += len;
    }
    return out;
}

size_t formatArgumentCount(std::string_view format) {
    size_t sequential = 0, highest = 0;
    for (size_t i = 0; i < format.size();) {
        long index = 0;
        size_t len = format[i] == '%' ? parseDirective(format, i, sequential, index) : 0;
        if (len == 0) {
            ++i;
            continue;
        }
        if (index >= 0 && size_t(index) + 1 > highest) highest = size_t(index) + 1;
        i += len;
    }
    return highest;
}

