#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Locale.h"
#include "platform/Mutex.h"
#include "platform/StringsFile.h"

namespace platform {
class Bundle;
}

// Turns text keys into the texts of the language chosen inside the application, independently of the
// system's language. String tables are "<table>.strings" files of the application bundle, one per
// localisation; with a language chosen, a table missing for it falls back to "en". Missing keys give the key.
// One instance for the process; its caches are filled lazily per language and emptied by every change of it.
class ZDRLocalization {
public:
    static ZDRLocalization& sharedLocalization();

    // The language code (for example "de", "fr", "de_CH"), or none for the system's own choice. A different
    // code drops the cached tables.
    void setLocaleIdentifier(std::optional<std::string> code);
    std::optional<std::string> localeIdentifier() const;

    // The table's text for the key (the default table "Localizable" for an empty table name); the key itself
    // when the table lacks it or no table is found. `value` is not used.
    std::string localizedStringForKey(std::string_view key, std::string_view value = {}, std::string_view table = {});
    // The text for the key used as a format: only "%@", "%N$@" and "%%" are filled (see ZDRFormat.h), so a
    // text from the tables can never read arguments that are not there.
    std::string localizedFormat(std::string_view key, const std::vector<std::string>& args,
                                std::string_view table = {});

    // The table for the current language, or none when no file is found or it cannot be read.
    std::optional<platform::StringTable> dictionaryFromStringsResource(std::string_view table) const;
    // The path of a language-specific resource: with a language, its localisation, else the localisation
    // folder named after the language in English ("German" for de); without, the bundle's own lookup.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;
    // The formatting locale: de → de_CH, fr → fr_CH, another code its own locale, none (or an unknown code)
    // en_US.
    platform::Locale locale() const;

    // The bundle the tables come from; the main bundle unless set (tests). Drops the caches.
    void setBundle(std::shared_ptr<platform::Bundle> bundle);

private:
    ZDRLocalization() = default;
    std::shared_ptr<platform::Bundle> bundle() const;
    // Names in the log, once a process, a table found nowhere for the language (its texts are shown by their keys).
    void nameMissingTable(const std::string& what, const platform::Bundle& bundle) const;

    mutable platform::Mutex mutex_;
    std::optional<std::string> localeIdentifier_ SC_GUARDED_BY(mutex_);
    std::map<std::string, platform::StringTable, std::less<>> tables_ SC_GUARDED_BY(mutex_);
    std::optional<platform::StringTable> strings_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<platform::Bundle> bundle_ SC_GUARDED_BY(mutex_);
    mutable std::set<std::string, std::less<>> namedMissingTables_ SC_GUARDED_BY(mutex_);
};

// Shorthand for the shared instance's lookup.
inline std::string ZDRLocalizedString(std::string_view key, std::string_view table = {}) {
    return ZDRLocalization::sharedLocalization().localizedStringForKey(key, {}, table);
}
