#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "platform/Value.h"
#include "shell/DelegateScreenServices.h"

// The pictures of a shop's top-level departments, taken from a property list of the application bundle
// instead of the catalogue: for a department name it answers the icon path of the nearest pattern listed for
// the shop (a bundle image name, or a PDF path when it contains ".pdf").
//
// The list: the bundle file named by the shop string "tldIconOverridePlist" (its name with any extension),
// a dictionary from the shop id in decimal to the shop's dictionary of name pattern to icon path. Patterns
// are normalised on reading (normalizeString); two that normalise alike leave the one read last (the list's
// keys are read in their sorted order).
//
// Matching: the nearest remaining pattern by Levenshtein distance over the normalised name, with no limit;
// among equally near patterns the first in sorted order wins. Each pattern serves one name only: it leaves the
// pool when it is given, and the name keeps its answer for the life of the instance (asked again, it gets
// the same path). Answers therefore depend on the order in which names are asked.
//
// The application delegate makes one per shop on first use (departmentIconOverride) and drops it after every
// successful sync, so the next use reads the list again. Main thread only.
class DepartmentIconOverride : public DepartmentIconLookup {
public:
    // Reads the shop's patterns from the configured list; without the setting, the file, or the shop's entry
    // the override answers nothing for every name.
    explicit DepartmentIconOverride(uint32_t shopId);
    // The patterns given directly (already the shop's dictionary: pattern to path), for tests and callers that
    // hold the list themselves.
    static std::shared_ptr<DepartmentIconOverride> withPatterns(const platform::Value::Dictionary& patterns);

    // Lower case, every UTF-16 unit that is no letter (or combining mark) removed, the letters' order kept.
    static std::string normalizeString(std::string_view text);
    // The icon path for the name, none when no pattern is left (see above).
    std::optional<std::string> iconPathForName(const std::string& name);
    // The delegate's interface: the same, empty for none.
    std::string iconPathForDepartmentName(const std::string& name) override;

    // The patterns not given yet.
    size_t remainingPatterns() const { return patternToPath_.size(); }

private:
    DepartmentIconOverride() = default;
    void takePatterns(const platform::Value::Dictionary& patterns);

    bool configured_ = false;
    // Normalised pattern to path, the patterns not given yet; compared in this (sorted) order.
    std::map<std::string, std::string> patternToPath_;
    // The answers given: the name as asked to its path.
    std::map<std::string, std::string, std::less<>> nameToPath_;
};
