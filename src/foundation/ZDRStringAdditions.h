#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ZDRData;
class ZDRReader;
class ZDRWriter;

// String additions (NSString(ZDRAdditions)): stateless operations on UTF-8 strings (any thread). Where an
// operation counts characters, it counts UTF-16 code units, as the platform string did.
namespace ZDRAdditions {

// ISO 8859-15 (Latin-9) bytes to a string. The three initialisers differ only in who owns the
// bytes: NoCopy leaves them alone, NoCopyFree frees them (C heap) once decoded, Copy reads a copy.
std::string initFromLatin9NoCopy(const uint8_t* bytes, uint32_t length);
std::string initFromLatin9NoCopyFree(uint8_t* bytes, uint32_t length);
std::string initFromLatin9Copy(const uint8_t* bytes, uint32_t length);
// The text in ISO 8859-15, lossy (a character the encoding cannot hold, or a byte that is not UTF-8, becomes
// "?"), no terminating zero; the block's size is the length. On allocation failure logs "Out of memory
// (copyCstringLatin9)" and answers an empty block.
ZDRData copyCStringLatin9(std::string_view text);

// A string as one record field: u32 length and UTF-8 (writeNSString / copyString).
std::optional<std::string> stringWithReader(ZDRReader& reader);
void writeStringToWriter(std::string_view text, ZDRWriter& writer);

// "&" "\"" "'" "<" ">" become &amp; &quot; &#039; &lt; &gt; (an entity present already is escaped again).
std::string HTMLEncode(std::string_view text);
// For each key in the given order, every occurrence in the progressively changed text is replaced by its
// value (literal, case-sensitive). Empty keys are skipped.
std::string stringByReplacingKeysWithValues(std::string_view text,
                                            const std::vector<std::pair<std::string, std::string>>& keysToValues);
std::string stringByReplacingKeysWithValues(std::string_view text, const std::map<std::string, std::string>& keysToValues);

// The text encoded in the charset (an iconv / IANA name such as "UTF-8", "ISO-8859-1", "ISO-8859-15",
// "WINDOWS-1252", "US-ASCII") and decoded again. Lossy: characters the charset cannot hold become "?".
// Not lossy: missing when a character cannot be held. Missing for a charset that is not known.
std::optional<std::string> convertToEncoding(std::string_view text, std::string_view charset, bool allowLossyConversion);
// convertToEncoding, then percent-escaping of the bytes in that charset: every byte except the ASCII letters
// and digits and ! # $ & ' ( ) * + , - . / : ; = ? @ _ ~ becomes "%" and two upper-case hex digits
// (reserved characters stay as they are; blanks, "%", quotes, brackets and non-ASCII are escaped).
std::optional<std::string> stringByAddingPercentEscapesUsingEncoding(std::string_view text, std::string_view charset,
                                                                     bool allowLossyConversion);
// Levenshtein distance over UTF-16 units, case-sensitive, cost 1 for insertion, deletion and substitution.
uint32_t levenshteinDistanceToString(std::string_view text, std::string_view other);
// RFC 3986 component escaping: every UTF-8 byte except A-Z a-z 0-9 - . _ ~ as "%XX" (upper-case hex).
std::string urlEncodedString(std::string_view text);
// The text with every byte percent-escaped ("%XX", upper-case hex) but ASCII letters, digits, the `kept`
// characters and, with `keepValidEscapes`, escapes that are already valid ("%2F").
std::string percentEscaped(std::string_view text, std::string_view kept, bool keepValidEscapes);
// Every "%XX" replaced by its byte; missing when an escape is malformed or the bytes are not UTF-8. "+" stays.
std::optional<std::string> urlDecodedString(std::string_view text);
// The text itself when `index` is at or beyond its length in UTF-16 units; otherwise its first `index`
// units followed by "..." (a surrogate pair that the cut would split is dropped whole).
std::string ellipsisFromIndex(std::string_view text, uint16_t index);
// stringWithFormat:array: the format filled with the texts in order: every conversion (%@, %d, %i, %u, %ld,
// %lu, %lld, %llu, %s, %x, %f, ...) takes the next text as it is; "%%" is a "%". A conversion without a
// text left gives the empty text.
std::string stringWithFormat(std::string_view format, const std::vector<std::string>& arguments);
// Base64 (ZDRBase64Util) of the text: the decoded bytes, or missing.
std::optional<ZDRData> dataFromBase64EncodedString(std::string_view text);
// unsignedIntegerValue of the decoded bytes; 0 when the text does not decode.
uint32_t unsignedIntegerValueFromBase64EncodedString(std::string_view text);

}  // namespace ZDRAdditions

// The bytes of a UTF-8 text in a charset (an iconv / IANA name such as "UTF-8" or "ISO-8859-1"). Lossy:
// characters the charset cannot hold (and bytes that are not UTF-8) become the charset's "?". Not lossy: none
// when one cannot be held. None for an unknown charset. The one place that converts with iconv.
std::optional<std::string> encodeInCharset(std::string_view text, std::string_view charset, bool allowLossy);
// The reverse: bytes in the charset to UTF-8; none when they are not valid in it or the charset is unknown.
std::optional<std::string> decodeFromCharset(std::string_view bytes, std::string_view charset);
