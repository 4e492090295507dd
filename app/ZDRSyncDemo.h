#pragma once
#include <ostream>
#include <string>

// The application's demo job: brings the demo shop's catalogue (domain 1: articles, prices, departments)
// up to date from the sync server at `syncURL` into the stores under the data directory, then prints what
// was synced and what the stores now hold. A first run is a full sync, later runs fetch what changed.
// Answers the process exit code (0 when the sync finished).
int runSyncDemo(const std::string& syncURL, std::ostream& out);
