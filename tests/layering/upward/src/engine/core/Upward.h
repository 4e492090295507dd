#pragma once
// Planted: a core value reaches up into sync.
#include "engine/sync/ZDRSync.h"
