#pragma once

namespace platform {

// Registers the platform classes that are created by name (ClassRegistry), so that the linker keeps them and
// customer classes can replace them. The application's start-up calls it first, before the libraries above.
// The platform's own classes are made directly so far; the view classes that screens name go here.
void registerPlatformClasses();

}  // namespace platform
