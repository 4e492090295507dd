#pragma once
// ZDRInt64Array (Part 1.106) is declared with ZDRInt32Array.
#include "foundation/ZDRInt32Array.h"
