/*
 * Finds resources, string tables and Info.plist values in a directory laid out as an application
 * bundle. The shared main bundle is built on first use under mainMutex and dropped when its path
 * is set, while callers holding the old one keep it alive. Lookups turn a localisation, or the
 * user's preferred languages, into an ordered list of .lproj folders and take the first that has
 * what is asked. Each bundle caches its string tables by file path under its own mutex; path_ and
 * info_ do not change after the constructor and are read without a lock.
 */
#include "platform/Bundle.h"
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include "platform/Locale.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/Mutex.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

platform::Mutex mainMutex;
std::shared_ptr<Bundle> mainBundle SC_GUARDED_BY(mainMutex);
std::string mainPath SC_GUARDED_BY(mainMutex);

bool exists(const std::string& path) {
    std::error_code ec;
    // The error_code form answers false where the plain one would throw, for example on a folder
    // that may not be searched.
    return fs::exists(path, ec);
}

// A relative path that stays inside the bundle: no absolute path, no "..".
bool staysInside(std::string_view relative) {
    // Empty passes because type, subdirectory and localisation may be left out; a caller that
    // needs a name tests for that itself.
    if (relative.empty()) return true;
    if (relative.front() == '/' || relative.find('\0') != std::string_view::npos) return false;
    // Compares whole path components, so "a..b" is allowed and "a/../b" is not.
    for (const auto& part : fs::path(relative))
        if (part == "..") return false;
    return true;
}

// Adds a slash only where one is needed: an empty second part leaves the first as it is, and an
// empty first part gives no leading slash, so the result stays relative.
std::string join(std::string_view a, std::string_view b) {
    if (b.empty()) return std::string(a);
    std::string out(a);
    if (!out.empty() && out.back() != '/') out += '/';
    out.append(b);
    return out;
}

}  // namespace

// info_ starts as an empty dictionary and is replaced only by a plist that is one, so key lookups
// work on a bundle without a usable file. Trailing slashes go, but a lone "/" stays.
Bundle::Bundle(std::string path) : path_(std::move(path)), info_(Value::Dictionary{}) {
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    std::string plist = path_ + "/Info.plist";
    if (!exists(plist)) return;
    std::string error;
    auto info = PropertyList::readFile(plist, &error);
    if (!info) {
        log::write(LogLevel::Warning, "bundle: " + error);
    } else if (!info->isDictionary()) {
        log::write(LogLevel::Warning, "bundle: " + plist + " is not a dictionary");
    } else {
        info_ = std::move(*info);
    }
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return nullptr;
    return std::make_shared<Bundle>(path);
}

std::string Bundle::defaultMainBundlePath() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("SHOPCLIENT_BUNDLE"); env && *env) return env;
#ifdef SHOPCLIENT_SOURCE_DIR
    return std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo";
#else
    // This file lives in <source>/src/platform; the demo bundle is <source>/data/demo.
    return (fs::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "demo").string();
#endif
}

std::shared_ptr<Bundle> Bundle::main() {
    platform::MutexLock lock(mainMutex);
    if (!mainBundle) {
        std::string path = mainPath.empty() ? defaultMainBundlePath() : mainPath;
        std::error_code ec;
        // Only a warning: the bundle is still made, so main() does not return null, and lookups in
        // it find nothing.
        if (!fs::is_directory(path, ec)) log::write(LogLevel::Warning, "bundle: no bundle directory at " + path);
        mainBundle = std::make_shared<Bundle>(path);
        // The identifier names the settings file and the key chain's items: without it they are looked up under
        // another name, and what the user stored there seems gone. Said plainly, with the file to mend.
        if (mainBundle->bundleIdentifier().empty())
            log::write(LogLevel::Error, "bundle: the application bundle names no identifier (" + mainBundle->bundlePath() +
                                            "/Info.plist is missing or damaged, or has no CFBundleIdentifier): its "
                                            "settings and key chain are looked up under another name");
    }
    return mainBundle;
}

void Bundle::setMainBundlePath(const std::string& path) {
    platform::MutexLock lock(mainMutex);
    mainPath = path;
    // The next main() builds the bundle anew from the path just set.
    mainBundle.reset();
}

std::string Bundle::bundleIdentifier() const {
    const Value& id = info_["CFBundleIdentifier"];
    return id.isString() ? id.string() : std::string();
}

std::string Bundle::developmentLocalization() const {
    const Value& region = info_["CFBundleDevelopmentRegion"];
    return region.isString() && !region.string().empty() ? region.string() : std::string("en");
}

std::vector<std::string> Bundle::localizations() const {
    std::vector<std::string> out;
    std::error_code ec;
    // A folder that cannot be read gives an empty list, and an error on the way ends the walk with
    // the names found so far.
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // An error code of its own, so that one entry that cannot be examined does not end the
        // loop through ec.
        std::error_code dirEc;
        if (p.extension() == ".lproj" && it->is_directory(dirEc)) out.push_back(p.stem().string());
    }
    // Directory order is unspecified; sorting makes the answer the same on each run.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Bundle::preferredLocalizations() const {
    std::vector<std::string> available = localizations(), out;
    // Adds a name only if the bundle has its folder and it is not in the list yet, so a name keeps
    // its earliest place.
    auto take = [&](const std::string& name) {
        if (std::find(available.begin(), available.end(), name) != available.end() &&
            std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    };
    for (std::string language : Locale::preferredLanguages()) {
        // Both spellings are brought to hyphens first: "de_CH" and "de-CH" alike try "de-CH",
        // "de_CH", then "de".
        std::replace(language.begin(), language.end(), '_', '-');
        take(language);
        std::string underscored = language;
        std::replace(underscored.begin(), underscored.end(), '-', '_');
        take(underscored);
        // Without a hyphen find gives npos and substr the whole name, which take then drops as a
        // duplicate.
        take(language.substr(0, language.find('-')));
    }
    take(developmentLocalization());
    return out;
}

// The folders a localisation is looked up in: a regional one ("de_CH") falls back to its language ("de");
// none given: the preferred localisations.
static std::vector<std::string> localizationFolders(const Bundle& bundle, std::string_view localization) {
    if (localization.empty()) return bundle.preferredLocalizations();
    std::vector<std::string> folders{std::string(localization)};
    auto cut = localization.find_first_of("_-");
    // The test for cut > 0 keeps a name such as "_CH" from adding an empty folder name.
    if (cut != std::string_view::npos && cut > 0) folders.emplace_back(localization.substr(0, cut));
    return folders;
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view subdirectory, std::string_view localization) const {
    if (!type.empty() && type.front() == '.') type.remove_prefix(1);
    // A name may contain folders, as in "images/logo", but type and localisation each become part
    // of a single path component and may hold no slash.
    if (name.empty() || !staysInside(name) || !staysInside(type) || type.find('/') != std::string_view::npos ||
        !staysInside(subdirectory) || !staysInside(localization) || localization.find('/') != std::string_view::npos)
        return std::nullopt;
    std::string file(name);
    if (!type.empty()) file += "." + std::string(type);
    std::string relative = join(subdirectory, file);

    // The top level wins even when a localisation is given and has the same resource.
    std::string top = join(path_, relative);
    if (exists(top)) return top;
    std::vector<std::string> folders = localizationFolders(*this, localization);
    for (const auto& folder : folders) {
        std::string candidate = join(join(path_, folder + ".lproj"), relative);
        if (exists(candidate)) return candidate;
    }
    return std::nullopt;
}

std::shared_ptr<const StringTable> Bundle::stringTable(std::string_view table, std::string_view localization) const {
    std::string name = table.empty() ? std::string("Localizable") : std::string(table);
    if (!staysInside(name)) return nullptr;
    std::vector<std::string> folders = localizationFolders(*this, localization);
    for (const auto& folder : folders) {
        // The folder may come straight from the caller's localisation, so it is checked like the
        // table name.
        if (!staysInside(folder)) continue;
        std::string path = path_ + "/" + folder + ".lproj/" + name + ".strings";
        {
            // Held for the lookup only; the file is read without the lock, which is taken again to
            // store the result.
            platform::MutexLock lock(mutex_);
            if (auto it = tables_.find(path); it != tables_.end()) {
                // A null entry is a file that failed before: it is passed over without reading or
                // logging it again.
                if (it->second) return it->second;
                continue;
            }
        }
        // A missing file is not remembered, so one that appears later is still found.
        if (!exists(path)) continue;
        std::string error;
        auto read = readStringTable(path, &error);
        std::shared_ptr<const StringTable> loaded;
        if (read) loaded = std::make_shared<const StringTable>(std::move(*read));
        else log::write(LogLevel::Warning, "bundle: " + error);
        platform::MutexLock lock(mutex_);
        // Two threads may have read the same file meanwhile. emplace keeps the entry stored first,
        // and the later thread returns its own copy. A failed read stores null.
        tables_.emplace(path, loaded);
        if (loaded) return loaded;
    }
    return nullptr;
}

std::optional<StringTable> Bundle::readStringTable(const std::string& path, std::string* error) {
    auto table = StringsFile::readFile(path, error);
    if (table && table->empty()) {
        if (error) *error = path + ": string table without a single text (emptied or cut off)";
        return std::nullopt;
    }
    return table;
}

std::string Bundle::localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const {
    // Only the first readable table is asked: a key missing there is not sought in the next
    // language. A key with an empty text gives that empty text, not the fallback.
    if (auto strings = stringTable(table)) {
        if (auto it = strings->find(key); it != strings->end()) return it->second;
    }
    return std::string(value.empty() ? key : value);
}

}  // namespace platform
