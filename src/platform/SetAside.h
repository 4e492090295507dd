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

// Sets aside what stands at `path` where something else belongs (a file where a folder must be, a folder where a
// file must be), which would otherwise make every later write there fail for good, and names it in one line
// ("Something other than <what> at <path> moved to ..."). A path that cannot be cleared is named once a run, with
// `consequence` (what the caller does without it). True when the way is clear (also when nothing stands there any
// more), false when something stays in the way.
bool clearWay(const std::string& path, const std::string& what, const std::string& consequence);

// clearWay for a place where a folder belongs: a folder, a link to one (written through) and nothing stay; a
// file, a link to nothing or to a file, or anything else is set aside. True when something stood there and was
// moved aside (the caller may then make the folder), false when nothing needed moving or it could not be moved.
bool clearWayForFolder(const std::string& path, const std::string& what, const std::string& consequence);

}  // namespace setaside
}  // namespace platform
