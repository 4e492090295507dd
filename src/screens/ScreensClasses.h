#pragma once

namespace platform {
class ClassRegistry;
}

// Registers the classes of every screens folder: common/ first, then the five peer folders.
void registerScreensClasses(platform::ClassRegistry& registry);

// The classes of every library up to the screens, in start-up order (up to the shell, then the screens).
void registerClassesUpToScreens(platform::ClassRegistry& registry);
