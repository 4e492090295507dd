#pragma once
// ZDRInt64Map (Part 1.105) is declared with ZDRInt32Map, the same map over 64-bit keys.
#include "foundation/ZDRInt32Map.h"
