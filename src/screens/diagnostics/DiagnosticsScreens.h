#pragma once

namespace platform {
class ClassRegistry;
}

// Registers the classes of the screens in this folder that are created by name (the router's map, the
// "Custom…" replacements). Called once at start-up, from registerScreensClasses().
void registerDiagnosticsScreens(platform::ClassRegistry& registry);
