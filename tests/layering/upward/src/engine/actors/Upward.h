#pragma once
// Planted: an actor reaches up into the stores.
#include "engine/storage/ZDRStore.h"
// Allowed: the actors use core values.
#include "engine/core/ZDRStorageError.h"
