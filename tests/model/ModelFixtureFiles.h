#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace modelfixtures {

// The bytes of a file in tests/model/fixtures/; a missing file fails the test that asked for it.
inline std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/model/fixtures/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace modelfixtures
