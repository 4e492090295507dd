#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Date.h"
#include "platform/Mutex.h"

namespace platform {

// What a key-chain call answers.
enum class KeyChainStatus {
    Success,
    DuplicateItem,  // add: an item with this service and account exists
    ItemNotFound,   // update, find, remove: no item with this service and account
    IOError,        // the store or its key cannot be read or written
    CorruptStore,   // the store cannot be decrypted or read (wrong or missing key, damaged file)
};
const char* keyChainStatusText(KeyChainStatus status);

// When an item may be read. This store has no lock state, so the value is kept and reported only.
enum class KeyChainAccessibility { WhenUnlocked, AfterFirstUnlock, Always };

// A generic-password item, found by service and account.
struct KeyChainItem {
    std::string service;
    std::string account;
    std::vector<uint8_t> value;  // the secret
    std::string label;
    std::string description;
    std::string comment;
    KeyChainAccessibility accessibility = KeyChainAccessibility::WhenUnlocked;
    Date creationDate;      // set by the store
    Date modificationDate;  // set by the store
};

// The attributes an update changes; unset ones stay.
struct KeyChainChanges {
    std::optional<std::vector<uint8_t>> value;
    std::optional<std::string> label;
    std::optional<std::string> description;
    std::optional<std::string> comment;
    std::optional<KeyChainAccessibility> accessibility;
};

// A store of generic-password items in one directory (mode 0700):
//   "keychain.db"  the items, encrypted as a whole with AES-256-GCM (fresh random nonce on every write; the
//                  header is authenticated too), mode 0600, replaced atomically;
//   "keychain.key" the 32-byte key, random, made once, mode 0600;
//   "keychain.lock" serialises read-modify-write between processes.
// No value or attribute is ever on disk in the clear, and neither is logged. Every call reads the store afresh,
// so changes made by another process are seen. Thread-safe.
//
// A store that cannot be decrypted or read (damaged, or its key lost or damaged) is reported as CorruptStore
// by find. The next add, update or remove moves the store and its key aside ("keychain.db.damaged",
// "keychain.key.damaged"), logs it and starts a new, empty store with a new key, so that what is stored from
// then on stays; the old items are lost. A damaged key beside no store is reported and set aside the same way
// (nothing is lost with it). A store or key file that exists but cannot be read at all (no
// permission, a directory in its place) is reported as IOError by find and treated the same way by the next
// write: otherwise nothing could ever be stored again (a new installation id on every run). Where even that
// cannot be done (a folder that cannot be read), or a file stands in the folder's place, the folder goes aside
// as a whole ("Keychains.damaged-<seconds since 1970>", older such copies removed). A passing shortage (descriptors, memory) never does
// this. A key chain that cannot be used at all is said once, in one line, however often it is called.
class KeyChain {
public:
    explicit KeyChain(std::string directory);
    // The process's key chain in "Library/Keychains" of the data directory, made on first use.
    static std::shared_ptr<KeyChain> standard();
    static void resetStandard();  // tests: the next call follows the data directory then in force

    const std::string& directory() const { return directory_; }

    KeyChainStatus add(const KeyChainItem& item);
    // Changes the item that matches service and account (nothing else is matched).
    KeyChainStatus update(std::string_view service, std::string_view account, const KeyChainChanges& changes);
    // Copies the item into `item` when given.
    KeyChainStatus find(std::string_view service, std::string_view account, KeyChainItem* item = nullptr) const;
    KeyChainStatus remove(std::string_view service, std::string_view account);
    // Whether this key chain has moved a damaged store aside since it was made (by whichever write came first):
    // the items that store held are lost, which a reader that finds its item missing may have to tell.
    bool setAsideADamagedStore() const;

private:
    struct Items;
    KeyChainStatus load(Items& items) const SC_REQUIRES(mutex_);
    KeyChainStatus save(const Items& items) const SC_REQUIRES(mutex_);
    // Loads the items under the process lock and the file lock, lets `change` change them and saves them when
    // it answers Success.
    template <class Change>
    KeyChainStatus modify(Change change);
    KeyChainStatus key(std::vector<uint8_t>& key, bool create) const SC_REQUIRES(mutex_);
    // Moves a damaged store and its key aside (under the file lock); `why` goes into the log line.
    KeyChainStatus startOver(const std::string& why) const SC_REQUIRES(mutex_);
    // The store or its key exists but cannot be read (no permission, not a file), for a reason that will not
    // pass by itself.
    bool unreadable() const SC_REQUIRES(mutex_);
    // Moves the whole folder aside and makes a new one (one log line); false (noted) when it cannot.
    bool folderAside(const std::string& why) const SC_REQUIRES(mutex_);
    // Keeps what went wrong for the one line `reported` writes.
    void note(const std::string& problem) const SC_REQUIRES(mutex_);
    // Answers `status`; the first IOError of this key chain is logged, in one line, with the last problem noted.
    KeyChainStatus reported(KeyChainStatus status) const SC_REQUIRES(mutex_);

    std::string directory_;
    mutable platform::Mutex mutex_;
    mutable std::string problem_ SC_GUARDED_BY(mutex_);
    mutable bool unusableReported_ SC_GUARDED_BY(mutex_) = false;
    mutable bool damagedStoreSetAside_ SC_GUARDED_BY(mutex_) = false;
};

}  // namespace platform
