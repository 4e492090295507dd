#include "platform/UserDefaults.h"
#include <ctime>
#include <filesystem>
#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/Directories.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/SetAside.h"
#include "platform/Mutex.h"

namespace platform {
namespace {
platform::Mutex standardDefaultsMutex;
std::shared_ptr<UserDefaults> standardDefaults SC_GUARDED_BY(standardDefaultsMutex);

// The file's dictionary: an empty one for a missing file (`missing` set), none for an unreadable or broken one.
std::optional<Value::Dictionary> readStored(const std::string& path, std::string* error, bool* missing = nullptr) {
    bool absent = false;
    auto data = atomicfile::read(path, error, &absent);
    if (missing) *missing = absent;
    if (!data) {
        if (absent) return Value::Dictionary{};
        return std::nullopt;
    }
    std::string why;
    auto value = PropertyList::parse(*data, &why);
    if (!value) {
        if (error) *error = path + ": " + why;
        return std::nullopt;
    }
    if (!value->isDictionary()) {
        if (error) *error = path + ": not a dictionary";
        return std::nullopt;
    }
    return value->dictionary();
}
}  // namespace

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {
    std::string error;
    bool missing = false;
    if (auto stored = readStored(path_, &error, &missing)) {
        values_ = std::move(*stored);
        fileKnown_ = !missing;
        return;
    }
    // A file that cannot be read is damaged for good: set aside (kept for inspection, never read again), so that
    // the next write makes a new one, with one line saying what was lost.
    damaged_ = true;
    // Something else in the folder's place (a file): it goes aside as a whole, else no setting could ever be
    // stored again and every run would start as one whose settings were lost.
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    std::error_code looked, isFolder;
    if (!folder.empty() && std::filesystem::exists(std::filesystem::symlink_status(folder, looked)) && !looked &&
        !std::filesystem::is_directory(folder, isFolder)) {
        const std::string folderAside = setaside::freshName(folder.string());
        std::error_code moved;
        std::filesystem::rename(folder, folderAside, moved);
        std::string made;
        if (!moved && Directories::ensureDirectory(folder.string(), &made)) {
            log::write(LogLevel::Error, "user defaults: " + folder.string() + " is not a folder; moved to " +
                                            folderAside + ": the settings are made anew from the stores" +
                                            setaside::removeOlder(folder.string(), folderAside));
            return;
        }
        error += moved ? "; the file in its folder's place cannot be moved aside (" + moved.message() + ")"
                       : "; no new folder: " + made;
    }
    // Only the newest copy is kept: a file damaged at every run would otherwise pile up copies.
    const std::string aside = setaside::freshName(path_);
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    log::write(LogLevel::Error, "user defaults: " + error + (ec ? "; it cannot be moved aside (" + ec.message() + ")"
                                                                 : "; moved to " + aside) +
                                    ": the settings it held are lost and made anew from the stores" +
                                    (ec ? std::string() : setaside::removeOlder(path_, aside)));
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    platform::MutexLock lock(standardDefaultsMutex);
    if (!standardDefaults) {
        std::string id = Bundle::main()->bundleIdentifier();
        if (id.empty() || id.find('/') != std::string::npos || id.front() == '.') id = "shopclient";
        standardDefaults =
            std::make_shared<UserDefaults>(Directories::dataDirectory() + "/Library/Preferences/" + id + ".plist");
    }
    return standardDefaults;
}

void UserDefaults::resetStandard() {
    platform::MutexLock lock(standardDefaultsMutex);
    standardDefaults.reset();
}

Value UserDefaults::objectForKey(std::string_view key) const {
    platform::MutexLock lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    return {};
}

bool UserDefaults::boolForKey(std::string_view key) const { return objectForKey(key).toBool(); }
int64_t UserDefaults::integerForKey(std::string_view key) const { return objectForKey(key).toInt(); }
double UserDefaults::doubleForKey(std::string_view key) const { return objectForKey(key).toDouble(); }

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    Value v = objectForKey(key);
    if (v.isString()) return v.string();
    if (v.type() == Value::Type::Integer || v.type() == Value::Type::Double) return v.toString();
    return std::nullopt;
}

std::optional<Date> UserDefaults::dateForKey(std::string_view key) const {
    Value v = objectForKey(key);
    if (v.type() == Value::Type::Date) return v.date();
    return std::nullopt;
}

std::optional<Value::Bytes> UserDefaults::dataForKey(std::string_view key) const {
    Value v = objectForKey(key);
    if (v.type() == Value::Type::Bytes) return v.bytes();
    return std::nullopt;
}

std::optional<Value::Array> UserDefaults::arrayForKey(std::string_view key) const {
    Value v = objectForKey(key);
    if (v.isArray()) return v.array();
    return std::nullopt;
}

std::optional<Value::Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
    Value v = objectForKey(key);
    if (v.isDictionary()) return v.dictionary();
    return std::nullopt;
}

bool UserDefaults::setObject(const Value& value, std::string_view key) {
    if (!value.isNone()) {
        std::string error;
        if (!PropertyList::serialize(value, &error))
            throw Exception(kInvalidArgumentException,
                            "user defaults cannot store the value for key \"" + std::string(key) + "\": " + error);
    }
    platform::MutexLock lock(mutex_);
    if (value.isNone()) {
        pending_.insert_or_assign(std::string(key), std::nullopt);
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    } else {
        pending_.insert_or_assign(std::string(key), value);
        values_.insert_or_assign(std::string(key), value);
    }
    return synchronizeLocked();
}

bool UserDefaults::removeObjectForKey(std::string_view key) { return setObject(Value(), key); }

void UserDefaults::registerDefaults(const Value::Dictionary& defaults) {
    platform::MutexLock lock(mutex_);
    for (const auto& [k, v] : defaults) registered_.insert_or_assign(k, v);
}

Value::Dictionary UserDefaults::dictionaryRepresentation() const {
    platform::MutexLock lock(mutex_);
    Value::Dictionary out = registered_;
    for (const auto& [k, v] : values_) out.insert_or_assign(k, v);
    return out;
}

bool UserDefaults::synchronize() {
    platform::MutexLock lock(mutex_);
    return synchronizeLocked();
}

bool UserDefaults::synchronizeLocked() {
    atomicfile::Lock fileLock(path_ + ".lock");
    std::string error;
    bool missing = false;
    auto stored = readStored(path_, &error, &missing);
    bool writeBack = false;
    if (!stored) {
        // A broken file is neither trusted nor silently replaced by a merge with nothing: our own values stand
        // in for it, and pending changes are written over it.
        log::write(LogLevel::Warning, "user defaults: " + error);
        if (pending_.empty()) return false;
        stored = values_;
    } else if (missing && fileKnown_) {
        // Deleted while open (a cleaning tool, a person at the shell): a merge with nothing would keep the changed
        // key alone and drop every other setting, from memory too. What is held is written back whole.
        log::write(LogLevel::Warning, "user defaults: " + path_ + " was deleted while open; written back");
        stored = values_;
        writeBack = true;
    }
    for (const auto& [k, v] : pending_) {
        if (v) stored->insert_or_assign(k, *v);
        else if (auto it = stored->find(k); it != stored->end()) stored->erase(it);
    }
    const bool write = !pending_.empty() || writeBack;
    if (write) {
        if (!PropertyList::writeFile(path_, Value(*stored), &error, 0600)) {
            log::write(LogLevel::Warning, "user defaults: " + error);
            values_ = std::move(*stored);
            return false;
        }
        pending_.clear();
    }
    fileKnown_ = write || !missing;
    values_ = std::move(*stored);
    return true;
}

}  // namespace platform
