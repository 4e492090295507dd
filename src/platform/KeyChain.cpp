/*
 * Keeps secret items in one encrypted file, keychain.db, sealed with a random key that lies beside
 * it in keychain.key. No item is held between calls: find loads and decrypts the store and
 * searches it, while add, update and remove hand a small change to modify, which loads the list,
 * applies the change and writes the whole list back. The helpers below these (load, save, key,
 * startOver, folderAside, note, reported) take no lock and rely on the caller holding mutex_. A
 * damaged or lastingly unreadable store is reported by a read but replaced by a write, which moves
 * the old files aside and goes on with an empty list.
 */
#include "platform/KeyChain.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include "platform/AtomicFile.h"
#include "platform/Directories.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/SetAside.h"
#include "platform/Mutex.h"

namespace platform {
namespace {

// Changing a byte here makes decrypt refuse the stores already written, and the next write would
// then set them aside as damaged.
constexpr char kMagic[] = {'S', 'C', 'K', 'C', 1};  // format name and version; authenticated as well
constexpr size_t kMagicSize = sizeof kMagic;
// A sealed store is magic, nonce, ciphertext and tag in that order: 5 + 12 + n + 16 bytes, so 100
// bytes of text give 133.
constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

// Guards the shared pointer only; work on the key chain itself is guarded by that object's own
// mutex_.
platform::Mutex standardKeyChainMutex;
std::shared_ptr<KeyChain> standardKeyChain SC_GUARDED_BY(standardKeyChainMutex);

// Wipes secrets from memory when they go out of scope.
struct SecretBytes {
    std::vector<uint8_t> bytes;
    // OPENSSL_cleanse instead of memset, which a compiler may drop when the memory is about to be
    // freed.
    ~SecretBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};
struct SecretText {
    std::string text;
    ~SecretText() { OPENSSL_cleanse(text.data(), text.size()); }
};


using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Fills out with the layout that decrypt expects. When a step fails, out may be partly written, so
// it counts only if the result is true; save returns before it writes the file otherwise.
bool encrypt(const std::vector<uint8_t>& key, std::string_view plain, std::string& out) {
    uint8_t nonce[kNonceSize];
    // The same key serves save after save, and GCM loses its protection when a nonce repeats under
    // one key, so a new one is drawn for each call and stored with the text.
    if (RAND_bytes(nonce, sizeof nonce) != 1) return false;
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The cipher is selected first and the key and nonce are given last, because the nonce length
    // has to be set in between.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1)
        return false;
    int n = 0;
    // With no output buffer the bytes are authenticated but not encrypted: the tag covers the
    // magic, and decrypt must feed in the same bytes for the tag to match.
    if (EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const uint8_t*>(kMagic), int(kMagicSize)) != 1)
        return false;
    out.assign(kMagic, kMagicSize);
    out.append(reinterpret_cast<const char*>(nonce), kNonceSize);
    size_t offset = out.size();
    // GCM adds no padding, so the ciphertext is as long as the text and the final size is known
    // here. The pointer dst is taken after the resize, since growing the string may move its
    // buffer.
    out.resize(offset + plain.size() + kTagSize);
    auto* dst = reinterpret_cast<uint8_t*>(out.data()) + offset;
    if (EVP_EncryptUpdate(ctx.get(), dst, &n, reinterpret_cast<const uint8_t*>(plain.data()), int(plain.size())) != 1)
        return false;
    int tail = 0;
    // Adds no bytes in GCM, but the tag can be fetched only after it.
    if (EVP_EncryptFinal_ex(ctx.get(), dst + n, &tail) != 1) return false;
    return EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagSize), dst + plain.size()) == 1;
}

bool decrypt(const std::vector<uint8_t>& key, std::string_view sealed, std::string& plain) {
    // 33 bytes is the least possible, an empty text. Without this check the subtraction for
    // cipherSize would wrap around on a shorter file.
    if (sealed.size() < kMagicSize + kNonceSize + kTagSize || sealed.compare(0, kMagicSize, kMagic, kMagicSize) != 0)
        return false;
    auto* bytes = reinterpret_cast<const uint8_t*>(sealed.data());
    const uint8_t* nonce = bytes + kMagicSize;
    const uint8_t* cipher = nonce + kNonceSize;
    size_t cipherSize = sealed.size() - kMagicSize - kNonceSize - kTagSize;
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1)
        return false;
    int n = 0;
    if (EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytes, int(kMagicSize)) != 1) return false;
    plain.resize(cipherSize);
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<uint8_t*>(plain.data()), &n, cipher, int(cipherSize)) != 1)
        return false;
    // Copied because the ctrl call takes a pointer to non-const data.
    std::vector<uint8_t> tag(cipher + cipherSize, cipher + cipherSize + kTagSize);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag.data()) != 1) return false;
    int tail = 0;
    // The tag is compared here. Until this succeeds plain holds unverified bytes, so a caller must
    // not look at it when the result is false.
    return EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<uint8_t*>(plain.data()) + n, &tail) == 1;
}

// Texts are kept as bytes, so that any attribute (not UTF-8, control characters) can be stored.
Value bytesOf(const std::string& s) { return Value(Value::Bytes(s.begin(), s.end())); }

// An absent result means another type was stored, which differs from an empty text; fromValue
// needs the difference to refuse an item without a service or account.
std::optional<std::string> textOf(const Value& v) {
    if (v.type() != Value::Type::Bytes) return std::nullopt;
    return std::string(v.bytes().begin(), v.bytes().end());
}

// The key names are the stored format and must match those in fromValue. Renaming "service",
// "account" or "value" would make existing stores count as damaged; renaming another would quietly
// lose that attribute.
Value toValue(const KeyChainItem& item) {
    return Value(Value::Dictionary{
        {"service", bytesOf(item.service)},
        {"account", bytesOf(item.account)},
        {"value", Value(Value::Bytes(item.value))},
        {"label", bytesOf(item.label)},
        {"description", bytesOf(item.description)},
        {"comment", bytesOf(item.comment)},
        {"accessibility", Value(int(item.accessibility))},
        {"created", Value(item.creationDate)},
        {"modified", Value(item.modificationDate)},
    });
}

// Service, account and value are required, and without them there is no item. The other texts fall
// back to empty, and a date of the wrong type leaves the item's default.
std::optional<KeyChainItem> fromValue(const Value& v) {
    auto service = textOf(v["service"]), account = textOf(v["account"]);
    if (!v.isDictionary() || !service || !account || v["value"].type() != Value::Type::Bytes) return std::nullopt;
    KeyChainItem item;
    item.service = std::move(*service);
    item.account = std::move(*account);
    item.value = v["value"].bytes();
    item.label = textOf(v["label"]).value_or("");
    item.description = textOf(v["description"]).value_or("");
    item.comment = textOf(v["comment"]).value_or("");
    int64_t access = v["accessibility"].toInt();
    // The range is checked before the cast, so a stored 7 becomes WhenUnlocked and not an
    // enumerator that does not exist.
    item.accessibility = access >= 0 && access <= 2 ? KeyChainAccessibility(access) : KeyChainAccessibility::WhenUnlocked;
    if (v["created"].type() == Value::Type::Date) item.creationDate = v["created"].date();
    if (v["modified"].type() == Value::Type::Date) item.modificationDate = v["modified"].date();
    return item;
}

}  // namespace

const char* keyChainStatusText(KeyChainStatus status) {
    // There is no default case, so compilers that check switches over enums can point out a status
    // added later. The return below serves values outside the enum.
    switch (status) {
    case KeyChainStatus::Success: return "success";
    case KeyChainStatus::DuplicateItem: return "the item already exists";
    case KeyChainStatus::ItemNotFound: return "the item could not be found";
    case KeyChainStatus::IOError: return "the key chain cannot be read or written";
    case KeyChainStatus::CorruptStore: return "the key chain is damaged or its key is wrong";
    }
    return "unknown status";
}

// The decrypted list for the length of one call. Its destructor reaches only the items and values
// still in the list, which is why update and remove wipe a value themselves before they replace or
// erase it.
struct KeyChain::Items {
    std::vector<KeyChainItem> list;
    ~Items() {
        for (auto& item : list) OPENSSL_cleanse(item.value.data(), item.value.size());
    }
    // Service and account together identify an item; add keeps the pair unique. The iterator is
    // void once the list grows or an item is erased.
    std::vector<KeyChainItem>::iterator find(std::string_view service, std::string_view account) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->service == service && it->account == account) return it;
        return list.end();
    }
};

// Touches no file: the folder is made by the first write.
KeyChain::KeyChain(std::string directory) : directory_(std::move(directory)) {}

// Holds the latest reason only. When the key is damaged, load replaces the reason left by key()
// with one that names the store.
void KeyChain::note(const std::string& problem) const { problem_ = problem; }

// Hands the status back unchanged so that it can wrap a return value. A missing or duplicate item
// is an ordinary answer and is not logged, and damage is logged where the files are moved.
KeyChainStatus KeyChain::reported(KeyChainStatus status) const {
    if (status != KeyChainStatus::IOError) return status;
    // Said once: every later call would fail for the same reason, and the caller goes on without it.
    if (!unusableReported_) {
        unusableReported_ = true;
        log::write(LogLevel::Error, "key chain: " + directory_ + " cannot be used (" +
                                        (problem_.empty() ? std::string("cannot be read or written") : problem_) +
                                        "): nothing can be kept in it, the installation id and the remembered "
                                        "login hold for this run only");
    }
    return status;
}

// Moves whatever stands at directory_, folder or not, to a new name and makes an empty folder.
// Older copies are removed only after both steps worked, while the log message is being put
// together.
bool KeyChain::folderAside(const std::string& why) const {
    const std::string aside = setaside::freshName(directory_);
    std::error_code ec;
    std::filesystem::rename(directory_, aside, ec);
    if (ec || !Directories::ensureDirectory(directory_)) {
        // The rename can succeed and the new folder still fail; ec is then empty, hence the second
        // wording.
        note(why + ", and it cannot be moved aside: " + (ec ? ec.message() : std::string("no new folder")));
        return false;
    }
    // Only the newest copy is kept: a folder damaged at every run would otherwise pile up copies.
    log::write(LogLevel::Error, "key chain: " + directory_ + " " + why + "; moved to " + aside +
                                    " and a new, empty key chain started: its items are lost" +
                                    setaside::removeOlder(directory_, aside));
    return true;
}

std::shared_ptr<KeyChain> KeyChain::standard() {
    platform::MutexLock lock(standardKeyChainMutex);
    if (!standardKeyChain)
        standardKeyChain = std::make_shared<KeyChain>(Directories::dataDirectory() + "/Library/Keychains");
    return standardKeyChain;
}

// Holders of the earlier object keep it alive and can go on using it. The next standard() makes
// another one and asks for the data directory again.
void KeyChain::resetStandard() {
    platform::MutexLock lock(standardKeyChainMutex);
    standardKeyChain.reset();
}

// CorruptStore means a key file of the wrong size, or none while create is false; IOError means it
// could not be read or made. load passes false, so that reading makes no key, and save passes
// true.
KeyChainStatus KeyChain::key(std::vector<uint8_t>& key, bool create) const {
    std::string path = directory_ + "/keychain.key";
    bool missing = false;
    std::string error;
    if (auto data = atomicfile::read(path, &error, &missing)) {
        SecretText guard{std::move(*data)};
        // A key cut to 31 bytes ends here as damage, before it could reach the cipher, which reads
        // 32 bytes without knowing the vector's length.
        if (guard.text.size() != kKeySize) {
            note(path + " is not a key");
            return KeyChainStatus::CorruptStore;
        }
        key.assign(guard.text.begin(), guard.text.end());
        return KeyChainStatus::Success;
    }
    if (!missing) {
        note(error);
        return KeyChainStatus::IOError;
    }
    // load asks for a key only when a store or a key entry is there. A store without its key
    // cannot be opened, so its absence counts as damage.
    if (!create) return KeyChainStatus::CorruptStore;

    // A new key: written in full to a private temporary file, then linked into place, which fails when another
    // process got there first; then that key is used.
    SecretBytes fresh{std::vector<uint8_t>(kKeySize)};
    if (RAND_bytes(fresh.bytes.data(), int(kKeySize)) != 1) return KeyChainStatus::IOError;
    // In the same folder as the key, because a hard link cannot cross file systems. mkstemp writes
    // the real name over the X's, so temp is valid for link and unlink afterwards.
    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        note("cannot create " + temp + ": " + std::strerror(errno));
        return KeyChainStatus::IOError;
    }
    // The bytes are synced before the link gives them their final name, so that keychain.key does
    // not appear half written after a crash. A short write counts as a failure.
    bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, fresh.bytes.data(), kKeySize) == ssize_t(kKeySize) &&
                   ::fsync(fd) == 0;
    // close stands first so that it runs even when the writing failed.
    written = ::close(fd) == 0 && written;
    // link and not rename: a rename would replace the key of another process, which may already
    // have sealed a store with it.
    bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
    // Saved at once, as unlink may change errno. It tells something only if link was tried, so the
    // check below asks for written first.
    int linkErrno = errno;
    ::unlink(temp.c_str());
    if (linked) {
        key = fresh.bytes;
        return KeyChainStatus::Success;
    }
    // With create false this goes one level deep at most.
    if (written && linkErrno == EEXIST) return this->key(key, false);
    note("cannot store the key in " + path);
    return KeyChainStatus::IOError;
}

// Success with an empty list means that there is no store yet. Otherwise the key must load, the
// text decrypt and parse as an array, and each entry give an item. Items are appended, so the
// caller passes an empty list.
KeyChainStatus KeyChain::load(Items& items) const {
    std::string path = directory_ + "/keychain.db";
    bool missing = false;
    std::string error;
    auto sealed = atomicfile::read(path, &error, &missing);
    SecretBytes secret;
    if (!sealed) {
        if (!missing) {
            note(error);
            return KeyChainStatus::IOError;
        }
        // An empty key chain. Its key, when there is one, must still be usable: the next write encrypts with it,
        // and a damaged key would otherwise fail every write for ever.
        std::error_code ec;
        // symlink_status does not follow links, so a link that leads nowhere still counts as a key
        // entry and gets checked.
        if (!std::filesystem::exists(std::filesystem::symlink_status(directory_ + "/keychain.key", ec)))
            return KeyChainStatus::Success;
        if (auto status = key(secret.bytes, false); status != KeyChainStatus::Success) {
            if (status == KeyChainStatus::CorruptStore) note("the key beside no store is damaged");
            return status;
        }
        return KeyChainStatus::Success;
    }
    if (auto status = key(secret.bytes, false); status != KeyChainStatus::Success) {
        if (status == KeyChainStatus::CorruptStore) note("the key of " + path + " is missing or damaged");
        return status;
    }
    SecretText plain;
    if (!decrypt(secret.bytes, *sealed, plain.text)) {
        note(path + " cannot be decrypted (damaged, or not made with this key)");
        return KeyChainStatus::CorruptStore;
    }
    auto value = PropertyList::parse(plain.text);
    if (!value || !value->isArray()) {
        note(path + " holds no item list");
        return KeyChainStatus::CorruptStore;
    }
    for (const Value& v : value->array()) {
        auto item = fromValue(v);
        // One bad item condemns the store. If the second of three is damaged, the first is already
        // in the list when this returns, so modify clears the list before it starts over.
        if (!item) {
            note(path + " holds a damaged item");
            return KeyChainStatus::CorruptStore;
        }
        items.list.push_back(std::move(*item));
    }
    return KeyChainStatus::Success;
}

// Writes the complete list, not a difference. The folder must exist, which modify sees to.
KeyChainStatus KeyChain::save(const Items& items) const {
    SecretBytes secret;
    // The key is on disk before anything is sealed with it. A stop between the two leaves a key
    // without a store, which load takes as an empty key chain.
    if (auto status = key(secret.bytes, true); status != KeyChainStatus::Success) return status;
    Value::Array array;
    for (const auto& item : items.list) array.push_back(toValue(item));
    std::string error;
    auto text = PropertyList::serialize(Value(std::move(array)), &error);
    if (!text) {
        note(error);  // names the kind of fault only, never a value
        return KeyChainStatus::IOError;
    }
    // The serialized text holds the values in the clear, so it moves into a holder that wipes it.
    SecretText plain{std::move(*text)};
    std::string sealed;
    if (!encrypt(secret.bytes, plain.text, sealed)) return KeyChainStatus::IOError;
    if (!atomicfile::write(directory_ + "/keychain.db", sealed, 0600, &error)) {
        note(error);
        return KeyChainStatus::IOError;
    }
    return KeyChainStatus::Success;
}

// Becomes true when startOver has moved a keychain.db away; a damaged key without a store does not
// set it.
bool KeyChain::setAsideADamagedStore() const {
    MutexLock lock(mutex_);
    return damagedStoreSetAside_;
}

KeyChainStatus KeyChain::startOver(const std::string& why) const {
    // The store and its key go aside as a pair (replacing an earlier pair), so that whoever looks into the
    // damage later has both; neither is ever read again by the application.
    bool storeMoved = false;
    for (const char* name : {"keychain.db", "keychain.key"}) {
        std::string path = directory_ + "/" + name;
        std::string aside = path + ".damaged";
        bool renamed = ::rename(path.c_str(), aside.c_str()) == 0;
        // A file that is not there needs no moving. With keychain.db present and keychain.key
        // lost, the first rename works, the second gives ENOENT, and the result is still Success
        // with storeMoved set.
        bool moved = renamed || errno == ENOENT;
        if (!moved && (errno == EISDIR || errno == ENOTDIR || errno == ENOTEMPTY || errno == EEXIST)) {
            // A directory on one side of the rename: the earlier pair goes first.
            std::error_code ec;
            // rename replaces a file with a file, but not a directory with a file, a file with a
            // directory, or a directory that has contents. An error of the removal is ignored
            // because the second rename decides.
            std::filesystem::remove_all(aside, ec);
            moved = renamed = ::rename(path.c_str(), aside.c_str()) == 0;
        }
        if (!moved) {
            note(path + " " + why + " and cannot be moved aside (" + std::strerror(errno) + ")");
            return KeyChainStatus::IOError;
        }
        if (renamed && std::string_view(name) == "keychain.db") storeMoved = true;
    }
    if (storeMoved) damagedStoreSetAside_ = true;
    if (storeMoved)
        log::write(LogLevel::Error, "key chain: " + directory_ + "/keychain.db " + why + "; it was moved aside "
                                    "(keychain.db.damaged, keychain.key.damaged) and a new, empty key chain started: "
                                    "its items are lost");
    else  // no store: only the key went aside, and no item was lost with it
        log::write(LogLevel::Error, "key chain: " + directory_ + "/keychain.key is damaged or cannot be read, and "
                                    "no item was stored with it; it was moved aside (keychain.key.damaged) and a "
                                    "new key made");
    return KeyChainStatus::Success;
}

// Tells a lasting failure from a passing one, since modify gives up the stored items on a true
// result. A refused permission gives true; running out of descriptors gives false, and the files
// stay where they are.
bool KeyChain::unreadable() const {
    for (const char* name : {"keychain.db", "keychain.key"}) {
        std::string path = directory_ + "/" + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int error = 0;
        if (fd < 0) {
            error = errno;
        } else {
            char byte;
            // Opening is not enough of a test: a directory opens for reading and fails only here,
            // with EISDIR. An empty file reads 0 bytes and is no error.
            if (::read(fd, &byte, 1) < 0) error = errno;
            ::close(fd);
        }
        // Missing is an empty key chain; a lack of descriptors or memory passes.
        if (error != 0 && error != ENOENT && error != EMFILE && error != ENFILE && error != ENOMEM &&
            error != EINTR && error != EAGAIN)
            return true;
    }
    return false;
}

// The one way the store is changed. The change gets the loaded list and may edit it freely; a
// status other than Success drops the edits and nothing is saved. It runs with mutex_ held, so it
// must work on the Items it is given and not call the public methods, which lock mutex_
// themselves.
template <class Change>
KeyChainStatus KeyChain::modify(Change change) {
    platform::MutexLock lock(mutex_);
    std::string dirError;
    if (!Directories::ensureDirectory(directory_, &dirError)) {
        // Something else in the folder's place (a file): it goes aside as a whole, else nothing could ever be
        // stored again.
        std::error_code ec;
        // The first test looks at the entry itself, the second follows links: a link to a folder
        // is accepted, while a plain file or a link that leads nowhere is in the way.
        bool inTheWay = std::filesystem::exists(std::filesystem::symlink_status(directory_, ec)) &&
                        !std::filesystem::is_directory(directory_, ec);
        if (!inTheWay || !folderAside("is not a folder")) {
            // In the other case folderAside has already noted its own reason.
            if (!inTheWay) note("cannot make the folder: " + dirError);
            return reported(KeyChainStatus::IOError);
        }
    }
    // Taken after the folder is there, because the lock file lies in it, and held until the save
    // is done. As the whole list is written, two writers that both loaded A could otherwise leave
    // A and B or A and C, with one addition lost.
    atomicfile::Lock fileLock(directory_ + "/keychain.lock");
    Items items;
    KeyChainStatus loaded = load(items);
    // A damaged store would fail every write for ever (and the installation id would change on every run):
    // the first write after the damage starts a new store. A store or key that cannot be read at all (no
    // permission, a directory in its place) is the same to us. Reads only report it.
    if (loaded == KeyChainStatus::CorruptStore) {
        items.list.clear();
        loaded = startOver("is damaged or its key is lost");
    } else if (loaded == KeyChainStatus::IOError && unreadable()) {
        items.list.clear();
        loaded = startOver("or its key cannot be read");
        // Files that cannot even be moved (a folder that cannot be read): the folder goes aside as a whole.
        if (loaded != KeyChainStatus::Success && folderAside("cannot be read")) loaded = KeyChainStatus::Success;
    }
    // A passing read error ends here: saving now would overwrite a good store with an empty list.
    if (loaded != KeyChainStatus::Success) return reported(loaded);
    // Returned without reported, as this is an answer and not a fault. Removing from a damaged
    // store, for instance, starts over, finds nothing and returns ItemNotFound; no new keychain.db
    // is written until a later change succeeds.
    if (auto status = change(items); status != KeyChainStatus::Success) return status;
    return reported(save(items));
}

KeyChainStatus KeyChain::add(const KeyChainItem& item) {
    return modify([&](Items& items) {
        if (items.find(item.service, item.account) != items.list.end()) return KeyChainStatus::DuplicateItem;
        items.list.push_back(item);
        // Both dates get the same moment, whatever the caller had put in the item.
        items.list.back().creationDate = items.list.back().modificationDate = Date::now();
        return KeyChainStatus::Success;
    });
}

// Fields not set in changes stay as they are. Service and account cannot be changed, which keeps
// the pair unique. The modification date moves even if no field is set.
KeyChainStatus KeyChain::update(std::string_view service, std::string_view account, const KeyChainChanges& changes) {
    return modify([&](Items& items) {
        auto it = items.find(service, account);
        if (it == items.list.end()) return KeyChainStatus::ItemNotFound;
        if (changes.value) {
            // Before the assignment, which may free the old buffer with the secret still in it.
            OPENSSL_cleanse(it->value.data(), it->value.size());
            it->value = *changes.value;
        }
        if (changes.label) it->label = *changes.label;
        if (changes.description) it->description = *changes.description;
        if (changes.comment) it->comment = *changes.comment;
        if (changes.accessibility) it->accessibility = *changes.accessibility;
        it->modificationDate = Date::now();
        return KeyChainStatus::Success;
    });
}

// Takes mutex_ but not keychain.lock, and makes neither folder nor key. item may be null to ask
// only whether the entry exists; it is written on Success alone. The copy handed out belongs to
// the caller and outlives the wiping done by Items.
KeyChainStatus KeyChain::find(std::string_view service, std::string_view account, KeyChainItem* item) const {
    platform::MutexLock lock(mutex_);
    Items items;
    // Damage the next write repairs is not said here: that write says it.
    if (auto status = load(items); status != KeyChainStatus::Success)
        return status == KeyChainStatus::IOError && unreadable() ? status : reported(status);
    auto it = items.find(service, account);
    if (it == items.list.end()) return KeyChainStatus::ItemNotFound;
    if (item) *item = *it;
    return KeyChainStatus::Success;
}

// Removing the last item saves an empty list; the store and its key stay in place.
KeyChainStatus KeyChain::remove(std::string_view service, std::string_view account) {
    return modify([&](Items& items) {
        auto it = items.find(service, account);
        if (it == items.list.end()) return KeyChainStatus::ItemNotFound;
        // Comes before erase, which frees or overwrites the value and leaves the iterator void.
        OPENSSL_cleanse(it->value.data(), it->value.size());
        items.list.erase(it);
        return KeyChainStatus::Success;
    });
}

}  // namespace platform
