#pragma once
// Uses std::vector before the include that brings it: a header included only after its first line of code is
// never precompiled ahead of it.
#include "Base.h"

inline std::vector<Base> twoBases() { return {Base{}, Base{}}; }

#include "Holder.h"
