#pragma once
// Includes what it uses: it compiles on its own, with Widget.h precompiled in front or not.
#include "Widget.h"

inline int widthOf(const Widget& widget) { return widget.width; }
