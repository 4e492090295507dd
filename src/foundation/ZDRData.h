#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ZDRReader;
class ZDRWriter;

// The engine's byte block, a pointer, a length (u32) and a rule for releasing the bytes. It is the
// system's general byte-buffer type: cheap to move, deep-copied on copy (the copy owns its bytes), and it
// wraps existing bytes without copying where the owner allows it (borrowed bytes, release callbacks).
//
// Release rule (freeData, run on destruction and before the bytes are replaced): owned bytes (allocated
// with malloc) are freed; otherwise a delete callback, when set, is called once with the bytes; otherwise
// the bytes are borrowed and left alone.
//
// Serialised form (ZDRSerializable): a blob, u32 size and then the bytes (see ZDRWriter).
class ZDRData {
public:
    using DeleteCallback = std::function<void(uint8_t* bytes)>;

    // Empty block (null data, size 0).
    ZDRData() noexcept = default;
    // initWithData:size: takes ownership of malloc'd bytes.
    ZDRData(uint8_t* bytes, uint32_t size) noexcept : data_(bytes), size_(size), owned_(bytes != nullptr) {}
    // initWithData:size:freeWhenDone: owns the bytes only when asked; otherwise borrows them.
    ZDRData(uint8_t* bytes, uint32_t size, bool freeWhenDone) noexcept
        : data_(bytes), size_(size), owned_(freeWhenDone && bytes != nullptr) {}
    // initWithData:size:deleteCallback: borrows the bytes and calls the function with them exactly once when
    // released (never frees them itself).
    ZDRData(uint8_t* bytes, uint32_t size, DeleteCallback callback) noexcept
        : data_(bytes), size_(size), callback_(std::move(callback)) {}
    // initWithReader: reads a blob into an owned block (ZDRReaderException on a broken record).
    explicit ZDRData(ZDRReader& reader);

    // initWithNSData: a copy of the bytes in an owned block. Throws std::bad_alloc when the copy cannot be
    // allocated, std::length_error for more than 4 GiB - 1 bytes.
    static ZDRData copyOf(const void* bytes, size_t size);
    static ZDRData copyOf(std::span<const uint8_t> bytes) { return copyOf(bytes.data(), bytes.size()); }
    static ZDRData copyOf(std::string_view bytes) { return copyOf(bytes.data(), bytes.size()); }
    // An owned block of `size` uninitialised bytes (std::bad_alloc when it cannot be had).
    static ZDRData allocate(uint32_t size);
    // Borrowed view of someone else's bytes (they must outlive the block and its moves).
    static ZDRData borrow(const void* bytes, size_t size);
    // initWithHexString: byte i is the hexadecimal number of characters 2i and 2i+1 (either case); a last,
    // unpaired character is ignored; a pair that is not hexadecimal gives the value of its hex digits with
    // every other character counted as 0.
    static ZDRData fromHexString(std::string_view hex);

    ZDRData(const ZDRData& other);
    ZDRData& operator=(const ZDRData& other);
    ZDRData(ZDRData&& other) noexcept;
    ZDRData& operator=(ZDRData&& other) noexcept;
    ~ZDRData() { freeData(); }

    uint8_t* data() noexcept { return data_; }
    const uint8_t* data() const noexcept { return data_; }
    uint32_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Whether the block frees its bytes itself (_freeWhenDone).
    bool ownsBytes() const noexcept { return owned_; }

    uint8_t* begin() noexcept { return data_; }
    uint8_t* end() noexcept { return data_ + size_; }
    const uint8_t* begin() const noexcept { return data_; }
    const uint8_t* end() const noexcept { return data_ + size_; }
    uint8_t operator[](size_t i) const noexcept { return data_[i]; }

    std::span<const uint8_t> span() const noexcept { return {data_, size_}; }
    std::string_view view() const noexcept { return {reinterpret_cast<const char*>(data_), size_}; }
    std::vector<uint8_t> toVector() const { return {begin(), end()}; }
    // Makes the block own its bytes (copies borrowed or callback-released bytes, then releases those).
    void makeOwned();
    // Gives up the bytes without releasing them: the caller takes over whatever the release rule was.
    uint8_t* release() noexcept;

    // The release rule; leaves an empty block.
    void freeData() noexcept;

    // Serialisation (ZDRSerializable): one blob.
    void writeToWriter(ZDRWriter& writer) const;

    // AES-256-CBC with PKCS#7 padding and a zero IV, key = the key text's ISO 8859-1 bytes zero-padded (or
    // cut) to 32 bytes (characters outside Latin-1 count as '?'). YES: the block holds the result, owned.
    // NO: the cipher failed (for decryption mostly bad padding) and the block is unchanged.
    // Beware: a wrong key passes the padding check in about 1 of 256 decryptions; callers must survive
    // garbage plaintext (readers of it raise ZDRReaderException).
    bool encryptWithKey(std::string_view key);
    bool decryptWithKey(std::string_view key);
    // HMAC (RFC 2104) of the bytes keyed with the key block's bytes: 16 bytes MD5, 32 bytes SHA-256.
    ZDRData HMACMD5WithKey(const ZDRData& key) const;
    ZDRData HMACSHA256WithKey(const ZDRData& key) const;
    // Lower-case hex, two digits per byte, nothing between them; "" for 0 bytes.
    std::string hexString() const;
    // Each byte as one ISO 8859-1 character (as UTF-8 text).
    std::string nonPrintableStringCopy() const;

    // Byte-wise equality.
    friend bool operator==(const ZDRData& a, const ZDRData& b) noexcept;

private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    bool owned_ = false;
    DeleteCallback callback_;
};
