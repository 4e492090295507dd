#pragma once
// Helpers of the record-format tests (record format, buffers, keys, byte blocks, maps, containers).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "foundation/ZDRGenericStreamWriter.h"

namespace zdrtest {

using Bytes = std::vector<uint8_t>;

// "03 00 61" -> {3, 0, 0x61}
inline Bytes hex(const std::string& text) {
    Bytes out;
    unsigned value = 0;
    int digits = 0;
    for (char c : text) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) continue;
        value = value << 4 | unsigned(v);
        if (++digits == 2) {
            out.push_back(uint8_t(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

inline std::string toHex(const Bytes& bytes) {
    std::string out;
    char buffer[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02X", bytes[i]);
        if (i) out += ' ';
        out += buffer;
    }
    return out;
}

// The bytes that `write` produces through a ZDRNSMutableDataWriter.
inline Bytes written(const std::function<void(ZDRWriter&)>& write) {
    ZDRNSMutableDataWriter writer;
    write(writer);
    return writer.data();
}

}  // namespace zdrtest
