#pragma once
// ZDRInt64Array is declared with ZDRInt32Array.
#include "foundation/ZDRInt32Array.h"
