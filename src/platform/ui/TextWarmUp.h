#pragma once

namespace platform {

// Starts loading the fonts (fontconfig's configuration and caches, the system font's files) on a thread of its
// own, so that the main thread's first text does not wait for them. Once per process (later calls do nothing);
// call it early in main. The thread is joined when the process ends.
void warmTextOffMainThread();

}  // namespace platform
