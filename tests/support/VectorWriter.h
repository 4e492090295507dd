#pragma once
#include <cstdint>
#include <vector>
#include "foundation/ZDRWriter.h"

namespace testsupport {

// Collects written bytes.
class VectorWriter : public ZDRWriter {
public:
    void writeRaw(const void* bytes, uint32_t length) override {
        auto* p = static_cast<const uint8_t*>(bytes);
        data.insert(data.end(), p, p + length);
    }
    std::vector<uint8_t> data;
};

// What a record writes, as bytes.
template <class T>
std::vector<uint8_t> written(const T& record) {
    VectorWriter w;
    record.writeToWriter(w);
    return w.data;
}

}  // namespace testsupport
