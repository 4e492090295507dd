#pragma once
#include "platform/AtomicFile.h"

// The stores' name for the platform's atomic file writer (temporary file, then a rename; see there).
using ZDRAtomicFile = platform::AtomicFile;
