/*
 * Manages a byte block that is either owned, and then freed with std::free, or borrowed, with an
 * optional callback that is told when the block is let go. Copies own their bytes, while moves
 * hand over block, ownership and callback together. freeData is the common way to let a block go:
 * the move assignment calls it first, and makeOwned and the ciphers replace their contents through
 * that assignment. Sizes are kept in 32 bits, so lengths coming in as size_t pass through
 * checkedSize.
 */
#include "foundation/ZDRData.h"
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include "foundation/ZDRReader.h"
#include "foundation/ZDRUnicode.h"
#include "foundation/ZDRWriter.h"

namespace {
uint8_t* allocateBytes(size_t size) {
    // malloc(0) may answer null, so at least one byte is requested and null means failure alone.
    auto* p = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!p) throw std::bad_alloc();
    return p;
}

uint32_t checkedSize(size_t size) {
    if (size > UINT32_MAX) throw std::length_error("ZDRData: more than 4 GiB - 1 bytes");
    return uint32_t(size);
}

// A non-null address to give HMAC for an empty key or empty data; the length passed with it is 0.
const uint8_t kNoBytes[1] = {0};
}  // namespace

ZDRData::ZDRData(ZDRReader& reader) : ZDRData(reader.readBlob()) {}

ZDRData ZDRData::copyOf(const void* bytes, size_t size) {
    uint32_t n = checkedSize(size);
    if (n == 0) return {};
    uint8_t* p = allocateBytes(n);
    std::memcpy(p, bytes, n);
    return ZDRData(p, n);
}

ZDRData ZDRData::allocate(uint32_t size) {
    if (size == 0) return {};
    return ZDRData(allocateBytes(size), size);
}

// The block must outlive its use here, and freeData leaves it unfreed because it is not owned.
ZDRData ZDRData::borrow(const void* bytes, size_t size) {
    return ZDRData(static_cast<uint8_t*>(const_cast<void*>(bytes)), checkedSize(size), false);
}

// Two digits make one byte and an odd last digit is dropped: "4Ab" gives the single byte 0x4A. A
// character that is no hex digit counts as 0, so "1x" gives 0x10.
ZDRData ZDRData::fromHexString(std::string_view hex) {
    auto digit = [](char c) -> uint8_t {
        if (c >= '0' && c <= '9') return uint8_t(c - '0');
        if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
        return 0;
    };
    ZDRData out = allocate(checkedSize(hex.size() / 2));
    for (size_t i = 0; i < out.size(); ++i) out.data_[i] = uint8_t(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
    return out;
}

// The copy owns its bytes even when the source only borrows them; the callback stays with the
// source.
ZDRData::ZDRData(const ZDRData& other) {
    if (other.size_ == 0) return;
    data_ = allocateBytes(other.size_);
    std::memcpy(data_, other.data_, other.size_);
    size_ = other.size_;
    owned_ = true;
}

ZDRData& ZDRData::operator=(const ZDRData& other) {
    // The temporary is built first, so a failed allocation leaves this object as it was.
    if (this != &other) *this = ZDRData(other);
    return *this;
}

ZDRData::ZDRData(ZDRData&& other) noexcept
    : data_(other.data_), size_(other.size_), owned_(other.owned_), callback_(std::move(other.callback_)) {
    // The source is emptied so that the block is not freed, or its callback run, a second time.
    other.data_ = nullptr;
    other.size_ = 0;
    other.owned_ = false;
    other.callback_ = nullptr;
}

ZDRData& ZDRData::operator=(ZDRData&& other) noexcept {
    if (this != &other) {
        freeData();
        data_ = other.data_;
        size_ = other.size_;
        owned_ = other.owned_;
        callback_ = std::move(other.callback_);
        other.data_ = nullptr;
        other.size_ = 0;
        other.owned_ = false;
        other.callback_ = nullptr;
    }
    return *this;
}

void ZDRData::freeData() noexcept {
    if (owned_) {
        std::free(data_);
    } else if (callback_) {
        // Moved to a local first, so the member is already empty while the callback runs and
        // cannot be called twice.
        auto callback = std::move(callback_);
        callback_ = nullptr;
        callback(data_);
    }
    data_ = nullptr;
    size_ = 0;
    owned_ = false;
}

void ZDRData::makeOwned() {
    if (owned_ || size_ == 0) return;
    // The copy constructor makes an owned block; moving it in then calls freeData, which runs the
    // callback for the borrowed one.
    ZDRData copy(*this);
    *this = std::move(copy);
}

// Hands the block over without freeing it or running the callback. If it was owned, the caller
// must now pass it to std::free.
uint8_t* ZDRData::release() noexcept {
    uint8_t* p = data_;
    data_ = nullptr;
    size_ = 0;
    owned_ = false;
    callback_ = nullptr;
    return p;
}

void ZDRData::writeToWriter(ZDRWriter& writer) const { writer.writeBlob(data_, size_); }

bool operator==(const ZDRData& a, const ZDRData& b) noexcept {
    // The size test keeps memcmp away from the null pointer an empty object may hold.
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
}

// ---- cryptography

namespace {
// The AES key: the key text's ISO 8859-1 bytes in a zero-filled 32-byte buffer. UTF-8 sequences of code
// points above U+00FF become '?'; bytes that are not UTF-8 are taken as they are.
void latin1Key(std::string_view key, uint8_t out[32]) {
    std::memset(out, 0, 32);
    size_t n = 0;
    for (size_t i = 0; i < key.size() && n < 32;) {
        uint32_t cp;
        // decode moves i past the sequence it read. The UTF-8 bytes C3 A9 thus become the one key
        // byte E9, and key bytes after the 32nd are ignored.
        ZDRUnicode::decode(key, i, cp);
        out[n++] = cp <= 0xFF ? uint8_t(cp) : uint8_t('?');
    }
}

bool aes256cbc(bool encrypt, std::string_view key, const uint8_t* in, uint32_t inLength, uint8_t* out,
               uint32_t& outLength) {
    uint8_t keyBytes[32];
    latin1Key(key, keyBytes);
    const uint8_t iv[16] = {0};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return false;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, keyBytes, iv, encrypt ? 1 : 0) == 1;
    uint64_t total = 0;
    for (uint32_t done = 0; ok && done < inLength;) {
        // OpenSSL takes the length as an int, so long input goes through in pieces of at most 1
        // GiB.
        int piece = int(std::min<uint32_t>(inLength - done, 1u << 30));
        int written = 0;
        ok = EVP_CipherUpdate(ctx, out + total, &written, in + done, piece) == 1;
        total += uint64_t(written);
        done += uint32_t(piece);
    }
    int last = 0;
    // Encrypting writes the padded last block here; decrypting checks the padding, so a wrong key
    // usually fails at this step.
    if (ok) ok = EVP_CipherFinal_ex(ctx, out + total, &last) == 1;
    total += uint64_t(last);
    EVP_CIPHER_CTX_free(ctx);
    // A plain memset before returning could be optimised away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(keyBytes, sizeof keyBytes);
    outLength = uint32_t(total);
    return ok;
}
}  // namespace

namespace {
// Runs the bytes through the cipher into a block of their own (at most one padding block larger) that then
// takes their place; they stay as they were when it fails.
bool cipherInPlace(ZDRData& data, bool encrypt, std::string_view key) {
    const uint32_t size = data.size();
    // Padding adds 1 to 16 bytes (20 become 32, 32 become 48), and the result must still fit a
    // 32-bit size.
    if (size > UINT32_MAX - 16) return false;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(size_t(size) + 16));
    if (!out) return false;
    uint32_t outLength = 0;
    if (!aes256cbc(encrypt, key, data.data(), size, out, outLength)) {
        std::free(out);
        return false;
    }
    // Only now is the old block let go; borrowed data becomes owned, and its callback runs.
    data = ZDRData(out, outLength);
    return true;
}
}  // namespace

bool ZDRData::encryptWithKey(std::string_view key) { return cipherInPlace(*this, true, key); }

bool ZDRData::decryptWithKey(std::string_view key) { return cipherInPlace(*this, false, key); }

namespace {
ZDRData hmac(const EVP_MD* md, const ZDRData& key, const uint8_t* data, uint32_t size) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLength = 0;
    const uint8_t* k = key.size() ? key.data() : kNoBytes;
    const uint8_t* d = size ? data : kNoBytes;
    if (!HMAC(md, k, int(key.size()), d, size, out, &outLength)) throw std::runtime_error("HMAC failed");
    return ZDRData::copyOf(out, outLength);
}
}  // namespace

ZDRData ZDRData::HMACMD5WithKey(const ZDRData& key) const { return hmac(EVP_md5(), key, data_, size_); }
ZDRData ZDRData::HMACSHA256WithKey(const ZDRData& key) const { return hmac(EVP_sha256(), key, data_, size_); }

std::string ZDRData::hexString() const {
    static const char digits[] = "0123456789abcdef";
    std::string text(size_t(size_) * 2, '\0');
    for (uint32_t i = 0; i < size_; ++i) {
        text[2 * i] = digits[data_[i] >> 4];
        text[2 * i + 1] = digits[data_[i] & 15];
    }
    return text;
}

// Treats each byte as a code point of the same value and writes it as UTF-8: 0x41 stays one byte,
// 0xE9 becomes C3 A9.
std::string ZDRData::nonPrintableStringCopy() const {
    std::string text;
    text.reserve(size_);
    for (uint32_t i = 0; i < size_; ++i) {
        uint8_t c = data_[i];
        if (c < 0x80) {
            text.push_back(char(c));
        } else {
            text.push_back(char(0xC0 | c >> 6));
            text.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return text;
}
