/*
 * Builds keys of five kinds: plain text, a 32-bit number, a number with arguments, text with a
 * URL, and bytes spelled as Base64. Each kind has a static table of functions that make a key from
 * a reader or from a text. The constructors fix the text, the hash and the canonical flag, and
 * isEqual rests on these three. writeToWriter puts out the base key and
 * writeToWriterIncludeVariant adds the variant text, which the matching table readers consume in
 * the same order. The URL identifier and the base key of a key with arguments are made on first
 * use and kept.
 */
#include "foundation/ZDRIdent.h"
#include <openssl/rand.h>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <vector>
#include "foundation/ZDRBase64Util.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "foundation/ZDRStringAdditions.h"
#include "foundation/ZDRWriter.h"
#include "platform/Exception.h"
#include "platform/Mutex.h"

namespace {

std::string decimal(uint32_t value) {
    // The largest value has 10 digits, so the conversion always fits. No zero byte is appended,
    // hence the string is built from the range.
    char buffer[16];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// The number a canonical decimal text spells ("0" or no leading zero, at most 4294967295).
std::optional<uint32_t> canonicalNumber(std::string_view text) {
    // The limit of 10 digits keeps the sum below 10^10, so the 64-bit value cannot overflow before
    // the range check: "4294967295" passes, "4294967296" does not, nor does "007".
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > UINT32_MAX) return std::nullopt;
    return uint32_t(value);
}

// A canonical number hashes to itself, so the text key "42" and the numeric key 42 share the hash
// 42, as isEqual needs to match them across kinds. Other texts fold a wider hash into 32 bits.
uint32_t textHash(std::string_view text) {
    if (auto n = canonicalNumber(text)) return *n;
    uint64_t h = std::hash<std::string_view>()(text);
    return uint32_t(h ^ (h >> 32));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The leading decimal integer of a text as a scanner reads it: white space skipped, an optional sign, at
// least one digit; saturating at the 64-bit range. `end` receives the index after the digits.
std::optional<uint32_t> leadingNumber(std::string_view text, size_t& end) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    size_t digits = i;
    uint64_t magnitude = 0;
    bool saturated = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Up to this bound another digit still fits into 64 bits. Once past it the magnitude stays
        // unchanged, so the flag holds for the remaining digits, which are still skipped.
        if (magnitude > (UINT64_MAX - 9) / 10) saturated = true;
        else magnitude = magnitude * 10 + uint64_t(text[i] - '0');
        ++i;
    }
    // Without a digit `end` is left untouched, so callers may use it only after a successful
    // result.
    if (i == digits) return std::nullopt;
    end = i;
    int64_t value;
    if (negative) value = (saturated || magnitude > uint64_t(INT64_MAX) + 1) ? INT64_MIN : int64_t(0 - magnitude);
    else value = (saturated || magnitude > uint64_t(INT64_MAX)) ? INT64_MAX : int64_t(magnitude);
    // Keeps the low 32 bits of the signed value: "-1" gives 4294967295 and "4294967297" gives 1.
    return uint32_t(uint64_t(value));
}

std::string readKeyText(ZDRReader& reader) {
    auto text = reader.copy1BString();
    if (!text) throw ZDRReaderException("Key text is not UTF-8.");
    // A key text ends at a zero byte when it is written: read with one, it would be written back as another
    // key (in the stores and on the wire).
    if (text->find('\0') != std::string::npos) throw ZDRReaderException("Key text holds a zero byte.");
    return std::move(*text);
}

// Folds only the ASCII letters, whatever the locale, and compares bytes as unsigned, so bytes
// above 127 sort after ASCII. When one text begins with the other, the shorter comes first.
bool caseInsensitiveLess(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto ca = uint8_t(a[i]), cb = uint8_t(b[i]);
        if (ca >= 'A' && ca <= 'Z') ca = uint8_t(ca + 32);
        if (cb >= 'A' && cb <= 'Z') cb = uint8_t(cb + 32);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// Orders the arguments without copying them: the pointers refer into `args`, which must outlive
// the result unchanged. The stable sort keeps keys that differ only in case in the order `args`
// gives them.
std::vector<const std::pair<const std::string, std::string>*> sortedArgs(const ZDRIdentArgs& args) {
    std::vector<const std::pair<const std::string, std::string>*> pairs;
    pairs.reserve(args.size());
    for (const auto& pair : args) pairs.push_back(&pair);
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](auto* a, auto* b) { return caseInsensitiveLess(a->first, b->first); });
    return pairs;
}

// ---- the key classes

ZDRIdentPtr identWithReader(ZDRReader& r) { return ZDRIdent::make(readKeyText(r)); }
// This kind has no variant, but the record holds a text for it. It must be read and dropped, or
// the next read would start inside this record.
ZDRIdentPtr identWithReaderIncludeVariant(ZDRReader& r) {
    auto key = identWithReader(r);
    r.read1BString();
    return key;
}
// Here the variant comes from the caller and not from the reader, so nothing more is consumed.
ZDRIdentPtr identWithReaderVariant(ZDRReader& r, std::string_view) { return identWithReader(r); }
ZDRIdentPtr identWithIdentifier(std::string_view text) { return ZDRIdent::make(std::string(text)); }

ZDRIdentPtr ident32WithReader(ZDRReader& r) { return ZDRIdent32::make(r.readUInt()); }
ZDRIdentPtr ident32WithReaderIncludeVariant(ZDRReader& r) {
    auto key = ident32WithReader(r);
    r.read1BString();
    return key;
}
ZDRIdentPtr ident32WithReaderVariant(ZDRReader& r, std::string_view) { return ident32WithReader(r); }
ZDRIdentPtr ident32WithIdentifier(std::string_view text) { return ZDRIdent32::withIdentifier(text); }

ZDRIdentPtr argsWithReader(ZDRReader& r) { return ZDRIdent32WithArgs::make(r.readUInt()); }
// The number is read in a statement of its own because C++ does not fix the order in which call
// arguments are evaluated, and the number precedes the variant. An empty variant gives the key
// without arguments.
ZDRIdentPtr argsWithReaderIncludeVariant(ZDRReader& r) {
    uint32_t id = r.readUInt();
    auto variant = ZDRIdent32WithArgs::withVariant(id, readKeyText(r));
    if (!variant) throw ZDRReaderException("Key variant does not parse.");
    return variant;
}
// Unlike the reader above, a variant that does not parse gives null here and no exception; the
// number has been consumed by then.
ZDRIdentPtr argsWithReaderVariant(ZDRReader& r, std::string_view variant) {
    return ZDRIdent32WithArgs::withVariant(r.readUInt(), variant);
}
ZDRIdentPtr argsWithIdentifier(std::string_view text) { return ZDRIdent32WithArgs::withIdentifier(text); }

ZDRIdentPtr externalWithReader(ZDRReader& r) { return ZDRIdentExternal::make(readKeyText(r)); }
ZDRIdentPtr externalWithReaderIncludeVariant(ZDRReader& r) {
    auto key = externalWithReader(r);
    r.read1BString();
    return key;
}
ZDRIdentPtr externalWithReaderVariant(ZDRReader& r, std::string_view) { return externalWithReader(r); }
ZDRIdentPtr externalWithIdentifier(std::string_view text) { return ZDRIdentExternal::make(std::string(text)); }

ZDRIdentPtr bytesWithReader(ZDRReader& r) { return ZDRIdentByteArray::make(r.copyData()); }
ZDRIdentPtr bytesWithReaderIncludeVariant(ZDRReader& r) {
    auto key = bytesWithReader(r);
    r.read1BString();
    return key;
}
ZDRIdentPtr bytesWithReaderVariant(ZDRReader& r, std::string_view) { return bytesWithReader(r); }
ZDRIdentPtr bytesWithIdentifier(std::string_view text) { return ZDRIdentByteArray::withIdentifier(text); }

// One table per kind, each with its own address, by which randomIdentWithClazz tells the kinds
// apart. The flag is true only for the kind whose functions make use of the variant.
const ZDRIdentClass kIdentClass{"ZDRIdent", false, identWithReader, identWithReaderIncludeVariant,
                                identWithReaderVariant, identWithIdentifier};
const ZDRIdentClass kIdent32Class{"ZDRIdent32", false, ident32WithReader, ident32WithReaderIncludeVariant,
                                  ident32WithReaderVariant, ident32WithIdentifier};
const ZDRIdentClass kArgsClass{"ZDRIdent32WithArgs", true, argsWithReader, argsWithReaderIncludeVariant,
                               argsWithReaderVariant, argsWithIdentifier};
const ZDRIdentClass kExternalClass{"ZDRIdentExternal", false, externalWithReader, externalWithReaderIncludeVariant,
                                   externalWithReaderVariant, externalWithIdentifier};
const ZDRIdentClass kByteArrayClass{"ZDRIdentByteArray", false, bytesWithReader, bytesWithReaderIncludeVariant,
                                    bytesWithReaderVariant, bytesWithIdentifier};

}  // namespace

// Answers null for an unknown name; a result points to a static table and is never freed.
const ZDRIdentClass* ZDRIdentClass::byName(std::string_view name) {
    for (const ZDRIdentClass* c : {&kIdentClass, &kIdent32Class, &kArgsClass, &kExternalClass, &kByteArrayClass})
        if (name == c->name) return c;
    return nullptr;
}

// ---- ZDRIdent

ZDRIdent::ZDRIdent(std::string identifier) : ZDRIdent(Kind::Ident, std::move(identifier)) {}

ZDRIdent::ZDRIdent(Kind kind, std::string identifier, bool hasIdentifier)
    : identifier_(std::move(identifier)), kind_(kind), hasIdentifier_(hasIdentifier) {
    // Works on the member, since the parameter has been moved from.
    hash_ = textHash(identifier_);
    canonical_ = canonicalNumber(identifier_).has_value();
}

// The hash is the number and not that of the text, because two numeric keys are equal by number
// alone: those made from "7" and "007" must both hash to 7.
ZDRIdent::ZDRIdent(std::string identifier, uint32_t id32)
    : identifier_(std::move(identifier)), hash_(id32), kind_(Kind::Ident32) {
    // True only when the text is the plain spelling of this number: "7" is, "007" and "7x" are
    // not.
    canonical_ = canonicalNumber(identifier_) == id32;
}

// Keys live in shared pointers, as identWithVariant and baseIdent hand out the key itself through
// shared_from_this.
ZDRIdentPtr ZDRIdent::make(std::string identifier) { return std::make_shared<const ZDRIdent>(std::move(identifier)); }
const ZDRIdentClass& ZDRIdent::keyClass() { return kIdentClass; }

std::string ZDRIdent::urlStringWithFormat(std::string_view format) const {
    return ZDRAdditions::stringWithFormat(format, {ZDRAdditions::urlEncodedString(identifier_)});
}

// The domain is the first argument of the format and the encoded identifier the second.
std::string ZDRIdent::urlStringWithFormat(std::string_view format, uint32_t domain) const {
    return ZDRAdditions::stringWithFormat(format, {decimal(domain), ZDRAdditions::urlEncodedString(identifier_)});
}

// A kind without variants answers itself, whatever the text.
ZDRIdentPtr ZDRIdent::identWithVariant(std::string_view) const { return shared_from_this(); }

namespace {
// Key and variant texts are refused rather than cut: a cut text names another key, in the stores and on the
// wire.
void checkKeyText(std::string_view text) {
    // Counts bytes, not characters: 255 pass, 256 throw.
    if (text.size() > 255) throw ZDRWriterException(kZDRKeyTextTooLong);
}
}  // namespace

void ZDRIdent::writeToWriter(ZDRWriter& writer) const {
    // Takes the text of the base key, so a variant never gets into this part of the record.
    const std::string& text = baseIdent()->identifier();
    checkKeyText(text);
    writer.write1BString(text);
}

void ZDRIdent::writeToWriterIncludeVariant(ZDRWriter& writer) const {
    auto variant = variantIdentifier();
    // Checked before the first write, so that a variant that is too long does not leave the key
    // written without its variant.
    if (variant) checkKeyText(*variant);
    writeToWriter(writer);
    // A missing variant is written as an empty text, because the readers that include variants
    // read that second text in every case.
    writer.write1BString(variant ? *variant : std::string_view());
}

bool ZDRIdent::isEqual(const ZDRIdent& other) const {
    if (this == &other) return true;
    // Two numeric keys compare by number, so "007" equals "7" here although their texts differ.
    if (kind_ == Kind::Ident32 && other.kind_ == Kind::Ident32)
        return static_cast<const ZDRIdent32&>(*this).id32() == static_cast<const ZDRIdent32&>(other).id32();
    // Keys marked as having no identifier, such as one made from empty bytes, equal only
    // themselves.
    if (!hasIdentifier_ || !other.hasIdentifier_) return false;
    // Against another kind a numeric key counts only by its canonical text: number 7 can match the
    // text key "7", but a numeric key made from "007" does not match the text key "007", whose
    // hash is computed differently.
    if ((kind_ == Kind::Ident32 && !canonical_) || (other.kind_ == Kind::Ident32 && !other.canonical_)) return false;
    return hash_ == other.hash_ && identifier_ == other.identifier_;
}

// Orders by the bytes of the identifier alone, without regard to kind, and reduces the result to
// -1, 0 or 1.
int ZDRIdent::compare(const ZDRIdent& other) const {
    int c = identifier_.compare(other.identifier_);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---- ZDRIdent32

ZDRIdent32::ZDRIdent32(uint32_t id32) : ZDRIdent(decimal(id32), id32), id32_(id32) {}
ZDRIdent32::ZDRIdent32(uint32_t id32, std::string identifier) : ZDRIdent(std::move(identifier), id32), id32_(id32) {}

std::shared_ptr<const ZDRIdent32> ZDRIdent32::make(uint32_t id32) { return std::make_shared<const ZDRIdent32>(id32); }

// Keeps the whole text beside the number: "12abc" gives number 12 with identifier "12abc". Null
// when no number leads the text.
std::shared_ptr<const ZDRIdent32> ZDRIdent32::withIdentifier(std::string_view text) {
    size_t end = 0;
    auto id = leadingNumber(text, end);
    if (!id) return nullptr;
    return std::make_shared<const ZDRIdent32>(*id, std::string(text));
}

const ZDRIdentClass& ZDRIdent32::keyClass() { return kIdent32Class; }

// Only the number is written, so a key made from "007" is read back with the identifier "7".
void ZDRIdent32::writeToWriter(ZDRWriter& writer) const { writer.writeUInt(id32_); }

// ---- ZDRIdent32WithArgs

ZDRIdent32WithArgs::ZDRIdent32WithArgs(uint32_t id32, ZDRIdentArgs args, ZDRIdentPtr originalIdent)
    : ZDRIdent32WithArgs(id32, args, variantForArgs(args), std::move(originalIdent)) {}

// The base class is initialised first, so it still sees `args` and `variant` before they are moved
// into the members. Number 5 with b=2 and a=1 gets the identifier "5_a=1&b=2"; without arguments
// it is "5".
ZDRIdent32WithArgs::ZDRIdent32WithArgs(uint32_t id32, ZDRIdentArgs args, std::string variant,
                                       ZDRIdentPtr originalIdent)
    : ZDRIdent(Kind::Ident32WithArgs, args.empty() ? decimal(id32) : decimal(id32) + "_" + variant),
      id32_(id32),
      args_(std::move(args)),
      variant_(std::move(variant)),
      original_(std::move(originalIdent)) {}

std::shared_ptr<const ZDRIdent32WithArgs> ZDRIdent32WithArgs::make(uint32_t id32, ZDRIdentArgs args) {
    return std::make_shared<const ZDRIdent32WithArgs>(id32, std::move(args));
}

std::shared_ptr<const ZDRIdent32WithArgs> ZDRIdent32WithArgs::withVariant(uint32_t id32, std::string_view variant) {
    auto args = argsForVariant(variant);
    if (!args) return nullptr;
    return make(id32, std::move(*args));
}

std::shared_ptr<const ZDRIdent32WithArgs> ZDRIdent32WithArgs::withIdentifier(std::string_view text) {
    size_t end = 0;
    auto id = leadingNumber(text, end);
    if (!id) return nullptr;
    if (end >= text.size()) return make(*id);
    // For "5_a=1" `end` is 1 and the variant is "a=1". For "5_" the rest is empty, which gives the
    // key without arguments.
    return withVariant(*id, text.substr(end + 1));  // one delimiter character, whatever it is
}

const ZDRIdentClass& ZDRIdent32WithArgs::keyClass() { return kArgsClass; }

// The sorting makes the text independent of the order in which the arguments were supplied, so
// keys with equal arguments get equal identifiers.
std::string ZDRIdent32WithArgs::variantForArgs(const ZDRIdentArgs& args) {
    std::string text;
    for (auto* pair : sortedArgs(args)) {
        if (!text.empty()) text += '&';
        text += pair->first;
        text += '=';
        text += pair->second;
    }
    return text;
}

// Parses "key=value" pairs joined by "&", skipping blanks before a key and before a value: "a=1&
// b=2" gives a=1 and b=2. An empty text is valid and means no arguments. A trailing "&" fails,
// because another pair must follow it.
std::optional<ZDRIdentArgs> ZDRIdent32WithArgs::argsForVariant(std::string_view variant) {
    ZDRIdentArgs args;
    size_t i = 0;
    if (variant.empty()) return args;
    while (true) {
        while (i < variant.size() && isBlank(variant[i])) ++i;
        size_t eq = variant.find('=', i);
        // Neither a missing "=" nor an empty key is accepted.
        if (eq == std::string_view::npos || eq == i) return std::nullopt;
        std::string key(variant.substr(i, eq - i));
        i = eq + 1;
        while (i < variant.size() && isBlank(variant[i])) ++i;
        // Without a further "&" the value runs to the end of the text. It may itself hold "=":
        // "a=b=c" gives a the value "b=c".
        size_t amp = std::min(variant.find('&', i), variant.size());
        if (amp == i) return std::nullopt;
        // A key that occurs again replaces the earlier value.
        args[std::move(key)] = std::string(variant.substr(i, amp - i));
        if (amp >= variant.size()) return args;
        i = amp + 1;
    }
}

std::string ZDRIdent32WithArgs::identifierWithDelimiter(std::string_view delimiter, bool urlEncoded) const {
    std::string text = decimal(id32_);
    if (args_.empty()) return text;
    text += delimiter;
    if (!urlEncoded) return text + variant_;
    bool first = true;
    // Keys and values are encoded one by one, so the "=" and "&" between them stay plain
    // separators. The order is that of the variant text.
    for (auto* pair : sortedArgs(args_)) {
        if (!first) text += '&';
        first = false;
        text += ZDRAdditions::urlEncodedString(pair->first);
        text += '=';
        text += ZDRAdditions::urlEncodedString(pair->second);
    }
    return text;
}

const std::string& ZDRIdent32WithArgs::urlIdentifier() const {
    // Built once even when several threads ask at the same time; the reference stays valid as long
    // as the key.
    std::call_once(urlOnce_, [this] { url_ = identifierWithDelimiter("&", true); });
    return url_;
}

std::string ZDRIdent32WithArgs::urlStringWithFormat(std::string_view format) const {
    return ZDRAdditions::stringWithFormat(format, {urlIdentifier()});
}

std::string ZDRIdent32WithArgs::urlStringWithFormat(std::string_view format, uint32_t domain) const {
    return ZDRAdditions::stringWithFormat(format, {decimal(domain), urlIdentifier()});
}

// Compares the exact text: a key with variant "a=1&b=2" does not answer to "b=2&a=1".
bool ZDRIdent32WithArgs::isVariant(std::string_view text) const {
    if (!variant_.empty()) return variant_ == text;
    return text.empty();
}

// The new arguments replace the present ones and are not merged with them. The new key holds on to
// this one as its original. Null when the text does not parse.
ZDRIdentPtr ZDRIdent32WithArgs::identWithVariant(std::string_view text) const {
    auto args = argsForVariant(text);
    if (!args) return nullptr;
    return std::make_shared<const ZDRIdent32WithArgs>(id32_, std::move(*args), shared_from_this());
}

// A key without arguments is its own base. Otherwise the base is made once and kept, so repeated
// calls give the same object.
ZDRIdentPtr ZDRIdent32WithArgs::baseIdent() const {
    if (args_.empty()) return shared_from_this();
    std::call_once(baseOnce_, [this] { base_ = make(id32_); });
    return base_;
}

void ZDRIdent32WithArgs::writeToWriter(ZDRWriter& writer) const { writer.writeUInt(id32_); }

// ---- ZDRIdentExternal

ZDRIdentExternal::ZDRIdentExternal(std::string identifier, std::string url)
    : ZDRIdent(Kind::External, std::move(identifier)), url_(std::move(url)) {}

// The base class copies the text before the member takes it over by move, so both hold the whole
// text.
ZDRIdentExternal::ZDRIdentExternal(std::string identifier)
    : ZDRIdent(Kind::External, identifier), url_(std::move(identifier)) {}

std::shared_ptr<const ZDRIdentExternal> ZDRIdentExternal::make(std::string identifier, std::string url) {
    return std::make_shared<const ZDRIdentExternal>(std::move(identifier), std::move(url));
}

std::shared_ptr<const ZDRIdentExternal> ZDRIdentExternal::make(std::string identifier) {
    return std::make_shared<const ZDRIdentExternal>(std::move(identifier));
}

const ZDRIdentClass& ZDRIdentExternal::keyClass() { return kExternalClass; }

std::shared_ptr<void> ZDRIdentExternal::context() const {
    platform::MutexLock lock(contextMutex_);
    return context_;
}

void ZDRIdentExternal::setContext(std::shared_ptr<void> context) const {
    platform::MutexLock lock(contextMutex_);
    // The swap leaves the former context in the parameter, which is destroyed after the lock is
    // released, so its destructor does not run under the mutex.
    context_.swap(context);
}

// The key carries its own URL, so the format is ignored.
std::string ZDRIdentExternal::urlStringWithFormat(std::string_view) const { return url_; }

std::string ZDRIdentExternal::urlStringWithFormat(std::string_view, uint32_t) const {
    throw platform::Exception(platform::kInternalInconsistencyException,
                              "ZDRIdentExternal does not support urlStringWithFormat:domain:");
}

// ---- ZDRIdentByteArray

ZDRIdentByteArray::ZDRIdentByteArray(const void* bytes, uint32_t length)
    : ZDRIdentByteArray(ZDRData::copyOf(bytes, length)) {}

// The text is encoded from `data` before the member takes it over, as the base class is
// initialised first. Empty bytes mark the key as having no identifier.
ZDRIdentByteArray::ZDRIdentByteArray(ZDRData data)
    : ZDRIdent(Kind::ByteArray, ZDRBase64Util::encodeBase64WithData(data), !data.empty()), data_(std::move(data)) {}

ZDRIdentByteArray::ZDRIdentByteArray(ZDRData data, std::string identifier)
    : ZDRIdent(Kind::ByteArray, std::move(identifier)), data_(std::move(data)) {}

std::shared_ptr<const ZDRIdentByteArray> ZDRIdentByteArray::make(const void* bytes, uint32_t length) {
    return std::make_shared<const ZDRIdentByteArray>(bytes, length);
}

std::shared_ptr<const ZDRIdentByteArray> ZDRIdentByteArray::make(ZDRData data) {
    return std::make_shared<const ZDRIdentByteArray>(std::move(data));
}

// Keeps the given text as the identifier instead of encoding the bytes again. A text that does not
// decode still gives a key, with empty data.
std::shared_ptr<const ZDRIdentByteArray> ZDRIdentByteArray::withIdentifier(std::string_view text) {
    auto bytes = ZDRBase64Util::decodeBase64WithString(text);
    return std::shared_ptr<const ZDRIdentByteArray>(
        new ZDRIdentByteArray(bytes ? std::move(*bytes) : ZDRData(), std::string(text)));
}

const ZDRIdentClass& ZDRIdentByteArray::keyClass() { return kByteArrayClass; }

void ZDRIdentByteArray::writeToWriter(ZDRWriter& writer) const { writer.writeData(data_); }

// ---- ZDRIdentUtil

ZDRIdentPtr ZDRIdentUtil::randomIdentWithClazz(const ZDRIdentClass& clazz) {
    auto random = [](void* bytes, int n) {
        // RAND_bytes answers 1 only on success; any other result throws, so no key is made from
        // unfilled memory.
        if (RAND_bytes(static_cast<unsigned char*>(bytes), n) != 1)
            throw platform::Exception("ERROR", "No random bytes");
    };
    // Compared by address, so the argument must be one of the static tables and not a copy.
    if (&clazz == &kIdent32Class || &clazz == &kArgsClass) {
        uint32_t id;
        random(&id, 4);
        if (&clazz == &kIdent32Class) return ZDRIdent32::make(id);
        return ZDRIdent32WithArgs::make(id);
    }
    if (&clazz == &kByteArrayClass) {
        uint8_t bytes[8];
        random(bytes, 8);
        return ZDRIdentByteArray::make(bytes, 8);
    }
    // Text and external keys end here.
    throw platform::Exception("ERROR", std::string("Cannot create random ident: ") + clazz.name);
}
