#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRFormat.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Mutex.h"

ZDRLocalization& ZDRLocalization::sharedLocalization() {
    // Made once under the language's own guard and never destroyed (it may be used while the process exits).
    static ZDRLocalization* instance = new ZDRLocalization();
    return *instance;
}

void ZDRLocalization::setLocaleIdentifier(std::optional<std::string> code) {
    platform::MutexLock lock(mutex_);
    if (code == localeIdentifier_) return;
    localeIdentifier_ = std::move(code);
    strings_.reset();
    tables_.clear();
}

std::optional<std::string> ZDRLocalization::localeIdentifier() const {
    platform::MutexLock lock(mutex_);
    return localeIdentifier_;
}

void ZDRLocalization::setBundle(std::shared_ptr<platform::Bundle> bundle) {
    platform::MutexLock lock(mutex_);
    bundle_ = std::move(bundle);
    strings_.reset();
    tables_.clear();
}

std::shared_ptr<platform::Bundle> ZDRLocalization::bundle() const {
    platform::MutexLock lock(mutex_);
    return bundle_ ? bundle_ : platform::Bundle::main();
}

std::string ZDRLocalization::localizedStringForKey(std::string_view key, std::string_view, std::string_view table) {
    {
        platform::MutexLock lock(mutex_);
        const platform::StringTable* found = nullptr;
        if (table.empty()) {
            if (strings_) found = &*strings_;
        } else if (auto it = tables_.find(table); it != tables_.end()) {
            found = &it->second;
        }
        if (found) {
            auto it = found->find(key);
            return it != found->end() ? it->second : std::string(key);
        }
    }
    // Not cached: load outside the lock (file reading), then cache. A table that is not found is not cached,
    // so it is looked for again next time.
    std::optional<std::string> language = localeIdentifier();
    auto loaded = dictionaryFromStringsResource(table.empty() ? std::string_view("Localizable") : table);
    if (!loaded) return std::string(key);
    std::string text = std::string(key);
    if (auto it = loaded->find(key); it != loaded->end()) text = it->second;
    platform::MutexLock lock(mutex_);
    if (localeIdentifier_ == language) {  // the language did not change meanwhile
        if (table.empty())
            strings_ = std::move(*loaded);
        else
            tables_.emplace(std::string(table), std::move(*loaded));
    }
    return text;
}

std::string ZDRLocalization::localizedFormat(std::string_view key, const std::vector<std::string>& args,
                                             std::string_view table) {
    return formatWithObjects(localizedStringForKey(key, {}, table), args);
}

std::optional<platform::StringTable> ZDRLocalization::dictionaryFromStringsResource(std::string_view table) const {
    auto b = bundle();
    std::optional<std::string> code = localeIdentifier();
    const std::string named = std::string(table) + ".strings";
    if (!code) {
        auto found = b->stringTable(table);
        if (!found) nameMissingTable(named + " of the system's languages", *b);
        if (!found) return std::nullopt;
        return *found;
    }
    auto path = b->pathForResource(table, "strings", {}, *code);
    auto english = b->pathForResource(table, "strings", {}, "en");
    const bool isEnglish = path && english == path;
    if (path) {
        std::string error;
        if (auto parsed = platform::Bundle::readStringTable(*path, &error)) return parsed;
        // A damaged or empty table of the language counts as missing: its texts come from the English table, not
        // as their keys. What is answered here is kept until the language changes, so the file is read and named once.
        SC_LOG_WNG("cannot read the string table " + error +
                   (isEnglish || !english ? "; its texts are shown by their keys"
                                          : "; its texts are taken from the English table"));
        if (isEnglish) return platform::StringTable{};
    } else if (english) {
        // Kept until the language changes too: named once a choice of the language.
        SC_LOG_WNG("no string table " + named + " for the language " + *code + " in " + b->bundlePath() +
                   "; its texts are taken from the English table");
    }
    if (!english) {
        if (path) return platform::StringTable{};
        nameMissingTable(named + " for the language " + *code + (*code == "en" ? "" : " nor in English"), *b);
        return std::nullopt;
    }
    std::string error;
    auto parsed = platform::Bundle::readStringTable(*english, &error);
    if (parsed) return parsed;
    SC_LOG_WNG("cannot read the string table " + error + "; its texts are shown by their keys");
    return platform::StringTable{};
}

// Such a table is looked for again at every text (it may come), so it is named once, not at every text shown.
void ZDRLocalization::nameMissingTable(const std::string& what, const platform::Bundle& bundle) const {
    {
        platform::MutexLock lock(mutex_);
        if (!namedMissingTables_.insert(what + " in " + bundle.bundlePath()).second) return;
    }
    SC_LOG_WNG("no readable string table " + what + " in " + bundle.bundlePath() + "; its texts are shown by their keys");
}

std::optional<std::string> ZDRLocalization::pathForResource(std::string_view name, std::string_view type) const {
    auto b = bundle();
    std::optional<std::string> code = localeIdentifier();
    if (!code) return b->pathForResource(name, type);
    if (auto path = b->pathForResource(name, type, {}, *code)) return path;
    std::string english = platform::Locale::englishDisplayName(*code);
    if (english.empty()) return std::nullopt;
    if (auto path = b->pathForResource(name, type, {}, english)) return path;
    // A shop's regional code ("de_DE", whose English name is "German (Germany)") finds the folder named after
    // its language ("German") as the language's own code does.
    auto cut = code->find_first_of("_-");
    if (cut == std::string::npos || cut == 0) return std::nullopt;
    std::string language = platform::Locale::englishLanguageName(std::string_view(*code).substr(0, cut));
    if (language.empty() || language == english) return std::nullopt;
    return b->pathForResource(name, type, {}, language);
}

platform::Locale ZDRLocalization::locale() const {
    std::optional<std::string> code = localeIdentifier();
    if (!code) return platform::Locale("en_US");
    if (*code == "de") return platform::Locale("de_CH");
    if (*code == "fr") return platform::Locale("fr_CH");
    if (auto made = platform::Locale::make(*code)) return *made;
    return platform::Locale("en_US");
}
