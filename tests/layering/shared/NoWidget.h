#pragma once
// Uses Widget without including Widget.h, which the check precompiles for the headers that do include it.
#include "Base.h"

inline int heightOf(const Widget& widget) { return widget.width * 2; }
