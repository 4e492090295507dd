#include "engine/storage/ZDRHashDatabase.h"

#include <tcutil.h>
#include <tchdb.h>

#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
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
#include <set>
#include <vector>
#include <system_error>
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Mutex.h"
#include "platform/SetAside.h"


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
bool refusedAsCut(int fd, uint64_t length);  // a file cut short while open (below)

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
            if (refusedAsCut(fd, uint64_t(info.st_size))) {
                errno = EIO;
                return -1;
            }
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
    flushErrno_ = 0;
}

void ZDRHashDatabase::noteFailure() {
    const int lastErrno = errno;
    diskFull_ = tReserveError == ENOSPC || lastErrno == ENOSPC || lastErrno == EDQUOT;
    tReserveError = 0;
}

// ---- a file cut short while open
//
// The library reads and writes the first part of the file (its header, its buckets and, in a key-value store, the
// first 64 MiB of records) through a shared mapping. When another program makes the file shorter while it is open,
// every page of the mapping past the new end is gone, and the first read or write there raises SIGBUS, which ends
// the process. Looking at the file's length before each call (one fstat) would narrow that to the moment between the
// look and the access, at the cost of a system call per command (4 to 5 us on a virtual processor, more than the
// library's own read). So every call into the library on an open handle runs under a guard instead: a bus error
// at an address of that handle's mapping, on the thread that made the call, jumps back to the guard, which makes
// the file as long again (zeros), so that no page is missing any more, and fails the call with a read error. The
// owner sets the file aside as damaged, as for a cut its check finds. The call is ended part way, but it runs in
// the library's code and the C library's copies only (no lock is held: the library's mutexes are not used, and
// no frame of ours with a destructor lies between the guard and the library), and the handle is used for nothing
// but its close from then on. A bus error anywhere else goes to whatever handled it before (by default it ends
// the process, as it did).
namespace {
struct MappedCall {
    sigjmp_buf jump;
    const char* begin = nullptr;
    uint64_t size = 0;
    int fd = -1;
    uint64_t length = 0;  // how long the library holds the file as the call begins
    bool cutMet = false;  // the call was about to make the file longer over a cut (refusedAsCut)
};
thread_local MappedCall* tMappedCall = nullptr;

// A file cut short and then made longer again by the library's next write (it appends a record past the end it
// holds) would read as zeros where the cut took the records, and a record the cut ran through would keep its head
// and read zeros in its tail: no look at the file's length could tell the cut afterwards. So the library's making
// a file longer, during a guarded call, is refused when the file is shorter than the library held it as the call
// began; the call fails, as one meeting the part cut off does.
bool refusedAsCut(int fd, uint64_t length) {
    MappedCall* call = tMappedCall;
    if (!call || call->fd != fd || length >= call->length) return false;
    call->cutMet = true;
    return true;
}
struct sigaction gPreviousBusAction {};

void onBusError(int signal, siginfo_t* info, void* context) {
    const MappedCall* call = tMappedCall;
    const auto* address = static_cast<const char*>(info->si_addr);
    if (call && address >= call->begin && address < call->begin + call->size) siglongjmp(tMappedCall->jump, 1);
    const struct sigaction& previous = gPreviousBusAction;
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) return previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        return previous.sa_handler(signal);
    }
    // The faulting access is made again on return and, with the default action, ends the process as it would have.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
}

void catchBusErrors() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        // Not blocked while it runs: the jump back does not restore the signal mask (sigsetjmp without it, so that
        // a guard costs no system call), and a thread left with SIGBUS blocked would die at its next bus error.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &gPreviousBusAction);
    });
}

// The length of the library's mapping: the header and the buckets (`msiz`), or the extra mapped memory when larger.
uint64_t mappedBytes(const TCHDB* hdb) { return std::max(hdb->msiz, hdb->xmsiz); }

// Runs `call` on `hdb`; false when a bus error on its mapping ended it part way, or it met a cut on its way to make
// the file longer. Nothing between the sigsetjmp and
// the library's code has a destructor.
template <class Call>
bool runMapped(TCHDB* hdb, Call& call) {
    MappedCall guard;
    guard.begin = hdb->map;
    guard.size = hdb->map ? mappedBytes(hdb) : 0;
    guard.fd = hdb->fd;
    guard.length = hdb->fsiz;
    MappedCall* const outer = tMappedCall;
    if (sigsetjmp(guard.jump, 0) != 0) {
        tMappedCall = outer;
        return false;
    }
    tMappedCall = &guard;
    call();
    tMappedCall = outer;
    return !guard.cutMet;
}

int64_t coarseMilliseconds() {
    if (auto hook = ZDRHashDatabase::fileCheckClockHook(); hook && *hook) return (*hook)();
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
}  // namespace

template <class Call>
bool ZDRHashDatabase::mapped(Call&& call) {
    if (cut_) return false;
    if (runMapped(H(hdb_), call)) return true;
    metCut();
    return false;
}

void ZDRHashDatabase::metCut() {
    cut_ = true;
    SC_LOG_ERR("The open file " + path_ + " was cut short by another program; it is closed and set aside");
    (void)restoreLength();
    // Whatever the library's error was, the call failed on damage (never "not found", never "disk full").
    tchdbsetecode(H(hdb_), TCEREAD, __FILE__, __LINE__, __func__);
    tReserveError = 0;
    errno = EIO;
}

std::function<int64_t()>* ZDRHashDatabase::fileCheckClockHook() {
    static std::function<int64_t()> hook;
    return &hook;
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
    catchBusErrors();
    db->lastFileCheckMs_ = coarseMilliseconds();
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
        if (!handles.exiting) closeHandle();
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
    flushErrno_ = 0;
    int size = 0;
    void* buffer = nullptr;
    if (!mapped([&] { buffer = tchdbget(H(hdb_), key.data(), int(key.size()), &size); }) || !buffer) return std::nullopt;
    return ZDRHashRecord(buffer, size_t(size));
}

bool ZDRHashDatabase::put(std::string_view key, std::string_view value) {
    beforeWrite();
    bool ok = false;
    return checked(mapped([&] { ok = tchdbput(H(hdb_), key.data(), int(key.size()), value.data(), int(value.size())); }) && ok);
}

bool ZDRHashDatabase::putWithHeader(std::string_view key, uint32_t header, const uint8_t* bytes, size_t size) {
    putBuffer_.resize(4 + size);
    for (int i = 0; i < 4; ++i) putBuffer_[i] = char((header >> (8 * i)) & 0xff);
    if (size) putBuffer_.replace(4, size, reinterpret_cast<const char*>(bytes), size);
    beforeWrite();
    bool ok = false;
    ok = checked(mapped([&] { ok = tchdbput(H(hdb_), key.data(), int(key.size()), putBuffer_.data(), int(putBuffer_.size())); }) && ok);
    // Keep a large buffer from staying around after one big object.
    if (putBuffer_.capacity() > (1u << 20)) std::string().swap(putBuffer_);
    return ok;
}

bool ZDRHashDatabase::out(std::string_view key) {
    beforeWrite();
    bool ok = false;
    return checked(mapped([&] { ok = tchdbout(H(hdb_), key.data(), int(key.size())); }) && ok);
}

bool ZDRHashDatabase::vanish() {
    beforeWrite();
    bool ok = false;
    return checked(mapped([&] { ok = tchdbvanish(H(hdb_)); }) && ok);
}

bool ZDRHashDatabase::forEachKey(const std::function<bool(std::string_view)>& visitor) {
    // The library ends a walk with no key both at the last record and at a broken one; only its code tells the two
    // apart ("no record" at the end). A handle it took for broken (a write refused for want of room) keeps the code
    // of that failure whatever happens next, so a walk on it could not tell its end from damage: it is not made, and
    // the failure that broke the handle (a full disk, not damage of the file) stays what errorCode() and diskFull()
    // answer.
    if (cut_ || refusesWrites()) return false;
    bool ok = false;
    if (!mapped([&] { ok = tchdbiterinit(H(hdb_)); }) || !ok) return false;
    int size = 0;
    // The visitor runs outside the guard: a jump back must not pass over its frames.
    for (;;) {
        void* key = nullptr;
        if (!mapped([&] { key = tchdbiternext(H(hdb_), &size); })) return false;  // cut off part way
        if (!key) return tchdbecode(H(hdb_)) == TCENOREC;
        ZDRHashRecord record(key, size_t(size));
        if (!visitor(record.view())) return true;
    }
}

bool ZDRHashDatabase::inTransaction() const { return H(hdb_)->tran; }
bool ZDRHashDatabase::refusesWrites() const { return open_ && H(hdb_)->fatal; }

// Why a look every 100 ms is enough, where one at each command cost a system call a command (4 to 5 us here, as
// much as the library's read). A file deleted by another program still holds every record while the handle is
// open: what is written within the interval goes into it and is written back with it at the first command after
// the interval, or at the close, which always looks; only a process killed in between loses it, as one killed
// between the deletion and the next command did before. A file cut short: every page of the mapping past the new
// end raises SIGBUS, which the guard above turns into a failed call at once, so nothing past the cut is read or
// lost unseen. Left to the look is the last, partial page at the new end, which reads as zeros and takes writes the
// file no longer keeps: a read there finds a broken record (a library error, set aside as damage after the
// command); a write there is lost with the file, which the look sets aside within the interval, the loss told (the
// look at each command had the same gap between its fstat and the library's access, only shorter).
ZDRHashDatabase::FileState ZDRHashDatabase::fileStateIfDue() {
    if (cut_) return FileState::CutShort;
    if (coarseMilliseconds() - lastFileCheckMs_ < kFileCheckIntervalMs) return FileState::Sound;
    return fileState();
}

ZDRHashDatabase::FileState ZDRHashDatabase::fileState() {
    if (cut_) return FileState::CutShort;
    if (!open_) return FileState::Sound;
    lastFileCheckMs_ = coarseMilliseconds();
    struct stat info {};
    if (::fstat(H(hdb_)->fd, &info) != 0) return FileState::Sound;
    if (info.st_nlink == 0) {
        // Only a path that names nothing is written back, or one a folder took: a file put there since is left
        // alone, but a folder can be no store, and leaving it would lose every record held here at the close.
        struct stat atPath {};
        if (::lstat(path_.c_str(), &atPath) != 0 ? errno == ENOENT : S_ISDIR(atPath.st_mode))
            return FileState::Deleted;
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

// A bus error in the close itself (the file cut again after the owner's last check) leaves the handle's memory, not
// its mapping, its file or the library's lock of its path, so that the path opens again.
void ZDRHashDatabase::closeHandle() {
    TCHDB* hdb = H(hdb_);
    auto close = [hdb] { tchdbdel(hdb); };
    if (runMapped(hdb, close)) return;
    SC_LOG_ERR("The open file " + path_ + " was cut short by another program while it was closed");
    ::munmap(hdb->map, mappedBytes(hdb));
    if (hdb->walfd >= 0) ::close(hdb->walfd);
    ::close(hdb->fd);
    tcpathunlock(hdb->rpath);
}

bool ZDRHashDatabase::restoreLength() {
    // The system call itself: the reservation in front of the library's own calls is not wanted for zeros.
    if (!open_) return false;
    if (struct stat info {}; ::fstat(H(hdb_)->fd, &info) == 0 && uint64_t(info.st_size) < H(hdb_)->fsiz)
        lengthWhenCut_ = std::min<uint64_t>(lengthWhenCut_.value_or(UINT64_MAX), uint64_t(info.st_size));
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
    bool flushed = false;
    if (!mapped([&] { flushed = tchdbmemsync(H(hdb_), false); }) || !flushed)
        return fail(std::string("cannot flush: ") + tchdberrmsg(tchdbecode(H(hdb_))));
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
    // A folder where the file belongs (put there while the store was open) is set aside and named first.
    if (struct stat atPath {}; ::lstat(path_.c_str(), &atPath) == 0 && S_ISDIR(atPath.st_mode) &&
        !platform::setaside::clearWay(path_, "the store's file", "its records stay only in the open file")) {
        ::unlink(temporary.c_str());
        return fail("a folder stands where the file belongs");
    }
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fail(std::strerror(code));
    }
    // The new name flushed too: a power cut must not take the file back out of its folder.
    if (!platform::AtomicFile::syncFolderOf(path_))
        SC_LOG_ERR("Written back " + path_ + ", but its folder cannot be flushed: " + std::strerror(errno) +
                   "; a power cut may still lose it");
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

namespace {
// The library's layout of a hash database file, as far as a walk of its records needs it: a 256-byte header (the
// alignment power, the options, the bucket count, the record count, the file's length and the first record's
// offset, in the byte order the library was built with), the buckets (each the offset of a record shifted right by
// the alignment power, or 0), then one block after the other: a record (its magic byte, a hash byte, two offsets of
// its neighbours in the bucket's tree, the length of its padding, the lengths of its key and value as variable-length
// numbers, the key, the value, the padding) or a free block (its magic byte and its length). Records start at
// multiples of the alignment.
constexpr uint8_t kRecordMagic = 0xc8, kFreeBlockMagic = 0xb0;
constexpr size_t kAlignmentAt = 34, kOptionsAt = 36, kBucketsAt = 40, kRecordCountAt = 48, kFileSizeAt = 56,
                 kFirstRecordAt = 64;
constexpr uint8_t kLargeOption = 1;  // 64-bit offsets

struct Layout {
    bool bigEndian = false;
    uint64_t width = 4;  // of an offset
    uint64_t alignmentPower = 0;
    uint64_t buckets = 0, records = 0, fileSize = 0, firstRecord = 0;
};

uint64_t readNumber(const uint8_t* p, size_t bytes, bool bigEndian) {
    uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= uint64_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return v;
}

// The header's numbers in the byte order in which they agree with each other and with the bytes there; none when
// they agree in neither (the header itself is damaged: nothing can be found).
std::optional<Layout> layoutOf(const std::string& bytes) {
    if (bytes.size() < size_t(ZDRHashDatabase::kHeaderBytes) || bytes.compare(0, 14, "ToKyO CaBiNeT\n") != 0)
        return std::nullopt;
    const auto* header = reinterpret_cast<const uint8_t*>(bytes.data());
    for (bool bigEndian : {true, false}) {
        Layout layout;
        layout.bigEndian = bigEndian;
        layout.width = (header[kOptionsAt] & kLargeOption) ? 8 : 4;
        layout.alignmentPower = header[kAlignmentAt];
        layout.buckets = readNumber(header + kBucketsAt, 8, bigEndian);
        layout.records = readNumber(header + kRecordCountAt, 8, bigEndian);
        layout.fileSize = readNumber(header + kFileSizeAt, 8, bigEndian);
        layout.firstRecord = readNumber(header + kFirstRecordAt, 8, bigEndian);
        if (layout.alignmentPower > 16 || layout.buckets == 0 || layout.buckets > bytes.size() / layout.width) continue;
        if (uint64_t(ZDRHashDatabase::kHeaderBytes) + layout.buckets * layout.width <= layout.firstRecord &&
            layout.firstRecord <= bytes.size() && layout.firstRecord <= layout.fileSize)
            return layout;
    }
    return std::nullopt;
}

// The library's variable-length number at `at` (7 bits a byte, least significant first; a byte with its high bit
// set holds 255 minus its digit and says that more follow). None when it runs past `end` or is longer than a
// record length can be.
std::optional<uint64_t> readLength(const std::string& bytes, uint64_t& at, uint64_t end) {
    uint64_t value = 0, base = 1;
    for (int digits = 0; digits < 5 && at < end; ++digits, base <<= 7) {
        const auto byte = uint8_t(bytes[at++]);
        if (byte < 0x80) return value + byte * base;
        value += base * (255 - byte);
    }
    return std::nullopt;
}

// The byte a record keeps of its key's second hash (the library orders a bucket's records by it): a record found
// by the walk whose byte does not match its key is bytes that only look like one.
uint8_t keyHashByte(std::string_view key) {
    uint32_t hash = 751;
    for (size_t i = key.size(); i-- > 0;) hash = (hash * 31) ^ uint8_t(key[i]);
    return uint8_t(hash);
}

// The bucket the library files a key under.
uint64_t bucketOf(std::string_view key, uint64_t buckets) {
    uint64_t index = 19780211;
    for (char c : key) index = index * 37 + uint8_t(c);
    return index % buckets;
}

// A record that passed its own checks: its magic byte, its lengths within the bytes there, its hash byte matching
// its key.
struct FoundRecord {
    uint64_t at = 0, end = 0;  // where it starts, and where the block after it starts
    std::string_view key, value;
    uint64_t left = 0, right = 0;  // its neighbours in the bucket's tree, as offsets (0: none)
};

// The block at `at` as a record's shape: its magic byte and its lengths within the bytes there (up to `end`), its key
// not yet checked against its hash byte. Reads a few bytes whatever the lengths claim.
std::optional<FoundRecord> recordShapeAt(const std::string& bytes, const Layout& layout, uint64_t at, uint64_t end,
                                         std::string& why) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint64_t fixed = 2 + 2 * layout.width + 2;
    if (data[at] != kRecordMagic || fixed > end - at) {
        why = "no whole record at byte " + std::to_string(at);
        return std::nullopt;
    }
    const uint64_t padding = readNumber(data + at + fixed - 2, 2, layout.bigEndian);
    uint64_t body = at + fixed;
    const auto keySize = readLength(bytes, body, end);
    const auto valueSize = keySize ? readLength(bytes, body, end) : std::nullopt;
    if (!valueSize || *keySize > end - body || *valueSize > end - body - *keySize) {
        why = "the record at byte " + std::to_string(at) + " is cut off";
        return std::nullopt;
    }
    FoundRecord record;
    record.at = at;
    record.key = std::string_view(bytes.data() + body, size_t(*keySize));
    record.value = std::string_view(bytes.data() + body + *keySize, size_t(*valueSize));
    record.end = body + *keySize + *valueSize + padding;
    record.left = readNumber(data + at + 2, size_t(layout.width), layout.bigEndian) << layout.alignmentPower;
    record.right = readNumber(data + at + 2 + layout.width, size_t(layout.width), layout.bigEndian)
                   << layout.alignmentPower;
    return record;
}

// Whether a shape's key matches its hash byte (the work: the key's length).
bool keyMatchesItsHash(const std::string& bytes, const FoundRecord& record, std::string& why) {
    if (keyHashByte(record.key) == uint8_t(bytes[record.at + 1])) return true;
    why = "the bytes at byte " + std::to_string(record.at) + " are no record (its key does not match)";
    return false;
}

std::optional<FoundRecord> hashRecordAt(const std::string& bytes, const Layout& layout, uint64_t at, uint64_t end,
                                        std::string& why) {
    auto record = recordShapeAt(bytes, layout, at, end, why);
    if (record && !keyMatchesItsHash(bytes, *record, why)) return std::nullopt;
    return record;
}

// The walk of a copy's records. In order from the first record, block after block, while each is whole: these are
// the file's records. Once a block is not (a record cut off, bytes that are no record), the chain of blocks cannot be
// trusted, neither after it nor before it (a record whose length was damaged is whole by its own checks and takes
// in the records after it), so the places the file's index names are looked at, and a record found is kept only
// when, besides its own checks, the index leads to it: its key's bucket, or the tree of a record kept, names its
// place. Bytes inside a value that only look like a record pass neither. A record whose bytes take in the place of
// another record kept is not kept itself: records never share bytes, so its length is damaged.
struct Walk {
    std::vector<FoundRecord> records;  // kept, in the order they lie in the file
    std::string damage;                // the first place that was no whole block; empty when there was none
    uint64_t placesRead = 0;           // places past the damage read as a record: the walk's work
    uint64_t keyBytesHashed = 0;       // bytes of the keys of those places hashed
};

Walk walkRecords(const std::string& bytes, const Layout& layout, uint64_t recordsEnd, uint64_t bytesEnd) {
    Walk walk;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::map<uint64_t, FoundRecord> kept;  // by place
    uint64_t at = layout.firstRecord;
    std::string why;
    while (at < recordsEnd) {
        if (data[at] == kFreeBlockMagic && at + 5 <= recordsEnd) {
            const uint64_t size = readNumber(data + at + 1, 4, layout.bigEndian);
            if (size >= 5 && size <= recordsEnd - at) {
                at += size;
                continue;
            }
            why = "a free block at byte " + std::to_string(at) + " runs past the end";
        } else if (auto record = hashRecordAt(bytes, layout, at, recordsEnd, why)) {
            kept.emplace(at, *record);
            at = record->end;
            continue;
        }
        walk.damage = why;
        break;
    }
    // Looked for past the damage, and past the end the header gives (a header written before the last records, as
    // a power cut can leave it). Only the places the index names are read, each once: every bucket's first record
    // (kept when its key belongs to that bucket) and the tree of every record kept. A crafted tail of record-like
    // bytes costs nothing more than the buckets and the records found; reading every place there and hashing each
    // key again per pass took minutes for a few megabytes.
    const uint64_t alignment = uint64_t(1) << layout.alignmentPower;
    const uint64_t from = walk.damage.empty() ? at : layout.firstRecord;
    const uint64_t firstPlace = (from + alignment - 1) / alignment * alignment;
    auto isPlace = [&](uint64_t place) { return place >= firstPlace && place < bytesEnd && place % alignment == 0; };
    const auto* index = data + ZDRHashDatabase::kHeaderBytes;
    auto bucketPlace = [&](uint64_t bucket) {
        return readNumber(index + bucket * layout.width, size_t(layout.width), layout.bigEndian) << layout.alignmentPower;
    };
    // First, without hashing any key, every place the index could lead to that has a record's shape: the buckets'
    // places, and the trees of the records kept and of every shape found. A key is hashed only when it ends before
    // the next of these places: the keys hashed then never overlap, and the hashing costs no more than the file's
    // length (hashing every key a crafted index names, each running to the file's end, cost buckets times the
    // file's length). A record's value may take in such a place (bytes inside a value that look like a record and
    // that a torn index names): the record is kept or not by its own checks and the index, and of two records kept
    // that share bytes the one running into the other is dropped below.
    std::vector<uint64_t> shaped;  // sorted below
    {
        std::vector<bool> looked(size_t(bytesEnd / alignment) + 1);
        std::vector<uint64_t> pending;
        auto follow = [&] {
            while (!pending.empty()) {
                const uint64_t place = pending.back();
                pending.pop_back();
                if (!isPlace(place) || looked[size_t(place / alignment)] || kept.count(place)) continue;
                looked[size_t(place / alignment)] = true;
                if (data[place] != kRecordMagic) continue;
                ++walk.placesRead;
                if (auto shape = recordShapeAt(bytes, layout, place, bytesEnd, why)) {
                    shaped.push_back(place);
                    pending.insert(pending.end(), {shape->left, shape->right});
                }
            }
        };
        for (const auto& [place, record] : kept) {
            shaped.push_back(place);
            pending.insert(pending.end(), {record.left, record.right});
        }
        follow();
        for (uint64_t bucket = 0; bucket < layout.buckets; ++bucket) {
            pending.push_back(bucketPlace(bucket));
            follow();
        }
        std::sort(shaped.begin(), shaped.end());
    }
    auto keyRunsIntoAnother = [&](const FoundRecord& record) {
        const auto next = std::upper_bound(shaped.begin(), shaped.end(), record.at);
        const uint64_t keyEnd = uint64_t(record.key.data() - bytes.data()) + record.key.size();
        return next != shaped.end() && *next < keyEnd;
    };
    struct Candidate {
        FoundRecord record;
        uint64_t bucket;  // its key's
    };
    std::map<uint64_t, std::optional<Candidate>> read;  // each place read, by place: none when no record is there
    auto candidateAt = [&](uint64_t place) -> const std::optional<Candidate>& {
        auto [it, fresh] = read.try_emplace(place);
        if (!fresh || !isPlace(place)) return it->second;
        auto record = recordShapeAt(bytes, layout, place, bytesEnd, why);
        if (!record || keyRunsIntoAnother(*record)) return it->second;
        walk.keyBytesHashed += record->key.size();
        if (keyMatchesItsHash(bytes, *record, why)) it->second = Candidate{*record, bucketOf(record->key, layout.buckets)};
        return it->second;
    };
    std::vector<uint64_t> named;  // places the tree of a record kept names, still to be looked at
    for (const auto& [place, record] : kept) named.insert(named.end(), {record.left, record.right});
    auto keepNamed = [&] {
        while (!named.empty()) {
            const uint64_t place = named.back();
            named.pop_back();
            if (kept.count(place)) continue;
            if (const auto& candidate = candidateAt(place)) {
                kept.emplace(place, candidate->record);
                named.insert(named.end(), {candidate->record.left, candidate->record.right});
            }
        }
    };
    keepNamed();
    for (uint64_t bucket = 0; bucket < layout.buckets; ++bucket) {
        const uint64_t place = bucketPlace(bucket);
        if (place == 0 || kept.count(place)) continue;
        if (const auto& candidate = candidateAt(place); candidate && candidate->bucket == bucket) {
            kept.emplace(place, candidate->record);
            named.insert(named.end(), {candidate->record.left, candidate->record.right});
            keepNamed();
        }
    }
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        const auto next = std::next(it);
        if (next != kept.end() && next->first < it->second.end) {
            if (walk.damage.empty()) walk.damage = "the record at byte " + std::to_string(it->first) + " runs into another";
            continue;
        }
        walk.records.push_back(it->second);
    }
    return walk;
}

bool readWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool read = ::fstat(fd, &info) == 0;
    if (read) bytes.resize(size_t(info.st_size));
    for (size_t at = 0; read && at < bytes.size();) {
        const ssize_t got = ::pread(fd, bytes.data() + at, bytes.size() - at, off_t(at));
        if (got <= 0) {
            bytes.resize(at);  // shorter than it was: what is there is walked
            break;
        }
        at += size_t(got);
    }
    if (!read) error = path + ": " + std::strerror(errno);
    ::close(fd);
    return read;
}

// The log of a transaction that was open when the process ended ("<file>.wal"): the file's length when the
// transaction began, then, for every part of the file the transaction was about to overwrite, its offset, its length
// and its bytes before (in the header's byte order). Rolling back writes those bytes back, the first logged last,
// and cuts the file to its length before, so that none of the transaction's records stays. Only whole entries are
// written back; answers what was wrong with the log (cut off), or none when it was whole.
std::optional<std::string> rollBack(std::string& bytes, const std::string& log, bool bigEndian) {
    const auto* data = reinterpret_cast<const uint8_t*>(log.data());
    if (log.size() < 8) return "the log of an unfinished transaction is cut off in its header";
    const uint64_t lengthBefore = readNumber(data, 8, bigEndian);
    struct Entry {
        uint64_t at, from, size;
    };
    std::vector<Entry> entries;
    uint64_t at = 8;
    std::optional<std::string> cut;
    while (at < log.size()) {
        if (log.size() - at < 12) {
            cut = "the log of an unfinished transaction is cut off at byte " + std::to_string(at);
            break;
        }
        const uint64_t offset = readNumber(data + at, 8, bigEndian), size = readNumber(data + at + 8, 4, bigEndian);
        if (size > log.size() - at - 12) {
            cut = "the log of an unfinished transaction is cut off at byte " + std::to_string(at);
            break;
        }
        entries.push_back({offset, at + 12, size});
        at += 12 + size;
    }
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->at >= bytes.size()) continue;
        const uint64_t size = std::min<uint64_t>(entry->size, bytes.size() - entry->at);
        bytes.replace(size_t(entry->at), size_t(size), log, size_t(entry->from), size_t(size));
    }
    if (lengthBefore < bytes.size()) bytes.resize(size_t(lengthBefore));
    return cut;
}

// The byte order of a transaction's log: the header's, which the library writes the log in too. When the header
// cannot be read (the transaction was writing it, and only the log can restore it), the order in which the log's
// entries fit it whole; big-endian, as the library writes here, when they fit in both or in neither (a cut log).
bool logIsBigEndian(const std::optional<Layout>& layout, const std::string& log) {
    if (layout) return layout->bigEndian;
    std::string nothing;
    return rollBack(nothing, log, true) == std::nullopt || rollBack(nothing, log, false) != std::nullopt;
}
}  // namespace

std::optional<std::string> ZDRHashDatabase::unfinishedTransactionDamage(const std::string& path) {
    std::string log, bytes, error;
    if (!readWholeFile(path + ".wal", log, error) || log.empty()) return std::nullopt;
    if (!readWholeFile(path, bytes, error)) return std::nullopt;
    const auto layout = layoutOf(bytes);
    std::string nothing;
    return rollBack(nothing, log, logIsBigEndian(layout, log));
}

std::optional<ZDRHashDatabase::WholeRecords> ZDRHashDatabase::wholeRecordsOf(const std::string& from,
                                                                           std::string* error,
                                                                           std::optional<uint64_t> cutAt) {
    auto fail = [&](const std::string& why) -> std::optional<WholeRecords> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string bytes, why;
    if (!readWholeFile(from, bytes, why)) return fail(why);
    // A file cut short while open is made as long again with zeros before it is closed (restoreLength): its records
    // end where it was cut, not where the zeros end. (A record's own value may end in zero bytes: a basket line's
    // article number does.)
    if (cutAt && *cutAt < bytes.size()) bytes.resize(size_t(*cutAt));
    // A transaction left open by the end of the process is rolled back first: its records were never committed.
    std::optional<std::string> logDamage;
    std::string log;
    if (readWholeFile(from + ".wal", log, why) && !log.empty()) {
        logDamage = rollBack(bytes, log, logIsBigEndian(layoutOf(bytes), log));
    }
    const auto layout = layoutOf(bytes);
    if (!layout) return fail("its header is damaged");
    if (bytes[kOptionsAt] & ~kLargeOption) return fail("its records are compressed");
    WholeRecords whole;
    const Walk walk = walkRecords(bytes, *layout, std::min<uint64_t>(layout->fileSize, bytes.size()), bytes.size());
    whole.records.reserve(walk.records.size());
    for (const auto& record : walk.records) whole.records.emplace_back(record.key, record.value);
    whole.counts.kept = whole.records.size();
    whole.placesRead = walk.placesRead;
    whole.keyBytesHashed = walk.keyBytesHashed;
    whole.counts.damage = logDamage ? *logDamage : walk.damage;
    // A file that ends before the end its header gives lost what was past its end, even where that end falls
    // between two records.
    if (whole.counts.damage.empty() && bytes.size() < layout->fileSize)
        whole.counts.damage = "the file ends at byte " + std::to_string(bytes.size()) + ", before its records end (byte " +
                              std::to_string(layout->fileSize) + ")";
    whole.counts.lost = layout->records > whole.counts.kept ? layout->records - whole.counts.kept : 0;
    return whole;
}

std::optional<ZDRHashDatabase::Salvage> ZDRHashDatabase::salvage(const std::string& from, const std::string& to,
                                                                 const ZDRHashDatabaseTuning& tuning,
                                                                 std::string* error, std::optional<uint64_t> cutAt,
                                                                 bool* notWritten) {
    if (notWritten) *notWritten = false;
    auto fail = [&](const std::string& why) -> std::optional<Salvage> {
        if (error) *error = why;
        return std::nullopt;
    };
    auto whole = wholeRecordsOf(from, error, cutAt);
    if (!whole) return std::nullopt;
    std::error_code ec;
    if (std::filesystem::symlink_status(to, ec).type() != std::filesystem::file_type::not_found)
        return fail(to + " is there already");
    // Written beside its place and renamed into it once whole: an end of the process part way leaves no store.
    const std::string temporary = to + ".salvage";
    std::filesystem::remove(temporary, ec);
    std::filesystem::remove(temporary + ".wal", ec);
    // From here on a failure is one of writing: the copy still holds its whole records (when it has any).
    auto give = [&](const std::string& failure) {
        std::filesystem::remove(temporary, ec);
        std::filesystem::remove(temporary + ".wal", ec);
        if (notWritten) *notWritten = !whole->records.empty();
        return fail(failure);
    };
    std::string why;
    std::unique_ptr<ZDRHashDatabase> db;
    if (open(temporary, tuning, db, &why) != OpenResult::Opened) {
        db.reset();
        return give(temporary + ": " + why);
    }
    for (const auto& [key, value] : whole->records) {
        if (!db->put(key, value)) {
            const std::string failure = temporary + ": " + db->errorMessage();
            db.reset();
            return give(failure);
        }
    }
    db.reset();  // closed: the library's header written
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int syncError = errno;
    if (fd >= 0) ::close(fd);
    if (!synced) return give(temporary + ": " + std::strerror(syncError));
    if (::rename(temporary.c_str(), to.c_str()) != 0) return give(to + ": " + std::strerror(errno));
    // The new name flushed too (and with it the damaged file's move aside, in the same folder): after a power cut
    // the folder holds the salvaged store, not the damaged one nor nothing.
    if (!platform::AtomicFile::syncFolderOf(to))
        SC_LOG_ERR("Salvaged " + to + ", but its folder cannot be flushed: " + std::strerror(errno) +
                   "; a power cut may still undo the salvage");
    return whole->counts;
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
    bool ok = false;
    return checked(mapped([&] { ok = tchdbtranbegin(H(hdb_)); }) && ok);
}
// The library, opened without its per-write syncs (which flush the log at every page a transaction changes), commits
// by writing the header into its mapping and emptying the log, and nothing of it need be on the disk yet: after a
// power cut a store whose owner was told "committed" (and whose sync state then said so) could come back without
// the transaction's records, or with some of its pages and no log left to roll them back. So the transaction's log
// and pages are flushed while the log still holds what they replace (a cut now leaves a log that rolls the file
// back to before the transaction at its next opening), and the header and the emptied log after the commit (a cut
// now leaves the transaction in). An fdatasync writes the pages changed through the shared mapping too.
bool ZDRHashDatabase::flushForCommit(bool committed) {
    TCHDB* hdb = H(hdb_);
    const std::string log = path_ + ".wal";
    auto flush = [&](int fd, const std::string& path, bool metadata) {
        if (fd < 0) return true;
        if (auto* hook = fileSyncHook(); *hook) (*hook)(path);
        if ((metadata ? ::fsync(fd) : ::fdatasync(fd)) == 0) return true;
        const int failure = errno;
        SC_LOG_ERR("Cannot flush " + path + (committed ? " after" : " before") + " a commit: " + std::strerror(failure) +
                   (committed ? "; the transaction is committed in the file, and on the disk once the system writes it"
                              : "; the transaction stays open, to be rolled back"));
        errno = failure;
        return false;
    };
    // Before: the log first, then the pages it guards. After: the header, then the log's new length.
    return committed ? flush(hdb->fd, path_, false) && flush(hdb->walfd, log, true)
                     : flush(hdb->walfd, log, false) && flush(hdb->fd, path_, false);
}

std::function<void(const std::string&)>* ZDRHashDatabase::fileSyncHook() {
    static std::function<void(const std::string&)> hook;
    return &hook;
}

// A failed flush is this handle's own error, never the library's code: the library takes any code it is given for a
// broken handle and refuses every later transaction on it for the rest of the run.
bool ZDRHashDatabase::transactionCommit() {
    beforeWrite();
    commitUnflushed_ = false;
    const bool open = H(hdb_)->tran && !cut_;
    if (open && !flushForCommit(false)) {
        flushErrno_ = errno ? errno : EIO;
        return checked(false);  // the transaction stays open: its owner rolls it back
    }
    bool ok = false;
    if (!checked(mapped([&] { ok = tchdbtrancommit(H(hdb_)); }) && ok)) return false;
    // Committed: the records are in the file, and whoever reads it sees them. Answered as a failure, its owner would
    // take the transaction for gone (a sync's state, the local changes made during it applied again over it).
    if (open && !flushForCommit(true)) commitUnflushed_ = true;
    return true;
}
bool ZDRHashDatabase::transactionAbort() {
    bool ok = false;
    return mapped([&] { ok = tchdbtranabort(H(hdb_)); }) && ok;
}

int ZDRHashDatabase::errorCode() const { return flushErrno_ ? TCESYNC : tchdbecode(H(hdb_)); }
std::string ZDRHashDatabase::errorMessage() const {
    return std::string(tchdberrmsg(errorCode())) + (flushErrno_ ? std::string(": ") + std::strerror(flushErrno_) : "") +
           (diskFull_ ? " (disk full)" : "");
}
int ZDRHashDatabase::notFoundCode() { return TCENOREC; }
std::string ZDRHashDatabase::messageForCode(int code) { return tchdberrmsg(code); }

