#pragma once
// Included by four of the planted headers, so the check precompiles it for them.
#include "Base.h"

struct Widget : Base {
    int width = 0;
};
