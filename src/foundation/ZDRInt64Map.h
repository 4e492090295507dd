#pragma once
// ZDRInt64Map is declared with ZDRInt32Map, the same map over 64-bit keys.
#include "foundation/ZDRInt32Map.h"
