#include "engine/storage/ZDRHashDatabase.h"

#include <tcutil.h>
#include <tchdb.h>

#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include "platform/Log.h"
#include "platform/Mutex.h"


namespace {
TCHDB* H(void* p) { return static_cast<TCHDB*>(p); }

// Handles that are open, and the end of the process. The library frees state of its own (the table of open
// paths) in an exit handler; a handle closed after that, by a thread still winding down while the process
// exits, would use freed memory. Our exit handler, registered after the library's and so run before it, waits
// a moment for such threads, then lets later closes leave their handles alone (the files are then as after
// a kill, which the library recovers from).
struct OpenHandles {
    platform::Mutex mutex;
    std::condition_variable_any closed;
    size_t count SC_GUARDED_BY(mutex) = 0;
    bool exiting SC_GUARDED_BY(mutex) = false;
};
OpenHandles& openHandles() {
    static auto* handles = new OpenHandles;  // never destroyed: closes may come after static destruction
    return *handles;
}
// Runs on the thread that ends the process, the main thread too, and asserts no wait: the process is going, no
// screen is drawn any more, and the wait is bounded (200 ms) by the time-out, not by another thread's answer.
void atProcessExit() {
    auto& handles = openHandles();
    platform::MutexLock lock(handles.mutex);
    handles.closed.wait_for(lock, std::chrono::milliseconds(200), [&]() SC_REQUIRES(handles.mutex) { return handles.count == 0; });
    handles.exiting = true;
}
void noteOpened() {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(atProcessExit); });
    platform::MutexLock lock(openHandles().mutex);
    ++openHandles().count;
}

// The files this process has open, by their normal path, with the lock an opening holds: whoever examines a
// file from outside the stores (the start-up check) does it under the same lock, so an open file, which a store
// may be writing, is never examined and no opening happens meanwhile.
struct OpenFilesOfTheHashDatabase {
    platform::Mutex mutex;
    std::map<std::string, size_t> counts SC_GUARDED_BY(mutex);
};
OpenFilesOfTheHashDatabase& openFilesOfTheHashDatabase() {
    static auto* files = new OpenFilesOfTheHashDatabase;  // never destroyed: closes may come after static destruction
    return *files;
}
std::string normalPathOfTheHashDatabase(const std::string& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

bool createParentDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return true;
    std::filesystem::create_directories(parent, ec);
    return !ec && std::filesystem::is_directory(parent, ec);
}
}  // namespace

// ---- the library's yield points
//
// The Tokyo Cabinet of the distribution is built with yield points: at every 32nd or 256th of its internal
// checks it calls sched_yield, a testing aid for its own thread interleavings that no option or call turns
// off (we already open every database without file locking and without its mutexes, each owned by one
// thread). A bulk put of 100,000 records makes some 120,000 of these calls. On an idle machine they cost
// little; where the CPU is shared, each hands the rest of a time slice to whatever else runs there, and a
// sync that took 10 s alone took minutes beside two busy loops. So the process's sched_yield returns at once
// when the library's code calls it, and yields for every other caller. (The definition in the executable
// takes the place of the C library's for calls through the dynamic linker; the C library's own calls are
// not affected.)
namespace {
struct CodeRange {
    uintptr_t begin = 0, end = 0;
    bool contains(uintptr_t address) const { return address >= begin && address < end; }
};

// The executable segment of the library's shared object, found once; none when it is not loaded as one.
CodeRange tokyoCabinetCode() {
    CodeRange range;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libtokyocabinet")) return 0;
            auto& r = *static_cast<CodeRange*>(out);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
                uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
                if (!r.begin || begin < r.begin) r.begin = begin;
                r.end = std::max<uintptr_t>(r.end, begin + segment.p_memsz);
            }
            return 1;
        },
        &range);
    return range;
}
}  // namespace

extern "C" int sched_yield() noexcept {
    static const CodeRange library = tokyoCabinetCode();
    if (library.contains(reinterpret_cast<uintptr_t>(__builtin_return_address(0)))) return 0;
    return int(::syscall(SYS_sched_yield));
}

// ---- a full disk
//
// The library writes records through its mapping of the file: it first makes the file longer (ftruncate), which
// on every file system we meet only sets the length and reserves no block, then copies the record into the mapped
// pages. When the disk cannot back such a page, the copy kills the process with SIGBUS. So, for the library's own
// calls, the length it adds is reserved first (posix_fallocate): without space the call fails with ENOSPC, the
// library reports the write as failed, and the command fails plainly ("disk full"). The process's definition takes
// the place of the C library's for calls through the dynamic linker, as for sched_yield above; every other
// caller gets the system call unchanged.
namespace {
thread_local int tReserveError = 0;  // the errno of the last reservation refused on this thread

int reserveFor(int fd, off64_t from, off64_t to) {
    if (to <= from) return 0;
    if (auto hook = ZDRHashDatabase::reservationHook(); hook && *hook) return (*hook)(fd, from, to);
    return ::posix_fallocate(fd, from, to - from);
}
}  // namespace

extern "C" int ftruncate64(int fd, off64_t length) noexcept {
    static const CodeRange library = tokyoCabinetCode();
    if (library.contains(reinterpret_cast<uintptr_t>(__builtin_return_address(0)))) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && length > info.st_size) {
            int refused = reserveFor(fd, info.st_size, length);
            if (refused != 0) {
                tReserveError = refused;
                errno = refused;
                return -1;
            }
        }
    }
    return int(::syscall(SYS_ftruncate, fd, length));
}

std::function<int(int, int64_t, int64_t)>* ZDRHashDatabase::reservationHook() {
    static std::function<int(int, int64_t, int64_t)> hook;
    return &hook;
}

void ZDRHashDatabase::beforeWrite() {
    tReserveError = 0;
    errno = 0;
}

void ZDRHashDatabase::noteFailure() {
    const int lastErrno = errno;
    diskFull_ = tReserveError == ENOSPC || lastErrno == ENOSPC || lastErrno == EDQUOT;
    tReserveError = 0;
}

ZDRHashDatabase::OpenResult ZDRHashDatabase::open(const std::string& path, const ZDRHashDatabaseTuning& tuning,
                                                  std::unique_ptr<ZDRHashDatabase>& out, std::string* error) {
    out.reset();
    TCHDB* hdb = tchdbnew();
    std::unique_ptr<ZDRHashDatabase> db(new ZDRHashDatabase(hdb, path));
    if (!createParentDirectories(path)) {
        if (error) *error = "cannot create dirs";
        out = std::move(db);
        return OpenResult::CannotCreateDirectories;
    }
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + tchdberrmsg(tchdbecode(hdb));
        return OpenResult::Failed;
    };
    if (!tchdbtune(hdb, tuning.buckets, tuning.alignmentPower, tuning.freeBlockPoolPower, tuning.options))
        return fail("db tune error: ");
    if (!tchdbsetxmsiz(hdb, tuning.extraMappedMemory)) return fail("db setxmsiz error: ");
    auto& files = openFilesOfTheHashDatabase();
    const std::string normalPath = normalPathOfTheHashDatabase(path);
    platform::MutexLock filesLock(files.mutex);
    std::error_code ec;
    const bool existed = std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
    tReserveError = 0;
    errno = 0;
    if (!tchdbopen(hdb, path.c_str(), HDBOWRITER | HDBOCREAT | HDBONOLCK)) {
        const bool full = tReserveError == ENOSPC || errno == ENOSPC || errno == EDQUOT;
        tReserveError = 0;
        // A file this opening made and could not finish (no space for its header) holds nothing: it goes, so
        // that the next start does not take it for a store that was cut off.
        if (!existed) {
            std::filesystem::remove(path, ec);
            std::filesystem::remove(path + ".wal", ec);
        }
        if (error) *error = std::string("db open error: ") + tchdberrmsg(tchdbecode(hdb)) + (full ? " (disk full)" : "");
        return OpenResult::Failed;
    }
    // A file grown by an earlier version may have lengths no block backs yet: reserved now, so that no write
    // through the mapping meets a hole the disk cannot fill. Without space the file is used as it is.
    struct stat info {};
    if (::fstat(H(hdb)->fd, &info) == 0 && info.st_size > 0) {
        int refused = reserveFor(H(hdb)->fd, 0, info.st_size);
        if (refused != 0 && error) *error = std::string("space of ") + path + " not reserved: " + std::strerror(refused);
    }
    noteOpened();
    ++files.counts[normalPath];
    db->normalPath_ = normalPath;
    db->open_ = true;
    out = std::move(db);
    return OpenResult::Opened;
}

ZDRHashDatabase::~ZDRHashDatabase() {
    if (!hdb_) return;
    if (!open_) {
        tchdbdel(H(hdb_));
        return;
    }
    // An open transaction is rolled back by closing: what was not committed never happened.
    {
        auto& handles = openHandles();
        platform::MutexLock lock(handles.mutex);
        if (!handles.exiting) tchdbdel(H(hdb_));
        --handles.count;
        handles.closed.notify_all();
    }
    // Counted open until now, closed: a check meanwhile leaves the file alone, as it would an open one.
    auto& files = openFilesOfTheHashDatabase();
    platform::MutexLock filesLock(files.mutex);
    auto it = files.counts.find(normalPath_);
    if (it != files.counts.end() && --it->second == 0) files.counts.erase(it);
}

bool ZDRHashDatabase::whileClosed(const std::string& path, const std::function<void()>& work) {
    auto& files = openFilesOfTheHashDatabase();
    const std::string normalPath = normalPathOfTheHashDatabase(path);
    platform::MutexLock filesLock(files.mutex);
    if (files.counts.contains(normalPath)) return false;
    if (work) work();
    return true;
}

std::optional<ZDRHashRecord> ZDRHashDatabase::get(std::string_view key) {
    diskFull_ = false;  // says what the last call met
    int size = 0;
    void* buffer = tchdbget(H(hdb_), key.data(), int(key.size()), &size);
    if (!buffer) return std::nullopt;
    return ZDRHashRecord(buffer, size_t(size));
}

bool ZDRHashDatabase::put(std::string_view key, std::string_view value) {
    beforeWrite();
    return checked(tchdbput(H(hdb_), key.data(), int(key.size()), value.data(), int(value.size())));
}

bool ZDRHashDatabase::putWithHeader(std::string_view key, uint32_t header, const uint8_t* bytes, size_t size) {
    putBuffer_.resize(4 + size);
    for (int i = 0; i < 4; ++i) putBuffer_[i] = char((header >> (8 * i)) & 0xff);
    if (size) putBuffer_.replace(4, size, reinterpret_cast<const char*>(bytes), size);
    beforeWrite();
    bool ok = checked(tchdbput(H(hdb_), key.data(), int(key.size()), putBuffer_.data(), int(putBuffer_.size())));
    // Keep a large buffer from staying around after one big object.
    if (putBuffer_.capacity() > (1u << 20)) std::string().swap(putBuffer_);
    return ok;
}

bool ZDRHashDatabase::out(std::string_view key) {
    beforeWrite();
    return checked(tchdbout(H(hdb_), key.data(), int(key.size())));
}

bool ZDRHashDatabase::vanish() {
    beforeWrite();
    return checked(tchdbvanish(H(hdb_)));
}

bool ZDRHashDatabase::forEachKey(const std::function<bool(std::string_view)>& visitor) {
    if (!tchdbiterinit(H(hdb_))) return false;
    int size = 0;
    while (void* key = tchdbiternext(H(hdb_), &size)) {
        ZDRHashRecord record(key, size_t(size));
        if (!visitor(record.view())) break;
    }
    return true;
}

bool ZDRHashDatabase::inTransaction() const { return H(hdb_)->tran; }
bool ZDRHashDatabase::refusesWrites() const { return open_ && H(hdb_)->fatal; }

ZDRHashDatabase::FileState ZDRHashDatabase::fileState() {
    if (!open_) return FileState::Sound;
    struct stat info {};
    if (::fstat(H(hdb_)->fd, &info) != 0) return FileState::Sound;
    if (info.st_nlink == 0) {
        // Only a path that names nothing is written back: whatever was put there since is left alone.
        struct stat atPath {};
        if (::lstat(path_.c_str(), &atPath) != 0 && errno == ENOENT) return FileState::Deleted;
    }
    // The library makes the file longer before it writes past its end, so between two calls the file is at least
    // as long as the library holds it, unless a write failed on the way (the handle is then broken for good).
    if (H(hdb_)->fatal) return FileState::Sound;
    if (uint64_t(info.st_size) < H(hdb_)->fsiz) return FileState::CutShort;
    // Cut only in the room the library made ahead of its records, which it writes through its mapping without
    // making the file longer: nothing is lost, and the length is set back at once.
    if (uint64_t(info.st_size) < H(hdb_)->xfsiz) ::syscall(SYS_ftruncate, H(hdb_)->fd, off_t(H(hdb_)->xfsiz));
    return FileState::Sound;
}

bool ZDRHashDatabase::restoreLength() {
    // The system call itself: the reservation in front of the library's own calls is not wanted for zeros.
    if (!open_) return false;
    if (::syscall(SYS_ftruncate, H(hdb_)->fd, off_t(std::max(H(hdb_)->fsiz, H(hdb_)->xfsiz))) == 0) return true;
    SC_LOG_ERR("Cannot make " + path_ + " as long again before it is closed: " + std::strerror(errno));
    return false;
}

bool ZDRHashDatabase::writeBack(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!open_ || H(hdb_)->tran) return fail("a transaction is open");
    // The header the library keeps in memory (record count, file size) goes into the file first.
    if (!tchdbmemsync(H(hdb_), false)) return fail(std::string("cannot flush: ") + tchdberrmsg(tchdbecode(H(hdb_))));
    if (!createParentDirectories(path_)) return fail("cannot create its folders");
    const int from = H(hdb_)->fd;
    struct stat info {};
    if (::fstat(from, &info) != 0) return fail(std::strerror(errno));
    const std::string temporary = path_ + ".back";
    const int to = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (to < 0) return fail(temporary + ": " + std::strerror(errno));
    auto give = [&](const std::string& why) {
        ::close(to);
        ::unlink(temporary.c_str());
        return fail(why);
    };
    // The whole length reserved first, so that a full disk fails here and not part way.
    if (int refused = reserveFor(to, 0, info.st_size); refused != 0) return give(std::strerror(refused));
    std::string buffer(size_t(1) << 20, '\0');
    auto copy = [&](off_t begin, off_t end) -> std::optional<std::string> {
        for (off_t at = begin; at < end;) {
            const ssize_t got = ::pread(from, buffer.data(), std::min<off_t>(off_t(buffer.size()), end - at), at);
            if (got <= 0) return got < 0 ? std::strerror(errno) : "the open file ended early";
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::pwrite(to, buffer.data() + done, size_t(got - done), at + done);
                if (put < 0) return std::strerror(errno);
                done += put;
            }
            at += got;
        }
        return std::nullopt;
    };
    // The header goes last, once the rest is on the disk: a copy cut off by the end of the process (or of the
    // power) has none, so the next opening knows it for unfinished (ZDRDomainRepair::finishWriteBack).
    const off_t header = std::min<off_t>(kHeaderBytes, info.st_size);
    if (auto failed = copy(header, info.st_size)) return give(*failed);
    if (::fsync(to) != 0) return give(std::strerror(errno));
    if (auto failed = copy(0, header)) return give(*failed);
    if (::fsync(to) != 0) return give(std::strerror(errno));
    ::close(to);
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fail(std::strerror(code));
    }
    return true;
}

std::optional<std::string> ZDRHashDatabase::unreadableRecords(const std::string& path) {
    TCHDB* hdb = tchdbnew();
    std::unique_ptr<TCHDB, void (*)(TCHDB*)> owned(hdb, &tchdbdel);
    if (!tchdbopen(hdb, path.c_str(), HDBOREADER | HDBONOLCK)) return std::string("cannot be opened: ") + tchdberrmsg(tchdbecode(hdb));
    if (!tchdbiterinit(hdb)) return std::string("cannot be walked: ") + tchdberrmsg(tchdbecode(hdb));
    uint64_t walked = 0;
    int size = 0;
    while (void* key = tchdbiternext(hdb, &size)) {
        ZDRHashRecord keyBytes(key, size_t(size));
        int valueSize = 0;
        void* value = tchdbget(hdb, key, size, &valueSize);
        if (!value) return "record " + std::to_string(walked + 1) + " cannot be read: " + tchdberrmsg(tchdbecode(hdb));
        std::free(value);
        ++walked;
    }
    if (tchdbecode(hdb) != TCENOREC)
        return "cut off after record " + std::to_string(walked) + ": " + tchdberrmsg(tchdbecode(hdb));
    if (walked != tchdbrnum(hdb))
        return std::to_string(walked) + " of its " + std::to_string(tchdbrnum(hdb)) + " records found";
    return std::nullopt;
}

bool ZDRHashDatabase::writeBackLogged(std::set<std::string>& refused) {
    std::string error;
    if (!writeBack(&error)) {
        if (refused.insert(path_).second)
            SC_LOG_ERR("Missing file " + path_ + ": deleted while open, and cannot be written back: " + error);
        return false;
    }
    refused.erase(path_);
    SC_LOG_ERR("Missing file " + path_ + ": deleted while open; written back with every record it held");
    return true;
}

bool ZDRHashDatabase::transactionBegin() {
    if (H(hdb_)->tran) return true;
    beforeWrite();
    return checked(tchdbtranbegin(H(hdb_)));
}
bool ZDRHashDatabase::transactionCommit() {
    beforeWrite();
    return checked(tchdbtrancommit(H(hdb_)));
}
bool ZDRHashDatabase::transactionAbort() { return tchdbtranabort(H(hdb_)); }

int ZDRHashDatabase::errorCode() const { return tchdbecode(H(hdb_)); }
std::string ZDRHashDatabase::errorMessage() const {
    return std::string(tchdberrmsg(tchdbecode(H(hdb_)))) + (diskFull_ ? " (disk full)" : "");
}
int ZDRHashDatabase::notFoundCode() { return TCENOREC; }
std::string ZDRHashDatabase::messageForCode(int code) { return tchdberrmsg(code); }

