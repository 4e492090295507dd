#pragma once

// Registers the foundation classes that are created by name (ClassRegistry). Called once at start-up, after
// platform::registerPlatformClasses(). The foundation makes its objects directly so far.
void registerFoundationClasses();
