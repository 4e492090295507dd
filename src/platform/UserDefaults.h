#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "platform/Mutex.h"
#include "platform/Value.h"

namespace platform {

// User defaults: a dictionary of property-list values persisted as an XML property list (mode 0600).
//
// Every change is written at once (read, merge, temporary file, rename, under a lock file shared with other
// processes), so changes made from outside to other keys survive. Reads answer from memory; `synchronize`
// writes whatever could not be written before and reads the file again, so changes made from outside (another
// process, a person editing the file) become visible. Registered defaults answer for keys that hold no value and
// are never written. A file deleted while open (a cleaning tool, a person at the shell) is written back whole, with
// a line in the log, at the next change or synchronize. All operations are thread-safe.
class UserDefaults {
public:
    // Defaults kept in `path`; the file is read at once (a missing file is an empty dictionary; a broken one,
    // or a folder in its place, is moved aside to "<path>.damaged-<seconds since 1970>" (older such copies are
    // removed), logged in one line and treated as empty; the next write makes a new one). A file in the place
    // of the file's folder goes aside the same way, as a whole, and a new folder is made.
    explicit UserDefaults(std::string path);

    // The process's defaults: "Library/Preferences/<bundle identifier>.plist" in the data directory, made on
    // first use ("shopclient.plist" when the main bundle has no identifier).
    static std::shared_ptr<UserDefaults> standard();
    // Drops the standard instance, so that the next call makes one over the data directory then in force (tests).
    static void resetStandard();

    const std::string& path() const { return path_; }
    // Whether the file was there but could not be read when these defaults were made: what it held is lost,
    // which is not the same as a first start.
    bool wasDamaged() const { return damaged_; }

    // The value for `key`, else the registered default, else none.
    Value objectForKey(std::string_view key) const;
    // Loose conversions as the platform answers them: false / 0 when absent or not convertible.
    bool boolForKey(std::string_view key) const;
    int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    // Strict kinds: none when absent or of another kind (a string is also answered for a number).
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Date> dateForKey(std::string_view key) const;
    std::optional<Value::Bytes> dataForKey(std::string_view key) const;
    std::optional<Value::Array> arrayForKey(std::string_view key) const;
    std::optional<Value::Dictionary> dictionaryForKey(std::string_view key) const;

    // Stores a value; a none value removes the key. Raises an Exception (kInvalidArgumentException) for a value
    // a property list cannot hold (objects, errors, nested none), as the platform does. Answers whether the
    // change is written (false: it stays pending, in memory only, as synchronize says).
    bool setObject(const Value& value, std::string_view key);
    void setBool(bool value, std::string_view key) { setObject(Value(value), key); }
    void setInteger(int64_t value, std::string_view key) { setObject(Value(value), key); }
    void setDouble(double value, std::string_view key) { setObject(Value(value), key); }
    bool removeObjectForKey(std::string_view key);

    // Adds fallback values (in memory only); later registrations of a key replace earlier ones.
    void registerDefaults(const Value::Dictionary& defaults);

    // All values: the registered defaults overlaid with the stored ones.
    Value::Dictionary dictionaryRepresentation() const;

    // Writes pending changes and reads the file again. False when the file could not be written (the changes stay
    // pending) or is broken (the values in memory stay).
    bool synchronize();

private:
    // Reads the file, applies the pending changes, writes when there are any. Caller holds mutex_.
    bool synchronizeLocked() SC_REQUIRES(mutex_);

    const std::string path_;
    mutable platform::Mutex mutex_;
    Value::Dictionary values_ SC_GUARDED_BY(mutex_);                                      // the file's content with pending changes
    std::map<std::string, std::optional<Value>, std::less<>> pending_ SC_GUARDED_BY(mutex_);  // none: removed
    Value::Dictionary registered_ SC_GUARDED_BY(mutex_);
    // The file was there at the last read or written since: found missing now, it was deleted while open.
    bool fileKnown_ SC_GUARDED_BY(mutex_) = false;
    bool damaged_ = false;  // set by the constructor only
};

}  // namespace platform
