#pragma once
// Brings <vector> and Widget.h.
#include <vector>

#include "Widget.h"

struct Holder {
    std::vector<Widget> widgets;
};
