#pragma once
#include <functional>

// The information screens' reader: answers from the network (the gallery's list and pictures, the place
// search's results) are parsed and decoded here, one at a time in the order given, so that a large answer never
// holds up the main loop. A task hands its result back to the loop that waits for it (postTo with a weak
// pointer). The thread ("info_reader") starts with the first task and lives as long as the process.
namespace inforeader {
void run(std::function<void()> task);
}
