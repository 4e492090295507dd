#include "engine/storage/ZDRHashDatabase.h"

#include <tcutil.h>
#include <tchdb.h>

#include <cerrno>
#include <filesystem>
#include <system_error>


namespace {
TCHDB* H(void* p) { return static_cast<TCHDB*>(p); }

bool createParentDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return true;
    std::filesystem::create_directories(parent, ec);
    return !ec && std::filesystem::is_directory(parent, ec);
}
}  // namespace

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
    if (!tchdbopen(hdb, path.c_str(), HDBOWRITER | HDBOCREAT | HDBONOLCK)) return fail("db open error: ");
    db->open_ = true;
    out = std::move(db);
    return OpenResult::Opened;
}

ZDRHashDatabase::~ZDRHashDatabase() {
    // An open transaction is rolled back by closing: what was not committed never happened.
    if (hdb_) tchdbdel(H(hdb_));
}

std::optional<ZDRHashRecord> ZDRHashDatabase::get(std::string_view key) {
    int size = 0;
    void* buffer = tchdbget(H(hdb_), key.data(), int(key.size()), &size);
    if (!buffer) return std::nullopt;
    return ZDRHashRecord(buffer, size_t(size));
}

bool ZDRHashDatabase::put(std::string_view key, std::string_view value) {
    return tchdbput(H(hdb_), key.data(), int(key.size()), value.data(), int(value.size()));
}

bool ZDRHashDatabase::putWithHeader(std::string_view key, uint32_t header, const uint8_t* bytes, size_t size) {
    putBuffer_.resize(4 + size);
    for (int i = 0; i < 4; ++i) putBuffer_[i] = char((header >> (8 * i)) & 0xff);
    if (size) putBuffer_.replace(4, size, reinterpret_cast<const char*>(bytes), size);
    bool ok = tchdbput(H(hdb_), key.data(), int(key.size()), putBuffer_.data(), int(putBuffer_.size()));
    // Keep a large buffer from staying around after one big object.
    if (putBuffer_.capacity() > (1u << 20)) std::string().swap(putBuffer_);
    return ok;
}

bool ZDRHashDatabase::out(std::string_view key) { return tchdbout(H(hdb_), key.data(), int(key.size())); }

bool ZDRHashDatabase::vanish() { return tchdbvanish(H(hdb_)); }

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

bool ZDRHashDatabase::transactionBegin() { return H(hdb_)->tran || tchdbtranbegin(H(hdb_)); }
bool ZDRHashDatabase::transactionCommit() { return tchdbtrancommit(H(hdb_)); }
bool ZDRHashDatabase::transactionAbort() { return tchdbtranabort(H(hdb_)); }

int ZDRHashDatabase::errorCode() const { return tchdbecode(H(hdb_)); }
std::string ZDRHashDatabase::errorMessage() const { return tchdberrmsg(tchdbecode(H(hdb_))); }
int ZDRHashDatabase::notFoundCode() { return TCENOREC; }
std::string ZDRHashDatabase::messageForCode(int code) { return tchdberrmsg(code); }

