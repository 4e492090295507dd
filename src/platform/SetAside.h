#pragma once
#include <string>
#include <vector>

namespace platform {

// Copies of damaged files kept for inspection beside the file they were: "<path>.damaged-<seconds since
// 1970>", with "-<n>" when that name is taken already. Only the newest copy of a path is kept (a file damaged
// again at every run would otherwise fill the disk with copies, a 64 MB data sheet each time).
namespace setaside {

// A free name for a new copy of `path`.
std::string freshName(const std::string& path);

// Removes every copy of `path` but `kept` (the one just made), with their companions: entries named exactly
// "<path>.damaged-<digits>[-<digits>]" followed by nothing or one of `companionSuffixes` (".wal"). Nothing else
// is touched, whatever its name starts with. Answers what to add to the caller's log line: empty when there was
// nothing to remove, else how many copies were removed and the name of each that could not be (left where it is).
std::string removeOlder(const std::string& path, const std::string& kept,
                        const std::vector<std::string>& companionSuffixes = {});

}  // namespace setaside
}  // namespace platform
