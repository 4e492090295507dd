#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Mutex.h"
#include "platform/StringsFile.h"
#include "platform/Value.h"

namespace platform {

// An application bundle: a directory holding "Info.plist" (an XML property list), resources at its top level,
// localised resources in "<language>.lproj" folders and sub-bundles such as "AppData.bundle". The resource
// directory is the bundle directory itself.
//
// The main bundle is the directory set with `setMainBundlePath`, else SHOPCLIENT_BUNDLE, else "data/demo" of the
// source tree. All operations may be called from any thread.
class Bundle {
public:
    explicit Bundle(std::string path);
    // A bundle over an existing directory, else null.
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);

    static std::shared_ptr<Bundle> main();
    // Replaces the main bundle (tests, the driver); an empty path goes back to the default.
    static void setMainBundlePath(const std::string& path);
    static std::string defaultMainBundlePath();

    const std::string& bundlePath() const { return path_; }
    const std::string& resourcePath() const { return path_; }

    // The Info.plist dictionary; an empty dictionary when the file is missing or unreadable (logged).
    const Value& infoDictionary() const { return info_; }
    const Value& objectForInfoDictionaryKey(std::string_view key) const { return info_[key]; }
    // "CFBundleIdentifier", empty when absent.
    std::string bundleIdentifier() const;
    // "CFBundleDevelopmentRegion", "en" when absent.
    std::string developmentLocalization() const;

    // The names of the bundle's "<name>.lproj" folders, sorted.
    std::vector<std::string> localizations() const;
    // The bundle's localisations in the order lookups try them: those matching the user's preferred languages
    // (Locale::preferredLanguages; "de-CH" matches "de-CH", "de_CH", then "de"), then the development one.
    std::vector<std::string> preferredLocalizations() const;

    // The path of the resource `name`.`type` (just `name` when the type is empty; a type may start with "."),
    // optionally in `subdirectory`, or none. Without a localisation: the top level first, then each preferred
    // localisation's folder. With one: the top level, then only that localisation's folder. Directories (such
    // as sub-bundles) count as resources. Names that would leave the bundle ("..", absolute) find nothing.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                               std::string_view subdirectory = {},
                                               std::string_view localization = {}) const;

    // The string table `table`.strings (the default table "Localizable" for an empty name) of the localisation,
    // or of the first preferred localisation that has a readable one (a malformed or empty file is logged and
    // passed over); none when there is none. Tables are read once and kept.
    std::shared_ptr<const StringTable> stringTable(std::string_view table, std::string_view localization = {}) const;
    // Reads one string table file. A file without a single entry (emptied, cut to nothing, only comments) fails
    // like a malformed one, so the reader falls back as for a damaged table instead of showing every text by its
    // key; `error` names the file and why.
    static std::optional<StringTable> readStringTable(const std::string& path, std::string* error);
    // The text for `key` from the table; when missing, `value` unless it is empty, else the key.
    std::string localizedStringForKey(std::string_view key, std::string_view value = {},
                                      std::string_view table = {}) const;

private:
    std::string path_;
    Value info_;
    mutable platform::Mutex mutex_;
    // Tables read so far by the path of their file; a null entry remembers a malformed file.
    mutable std::map<std::string, std::shared_ptr<const StringTable>, std::less<>> tables_ SC_GUARDED_BY(mutex_);
};

}  // namespace platform
