#pragma once
// Uses std::vector without including <vector>; Widget.h, which it includes, is precompiled ahead of it.
#include "Widget.h"

inline std::vector<Widget> twoWidgets() { return {Widget{}, Widget{}}; }
