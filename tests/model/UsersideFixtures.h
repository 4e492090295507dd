#pragma once
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRReader.h"
#include "support/VectorWriter.h"

// Fixtures of tests/model/write_userside_fixtures.py, a writer independent of ours, and the checks every
// record family of the user side gets: read, write back, and every cut of the bytes refused.
namespace userside {

inline std::vector<uint8_t> usersideFixture(const std::string& name) {
    std::ifstream in(std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/model/fixtures/userside/" + name + ".bin",
                     std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using testsupport::written;

// Reads with `read` and checks that every byte was used.
template <class R>
R readWhole(const std::vector<uint8_t>& bytes, const std::function<R(ZDRReader&)>& read) {
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
    R r = read(buffer);
    EXPECT_EQ(buffer.readAllBytes().size(), 0u) << "bytes left over";
    return r;
}

// Every proper prefix of a record is a broken record: the reader raises, nothing else escapes.
template <class R>
void expectEveryCutRefused(const std::vector<uint8_t>& bytes, const std::function<R(ZDRReader&)>& read,
                           const std::string& what) {
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        ZDRInMemoryBuffer buffer{std::span<const uint8_t>(part)};
        EXPECT_THROW(read(buffer), ZDRReaderException) << what << " cut at " << cut;
    }
}

}  // namespace userside
