#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/ZDRData.h"
#include "platform/Mutex.h"

// The object files of the file store, one file per object in two levels of bucket directories:
//
//   <store dir>/<d1>/<d2>/<name>.dat              resources without variants
//   <store dir>/<d1>/<d2>/<base name>/<name>.dat  resources with variants (the variants of one base share a
//                                                 directory named after the base, in each variant's bucket)
//
// The buckets come from the identifier (engine::filename::bucketPath), the names from the identifier through
// engine::filename::encode, which keeps plain identifiers as they are and cannot leave the store directory.
// Files are written whole through a temporary file and a rename, and are on the disk (bytes and name) before a
// write answers: a power cut never leaves an object recorded as stored in an empty or torn file.
//
// Staging: a command that replaces a whole store (the sync's full sync, or a clear inside its transaction)
// writes the new content into "<store dir>.staging" beside the store (a sync that changes a part of the store
// starts it as a copy of the store made of hard links), plainly (no temporary file, rename or flush per object:
// nothing reads the staging directory, and a crash leaves only a directory that the next staging or the next use
// of the store removes), and then flushes it to the disk as a whole and exchanges the two directories in one rename. Readers meanwhile
// see the store as it was; a rollback removes the staging directory. The staging directory's bucket and base
// directories are made once each and remembered.
//
// The variants of one base lie in the buckets of their own identifiers, so removing a base (or storing with
// "delete variants") must look in every bucket. Which buckets hold a directory of which base is learnt by one
// walk of the store directory on first need and kept up to date as variants are stored, so that a removal
// touches only the directories that exist.
//
// Two file-store threads share the work, so operations on one object are serialised here: per-object work
// holds the store directory's lock shared and the lock stripe of the object's base identifier; work on a
// whole store directory (list, load all, delete all) holds the directory's lock alone.
class ZDRObjectFiles {
public:
    struct Key {
        std::string identifier;
        std::string baseIdentifier;  // the base key's identifier (the same for a key without variants)
        bool isBase = true;
    };
    enum class Status { OK, NotFound, Failed };
    // Where a write or removal goes: the store itself, or the content staged to replace it.
    enum class Target { Live, Staged };

    static std::string pathFor(const std::string& storeDir, const Key& key, bool hasVariants);
    static std::string stagingPathFor(const std::string& storeDir) { return storeDir + ".staging"; }
    // Where a swap without the file system's exchange keeps the old content between its two renames.
    static std::string oldPathFor(const std::string& storeDir) { return storeDir + ".old"; }

    // A file that is there but cannot be read whole, or is no regular file, is Failed.
    Status load(const std::string& storeDir, const Key& key, bool hasVariants, ZDRData& data, uint32_t& mtime);
    Status modificationTime(const std::string& storeDir, const Key& key, bool hasVariants, uint32_t& mtime);
    // Writes the object (first removing every variant of its base when `deleteVariants`). Staged: false when
    // the store has no staging under way. `error`: the system error number of a failed write (ENOSPC: the disk
    // is full), 0 when none is known.
    bool store(const std::string& storeDir, const Key& key, bool hasVariants, bool deleteVariants,
               const ZDRData& data, Target target = Target::Live, int* error = nullptr);
    // Moves a file (a large object) into the object's place.
    bool moveInto(const std::string& storeDir, const Key& key, bool hasVariants, bool deleteVariants,
                  const std::string& fromPath, Target target = Target::Live, int* error = nullptr);
    // Removes the object; for a base key of a resource with variants every variant of it, in every bucket.
    Status remove(const std::string& storeDir, const Key& key, bool hasVariants, Target target = Target::Live);
    // Moves a damaged object file aside ("<file>.damaged-<seconds>", logged) so that it is neither read nor
    // listed again; an older copy of the same file is removed (ZDRDomainRepair::moveAside).
    void moveAside(const std::string& storeDir, const Key& key, bool hasVariants, const std::string& reason,
                   const std::string& lost);

    // Starts (or starts again) an empty staging directory for the store. False when it cannot be made.
    bool beginStaging(const std::string& storeDir);
    // Starts staging with a copy of the store's content, each file a hard link of the store's, for a
    // transaction that changes a part of the store: its writes go to the copy (a staged write replaces the
    // link, never the store's file), a rollback drops the copy and the commit exchanges it in whole. Nothing
    // happens when the store is staging already. False when the copy cannot be made.
    bool beginStagingFromStore(const std::string& storeDir);
    bool isStaging(const std::string& storeDir);
    // Puts the staged content in the store's place in one exchange of directories and removes the old
    // content; NotFound when nothing is staged. The staged files are flushed to the disk first (one flush of the
    // file system for all of them, while loads of the store go on; again under the exclusive lock only when
    // something was staged since); Failed, the staged content dropped, when that flush fails.
    Status commitStaging(const std::string& storeDir);
    // Drops the staged content.
    void abortStaging(const std::string& storeDir);
    // Removes a staging directory that a crash left behind (nothing is staging for the store now), and finishes a swap
    // by two renames that it cut: the store found only at oldPathFor() is put back, an old content beside it removed.
    void removeLeftoverStaging(const std::string& storeDir);

    // Tests: called with the staging directory before its file system is flushed at a commit; an empty function
    // calls nothing.
    static std::function<void(const std::string& staging)>* flushHook();

    struct Listed {
        std::string identifier;
        std::string path;  // full path of the file
    };
    // Every object below the store directory (temporary files and names we did not make are left out).
    Status list(const std::string& storeDir, bool hasVariants, std::vector<Listed>& out);
    // Reads every listed object; objects that cannot be read are left out.
    Status loadAll(const std::string& storeDir, bool hasVariants, std::vector<std::pair<Listed, ZDRData>>& out);
    // Removes the store directory with everything below it.
    Status removeAll(const std::string& storeDir);

private:
    Status doRemove(const std::string& dir, const Key& key, bool hasVariants);
    // Under the object's locks: removes the variants when asked, makes the object's directory and has `put`
    // write the file at the object's path (in the store, or in its staging directory).
    template <class Put>
    bool place(const std::string& storeDir, const Key& key, bool hasVariants, bool deleteVariants, Target target,
               Put put);
    // Flushes everything written below the staging directory to the disk (its file system's syncfs). False, errno
    // set, when it cannot.
    static bool flushStaged(const std::string& staging);
    // The staging directory of a store with staging under way, else none (directory lock held).
    std::optional<std::string> stagingDir(const std::string& storeDir);
    // Counts a write or removal into the store's staging as ended (stagedChanges_).
    void noteStagedChange(const std::string& storeDir);
    // Makes the object's directory in a staging directory, each level once.
    bool makeStagedDirectories(const std::string& storeDir, const std::string& path);
    Status doList(const std::string& storeDir, bool hasVariants, std::vector<Listed>& out);
    std::shared_mutex& directoryLock(const std::string& storeDir);
    platform::Mutex& objectLock(const std::string& storeDir, const Key& key);

    // Buckets ("d1/d2") holding a directory of each base name, per store directory.
    struct BaseDirectories {
        bool known = false;
        std::unordered_map<std::string, std::set<std::string>> buckets;
    };
    std::set<std::string> bucketsOfBase(const std::string& storeDir, const std::string& baseName);
    void noteBaseDirectory(const std::string& storeDir, const std::string& baseName, const std::string& bucket);
    void forgetBase(const std::string& storeDir, const std::string& baseName);

    platform::Mutex baseLock_;
    std::map<std::string, BaseDirectories> baseDirectories_ SC_GUARDED_BY(baseLock_);
    // Stores with staging under way, and the directories made in their staging directories.
    platform::Mutex stagingLock_;
    std::map<std::string, std::set<std::string>> staging_ SC_GUARDED_BY(stagingLock_);
    // Of each store with staging under way: how many writes and removals into its staging have ended, so that a
    // commit knows whether anything was written since it flushed the staging.
    std::map<std::string, uint64_t> stagedChanges_ SC_GUARDED_BY(stagingLock_);
    platform::Mutex tableLock_;
    std::map<std::string, std::unique_ptr<std::shared_mutex>> directoryLocks_ SC_GUARDED_BY(tableLock_);
    // Each object's lock, by a hash of its key; the directory locks (shared mutexes) are not annotated.
    std::array<platform::Mutex, 64> objectLocks_;
};
