#include "engine/storage/ZDRDomainRepair.h"

#include <openssl/rand.h>
#include <tcutil.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "engine/core/ZDRCorePathConfig.h"
#include "engine/core/ZDRResource.h"
#include "engine/storage/ZDRAtomicFile.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "foundation/ZDRFileUtil.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "platform/Log.h"
#include "platform/Mutex.h"
#include "platform/SetAside.h"

namespace {
// The token of a mark that is there but cannot be read (written tokens are hexadecimal digits).
constexpr const char* kUnreadableMark = "unreadable";
// Begins the token of a mark made where the record of local changes was lost.
constexpr std::string_view kChangesLostPrefix = "changes-lost-";

std::string markPath(const ZDRCorePathConfig& paths, uint32_t domainId) {
    return paths.syncStatePathForDomain(domainId) + ".full";
}

// The stored-record checks by value class. Every record read from a store looks here, on whichever thread reads
// it; the checks are set a few times at start-up. So a reader takes no lock: each change publishes a new map,
// and the maps published before stay, since a reader may still hold one (a handful of small maps in a run).
struct StoredRecordChecks {
    using Map = std::map<std::string, ZDRDomainRepair::StoredRecordCheck, std::less<>>;
    platform::Mutex writeMutex;  // serialises the writers
    std::vector<std::unique_ptr<const Map>> published SC_GUARDED_BY(writeMutex);
    std::atomic<const Map*> current{nullptr};
};
StoredRecordChecks& storedRecordChecks() {
    static auto* checks = new StoredRecordChecks;  // never destroyed: a store thread may read while the process ends
    return *checks;
}

std::string newToken() {
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        uint64_t fallback = uint64_t(std::time(nullptr)) ^ uint64_t(reinterpret_cast<uintptr_t>(&bytes));
        std::memcpy(bytes, &fallback, sizeof bytes);
    }
    static const char* digits = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}
}  // namespace

namespace ZDRDomainRepair {

namespace {
// Marks that could not be written (a full disk, an unwritable folder), by the mark's path: they count in this run
// all the same, and writing them is tried again whenever a mark is asked for.
struct UnwrittenMarks {
    std::mutex mutex;
    std::map<std::string, std::string> tokens;
};
UnwrittenMarks& unwrittenMarks() {
    static auto* held = new UnwrittenMarks;  // never destroyed: a store thread may mark while the process ends
    return *held;
}

bool writeMark(const std::string& path, const std::string& token, std::string& error) {
    int32_t code = 0;
    if (!ZDRFileUtil::createDirectoriesToPath(path, &code)) {
        error = "cannot create its folder, error " + std::to_string(code);
        return false;
    }
    int written = 0;
    if (ZDRAtomicFile::writeFile(path, reinterpret_cast<const uint8_t*>(token.data()), token.size(),
                                 ZDRAtomicFile::Durability::Synced, &written))
        return true;
    error = std::strerror(written);
    return false;
}
}  // namespace

bool marksLostChanges(const std::string& token) { return token.starts_with(kChangesLostPrefix); }

bool markForFullSync(const ZDRCorePathConfig& paths, uint32_t domainId, const std::string& reason, bool changesLost) {
    const std::string path = markPath(paths, domainId);
    std::string error;
    std::lock_guard lock(unwrittenMarks().mutex);
    // A new mark over one that says the changes were lost keeps saying it: the full sync to come must still send
    // every object the device holds.
    if (!changesLost) {
        auto held = unwrittenMarks().tokens.find(path);
        if (held != unwrittenMarks().tokens.end()) {
            changesLost = marksLostChanges(held->second);
        } else if (auto bytes = ZDRFileUtil::readFileAtPath(path)) {
            changesLost = marksLostChanges(std::string(bytes->view()));
        }
    }
    const std::string token = (changesLost ? std::string(kChangesLostPrefix) : std::string()) + newToken();
    // Silent when it works: the repair that marks has said in its own line what was lost and why.
    if (writeMark(path, token, error)) {
        unwrittenMarks().tokens.erase(path);
        return true;
    }
    unwrittenMarks().tokens[path] = token;
    SC_LOG_ERR("Cannot mark domain " + std::to_string(int32_t(domainId)) + " for a full sync (" + reason + "): " + path +
               ": " + error + "; its next sync in this run is a full one all the same, and the mark is written when "
               "it can be; should the app end first, the damage stays until the domain's next full sync");
    return false;
}

std::optional<std::string> fullSyncMark(const ZDRCorePathConfig& paths, uint32_t domainId) {
    const std::string path = markPath(paths, domainId);
    {
        std::lock_guard lock(unwrittenMarks().mutex);
        auto unwritten = unwrittenMarks().tokens.find(path);
        if (unwritten != unwrittenMarks().tokens.end()) {
            const std::string token = unwritten->second;
            std::string error;
            if (writeMark(path, token, error)) unwrittenMarks().tokens.erase(unwritten);
            return token;
        }
    }
    auto bytes = ZDRFileUtil::readFileAtPath(path);
    if (bytes) return std::string(bytes->view());
    // Something that cannot be read stands there (a folder, a damaged entry): still a mark, or the domain would wait
    // for a full sync that never comes while the start, which sees a mark, syncs every time.
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error)
        return std::string(kUnreadableMark);
    return std::nullopt;
}

void clearFullSyncMark(const ZDRCorePathConfig& paths, uint32_t domainId, const std::string& token) {
    const std::string path = markPath(paths, domainId);
    {
        std::lock_guard lock(unwrittenMarks().mutex);
        auto unwritten = unwrittenMarks().tokens.find(path);
        if (unwritten != unwrittenMarks().tokens.end()) {
            // A newer mark, not yet written, stays.
            if (unwritten->second != token) return;
            unwrittenMarks().tokens.erase(unwritten);
            // Whatever stands in its place is older (marks are written under this lock): the sync covered it too.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
            return;
        }
    }
    auto current = fullSyncMark(paths, domainId);
    std::error_code ignored;
    if (current && *current == token) std::filesystem::remove_all(path, ignored);
}

bool writeHeldMarks() {
    std::lock_guard lock(unwrittenMarks().mutex);
    auto& held = unwrittenMarks().tokens;
    for (auto it = held.begin(); it != held.end();) {
        std::string error;
        if (writeMark(it->first, it->second, error)) {
            it = held.erase(it);
            continue;
        }
        SC_LOG_ERR("Cannot write the mark for a full sync " + it->first + " at the end: " + error +
                   "; the damage stays until the domain's next full sync");
        ++it;
    }
    return held.empty();
}

bool moveAside(const std::string& path, const std::string& reason, const std::string& lost) {
    return moveAside(path, reason, lost, {});
}

namespace {
struct MovedAside {
    std::mutex mutex;
    std::set<std::string> paths;
};
MovedAside& movedAsideInRun() {
    static MovedAside* moved = new MovedAside;  // used until the process ends
    return *moved;
}
}  // namespace

bool takeMovedAside(const std::string& path) {
    auto& moved = movedAsideInRun();
    std::lock_guard lock(moved.mutex);
    return moved.paths.erase(std::filesystem::path(path).lexically_normal().string()) > 0;
}

bool moveAside(const std::string& path, const std::string& reason, const std::string& lost,
               const std::vector<std::string>& companions, std::string* movedTo, bool keepUnmoved) {
    namespace fs = std::filesystem;
    {
        auto& moved = movedAsideInRun();
        std::lock_guard lock(moved.mutex);
        moved.paths.insert(fs::path(path).lexically_normal().string());
    }
    const std::string target = platform::setaside::freshName(path);
    std::error_code ec;
    fs::rename(path, target, ec);
    std::error_code ignored;
    // What belongs to the file (a transaction log) goes with it, under the same line; only with it: a log moved
    // from a file left in place takes its unfinished transaction's rollback from it.
    std::vector<std::string> suffixes;
    for (const auto& companion : companions) {
        suffixes.push_back(companion.substr(path.size()));
        if (!ec && fs::exists(companion, ignored)) {
            std::error_code moved;
            fs::rename(companion, target + suffixes.back(), moved);
            if (moved) fs::remove_all(companion, ignored);
        }
    }
    std::string what = lost.empty() ? std::string() : "; lost: " + lost;
    // The move flushed, so that a power cut does not bring the damaged file back in place of what replaces it.
    if (!ec) ZDRAtomicFile::syncFolderOf(path);
    if (!ec) {
        // Only the newest copy is kept: a file damaged at every run would otherwise fill the disk.
        SC_LOG_ERR("Damaged file " + path + " moved to " + target + ": " + reason + what +
                   platform::setaside::removeOlder(path, target, suffixes));
        if (movedTo) *movedTo = target;
        return true;
    }
    if (keepUnmoved && fs::symlink_status(path, ignored).type() != fs::file_type::not_found) {
        SC_LOG_ERR("Damaged file " + path + " (" + reason + ") cannot be moved aside: " + ec.message() +
                   "; kept in place unopened, and repaired at the next start");
        return false;
    }
    SC_LOG_ERR("Damaged file " + path + " (" + reason + ") cannot be moved aside: " + ec.message() + "; deleted" + what);
    fs::remove_all(path, ignored);
    // Its log goes where the file went: deleted with it, or left beside it when it stays (a log left without its
    // file would be rolled back into the next file made in its place).
    if (fs::symlink_status(path, ignored).type() == fs::file_type::not_found)
        for (const auto& companion : companions) fs::remove_all(companion, ignored);
    return false;
}

namespace {
// Where the library keeps what the check needs in the 256-byte header.
constexpr size_t kHeaderSize = 256;
constexpr size_t kOptionsOffset = 36, kBucketsOffset = 40, kFileSizeOffset = 56, kFirstRecordOffset = 64;
constexpr uint8_t kLargeOption = 1;  // 64-bit bucket entries
constexpr char kMagic[] = "ToKyO CaBiNeT\n";

uint64_t readU64(const uint8_t* p, bool bigEndian) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(p[bigEndian ? i : 7 - i]) << (8 * (7 - i));
    return v;
}

// The header's numbers agree with each other and with the file's real size.
bool consistent(const uint8_t* header, bool bigEndian, uint64_t actualSize) {
    uint64_t buckets = readU64(header + kBucketsOffset, bigEndian);
    uint64_t fileSize = readU64(header + kFileSizeOffset, bigEndian);
    uint64_t firstRecord = readU64(header + kFirstRecordOffset, bigEndian);
    uint64_t width = (header[kOptionsOffset] & kLargeOption) ? 8 : 4;
    if (buckets == 0 || buckets > actualSize / width) return false;
    return kHeaderSize + buckets * width <= firstRecord && firstRecord <= actualSize && fileSize <= actualSize &&
           firstRecord <= fileSize;
}
}  // namespace

std::optional<std::string> hashDatabaseDamage(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (ec) return "cannot be examined: " + ec.message();
    if (status.type() != std::filesystem::file_type::regular) return std::string("not a file (a folder or another kind)");
    uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) return "cannot be examined: " + ec.message();
    // The library writes its header when it makes a file: an empty one was cut off, never new.
    if (size == 0) return std::string("cut to 0 bytes");
    if (size < kHeaderSize) return "shorter than its header (" + std::to_string(size) + " bytes)";
    uint8_t header[kHeaderSize];
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header), kHeaderSize)) return "header cannot be read";
    if (std::memcmp(header, kMagic, sizeof kMagic - 1) != 0) return std::string("no database header");
    // An interrupted transaction is rolled back from its log when the library opens the file; its sizes are
    // only sound afterwards. Only a whole log rolls it back whole.
    if (std::filesystem::file_size(path + ".wal", ec) > 0 && !ec) return ZDRHashDatabase::unfinishedTransactionDamage(path);
    // The library writes its numbers in one byte order; either may be this build's.
    if (!consistent(header, true, size) && !consistent(header, false, size))
        return "header does not match the file (" + std::to_string(size) + " bytes): cut off or overwritten";
    return std::nullopt;
}

bool finishWriteBack(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string copy = path + ".back";
    std::error_code ec;
    if (fs::symlink_status(copy, ec).type() == fs::file_type::not_found) return false;
    bool finished = false;
    ZDRHashDatabase::whileClosed(path, [&] {
        std::error_code looked;
        const auto atPath = fs::symlink_status(path, looked).type();
        if (atPath == fs::file_type::none) return;  // cannot be told: left for the next start
        if (atPath != fs::file_type::not_found) {
            moveAside(copy, "a write-back's copy cut off by the end of the app, beside a file made since", "");
            return;
        }
        auto damage = hashDatabaseDamage(copy);
        if (!damage) damage = ZDRHashDatabase::unreadableRecords(copy);
        if (damage) {
            moveAside(copy, "a write-back's copy cut off part way by the end of the app: " + *damage,
                      "the records of " + path + " it was to bring back");
            return;
        }
        std::error_code renamed;
        fs::rename(copy, path, renamed);
        if (renamed) {
            // Left as it is: the next start tries again.
            SC_LOG_ERR("Missing file " + path + ": its write-back was cut off by the end of the app, and the whole copy " +
                       copy + " cannot be put in place: " + renamed.message());
            return;
        }
        finished = true;
        ZDRAtomicFile::syncFolderOf(path);
        SC_LOG_ERR("Missing file " + path + ": its write-back was cut off by the end of the app; finished from " + copy +
                   " with every record it held");
    });
    return finished;
}

bool isDamageCode(int code) { return code == TCEMETA || code == TCERHEAD || code == TCEREAD; }

bool isDamageOpenError(const std::string& error) {
    for (int code : {TCEMETA, TCERHEAD, TCEREAD})
        if (error.find(ZDRHashDatabase::messageForCode(code)) != std::string::npos) return true;
    return false;
}

std::optional<std::string> recordDamage(const ZDRResource& resource, const ZDRData& data) {
    return readRecord(resource, data).damage;
}

RecordReading readRecord(const ZDRResource& resource, const ZDRData& data) {
    if (!resource.clazz() || !resource.clazz()->hasReader()) return {};
    RecordReading reading;
    try {
        ZDRInMemoryBuffer reader(data);
        reading.object = resource.clazz()->readObject(reader);
        if (!reading.object) return {std::string("the record gave no object"), nullptr};
    } catch (const std::exception& e) {
        return {std::string(e.what()), nullptr};
    }
    if (const auto* checks = storedRecordChecks().current.load(std::memory_order_acquire)) {
        auto found = checks->find(resource.clazz()->name());
        if (found != checks->end()) {
            if (auto damage = found->second(data)) return {std::move(damage), nullptr};
        }
    }
    return reading;
}

void setStoredRecordCheck(const std::string& className, StoredRecordCheck check) {
    auto& checks = storedRecordChecks();
    platform::MutexLock lock(checks.writeMutex);
    const auto* current = checks.current.load(std::memory_order_relaxed);
    auto next = current ? std::make_unique<StoredRecordChecks::Map>(*current) : std::make_unique<StoredRecordChecks::Map>();
    if (check)
        (*next)[className] = std::move(check);
    else
        next->erase(className);
    // An empty map is published as none: a read then looks no further.
    checks.current.store(next->empty() ? nullptr : next.get(), std::memory_order_release);
    checks.published.push_back(std::move(next));
}

bool setNamedObjectAside(const ZDRStorage& storage, const std::string& name, const std::string& reason,
                         const std::string& lost) {
    auto resource = storage.resourceForId(ZDRStorage::kInternalResourceId);
    if (!resource || !storage.config()) return false;
    std::string dir = storage.config()->pathConfig()->storeDirPathForDomain(ZDRStorage::kInternalDomainId,
                                                                            resource->storageDescriptor()->storeId());
    std::string path = ZDRObjectFiles::pathFor(dir, storekeys::fileKey(*ZDRIdent::make(name)), false);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return false;
    return moveAside(path, reason, lost);
}

std::optional<std::string> setDatabaseAside(const std::string& path, const std::string& reason,
                                            const std::string& lost, bool keepUnmoved) {
    std::string target;
    if (!moveAside(path, reason, lost, {path + ".wal"}, &target, keepUnmoved)) return std::nullopt;
    return target;
}

namespace {
std::mutex& madeStoresMutex() {
    static std::mutex mutex;
    return mutex;
}

// "<store id>/<store id>.<extension>", as the stores name their files; anything else is damage, not a store.
bool namesAStore(std::string_view line) {
    auto number = [&](size_t& at) {
        if (at < line.size() && line[at] == '-') ++at;
        const size_t start = at;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
        return at > start;
    };
    size_t at = 0;
    if (!number(at) || at >= line.size() || line[at++] != '/' || !number(at) || at >= line.size() || line[at++] != '.')
        return false;
    const size_t extension = at;
    while (at < line.size() && line[at] >= 'a' && line[at] <= 'z') ++at;
    return at == line.size() && at > extension;
}

std::vector<std::string> wholeLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = bytes.substr(start, end - start);
        if (namesAStore(line)) lines.push_back(std::move(line));
    }
    return lines;
}

// The folder a path names, without a trailing separator ("a/b/" and "a/b" are one folder).
std::filesystem::path namedFolder(const std::string& dir) {
    std::filesystem::path folder = std::filesystem::path(dir).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();
    return folder;
}

// The whole lines of a list of stores made; none when the file cannot be read.
std::vector<std::string> wholeLinesOfFile(const std::string& path) {
    auto bytes = ZDRFileUtil::readFileAtPath(path);
    return bytes ? wholeLines(std::string(bytes->view())) : std::vector<std::string>();
}
}  // namespace

std::vector<std::string> madeStores(const std::string& domainDir) {
    return wholeLinesOfFile((std::filesystem::path(domainDir) / "stores.made").string());
}

std::string madeStoresBesidePath(const std::string& domainDir) { return namedFolder(domainDir).string() + ".stores.made"; }

std::vector<std::string> madeStoresBeside(const std::string& domainDir) {
    return wholeLinesOfFile(madeStoresBesidePath(domainDir));
}

std::string madeStoresOutsidePath(const std::string& domainDir) {
    const auto folder = namedFolder(domainDir);
    const auto resources = folder.parent_path();
    const auto base = resources.parent_path();
    if (folder.filename().empty() || resources.filename().empty() || base.filename().empty() ||
        base.parent_path().empty() || base.parent_path() == base)
        return {};
    return (base.parent_path() / (base.filename().string() + "." + resources.filename().string() + "." +
                                  folder.filename().string() + ".stores.made"))
        .string();
}

void forgetMadeStoresOutside(const std::string& resourcesDir) {
    namespace fs = std::filesystem;
    const fs::path resources = namedFolder(resourcesDir);
    const auto base = resources.parent_path();
    if (resources.filename().empty() || base.filename().empty() || base.parent_path().empty()) return;
    const std::string prefix = base.filename().string() + "." + resources.filename().string() + ".";
    const std::string suffix = ".stores.made";
    std::lock_guard lock(madeStoresMutex());
    std::error_code error;
    std::vector<fs::path> copies;
    for (fs::directory_iterator it(base.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix))
            copies.push_back(it->path());
    }
    for (const auto& copy : copies) fs::remove(copy, error);
}

std::string madeStoresHolder(const std::string& domainDir) {
    return namedFolder(domainDir).parent_path().parent_path().string();
}

std::vector<std::string> madeStoresOutside(const std::string& domainDir) {
    const std::string path = madeStoresOutsidePath(domainDir);
    return path.empty() ? std::vector<std::string>() : wholeLinesOfFile(path);
}

bool noteStoreMade(const std::string& domainDir, const std::string& store, std::string* error) {
    std::lock_guard lock(madeStoresMutex());
    const std::string path = (std::filesystem::path(domainDir) / "stores.made").string();
    std::error_code ec;
    const bool listInside = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    const auto beside = madeStoresBeside(domainDir);
    const auto outside = madeStoresOutside(domainDir);
    // No list inside: a new folder, or one made anew after the whole folder (or the one holding it and the copy
    // beside) was deleted, whose stores the copies name.
    auto stores = listInside ? madeStores(domainDir) : beside;
    auto add = [&stores](const std::string& line) {
        if (std::find(stores.begin(), stores.end(), line) == stores.end()) stores.push_back(line);
    };
    if (!listInside)
        for (const auto& line : outside) add(line);
    const bool named = std::find(stores.begin(), stores.end(), store) != stores.end();
    const bool listed = listInside && named;
    add(store);
    std::string text;
    for (const auto& line : stores) text += line + "\n";
    int code = 0;
    if (!listed && !ZDRAtomicFile::writeFile(path, text.data(), text.size(), ZDRAtomicFile::Durability::Ordered, &code)) {
        if (error) *error = path + ": " + std::strerror(code);
        return false;
    }
    bool written = true;
    const std::string outsidePath = madeStoresOutsidePath(domainDir);
    for (const auto& [copy, held] : {std::pair{madeStoresBesidePath(domainDir), &beside}, std::pair{outsidePath, &outside}}) {
        if (copy.empty() || stores == *held) continue;
        if (ZDRAtomicFile::writeFile(copy, text.data(), text.size(), ZDRAtomicFile::Durability::Ordered, &code)) continue;
        if (error && written) *error = copy + ": " + std::strerror(code);
        written = false;
    }
    return written;
}

bool hasCommittedSync(const ZDRCorePathConfig& paths, uint32_t domainId) {
    // The state file: stamp (8 bytes), state (4), protocol version (4); 2 and later is committed.
    auto bytes = ZDRFileUtil::readFileAtPath(paths.syncStatePathForDomain(domainId));
    if (!bytes || bytes->size() != 16) return false;
    int32_t state = 0;
    std::memcpy(&state, bytes->data() + 8, 4);
    return state >= 2;
}

namespace {
struct Losses {
    std::mutex mutex;
    std::vector<DeviceDataLoss> noted;
    // By token, in the order installed: the notice that tells the user and the holders of the lost records.
    std::map<uint64_t, std::function<void(const DeviceDataLoss&)>> observers;
    uint64_t token = 0;  // the last one given
};
Losses& losses() {
    static auto* held = new Losses;  // never destroyed: a store thread may note one while the process ends
    return *held;
}
}  // namespace

void noteDeviceDataLost(const DeviceDataLoss& loss) {
    std::vector<std::function<void(const DeviceDataLoss&)>> observers;
    {
        std::lock_guard lock(losses().mutex);
        losses().noted.push_back(loss);
        for (const auto& [token, observer] : losses().observers) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(loss);  // outside the lock: an observer may ask for the losses
}

std::vector<DeviceDataLoss> deviceDataLosses() {
    std::lock_guard lock(losses().mutex);
    return losses().noted;
}

uint64_t watchLosses(std::function<void(const DeviceDataLoss&)> observer, std::vector<DeviceDataLoss>& before) {
    std::lock_guard lock(losses().mutex);
    const uint64_t token = ++losses().token;
    losses().observers.emplace(token, std::move(observer));
    before = losses().noted;
    return token;
}

void unwatchLosses(uint64_t token) {
    std::lock_guard lock(losses().mutex);
    losses().observers.erase(token);
}

void forgetDeviceDataLosses() {
    std::lock_guard lock(losses().mutex);
    losses().noted.clear();
}

}  // namespace ZDRDomainRepair
