#pragma once
// Planted: the platform reaches up into the engine.
#include "engine/core/ZDRResource.h"
