#include "engine/storage/ZDRObjectFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/storage/ZDRAtomicFile.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRFileNameCodec.h"
#include "platform/Log.h"
#include "platform/Mutex.h"
#include "platform/SetAside.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {
constexpr std::string_view kExtension = ".dat";

bool isMissing(int error) { return error == ENOENT || error == ENOTDIR; }

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

bool createDirectoriesFor(const std::string& path) {
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    fs::create_directories(parent, ec);
    return fs::is_directory(parent, ec);
}

// Something other than a folder where the store's folders belong (a file where the store directory or a bucket is)
// would have every object missing and every write below it fail, for good: the objects would be fetched at every
// opening and never kept. It is set aside so that the folders can be made in its place. False when something
// stays in the way.
bool clearWayBelow(const std::string& storeDir, const std::string& folder) {
    for (size_t end = std::min(storeDir.size(), folder.size());;) {
        const std::string level = folder.substr(0, end);
        struct stat info {};
        if (::lstat(level.c_str(), &info) != 0) return true;  // the rest is made below it
        if (!S_ISDIR(info.st_mode))
            return platform::setaside::clearWay(level, "a folder of the store", "its objects are fetched each time, not kept");
        if (end == folder.size()) return true;
        end = std::min(folder.find('/', end + 1), folder.size());
    }
}

// The object's folders, with whatever is in their way set aside.
bool createStoreDirectoriesFor(const std::string& storeDir, const std::string& path) {
    if (createDirectoriesFor(path)) return true;
    return clearWayBelow(storeDir, parentOf(path)) && createDirectoriesFor(path);
}

// A staged object: nothing reads the staging directory before it is swapped in whole, so the file is written
// in place, without a temporary file and a rename.
bool writePlain(const std::string& path, const ZDRData& data, int* error) {
    // A staged copy of the store links the store's own files: the name goes first, so that the store's file
    // keeps its bytes.
    ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    const uint8_t* bytes = data.data();
    size_t done = 0, size = data.size();
    int failure = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;  // a write that takes nothing finds no room
            break;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0 && !failure) failure = errno;
    bool ok = !failure && done == size;
    if (!ok) ::unlink(path.c_str());
    if (error) *error = ok ? 0 : failure;
    return ok;
}

void removeTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) SC_LOG_WNG("Cannot remove " + path + ": " + ec.message());
}

ZDRObjectFiles::Status readWhole(const std::string& path, ZDRData& data, uint32_t& mtime) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return isMissing(errno) ? ZDRObjectFiles::Status::NotFound : ZDRObjectFiles::Status::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > off_t(UINT32_MAX)) {
        ::close(fd);
        return ZDRObjectFiles::Status::Failed;
    }
    size_t size = size_t(st.st_size);
    auto* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!bytes) {
        ::close(fd);
        return ZDRObjectFiles::Status::Failed;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    if (done != size) {
        std::free(bytes);
        return ZDRObjectFiles::Status::Failed;
    }
    data = ZDRData(bytes, uint32_t(size));
    mtime = uint32_t(st.st_mtim.tv_sec);
    return ZDRObjectFiles::Status::OK;
}
}  // namespace

std::string ZDRObjectFiles::pathFor(const std::string& storeDir, const Key& key, bool hasVariants) {
    std::string path = storeDir + "/" + filename::bucketPath(key.identifier) + "/";
    if (hasVariants) path += filename::encode(key.baseIdentifier) + "/";
    path += filename::encode(key.identifier);
    path += kExtension;
    return path;
}

std::shared_mutex& ZDRObjectFiles::directoryLock(const std::string& storeDir) {
    platform::MutexLock lock(tableLock_);
    auto& entry = directoryLocks_[storeDir];
    if (!entry) entry = std::make_unique<std::shared_mutex>();
    return *entry;
}

platform::Mutex& ZDRObjectFiles::objectLock(const std::string& storeDir, const Key& key) {
    // All variants of one base share a stripe: removing a base and writing one of its variants exclude each
    // other.
    size_t h = std::hash<std::string>()(storeDir) * 31 + std::hash<std::string>()(key.baseIdentifier);
    return objectLocks_[h % objectLocks_.size()];
}

ZDRObjectFiles::Status ZDRObjectFiles::load(const std::string& storeDir, const Key& key, bool hasVariants,
                                            ZDRData& data, uint32_t& mtime) {
    std::shared_lock dirLock(directoryLock(storeDir));
    platform::MutexLock objLock(objectLock(storeDir, key));
    return readWhole(pathFor(storeDir, key, hasVariants), data, mtime);
}

ZDRObjectFiles::Status ZDRObjectFiles::modificationTime(const std::string& storeDir, const Key& key,
                                                        bool hasVariants, uint32_t& mtime) {
    std::shared_lock dirLock(directoryLock(storeDir));
    platform::MutexLock objLock(objectLock(storeDir, key));
    struct stat st {};
    if (::stat(pathFor(storeDir, key, hasVariants).c_str(), &st) != 0)
        return isMissing(errno) ? Status::NotFound : Status::Failed;
    mtime = uint32_t(st.st_mtim.tv_sec);
    return Status::OK;
}

template <class Put>
bool ZDRObjectFiles::place(const std::string& storeDir, const Key& key, bool hasVariants, bool deleteVariants,
                           Target target, Put put) {
    std::shared_lock dirLock(directoryLock(storeDir));
    platform::MutexLock objLock(objectLock(storeDir, key));
    std::string dir = storeDir;
    if (target == Target::Staged) {
        auto staging = stagingDir(storeDir);
        if (!staging) return false;
        dir = std::move(*staging);
    }
    auto work = [&] {
        if (deleteVariants && hasVariants) doRemove(dir, {key.baseIdentifier, key.baseIdentifier, true}, true);
        std::string path = pathFor(dir, key, hasVariants);
        if (!(target == Target::Staged ? makeStagedDirectories(storeDir, path) : createStoreDirectoriesFor(dir, path)))
            return false;
        if (hasVariants)
            noteBaseDirectory(dir, filename::encode(key.baseIdentifier), filename::bucketPath(key.identifier));
        return put(path);
    };
    const bool placed = work();
    if (target == Target::Staged) noteStagedChange(storeDir);
    return placed;
}

bool ZDRObjectFiles::store(const std::string& storeDir, const Key& key, bool hasVariants, bool deleteVariants,
                           const ZDRData& data, Target target, int* error) {
    if (error) *error = 0;
    return place(storeDir, key, hasVariants, deleteVariants, target, [&](const std::string& path) {
        // A live object is on the disk before it is answered as stored (its bytes before the rename, the name
        // after it): whoever records it as present then (a fetch's time, a change to upload) never names an empty
        // or torn file after a power cut. Staged objects are flushed all at once when the staging is committed.
        return target == Target::Staged
                   ? writePlain(path, data, error)
                   : ZDRAtomicFile::writeFile(path, data.data(), data.size(), ZDRAtomicFile::Durability::Synced, error);
    });
}

bool ZDRObjectFiles::moveInto(const std::string& storeDir, const Key& key, bool hasVariants, bool deleteVariants,
                              const std::string& fromPath, Target target, int* error) {
    if (error) *error = 0;
    return place(storeDir, key, hasVariants, deleteVariants, target, [&](const std::string& path) {
        // The file moved in was flushed by its writer; a live one's new name is flushed too, as a stored one's.
        if (!ZDRAtomicFile::moveFile(fromPath, path, error)) return false;
        if (target == Target::Live) ZDRAtomicFile::syncFolderOf(path);
        return true;
    });
}

ZDRObjectFiles::Status ZDRObjectFiles::remove(const std::string& storeDir, const Key& key, bool hasVariants,
                                              Target target) {
    std::shared_lock dirLock(directoryLock(storeDir));
    platform::MutexLock objLock(objectLock(storeDir, key));
    if (target == Target::Live) return doRemove(storeDir, key, hasVariants);
    auto staging = stagingDir(storeDir);
    if (!staging) return Status::Failed;
    const Status removed = doRemove(*staging, key, hasVariants);
    noteStagedChange(storeDir);
    return removed;
}

void ZDRObjectFiles::moveAside(const std::string& storeDir, const Key& key, bool hasVariants,
                               const std::string& reason, const std::string& lost) {
    std::shared_lock dirLock(directoryLock(storeDir));
    platform::MutexLock objLock(objectLock(storeDir, key));
    ZDRDomainRepair::moveAside(pathFor(storeDir, key, hasVariants), reason, lost);
}

ZDRObjectFiles::Status ZDRObjectFiles::doRemove(const std::string& storeDir, const Key& key, bool hasVariants) {
    if (!(hasVariants && key.isBase)) {
        std::string path = pathFor(storeDir, key, hasVariants);
        if (::unlink(path.c_str()) != 0) return isMissing(errno) ? Status::NotFound : Status::Failed;
        if (hasVariants) ::rmdir(parentOf(path).c_str());  // the base's directory, when that was its last file
        return Status::OK;
    }
    // A base with variants: its directory in every bucket that has one.
    std::string baseName = filename::encode(key.baseIdentifier);
    Status status = Status::NotFound;
    for (const auto& bucket : bucketsOfBase(storeDir, baseName)) {
        std::error_code ec;
        fs::path base = fs::path(storeDir) / bucket / baseName;
        if (!fs::exists(base, ec)) continue;
        if (fs::remove_all(base, ec) == static_cast<std::uintmax_t>(-1) || ec) status = Status::Failed;
        else if (status == Status::NotFound) status = Status::OK;
    }
    if (status != Status::Failed) forgetBase(storeDir, baseName);
    return status;
}

std::set<std::string> ZDRObjectFiles::bucketsOfBase(const std::string& storeDir, const std::string& baseName) {
    platform::MutexLock lock(baseLock_);
    auto& known = baseDirectories_[storeDir];
    if (!known.known) {
        // One walk of the two bucket levels; from now on stores keep the table up to date.
        std::error_code ec;
        for (fs::directory_iterator d1(storeDir, ec), end; !ec && d1 != end; d1.increment(ec)) {
            std::error_code ec2;
            if (!d1->is_directory(ec2)) continue;
            for (fs::directory_iterator d2(d1->path(), ec2); !ec2 && d2 != end; d2.increment(ec2)) {
                std::error_code ec3;
                if (!d2->is_directory(ec3)) continue;
                std::string bucket = d1->path().filename().string() + "/" + d2->path().filename().string();
                for (fs::directory_iterator base(d2->path(), ec3); !ec3 && base != end; base.increment(ec3)) {
                    std::error_code ec4;
                    if (base->is_directory(ec4)) known.buckets[base->path().filename().string()].insert(bucket);
                }
            }
        }
        known.known = true;
    }
    auto it = known.buckets.find(baseName);
    return it == known.buckets.end() ? std::set<std::string>{} : it->second;
}

void ZDRObjectFiles::noteBaseDirectory(const std::string& storeDir, const std::string& baseName,
                                       const std::string& bucket) {
    platform::MutexLock lock(baseLock_);
    auto it = baseDirectories_.find(storeDir);
    // Not walked yet: the first walk will find the directory.
    if (it != baseDirectories_.end() && it->second.known) it->second.buckets[baseName].insert(bucket);
}

void ZDRObjectFiles::forgetBase(const std::string& storeDir, const std::string& baseName) {
    platform::MutexLock lock(baseLock_);
    if (auto it = baseDirectories_.find(storeDir); it != baseDirectories_.end()) it->second.buckets.erase(baseName);
}

ZDRObjectFiles::Status ZDRObjectFiles::list(const std::string& storeDir, bool hasVariants,
                                            std::vector<Listed>& out) {
    std::unique_lock dirLock(directoryLock(storeDir));
    return doList(storeDir, hasVariants, out);
}

ZDRObjectFiles::Status ZDRObjectFiles::doList(const std::string& storeDir, bool hasVariants,
                                              std::vector<Listed>& out) {
    std::error_code ec;
    if (!fs::is_directory(storeDir, ec)) return Status::NotFound;
    const size_t depth = hasVariants ? 3 : 2;  // bucket directories, and the base's directory
    fs::recursive_directory_iterator it(storeDir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        std::string rel = it->path().lexically_relative(storeDir).string();
        std::string_view name = rel;
        if (name.size() <= kExtension.size() || name.substr(name.size() - kExtension.size()) != kExtension)
            continue;  // temporary files and strangers
        name.remove_suffix(kExtension.size());
        size_t start = 0;
        for (size_t i = 0; i < depth && start != std::string_view::npos; ++i) {
            start = name.find('/', start);
            if (start != std::string_view::npos) ++start;
        }
        if (start == std::string_view::npos) continue;
        auto identifier = filename::decode(filename::join(name.substr(start)));
        if (!identifier) {
            SC_LOG_WNG("Skipping a file that is no object of this store: " + it->path().string());
            continue;
        }
        out.push_back({std::move(*identifier), it->path().string()});
    }
    return ec ? Status::Failed : Status::OK;
}

ZDRObjectFiles::Status ZDRObjectFiles::loadAll(const std::string& storeDir, bool hasVariants,
                                               std::vector<std::pair<Listed, ZDRData>>& out) {
    std::unique_lock dirLock(directoryLock(storeDir));
    std::vector<Listed> listed;
    Status status = doList(storeDir, hasVariants, listed);
    if (status == Status::NotFound) return status;
    for (auto& entry : listed) {
        ZDRData data;
        uint32_t mtime = 0;
        if (readWhole(entry.path, data, mtime) == Status::OK) out.emplace_back(std::move(entry), std::move(data));
    }
    return Status::OK;
}

ZDRObjectFiles::Status ZDRObjectFiles::removeAll(const std::string& storeDir) {
    std::unique_lock dirLock(directoryLock(storeDir));
    {
        platform::MutexLock lock(baseLock_);
        baseDirectories_.erase(storeDir);
    }
    std::error_code ec;
    if (!fs::exists(storeDir, ec)) return ec && !isMissing(ec.value()) ? Status::Failed : Status::NotFound;
    fs::remove_all(storeDir, ec);
    return ec ? Status::Failed : Status::OK;
}

// ---- staging

std::optional<std::string> ZDRObjectFiles::stagingDir(const std::string& storeDir) {
    platform::MutexLock lock(stagingLock_);
    if (!staging_.count(storeDir)) return std::nullopt;
    return stagingPathFor(storeDir);
}

void ZDRObjectFiles::noteStagedChange(const std::string& storeDir) {
    platform::MutexLock lock(stagingLock_);
    if (staging_.count(storeDir)) ++stagedChanges_[storeDir];
}

bool ZDRObjectFiles::isStaging(const std::string& storeDir) {
    platform::MutexLock lock(stagingLock_);
    return staging_.count(storeDir) > 0;
}

bool ZDRObjectFiles::makeStagedDirectories(const std::string& storeDir, const std::string& path) {
    const std::string staging = stagingPathFor(storeDir);
    platform::MutexLock lock(stagingLock_);
    auto it = staging_.find(storeDir);
    if (it == staging_.end()) return false;
    auto& made = it->second;
    const size_t end = path.rfind('/');
    if (end == std::string::npos || end <= staging.size()) return true;
    if (made.count(path.substr(0, end))) return true;
    // Each level below the staging directory, from the top: bucket digits, the base's directory, the
    // components of a long name.
    for (size_t slash = path.find('/', staging.size() + 1);; slash = path.find('/', slash + 1)) {
        const size_t stop = slash == std::string::npos || slash > end ? end : slash;
        std::string level = path.substr(0, stop);
        if (!made.count(level)) {
            if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
            made.insert(level);
        }
        if (stop == end) return true;
    }
}

bool ZDRObjectFiles::beginStaging(const std::string& storeDir) {
    std::unique_lock dirLock(directoryLock(storeDir));
    const std::string staging = stagingPathFor(storeDir);
    removeTree(staging);
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (ec || !fs::is_directory(staging, ec)) {
        SC_LOG_ERR("Cannot make the staging directory " + staging);
        return false;
    }
    {
        platform::MutexLock lock(stagingLock_);
        staging_[storeDir] = {staging};
    }
    platform::MutexLock lock(baseLock_);
    baseDirectories_[staging] = BaseDirectories{true, {}};  // empty, and known to be
    return true;
}

bool ZDRObjectFiles::beginStagingFromStore(const std::string& storeDir) {
    std::unique_lock dirLock(directoryLock(storeDir));
    if (isStaging(storeDir)) return true;
    const std::string staging = stagingPathFor(storeDir);
    removeTree(staging);
    std::set<std::string> made{staging};
    std::error_code ec;
    fs::create_directories(staging, ec);
    bool ok = !ec && fs::is_directory(staging, ec);
    std::string failure = ok ? "" : staging;
    if (ok && fs::is_directory(storeDir, ec)) {
        // Every directory made again, every file linked (no byte is copied); the store's writers hold the
        // directory's lock shared, so nothing changes under the walk.
        fs::recursive_directory_iterator it(storeDir, ec), end;
        for (; ok && !ec && it != end; it.increment(ec)) {
            const std::string target = staging + it->path().string().substr(storeDir.size());
            std::error_code inner;
            if (it->is_directory(inner)) {
                ok = ::mkdir(target.c_str(), 0700) == 0 || errno == EEXIST;
                if (ok) made.insert(target);
            } else if (it->is_regular_file(inner)) {
                ok = ::link(it->path().c_str(), target.c_str()) == 0;
                // A file system without hard links gets a copy of the bytes.
                if (!ok && (errno == EPERM || errno == EMLINK || errno == EOPNOTSUPP)) {
                    ok = fs::copy_file(it->path(), target, inner);
                    if (!ok) errno = inner.value();
                }
            }
            if (!ok) failure = target + ": " + std::strerror(errno);
        }
        if (ok && ec) {
            ok = false;
            failure = storeDir + ": " + ec.message();
        }
    }
    if (!ok) {
        SC_LOG_ERR("Cannot stage a copy of the store " + storeDir + " (" + failure + ")");
        removeTree(staging);
        return false;
    }
    {
        platform::MutexLock lock(stagingLock_);
        staging_[storeDir] = std::move(made);
    }
    platform::MutexLock lock(baseLock_);
    baseDirectories_.erase(staging);  // learnt by a walk of the copy when first needed, as of a store
    return true;
}

ZDRObjectFiles::Status ZDRObjectFiles::commitStaging(const std::string& storeDir) {
    const std::string staging = stagingPathFor(storeDir);
    // The staged files were written plainly, none flushed on its own: they reach the disk before the exchange puts
    // them in the store's place (and the sync state then says they are there), or a power cut could leave that
    // store with empty or torn files. One flush of their file system, not one per file: a sync stages tens of
    // thousands. It runs with the store's lock shared: on a busy machine it takes seconds, and every load of the
    // store would wait for them behind the exclusive lock. Under that lock it is flushed again only when something
    // was written into the staging since (or the first flush failed). A flush that fails puts nothing in place.
    std::optional<uint64_t> flushedChanges;
    {
        std::shared_lock dirLock(directoryLock(storeDir));
        std::optional<uint64_t> changes;
        {
            platform::MutexLock lock(stagingLock_);
            if (!staging_.count(storeDir)) return Status::NotFound;
            changes = stagedChanges_[storeDir];
        }
        if (flushStaged(staging)) flushedChanges = changes;
    }
    std::unique_lock dirLock(directoryLock(storeDir));
    uint64_t changes = 0;
    {
        platform::MutexLock lock(stagingLock_);
        if (!staging_.erase(storeDir)) return Status::NotFound;
        changes = stagedChanges_[storeDir];
        stagedChanges_.erase(storeDir);
    }
    if (flushedChanges != changes && !flushStaged(staging)) {
        SC_LOG_ERR("Cannot flush the staged store " + staging + " to the disk: " + std::strerror(errno) +
                   "; it is not put in place");
        removeTree(staging);
        platform::MutexLock lock(baseLock_);
        baseDirectories_.erase(staging);
        return Status::Failed;
    }
    // One exchange: a reader finds the old store or the new one, never a mix and never none.
    bool swapped = ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, storeDir.c_str(), RENAME_EXCHANGE) == 0;
    if (!swapped && errno == ENOENT && ::access(staging.c_str(), F_OK) == 0) {
        swapped = ::rename(staging.c_str(), storeDir.c_str()) == 0;  // no store yet
    } else if (!swapped && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the exchange: two renames. Between them only "<store>.old" holds the store; an end of
        // the process there is undone at the store's first use (removeLeftoverStaging puts it back), and a second
        // rename that fails puts it back at once, so the old store or the new one is always found.
        const std::string old = oldPathFor(storeDir);
        removeTree(old);
        const bool movedAside = ::rename(storeDir.c_str(), old.c_str()) == 0;
        swapped = (movedAside || errno == ENOENT) && ::rename(staging.c_str(), storeDir.c_str()) == 0;
        if (!swapped && movedAside) {
            const int failure = errno;
            if (::rename(old.c_str(), storeDir.c_str()) != 0)
                SC_LOG_ERR("Cannot put the store " + storeDir + " back from " + old + ": " + std::strerror(errno) +
                           "; its first use puts it back");
            errno = failure;
        }
        if (swapped) {
            (void)ZDRAtomicFile::syncFolderOf(storeDir);  // the new store in place before the old one goes
            removeTree(old);
        }
    }
    if (!swapped) SC_LOG_ERR("Cannot put the staged store " + staging + " in place: " + std::strerror(errno));
    // The exchange flushed before the sync state says the commit is done (that state is flushed): after a power
    // cut the state must not name a catalogue whose folder came back as the old one, which no start repairs.
    if (swapped && !ZDRAtomicFile::syncFolderOf(storeDir))
        SC_LOG_ERR("Put the staged store " + storeDir + " in place, but its folder cannot be flushed: " +
                   std::strerror(errno) + "; a power cut may still undo it");
    removeTree(staging);  // the old content after an exchange, or what could not be put in place
    platform::MutexLock lock(baseLock_);
    auto staged = baseDirectories_.extract(staging);
    baseDirectories_.erase(storeDir);
    if (swapped && staged) baseDirectories_[storeDir] = std::move(staged.mapped());
    return swapped ? Status::OK : Status::Failed;
}

bool ZDRObjectFiles::flushStaged(const std::string& staging) {
    if (auto* hook = flushHook(); *hook) (*hook)(staging);
    const int fd = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::syncfs(fd) == 0;
    const int failure = errno;
    ::close(fd);
    errno = failure;
    return flushed;
}

std::function<void(const std::string&)>* ZDRObjectFiles::flushHook() {
    static std::function<void(const std::string&)> hook;
    return &hook;
}

void ZDRObjectFiles::abortStaging(const std::string& storeDir) {
    std::unique_lock dirLock(directoryLock(storeDir));
    {
        platform::MutexLock lock(stagingLock_);
        stagedChanges_.erase(storeDir);
        if (!staging_.erase(storeDir)) return;
    }
    const std::string staging = stagingPathFor(storeDir);
    removeTree(staging);
    platform::MutexLock lock(baseLock_);
    baseDirectories_.erase(staging);
}

void ZDRObjectFiles::removeLeftoverStaging(const std::string& storeDir) {
    if (isStaging(storeDir)) return;
    std::unique_lock dirLock(directoryLock(storeDir));
    const std::string staging = stagingPathFor(storeDir), old = oldPathFor(storeDir);
    std::error_code ec;
    // A swap by two renames ended between them: the store is at "<store>.old" alone, and goes back (its sync did
    // not commit, which its sync state tells).
    if (fs::is_directory(old, ec) && !fs::exists(storeDir, ec)) {
        if (::rename(old.c_str(), storeDir.c_str()) == 0) {
            SC_LOG_WNG("The store " + storeDir + " was found only at " + old + " (a swap that did not end): put back");
            (void)ZDRAtomicFile::syncFolderOf(storeDir);
        } else {
            SC_LOG_ERR("Cannot put the store " + storeDir + " back from " + old + ": " + std::strerror(errno));
        }
    }
    // One that ended after them: the old content is left.
    if (fs::exists(old, ec) && fs::exists(storeDir, ec)) {
        SC_LOG_WNG("Removing " + old + ", the old content of a swap that did not end");
        removeTree(old);
    }
    if (!fs::exists(staging, ec)) return;
    SC_LOG_WNG("Removing the staging directory " + staging + " of a sync that did not end");
    removeTree(staging);
}
