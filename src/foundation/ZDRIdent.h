#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include "platform/Mutex.h"
#include <optional>
#include <string>
#include <string_view>
#include "foundation/ZDRData.h"

class ZDRReader;
class ZDRWriter;
class ZDRIdent;

// Record keys. Keys are immutable values shared between threads through ZDRIdentPtr; always
// create them through their make/with... factories (they rely on shared_from_this for baseIdent and the
// like). Identifiers and hashes are computed when a key is made; the URL form and the base key of a
// ZDRIdent32WithArgs on first use, race-free.
//
// Equality and hashing agree (comparing a ZDRIdent32 with other key kinds by text but hashing it by id would
// let equal keys hash differently):
//   - two ZDRIdent32 keys are equal when their ids are;
//   - otherwise two keys are equal when both have an identifier and the identifiers are equal, except that
//     a ZDRIdent32 whose identifier is not the canonical decimal of its id (one made from "007") is equal to
//     no key of another kind;
//   - the hash of a ZDRIdent32 is its id, that of any other key the number its identifier spells when the
//     identifier is a canonical decimal u32 ("7", not "007"), else a string hash of the identifier.
// So equal keys hash equal, equality is symmetric, and ZDRIdent32(7), ZDRIdent("7") and a ZDRIdent32WithArgs
// of id 7 without arguments are all equal. A key without identifier (a byte key of zero bytes) is equal to
// no other key (it stays equal to itself, so that containers work).
using ZDRIdentPtr = std::shared_ptr<const ZDRIdent>;
// Arguments of a ZDRIdent32WithArgs; empty means none.
using ZDRIdentArgs = std::map<std::string, std::string>;

// A key class as a resource names it (its keyClazz): how keys of the class are made.
struct ZDRIdentClass {
    const char* name;
    bool hasVariants;
    // initWithReader:, initWithReaderIncludeVariant:, initWithReader:variant:, initWithIdentifier:.
    // Readers raise ZDRReaderException on broken bytes; initWithReader:variant: and initWithIdentifier: answer
    // null when the text does not parse.
    ZDRIdentPtr (*withReader)(ZDRReader& reader);
    ZDRIdentPtr (*withReaderIncludeVariant)(ZDRReader& reader);
    ZDRIdentPtr (*withReaderVariant)(ZDRReader& reader, std::string_view variant);
    ZDRIdentPtr (*withIdentifier)(std::string_view identifier);

    // "ZDRIdent", "ZDRIdent32", "ZDRIdent32WithArgs", "ZDRIdentExternal", "ZDRIdentByteArray"; else null.
    static const ZDRIdentClass* byName(std::string_view name);
};

class ZDRIdent : public std::enable_shared_from_this<ZDRIdent> {
public:
    enum class Kind : uint8_t { Ident, Ident32, Ident32WithArgs, External, ByteArray };

    // initWithIdentifier: a key that is its text. (Use make.)
    explicit ZDRIdent(std::string identifier);
    static ZDRIdentPtr make(std::string identifier);
    static const ZDRIdentClass& keyClass();
    virtual ~ZDRIdent() = default;
    ZDRIdent(const ZDRIdent&) = delete;
    ZDRIdent& operator=(const ZDRIdent&) = delete;

    Kind kind() const { return kind_; }
    virtual const ZDRIdentClass& identClass() const { return keyClass(); }
    bool hasVariants() const { return identClass().hasVariants; }

    // The text form; "" together with hasIdentifier() false for a byte key of zero bytes.
    const std::string& identifier() const { return identifier_; }
    bool hasIdentifier() const { return hasIdentifier_; }
    const std::string& description() const { return identifier_; }

    // The format (a printf-style text whose conversions are filled in order) with the URL-escaped
    // identifier; with a domain, first the domain id in decimal and then the identifier.
    virtual std::string urlStringWithFormat(std::string_view format) const;
    virtual std::string urlStringWithFormat(std::string_view format, uint32_t domain) const;

    // Missing for keys without variants; the variant text ("" without arguments) for ZDRIdent32WithArgs.
    virtual std::optional<std::string_view> variantIdentifier() const { return std::nullopt; }
    // YES when the text is empty (missing), for keys without variants.
    virtual bool isVariant(std::string_view text) const { return text.empty(); }
    // The same key, for keys without variants; null when the text does not parse.
    virtual ZDRIdentPtr identWithVariant(std::string_view text) const;
    virtual bool isBaseIdent() const { return true; }
    virtual ZDRIdentPtr baseIdent() const { return shared_from_this(); }
    virtual ZDRIdentPtr originalIdent() const { return shared_from_this(); }

    // The key's own form (each key class writes its own); then, IncludeVariant, the variant text as a 1-byte string.
    virtual void writeToWriter(ZDRWriter& writer) const;
    void writeToWriterIncludeVariant(ZDRWriter& writer) const;

    bool isEqual(const ZDRIdent& other) const;
    // The identifiers as case-sensitive texts (byte order of UTF-8): negative, 0 or positive.
    int compare(const ZDRIdent& other) const;
    uint32_t hash() const { return hash_; }

    friend bool operator==(const ZDRIdent& a, const ZDRIdent& b) { return a.isEqual(b); }

protected:
    // A text key of another kind; the hash follows the rule above.
    ZDRIdent(Kind kind, std::string identifier, bool hasIdentifier = true);
    // A ZDRIdent32.
    ZDRIdent(std::string identifier, uint32_t id32);

    std::string identifier_;
    uint32_t hash_ = 0;
    Kind kind_;
    bool hasIdentifier_ = true;
    // Text keys: the identifier is a canonical decimal u32. ZDRIdent32: the identifier is "%u" of the id.
    bool canonical_ = false;
};

// A 32-bit unsigned number.
class ZDRIdent32 final : public ZDRIdent {
public:
    explicit ZDRIdent32(uint32_t id32);
    ZDRIdent32(uint32_t id32, std::string identifier);
    static std::shared_ptr<const ZDRIdent32> make(uint32_t id32);
    // initWithIdentifier: the leading decimal integer (white space skipped, optional sign, digits; the rest
    // ignored), its low 32 bits as the id; the text is kept as the identifier. Null when there is no number.
    static std::shared_ptr<const ZDRIdent32> withIdentifier(std::string_view text);
    static const ZDRIdentClass& keyClass();
    const ZDRIdentClass& identClass() const override { return keyClass(); }

    uint32_t id32() const { return id32_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    uint32_t id32_;
};

// A 32-bit number with key=value arguments naming variants of one object.
class ZDRIdent32WithArgs final : public ZDRIdent {
public:
    ZDRIdent32WithArgs(uint32_t id32, ZDRIdentArgs args, ZDRIdentPtr originalIdent = nullptr);
    static std::shared_ptr<const ZDRIdent32WithArgs> make(uint32_t id32, ZDRIdentArgs args = {});
    // initWithId32:variant: null when the variant text does not parse.
    static std::shared_ptr<const ZDRIdent32WithArgs> withVariant(uint32_t id32, std::string_view variant);
    // initWithIdentifier: a number, or a number, one delimiter character (any) and a variant text.
    static std::shared_ptr<const ZDRIdent32WithArgs> withIdentifier(std::string_view text);
    static const ZDRIdentClass& keyClass();
    const ZDRIdentClass& identClass() const override { return keyClass(); }

    uint32_t id32() const { return id32_; }
    const ZDRIdentArgs& args() const { return args_; }
    // variantForArgs: keys sorted case-insensitively, "key=value" joined by "&", nothing escaped.
    static std::string variantForArgs(const ZDRIdentArgs& args);
    // The arguments of a variant text, or missing when it does not parse ("" gives none).
    static std::optional<ZDRIdentArgs> argsForVariant(std::string_view variant);
    // "%u" of the id; with arguments the delimiter and the variant text, or (urlEncoded) the pairs with key
    // and value each URL-escaped, joined by "&".
    std::string identifierWithDelimiter(std::string_view delimiter, bool urlEncoded) const;
    // The URL form: delimiter "&", escaped.
    const std::string& urlIdentifier() const;

    std::string urlStringWithFormat(std::string_view format) const override;
    std::string urlStringWithFormat(std::string_view format, uint32_t domain) const override;
    std::optional<std::string_view> variantIdentifier() const override { return variant_; }
    bool isVariant(std::string_view text) const override;
    ZDRIdentPtr identWithVariant(std::string_view text) const override;
    bool isBaseIdent() const override { return args_.empty(); }
    ZDRIdentPtr baseIdent() const override;
    ZDRIdentPtr originalIdent() const override { return original_ ? original_ : shared_from_this(); }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    ZDRIdent32WithArgs(uint32_t id32, ZDRIdentArgs args, std::string variant, ZDRIdentPtr originalIdent);

    uint32_t id32_;
    ZDRIdentArgs args_;
    std::string variant_;
    ZDRIdentPtr original_;
    mutable std::once_flag urlOnce_;
    mutable std::string url_;
    mutable std::once_flag baseOnce_;
    mutable ZDRIdentPtr base_;
};

// A resource outside the catalogue, named by its URL. Its context (whatever the requester attaches) is read
// and written atomically.
class ZDRIdentExternal final : public ZDRIdent {
public:
    ZDRIdentExternal(std::string identifier, std::string url);
    // The text is the URL as well.
    explicit ZDRIdentExternal(std::string identifier);
    static std::shared_ptr<const ZDRIdentExternal> make(std::string identifier, std::string url);
    static std::shared_ptr<const ZDRIdentExternal> make(std::string identifier);
    static const ZDRIdentClass& keyClass();
    const ZDRIdentClass& identClass() const override { return keyClass(); }

    const std::string& url() const { return url_; }
    std::shared_ptr<void> context() const;
    void setContext(std::shared_ptr<void> context) const;

    // The URL itself; the format is ignored.
    std::string urlStringWithFormat(std::string_view format) const override;
    // Not supported: raises platform::Exception kInternalInconsistencyException.
    std::string urlStringWithFormat(std::string_view format, uint32_t domain) const override;

private:
    std::string url_;
    mutable platform::Mutex contextMutex_;
    mutable std::shared_ptr<void> context_ SC_GUARDED_BY(contextMutex_);
};

// Raw bytes; the identifier is their Base64 text. Written as u8 length and the bytes: a key of 256 bytes or
// more is refused with ZDRWriterException (a length taken modulo 256 would read back as another key).
class ZDRIdentByteArray final : public ZDRIdent {
public:
    ZDRIdentByteArray(const void* bytes, uint32_t length);
    explicit ZDRIdentByteArray(ZDRData data);
    static std::shared_ptr<const ZDRIdentByteArray> make(const void* bytes, uint32_t length);
    static std::shared_ptr<const ZDRIdentByteArray> make(ZDRData data);
    // initWithIdentifier: keeps the text as the identifier; the bytes are its Base64 decoding (none when it
    // does not decode).
    static std::shared_ptr<const ZDRIdentByteArray> withIdentifier(std::string_view text);
    static const ZDRIdentClass& keyClass();
    const ZDRIdentClass& identClass() const override { return keyClass(); }

    const ZDRData& data() const { return data_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    ZDRIdentByteArray(ZDRData data, std::string identifier);
    ZDRData data_;
};

// ZDRIdentUtil randomIdentWithClazz: a random ZDRIdent32, ZDRIdent32WithArgs (no arguments) or
// ZDRIdentByteArray (8 bytes), from a cryptographically strong source. Any other class raises
// platform::Exception "ERROR", "Cannot create random ident: <class>".
class ZDRIdentUtil {
public:
    static ZDRIdentPtr randomIdentWithClazz(const ZDRIdentClass& clazz);
};

// Hashing and equality of shared keys, for unordered containers; ordering by compare.
struct ZDRIdentHash {
    size_t operator()(const ZDRIdentPtr& key) const noexcept { return key ? key->hash() : 0; }
};
struct ZDRIdentEqual {
    bool operator()(const ZDRIdentPtr& a, const ZDRIdentPtr& b) const noexcept {
        return a && b ? a->isEqual(*b) : a == b;
    }
};
struct ZDRIdentLess {
    bool operator()(const ZDRIdentPtr& a, const ZDRIdentPtr& b) const noexcept {
        return a && b ? a->compare(*b) < 0 : (!a && b);
    }
};
