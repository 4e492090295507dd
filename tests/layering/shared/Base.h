#pragma once
// Planted for the CTest headers.shared_prefix_hides_nothing: a header the others include, compiled ahead of them.
#include <memory>
#include <string>

struct Base {
    std::string name;
    std::shared_ptr<int> count;
};
