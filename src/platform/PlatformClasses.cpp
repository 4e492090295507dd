/*
 * Provides an empty registration step: calling it currently has no effect.
 */
#include "platform/PlatformClasses.h"

namespace platform {

void registerPlatformClasses() {}

}  // namespace platform
